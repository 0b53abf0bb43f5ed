// Helpers the reader's files share: a line source that keeps count of the
// bytes it has handed out, and the number conversions of the format.
#ifndef XLOAD_X_TEXT_H
#define XLOAD_X_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "xload/x_model.h"

namespace pmd {

struct XLineSource {
    std::FILE *file;
    uint64_t consumed;  // bytes of lines read so far, CRs not counted
    // Lines from a block read ahead, when the reader owns the rest of the file.
    platform::TextLineReader *lines = nullptr;
    // Braces opened and not yet closed by the lines read so far.
    int64_t depth = 0;
};

// XReadLine, counting what it read.
int32_t XReadCounted(XLineSource *source, char *buffer, int32_t size);
// Characters that can change the brace balance of a line.
struct XSpecialTable {
    bool special[256];
};
constexpr XSpecialTable XMakeSpecialTable() {
    XSpecialTable table{};
    table.special[static_cast<unsigned char>('{')] = true;
    table.special[static_cast<unsigned char>('}')] = true;
    table.special[static_cast<unsigned char>('"')] = true;
    table.special[static_cast<unsigned char>('/')] = true;
    table.special[static_cast<unsigned char>('#')] = true;
    return table;
}
inline constexpr XSpecialTable kXSpecial = XMakeSpecialTable();
inline bool XSpecial(char c) { return kXSpecial.special[static_cast<unsigned char>(c)]; }

// Opening minus closing braces of a line, outside quoted texts and comments.
int32_t XBraceBalanceFrom(const char *line, std::size_t length);
inline int32_t XBraceBalance(const char *line, std::size_t length) {
    // Most lines hold none of the characters that matter.
    for (std::size_t i = 0; i < length; ++i)
        if (XSpecial(line[i])) return XBraceBalanceFrom(line + i, length - i);
    return 0;
}

int32_t XReadMaterialBodyFrom(XLineSource *source, XMaterial *material);

inline bool XIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading integer as atoi reads it, clamped to 32 bits instead of overflowing.
inline int32_t XLeadingInt(const char *p) {
    while (XIsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value <= INT64_C(0x80000000)) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The blanks before a number. A line's own text never holds its line feed,
// so stopping at one changes nothing there; it keeps a line read where it
// lies in the block (Reader) from running into the next.
inline const char *XSkipBlanks(const char *p) {
    // Blanks are all at or below ' ': one test for the usual digit.
    while (static_cast<unsigned char>(*p) <= ' ' && *p != '\n' && XIsBlank(*p)) ++p;
    return p;
}

// The digits at q into *value (times ten for each; it wraps only past 19
// digits); returns where they end.
inline const char *XDigits(const char *q, uint64_t *value) {
    uint64_t v = *value;
    unsigned digit;
    while ((digit = static_cast<unsigned char>(*q) - static_cast<unsigned>('0')) < 10) {
        v = v * 10 + digit;
        ++q;
    }
    *value = v;
    return q;
}

// The decimals XScanFloat converts itself: blanks, then digits whose value
// is at most 2^24, with at most ten after the point and no exponent; they
// give the float strtof gives (correctly rounded). false, and *out left
// alone, for anything else.
[[gnu::always_inline]] inline bool XScanPlainFloat(const char *&p, float *out) {
    // With up to seven decimals, m / 10^k lies at least 10^-7 * 2^-24 (in
    // relative terms) from the midway point between two floats, far more
    // than the error of the double product m * 10^-k: rounding that to
    // float is exact rounding. With more, one float division of two exact
    // operands is.
    static const double kTenths[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    static const float kPowers[] = {1e8f, 1e9f, 1e10f};
    const char *q = XSkipBlanks(p);
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    const char *first = q;
    uint64_t mantissa = 0;
    q = XDigits(q, &mantissa);
    std::ptrdiff_t digits = q - first, decimals = 0;
    if (*q == '.') {
        const char *point = ++q;
        q = XDigits(q, &mantissa);
        decimals = q - point;
        digits += decimals;
    }
    const char next = static_cast<char>(*q | 0x20);
    if (digits == 0 || digits > 19 || decimals > 10 || mantissa > (1u << 24) || next == 'e' || next == 'x')
        return false;
    // At most 2^24: a signed conversion, one instruction.
    const int32_t m = static_cast<int32_t>(mantissa);
    const float value = decimals <= 7 ? static_cast<float>(static_cast<double>(m) * kTenths[decimals])
                                      : static_cast<float>(m) / kPowers[decimals - 8];
    *out = negative ? -value : value;
    p = q;
    return true;
}

// "%f": blanks, then a float; false leaves the field alone. Plain decimals
// as above, everything else as strtof reads it.
[[gnu::always_inline]] inline bool XScanFloat(const char *&p, float *out) {
    if (XScanPlainFloat(p, out)) return true;
    char *stop = nullptr;
    const float value = std::strtof(p, &stop);
    if (stop == p) return false;
    *out = value;
    p = stop;
    return true;
}

// "a;b;c..." into out, as far as the numbers go; true when all kCount are
// read. kPlain: only the forms XScanPlainFloat reads.
template <bool kPlain, int kCount>
[[gnu::always_inline]] inline bool XScanFloats(const char *&p, float (&out)[kCount]) {
    for (int i = 0; i < kCount; ++i) {
        if (i > 0) {
            if (*p != ';') return false;
            ++p;
        }
        if (!(kPlain ? XScanPlainFloat(p, &out[i]) : XScanFloat(p, &out[i]))) return false;
    }
    return true;
}

// "%u": blanks, an optional sign and decimal digits, taken modulo 2^32 as the
// C library's conversion does; false leaves the field alone.
inline bool XScanUnsigned(const char *&p, uint32_t *out) {
    const char *q = XSkipBlanks(p);
    unsigned digit = static_cast<unsigned char>(*q) - static_cast<unsigned>('0');
    bool negative = false;
    if (digit >= 10) {
        if (*q != '+' && *q != '-') return false;
        negative = *q++ == '-';
        digit = static_cast<unsigned char>(*q) - static_cast<unsigned>('0');
        if (digit >= 10) return false;
    }
    const char *first = q;
    uint64_t value = 0;
    q = XDigits(q, &value);
    if (q - first > 10) {
        // Past ten digits only leading zeros keep it in range.
        while (*first == '0') ++first;
        if (q - first > 10) value = UINT64_C(0xFFFFFFFF);
    }
    if (value > UINT64_C(0xFFFFFFFF)) value = UINT64_C(0xFFFFFFFF);
    const uint32_t result = static_cast<uint32_t>(value);
    *out = negative ? 0u - result : result;
    p = q;
    return true;
}

// Space or tab: what separates the words of a line.
inline bool XIsSpace(char c) { return c == ' ' || c == '\t'; }

// A separator of the format must follow a number directly.
inline bool XMatch(const char *&p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

}  // namespace pmd

#endif
