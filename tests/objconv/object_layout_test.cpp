// Names and texts of a PMD object's layers, surfaces and maps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objconv/object_layout.h"
#include "tests/support/test_support.h"

namespace {

// Checks how fixed-width fields, which may end without a NUL, become terminated strings. Fill
// builds such a field, a Format call or FieldName turns it into text, and the result is compared
// with a literal. Comments go through EscapeComment and back through DecodeComment, since a
// two-byte character may contain the byte of a backslash. SjisCutLength is tested by itself for
// cuts that must not split a character. The fixed names are compared with literals, so a changed
// constant fails here.
TEST(ObjectLayout, FixedNames) {
    EXPECT_EQ(std::string(pmd::kLayerMorphsName), testsupport::Sjis(u8"--表情"));
    EXPECT_STREQ(pmd::kLayerMeshName, "Model");
    EXPECT_STREQ(pmd::kLayerBonesName, "Bones");
    EXPECT_STREQ(pmd::kSurfaceBone, "Bone");
    EXPECT_STREQ(pmd::kSurfaceDefault, "Default");
    EXPECT_STREQ(pmd::kMapTexture, "Texture");
    EXPECT_STREQ(pmd::kMapEdgeLine, "PMDEdgeLine");
    EXPECT_STREQ(pmd::kMapNormal, "PMDNormal");
    EXPECT_STREQ(pmd::kBoneUpText, "0.000000 1.000000 0.000000");
    EXPECT_EQ(pmd::kFixedGrey, 200.0f / 255.0f);
}

// The number is padded to three digits but not limited to them. The largest 32-bit value gives 14
// characters, so the name buffer needs 15 bytes with the NUL.
TEST(ObjectLayout, SurfaceNames) {
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "surf000"}, {7, "surf007"}, {999, "surf999"}, {1000, "surf1000"},
        {4294967295u, "surf4294967295"}};
    for (const auto &c : cases) {
        char name[pmd::kSurfaceNameSize];
        pmd::FormatSurfaceName(name, c.first);
        EXPECT_STREQ(name, c.second);
    }
}

// A name field filled from text; the rest of the field is 0xFD or the text
// runs to the end without a NUL.
template <std::size_t N>
void Fill(char (&field)[N], const std::string &text) {
    std::memset(field, 0xFD, N);
    // Text longer than the field is cut, so the copy stays inside it.
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
    // A text of exactly N bytes leaves no room for a NUL, which is the case the readers must
    // handle by width.
    if (text.size() < N) field[text.size()] = '\0';
}

TEST(ObjectLayout, NamesAreTakenAtMostAtFieldWidth) {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    pmd::PmdSkinHead skin{};
    // The type goes in front in decimal. 255 with a full 20-byte name is the longest result here:
    // 3 + 1 + 20 characters and the NUL.
    const std::pair<std::string, uint8_t> skins[] = {{"smile", 3}, {twenty, 255}, {"", 0}};
    const char *expected[] = {"3_smile", "255_ABCDEFGHIJKLMNOPQRST", "0_"};
    for (int k = 0; k < 3; ++k) {
        Fill(skin.name, skins[k].first);
        skin.type = skins[k].second;
        // 0x41 is the letter A, so a reader that ran past the unterminated name would append
        // visible letters instead of stopping at a chance zero. The bone's parent below serves the
        // same purpose.
        skin.pointCount = 0x41414141;  // the bytes after a full name
        char name[pmd::kSkinNameSize];
        pmd::FormatSkinName(name, skin);
        EXPECT_STREQ(name, expected[k]);
    }

    pmd::PmdBone bone{};
    Fill(bone.name, twenty);
    bone.parent = 0x4141;
    EXPECT_STREQ(pmd::FieldName(bone.name).text, twenty.c_str());
    Fill(bone.name, testsupport::Sjis(u8"右腕"));
    EXPECT_EQ(std::string(pmd::FieldName(bone.name).text), testsupport::Sjis(u8"右腕"));
}

// The prefix "--" is added and one line feed at the end is dropped. A full field of 50 letters
// gives 52 characters, and an empty name leaves the bare prefix.
TEST(ObjectLayout, GroupLayerNames) {
    const std::string fifty(50, 'g');
    const std::pair<std::string, std::string> cases[] = {
        {"Arm\n", "--Arm"},
        {"Arm", "--Arm"},
        {"Arm\n\n", "--Arm\n"},  // only one line feed goes
        {fifty, "--" + fifty},
        {fifty.substr(0, 49) + "\n", "--" + fifty.substr(0, 49)},
        {"", "--"},
    };
    for (const auto &c : cases) {
        pmd::PmdBoneGroup group;
        Fill(group.name, c.first);
        char name[pmd::kGroupLayerNameSize];
        pmd::FormatGroupLayerName(name, group);
        EXPECT_EQ(std::string(name), c.second);
    }
}

// A line feed becomes a backslash and "n", a tab a backslash and "t", and a carriage return stays.
// The 256 tabs are the extreme case: the field has no NUL and the text doubles to 512 characters,
// which the escaped buffer must hold with its terminator.
TEST(ObjectLayout, CommentEscapes) {
    const std::string allTabs(256, '\t');
    std::string allEscaped;
    for (int k = 0; k < 256; ++k) allEscaped += "\\t";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb", "a\\nb"},
        {"x\ty\r\n\\", "x\\ty\r\\n\\"},
        {allTabs, allEscaped},
    };
    for (const auto &c : cases) {
        char comment[pmd::kCommentWidth];
        Fill(comment, c.first);
        char escaped[pmd::kEscapedCommentSize];
        pmd::EscapeComment(escaped, comment);
        EXPECT_EQ(std::string(escaped), c.second);
    }
}

// Escaped and decoded again, every comment is what it was, also where the
// second byte of a double-byte character is a backslash (表 is 95 5C, ソ
// 83 5C) and a backslash of its own stands before "n" or "t".
TEST(ObjectLayout, CommentEscapesComeBackWhole) {
    const std::string hyo = testsupport::Sjis(u8"表"), so = testsupport::Sjis(u8"ソ");
    // The cases below depend on this second byte being 0x5C, the same value as a backslash.
    ASSERT_EQ(hyo, "\x95\x5C");
    struct Case {
        const char *what;
        std::string comment;
        std::string escaped;  // empty: not checked beyond the trip
    };
    // A backslash is doubled when what follows would make it read as an escape: before n, t, a
    // line feed or another backslash. For two backslashes before b, the first is doubled and the
    // second is not, giving three; decoding turns the first pair into one and keeps the last. A
    // 0x5C that is the second half of a character is copied with its first half and never doubled.
    const Case cases[] = {
        {"second byte before n", hyo + "n" + so + "t", hyo + "n" + so + "t"},
        {"second byte before a line feed", hyo + "\n", hyo + "\\n"},
        {"second byte before a backslash", hyo + "\\n", hyo + "\\\\n"},
        {"backslash before n", "C:\\new", "C:\\\\new"},
        {"backslash before t", "a\\tb", "a\\\\tb"},
        {"backslash before a line feed", "a\\\nb", "a\\\\\\nb"},
        {"two backslashes", "a\\\\b", "a\\\\\\b"},
        {"backslash before another byte", "a\\qb\\", "a\\qb\\"},
        {"first half last", "ab\x95", "ab\x95"},
        {"first half before a line feed", "\x95\n", ""},
        {"half-width katakana", "\xB1\\n", "\xB1\\\\n"},
        {"tabs and line feeds", "x\ty\r\n", "x\\ty\r\\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char comment[pmd::kCommentWidth];
        Fill(comment, c.comment);
        char escaped[pmd::kEscapedCommentSize];
        pmd::EscapeComment(escaped, comment);
        if (!c.escaped.empty()) {
            EXPECT_EQ(std::string(escaped), c.escaped);
        }
        char back[pmd::kCommentWidth];
        pmd::DecodeComment(escaped, back, sizeof back);
        EXPECT_EQ(std::string(back), c.comment);
    }
}

// The field holds 255 bytes and a NUL, counted after decoding. Behind 254 letters a two-byte
// character does not fit and is dropped whole; behind 253 it fits and the "d" is lost. Of two
// escaped line feeds behind 254 letters, the first decodes to byte 255 and the second is left out.
TEST(ObjectLayout, DecodedCommentsKeepWholeCharactersInTheirField) {
    const std::string hyo = testsupport::Sjis(u8"表");
    const std::pair<std::string, std::string> cases[] = {
        {std::string(254, 'c') + hyo, std::string(254, 'c')},     // the pair would end at 256
        {std::string(253, 'c') + hyo + "d", std::string(253, 'c') + hyo},
        {std::string(254, 'c') + "\\n\\n", std::string(254, 'c') + "\n"},
        {std::string(300, 'c'), std::string(255, 'c')},
        {"a\\\\\\nb", "a\\\nb"},
    };
    for (const auto &c : cases) {
        char comment[pmd::kCommentWidth];
        // The non-zero fill makes sure that the NUL ending the string was written by
        // DecodeComment.
        std::memset(comment, 0x7F, sizeof comment);
        pmd::DecodeComment(c.first.c_str(), comment, sizeof comment);
        EXPECT_EQ(std::string(comment), c.second);
    }
}

// The result is the largest length within the limit that ends between characters: three two-byte
// characters in 5 bytes give 4. Half-width katakana count as one byte each, although their values
// are above 0x7F. A text that fits is not shortened, even if its last byte is a lone first half.
TEST(ObjectLayout, CutsKeepWholeCharacters) {
    const std::string hyo = testsupport::Sjis(u8"表");
    struct Case {
        std::string text;
        std::size_t limit, kept;
    };
    const Case cases[] = {
        {std::string(25, 'a'), 19, 19},
        {std::string(18, 'a') + hyo, 19, 18},           // 19th byte the first half
        {std::string(17, 'a') + hyo + "b", 19, 19},      // a character ends at 19
        {hyo + hyo + hyo, 5, 4},
        {"\xB1\xB2\xB3\xB4", 3, 3},                       // half-width: one byte each
        {std::string(3, 'a') + "\x95", 3, 3},
        {"ab", 19, 2},
        {std::string(18, 'a') + "\x95", 19, 19},         // fits as it is
    };
    for (const Case &c : cases)
        EXPECT_EQ(pmd::SjisCutLength(c.text.data(), c.text.size(), c.limit), c.kept)
            << c.text.size() << " bytes in " << c.limit;
}

}  // namespace
