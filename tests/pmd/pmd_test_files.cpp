#include "tests/pmd/pmd_test_files.h"

#include <cstring>

#include "pmd/pmd_file.h"

namespace pmdtest {

ByteBuilder &ByteBuilder::U8(unsigned value) {
    bytes_.push_back(static_cast<unsigned char>(value));
    return *this;
}

ByteBuilder &ByteBuilder::U16(unsigned value) { return U8(value & 0xFF).U8((value >> 8) & 0xFF); }

ByteBuilder &ByteBuilder::U32(uint32_t value) {
    return U16(value & 0xFFFF).U16((value >> 16) & 0xFFFF);
}

ByteBuilder &ByteBuilder::F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

ByteBuilder &ByteBuilder::Text(const std::string &text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    return *this;
}

ByteBuilder &ByteBuilder::Append(const Bytes &more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

ByteBuilder HeaderBytes(float version) {
    ByteBuilder out;
    out.Text("Pmd", 3).F32(version).Text("model", 20).Text("comment", 256);
    return out;
}

void AppendVertex(ByteBuilder &out, int seed) {
    const float s = static_cast<float>(seed);
    out.F32(s).F32(s + 0.5f).F32(-s);                 // position
    out.F32(0.0f).F32(1.0f).F32(0.0f);                // normal
    out.F32(0.25f * s).F32(1.0f - 0.25f * s);         // uv
    out.U16(seed).U16(seed + 1).U8(40 + seed).U8(seed & 1);
}

Bytes EmptyFileBytes() {
    ByteBuilder out = HeaderBytes();
    out.U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U8(0).U8(0).U32(0);
    return out.bytes();
}

Bytes ThreeVertexFileBytes() {
    ByteBuilder out = HeaderBytes();
    out.U32(3);
    for (int i = 0; i < 3; ++i) AppendVertex(out, i);
    out.U32(3).U16(0).U16(1).U16(2);
    out.U32(1);
    out.F32(0.5f).F32(0.25f).F32(0.125f).F32(0.75f).F32(8.0f);  // diffuse, alpha, power
    out.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f).F32(0.6f);
    out.U8(7).U8(1).U32(3).Text("tex.bmp", 20);
    out.U16(0).U16(0).U16(0).U8(0).U8(0).U32(0);
    return out.bytes();
}

Loaded::Loaded(const std::string &path) : path_(path) {
    std::memset(failed_, '#', sizeof failed_);
    request.result = LWOBJIM_NOREC;  // as the loader sets it before reading
    request.filename = path_.c_str();
    request.failedBuf = failed_;
    request.failedLen = LWOBJIM_FAILBUF_MIN;
    rc = pmd::PmdReadFile(&request, &header, &model);
}

Loaded::~Loaded() { pmd::PmdFreeModel(&model); }

std::string Loaded::Label() const {
    if (request.failedLen < 0 || request.failedLen > LWOBJIM_FAILBUF_MIN) return "<bad length>";
    return std::string(failed_, static_cast<std::size_t>(request.failedLen));
}

bool Loaded::LabelTerminated() const {
    return request.failedLen >= 0 && request.failedLen < LWOBJIM_FAILBUF_MIN &&
           failed_[request.failedLen] == '\0';
}

bool Loaded::GuardIntact() const {
    for (std::size_t i = LWOBJIM_FAILBUF_MIN; i < sizeof failed_; ++i)
        if (failed_[i] != '#') return false;
    return true;
}

}  // namespace pmdtest
