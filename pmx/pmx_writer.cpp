








/*
 * Turns a Model in memory into the bytes of a PMX file, for a byte vector or for a file on disk.
 * Both entry points go through Emit, which sets up the buffered Output and lets Writer walk the
 * model once, header first, then the sections in the order the format fixes. Indices and counts
 * are tested against what the header declares, and the first misfit throws a Refusal, which Emit
 * turns into a status and a reason. Chunks may have been handed on by then, so WritePmx empties
 * its vector and WritePmxFile leaves its replacement uncommitted.
 */
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "platform/replace_file.h"
#include "pmx/pmx_file.h"
#include "pmx/pmx_io.h"
#include "pmx/pmx_text.h"

namespace pmx {
namespace {

// Thrown by Writer::Refuse and caught in Emit. One throw ends the walk from any depth, even from
// inside the offset lambdas, so no section writer has to pass a result back.
struct Refusal {
    std::string reason;
};

// Bytes gathered in one buffer and handed on a chunk at a time, to memory
// or to a file. The chunk is large: each write call costs a file system far
// more than its bytes do (64 KiB pieces take twice as long as one write).
// Only the pages a small model fills are ever touched.
class Output {
public:
    // Also the upper limit for one Room or Reserve; WriteFaces and Offsets size their runs from
    // it. 1 << 20 is 1048576 bytes.
    static constexpr std::size_t kChunk = 1 << 20;

    // Emit's callers give either memory or file, the other being null. Nothing is owned here;
    // buffer must hold kChunk bytes. There is no flush on destruction, so the last bytes are lost
    // unless Flush is called at the end.
    Output(std::vector<uint8_t> *memory, std::FILE *file, uint8_t *buffer)
        : memory_(memory), file_(file), buffer_(buffer) {}

    // Room for n bytes (n <= kChunk), to be filled at once.
    __attribute__((always_inline)) inline uint8_t *Room(std::size_t n) {
        // The bytes count as used before they are written, so a Flush before the filling would
        // hand on whatever the buffer held. Callers finish one room before they ask for the next.
        uint8_t *p = Reserve(n);
        used_ += n;
        return p;
    }
    // Room for at most n bytes (n <= kChunk); Commit takes those filled.
    __attribute__((always_inline)) inline uint8_t *Reserve(std::size_t n) {
        // This may send a chunk that is not quite full: with 1048570 bytes used, a room of 9
        // flushes those first and starts at the front.
        if (kChunk - used_ < n) Flush();
        return buffer_ + used_;
    }
    // No other call may come between Reserve and this one: used_ has not moved yet, so a Put or
    // Room would build over the same bytes.
    void Commit(std::size_t n) { used_ += n; }
    void Put(const void *data, std::size_t n) {
        // A block of a chunk or more goes out as it is, after what is gathered.
        if (n >= kChunk) {
            Flush();
            Hand(data, n);
            return;
        }
        const auto *p = static_cast<const uint8_t *>(data);
        while (n > 0) {
            // Unlike a room, a block here may straddle two chunks: with 10 bytes left, 30 go in as
            // 10, a flush, then 20. A chunk filled exactly stays until more arrives or the final
            // Flush.
            if (used_ == kChunk) Flush();
            std::size_t part = kChunk - used_;
            if (part > n) part = n;
            std::memcpy(buffer_ + used_, p, part);
            used_ += part;
            p += part;
            n -= part;
        }
    }
    void Flush() {
        if (used_ == 0) return;
        Hand(buffer_, used_);
        used_ = 0;
    }
    bool ok() const { return ok_; }

private:
    // After the first short write ok_ stays false and later pieces are dropped, so no bytes land
    // behind a gap. The Writer is not told; Emit asks ok() at the end. A vector that cannot grow
    // throws std::bad_alloc instead, which Emit catches.
    void Hand(const void *data, std::size_t n) {
        const auto *p = static_cast<const uint8_t *>(data);
        if (memory_) {
            memory_->insert(memory_->end(), p, p + n);
        } else if (ok_ && std::fwrite(p, 1, n, file_) != n) {
            ok_ = false;
        }
    }

    std::vector<uint8_t> *memory_;
    std::FILE *file_;
    uint8_t *buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// The header is checked once and then relied on, so the model must not change during Run.
class Writer {
public:
    Writer(Output &out, const Model &m) : out_(out), m_(m), h_(m.header) {}

    void Run() {
        // Must come first: the encoders take any index size other than 1 and 2 as 4, and
        // VerticesWith reads additionalUvs and sdef by vertex number, relying on the lengths
        // compared here.
        CheckHeader();
        WriteHeader();
        WriteVertices();
        WriteFaces();
        section_ = "the texture section";
        Count(m_.textures.size());
        for (const std::string &t : m_.textures) Text(t);
        WriteMaterials();
        WriteBones();
        WriteMorphs();
        WriteFrames();
        WriteRigidBodies();
        WriteJoints();
        // softBodySection tells an empty section from an absent one: with it set and no bodies, a
        // count of zero is still written. Version 2.0 gets no such section, whatever softBodies
        // holds.
        if (h_.version == kVersion21 && (m_.softBodySection || !m_.softBodies.empty()))
            WriteSoftBodies();
        // Raw bytes that follow the last section, copied as they are; an empty vector adds
        // nothing.
        out_.Put(m_.trailing.data(), m_.trailing.size());
    }

private:
    // section_ must already name the section being written. A full reason reads: bone index 300
    // does not fit its 1-byte size in the bone section.
    [[noreturn]] void Refuse(const std::string &what) { throw Refusal{what + " in " + section_}; }

    // Writes the value's own bytes, so the width in the file is the width of the argument's type:
    // changing the type of a model field passed here changes the format.
    template <class T>
    void Put(T value) {
        std::memcpy(out_.Room(sizeof value), &value, sizeof value);
    }
    void Floats(const float *values, std::size_t n) { std::memcpy(out_.Room(4 * n), values, 4 * n); }

    // The file keeps counts as signed 32-bit numbers: 2147483647 passes, and one more would turn
    // negative in the cast.
    void Count(std::size_t count) {
        if (count > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            Refuse("more records than the file can count");
        Put(static_cast<int32_t>(count));
    }

    // Kept out of line so that the inlined index writers carry only a test and a call. Value is a
    // template parameter because vertices are unsigned: index 4000000000 is reported as that
    // number, not as a negative one.
    template <class Value>
    [[noreturn]] __attribute__((noinline, cold)) void DoesNotFit(const char *kind, Value value, uint8_t size) {
        Refuse(std::string(kind) + " index " + std::to_string(value) + " does not fit its " +
               std::to_string(size) + "-byte size");
    }
    // The test has to come before the encoding, which keeps only the low bytes: 300 in one byte
    // would become 44.
    __attribute__((always_inline)) inline void Index(int32_t value, uint8_t size, const char *kind) {
        if (!IndexFits(value, size)) DoesNotFit(kind, value, size);
        EncodeIndex(out_.Room(size), value, size);
    }
    // Two's complement cut to size: -1 becomes FF, FFFF or FFFFFFFF and reads back as -1 at each
    // signed width. Callers test the fit first.
    static void EncodeIndex(uint8_t *p, int32_t value, uint8_t size) {
        if (size == 1) {
            p[0] = static_cast<uint8_t>(value);
        } else if (size == 2) {
            const int16_t v = static_cast<int16_t>(value);
            std::memcpy(p, &v, 2);
        } else {
            std::memcpy(p, &value, 4);
        }
    }
    // Vertex indices have their own test and encoder because they are unsigned: one byte holds
    // vertex 200, which as a signed index would read back as -56.
    __attribute__((always_inline)) inline void VertexIndex(uint32_t value) {
        const uint8_t size = h_.vertexIndexSize;
        if (!VertexIndexFits(value, size)) DoesNotFit("vertex", value, size);
        EncodeVertexIndex(out_.Room(size), value, size);
    }
    static void EncodeVertexIndex(uint8_t *p, uint32_t value, uint8_t size) {
        if (size == 1) {
            p[0] = static_cast<uint8_t>(value);
        } else if (size == 2) {
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(p, &v, 2);
        } else {
            std::memcpy(p, &value, 4);
        }
    }
    __attribute__((always_inline)) inline void Bone(int32_t value) { Index(value, h_.boneIndexSize, "bone"); }

    // Writes the length in bytes, not characters, then the bytes in the header's encoding, with no
    // terminator: "abc" is 3 and three bytes in UTF-8, 6 and six bytes in UTF-16. Valid UTF-8 for
    // a UTF-8 file goes out without a conversion.
    void Text(const std::string &text) {
        const std::string *bytes = &text;
        if (h_.encoding == kUtf16) {
            // scratch_ is shared by all texts, so that its memory is reused; bytes points at it
            // only until this call ends.
            scratch_.clear();
            Utf8ToUtf16(text.data(), text.size(), &scratch_);
            bytes = &scratch_;
        } else if (!IsValidUtf8(text.data(), text.size())) {
            // Lone surrogates kept from a UTF-16 file have no UTF-8 form.
            scratch_.clear();
            // NextCodePoint moves at least one byte each time, so the loop ends. Invalid bytes
            // come out as U+FFFD too.
            std::size_t pos = 0;
            uint32_t cp = 0;
            while (NextCodePoint(text.data(), text.size(), &pos, &cp))
                AppendUtf8(&scratch_, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
            bytes = &scratch_;
        }
        // Measured after the conversion, which can change the length: ASCII doubles in UTF-16.
        if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            Refuse("a text is too long for the file");
        Put(static_cast<int32_t>(bytes->size()));
        out_.Put(bytes->data(), bytes->size());
    }
    void Names(const std::string &name, const std::string &english) {
        Text(name);
        Text(english);
    }

    void CheckHeader() {
        section_ = "the header";
        if (h_.version != kVersion20 && h_.version != kVersion21) Refuse(VersionRefusal(h_.version));
        if (h_.encoding > kUtf8) Refuse("unknown text encoding " + std::to_string(h_.encoding));
        if (h_.additionalUvCount > 4)
            Refuse("additional UV count " + std::to_string(h_.additionalUvCount) + " is above 4");
        const std::pair<uint8_t, const char *> sizes[] = {
            {h_.vertexIndexSize, "vertex"}, {h_.textureIndexSize, "texture"},
            {h_.materialIndexSize, "material"}, {h_.boneIndexSize, "bone"},
            {h_.morphIndexSize, "morph"}, {h_.rigidBodyIndexSize, "rigid body"}};
        for (const auto &size : sizes) {
            if (size.first != 1 && size.first != 2 && size.first != 4)
                Refuse(std::string(size.second) + " index size " + std::to_string(size.first) +
                       " is not 1, 2 or 4");
        }
        // The one-byte count includes the eight fixed globals, so 247 extra ones are the limit.
        if (h_.extraGlobals.size() > 255 - 8) Refuse("more globals than one byte counts");
        // The next two tests compare per-vertex arrays, so a refusal names the vertex section
        // although nothing has been written yet.
        section_ = "the vertex section";
        // An additional UV is four floats: 10 vertices with 2 of them each need exactly 80.
        if (m_.additionalUvs.size() != m_.vertices.size() * h_.additionalUvCount * 4)
            Refuse("additional UVs do not match the vertices");
        // Empty is allowed. Otherwise there is one entry per vertex, whatever its deform type, so
        // that sdef[i] belongs to vertices[i].
        if (!m_.sdef.empty() && m_.sdef.size() != m_.vertices.size())
            Refuse("SDEF parameters do not match the vertices");
    }

    void WriteHeader() {
        // Three letters, a fourth byte taken from the model, the four-byte version and the count
        // of globals: 9 bytes.
        uint8_t *p = out_.Room(9);
        std::memcpy(p, "PMX", 3);
        p[3] = h_.magic4;
        std::memcpy(p + 4, &h_.version, 4);
        p[8] = static_cast<uint8_t>(8 + h_.extraGlobals.size());
        // A reader knows each global by its place, so the order must stay.
        const uint8_t globals[8] = {h_.encoding,       h_.additionalUvCount, h_.vertexIndexSize,
                                    h_.textureIndexSize, h_.materialIndexSize, h_.boneIndexSize,
                                    h_.morphIndexSize,  h_.rigidBodyIndexSize};
        out_.Put(globals, 8);
        out_.Put(h_.extraGlobals.data(), h_.extraGlobals.size());
        section_ = "the model info";
        Names(h_.name, h_.nameEnglish);
        Names(h_.comment, h_.commentEnglish);
    }

    void WriteVertices() {
        section_ = "the vertex section";
        Count(m_.vertices.size());
        // The size is known to be 1, 2 or 4 by now. Each gets its own copy of the loop with B as a
        // constant, so the size is not tested again for every bone.
        WithIndexSize(h_.boneIndexSize, [&](auto size) { VerticesWith<decltype(size)::value>(); });
    }

    // n bone indices of size B at p, each checked; past them.
    template <uint8_t B>
    __attribute__((always_inline)) inline uint8_t *BoneIndices(uint8_t *p, const int32_t *bones, int n) {
        for (int k = 0; k < n; ++k) {
            // Four bytes hold any int32_t, so for B = 4 the test drops out at compile time.
            if (B != 4 && !IndexFits(bones[k], B)) DoesNotFit("bone", bones[k], B);
            EncodeIndex(p + k * B, bones[k], B);
        }
        return p + n * B;
    }

    // One room per vertex, as large as the largest record of this bone
    // index size; only what the record takes is kept.
    template <uint8_t B>
    void VerticesWith() {
        const unsigned auv = h_.additionalUvCount;
        // 33 is position, normal and UV (32) plus the deform byte; the last 4 is the edge scale.
        // Between them stands the larger of four bones with four weights and two bones with one
        // weight and three vectors. For B = 2 without additional UVs that is 33 + 44 + 4 = 81; the
        // largest case, B = 4 with four UVs, is 149. A deform type with a longer record has to be
        // counted in here.
        const std::size_t worst = 33 + 16 * auv + (4 * B + 16 > 2 * B + 40 ? 4 * B + 16 : 2 * B + 40) + 4;
        const float *extra = m_.additionalUvs.data();
        const Sdef *sdef = m_.sdef.empty() ? nullptr : m_.sdef.data();
        const std::size_t count = m_.vertices.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Vertex &v = m_.vertices[i];
            uint8_t *const start = out_.Reserve(worst);
            uint8_t *p = start;
            std::memcpy(p, v.position, 12);
            std::memcpy(p + 12, v.normal, 12);
            std::memcpy(p + 24, v.uv, 8);
            p += 32;
            if (auv) {
                std::memcpy(p, extra + i * 4 * auv, 16 * auv);
                p += 16 * auv;
            }
            *p++ = v.deform;
            // Only what the type needs is written: one bone and no weight, two bones and the first
            // weight, or four of each. Whatever else the Vertex holds is left out.
            switch (v.deform) {
                case kBdef1: p = BoneIndices<B>(p, v.bones, 1); break;
                case kBdef2:
                    p = BoneIndices<B>(p, v.bones, 2);
                    std::memcpy(p, &v.weights[0], 4);
                    p += 4;
                    break;
                case kBdef4:
                case kQdef:
                    p = BoneIndices<B>(p, v.bones, 4);
                    std::memcpy(p, v.weights, 16);
                    p += 16;
                    break;
                case kSdef: {
                    // CheckHeader accepts an empty SDEF array, which holds only as long as no
                    // vertex asks for it.
                    if (!sdef) Refuse("SDEF vertex " + std::to_string(i) + " has no SDEF parameters");
                    p = BoneIndices<B>(p, v.bones, 2);
                    std::memcpy(p, &v.weights[0], 4);
                    std::memcpy(p + 4, sdef[i].c, 12);
                    std::memcpy(p + 16, sdef[i].r0, 12);
                    std::memcpy(p + 28, sdef[i].r1, 12);
                    p += 40;
                    break;
                }
                default: Refuse("unknown weight type " + std::to_string(v.deform));
            }
            std::memcpy(p, &v.edgeScale, 4);
            p += 4;
            // Now the record counts: a one-bone vertex with B = 2 and no additional UVs keeps 39
            // of its 81 reserved bytes, and the next one starts right behind it.
            out_.Commit(static_cast<std::size_t>(p - start));
        }
    }

    void WriteFaces() {
        section_ = "the face section";
        const uint8_t size = h_.vertexIndexSize;
        const std::size_t count = m_.indices.size();
        Count(count);
        // Four-byte indices need neither test nor narrowing, so the array goes out whole, past the
        // buffer if it fills a chunk or more.
        if (size == 4) {
            out_.Put(m_.indices.data(), 4 * count);
            return;
        }
        // A buffer's worth at a time, encoded in one pass: a run fits its size
        // when the OR of its indices does (the limits are all ones); one that
        // does not is refused before any of it is kept.
        const std::size_t perRoom = Output::kChunk / size;
        // perRoom is 1048576 indices of one byte or 524288 of two, so part * size never exceeds a
        // chunk; the last run takes what is left.
        for (std::size_t done = 0; done < count;) {
            const std::size_t part = count - done < perRoom ? count - done : perRoom;
            const uint32_t *from = m_.indices.data() + done;
            uint8_t *p = out_.Room(part * size);
            // Indices 200 and 300 in one byte give the OR 492, above 255. The OR has a high bit
            // only if some index has it, so the loop below is sure to reach such an index and
            // throw.
            const uint32_t any = size == 1 ? EncodeRun<1>(from, part, p) : EncodeRun<2>(from, part, p);
            if (!VertexIndexFits(any, size))
                for (std::size_t k = 0; k < part; ++k) VertexIndex(from[k]);  // refuses, naming the index
            done += part;
        }
    }

    // The low size bytes of each index; the OR of the indices. Four at a time:
    // one store for all four.
    template <uint8_t size>
    static uint32_t EncodeRun(const uint32_t *from, std::size_t n, uint8_t *p) {
        uint32_t any = 0;
        std::size_t k = 0;
        for (; k + 4 <= n; k += 4) {
            const uint32_t a = from[k], b = from[k + 1], c = from[k + 2], d = from[k + 3];
            any |= a | b | c | d;
            if (size == 1) {
                // d needs no mask, as its upper bits are shifted out at the top. 1, 2, 3 and 4
                // make 04030201, which a little-endian machine stores as 01 02 03 04.
                const uint32_t four = (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | d << 24;
                std::memcpy(p + k, &four, 4);
            } else {
                // Widened before shifting, since a 32-bit value cannot be shifted by 32 or 48. The
                // upper half of d falls off the top here too.
                const uint64_t four = uint64_t(a & 0xFFFF) | uint64_t(b & 0xFFFF) << 16 |
                                      uint64_t(c & 0xFFFF) << 32 | uint64_t(d) << 48;
                std::memcpy(p + 2 * k, &four, 8);
            }
        }
        // The rest, three at most: 10 indices run as 4, 4, 1 and 1.
        for (; k < n; ++k) {
            any |= from[k];
            EncodeVertexIndex(p + k * size, from[k], size);
        }
        return any;
    }

    void WriteMaterials() {
        section_ = "the material section";
        const uint8_t t = h_.textureIndexSize;
        Count(m_.materials.size());
        for (const Material &mat : m_.materials) {
            Names(mat.name, mat.nameEnglish);
            // The fields of fixed size share one room of 65 bytes. It must be full before the
            // Index calls take rooms of their own, since those may flush.
            uint8_t *p = out_.Room(65);
            std::memcpy(p, mat.diffuse, 16);
            std::memcpy(p + 16, mat.specular, 12);
            std::memcpy(p + 28, &mat.specularPower, 4);
            std::memcpy(p + 32, mat.ambient, 12);
            p[44] = mat.flags;
            std::memcpy(p + 45, mat.edgeColour, 16);
            std::memcpy(p + 61, &mat.edgeSize, 4);
            Index(mat.texture, t, "texture");
            Index(mat.sphereTexture, t, "texture");
            Put(mat.sphereMode);
            Put(mat.toonKind);
            // toonKind decides the width of what follows: one byte for exactly 1, otherwise a
            // texture index of t bytes. A reader relies on the same rule.
            if (mat.toonKind == 1) {
                // The cast alone would turn 256 into 0.
                if (mat.toon < 0 || mat.toon > 255) Refuse("shared toon number " + std::to_string(mat.toon) + " is not a byte");
                Put(static_cast<uint8_t>(mat.toon));
            } else {
                Index(mat.toon, t, "texture");
            }
            Text(mat.memo);
            Put(mat.indexCount);
        }
    }

    void WriteBones() {
        section_ = "the bone section";
        Count(m_.bones.size());
        // Qualified, because inside Writer the plain name Bone is the method that writes a bone
        // index.
        for (const pmx::Bone &bone : m_.bones) {
            Names(bone.name, bone.nameEnglish);
            Floats(bone.position, 3);
            Bone(bone.parent);
            Put(bone.layer);
            Put(bone.flags);
            // The flags just written tell a reader which of the following fields exist. A field
            // written without its flag, or out of this order, would shift everything behind it.
            if (bone.flags & kTailIsBone) {
                Bone(bone.tailBone);
            } else {
                Floats(bone.tailOffset, 3);
            }
            // Rotation and translation share one parent and ratio, so the pair is written once
            // even when both flags are set.
            if (bone.flags & (kInheritRotation | kInheritTranslation)) {
                Bone(bone.inheritParent);
                Put(bone.inheritRatio);
            }
            if (bone.flags & kFixedAxis) Floats(bone.fixedAxis, 3);
            if (bone.flags & kLocalAxes) {
                Floats(bone.localX, 3);
                Floats(bone.localZ, 3);
            }
            if (bone.flags & kExternalParent) Put(bone.externalKey);
            if (bone.flags & kIk) {
                Bone(bone.ikTarget);
                Put(bone.ikLoopCount);
                Put(bone.ikLimitAngle);
                Count(bone.ikLinks.size());
                for (const IkLink &link : bone.ikLinks) {
                    Bone(link.bone);
                    Put(link.hasLimits);
                    // Limits follow for exactly 1; any other value is written as it is, with
                    // nothing behind it.
                    if (link.hasLimits == 1) {
                        Floats(link.min, 3);
                        Floats(link.max, 3);
                    }
                }
            }
        }
    }

    // A morph's offsets of one size each, a buffer's worth at a time.
    template <class Offset, class Encode>
    void Offsets(const std::vector<Offset> &list, std::size_t size, Encode encode) {
        Count(list.size());
        // size need not divide a chunk: records of 13 bytes fit 80659 times and leave 9 bytes
        // over, so no record is split. encode fills exactly size bytes for one offset, or throws.
        const std::size_t perRoom = Output::kChunk / size;
        for (std::size_t done = 0; done < list.size();) {
            const std::size_t part = list.size() - done < perRoom ? list.size() - done : perRoom;
            uint8_t *p = out_.Room(part * size);
            for (std::size_t k = 0; k < part; ++k) encode(p + k * size, list[done + k]);
            done += part;
        }
    }

    void WriteMorphs() {
        section_ = "the morph section";
        Count(m_.morphs.size());
        for (const Morph &morph : m_.morphs) {
            Names(morph.name, morph.nameEnglish);
            Put(morph.panel);
            Put(morph.type);
            switch (morph.type) {
                case kGroupMorph:
                // Flip offsets share the layout and the vector of group offsets.
                case kFlipMorph:
                    Count(morph.groups.size());
                    for (const GroupOffset &o : morph.groups) {
                        Index(o.morph, h_.morphIndexSize, "morph");
                        Put(o.ratio);
                    }
                    break;
                case kVertexMorph:
                    // In each copy v is a constant, which fixes the record at 13, 14 or 16 bytes.
                    WithIndexSize(h_.vertexIndexSize, [&](auto size) {
                        constexpr uint8_t v = decltype(size)::value;
                        Offsets(morph.vertices, v + 12u, [&](uint8_t *p, const VertexOffset &o) {
                            if (!VertexIndexFits(o.vertex, v)) DoesNotFit("vertex", o.vertex, v);
                            EncodeVertexIndex(p, o.vertex, v);
                            std::memcpy(p + v, o.offset, 12);
                        });
                    });
                    break;
                case kBoneMorph:
                    Count(morph.bones.size());
                    for (const BoneOffset &o : morph.bones) {
                        Bone(o.bone);
                        Floats(o.translation, 3);
                        Floats(o.rotation, 4);
                    }
                    break;
                case kMaterialMorph:
                    Count(morph.materials.size());
                    for (const MaterialOffset &o : morph.materials) {
                        Index(o.material, h_.materialIndexSize, "material");
                        // One byte for the operation and 112 for the values behind it. The file
                        // has no padding, hence the odd offsets and the memcpy calls.
                        uint8_t *p = out_.Room(113);
                        p[0] = o.operation;
                        std::memcpy(p + 1, o.diffuse, 16);
                        std::memcpy(p + 17, o.specular, 12);
                        std::memcpy(p + 29, &o.specularPower, 4);
                        std::memcpy(p + 33, o.ambient, 12);
                        std::memcpy(p + 45, o.edgeColour, 16);
                        std::memcpy(p + 61, &o.edgeSize, 4);
                        std::memcpy(p + 65, o.textureTint, 16);
                        std::memcpy(p + 81, o.sphereTint, 16);
                        std::memcpy(p + 97, o.toonTint, 16);
                    }
                    break;
                case kImpulseMorph:
                    Count(morph.impulses.size());
                    for (const ImpulseOffset &o : morph.impulses) {
                        Index(o.rigidBody, h_.rigidBodyIndexSize, "rigid body");
                        Put(o.local);
                        Floats(o.velocity, 3);
                        Floats(o.torque, 3);
                    }
                    break;
                default:
                    // The UV morph types share one layout, a vertex index and 16 bytes, so their
                    // range is handled here instead of by a case each. A type outside it that has
                    // no case above is refused.
                    if (morph.type < kUvMorph || morph.type > kUv4Morph)
                        Refuse("unknown morph type " + std::to_string(morph.type));
                    WithIndexSize(h_.vertexIndexSize, [&](auto size) {
                        constexpr uint8_t v = decltype(size)::value;
                        Offsets(morph.uvs, v + 16u, [&](uint8_t *p, const UvOffset &o) {
                            if (!VertexIndexFits(o.vertex, v)) DoesNotFit("vertex", o.vertex, v);
                            EncodeVertexIndex(p, o.vertex, v);
                            std::memcpy(p + v, o.offset, 16);
                        });
                    });
            }
        }
    }

    void WriteFrames() {
        section_ = "the display frame section";
        Count(m_.frames.size());
        for (const DisplayFrame &frame : m_.frames) {
            Names(frame.name, frame.nameEnglish);
            Put(frame.special);
            Count(frame.elements.size());
            for (const FrameElement &e : frame.elements) {
                Put(e.target);
                // Zero means a bone, anything else a morph. Their index sizes may differ, so the
                // target also decides the length of the element.
                if (e.target == 0) {
                    Bone(e.index);
                } else {
                    Index(e.index, h_.morphIndexSize, "morph");
                }
            }
        }
    }

    void WriteRigidBodies() {
        section_ = "the rigid body section";
        Count(m_.rigidBodies.size());
        for (const RigidBody &body : m_.rigidBodies) {
            Names(body.name, body.nameEnglish);
            Bone(body.bone);
            // 4 bytes for group, mask and shape, three vectors of 12, five values of 4 and the
            // mode: 61.
            uint8_t *p = out_.Room(61);
            p[0] = body.group;
            std::memcpy(p + 1, &body.mask, 2);
            p[3] = body.shape;
            std::memcpy(p + 4, body.size, 12);
            std::memcpy(p + 16, body.position, 12);
            std::memcpy(p + 28, body.rotation, 12);
            std::memcpy(p + 40, &body.mass, 4);
            std::memcpy(p + 44, &body.linearDamping, 4);
            std::memcpy(p + 48, &body.angularDamping, 4);
            std::memcpy(p + 52, &body.restitution, 4);
            std::memcpy(p + 56, &body.friction, 4);
            p[60] = body.mode;
        }
    }

    void WriteJoints() {
        section_ = "the joint section";
        const uint8_t r = h_.rigidBodyIndexSize;
        Count(m_.joints.size());
        for (const Joint &joint : m_.joints) {
            Names(joint.name, joint.nameEnglish);
            Put(joint.type);
            Index(joint.bodyA, r, "rigid body");
            Index(joint.bodyB, r, "rigid body");
            // Eight vectors of 12 bytes. The joint's type is written as it is and does not alter
            // this layout.
            uint8_t *p = out_.Room(96);
            std::memcpy(p, joint.position, 12);
            std::memcpy(p + 12, joint.rotation, 12);
            std::memcpy(p + 24, joint.linearMin, 12);
            std::memcpy(p + 36, joint.linearMax, 12);
            std::memcpy(p + 48, joint.angularMin, 12);
            std::memcpy(p + 60, joint.angularMax, 12);
            std::memcpy(p + 72, joint.springLinear, 12);
            std::memcpy(p + 84, joint.springAngular, 12);
        }
    }

    void WriteSoftBodies() {
        section_ = "the soft body section";
        const uint8_t r = h_.rigidBodyIndexSize;
        Count(m_.softBodies.size());
        for (const SoftBody &soft : m_.softBodies) {
            Names(soft.name, soft.nameEnglish);
            Put(soft.shape);
            Index(soft.material, h_.materialIndexSize, "material");
            // The fixed part: 4 + 5 * 4 + 48 + 24 + 16 + 12 = 124 bytes. The anchors and pins
            // behind it vary in number, so each list carries its own count.
            uint8_t *p = out_.Room(124);
            p[0] = soft.group;
            std::memcpy(p + 1, &soft.mask, 2);
            p[3] = soft.flags;
            std::memcpy(p + 4, &soft.bendingDistance, 4);
            std::memcpy(p + 8, &soft.clusterCount, 4);
            std::memcpy(p + 12, &soft.totalMass, 4);
            std::memcpy(p + 16, &soft.margin, 4);
            std::memcpy(p + 20, &soft.aeroModel, 4);
            std::memcpy(p + 24, soft.config, 48);
            std::memcpy(p + 72, soft.cluster, 24);
            std::memcpy(p + 96, soft.iterations, 16);
            std::memcpy(p + 112, soft.materialCoefficients, 12);
            Count(soft.anchors.size());
            for (const SoftAnchor &a : soft.anchors) {
                Index(a.rigidBody, r, "rigid body");
                VertexIndex(a.vertex);
                Put(a.nearMode);
            }
            Count(soft.pins.size());
            for (uint32_t pin : soft.pins) VertexIndex(pin);
        }
    }

    Output &out_;
    // h_ refers into the same model, which must outlive the Writer.
    const Model &m_;
    const Header &h_;
    // Points only at string literals. Set before a section's Count, so that even a refused count
    // names the right section.
    const char *section_ = "the header";
    std::string scratch_;
};

// reason may be null when a caller wants only the status.
void SetReason(std::string *reason, const std::string &text) {
    if (reason) *reason = text;
}

WriteStatus Emit(const Model &model, std::vector<uint8_t> *memory, std::FILE *file,
                 std::string *reason) {
    try {
        // Allocated inside the try, so that a failure here is reported like one during the walk.
        // Plain new leaves the bytes unset; make_unique would zero the whole chunk and so touch
        // every page.
        const std::unique_ptr<uint8_t[]> buffer(new uint8_t[Output::kChunk]);
        Output out(memory, file, buffer.get());
        Writer(out, model).Run();
        // The last chunk is still in the buffer when Run returns, so ok() is final only after
        // this.
        out.Flush();
        if (!out.ok()) {
            SetReason(reason, "a write failed");
            return WriteStatus::kWriteFailed;
        }
    } catch (const Refusal &refusal) {
        // A refusal wins over an earlier failed write, as ok() is asked only after a complete
        // walk.
        SetReason(reason, refusal.reason);
        return WriteStatus::kInvalid;
    } catch (const std::bad_alloc &) {
        SetReason(reason, "out of memory");
        return WriteStatus::kOutOfMemory;
    }
    SetReason(reason, "");
    return WriteStatus::kOk;
}

}  // namespace

// After any failure *out is empty, chunks handed on before it included. What it held before the
// call is lost in every case.
WriteStatus WritePmx(const Model &model, std::vector<uint8_t> *out, std::string *reason) {
    out->clear();
    const WriteStatus status = Emit(model, out, nullptr, reason);
    if (status != WriteStatus::kOk) out->clear();
    return status;
}

WriteStatus WritePmxFile(const char *path, const Model &model, std::string *reason) {
    if (!path || !*path) {
        SetReason(reason, "no file name");
        return WriteStatus::kCannotCreate;
    }
    // A failed write never touches the file it was to replace.
    platform::FileReplacement replacement;
    if (replacement.Begin(path) != platform::ReplaceStatus::kOk) {
        SetReason(reason, "cannot create the file");
        return WriteStatus::kCannotCreate;
    }
    const WriteStatus status = Emit(model, nullptr, replacement.file(), reason);
    // Emit has already set the reason, on success to an empty text, which a successful Commit
    // leaves alone.
    if (status != WriteStatus::kOk) return status;
    switch (replacement.Commit()) {
        case platform::ReplaceStatus::kOk: return WriteStatus::kOk;
        // Commit can report a write failure of its own after every fwrite has succeeded; it gets
        // the same status and text as one found by Emit.
        case platform::ReplaceStatus::kWriteFailed:
            SetReason(reason, "a write failed");
            return WriteStatus::kWriteFailed;
        default:
            SetReason(reason, "cannot replace the file");
            return WriteStatus::kCannotCreate;
    }
}

}  // namespace pmx
