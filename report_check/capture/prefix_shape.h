// The shape of what a terminal program or a logger puts before each line,
// learnt from the text before the banner on its line. A clock or a counter
// ticks, and grows: "I (9) adc: " becomes "I (1520) adc: ", "[    0.008610] "
// becomes "[   12.345678] ", "     9\t" becomes "    10\t". So each run of
// digits stands for a run of any length, and the spaces that pad one (before
// it, or between it and the digits before) for any number of spaces; the
// program's own words and separators are kept as they are.
#ifndef REPORT_CHECK_PREFIX_SHAPE_H
#define REPORT_CHECK_PREFIX_SHAPE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PrefixShape {
public:
    PrefixShape() = default;
    explicit PrefixShape(std::string_view prefix);

    bool empty() const { return pieces_.empty(); }

    // How many bytes at the start of `text` (a line without its line end)
    // are a prefix of this shape; 0 for none. A line that is the prefix
    // alone, with fewer of its trailing blanks or none (a window's copy
    // drops them from an empty line), is all prefix.
    std::size_t length_in(std::string_view text) const;

private:
    enum class Kind { literal, digits, pad };
    struct Piece {
        Kind kind;
        std::string text;  // of a literal
    };
    std::vector<Piece> pieces_;
    std::string trailing_;  // the blanks that end the prefix
};

#endif
