/*
 * Turns one sample prefix into a list of pieces and measures how much of a later line fits them.
 * The constructor sets the trailing blanks aside and cuts the rest into literal, digit and pad
 * pieces. length_in walks these in order, without backtracking, and gives 0 as soon as one fails.
 */
#include "capture/prefix_shape.h"

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

std::size_t digits_at(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) {
        end++;
    }
    return end - at;
}

} // namespace

PrefixShape::PrefixShape(std::string_view prefix)
{
    std::size_t end = prefix.size();
    while (end > 0 && is_blank(prefix[end - 1])) {
        end--;
    }
    // Kept apart because a line may lack them; a prefix of blanks alone leaves no pieces, so the
    // shape counts as empty.
    trailing_ = std::string(prefix.substr(end));
    for (std::size_t at = 0; at < end;) {
        const std::size_t digits = digits_at(prefix, at);
        std::size_t spaces = 0;
        while (at + spaces < end && prefix[at + spaces] == ' ') {
            spaces++;
        }
        // "[    0.008610] " becomes literal, pad, digits, literal, digits, literal, with one
        // trailing blank.
        if (digits > 0) {
            pieces_.push_back({Kind::digits, {}});
            at += digits;
        } else if (spaces > 0 && at + spaces < end && is_digit(prefix[at + spaces])) {
            // Spaces right before digits pad them: as many as the number
            // is narrower than its field, none once it fills it.
            pieces_.push_back({Kind::pad, {}});
            at += spaces;
        } else {
            if (pieces_.empty() || pieces_.back().kind != Kind::literal) {
                pieces_.push_back({Kind::literal, {}});
            }
            pieces_.back().text += prefix[at++];
        }
    }
}

std::size_t PrefixShape::length_in(std::string_view text) const
{
    if (pieces_.empty()) {
        return 0;
    }
    std::size_t at = 0;
    for (const Piece& piece : pieces_) {
        if (piece.kind == Kind::pad) {
            while (at < text.size() && text[at] == ' ') {
                at++;
            }
        } else if (piece.kind == Kind::digits) {
            const std::size_t digits = digits_at(text, at);
            if (digits == 0) {
                return 0;
            }
            at += digits;
        } else if (text.substr(at, piece.text.size()) == piece.text) {
            at += piece.text.size();
        } else {
            return 0;
        }
    }
    // Here at is no greater than the text's size, so substr cannot throw. The trailing blanks must
    // match exactly, or the text must end partway through them.
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, trailing_.size()) == trailing_) {
        return at + trailing_.size();
    }
    // The prefix of an empty line whose trailing blanks were dropped.
    return std::string_view(trailing_).substr(0, rest.size()) == rest ? text.size() : 0;
}
