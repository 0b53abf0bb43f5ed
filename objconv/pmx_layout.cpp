/*
 * Converts names between UTF-8 and Shift-JIS, and writes and reads the record texts that carry PMX
 * fields. RecordWriter appends each field to one string, with Blank setting the separator before
 * all but the first. RecordReader walks such a text with at_; ok_ turns false at the first bad
 * field and stays so, which lets a caller read a whole record and check once. Fields carry no
 * names, so they must be read in the order and kinds they were written in.
 */
#include "objconv/pmx_layout.h"

#include "codepage/cp932.h"

#include <cstdio>
#include <cstring>

namespace pmd {

const char kMapDeform[] = "PMXDeform";
const char kMapSlots[] = "PMXSlots";
const char kMapSdefC[] = "PMXSdefC";
const char kMapSdefR0[] = "PMXSdefR0";
const char kMapSdefR1[] = "PMXSdefR1";
const char kMapEdgeScale[] = "PMXEdgeScale";

std::string Shown(const std::string &utf8) {
    std::string sjis;
    // The result is passed over because a form with losses is wanted too; ShownExactly is the one
    // that asks for it.
    Utf8ToSjis(utf8, &sjis);
    const std::size_t nul = sjis.find('\0');
    if (nul != std::string::npos) sjis.resize(nul);
    return sjis;
}

bool ShownExactly(const std::string &utf8) {
    std::string sjis;
    return Utf8ToSjis(utf8, &sjis) && sjis.find('\0') == std::string::npos;
}

std::string Unshown(const char *sjis) {
    std::string utf8;
    if (sjis) SjisToUtf8(sjis, std::strlen(sjis), &utf8);
    return utf8;
}

std::string Unshown(const char *sjis, const char *exact) {
    if (exact && sjis && Shown(exact) == sjis) return exact;
    return Unshown(sjis);
}

void FormatAdditionalUvName(char (&name)[kAdditionalUvNameSize], unsigned which) {
    // The remainder keeps to one digit, so name and NUL take 7 of the 8 bytes; 12 would give
    // "PMXUV2".
    std::snprintf(name, sizeof name, "PMXUV%u", which % 10);
}

void RecordWriter::Blank() {
    if (!text_.empty()) text_ += ' ';
}

RecordWriter &RecordWriter::Unsigned(uint32_t value) {
    Blank();
    text_ += std::to_string(value);
    return *this;
}

RecordWriter &RecordWriter::Signed(int32_t value) {
    Blank();
    text_ += std::to_string(value);
    return *this;
}

RecordWriter &RecordWriter::Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // As "%08X" writes it; records hold many floats, and the formatter
    // was most of their cost.
    static const char kDigits[] = "0123456789ABCDEF";
    char hex[8];
    // Filled from the low digit up, leading zeros included: 1.0f gives 3F800000.
    for (int k = 7; k >= 0; --k, bits >>= 4) hex[k] = kDigits[bits & 0xF];
    Blank();
    text_.append(hex, sizeof hex);
    return *this;
}

// The records are packed: their floats may sit at any address, so they are copied, not read.
RecordWriter &RecordWriter::Floats(const void *values, int count) {
    const unsigned char *at = static_cast<const unsigned char *>(values);
    for (int k = 0; k < count; ++k) {
        float value;
        std::memcpy(&value, at + k * sizeof value, sizeof value);
        Float(value);
    }
    return *this;
}

RecordWriter &RecordWriter::Text(const std::string &text) {
    Blank();
    // Counts bytes, not characters: "a b" is written as 3:a b.
    text_ += std::to_string(text.size());
    text_ += ':';
    text_ += text;
    return *this;
}

bool RecordReader::Start() {
    if (!ok_) return false;
    if (started_) {
        // At the end of the text this meets the NUL, so a missing field fails here and at_ does
        // not pass the end.
        if (*at_ != ' ') {
            Fail();
            return false;
        }
        ++at_;
    }
    started_ = true;
    return true;
}

uint32_t RecordReader::Unsigned() {
    if (!Start() || *at_ < '0' || *at_ > '9') {
        Fail();
        return 0;
    }
    uint64_t value = 0;
    while (*at_ >= '0' && *at_ <= '9') {
        value = value * 10 + static_cast<uint64_t>(*at_++ - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the number is.
        if (value > UINT32_MAX) {
            Fail();
            return 0;
        }
    }
    return static_cast<uint32_t>(value);
}

int32_t RecordReader::Signed() {
    if (!Start()) return 0;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    // Otherwise Start would want a blank between the minus and the digits.
    started_ = false;  // the digits follow at once
    const uint32_t magnitude = Unsigned();
    started_ = true;
    // One more is allowed below zero, so -2147483648 reads back; negating it as unsigned does not
    // overflow.
    if (!ok_ || magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        Fail();
        return 0;
    }
    return negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
}

float RecordReader::Float() {
    uint32_t bits = 0;
    if (Start()) {
        for (int k = 0; k < 8; ++k) {
            const char c = *at_;
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // The NUL is no digit either, so a field cut short stops here.
            if (digit < 0) {
                Fail();
                bits = 0;
                break;
            }
            bits = bits << 4 | static_cast<uint32_t>(digit);
            ++at_;
        }
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RecordReader::Floats(void *values, int count) {
    unsigned char *at = static_cast<unsigned char *>(values);
    for (int k = 0; k < count; ++k) {
        const float value = Float();
        std::memcpy(at + k * sizeof value, &value, sizeof value);
    }
}

std::string RecordReader::Text() {
    const uint32_t length = Unsigned();
    // Tested before the copy, so a length greater than what is left fails instead of reading past
    // the end.
    if (!ok_ || *at_ != ':' || std::strlen(at_ + 1) < length) {
        Fail();
        return std::string();
    }
    std::string text(at_ + 1, length);
    at_ += 1 + length;
    return text;
}

}  // namespace pmd
