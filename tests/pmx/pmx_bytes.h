// PMX files built field by field from the format's tables, without the
// project's writer, so reader and writer are checked against the format and
// not against each other.
#ifndef TESTS_PMX_PMX_BYTES_H
#define TESTS_PMX_PMX_BYTES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pmxtest {

struct Layout {
    float version = 2.0f;
    uint8_t encoding = 0;  // 0 UTF-16LE, 1 UTF-8
    uint8_t additionalUvs = 0;
    uint8_t vertex = 1, texture = 1, material = 1, bone = 1, morph = 1, rigid = 1;
    std::vector<uint8_t> extraGlobals;
    uint8_t magic4 = ' ';
    std::string Describe() const;
};

class PmxBytes {
public:
    explicit PmxBytes(const Layout &layout) : layout_(layout) {}

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v);
    void I32(int32_t v);
    void F32(float v);
    void Floats(std::initializer_list<float> values);
    void Raw(const std::vector<uint8_t> &raw) { bytes.insert(bytes.end(), raw.begin(), raw.end()); }
    // A text given as UTF-8, encoded as the layout says.
    void Text(const std::string &utf8);
    // Index fields by kind: vertex unsigned, the rest signed.
    void V(uint32_t v) { Sized(v, layout_.vertex); }
    void T(int32_t v) { Sized(static_cast<uint32_t>(v), layout_.texture); }
    void M(int32_t v) { Sized(static_cast<uint32_t>(v), layout_.material); }
    void B(int32_t v) { Sized(static_cast<uint32_t>(v), layout_.bone); }
    void Mo(int32_t v) { Sized(static_cast<uint32_t>(v), layout_.morph); }
    void R(int32_t v) { Sized(static_cast<uint32_t>(v), layout_.rigid); }
    // Where a section begins, for cuts at and inside it.
    void Mark(const char *section) { marks.push_back({bytes.size(), section}); }
    // A field tests patch, by name.
    void Point(const char *name) { points[name] = bytes.size(); }
    void Header();  // magic, version, globals

    struct MarkAt {
        std::size_t offset;
        std::string section;
    };
    std::vector<uint8_t> bytes;
    std::vector<MarkAt> marks;
    std::map<std::string, std::size_t> points;

private:
    void Sized(uint32_t v, uint8_t size);
    Layout layout_;
};

// UTF-16LE of a UTF-8 text, by the test's own conversion.
std::vector<uint8_t> Utf16Le(const std::string &utf8);

// A model with every deform kind, every bone flag and field, every morph
// kind, frames, rigid bodies and joints; with version 2.1 also QDEF, the 2.1
// material flags, flip and impulse morphs, joint types 1-5 and soft bodies.
// Its values are the ones FullModelValues below checks.
PmxBytes FullModel(const Layout &layout);

// Names the full model uses, for tests that look for them.
extern const char *const kModelName;     // Japanese with a character beyond the BMP
extern const char *const kBoneWithIk;

}  // namespace pmxtest

#endif
