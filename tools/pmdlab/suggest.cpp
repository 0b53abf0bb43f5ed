/*
 * Scores known words against a mistyped one by edit distance, ignoring case, and wraps the winner
 * as a hint to append to a message. DidYouMean relies on Closest, which compares lowered copies
 * but returns the candidate in its own spelling. A prefix match counts only when no word is within
 * the edit limit.
 */
#include "tools/pmdlab/suggest.h"

#include <algorithm>
#include <cctype>

namespace pmdlab {
namespace {

std::string Lower(const std::string &text) {
    std::string out = text;
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits between two words (insert, delete, replace, swap of neighbours).
std::size_t Distance(const std::string &a, const std::string &b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "ab" to "ba" takes d[0][0] + 1 = 1 here, not two replacements.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::string Closest(const std::string &typed, const std::vector<std::string> &known) {
    // Words typed by a person: long ones are no word of ours.
    if (typed.empty() || typed.size() > 64) return std::string();
    const std::string word = Lower(typed);
    const std::size_t limit = std::max<std::size_t>(1, word.size() / 3);
    std::string best;
    // One past the limit, so the strict test below admits distances up to limit; on a tie the
    // earlier word stays.
    std::size_t bestDistance = limit + 1;
    std::vector<std::string> starting;
    for (const std::string &candidate : known) {
        if (candidate.size() > 64) continue;
        const std::string lower = Lower(candidate);
        if (lower.compare(0, word.size(), word) == 0) starting.push_back(candidate);
        const std::size_t distance = Distance(word, lower);
        if (distance < bestDistance) bestDistance = distance, best = candidate;
    }
    if (!best.empty()) return best;
    // "sa" is 2 edits from "save", over its limit of 1, yet finds it here unless another word
    // starts the same.
    return starting.size() == 1 ? starting.front() : std::string();
}

std::string DidYouMean(const std::string &typed, const std::vector<std::string> &known) {
    const std::string closest = Closest(typed, known);
    return closest.empty() ? std::string() : " (did you mean " + closest + "?)";
}

}  // namespace pmdlab
