// The module's code page table against the system's own converter (iconv on
// POSIX, the Win32 code-page functions on Windows), and the text converters
// on the names a PMX model brings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codepage/cp932.h"
#include "tests/support/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using pmd::kNoCharacter;

// The system's reading of one byte sequence: its code point, or
// kNoCharacter when it is not exactly one character.
uint32_t SystemDecode(const std::string &bytes) {
#if defined(_WIN32)
    wchar_t wide[4];
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), wide, 4);
    return n == 1 ? static_cast<uint32_t>(wide[0]) : kNoCharacter;
#else
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = bytes;
    char *src = &in[0];
    std::size_t srcLeft = in.size();
    unsigned char out[16];
    char *dst = reinterpret_cast<char *>(out);
    std::size_t dstLeft = sizeof out;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft ||
        sizeof out - dstLeft != 4)
        return kNoCharacter;
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
#endif
}

uint32_t TableDecode(const std::string &bytes, std::size_t *used) {
    *used = 0;
    return pmd::SjisNext(bytes.data(), bytes.size(), used);
}

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(Cp932Table, EverySingleByteDecodesAsTheSystemDoes) {
    for (int b = 1; b < 256; ++b) {
        if (IsLead(b)) continue;
#if defined(_WIN32)
        // Windows reads these few by best fit (private-use characters); the
        // code page itself defines none of them.
        if (b == 0x80 || b == 0xA0 || b >= 0xFD) continue;
#endif
        const std::string bytes(1, static_cast<char>(b));
        std::size_t used;
        EXPECT_EQ(TableDecode(bytes, &used), SystemDecode(bytes)) << "byte " << b;
        EXPECT_EQ(used, 1u);
    }
}

TEST(Cp932Table, EveryDoubleByteDecodesAsTheSystemDoes) {
    int defined = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(lead)) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            std::size_t used;
            const uint32_t cp = TableDecode(bytes, &used);
            const uint32_t expected = trail == 0 ? kNoCharacter : SystemDecode(bytes);
            ASSERT_EQ(cp, expected) << std::hex << "bytes " << lead << " " << trail;
            EXPECT_EQ(used, cp == kNoCharacter ? 1u : 2u);
            if (cp != kNoCharacter) ++defined;
        }
    }
    // JIS X 0208 and the Windows extensions and user area.
    EXPECT_GT(defined, 9000);
}

#if !defined(_WIN32)
// The way back as iconv has it, for every character of the plane.
TEST(Cp932Table, EveryCharacterEncodesAsIconvDoes) {
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                               0, 0};
        char *src = reinterpret_cast<char *>(in);
        std::size_t srcLeft = 4;
        char out[8];
        char *dst = out;
        std::size_t dstLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converts = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
        const std::string expected = converts ? std::string(out, sizeof out - dstLeft) : "";
        char bytes[2];
        const unsigned n = pmd::SjisEncode(cp, bytes);
        ASSERT_EQ(std::string(bytes, n), expected) << std::hex << "U+" << cp;
    }
    iconv_close(cd);
}
#endif

TEST(Cp932Table, CharactersOutsideThePlaneHaveNoCode) {
    char bytes[2];
    EXPECT_EQ(pmd::SjisEncode(0x1F600, bytes), 0u);
    EXPECT_EQ(pmd::SjisEncode(0x110000, bytes), 0u);
}

TEST(Cp932Table, ALeadByteWithoutItsTrail) {
    // Cut at the end, or followed by a byte no trail can be: one byte is
    // taken, so the next character is still read.
    const std::string cut = "\x88";
    std::size_t pos = 0;
    EXPECT_EQ(pmd::SjisNext(cut.data(), cut.size(), &pos), kNoCharacter);
    EXPECT_EQ(pos, 1u);
    const std::string bad = "\x88\x20" "A";
    pos = 0;
    EXPECT_EQ(pmd::SjisNext(bad.data(), bad.size(), &pos), kNoCharacter);
    EXPECT_EQ(pmd::SjisNext(bad.data(), bad.size(), &pos), 0x20u);
    EXPECT_EQ(pmd::SjisNext(bad.data(), bad.size(), &pos), uint32_t('A'));
}

struct Case {
    const char *utf8;
    const char *shown;  // UTF-8 of what Modeler shows; converted independently
    bool exact;
};

TEST(Cp932Text, NamesShowWithReplacementsWhereShiftJisLacksACharacter) {
    const Case cases[] = {
        {"", "", true},
        {"center", "center", true},
        {"左腕ＩＫ", "左腕ＩＫ", true},
        {"ｾﾝﾀｰ", "ｾﾝﾀｰ", true},                   // half-width katakana
        {"①Ⅱ", "①Ⅱ", true},                     // NEC row 13
        {"髙", "髙", true},                       // IBM extension
        {"눈", "?", false},                       // Hangul
        {"腕☃", "腕?", false},                     // a symbol Shift-JIS lacks
        {"😀x", "?x", false},                     // beyond the plane: one replacement
        {"a¥b", "a\\b", false},                   // only a stand-in: "\" reads back as "\"
        {"〜", "～", false},                       // wave dash shown as the full-width tilde
        {"\xED\xA0\x80", "?", false},             // a lone surrogate, as PMX texts keep it
        {"a\xFF" "b", "a?b", false},              // not UTF-8
        {"\xE5\xB7", "??", false},                // cut short
    };
    for (const Case &c : cases) {
        std::string sjis;
        const bool exact = pmd::Utf8ToSjis(c.utf8, &sjis);
        EXPECT_EQ(exact, c.exact) << c.utf8;
        EXPECT_EQ(sjis, testsupport::Sjis(c.shown)) << c.utf8;
        std::string back;
        EXPECT_TRUE(pmd::SjisToUtf8(sjis, &back));
        if (c.exact) EXPECT_EQ(back, c.utf8);
        else EXPECT_NE(back, c.utf8);
    }
}

TEST(Cp932Text, BytesThatAreNoCharacterReadAsReplacementCharacters) {
    std::string utf8;
    EXPECT_FALSE(pmd::SjisToUtf8(std::string("\x8D\xB6\x80\xA0" "A\x88", 6), &utf8));
    EXPECT_EQ(utf8, "左\xEF\xBF\xBD\xEF\xBF\xBD" "A\xEF\xBF\xBD");
    EXPECT_TRUE(pmd::SjisToUtf8(testsupport::Sjis("右ひざ"), &utf8));
    EXPECT_EQ(utf8, "右ひざ");
}

}  // namespace
