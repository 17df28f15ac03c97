#include "capture/source_tags.h"

#include "capture/line_format.h"

#include <algorithm>
#include <cstddef>

namespace {

// Each source's lines, at least half a listing; the times the lines turn
// back to a source already seen after another one, a few at least.
constexpr long least_lines = 64;
constexpr long least_returns = 8;
constexpr std::size_t most_sources = 8;

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Each line of the text, its line feed left out.
template <typename Each>
void for_each_line(std::string_view text, Each each)
{
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        each(text.substr(start, end - start));
        start = end + 1;
    }
}

// The text before the banner on each banner line: the candidates; none
// when there are more than a logger of ports would have.
std::vector<std::string> banner_prefixes(std::string_view text)
{
    std::vector<std::string> prefixes;
    for_each_line(text, [&prefixes](std::string_view line) {
        line = without_line_end(line);
        if (!ends_with_banner(line)) {
            return;
        }
        const std::string prefix(line.substr(0, line.size() - std::string_view(banner_text).size()));
        if (!is_blank(prefix) && std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) {
            prefixes.push_back(prefix);
        }
    });
    return prefixes.size() > most_sources ? std::vector<std::string>{} : prefixes;
}

} // namespace

std::vector<std::string> source_tags(std::string_view text)
{
    const std::vector<std::string> tags = banner_prefixes(text);
    if (tags.size() < 2) {
        return {};
    }
    std::vector<long> lines(tags.size(), 0);
    long returns = 0;
    int last = -1;
    for_each_line(text, [&](std::string_view line) {
        for (std::size_t t = 0; t < tags.size(); t++) {
            if (line.substr(0, tags[t].size()) == tags[t]) {
                returns += last >= 0 && last != static_cast<int>(t) && lines[t] > 0 ? 1 : 0;
                lines[t]++;
                last = static_cast<int>(t);
                return;
            }
        }
    });
    const bool each_a_source = std::all_of(lines.begin(), lines.end(), [](long n) { return n >= least_lines; });
    return each_a_source && returns >= least_returns ? tags : std::vector<std::string>{};
}
