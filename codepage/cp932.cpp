/*
 * Converts text between Shift-JIS and UTF-8 by way of single code points, using the tables in the
 * included file. Each direction is a loop that decodes one character, moves a shared position past
 * it and appends the encoded result to an output string that is cleared first. A decoding failure
 * still moves the position by one byte, so both loops end on any input. The UTF-8 to Shift-JIS
 * direction also decodes its own output again to learn whether the text survives a round trip.
 */
#include "codepage/cp932.h"

#include <algorithm>

namespace pmd {

namespace {

#include "codepage/cp932_table.inc"

// Trail bytes run from 0x40 to 0xFC, so each lead byte owns a row of 189 table entries.
constexpr std::size_t kTrailCount = 0xFD - 0x40;

// Row of a lead byte in the double-byte table, or -1.
int LeadRow(unsigned char c) {
    if (c >= 0x81 && c <= 0x9F) return c - 0x81;
    // The second lead range continues straight after the first: 0x9F is row 30 and 0xE0 is row 31.
    if (c >= 0xE0 && c <= 0xFC) return c - 0xE0 + (0xA0 - 0x81);
    return -1;
}

void AppendUtf8(std::string *out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | cp >> 12));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | cp >> 18));
        out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// One UTF-8 character; an invalid or cut sequence gives kNoCharacter and
// moves one byte. The three-byte form of a lone surrogate is taken as it is
// (PMX texts keep them that way).
uint32_t Utf8Next(const char *text, std::size_t length, std::size_t *pos) {
    const unsigned char c = static_cast<unsigned char>(text[(*pos)++]);
    if (c < 0x80) return c;
    int extra;
    uint32_t cp, least;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
        return kNoCharacter;
    }
    // The position moves past the continuation bytes only on success, so E3 81 at the end of a
    // text fails twice, once for each byte.
    if (length - *pos < static_cast<std::size_t>(extra)) return kNoCharacter;
    for (int k = 0; k < extra; ++k) {
        const unsigned char t = static_cast<unsigned char>(text[*pos + k]);
        if ((t & 0xC0) != 0x80) return kNoCharacter;
        cp = cp << 6 | (t & 0x3F);
    }
    // The lower bound rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < least || cp > 0x10FFFF) return kNoCharacter;
    *pos += extra;
    return cp;
}

}  // namespace

uint32_t SjisNext(const char *text, std::size_t length, std::size_t *pos) {
    const unsigned char c = static_cast<unsigned char>(text[(*pos)++]);
    if (c == 0) return 0;
    const int row = LeadRow(c);
    // A zero table entry marks an undefined byte, which is why a real NUL has to return earlier.
    if (row < 0) return kSingleByte[c] ? kSingleByte[c] : kNoCharacter;
    if (*pos >= length) return kNoCharacter;
    const unsigned char t = static_cast<unsigned char>(text[*pos]);
    if (t < 0x40 || t > 0xFC) return kNoCharacter;
    // Bytes 82 A0 give row 1 and trail offset 96, so entry 1 * 189 + 96 = 285.
    const uint16_t cp = kDoubleByte[static_cast<std::size_t>(row) * kTrailCount + (t - 0x40)];
    if (cp == 0) return kNoCharacter;
    ++*pos;
    return cp;
}

unsigned SjisEncode(uint32_t codePoint, char (&out)[2]) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint > 0xFFFF) return 0;
    const auto *end = kFromUnicode + sizeof kFromUnicode / sizeof kFromUnicode[0];
    // The binary search relies on the pairs being sorted by their first value, the code point.
    const auto *found = std::lower_bound(
        kFromUnicode, end, codePoint,
        [](const uint16_t (&pair)[2], uint32_t cp) { return pair[0] < cp; });
    if (found == end || (*found)[0] != codePoint) return 0;
    const uint16_t sjis = (*found)[1];
    if (sjis < 0x100) {
        out[0] = static_cast<char>(sjis);
        return 1;
    }
    out[0] = static_cast<char>(sjis >> 8);
    out[1] = static_cast<char>(sjis & 0xFF);
    return 2;
}

bool Utf8ToSjis(const char *utf8, std::size_t length, std::string *sjis) {
    sjis->clear();
    bool exact = true;
    for (std::size_t pos = 0; pos < length;) {
        const uint32_t cp = Utf8Next(utf8, length, &pos);
        char bytes[2];
        const unsigned n = cp == kNoCharacter ? 0 : SjisEncode(cp, bytes);
        if (n == 0) {
            sjis->push_back(kSjisReplacement);
            exact = false;
            continue;
        }
        sjis->append(bytes, n);
        // A character Shift-JIS has only as a stand-in ("¥" as "\") does not
        // come back.
        std::size_t back = 0;
        // Once one character is inexact the result stays false, so later ones skip this decoding.
        if (exact && SjisNext(bytes, n, &back) != cp) exact = false;
    }
    return exact;
}

bool SjisToUtf8(const char *sjis, std::size_t length, std::string *utf8) {
    utf8->clear();
    bool whole = true;
    for (std::size_t pos = 0; pos < length;) {
        const uint32_t cp = SjisNext(sjis, length, &pos);
        if (cp == kNoCharacter) {
            AppendUtf8(utf8, 0xFFFD);
            whole = false;
            continue;
        }
        AppendUtf8(utf8, cp);
    }
    return whole;
}

}  // namespace pmd
