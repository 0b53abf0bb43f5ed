// The texts of the extension records and the matching of names.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objconv/extension_layout.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::FloatBits;

// Takes extension records to text and back, checking both the exact text and the values that
// return. Rigid bodies, joints, numbered names and English names are written by a Format call into
// a buffer of the matching size constant, then read by the Parse call that undoes it. Short or
// malformed texts go straight to the parsers to pin down what they leave in their outputs. The
// other tests cover fixed-width name fields with their filler, and name keys, which are ranked
// before they are looked up.
TEST(ExtensionLayout, LayerNameIsNoBoneOrMarkerName) {
    const std::string name = pmd::kLayerExtensionName;
    EXPECT_GT(name.size(), 20u);  // longer than any bone's name field
    // Group layers are named like "--Arm" and skins like "3_smile", so a name of either form could
    // be taken for one of those.
    EXPECT_NE(name.compare(0, 2, "--"), 0);
    EXPECT_FALSE(name[0] >= '0' && name[0] <= '9' && name[1] == '_');
    EXPECT_TRUE(pmd::IsExtensionLayerName(name.c_str()));
    // The match is exact: one trailing blank makes it another name, and null is answered with
    // false.
    EXPECT_FALSE(pmd::IsExtensionLayerName((name + " ").c_str()));
    EXPECT_FALSE(pmd::IsExtensionLayerName(nullptr));
}

// Floats go as their bits, so that every value comes back: negative zero,
// the smallest denormal, infinity and a signalling NaN with a payload
// included. (The values stay bits here: an x87 load would quiet the NaN.)
TEST(ExtensionLayout, RigidBodyTextKeepsEveryBit) {
    // The exponent bits are all set and the top mantissa bit is clear, which makes this NaN
    // signalling; the low 1 is the payload that has to survive.
    const uint32_t signalling = 0x7FA00001u;
    const uint32_t values[14] = {0x80000000u, 0x00000001u, 0x3FC00000u, 0x7F800000u, signalling,
                                 0xC0500000u, 0x3DCCCCCDu, 0x7149F2CAu, 0x8DA24260u, 0x40000000u,
                                 0x3F000000u, 0x3E800000u, 0x00000000u, 0x3F800000u};
    pmd::PmdRigidBody body{};
    body.group = 15;
    body.mask = 0xFFFE;
    body.shape = 2;
    // One copy fills all fourteen floats, which relies on their lying back to back from size on.
    // The signalling NaN is values[4], so after the three of size it lands in the second component
    // of position.
    std::memcpy(reinterpret_cast<unsigned char *>(&body) + offsetof(pmd::PmdRigidBody, size),
                values, sizeof values);
    body.mode = 2;
    char text[pmd::kRigidBodyTextSize];
    // 4000000000 is above the largest signed 32-bit number, so a signed conversion would show up
    // as a negative number in the text.
    pmd::FormatRigidBody(text, body, 4000000000u);
    std::string expected = "4000000000 15 65534 2";
    // Each float becomes a blank and eight upper-case hex digits with leading zeros, so the
    // smallest denormal reads " 00000001". With the NUL that is 10 bytes, within the 12 of digits.
    for (uint32_t bits : values) {
        char digits[12];
        std::snprintf(digits, sizeof digits, " %08X", static_cast<unsigned>(bits));
        expected += digits;
    }
    expected += " 2";
    EXPECT_EQ(text, expected);

    pmd::PmdRigidBody back{};
    uint32_t number = 0;
    pmd::ParseRigidBody(text, &back, &number);
    EXPECT_EQ(number, 4000000000u);
    // The comparison starts 20 bytes in, past the name, which the text does not carry. It goes by
    // bytes because a NaN is unequal to itself and negative zero equals zero, so comparing floats
    // would give wrong answers both ways.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char *>(&back) + 20,
                          reinterpret_cast<const char *>(&body) + 20, sizeof body - 20),
              0);
    uint32_t nan = 0;
    const unsigned char *positionY =
        reinterpret_cast<const unsigned char *>(&back) + offsetof(pmd::PmdRigidBody, position) + 4;
    std::memcpy(&nan, positionY, sizeof nan);
    EXPECT_EQ(nan, signalling);
}

// Reading stops at the first field that is absent or unreadable, and that field and the ones after
// it become zero. In "7 x 9 1 3F800000" the number 7 is kept, but the valid 9 after the x is not
// taken as the mask.
TEST(ExtensionLayout, ShortTextsReadAsZeroFromTheFirstMissingField) {
    const struct {
        const char *text;
        uint32_t number;
        unsigned group, mask;
        float first;
        unsigned mode;
    } cases[] = {
        {"", 0, 0, 0, 0.0f, 0},
        {"7", 7, 0, 0, 0.0f, 0},
        {"7 3 9", 7, 3, 9, 0.0f, 0},
        {"7 3 9 1 3F800000", 7, 3, 9, 1.0f, 0},
        {"7 x 9 1 3F800000", 7, 0, 0, 0.0f, 0},  // a field that is no number ends it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        pmd::PmdRigidBody body;
        // Filling with 0x55 tells a zero the parser wrote from a field it left alone. The 99 in
        // number does the same for the empty text, and the name must still hold 0x55 afterwards.
        std::memset(&body, 0x55, sizeof body);
        uint32_t number = 99;
        pmd::ParseRigidBody(c.text, &body, &number);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(testsupport::Value(body.group), c.group);
        EXPECT_EQ(testsupport::Value(body.mask), c.mask);
        EXPECT_EQ(testsupport::Value(body.size[0]), c.first);
        EXPECT_EQ(testsupport::Value(body.friction), 0.0f);
        EXPECT_EQ(testsupport::Value(body.mode), c.mode);
        EXPECT_EQ(body.name[0], 0x55) << "the name is not touched";
    }
}

TEST(ExtensionLayout, JointTextNamesItsTwoBodies) {
    pmd::PmdJoint joint{};
    joint.bodyA = 3;
    // 70000 does not fit in 16 bits, so a narrower body number would not come back.
    joint.bodyB = 70000;
    float values[24];
    // The values run from -2.0 to 9.5 in steps of 0.5. All are exact in a float and no two are
    // equal, so swapped fields would be noticed.
    for (int k = 0; k < 24; ++k) values[k] = 0.5f * static_cast<float>(k) - 2.0f;
    std::memcpy(reinterpret_cast<unsigned char *>(&joint) + offsetof(pmd::PmdJoint, position),
                values, sizeof values);
    char text[pmd::kJointTextSize];
    pmd::FormatJoint(text, joint);
    std::string expected = "3 70000";
    for (float v : values) expected += " " + FloatBits(v);
    EXPECT_EQ(text, expected);
    pmd::PmdJoint back{};
    ASSERT_TRUE(pmd::ParseJoint(text, &back));
    // Both structs started zeroed, so the whole of them can be compared although the text holds
    // just the two bodies and the 24 floats.
    EXPECT_EQ(std::memcmp(&back, &joint, sizeof joint), 0);

    // Without two bodies it is no joint.
    for (const char *broken : {"", "3", "3 -1", "a 3"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(pmd::ParseJoint(broken, &back));
    }
    // Two body numbers are enough; absent floats read as zero. The full parse above had put -2.0
    // in position[0], so the zero has to be written.
    EXPECT_TRUE(pmd::ParseJoint("3 4", &back));
    EXPECT_EQ(testsupport::Value(back.position[0]), 0.0f);
}

// A numbered name is the number, one blank and then the rest of the text as it stands, so blanks
// inside the name survive. An English name has a kind letter and an occurrence in front instead.
TEST(ExtensionLayout, NumberedAndEnglishNames) {
    char numbered[pmd::kNumberedNameTextSize];
    const std::string sjis = testsupport::Sjis(u8"左腕 ２");  // a blank inside the name
    pmd::FormatNumberedName(numbered, 12, sjis.c_str(), sjis.size());
    EXPECT_EQ(numbered, "12 " + sjis);
    uint32_t number = 0;
    const char *name = pmd::ParseNumberedName(numbered, &number);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(name, sjis);
    // An empty name still gets its blank after the number. Reading accepts "5" without one as an
    // empty name, whereas a text that does not start with a number gives null.
    pmd::FormatNumberedName(numbered, 0, "", 0);
    EXPECT_STREQ(numbered, "0 ");
    name = pmd::ParseNumberedName(numbered, &number);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(pmd::ParseNumberedName("5", &number), "");
    EXPECT_EQ(pmd::ParseNumberedName("x 5", &number), nullptr);
    // A toon name fills its 100 bytes.
    const std::string toon(100, 't');
    pmd::FormatNumberedName(numbered, 9, toon.c_str(), toon.size());
    EXPECT_EQ(numbered, "9 " + toon);

    char english[pmd::kEnglishNameTextSize];
    // 49 letters and a line feed make 50 bytes; the line feed belongs to the name and must come
    // back with it.
    const std::string group = std::string(49, 'g') + "\n";
    pmd::FormatEnglishName(english, pmd::kEnglishGroup, 2, group.c_str(), group.size());
    EXPECT_EQ(english, "G 2 " + group);
    char kind = 0;
    uint32_t occurrence = 0;
    name = pmd::ParseEnglishName(english, &kind, &occurrence);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(kind, 'G');
    EXPECT_EQ(occurrence, 2u);
    EXPECT_EQ(name, group);
    // A kind letter without an occurrence is refused, unlike a number without a name.
    EXPECT_EQ(pmd::ParseEnglishName("B", &kind, &occurrence), nullptr);
    EXPECT_EQ(pmd::ParseEnglishName("", &kind, &occurrence), nullptr);
}

// A text is cut to the width without splitting a two-byte character. With 19 letters and a kanji
// in 20 bytes, the kanji would need bytes 20 and 21, so 19 bytes stay and the NUL takes the last
// place. A lone lead byte at the end of a text that is exactly 20 bytes long is kept, since
// nothing is cut there.
TEST(ExtensionLayout, NameFieldsKeepTheirWidthAndWholeCharacters) {
    const std::string kanji = testsupport::Sjis(u8"右");  // two bytes
    const struct {
        const char *what;
        std::string text;
        std::size_t width;
        std::size_t kept;  // bytes of text in the field
    } cases[] = {
        {"shorter", "abc", 20, 3},
        {"empty", "", 20, 0},
        {"as wide as the field", std::string(20, 'a'), 20, 20},
        {"longer", std::string(25, 'a'), 20, 20},
        {"longer, a character across the edge", std::string(19, 'a') + kanji, 20, 19},
        {"longer, characters up to the edge", std::string(18, 'a') + kanji + "b", 20, 20},
        {"a lead byte that ends a text of the width", std::string(19, 'a') + "\x81", 20, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The extra byte past the width is a sentinel that shows a write beyond the field.
        std::vector<char> field(c.width + 1, 'x');
        pmd::FillNameField(field.data(), c.width, c.text.c_str());
        EXPECT_EQ(std::string(field.data(), c.kept), c.text.substr(0, c.kept));
        // A full field has no NUL, so readers must stop at its width. A shorter text gets one NUL
        // and then 0xFD up to the end.
        if (c.kept < c.width) {
            EXPECT_EQ(field[c.kept], '\0');
            for (std::size_t k = c.kept + 1; k < c.width; ++k)
                EXPECT_EQ(static_cast<unsigned char>(field[k]), 0xFD) << k;
        }
        EXPECT_EQ(field[c.width], 'x') << "nothing after the field";
    }
    char none[4];
    // Null is treated as an empty text.
    pmd::FillNameField(none, sizeof none, nullptr);
    EXPECT_EQ(none[0], '\0');
}

// The index counts from 0 and the file names from 1, with two digits: 0 gives toon01.bmp and 9
// gives toon10.bmp. That name has 10 characters, so the NUL is at 10 and the filler starts at 11.
TEST(ExtensionLayout, StandardToonNames) {
    pmd::PmdToonName toon;
    pmd::StandardToonName(&toon, 0);
    EXPECT_STREQ(toon.name, "toon01.bmp");
    pmd::StandardToonName(&toon, 9);
    EXPECT_STREQ(toon.name, "toon10.bmp");
    EXPECT_EQ(static_cast<unsigned char>(toon.name[11]), 0xFD);
}

// Equal names are told apart by their order; a name that is a prefix of
// another is another name.
TEST(ExtensionLayout, NameKeysByNameAndOccurrence) {
    const char *names[] = {"arm", "leg", "arm", "ar", "arm"};
    std::vector<pmd::NameKey> keys;
    for (uint32_t i = 0; i < 5; ++i)
        keys.push_back(pmd::NameKey{names[i], static_cast<uint32_t>(std::strlen(names[i])), 99, i});
    // Ranking replaces the placeholder occurrence 99. The three "arm" entries at 0, 2 and 4 become
    // occurrences 0, 1 and 2, while index still tells each key's place in the original list.
    pmd::RankNameKeys(keys.data(), keys.size());
    const struct {
        const char *name;
        uint32_t occurrence;
        int index;  // -1: none
    } lookups[] = {{"arm", 0, 0}, {"arm", 1, 2}, {"arm", 2, 4}, {"arm", 3, -1},
                   {"ar", 0, 3},  {"leg", 0, 1}, {"a", 0, -1},  {"legs", 0, -1}};
    for (const auto &l : lookups) {
        SCOPED_TRACE(std::string(l.name) + " " + std::to_string(l.occurrence));
        const pmd::NameKey *found =
            pmd::FindNameKey(keys.data(), keys.size(), l.name, std::strlen(l.name), l.occurrence);
        if (l.index < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->index, static_cast<uint32_t>(l.index));
        }
    }
    // The count decides, not the array: with 0 keys nothing is found although "arm" is there.
    EXPECT_EQ(pmd::FindNameKey(keys.data(), 0, "arm", 3, 0), nullptr);
}

}  // namespace
