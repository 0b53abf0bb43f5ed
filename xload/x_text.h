// Helpers the reader's files share: a line source that keeps count of the
// bytes it has handed out, and the number conversions of the format.
#ifndef XLOAD_X_TEXT_H
#define XLOAD_X_TEXT_H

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
// The same line and its length, which may be left in the line reader's
// block instead of buffer; it stays until the next read.
const char *XNextLine(XLineSource *source, char *buffer, int32_t size, int32_t *length);
// A whole line however long (a face of many corners, a frame's matrix),
// pieces joined in spill; otherwise as XNextLine. Null with -1 in *length
// at end of file, or when spill cannot grow (*length -2).
const char *XNextWholeLine(XLineSource *source, char *buffer, int32_t size, Table<char> *spill,
                           int32_t *length);
int32_t XReadMaterialBodyFrom(XLineSource *source, XMaterial *material);

// Opening minus closing braces of a line, outside quoted texts and comments.
int32_t XBraceBalance(const char *line, std::size_t length);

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

// "%f": blanks, then a float; false leaves the field alone. Plain decimals
// of up to 24 bits of digits and ten decimals are one exact float division
// (correctly rounded, as strtof would give); everything else is strtof's.
inline bool XScanFloat(const char *&p, float *out) {
    static const float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                    1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const char *q = p;
    while (XIsBlank(*q)) ++q;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    uint32_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; *q >= '0' && *q <= '9'; ++q, ++digits)
        if (digits < 9) mantissa = mantissa * 10 + static_cast<uint32_t>(*q - '0');
    const bool hadInteger = digits > 0;
    if (*q == '.') {
        for (++q; *q >= '0' && *q <= '9'; ++q, ++digits, ++decimals)
            if (digits < 9) mantissa = mantissa * 10 + static_cast<uint32_t>(*q - '0');
    }
    const bool simple = (hadInteger || decimals > 0) && digits <= 9 && decimals <= 10 &&
                        mantissa <= (1u << 24) && *q != 'e' && *q != 'E' && *q != 'x' &&
                        *q != 'X';
    if (simple) {
        const float value = static_cast<float>(mantissa) / kPowers[decimals];
        *out = negative ? -value : value;
        p = q;
        return true;
    }
    char *end = nullptr;
    const float value = std::strtof(p, &end);
    if (end == p) return false;
    *out = value;
    p = end;
    return true;
}

// "%u": blanks, an optional sign and decimal digits, taken modulo 2^32 as the
// C library's conversion does; false leaves the field alone.
inline bool XScanUnsigned(const char *&p, uint32_t *out) {
    const char *q = p;
    while (XIsBlank(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (*q < '0' || *q > '9') return false;
    uint64_t value = 0;
    while (*q >= '0' && *q <= '9') {
        if (value <= UINT64_C(0xFFFFFFFF)) value = value * 10 + static_cast<uint64_t>(*q - '0');
        ++q;
    }
    if (value > UINT64_C(0xFFFFFFFF)) value = UINT64_C(0xFFFFFFFF);
    uint32_t result = static_cast<uint32_t>(value);
    if (negative) result = 0u - result;
    *out = result;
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
