// Building PMD files byte by byte, independently of the packed records, and
// reading them back, for the reader and writer tests.
#ifndef TESTS_PMD_PMD_TEST_FILES_H
#define TESTS_PMD_PMD_TEST_FILES_H

#include <cstdint>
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

// One PmdReadFile call on a file, as the loader makes it; the model is
// released at the end of the scope.
class Loaded {
public:
    explicit Loaded(const std::string &path);
    ~Loaded();
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;

    int rc = 0;
    LWObjectImport request{};
    pmd::PmdHeader header{};
    pmd::PmdModel model{};

    std::string Label() const;  // failedLen bytes of the failure buffer
    bool LabelTerminated() const;
    bool GuardIntact() const;  // nothing written past the buffer's room

private:
    std::string path_;
    char failed_[LWOBJIM_FAILBUF_MIN + 8];
};

}  // namespace pmdtest

#endif
