/*
 * Suggests known names close to a mistyped one. nearNames drops candidates by length, measures the
 * rest with distance(), and returns the closest first without repeats; didYouMean turns that list
 * into a phrase to append to a message.
 */
#include "host/reader/near_names.h"

#include <algorithm>
#include <cctype>

namespace host {
namespace {

// The cast is needed because std::tolower is undefined for negative values other than EOF.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Optimal string alignment distance, case ignored: a swap of two neighbours counts one.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            // d[i][j] is the cost of turning the first i letters of a into the first j of b, by
            // deletion, insertion or replacement.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "ab" against "ba" costs 1 here instead of 2. The tests on i and j keep the indices
            // from going below 0.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> nearNames(std::string_view wanted, std::span<const std::string> known, std::size_t most) {
    // Names longer than this are no one's typing; comparing them costs for nothing.
    constexpr std::size_t kLongest = 128;
    if (wanted.empty() || wanted.size() > kLongest) return {};
    // About one slip in three letters, at least one, at most four.
    const std::size_t allowed = std::clamp<std::size_t>(wanted.size() / 3, 1, 4);
    std::vector<std::pair<std::size_t, std::size_t>> found;  // distance, index
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (known[i].size() > kLongest) continue;
        const std::size_t gap = known[i].size() > wanted.size() ? known[i].size() - wanted.size()
                                                                : wanted.size() - known[i].size();
        // The distance is at least the difference in length, so this skips the costly table
        // without losing a match.
        if (gap > allowed) continue;
        if (const std::size_t d = distance(wanted, known[i]); d <= allowed) found.emplace_back(d, i);
    }
    // A stable sort keeps equally close names in the order of known.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [d, i] : found) {
        if (names.size() == most) break;
        if (std::ranges::find(names, known[i]) == names.end()) names.push_back(known[i]);
    }
    return names;
}

std::string didYouMean(std::string_view wanted, std::span<const std::string> known) {
    const std::vector<std::string> names = nearNames(wanted, known);
    if (names.empty()) return {};
    std::string text = " (did you mean ";
    // Three names read "a, b or c", two read "a or b".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text + "?)";
}

}  // namespace host
