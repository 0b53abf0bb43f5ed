/*
 * Parses a PMX model, from memory or from a file, into a Model. Both entry points wrap their bytes
 * in an Input and hand it to Parse, which has a Parser fill a local Model section by section, in
 * file order. The header has to come first, since its text encoding and index sizes decide how
 * later records are decoded. A broken rule is thrown as a Refusal naming the section, which Parse
 * turns into a status and a reason. The caller's Model receives the result only once the whole run
 * has succeeded.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "pmx/pmx_file.h"
#include "pmx/pmx_io.h"
#include "pmx/pmx_text.h"

namespace pmx {
namespace {

// The bytes of a file or of memory, taken front to back. A file is read in
// chunks through one buffer, so a record never needs the whole file in memory
// twice.
class Input {
public:
    // The largest piece Take can hand out, and the size the buffer must have in file mode, since
    // Refill fills it up to this many bytes.
    static constexpr std::size_t kChunk = 1 << 16;

    // Here file_ stays null and fileLeft_ stays 0, so the whole input counts as buffered and
    // Refill can only refuse. The bytes are not copied and must outlive this object.
    Input(const uint8_t *data, std::size_t size) : pos_(data), end_(data + size) {}
    // The window into buffer starts empty, so the first Take causes a read. Neither the file nor
    // the buffer is owned, and a file that ends before size bytes counts as a read error.
    Input(std::FILE *file, uint64_t size, uint8_t *buffer)
        : pos_(buffer), end_(buffer), file_(file), fileLeft_(size), buffer_(buffer) {}

    uint64_t Remaining() const { return static_cast<uint64_t>(end_ - pos_) + fileLeft_; }
    bool ReadError() const { return readError_; }

    // n contiguous bytes (n <= kChunk), or null when fewer remain.
    const uint8_t *Take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - pos_) >= n) {
            // In file mode this pointer holds only until the next refill, which moves the buffered
            // bytes.
            const uint8_t *p = pos_;
            pos_ += n;
            return p;
        }
        return Refill(n);
    }

    // Every byte buffered from here on, without taking them: at least
    // `least` (<= kChunk) unless the input ends first.
    const uint8_t *Span(std::size_t least, std::size_t *available) {
        // The result of Refill is not needed: if it fails, pos_ and end_ still bound what is
        // there, and the caller sees a smaller *available.
        if (static_cast<std::size_t>(end_ - pos_) < least && file_) Refill(0);
        *available = static_cast<std::size_t>(end_ - pos_);
        return pos_;
    }
    // Takes n bytes of the last span.
    void Skip(std::size_t n) { pos_ += n; }

    // Any number of bytes into the caller's memory; false when fewer remain.
    bool Copy(void *into, uint64_t n) {
        // Testing the whole length first means that a request for too much takes nothing.
        if (n > Remaining()) return false;
        auto *out = static_cast<uint8_t *>(into);
        const std::size_t buffered = static_cast<std::size_t>(end_ - pos_);
        const std::size_t first = n < buffered ? static_cast<std::size_t>(n) : buffered;
        // An empty block may come with a null pointer, as from the data() of an empty vector, and
        // memcpy must not be given null even for zero bytes.
        if (first) std::memcpy(out, pos_, first);
        pos_ += first;
        n -= first;
        // In memory mode everything is buffered, so a request that passed the length test ends
        // here and fread is not reached with a null file_.
        if (n == 0) return true;
        // Large blocks bypass the buffer.
        const std::size_t got = std::fread(out + first, 1, static_cast<std::size_t>(n), file_);
        fileLeft_ -= got;
        if (got != n) return Broken();
        return true;
    }

private:
    // Moves what is left to the front and fills the buffer; then takes n
    // bytes (none for n = 0, which only fills).
    const uint8_t *Refill(std::size_t n) {
        // With n inside both limits, a full read leaves at least n bytes buffered, so the closing
        // Take succeeds without coming back here.
        if (!file_ || n > kChunk || n > Remaining()) return nullptr;
        const std::size_t kept = static_cast<std::size_t>(end_ - pos_);
        // memmove, because the two areas can overlap: with 50000 bytes kept, they move from offset
        // 15536 to offset 0. Pointers handed out earlier no longer show their old bytes after
        // this.
        std::memmove(buffer_, pos_, kept);
        std::size_t want = kChunk - kept;
        // Near the end of the file only the rest is asked for: with 100 bytes kept and 1000 left,
        // want drops from 65436 to 1000. A short fread can then only mean trouble with the file.
        if (want > fileLeft_) want = static_cast<std::size_t>(fileLeft_);
        const std::size_t got = std::fread(buffer_ + kept, 1, want, file_);
        fileLeft_ -= got;
        pos_ = buffer_;
        end_ = buffer_ + kept + got;
        if (got != want) {
            Broken();
            return nullptr;
        }
        if (n == 0) return pos_;
        return Take(n);
    }
    // Clearing fileLeft_ makes later calls see the end of the input instead of reading the file
    // again. The parser then refuses the input as cut short, and Parse asks ReadError to tell the
    // two cases apart. The false lets Copy return this call directly.
    bool Broken() {
        readError_ = true;
        fileLeft_ = 0;
        return false;
    }

    const uint8_t *pos_;
    const uint8_t *end_;
    std::FILE *file_ = nullptr;
    uint64_t fileLeft_ = 0;
    uint8_t *buffer_ = nullptr;
    bool readError_ = false;
};

// Thrown by Parser and caught in Parse, where notPmx chooses between kNotPmx and kMalformed.
struct Refusal {
    std::string reason;
    bool notPmx = false;
};

// Fields of a record whose bytes are known to be there.
struct Unchecked {
    const uint8_t *p;
    // Has the same shape as Checked::Need, so that the Vertex template can read through either.
    // Nothing is tested here: the caller must have secured the bytes first.
    const uint8_t *Need(std::size_t n) {
        const uint8_t *q = p;
        p += n;
        return q;
    }
};

// Fills the Model it is given in a single forward pass. A refusal leaves that Model partly filled,
// which is why Parse hands in a local one.
class Parser {
public:
    Parser(Input &in, Model &m) : in_(in), m_(m), h_(m.header) {}

    void Run() {
        ReadHeader();
        ReadVertices();
        ReadFaces();
        ReadTextures();
        ReadMaterials();
        ReadBones();
        ReadMorphs();
        ReadFrames();
        ReadRigidBodies();
        ReadJoints();
        if (h_.version == kVersion21) {
            // ReadSoftBodies does not set section_ itself, so it has to be named before the call.
            section_ = "the soft body section";
            // A file of this version may stop after the joints. That is recorded in the flag,
            // which keeps it distinct from a section that is present with a count of 0.
            if (in_.Remaining() == 0) {
                m_.softBodySection = false;
                return;
            }
            ReadSoftBodies();
        }
        // For the other version this directly follows the joints, so whatever stands there is kept
        // as trailing bytes.
        ReadTrailing();
    }

    const char *section() const { return section_; }

private:
    [[noreturn]] void Refuse(const std::string &what) {
        throw Refusal{what + " in " + section_};
    }
    [[noreturn]] void Short() { Refuse("cut short"); }

    // Fields of a record read one by one, each checked.
    struct Checked {
        Parser *parser;
        const uint8_t *Need(std::size_t n) { return parser->Need(n); }
    };

    // The bytes stay in place only until the next call, which may refill the buffer, so callers
    // copy out what they want before asking for more.
    __attribute__((always_inline)) inline const uint8_t *Need(std::size_t n) {
        const uint8_t *p = in_.Take(n);
        if (!p) Short();
        return p;
    }
    template <class T>
    T Get() {
        T v;
        // A field can start at any address, so it is copied rather than read through a cast
        // pointer. The bytes are taken in the host's order.
        std::memcpy(&v, Need(sizeof v), sizeof v);
        return v;
    }
    void Floats(float *into, std::size_t n) { std::memcpy(into, Need(4 * n), 4 * n); }

    // A section's count, believed only as far as the bytes left can hold
    // records of at least minRecord bytes.
    std::size_t Count(std::size_t minRecord, const char *what = "count") {
        const int32_t count = Get<int32_t>();
        if (count < 0) Refuse(std::string("negative ") + what + " " + std::to_string(count));
        // Dividing avoids the overflow that count * minRecord could have. With 100 bytes left and
        // records of at least 14, a count of 7 passes and 8 is refused, before any vector is sized
        // from it.
        if (static_cast<uint64_t>(count) > in_.Remaining() / minRecord) Short();
        return static_cast<std::size_t>(count);
    }

    // Reads a length in bytes and then the text, and returns UTF-8 whichever encoding the header
    // names. The length is held against the bytes left before memory is set aside for it.
    std::string Text() {
        const int32_t length = Get<int32_t>();
        if (length < 0) Refuse("negative text length " + std::to_string(length));
        if (static_cast<uint64_t>(length) > in_.Remaining()) Short();
        std::string text;
        const std::size_t n = static_cast<std::size_t>(length);
        if (n == 0) return text;
        if (h_.encoding != kUtf8 && n % 2 != 0) Refuse("UTF-16 text of odd length " + std::to_string(n));
        // A text is taken from the buffer where it fits, else copied out.
        const uint8_t *bytes;
        if (n <= Input::kChunk) {
            bytes = Need(n);
        } else {
            // Need cannot return more than one chunk, so a longer text is gathered here. scratch_
            // is a member, so its memory serves the next long text too.
            scratch_.resize(n);
            if (!in_.Copy(&scratch_[0], n)) Short();
            bytes = reinterpret_cast<const uint8_t *>(scratch_.data());
        }
        if (h_.encoding == kUtf8) {
            // UTF-8 is stored unchanged, so it has to be valid here; UTF-16 is converted instead,
            // and that conversion refuses no unit.
            if (!IsValidUtf8(reinterpret_cast<const char *>(bytes), n)) Refuse("invalid UTF-8 text");
            text.assign(reinterpret_cast<const char *>(bytes), n);
            return text;
        }
        text.resize(Utf8Room(n));
        // The string is first given the room Utf8Room names, then cut to the length actually
        // written.
        text.resize(Utf16ToUtf8(bytes, n, &text[0]));
        return text;
    }
    void Names(std::string *name, std::string *english) {
        *name = Text();
        *english = Text();
    }

    int32_t Index(uint8_t size) { return DecodeIndex(Need(size), size); }
    // Vertex indices have a decoder of their own and come out unsigned, while the other kinds go
    // through Index and come out signed.
    uint32_t VertexIndex() { return DecodeVertexIndex(Need(h_.vertexIndexSize), h_.vertexIndexSize); }

    void IndexSize(uint8_t size, const char *kind) {
        if (size != 1 && size != 2 && size != 4)
            Refuse(std::string(kind) + " index size " + std::to_string(size) + " is not 1, 2 or 4");
    }

    void ReadHeader() {
        section_ = "the header";
        // Take rather than Need, so that an input of fewer than three bytes is reported as not
        // being a PMX file instead of as cut short.
        const uint8_t *magic = in_.Take(3);
        if (!magic || std::memcmp(magic, "PMX", 3) != 0) throw Refusal{"not a PMX file", true};
        const uint8_t *p = Need(6);
        h_.magic4 = p[0];
        std::memcpy(&h_.version, p + 1, 4);
        if (h_.version != kVersion20 && h_.version != kVersion21) Refuse(VersionRefusal(h_.version));
        // Copied into a local because the Need that follows may move the bytes under p.
        const uint8_t globals = p[5];
        if (globals < 8) Refuse("globals count " + std::to_string(globals) + " is below 8");
        const uint8_t *g = Need(globals);
        h_.encoding = g[0];
        if (h_.encoding > kUtf8) Refuse("unknown text encoding " + std::to_string(h_.encoding));
        h_.additionalUvCount = g[1];
        if (h_.additionalUvCount > 4)
            Refuse("additional UV count " + std::to_string(h_.additionalUvCount) + " is above 4");
        h_.vertexIndexSize = g[2];
        h_.textureIndexSize = g[3];
        h_.materialIndexSize = g[4];
        h_.boneIndexSize = g[5];
        h_.morphIndexSize = g[6];
        h_.rigidBodyIndexSize = g[7];
        IndexSize(h_.vertexIndexSize, "vertex");
        IndexSize(h_.textureIndexSize, "texture");
        IndexSize(h_.materialIndexSize, "material");
        IndexSize(h_.boneIndexSize, "bone");
        IndexSize(h_.morphIndexSize, "morph");
        IndexSize(h_.rigidBodyIndexSize, "rigid body");
        // Globals past the eighth are kept as they are: a count of 10 leaves g[8] and g[9]. They
        // must be copied before Names reads on, since g points into the buffer.
        h_.extraGlobals.assign(g + 8, g + globals);
        section_ = "the model info";
        // Text depends on h_.encoding, so the names can be read only after the globals.
        Names(&h_.name, &h_.nameEnglish);
        Names(&h_.comment, &h_.commentEnglish);
    }

    void ReadVertices() {
        section_ = "the vertex section";
        // Position and normal take 12 bytes each, the UV 8, each additional UV 16 and the deform
        // type 1. The smallest vertex adds one bone index and the edge scale: 33 + 1 + 4 = 38
        // bytes with one-byte indices and no additional UVs.
        const std::size_t fixed = 32 + 16u * h_.additionalUvCount + 1;
        const std::size_t count = Count(fixed + h_.boneIndexSize + 4);
        m_.vertices.reserve(count);
        // One flat array for all vertices, four floats per additional UV. Those of vertex i start
        // at i * additionalUvCount * 4.
        m_.additionalUvs.resize(count * h_.additionalUvCount * 4);
        // Turns the index size into a template argument, so the loop over the vertices works with
        // a constant B.
        WithIndexSize(h_.boneIndexSize, [&](auto size) { VerticesWith<decltype(size)::value>(count); });
    }

    // While the buffer holds the most one vertex can take, its fields need
    // no checks of their own: one check per vertex.
    template <uint8_t B>
    void VerticesWith(std::size_t count) {
        const unsigned auv = h_.additionalUvCount;
        // The most a vertex can take is set by the larger deform block, four indices with 16 bytes
        // or two with 40. For B = 1 without additional UVs that is 33 + 42 + 4 = 79 bytes.
        const std::size_t worst = 33 + 16 * auv + (4 * B + 16 > 2 * B + 40 ? 4 * B + 16 : 2 * B + 40) + 4;
        const std::size_t minimum = 33 + 16 * auv + B + 4;
        for (std::size_t i = 0; i < count;) {
            std::size_t available = 0;
            const uint8_t *span = in_.Span(worst, &available);
            if (available < worst) {  // near the end of the input
                // This may also drop vertices that an earlier round made but did not fill. Those
                // before i are kept.
                m_.vertices.resize(i + 1);
                Checked fields{this};
                Vertex<B>(fields, i++, count, auv);
                continue;
            }
            // The vertices that can start in the span are made first and
            // filled while still in the cache.
            const std::size_t fit = available / minimum + 1;
            // fit assumes the shortest vertices: a full chunk at 38 bytes each gives 65536 / 38 +
            // 1 = 1725. Longer ones leave some made but unfilled, and the next round sizes the
            // vector anew from i, so filled vertices are not lost.
            const std::size_t made = count - i < fit ? count : i + fit;
            m_.vertices.resize(made);
            // The last start from which even the longest vertex ends inside the span. As available
            // is at least worst here, each round reads one vertex or more and the loop moves on.
            const uint8_t *const last = span + (available - worst);
            Unchecked fields{span};
            while (i < made && fields.p <= last) Vertex<B>(fields, i++, count, auv);
            // The unchecked reads moved only their own pointer, so the input is advanced here by
            // what they used.
            in_.Skip(static_cast<std::size_t>(fields.p - span));
        }
    }

    template <uint8_t B, class Fields>
    void Vertex(Fields &in, std::size_t i, std::size_t count, unsigned auv) {
        // Everything under p, the deform type included, is copied out before the next Need, which
        // with Checked fields may refill the buffer.
        const uint8_t *p = in.Need(32 + 16 * auv + 1);
        // The qualified name is needed because the method Vertex hides the type inside this class.
        pmx::Vertex &v = m_.vertices[i];
        std::memcpy(v.position, p, 12);
        std::memcpy(v.normal, p + 12, 12);
        std::memcpy(v.uv, p + 24, 8);
        if (auv) std::memcpy(&m_.additionalUvs[i * auv * 4], p + 32, 16 * auv);
        const uint8_t deform = p[32 + 16 * auv];
        v.deform = deform;
        switch (deform) {
            case kBdef1:
                v.bones[0] = DecodeIndex(in.Need(B), B);
                v.weights[0] = 1.0f;
                break;
            case kBdef2:
            case kSdef: {
                const bool sdef = deform == kSdef;
                const uint8_t *q = in.Need(2 * B + (sdef ? 40 : 4));
                v.bones[0] = DecodeIndex(q, B);
                v.bones[1] = DecodeIndex(q + B, B);
                std::memcpy(&v.weights[0], q + 2 * B, 4);
                // Only the first weight is in the file: a stored 0.75 gives 0.25 for the second
                // bone.
                v.weights[1] = 1.0f - v.weights[0];
                if (!sdef) break;
                // Sized for all vertices when the first kSdef one turns up, so that sdef[i]
                // belongs to vertices[i]. A model without such vertices leaves it empty.
                if (m_.sdef.empty()) m_.sdef.resize(count);
                Sdef &s = m_.sdef[i];
                std::memcpy(s.c, q + 2 * B + 4, 12);
                std::memcpy(s.r0, q + 2 * B + 16, 12);
                std::memcpy(s.r1, q + 2 * B + 28, 12);
                break;
            }
            case kBdef4:
            case kQdef: {
                const uint8_t *q = in.Need(4 * B + 16);
                for (int k = 0; k < 4; ++k) v.bones[k] = DecodeIndex(q + k * B, B);
                std::memcpy(v.weights, q + 4 * B, 16);
                break;
            }
            default: Refuse("unknown weight type " + std::to_string(deform));
        }
        // The edge scale follows a deform block of varying length, so it needs a read of its own.
        std::memcpy(&v.edgeScale, in.Need(4), 4);
    }

    void ReadFaces() {
        section_ = "the face section";
        const uint8_t size = h_.vertexIndexSize;
        const std::size_t count = Count(size, "index count");
        m_.indices.resize(count);
        uint32_t *out = m_.indices.data();
        if (size == 4) {
            // Four-byte indices already have the layout of the output, so they go straight into it
            // without decoding.
            if (!in_.Copy(out, uint64_t(count) * 4)) Short();
            return;
        }
        std::size_t left = count;
        while (left > 0) {
            // Need gives at most one chunk, so two-byte indices are decoded in parts of up to
            // 32768.
            const std::size_t part = left < Input::kChunk / size ? left : Input::kChunk / size;
            const uint8_t *p = Need(part * size);
            if (size == 1) {
                for (std::size_t k = 0; k < part; ++k) out[k] = p[k];
            } else {
                for (std::size_t k = 0; k < part; ++k) out[k] = DecodeVertexIndex(p + 2 * k, 2);
            }
            out += part;
            left -= part;
        }
    }

    void ReadTextures() {
        section_ = "the texture section";
        // Even an empty text takes the four bytes of its length.
        const std::size_t count = Count(4);
        m_.textures.reserve(count);
        for (std::size_t i = 0; i < count; ++i) m_.textures.push_back(Text());
    }

    void ReadMaterials() {
        section_ = "the material section";
        const uint8_t t = h_.textureIndexSize;
        // The smallest material: two name lengths, the 65 fixed bytes, two texture indices, three
        // single bytes, the memo length and the index count. With one-byte texture indices that is
        // 86 bytes.
        const std::size_t count = Count(8 + 65 + 2 * t + 3 + 4 + 4);
        m_.materials.resize(count);
        for (Material &mat : m_.materials) {
            Names(&mat.name, &mat.nameEnglish);
            const uint8_t *p = Need(65);
            std::memcpy(mat.diffuse, p, 16);
            std::memcpy(mat.specular, p + 16, 12);
            std::memcpy(&mat.specularPower, p + 28, 4);
            std::memcpy(mat.ambient, p + 32, 12);
            mat.flags = p[44];
            std::memcpy(mat.edgeColour, p + 45, 16);
            std::memcpy(&mat.edgeSize, p + 61, 4);
            mat.texture = Index(t);
            mat.sphereTexture = Index(t);
            mat.sphereMode = Get<uint8_t>();
            mat.toonKind = Get<uint8_t>();
            // The toon field has no fixed width: one byte when toonKind is 1, otherwise a texture
            // index. Reading the wrong one would shift everything after it.
            mat.toon = mat.toonKind == 1 ? Get<uint8_t>() : Index(t);
            mat.memo = Text();
            mat.indexCount = Get<int32_t>();
        }
    }

    void ReadBones() {
        section_ = "the bone section";
        const uint8_t b = h_.boneIndexSize;
        // Counts the tail as a bone index, the shorter of its two forms, and leaves out the
        // optional fields. One-byte indices give 28 bytes.
        const std::size_t count = Count(8 + 12 + b + 4 + 2 + b);
        m_.bones.resize(count);
        for (Bone &bone : m_.bones) {
            Names(&bone.name, &bone.nameEnglish);
            Floats(bone.position, 3);
            bone.parent = Index(b);
            bone.layer = Get<int32_t>();
            bone.flags = Get<uint16_t>();
            // The flags decide which of the following fields are in the file. The tests have to
            // stay in this order, which is the order of the fields, and a field whose flag is
            // clear keeps the value Bone starts with.
            if (bone.flags & kTailIsBone) {
                bone.tailBone = Index(b);
            } else {
                Floats(bone.tailOffset, 3);
            }
            if (bone.flags & (kInheritRotation | kInheritTranslation)) {
                bone.inheritParent = Index(b);
                bone.inheritRatio = Get<float>();
            }
            if (bone.flags & kFixedAxis) Floats(bone.fixedAxis, 3);
            if (bone.flags & kLocalAxes) {
                Floats(bone.localX, 3);
                Floats(bone.localZ, 3);
            }
            if (bone.flags & kExternalParent) bone.externalKey = Get<int32_t>();
            if (bone.flags & kIk) {
                bone.ikTarget = Index(b);
                bone.ikLoopCount = Get<int32_t>();
                bone.ikLimitAngle = Get<float>();
                const std::size_t links = Count(b + 1, "IK link count");
                bone.ikLinks.resize(links);
                for (IkLink &link : bone.ikLinks) {
                    link.bone = Index(b);
                    link.hasLimits = Get<uint8_t>();
                    // The limits follow only when the byte is exactly 1; after another value the
                    // next link begins at once.
                    if (link.hasLimits == 1) {
                        Floats(link.min, 3);
                        Floats(link.max, 3);
                    }
                }
            }
        }
    }

    // Offsets of one size each, taken as many at a time as the buffer holds.
    template <class Offset, class Fill>
    void Offsets(std::vector<Offset> *list, std::size_t size, Fill fill) {
        const std::size_t count = Count(size, "offset count");
        // Each run's records made, then filled while still in the cache: a
        // loop of appends is not inlined everywhere, and a copy from the
        // stack stalls on what it has just stored.
        list->reserve(count);
        // Whole records only: records of 14 bytes give 4681 per take, or 65534 bytes, so none is
        // split between two takes.
        const std::size_t perTake = Input::kChunk / size;
        for (std::size_t done = 0; done < count;) {
            const std::size_t part = count - done < perTake ? count - done : perTake;
            // One check covers the whole part. In return, fill must take exactly size bytes per
            // record, or the later records would be read from the wrong place.
            Unchecked fields{Need(part * size)};
            list->resize(done + part);
            Offset *out = list->data() + done;
            for (std::size_t k = 0; k < part; ++k) fill(fields, out[k]);
            done += part;
        }
    }

    void ReadMorphs() {
        section_ = "the morph section";
        const uint8_t v = h_.vertexIndexSize;
        // Two name lengths, the panel, the type and the offset count make 14 bytes for a morph
        // without offsets.
        const std::size_t count = Count(14);
        m_.morphs.resize(count);
        for (Morph &morph : m_.morphs) {
            Names(&morph.name, &morph.nameEnglish);
            morph.panel = Get<uint8_t>();
            morph.type = Get<uint8_t>();
            switch (morph.type) {
                // Both types share one record layout and one list; morph.type tells them apart
                // afterwards.
                case kGroupMorph:
                case kFlipMorph:
                    Offsets(&morph.groups, h_.morphIndexSize + 4, [&](Unchecked &f, GroupOffset &o) {
                        o.morph = DecodeIndex(f.Need(h_.morphIndexSize), h_.morphIndexSize);
                        std::memcpy(&o.ratio, f.Need(4), 4);
                    });
                    break;
                case kVertexMorph:
                    // As with the vertices, the index size becomes a constant, here V, so the
                    // inner function needs no captures.
                    WithIndexSize(v, [&](auto size) {
                        constexpr uint8_t V = decltype(size)::value;
                        Offsets(&morph.vertices, V + 12, [](Unchecked &f, VertexOffset &o) {
                            o.vertex = DecodeVertexIndex(f.Need(V), V);
                            std::memcpy(o.offset, f.Need(12), 12);
                        });
                    });
                    break;
                case kBoneMorph:
                    Offsets(&morph.bones, h_.boneIndexSize + 28, [&](Unchecked &f, BoneOffset &o) {
                        o.bone = DecodeIndex(f.Need(h_.boneIndexSize), h_.boneIndexSize);
                        std::memcpy(o.translation, f.Need(12), 12);
                        std::memcpy(o.rotation, f.Need(16), 16);
                    });
                    break;
                case kMaterialMorph:
                    Offsets(&morph.materials, h_.materialIndexSize + 113, [&](Unchecked &f, MaterialOffset &o) {
                        o.material = DecodeIndex(f.Need(h_.materialIndexSize), h_.materialIndexSize);
                        // One operation byte and 112 bytes of floats. Each offset below is the sum
                        // of the sizes before it, so changing a field means changing those after
                        // it and the 113 above.
                        const uint8_t *p = f.Need(113);
                        o.operation = p[0];
                        std::memcpy(o.diffuse, p + 1, 16);
                        std::memcpy(o.specular, p + 17, 12);
                        std::memcpy(&o.specularPower, p + 29, 4);
                        std::memcpy(o.ambient, p + 33, 12);
                        std::memcpy(o.edgeColour, p + 45, 16);
                        std::memcpy(&o.edgeSize, p + 61, 4);
                        std::memcpy(o.textureTint, p + 65, 16);
                        std::memcpy(o.sphereTint, p + 81, 16);
                        std::memcpy(o.toonTint, p + 97, 16);
                    });
                    break;
                case kImpulseMorph:
                    Offsets(&morph.impulses, h_.rigidBodyIndexSize + 25, [&](Unchecked &f, ImpulseOffset &o) {
                        o.rigidBody = DecodeIndex(f.Need(h_.rigidBodyIndexSize), h_.rigidBodyIndexSize);
                        o.local = *f.Need(1);
                        std::memcpy(o.velocity, f.Need(12), 12);
                        std::memcpy(o.torque, f.Need(12), 12);
                    });
                    break;
                default:
                    // The UV types form one unbroken range and share a layout, so they are tested
                    // together here; which UV set is meant remains in morph.type.
                    if (morph.type >= kUvMorph && morph.type <= kUv4Morph) {
                        WithIndexSize(v, [&](auto size) {
                            constexpr uint8_t V = decltype(size)::value;
                            Offsets(&morph.uvs, V + 16, [](Unchecked &f, UvOffset &o) {
                                o.vertex = DecodeVertexIndex(f.Need(V), V);
                                std::memcpy(o.offset, f.Need(16), 16);
                            });
                        });
                        break;
                    }
                    Refuse("unknown morph type " + std::to_string(morph.type));
            }
        }
    }

    void ReadFrames() {
        section_ = "the display frame section";
        const std::size_t count = Count(13);
        m_.frames.resize(count);
        // An element holds either a bone or a morph index, so the count may only assume the
        // shorter one. With sizes 2 and 1, an element takes at least 2 bytes.
        const uint8_t smaller =
            h_.boneIndexSize < h_.morphIndexSize ? h_.boneIndexSize : h_.morphIndexSize;
        for (DisplayFrame &frame : m_.frames) {
            Names(&frame.name, &frame.nameEnglish);
            frame.special = Get<uint8_t>();
            const std::size_t elements = Count(1 + smaller, "element count");
            frame.elements.resize(elements);
            for (FrameElement &e : frame.elements) {
                e.target = Get<uint8_t>();
                // target has to be read first, as it decides the width of the index: 0 means a
                // bone, another value a morph.
                e.index = Index(e.target == 0 ? h_.boneIndexSize : h_.morphIndexSize);
            }
        }
    }

    void ReadRigidBodies() {
        section_ = "the rigid body section";
        const uint8_t b = h_.boneIndexSize;
        // Two name lengths, a bone index and the 61 fixed bytes that are read in one piece below.
        const std::size_t count = Count(8 + b + 61);
        m_.rigidBodies.resize(count);
        for (RigidBody &body : m_.rigidBodies) {
            Names(&body.name, &body.nameEnglish);
            body.bone = Index(b);
            const uint8_t *p = Need(61);
            body.group = p[0];
            std::memcpy(&body.mask, p + 1, 2);
            body.shape = p[3];
            std::memcpy(body.size, p + 4, 12);
            std::memcpy(body.position, p + 16, 12);
            std::memcpy(body.rotation, p + 28, 12);
            std::memcpy(&body.mass, p + 40, 4);
            std::memcpy(&body.linearDamping, p + 44, 4);
            std::memcpy(&body.angularDamping, p + 48, 4);
            std::memcpy(&body.restitution, p + 52, 4);
            std::memcpy(&body.friction, p + 56, 4);
            body.mode = p[60];
        }
    }

    void ReadJoints() {
        section_ = "the joint section";
        const uint8_t r = h_.rigidBodyIndexSize;
        // Two name lengths, the type, two body indices and eight groups of three floats, 96 bytes.
        // The layout is the same for each value of type.
        const std::size_t count = Count(8 + 1 + 2 * r + 96);
        m_.joints.resize(count);
        for (Joint &joint : m_.joints) {
            Names(&joint.name, &joint.nameEnglish);
            joint.type = Get<uint8_t>();
            joint.bodyA = Index(r);
            joint.bodyB = Index(r);
            const uint8_t *p = Need(96);
            std::memcpy(joint.position, p, 12);
            std::memcpy(joint.rotation, p + 12, 12);
            std::memcpy(joint.linearMin, p + 24, 12);
            std::memcpy(joint.linearMax, p + 36, 12);
            std::memcpy(joint.angularMin, p + 48, 12);
            std::memcpy(joint.angularMax, p + 60, 12);
            std::memcpy(joint.springLinear, p + 72, 12);
            std::memcpy(joint.springAngular, p + 84, 12);
        }
    }

    void ReadSoftBodies() {
        const uint8_t r = h_.rigidBodyIndexSize;
        const uint8_t v = h_.vertexIndexSize;
        // The last 8 bytes are the anchor and pin counts, which are there even when both lists are
        // empty.
        const std::size_t count = Count(8 + 1 + h_.materialIndexSize + 124 + 8);
        m_.softBodies.resize(count);
        for (SoftBody &soft : m_.softBodies) {
            Names(&soft.name, &soft.nameEnglish);
            soft.shape = Get<uint8_t>();
            soft.material = Index(h_.materialIndexSize);
            // The lengths copied below add up to 124: 24 bytes of single fields, then 48, 24, 16
            // and 12 for the arrays.
            const uint8_t *p = Need(124);
            soft.group = p[0];
            std::memcpy(&soft.mask, p + 1, 2);
            soft.flags = p[3];
            std::memcpy(&soft.bendingDistance, p + 4, 4);
            std::memcpy(&soft.clusterCount, p + 8, 4);
            std::memcpy(&soft.totalMass, p + 12, 4);
            std::memcpy(&soft.margin, p + 16, 4);
            std::memcpy(&soft.aeroModel, p + 20, 4);
            std::memcpy(soft.config, p + 24, 48);
            std::memcpy(soft.cluster, p + 72, 24);
            std::memcpy(soft.iterations, p + 96, 16);
            std::memcpy(soft.materialCoefficients, p + 112, 12);
            const std::size_t anchors = Count(r + v + 1, "anchor count");
            soft.anchors.resize(anchors);
            for (SoftAnchor &a : soft.anchors) {
                a.rigidBody = Index(r);
                a.vertex = VertexIndex();
                a.nearMode = Get<uint8_t>();
            }
            const std::size_t pins = Count(v, "pin count");
            soft.pins.resize(pins);
            for (uint32_t &pin : soft.pins) pin = VertexIndex();
        }
    }

    // Keeps the bytes after the last section instead of refusing them. Exactly what remains is
    // asked for, so Copy can fail here only on a read error.
    void ReadTrailing() {
        const uint64_t left = in_.Remaining();
        if (left == 0) return;
        m_.trailing.resize(static_cast<std::size_t>(left));
        if (!in_.Copy(m_.trailing.data(), left)) Short();
    }

    Input &in_;
    Model &m_;
    // Refers to the header inside m_, so what ReadHeader stores is at once in the Model and in use
    // by the later sections.
    Header &h_;
    // Points to string literals only, so Parse may keep the pointer after the Parser is gone.
    const char *section_ = "the header";
    std::string scratch_;
};

// The reason is optional, and callers may pass null for it.
void SetReason(std::string *reason, const std::string &text) {
    if (reason) *reason = text;
}

ReadStatus Parse(Input &in, Model *model, std::string *reason) {
    Model m;
    const char *section = "the header";
    try {
        Parser parser(in, m);
        try {
            parser.Run();
        } catch (...) {
            // The Parser is destroyed before the outer handlers run, so the section is saved here.
            // The out-of-memory message needs it; a Refusal already carries it in its text.
            section = parser.section();
            throw;
        }
    } catch (const Refusal &refusal) {
        *model = Model{};
        // Has to be asked first, because a failed read reaches this point as a Refusal that says
        // the input was cut short.
        if (in.ReadError()) {
            SetReason(reason, "read error");
            return ReadStatus::kCannotOpen;
        }
        SetReason(reason, refusal.reason);
        return refusal.notPmx ? ReadStatus::kNotPmx : ReadStatus::kMalformed;
    } catch (const std::bad_alloc &) {
        *model = Model{};
        SetReason(reason, std::string("out of memory in ") + section);
        return ReadStatus::kOutOfMemory;
    }
    *model = std::move(m);
    SetReason(reason, "");
    return ReadStatus::kOk;
}

// Closes the file on each way out of ReadPmxFile. It must hold an open file, since the destructor
// does not test for null.
struct FileCloser {
    std::FILE *file;
    ~FileCloser() { std::fclose(file); }
};

}  // namespace

bool LooksLikePmx(const uint8_t *data, std::size_t size) {
    // The fourth byte must be there but may have any value; ReadHeader stores it in magic4 without
    // judging it.
    return data && size >= 4 && std::memcmp(data, "PMX", 3) == 0;
}

ReadStatus ReadPmx(const uint8_t *data, std::size_t size, Model *model, std::string *reason) {
    // Null data becomes an input of size 0, which the header check turns down as kNotPmx.
    Input in(data ? data : reinterpret_cast<const uint8_t *>(""), data ? size : 0);
    return Parse(in, model, reason);
}

ReadStatus ReadPmxFile(const char *path, Model *model, std::string *reason) {
    *model = Model{};
    // A null path takes the same way out as a file that does not open. The model has been emptied
    // by then, so the early returns leave no old content in it.
    std::FILE *file = path ? platform::OpenFile(path, "rb") : nullptr;
    if (!file) {
        SetReason(reason, "cannot open the file");
        return ReadStatus::kCannotOpen;
    }
    FileCloser closer{file};
    // A directory or a device opens too; it holds no model.
    if (!platform::IsRegularFile(file)) {
        SetReason(reason, "not a regular file");
        return ReadStatus::kCannotOpen;
    }
    uint64_t size = 0;
    if (!platform::RemainingBytes(file, &size)) {
        SetReason(reason, "cannot read the file");
        return ReadStatus::kCannotOpen;
    }
    // Declared before the Input that points into it, so it lives until parsing is done.
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(Input::kChunk);
    } catch (const std::bad_alloc &) {
        SetReason(reason, "out of memory");
        return ReadStatus::kOutOfMemory;
    }
    Input in(file, size, buffer.data());
    return Parse(in, model, reason);
}

}  // namespace pmx
