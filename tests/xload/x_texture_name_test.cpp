// Which paths a material's texture name is looked for at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xload/x_import.h"

namespace {

std::vector<std::string> Candidates(const char *name, const char *lastDir, const char *imagesDir) {
    char out[2][pmd::kXPathSize];
    const int n = pmd::XTextureCandidates(name, lastDir, imagesDir, out);
    return std::vector<std::string>(out, out + n);
}

TEST(XTextureCandidates, NamesAndTheirPaths) {
    using List = std::vector<std::string>;
    struct Case {
        const char *name;
        const char *imagesDir;
        List expected;
    } cases[] = {
        {"skin.bmp", "C:\\LW\\Images", {"D:\\models\\skin.bmp", "C:\\LW\\Images\\skin.bmp"}},
        {"tex\\skin.bmp", "C:\\LW\\Images", {"D:\\models\\tex\\skin.bmp", "C:\\LW\\Images\\tex\\skin.bmp"}},
        {"skin.bmp", nullptr, {"D:\\models\\skin.bmp"}},
        {"C:\\tex\\skin.bmp", "C:\\LW\\Images", {"C:\\tex\\skin.bmp"}},
        {"noextension", "C:\\LW\\Images", {}},
        {"tex/skin.bmp", "C:\\LW\\Images", {}},
        {"a<b.bmp", "I", {}}, {"a>b.bmp", "I", {}}, {"a|b.bmp", "I", {}},
        {"*.bmp", "I", {}}, {"a?.bmp", "I", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Candidates(c.name, "D:\\models\\", c.imagesDir), c.expected) << c.name;
}

TEST(XTextureCandidates, PathsLongerThanTheBufferAreNotFound) {
    const std::string longDir(pmd::kXPathSize - 9, 'd');  // + "skin.bmp" fills it with its NUL
    EXPECT_EQ(Candidates("skin.bmp", longDir.c_str(), nullptr), std::vector<std::string>{longDir + "skin.bmp"});
    const std::string tooLong = longDir + "d";
    EXPECT_EQ(Candidates("skin.bmp", tooLong.c_str(), "I"), std::vector<std::string>{"I\\skin.bmp"});
    EXPECT_TRUE(Candidates("skin.bmp", tooLong.c_str(), tooLong.c_str()).empty());
    const std::string longName = "C:" + std::string(pmd::kXPathSize, 'n') + ".bmp";
    EXPECT_TRUE(Candidates(longName.c_str(), "", "I").empty());
}

}  // namespace
