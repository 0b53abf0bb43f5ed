// "Did you mean ...?" for a mistyped verb, option or script command.
#ifndef TOOLS_PMDLAB_SUGGEST_H
#define TOOLS_PMDLAB_SUGGEST_H

#include <string>
#include <vector>

namespace pmdlab {

// The known word closest to typed: within a third of its length in edits
// (one at least; a swap of two neighbours is one edit), or the only one
// that starts with it. Empty when none is close.
std::string Closest(const std::string &typed, const std::vector<std::string> &known);

// " (did you mean WORD?)" for Closest, or empty.
std::string DidYouMean(const std::string &typed, const std::vector<std::string> &known);

}  // namespace pmdlab

#endif
