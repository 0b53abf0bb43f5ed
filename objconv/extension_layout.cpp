/*
 * Turns the PMD extension records into blank-separated texts and reads them back. Each Format
 * function writes its fields through TextWriter, and the matching Parse function must read them
 * through TextReader in the same order, as the texts carry no field names. A missing field makes
 * the reader give 0 for the rest, so a parser can read straight through; a number that does not
 * fit is noted in the caller's FieldRange and reading goes on. The functions at the end fill
 * fixed-width name fields and rank equal names, so that a name and its occurrence find one key.
 */
#include "objconv/extension_layout.h"

#include <algorithm>
#include <cstring>

#include "objconv/object_layout.h"

namespace pmd {

const char kLayerExtensionName[] = "PMD extension sections";

// A null name is not the extension layer; otherwise the whole name must match byte for byte.
bool IsExtensionLayerName(const char *name) {
    return name && std::strcmp(name, kLayerExtensionName) == 0;
}

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Writes into a buffer whose size the caller has made enough for its form.
class TextWriter {
public:
    explicit TextWriter(char *text) : at_(text) {}
    TextWriter &Unsigned(uint32_t value) {
        char digits[10];
        // Digits come out lowest first and are written in reverse. The loop runs at least once, so
        // 0 gives "0"; ten places hold the largest value, 4294967295.
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) *at_++ = digits[--n];
        return Blank();
    }
    TextWriter &Bits(const float *value) {
        // Copying the bits avoids any rounding through decimal. The highest four bits go first, so
        // 1.0f becomes "3F800000"; with its blank a float always takes nine bytes, which the text
        // sizes count on.
        uint32_t bits;
        std::memcpy(&bits, value, sizeof bits);
        for (int shift = 28; shift >= 0; shift -= 4) *at_++ = kHexDigits[(bits >> shift) & 15];
        return Blank();
    }
    TextWriter &Floats(const float *values, int count) {
        for (int k = 0; k < count; ++k) Bits(values + k);
        return *this;
    }
    TextWriter &Letter(char c) {
        *at_++ = c;
        return Blank();
    }
    // The last field: the bytes as they are, after the blank before them.
    void Name(const char *name, std::size_t length) {
        std::memcpy(at_, name, length);
        at_[length] = '\0';
    }
    // Bytes as they are, in the middle of a text.
    TextWriter &Bytes(const char *bytes, std::size_t length) {
        std::memcpy(at_, bytes, length);
        at_ += length;
        return Blank();
    }
    // A text of numbers only: the blank after the last one ends it.
    void End() { at_[-1] = '\0'; }

private:
    TextWriter &Blank() {
        *at_++ = ' ';
        return *this;
    }
    // The next byte to write. No end is kept, so a new field in a Format function needs its text
    // size raised too.
    char *at_;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // The terminator gives -1 as well, which is what stops the digit loops at the end of a text.
    return -1;
}

// Reads the fields back in order; after the first one that is missing,
// every field reads as 0.
class TextReader {
public:
    explicit TextReader(const char *text, FieldRange *range = nullptr) : at_(text), range_(range) {}
    // A value above max is read as 0, and the first such field is told.
    uint32_t Unsigned(uint32_t max = UINT32_MAX, const char *field = "number") {
        if (!Start() || *at_ < '0' || *at_ > '9') return Missing();
        const char *digits = at_;
        uint64_t value = 0;
        bool fits = true;
        while (*at_ >= '0' && *at_ <= '9') {
            value = value * 10 + static_cast<uint64_t>(*at_++ - '0');
            // Checked after every digit: with max 255, "300" passes 3 and 30, then fails at 300.
            // fits stays false even if the digits after the reset make a small number.
            if (value > max) {
                fits = false;
                value = 0;  // the digits go on; no product can overflow
            }
        }
        if (!fits) {
            // The digits are already passed, so the next field still reads in its place and
            // present() stays true.
            Refuse(field, max, digits, static_cast<std::size_t>(at_ - digits));
            return 0;
        }
        return static_cast<uint32_t>(value);
    }
    // More than eight digits do not fit a float's bits.
    void Bits(float *value, const char *field) {
        uint32_t bits = 0;
        int digits = 0;
        const char *start = at_;
        if (Start()) {
            start = at_;
            // Fewer than eight digits are accepted as a smaller number: "3F8" gives the bits
            // 0x3F8.
            for (int d; digits < 8 && (d = HexValue(*at_)) >= 0; ++digits, ++at_)
                bits = bits << 4 | static_cast<uint32_t>(d);
        }
        if (digits == 0) bits = Missing();
        // A ninth hexadecimal digit refuses the field. The whole run is skipped, or its tail would
        // be read as the next field.
        if (digits == 8 && HexValue(*at_) >= 0) {
            while (HexValue(*at_) >= 0) ++at_;
            Refuse(field, 0, start, static_cast<std::size_t>(at_ - start), true);
            bits = 0;
        }
        std::memcpy(value, &bits, sizeof bits);
    }
    void Floats(float *values, int count, const char *field) {
        for (int k = 0; k < count; ++k) Bits(values + k, field);
    }
    // length bytes as they are; null when the text is shorter.
    const char *Bytes(std::size_t length) {
        if (!Start()) return nullptr;
        const char *bytes = at_;
        // Looks for the terminator before moving, so at_ cannot pass the end of the text. Blanks
        // count as bytes of the name.
        for (std::size_t k = 0; k < length; ++k)
            if (at_[k] == '\0') return static_cast<void>(Missing()), nullptr;
        at_ += length;
        return bytes;
    }
    char Letter() {
        if (!Start() || *at_ == '\0') return static_cast<char>(Missing());
        return *at_++;
    }
    // The rest after one blank; empty when there is none.
    const char *Rest() const {
        // Only one blank is dropped, so a name that starts with a blank keeps it. With nothing
        // left, the result points at the terminator and is not null.
        if (!present_ || *at_ == '\0') return at_ + std::strlen(at_);
        return *at_ == ' ' ? at_ + 1 : at_;
    }
    bool present() const { return present_; }

private:
    // Fields after the first are separated by one blank.
    bool Start() {
        if (!present_) return false;
        // One blank is skipped if it is there, but its absence is no error: "B0 x" reads like "B 0
        // x". Before the first field nothing is skipped, so a number after a leading blank counts
        // as missing.
        if (started_ && *at_ == ' ') ++at_;
        started_ = true;
        return true;
    }
    uint32_t Missing() {
        present_ = false;
        return 0;
    }
    void Refuse(const char *field, uint32_t max, const char *digits, std::size_t length,
                bool bits = false) {
        // The first refusal wins, also across several calls that share one range. The field's name
        // is kept as a pointer and must outlive the range.
        if (!range_ || range_->field) return;
        range_->field = field;
        range_->max = max;
        range_->bits = bits;
        // Twenty digits, three dots and the terminator fill the 24 bytes of value exactly. The
        // copied 4 or 1 bytes include the terminator.
        const std::size_t kept = length > 20 ? 20 : length;
        std::memcpy(range_->value, digits, kept);
        std::memcpy(range_->value + kept, length > kept ? "..." : "", length > kept ? 4 : 1);
    }
    const char *at_;
    FieldRange *range_;
    bool started_ = false;
    bool present_ = true;
};

// Orders by bytes, then the shorter first: "ab" comes before "abc". RankNameKeys and FindNameKey
// must both use this order, or the binary search misses keys.
int CompareKeys(const char *a, std::size_t aLength, const char *b, std::size_t bLength) {
    const int bytes = std::memcmp(a, b, std::min(aLength, bLength));
    if (bytes != 0) return bytes;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

}  // namespace

void FormatNumberedName(char (&text)[kNumberedNameTextSize], uint32_t number, const char *name,
                        std::size_t length) {
    // Ten digits, a blank, 101 bytes of name and the terminator make exactly the 113 bytes of the
    // text.
    if (length > kNumberedNameTextSize - 12) length = kNumberedNameTextSize - 12;
    TextWriter(text).Unsigned(number).Name(name, length);
}

const char *ParseNumberedName(const char *text, uint32_t *number, uint32_t max, const char *field,
                              FieldRange *range) {
    TextReader in(text, range);
    *number = in.Unsigned(max, field);
    // A refused number still returns the name; only range tells that the 0 was not in the text.
    return in.present() ? in.Rest() : nullptr;
}

void FormatEnglishName(char (&text)[kEnglishNameTextSize], EnglishKind kind, uint32_t occurrence,
                       const char *name, std::size_t length) {
    if (length > kEnglishNameKept) length = kEnglishNameKept;
    TextWriter(text).Letter(kind).Unsigned(occurrence).Name(name, length);
}

const char *ParseEnglishName(const char *text, char *kind, uint32_t *occurrence,
                             FieldRange *range) {
    // The kind comes back as whatever byte the text starts with; it is not compared with
    // EnglishKind here.
    TextReader in(text, range);
    *kind = in.Letter();
    *occurrence = in.Unsigned(UINT32_MAX, "occurrence");
    return in.present() ? in.Rest() : nullptr;
}

void FormatRigidBody(char (&text)[kRigidBodyTextSize], const PmdRigidBody &body, uint32_t number) {
    // The longest text takes 11 + 4 + 6 + 4 bytes for the first integers, 14 * 9 for the floats
    // and 4 for the mode: 155 of 160.
    TextWriter out(text);
    out.Unsigned(number).Unsigned(body.group).Unsigned(body.mask).Unsigned(body.shape);
    out.Floats(body.size, 3).Floats(body.position, 3).Floats(body.rotation, 3);
    out.Bits(&body.mass).Bits(&body.linearDamping).Bits(&body.angularDamping);
    out.Bits(&body.restitution).Bits(&body.friction).Unsigned(body.mode).End();
}

void ParseRigidBody(const char *text, PmdRigidBody *body, uint32_t *number, FieldRange *range) {
    TextReader in(text, range);
    *number = in.Unsigned(UINT32_MAX, "number");
    // Each limit matches the width of its cast, so no value is wrapped: a group of 300 reads as 0
    // and is told, where the cast alone would give 44.
    body->group = static_cast<uint8_t>(in.Unsigned(UINT8_MAX, "group"));
    body->mask = static_cast<uint16_t>(in.Unsigned(UINT16_MAX, "mask"));
    body->shape = static_cast<uint8_t>(in.Unsigned(UINT8_MAX, "shape"));
    in.Floats(body->size, 3, "size");
    in.Floats(body->position, 3, "position");
    in.Floats(body->rotation, 3, "rotation");
    in.Bits(&body->mass, "mass");
    in.Bits(&body->linearDamping, "linear damping");
    in.Bits(&body->angularDamping, "angular damping");
    in.Bits(&body->restitution, "restitution");
    in.Bits(&body->friction, "friction");
    body->mode = static_cast<uint8_t>(in.Unsigned(UINT8_MAX, "mode"));
}

void FormatBodyBone(char (&text)[kBodyBoneTextSize], const float *head, const BodyAncestor *ancestors,
                    std::size_t count) {
    TextWriter out(text);
    out.Floats(head, 3);
    for (std::size_t k = 0; k < count && k < kBodyAncestorsMax; ++k) {
        // The length goes before the name because a name may hold blanks. The count written and
        // the bytes copied must be the same cut length.
        const std::size_t length = std::min(ancestors[k].length, kNameWidth);
        out.Unsigned(ancestors[k].occurrence).Unsigned(static_cast<uint32_t>(length));
        out.Bytes(ancestors[k].name, length);
    }
    out.End();
}

bool ParseBodyBone(const char *text, float *head, BodyAncestor (&ancestors)[kBodyAncestorsMax],
                   std::size_t *count) {
    *count = 0;
    if (!text) return false;
    TextReader in(text);
    in.Floats(head, 3, "head");
    if (!in.present()) return false;
    while (*count < kBodyAncestorsMax) {
        BodyAncestor &up = ancestors[*count];
        up.occurrence = in.Unsigned();
        const uint32_t length = in.Unsigned();
        // The normal end of the list also arrives here, as a missing number. An ancestor counts
        // only once its name is read whole, so a broken last one is dropped and those before it
        // stay.
        if (!in.present() || length > kNameWidth) break;
        up.name = in.Bytes(length);
        if (!up.name) break;
        up.length = length;
        ++*count;
    }
    return true;
}

void FormatJoint(char (&text)[kJointTextSize], const PmdJoint &joint) {
    // Two numbers of up to 11 bytes and 24 floats of 9 make at most 238 of the 240 bytes.
    TextWriter out(text);
    out.Unsigned(joint.bodyA).Unsigned(joint.bodyB);
    out.Floats(joint.position, 3).Floats(joint.rotation, 3);
    out.Floats(joint.linearMin, 3).Floats(joint.linearMax, 3);
    out.Floats(joint.angularMin, 3).Floats(joint.angularMax, 3);
    out.Floats(joint.springLinear, 3).Floats(joint.springAngular, 3).End();
}

bool ParseJoint(const char *text, PmdJoint *joint, FieldRange *range) {
    TextReader in(text, range);
    joint->bodyA = in.Unsigned(UINT32_MAX, "rigid body A");
    joint->bodyB = in.Unsigned(UINT32_MAX, "rigid body B");
    // Taken before the floats, since a float missing later would clear present() although both
    // bodies were named.
    const bool named = in.present();
    in.Floats(joint->position, 3, "position");
    in.Floats(joint->rotation, 3, "rotation");
    in.Floats(joint->linearMin, 3, "linear limit");
    in.Floats(joint->linearMax, 3, "linear limit");
    in.Floats(joint->angularMin, 3, "angular limit");
    in.Floats(joint->angularMax, 3, "angular limit");
    in.Floats(joint->springLinear, 3, "linear spring");
    in.Floats(joint->springAngular, 3, "angular spring");
    return named;
}

void FillNameField(char *field, std::size_t width, const char *text) {
    // Filled first, then overwritten: "ab" in five bytes becomes 61 62 00 FD FD. A null text
    // leaves an empty name.
    std::memset(field, 0xFD, width);
    const std::size_t length = text ? SjisCutLength(text, std::strlen(text), width) : 0;
    if (length) std::memcpy(field, text, length);
    if (length < width) field[length] = '\0';
}

void StandardToonName(PmdToonName *toon, int slot) {
    char name[] = "toon00.bmp";
    // Slots count from 0 and file names from 1: slot 9 gives the digits 1 and 0. Two digits reach
    // slot 98.
    name[4] = static_cast<char>('0' + (slot + 1) / 10);
    name[5] = static_cast<char>('0' + (slot + 1) % 10);
    FillNameField(toon->name, sizeof toon->name, name);
}

void RankNameKeys(NameKey *keys, std::size_t count) {
    // std::sort may reorder equal elements, so the index decides between equal names. Names b, a,
    // b at 0, 1, 2 sort to indices 1, 0, 2 and get occurrences 0, 0, 1.
    std::sort(keys, keys + count, [](const NameKey &a, const NameKey &b) {
        const int order = CompareKeys(a.text, a.length, b.text, b.length);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    for (std::size_t i = 0; i < count; ++i) {
        const bool repeated = i > 0 && CompareKeys(keys[i - 1].text, keys[i - 1].length,
                                                   keys[i].text, keys[i].length) == 0;
        keys[i].occurrence = repeated ? keys[i - 1].occurrence + 1 : 0;
    }
}

const NameKey *FindNameKey(const NameKey *keys, std::size_t count, const char *text,
                           std::size_t length, uint32_t occurrence) {
    const NameKey *end = keys + count;
    // Works only on ranked keys, where occurrences rise within a name. The 0 is a dummy value; the
    // lambda compares with the captured name and occurrence.
    const NameKey *found = std::lower_bound(keys, end, 0, [&](const NameKey &key, int) {
            const int order = CompareKeys(key.text, key.length, text, length);
            return order != 0 ? order < 0 : key.occurrence < occurrence;
        });
    // The search gives the first key not below the wanted one, which may be a later name: asking
    // for occurrence 2 of a name held twice lands there.
    if (found == end || found->occurrence != occurrence ||
        CompareKeys(found->text, found->length, text, length) != 0)
        return nullptr;
    return found;
}

}  // namespace pmd
