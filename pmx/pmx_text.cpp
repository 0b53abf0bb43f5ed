/*
 * Converts between UTF-8 and UTF-16 stored as bytes, low byte first, and checks UTF-8. Reading
 * UTF-8 rests on Decode, in two strengths: IsValidUtf8 rejects encoded surrogates, while
 * NextCodePoint lets them through and replaces bad bytes. The conversion to UTF-16 and the length
 * count both walk the text with NextCodePoint, so they agree on damaged text too.
 */
#include "pmx/pmx_text.h"

namespace pmx {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one sequence at text[pos]; surrogatesOk lets the three-byte forms
// of D800-DFFF through. Returns its length, 0 when invalid.
std::size_t Decode(const unsigned char *s, std::size_t left, bool surrogatesOk, uint32_t *cp) {
    // Reads s[0] untested, so left must be at least 1.
    const unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    std::size_t n;
    uint32_t v, min;
    if ((c & 0xE0) == 0xC0) {
        n = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (!IsContinuation(s[i])) return 0;
        // Each further byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        v = (v << 6) | (s[i] & 0x3F);
    }
    // min turns down forms longer than needed, such as C0 80 for 0.
    if (v < min || v > 0x10FFFF) return 0;
    if (v >= 0xD800 && v <= 0xDFFF && !surrogatesOk) return 0;
    *cp = v;
    return n;
}

void AppendUnit(std::string *out, uint32_t unit) {
    out->push_back(static_cast<char>(unit & 0xFF));
    out->push_back(static_cast<char>(unit >> 8));
}

}  // namespace

// Does not check cp: a surrogate gets the three-byte form. For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string *out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Appends to out, and leaves it untouched when the length is odd. data must not point into out,
// whose memory the resize may move.
bool Utf16ToUtf8(const uint8_t *data, std::size_t bytes, std::string *out) {
    if (bytes % 2 != 0) return false;
    const std::size_t at = out->size();
    out->resize(at + Utf8Room(bytes));
    out->resize(at + Utf16ToUtf8(data, bytes, &(*out)[at]));
    return true;
}

// out must have room for three bytes per unit; a surrogate pair needs four for its two. No
// terminator is written.
std::size_t Utf16ToUtf8(const uint8_t *data, std::size_t bytes, char *out) {
    const std::size_t units = bytes / 2;
    char *o = out;
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
            continue;
        }
        if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const uint32_t low = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                *o++ = static_cast<char>(0xF0 | (cp >> 18));
                *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (cp & 0x3F));
                // The low half has been used up as well.
                ++i;
                continue;
            }
        }
        // The rest of the BMP, and a lone surrogate in its three-byte form.
        *o++ = static_cast<char>(0xE0 | (u >> 12));
        *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return static_cast<std::size_t>(o - out);
}

bool NextCodePoint(const char *text, std::size_t length, std::size_t *pos, uint32_t *cp) {
    if (*pos >= length) return false;
    const auto *s = reinterpret_cast<const unsigned char *>(text) + *pos;
    const std::size_t n = Decode(s, length - *pos, true, cp);
    // Only one byte is skipped, so decoding resumes at the next one: E2 82 41 yields two
    // replacements and then 0x41. As pos always grows, loops over this function end.
    if (n == 0) {
        *cp = kReplacement;
        *pos += 1;
    } else {
        *pos += n;
    }
    return true;
}

void Utf8ToUtf16(const char *text, std::size_t length, std::string *out) {
    // Enough for any text, since a byte yields at most one unit of two bytes.
    out->reserve(out->size() + 2 * length);
    std::size_t pos = 0;
    uint32_t cp = 0;
    while (NextCodePoint(text, length, &pos, &cp)) {
        if (cp >= 0x10000) {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            AppendUnit(out, 0xD800 + (cp >> 10));
            AppendUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
}

bool IsValidUtf8(const char *text, std::size_t length) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    std::size_t pos = 0;
    while (pos < length) {
        if (s[pos] < 0x80) {
            ++pos;
            continue;
        }
        uint32_t cp = 0;
        // Strict about surrogates, so a lone one written by Utf16ToUtf8 does not pass here.
        const std::size_t n = Decode(s + pos, length - pos, false, &cp);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

// Counts the units that Utf8ToUtf16 would append, which is half the number of bytes.
std::size_t Utf16Length(const char *text, std::size_t length) {
    std::size_t units = 0, pos = 0;
    uint32_t cp = 0;
    while (NextCodePoint(text, length, &pos, &cp)) units += cp >= 0x10000 ? 2 : 1;
    return units;
}

}  // namespace pmx
