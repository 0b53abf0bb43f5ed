// "Did you mean": the closest known word, or none when nothing is close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pmdlab/suggest.h"

namespace {

TEST(Suggest, TheClosestWordOrNone) {
    const std::vector<std::string> verbs = {"info",   "rewrite", "sample", "roundtrip", "diff",   "check",
                                            "import", "run",     "xload",  "convert",   "render", "panels"};
    struct Case {
        const char *typed;
        const char *expected;
    };
    const Case cases[] = {
        {"chek", "check"},       // one letter left out
        {"chekc", "check"},      // two neighbours swapped
        {"rendr", "render"},
        {"Info", "info"},        // case does not count
        {"roundtirp", "roundtrip"},
        {"conv", "convert"},     // the only word it starts
        {"r", ""},               // starts three words, near several
        {"frobnicate", ""},      // near nothing
        {"", ""},
        {"dif", "diff"},
        {"xlaod", "xload"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(pmdlab::Closest(c.typed, verbs), c.expected);
        EXPECT_EQ(pmdlab::DidYouMean(c.typed, verbs),
                  std::string(c.expected).empty() ? std::string() : std::string(" (did you mean ") + c.expected + "?)");
    }
    const std::vector<std::string> options = {"--json", "--size", "--view", "--force", "--host-version"};
    EXPECT_EQ(pmdlab::Closest("--jsn", options), "--json");
    EXPECT_EQ(pmdlab::Closest("--host", options), "--host-version");
    EXPECT_EQ(pmdlab::Closest("--sise", options), "--size");
    EXPECT_EQ(pmdlab::Closest(std::string(200, 'x'), {std::string(200, 'x') + "y"}), "");
}

}  // namespace
