/*
 * Translates bone and IK records to and from the short texts kept as polygon tags. Reading goes
 * from the host's tag text through FieldReader to ScanInteger and ScanFloat; writing formats into
 * a buffer and hands that to the host's polTag. The Parse and Format functions need no mesh edit,
 * and the Read and Write functions wrap them with one. Chain texts rest on a fixed pitch of five
 * characters per entry, which the formatter, the entry counts and ParseChainEntry must all share.
 */
#include "objconv/bone_tags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/alloc.h"

namespace pmd {

const char kColourBlue[] = "Blue";
const char kColourOrange[] = "Orang";
const char kColourBlack[] = "Black";
const char kColourWhite[] = "White";

// Escapes keep the bytes Shift-JIS whatever the encoding of the source. A hex escape also swallows
// hex digits that follow it, so a label must not continue with a digit or a letter from A to F
// right after one.
const char *const kBoneTypeLabels[9] = {
    "0:\x92\xCA\x8F\xED(Rot)",                   // 0:通常(Rot)
    "1:\x92\xCA\x8F\xED(Rot/Mov)",               // 1:通常(Rot/Mov)
    "2:IK Controler",
    "3:Hide/\x91\x49\x91\xF0\x89\xC2",           // 3:Hide/選択可
    "4:IK Chain",
    "5:Bone \x8E\x51\x8F\xC6",                   // 5:Bone 参照
    "6:IK Goal",
    "7:Hide/\x91\x49\x91\xF0\x95\x73\x89\xC2",   // 7:Hide/選択不可
    nullptr,
};

namespace {

// Tests the C locale's white space by value, so neither the current locale nor a negative char
// affects it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Answers up to 15 even for decimal texts; ScanInteger's d < base test is what stops at letters
// there.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One number as scanf's integer conversions read it (whitespace, sign,
// digits), kept modulo 2^32 so that every leg stores the same low bits.
// False when no digit follows; the text pointer then stays put.
bool ScanInteger(const char **text, int base, uint32_t *value) {
    const char *p = *text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The prefix is skipped only when a hex digit follows it: "0x1F" reads as 31, while "0xG"
    // reads as 0 and stops at the x.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    uint32_t v = 0;
    int digits = 0;
    // Unsigned arithmetic wraps at 2^32, so a long row of digits stays defined and 4294967297
    // reads as 1.
    for (int d; (d = HexDigit(*p)) >= 0 && d < base; ++p, ++digits)
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (digits == 0) return false;
    *value = negative ? 0u - v : v;
    *text = p;
    return true;
}

bool ScanFloat(const char **text, float *value) {
    char *end = nullptr;
    // strtof skips leading white space itself and uses the locale's decimal point, as does
    // snprintf in FormatIkTag; both must run under the same locale for a value to survive.
    const float v = std::strtof(*text, &end);
    if (end == *text) return false;
    *value = v;
    *text = end;
    return true;
}

// The fields of one text in order. As with scanf, the first field that is
// not there ends the reading: it and every later one read as 0.
class FieldReader {
public:
    // The text is not copied: it must be non-null and outlive the reader.
    explicit FieldReader(const char *text) : text_(text) {}
    uint32_t Integer(int base) {
        uint32_t v = 0;
        // Once present_ is false the scan is skipped for good, so a later number cannot slide into
        // the place of a missing field.
        if (present_ && !ScanInteger(&text_, base, &v)) present_ = false;
        return present_ ? v : 0;
    }
    float Float() {
        float v = 0.0f;
        if (present_ && !ScanFloat(&text_, &v)) present_ = false;
        return present_ ? v : 0.0f;
    }

private:
    const char *text_;
    bool present_ = true;
};

}  // namespace

void ParseBoneTag(const char *text, PmdBone *bone) {
    FieldReader fields(text);
    // The calls must stay in the order of the text. "-1" is scanned as 4294967295, cut to 65535
    // and turned into -1; "3 7 4" leaves refer at 0.
    bone->parent = static_cast<int16_t>(static_cast<uint16_t>(fields.Integer(10)));
    bone->tip = static_cast<uint16_t>(fields.Integer(10));
    bone->type = static_cast<uint8_t>(fields.Integer(10));
    bone->refer = static_cast<uint16_t>(fields.Integer(10));
}

uint32_t ParseIkTag(const char *text, PmdIkChainHead *ik) {
    FieldReader fields(text);
    ik->root = static_cast<uint16_t>(fields.Integer(10));
    ik->tip = static_cast<uint16_t>(fields.Integer(10));
    // A length of 300 is returned as 300 while chainLength keeps 44, so a caller can tell that the
    // field was too small.
    const uint32_t length = fields.Integer(10);
    ik->chainLength = static_cast<uint8_t>(length);
    ik->param1 = static_cast<uint16_t>(fields.Integer(10));
    ik->param2 = fields.Float();
    return length;
}

uint16_t ParseChainEntry(const char *text, std::size_t k) {
    // In "000A 00FF", k = 1 starts at character 5 and gives 255. A fresh reader per entry keeps an
    // unreadable one from turning the later ones into 0.
    return static_cast<uint16_t>(FieldReader(text + 5 * k).Integer(16));
}

int ReadBoneTag(const MeshEditOp *edit, PmdBone *bone, LWPolID polygon) {
    const char *text = edit->polyTag(edit->state, polygon, kTagPMDB);
    if (!text) {
        bone->parent = -1;
        bone->tip = 0;
        bone->type = 0;
        bone->refer = 0;
        return 1;
    }
    // Just the four tagged fields are written; the rest of the bone keeps what the caller put
    // there.
    ParseBoneTag(text, bone);
    return 0;
}

int ReadIkTag(const MeshEditOp *edit, PmdIkChainHead *ik, LWPolID polygon) {
    const char *text = edit->polyTag(edit->state, polygon, kTagPMDK);
    if (!text) {
        ik->root = 0;
        ik->tip = 0;
        ik->chainLength = 0;
        ik->param1 = 0;
        ik->param2 = 0.0f;
        return 1;
    }
    ParseIkTag(text, ik);
    return 0;
}

int ReadChainTag(const MeshEditOp *edit, uint16_t *out, LWPolID polygon, uint8_t capacity) {
    const char *text = edit->polyTag(edit->state, polygon, kTagPMDI);
    if (!text) return -1;
    const std::size_t length = std::strlen(text);
    // The last entry has no space after it, so n entries take 5n - 1 characters: 14 characters
    // give (14 + 1) / 5 = 3. A tail of fewer than four characters is not counted.
    const std::size_t count = (length + 1) / 5;
    // Checked before anything is stored, so out is untouched when the list is too long.
    if (count > capacity) return -2;
    // Entry k starts at 5k, always inside the text since 5k + 4 <= length.
    for (std::size_t k = 0; k < count; ++k) out[k] = ParseChainEntry(text, k);
    return static_cast<int>(count);
}

int ReadBoneIndexTag(const MeshEditOp *edit, uint32_t *index, LWPolID polygon) {
    const char *text = edit->polyTag(edit->state, polygon, kTagPMDX);
    if (!text) return 1;
    uint32_t value = 0;
    // Scans into a local, since the caller's index must keep its value when no number is found.
    if (!ScanInteger(&text, 16, &value)) return 1;
    *index = value;
    return 0;
}

void WriteBoneTag(const MeshEditOp *edit, const PmdBone *bone, LWPolID polygon) {
    char text[kBoneTagTextSize];
    FormatBoneTag(text, bone->parent, bone->tip, bone->type, bone->refer);
    edit->polTag(edit->state, polygon, kTagPMDB, text);
}

void WriteIkTag(const MeshEditOp *edit, const PmdIkChainHead *ik, LWPolID polygon) {
    char text[kIkTagTextSize];
    FormatIkTag(text, ik);
    edit->polTag(edit->state, polygon, kTagPMDK, text);
}

bool WriteChainTag(const MeshEditOp *edit, const uint16_t *values, LWPolID polygon, int first,
                   int end) {
    // An empty range leaves an existing tag in place; it does not remove it.
    if (first >= end) return true;
    const std::size_t count = static_cast<std::size_t>(end - first);
    Table<char> text;
    // Three entries need exactly 15 bytes, because the NUL takes the place of the last space.
    if (!text.Allocate(5 * count)) return false;
    FormatChainTag(text.data(), values + first, count);
    edit->polTag(edit->state, polygon, kTagPMDI, text.data());
    return true;
}

std::size_t ReadAncestorTag(const MeshEditOp *edit, uint16_t (&path)[kMaxAncestors], LWPolID polygon) {
    const char *text = edit->polyTag(edit->state, polygon, kTagPMDP);
    if (!text) return 0;
    std::size_t count = (std::strlen(text) + 1) / 5;
    // A longer list is cut here, unlike in ReadChainTag, which refuses it; the nearest ancestors
    // come first and so are the ones kept.
    if (count > kMaxAncestors) count = kMaxAncestors;
    for (std::size_t k = 0; k < count; ++k) path[k] = ParseChainEntry(text, k);
    return count;
}

void WriteAncestorTag(const MeshEditOp *edit, const uint16_t *path, std::size_t length, LWPolID polygon) {
    if (length > kMaxAncestors) length = kMaxAncestors;
    if (length == 0) {
        // A null text takes the tag away, and this is asked for only where there is one.
        if (edit->polyTag(edit->state, polygon, kTagPMDP))
            edit->polTag(edit->state, polygon, kTagPMDP, nullptr);
        return;
    }
    char text[kAncestorTextSize + 1];
    FormatChainTag(text, path, length);
    edit->polTag(edit->state, polygon, kTagPMDP, text);
}

void WriteBoneIndexTag(const MeshEditOp *edit, uint32_t index, LWPolID polygon) {
    char text[kBoneIndexTextSize];
    FormatBoneIndexTag(text, index);
    edit->polTag(edit->state, polygon, kTagPMDX, text);
}

void FormatBoneTag(char (&text)[kBoneTagTextSize], int16_t parent, uint16_t tip, uint8_t type,
                   uint16_t refer) {
    std::snprintf(text, sizeof text, "%hd %hu %u %hu", parent, tip, static_cast<unsigned>(type),
                  refer);
}

void FormatIkTag(char (&text)[kIkTagTextSize], const PmdIkChainHead *ik) {
    FormatIkTag(text, ik, ik->chainLength);
}

void FormatIkTag(char (&text)[kIkTagTextSize], const PmdIkChainHead *ik, uint32_t chainLength) {
    // A reference to a packed field could be misaligned, so the fields are read from a local copy.
    const PmdIkChainHead head = *ik;  // packed fields copied out before passing
    const int at = std::snprintf(text, sizeof text, "%hu %hu %u %hu ", head.root, head.tip,
                                 static_cast<unsigned>(chainLength), head.param1);
    // The number is written from position at onwards, so a failed or cut head must end here, or
    // the room left would be miscounted.
    if (at <= 0 || static_cast<std::size_t>(at) >= sizeof text) return;
    // Six decimals as ever where they give the value back; else the nine
    // significant digits that do, still a number scanf's "%f" reads.
    char *limit = text + at;
    const std::size_t room = sizeof text - static_cast<std::size_t>(at);
    std::snprintf(limit, room, "%f", static_cast<double>(head.param2));
    const float back = std::strtof(limit, nullptr);
    // Comparing bits tells -0 from 0 and lets a NaN match itself. 0.5 returns here as "0.500000";
    // 0.0000001 prints as "0.000000", reads back as 0 and goes on to the longer form.
    if (std::memcmp(&back, &head.param2, sizeof back) == 0) return;
    std::snprintf(limit, room, "%.9g", static_cast<double>(head.param2));
    // Two exponent digits, as the C library writes them on every platform.
    if (char *e = std::strchr(limit, 'e')) {
        // Skips the e and its sign. With "e-007" n is 3, and moving 3 bytes shifts "07" and the
        // NUL down, giving "e-07".
        char *digits = e + 2;
        std::size_t n = std::strlen(digits);
        while (n > 2 && digits[0] == '0') std::memmove(digits, digits + 1, n--);
    }
}

void FormatChainTag(char *text, const uint16_t *values, std::size_t count) {
    static const char kHex[] = "0123456789ABCDEF";
    char *p = text;
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t v = values[i];
        // The highest four bits come first, with leading zeros kept: 431 becomes "01AF". The fixed
        // width is what lets entries be found by position.
        p[0] = kHex[(v >> 12) & 15];
        p[1] = kHex[(v >> 8) & 15];
        p[2] = kHex[(v >> 4) & 15];
        p[3] = kHex[v & 15];
        p[4] = ' ';
        p += 5;
    }
    // Without entries p is still at the start of the text, and p[-1] would lie before the buffer.
    if (count == 0) {
        text[0] = '\0';
    } else {
        p[-1] = '\0';
    }
}

void FormatBoneIndexTag(char (&text)[kBoneIndexTextSize], uint32_t index) {
    // Four is the least width, not the greatest: index 70000 becomes "11170", which
    // ReadBoneIndexTag reads back whole.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(index));
}

void FormatIkOrder(char (&text)[kIkOrderTextSize], uint32_t position) {
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(position));
}

bool ParseIkOrder(const char *text, uint32_t *position) {
    return text && ScanInteger(&text, 10, position);
}

std::size_t FormatIkListLine(char *out, uint32_t position, const PmdIkChainHead *head,
                             const uint16_t *chain, std::size_t count) {
    // kIkListLineSize has room for 255 entries, so the limit must hold before the chain is
    // formatted into out.
    if (count > 255) count = 255;
    char order[kIkOrderTextSize];
    char ik[kIkTagTextSize];
    FormatIkOrder(order, position);
    // The length written is the count of entries that follow, not head->chainLength. Position 0,
    // root 5, tip 12, param1 40, param2 0.5 and the chain 6, 7 give "0 5 12 2 40 0.500000:0006
    // 0007".
    FormatIkTag(ik, head, static_cast<uint32_t>(count));
    const int written = std::snprintf(out, kIkListLineSize, "%s %s:", order, ik);
    std::size_t length = written > 0 ? static_cast<std::size_t>(written) : 0;
    FormatChainTag(out + length, chain, count);
    return length + std::strlen(out + length);
}

bool NextIkListRecord(const char **text, IkListRecord *record) {
    const char *start = *text;
    if (!start || !*start) return false;
    const char *end = std::strchr(start, '\n');
    const std::size_t length = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
    *text = end ? end + 1 : start + length;
    // A line is read from a copy of its own; what does not fit is not read.
    char line[kIkListLineSize];
    // The scanners treat a line feed as white space, so on the original text a line short of
    // fields would take numbers from the next one; the NUL after the copy prevents that.
    const std::size_t kept = length < sizeof line ? length : sizeof line - 1;
    std::memcpy(line, start, kept);
    line[kept] = '\0';
    // Cutting the line at the colon ends the head there, so missing head fields read as 0 instead
    // of running into the chain. *text has already moved on, even when false is returned.
    char *colon = std::strchr(line, ':');
    if (!colon) return false;
    *colon = '\0';
    const char *head = line;
    uint32_t position = 0;
    if (!ScanInteger(&head, 10, &position)) return false;
    record->position = position;
    // The head starts where the position ended, as ScanInteger has advanced the pointer.
    const uint32_t announced = ParseIkTag(head, &record->head);
    std::size_t count = 0;
    // Tests the whole length rather than its low 8 bits: an announced 256 would be 0 in
    // chainLength, yet its chain is still read.
    if (announced != 0) {
        count = (std::strlen(colon + 1) + 1) / 5;
        if (count > 255) count = 255;
    }
    for (std::size_t k = 0; k < count; ++k) record->chain[k] = ParseChainEntry(colon + 1, k);
    // Replaces the announced length, so that chainLength matches the entries stored in chain;
    // those beyond it are left unwritten.
    record->head.chainLength = static_cast<uint8_t>(count);
    return true;
}

std::size_t CountIkListLines(const char *text) {
    if (!text || !*text) return 0;
    // Counts line feeds plus one, so a text that ends in a line feed gives one more than its
    // records, which is harmless for sizing an array.
    std::size_t lines = 1;
    for (; *text; ++text)
        if (*text == '\n') ++lines;
    return lines;
}

}  // namespace pmd
