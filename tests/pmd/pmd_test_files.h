// Building PMD files byte by byte, independently of the packed records, and
// reading them back, for the reader and writer tests.
#ifndef TESTS_PMD_PMD_TEST_FILES_H
#define TESTS_PMD_PMD_TEST_FILES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lwobjimp.h"
#include "pmd/pmd_model.h"

namespace pmdtest {

using Bytes = std::vector<unsigned char>;

// Little-endian fields appended in file order.
class ByteBuilder {
public:
    ByteBuilder &U8(unsigned value);
    ByteBuilder &U16(unsigned value);
    ByteBuilder &U32(uint32_t value);
    ByteBuilder &F32(float value);
    // The text, then NUL bytes up to the field width.
    ByteBuilder &Text(const std::string &text, std::size_t width);
    ByteBuilder &Append(const Bytes &more);
    const Bytes &bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// "Pmd", the version, "model" and "comment" in their fields.
ByteBuilder HeaderBytes(float version = 1.0f);
// A vertex record with a recognisable pattern from seed.
void AppendVertex(ByteBuilder &out, int seed);
// Header and nine zero counts: 307 bytes.
Bytes EmptyFileBytes();
// Three vertices, three indices, one surface ("tex.bmp"), nothing else.
Bytes ThreeVertexFileBytes();

// Every section present and small: 3 vertices, one triangle, one surface,
// 2 bones, 2 IK records (one without a chain), 3 skins (the last without
// points), 2 skin display entries, one bone group, 2 bone display entries;
// then the extension sections: English names (one of them empty), toon
// textures, 2 rigid bodies (the second on no bone) and a joint between them.
Bytes SmallCompleteFileBytes();
// The extension sections of that file, after its bone display list.
Bytes SmallExtensionBytes();

template <class T>
bool SameBlock(const T *a, const T *b, std::size_t count) {
    if (count == 0) return true;
    if (!a || !b) return false;
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// The sections of a model, in file order, as comparable pieces.
enum Section {
    kVertices, kIndices, kSurfaces, kBones, kIk, kSkins, kSkinDisplay, kGroups, kBoneDisplay,
    kEnglish, kToons, kRigidBodies, kJoints, kSectionCount
};
bool SameSection(const pmd::PmdModel &a, const pmd::PmdModel &b, int section);
void ExpectSameModel(const pmd::PmdModel &a, const pmd::PmdModel &b);
bool IsEmpty(const pmd::PmdModel &m);

// The reads of a file in order, with their sizes and labels, from a model's
// counts; the header is the first, without a label. An extension section's
// first read may find the file ended: it is whole without that section.
struct Read {
    uint64_t size;
    const char *label;
    int section;
    bool mayEndBefore = false;
};
std::vector<Read> ReadsOf(const pmd::PmdModel &m);
uint64_t FileSizeOf(const pmd::PmdModel &m);
// The read a file of the model cut at length falls short in; null when the
// cut is at or past the end, or where the file may end.
const Read *ReadCutAt(const std::vector<Read> &reads, uint64_t length);

// One PmdReadFile call on a file, as the loader makes it; the model is
// released at the end of the scope.
// Room the host gives for the failure text in these reads: the longest
// label and its NUL.
constexpr int kFailureRoom = 16;

class Loaded {
public:
    // failureRoom: the failure length on entry, at most kFailureRoom.
    explicit Loaded(const std::string &path, int failureRoom = kFailureRoom);
    ~Loaded();
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;

    int rc = 0;
    LWObjectImport request{};
    pmd::PmdHeader header{};
    pmd::PmdModel model{};

    std::string Label() const;  // the failure text, up to its NUL within the room
    bool LabelTerminated() const;
    bool GuardIntact() const;  // nothing written past the buffer's room

private:
    std::string path_;
    int room_;
    char failed_[kFailureRoom + 8];
};

}  // namespace pmdtest

#endif
