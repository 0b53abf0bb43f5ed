// Which paths a material's texture name is looked for at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "xload/x_import.h"

namespace {

using List = std::vector<std::string>;

List Candidates(const std::string &name, const char *lastDir, const char *imagesDir) {
    char out[2][pmd::kXPathSize];
    const int n = pmd::XTextureCandidates(name.c_str(), lastDir, imagesDir, out);
    return List(out, out + n);
}

TEST(XTextureCandidates, NamesAndTheirPaths) {
    struct Case {
        const char *name;
        const char *imagesDir;
        List expected;
    } cases[] = {
        {"skin.bmp", "C:\\LW\\Images", {"D:\\models\\skin.bmp", "C:\\LW\\Images\\skin.bmp"}},
        {"tex\\skin.bmp", "C:\\LW\\Images", {"D:\\models\\tex\\skin.bmp", "C:\\LW\\Images\\tex\\skin.bmp"}},
        {"skin.bmp", nullptr, {"D:\\models\\skin.bmp"}},
        {"skin.bmp", "C:\\LW\\Images\\", {"D:\\models\\skin.bmp", "C:\\LW\\Images\\skin.bmp"}},
        {"C:\\tex\\skin.bmp", "C:\\LW\\Images", {"C:\\tex\\skin.bmp"}},
        {"noextension", "C:\\LW\\Images", {}},
        {"tex/skin.bmp", "C:\\LW\\Images", {}},
        {"a<b.bmp", "I", {}}, {"a>b.bmp", "I", {}}, {"a|b.bmp", "I", {}},
        {"*.bmp", "I", {}}, {"a?.bmp", "I", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Candidates(c.name, "D:\\models\\", c.imagesDir), c.expected) << c.name;
}

// The requester's folder comes without a separator at its end: one is put
// between. In Shift-JIS a character's second byte may be 0x5C or 0x7C,
// which is neither a backslash nor '|'.
TEST(XTextureCandidates, FolderAndNameJoinedByCharacters) {
    const std::string po = testsupport::Sjis(u8"ポーズ.bmp");          // 0x83 0x7C ...
    const std::string bamboo = testsupport::Sjis(u8"竹\\掛.bmp");      // 0x92 0x7C, 0x8A 0x7C
    const std::string dash = testsupport::Sjis(u8"－.bmp");            // 0x81 0x7C
    const std::string table = testsupport::Sjis(u8"D:\\表");           // ends 0x95 0x5C
    const std::string so = testsupport::Sjis(u8"D:\\ソ\\");            // 0x83 0x5C, then a backslash
    ASSERT_EQ(po.substr(0, 2), "\x83\x7C");
    ASSERT_EQ(table.substr(table.size() - 2), "\x95\x5C");
    struct Case {
        std::string name, folder;
        List expected;
    } cases[] = {
        {"skin.bmp", "D:\\models", {"D:\\models\\skin.bmp", "I\\skin.bmp"}},
        {"skin.bmp", "/home/u/models", {"/home/u/models\\skin.bmp", "I\\skin.bmp"}},
        {"skin.bmp", "/home/u/models/", {"/home/u/models/skin.bmp", "I\\skin.bmp"}},
        {"skin.bmp", "", {"skin.bmp", "I\\skin.bmp"}},
        {po, "D:\\models", {"D:\\models\\" + po, "I\\" + po}},
        {bamboo, "D:\\models\\", {"D:\\models\\" + bamboo, "I\\" + bamboo}},
        {dash, "D:\\models", {"D:\\models\\" + dash, "I\\" + dash}},
        {po.substr(0, 2) + "|.bmp", "D:\\models", {}},  // a '|' of its own after the character
        {"skin.bmp", table, {table + "\\skin.bmp", "I\\skin.bmp"}},
        {po, so, {so + po, "I\\" + po}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Candidates(c.name, c.folder.c_str(), "I"), c.expected) << c.name << " in " << c.folder;
}

TEST(XTextureCandidates, PathsLongerThanTheBufferAreNotFound) {
    const std::string longDir(pmd::kXPathSize - 10, 'd');  // + "\\skin.bmp" fills it with its NUL
    EXPECT_EQ(Candidates("skin.bmp", longDir.c_str(), nullptr), List{longDir + "\\skin.bmp"});
    EXPECT_EQ(Candidates("skin.bmp", (longDir + "\\").c_str(), nullptr), List{longDir + "\\skin.bmp"});
    const std::string tooLong = longDir + "d";
    EXPECT_EQ(Candidates("skin.bmp", tooLong.c_str(), "I"), List{"I\\skin.bmp"});
    EXPECT_TRUE(Candidates("skin.bmp", tooLong.c_str(), tooLong.c_str()).empty());
    const std::string longName = "C:" + std::string(pmd::kXPathSize, 'n') + ".bmp";
    EXPECT_TRUE(Candidates(longName.c_str(), "", "I").empty());
}

}  // namespace
