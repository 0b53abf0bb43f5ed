// XReadFile: the blocks of an ".x" text file into an XModel. Lines are read
// one by one; the braces of every line are counted, so that each block ends
// at its own closing brace however its lines are indented.
#include <algorithm>
#include <cstring>

#include "platform/file_size.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

namespace {

// Tables filled mesh by mesh grow at least twofold, so that many small
// meshes cost linear time. False when out of memory.
template <class T>
bool Reserve(Table<T> *table, std::size_t used, std::size_t extra) {
    const std::size_t need = used + extra;
    if (need <= table->size()) return true;
    return table->Resize(std::max(table->size() * 2, need));
}

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ReadCount: the block closed before its count.
constexpr int32_t kClosed = 1;

class Reader {
public:
    Reader(std::FILE *file, XModel *model)
        : lines_(file, block_, sizeof block_), source_{file, 0, &lines_}, model_(model) {
        LearnSize();
    }

    int32_t ReadFile();

private:
    int32_t Read(int32_t size = kXBlockReadSize) {
        int32_t length = -1;
        line_ = XNextLine(&source_, lineBuffer_, size, &length);
        return length;
    }
    // A line however long: -1 at end of file, -2 out of memory.
    int32_t ReadWhole() {
        int32_t length = -1;
        line_ = XNextWholeLine(&source_, lineBuffer_, sizeof lineBuffer_, &spill_, &length);
        return length;
    }
    // Entry lines of numbers: what the numbers took holds no brace, so only
    // the rest of the line is counted (CountRest), once it is parsed.
    int32_t ReadEntry() {
        int32_t length = -1;
        line_ = XNextLine(&source_, lineBuffer_, kXBlockReadSize, &length, false);
        return length;
    }
    int32_t ReadWholeEntry() {
        int32_t length = -1;
        line_ = XNextWholeLine(&source_, lineBuffer_, sizeof lineBuffer_, &spill_, &length, false);
        return length;
    }
    // An entry line where it lies in the block, its end not searched for
    // first: parse(p) reads its numbers, false when they need the ordinary
    // reading. They stop at the line feed as at the end of a line's text.
    // The line is taken when it would be read whole and holds no NUL; else
    // nothing is taken.
    template <class Parse>
    [[gnu::always_inline]] bool TakeInPlace(Parse parse) {
        constexpr std::size_t kPiece = kXBlockReadSize - 1;  // the longest line read whole
        std::size_t available = 0, nulAt = 0;
        char *at = lines_.Peek(&available, &nulAt);
        if (!at || available <= kPiece) return false;
        const char saved = at[kPiece];
        at[kPiece] = '\0';  // the numbers stop within the piece
        const char *stop = at;
        const bool parsed = parse(stop);
        at[kPiece] = saved;
        if (!parsed) return false;
        const char *feed = stop;
        while (feed < at + kPiece && *feed != '\n') ++feed;
        const std::size_t length = static_cast<std::size_t>(feed - at);  // its text
        if (feed == at + kPiece || nulAt < length) return false;
        if (stop < feed) source_.depth += XBraceBalance(stop, static_cast<std::size_t>(feed - stop));
        source_.consumed += length + 1;
        lines_.Advance(length + 1);
        return true;
    }
    // An entry line of numbers "a;b;c" into values, which hold what the
    // fields held (a number that does not convert leaves its field alone).
    template <int kCount>
    [[gnu::always_inline]] void ReadNumbers(float (&values)[kCount]) {
        float start[kCount];
        for (int k = 0; k < kCount; ++k) start[k] = values[k];
        if (TakeInPlace([&](const char *&p) { return XScanFloats<true>(p, values); })) return;
        for (int k = 0; k < kCount; ++k) values[k] = start[k];
        const int32_t length = ReadEntry();
        const char *p = line_;
        XScanFloats<false>(p, values);
        CountRest(p, length);
    }
    void CountRest(const char *parsed, int32_t length) {
        const char *end = line_ + (length > 0 ? length : 0);
        if (parsed < end) source_.depth += XBraceBalance(parsed, static_cast<std::size_t>(end - parsed));
    }
    int64_t Depth() const { return source_.depth; }
    void LearnSize();
    // A count of entries the rest of the file could hold, each at least a
    // character and its line feed.
    bool CountFits(int32_t count) const;
    int32_t ReadHeader();
    // Lines up to the close of the block whose contents lie at level.
    int32_t SkipTo(int64_t level);
    void CloseFrames();
    int32_t OpenFrame(int64_t before);
    int32_t ReadFrameMatrix(int64_t before);
    int32_t ReadNamedMaterial(int64_t before);
    int32_t ReadMesh(int64_t before);
    int32_t ReadMeshBody(XMesh *mesh, int64_t level);
    int32_t ReadCount(int32_t *count, int32_t endStatus, int64_t level);
    // The loops over entry lines stay functions of their own: inlined into
    // the rest, their cursors would live in memory instead of registers.
    [[gnu::noinline]] int32_t ReadVertices(XMesh *mesh, int32_t count, int64_t level);
    [[gnu::noinline]] int32_t ReadFaces(XMesh *mesh, int32_t count, int64_t level);
    [[gnu::noinline]] int32_t ReadVertexBlock(XLineKind kind, XMesh *mesh, int64_t before);
    int32_t ReadMaterialList(XMesh *mesh, int64_t before);
    int32_t Finish();
    int32_t ResolveReferences();
    void PlaceMeshes();

    // The reader owns the rest of the file: lines come from large reads.
    char block_[1 << 15];
    platform::TextLineReader lines_;
    XLineSource source_;
    XModel *model_;
    uint64_t fileSize_ = 0;
    bool sizeKnown_ = false;
    char lineBuffer_[kXBlockReadSize + 1] = {};
    const char *line_ = lineBuffer_;  // the last line read, in lineBuffer_, the block or spill_
    Table<char> spill_;               // a long line's pieces, joined
    int32_t frame_ = -1;              // the innermost open frame
    Table<int64_t> frameLevel_;       // the level of each frame's contents
};

// From the system, not by seeking: a seek to the end reads the last block,
// and the file is read once.
void Reader::LearnSize() {
    std::FILE *file = source_.file;
    const long start = std::ftell(file);
    uint64_t end = 0;
    if (start < 0 || !platform::FileBytes(file, &end) || end < static_cast<uint64_t>(start)) return;
    fileSize_ = end - static_cast<uint64_t>(start);
    sizeKnown_ = true;
}

bool Reader::CountFits(int32_t count) const {
    if (count < 0 || !sizeKnown_) return false;
    const uint64_t remaining = fileSize_ > source_.consumed ? fileSize_ - source_.consumed : 0;
    return static_cast<uint64_t>(count) <= remaining / 2;
}

// "xof ", the version, the format and the float size: "xof 0303txt 0032".
int32_t Reader::ReadHeader() {
    char header[kXHeaderReadSize + 1];
    const int32_t length = XReadCounted(&source_, header, kXHeaderReadSize);
    if (length < 11 || std::strncmp(header, "xof ", 4) != 0) return kXNotTextX;
    const char *format = header + 8;
    if (std::strncmp(format, "bin", 3) == 0) return kXBinary;
    if (length >= 12 && (std::strncmp(format, "tzip", 4) == 0 || std::strncmp(format, "bzip", 4) == 0))
        return kXCompressed;
    if (std::strncmp(format, "txt", 3) != 0) return kXNotTextX;
    if (std::strncmp(header + 4, "0302", 4) == 0)
        model_->version = 302;
    else if (std::strncmp(header + 4, "0303", 4) == 0)
        model_->version = 303;
    else
        return kXNotTextX;
    if (length >= 16 && header[11] == ' ') {
        if (std::strncmp(header + 12, "0032", 4) == 0) model_->floatBits = 32;
        if (std::strncmp(header + 12, "0064", 4) == 0) model_->floatBits = 64;
    }
    return kXOk;
}

int32_t Reader::ReadFile() {
    int32_t status = ReadHeader();
    if (status != kXOk) return status;
    for (;;) {
        const int64_t before = Depth();
        const int32_t length = Read();
        if (length < 0) break;
        CloseFrames();
        if (length <= 2) continue;
        switch (XClassifyLine(line_)) {
            case XLineKind::Mesh: status = ReadMesh(before); break;
            case XLineKind::NamedMaterial: status = ReadNamedMaterial(before); break;
            case XLineKind::SkipBlock: status = SkipTo(before + 1); break;
            case XLineKind::Frame: status = OpenFrame(before); break;
            case XLineKind::FrameMatrix: status = ReadFrameMatrix(before); break;
            // Any other block is looked into: a mesh may lie inside it.
            default: break;
        }
        if (status != kXOk) return status;
    }
    return Finish();
}

int32_t Reader::SkipTo(int64_t level) {
    while (Depth() >= level)
        if (Read() < 0) return kXEndInBlock;
    return kXOk;
}

void Reader::CloseFrames() {
    while (frame_ >= 0 && Depth() < frameLevel_[static_cast<std::size_t>(frame_)])
        frame_ = model_->frames[static_cast<std::size_t>(frame_)].parent;
}

int32_t Reader::OpenFrame(int64_t before) {
    if (Depth() <= before) return kXOk;  // no block: nothing to place
    XModel &m = *model_;
    const std::size_t index = static_cast<std::size_t>(m.frameCount);
    if (!Reserve(&m.frames, index, 1) || !Reserve(&frameLevel_, index, 1)) return kXNoMemory;
    XFrame &frame = m.frames[index];
    frame.parent = frame_;
    std::memcpy(frame.matrix, kIdentity, sizeof kIdentity);
    frameLevel_[index] = before + 1;
    frame_ = m.frameCount++;
    return kXOk;
}

// Sixteen numbers, on as many lines as the writer chose.
int32_t Reader::ReadFrameMatrix(int64_t before) {
    const int64_t level = before + 1;
    if (Depth() < level) return kXOk;
    // Only the matrix of the frame it lies in directly places anything.
    if (frame_ < 0 || frameLevel_[static_cast<std::size_t>(frame_)] != before) return SkipTo(level);
    float matrix[16];
    int found = 0;
    const char *p = std::strchr(line_, '{') + 1;
    for (;;) {
        while (found < 16) {
            while (XIsBlank(*p) || *p == ',' || *p == ';') ++p;
            if (!XScanFloat(p, &matrix[found])) break;
            ++found;
        }
        if (found == 16 || Depth() < level) break;
        const int32_t length = ReadWhole();
        if (length == -2) return kXNoMemory;
        if (length < 0) return kXEndInBlock;
        p = line_;
    }
    if (found < 16) return kXMalformed;
    std::memcpy(model_->frames[static_cast<std::size_t>(frame_)].matrix, matrix, sizeof matrix);
    return SkipTo(level);
}

int32_t Reader::ReadNamedMaterial(int64_t before) {
    if (before != 0) return kXOk;  // only top-level materials are referenced by name
    if (Depth() <= before) return std::strchr(line_, '{') ? kXOk : kXMalformed;
    XModel &m = *model_;
    if (m.namedCount == m.namedCapacity) {
        const std::size_t grown = static_cast<std::size_t>(m.namedCapacity) + kXNamedGrowth;
        if (!m.named.Resize(grown)) return kXNoMemory;
        m.namedCapacity = static_cast<int32_t>(grown);
    }
    auto *material = static_cast<XMaterial *>(AllocZeroed(1, sizeof(XMaterial)));
    if (!material) return kXNoMemory;
    m.named[static_cast<std::size_t>(m.namedCount)] = material;

    // The word after the keyword, however the line is indented.
    const char *name = line_;
    while (XIsSpace(*name)) ++name;
    name += std::strlen("Material");
    while (XIsSpace(*name)) ++name;
    std::size_t length = 0;
    while (name[length] && !XIsSpace(name[length]) && name[length] != '{') ++length;
    material->name = CopyText(name, length);
    if (!material->name) return kXNoMemory;

    const int32_t status = XReadMaterialBodyFrom(&source_, material);
    ++m.namedCount;
    return status;
}

int32_t Reader::ReadCount(int32_t *count, int32_t endStatus, int64_t level) {
    for (;;) {
        const int32_t length = Read();
        if (length < 0) return endStatus;
        if (Depth() < level) return kClosed;
        if (length < 2) continue;
        const int32_t value = XLeadingInt(line_);
        if (value != 0) {
            *count = value;
            return kXOk;
        }
    }
}

int32_t Reader::ReadMesh(int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    if (Depth() < level) return std::strchr(line_, '{') ? kXOk : kXMalformed;
    XMesh mesh{};
    mesh.firstVertex = m.vertexCount;
    mesh.firstFace = m.faceCount;
    mesh.firstMaterial = m.materialCount;
    mesh.frame = frame_;
    int32_t status = ReadMeshBody(&mesh, level);
    if (status != kXOk) return status;
    if (!Reserve(&m.meshes, static_cast<std::size_t>(m.meshCount), 1)) return kXNoMemory;
    m.meshes[static_cast<std::size_t>(m.meshCount++)] = mesh;
    m.flags |= mesh.flags;
    return kXOk;
}

int32_t Reader::ReadMeshBody(XMesh *mesh, int64_t level) {
    int32_t count = 0;
    int32_t status = ReadCount(&count, kXNoVertexCount, level);
    if (status == kClosed) return kXOk;
    if (status != kXOk) return status;
    status = ReadVertices(mesh, count, level);
    if (status != kXOk) return status;
    status = ReadCount(&count, kXNoFaceCount, level);
    if (status == kClosed) return kXOk;
    if (status != kXOk) return status;
    status = ReadFaces(mesh, count, level);
    if (status != kXOk) return status;

    for (;;) {
        const int64_t at = Depth();
        const int32_t length = Read();
        if (length < 0 || Depth() < level) return kXOk;  // the mesh ends, or the file does
        // Sub-blocks this reader does not import are passed over whole.
        if (length <= 1 || at != level || Depth() == level) continue;
        const XLineKind kind = XClassifyLine(line_);
        switch (kind) {
            case XLineKind::MeshNormals:
            case XLineKind::TextureCoords:
            case XLineKind::VertexColors: status = ReadVertexBlock(kind, mesh, at); break;
            case XLineKind::MaterialList: status = ReadMaterialList(mesh, at); break;
            default: break;
        }
        if (status != kXOk) return status;
    }
}

int32_t Reader::ReadVertices(XMesh *mesh, int32_t count, int64_t level) {
    XModel &m = *model_;
    if (!CountFits(count) || count > INT32_MAX - m.vertexCount) return kXMalformed;
    const std::size_t first = static_cast<std::size_t>(m.vertexCount);
    if (!Reserve(&m.vertices, first, static_cast<std::size_t>(count))) return kXNoMemory;
    XVertex *vertex = m.vertices.data() + first;
    for (int32_t i = 0; i < count; ++i, ++vertex) {
        float xyz[3] = {vertex->x, vertex->y, vertex->z};
        ReadNumbers(xyz);
        vertex->x = xyz[0];
        vertex->y = xyz[1];
        vertex->z = xyz[2];
        if (Depth() < level) return kXMalformed;  // the mesh closed before its vertices
    }
    mesh->vertexCount = count;
    m.vertexCount += count;
    return kXOk;
}

int32_t Reader::ReadFaces(XMesh *mesh, int32_t count, int64_t level) {
    XModel &m = *model_;
    if (!CountFits(count) || count > INT32_MAX - m.faceCount) return kXMalformed;
    const std::size_t first = static_cast<std::size_t>(m.faceCount);
    if (!Reserve(&m.faces, first, static_cast<std::size_t>(count))) return kXNoMemory;
    // Room for triangles at once; larger faces make it grow.
    const std::size_t triangles = static_cast<std::size_t>(count) <= SIZE_MAX / 3 ? 3 * static_cast<std::size_t>(count) : 0;
    if (!Reserve(&m.corners, m.cornerCount, triangles)) return kXNoMemory;
    const uint32_t base = static_cast<uint32_t>(mesh->firstVertex);
    const uint32_t vertices = static_cast<uint32_t>(mesh->vertexCount);
    XFace *face = m.faces.data() + first;
    bool noMemory = false;
    // The corners of one face line from p; false when the line breaks off
    // before them (count, or its semicolon, missing).
    const auto corners = [&](const char *&p, uint32_t *declared, uint32_t *read, std::size_t length)
                             __attribute__((always_inline)) {
        if (!XScanUnsigned(p, declared) || !XMatch(p, ';')) return false;
        // Every index takes at least a digit and a separator.
        const std::size_t room = std::min<std::size_t>(*declared, length / 2 + 1);
        if (room > UINT32_MAX - m.cornerCount ||
            (m.cornerCount + room > m.corners.size() && !Reserve(&m.corners, m.cornerCount, room))) {
            noMemory = true;
            return false;
        }
        uint32_t *corner = m.corners.data() + m.cornerCount;
        uint32_t n = 0;
        for (; n < room; ++n) {
            uint32_t index = 0;
            if (n > 0 && !XMatch(p, ',')) break;
            if (!XScanUnsigned(p, &index)) break;
            corner[n] = index < vertices ? base + index : kXNoVertex;
        }
        *read = n;
        return true;
    };
    for (int32_t i = 0; i < count; ++i, ++face) {
        face->materialIndex = kXNoMaterial;
        face->firstCorner = m.cornerCount;
        uint32_t declared = 0, read = 0;
        if (TakeInPlace([&](const char *&p) { return corners(p, &declared, &read, kXBlockReadSize); })) {
            face->cornerCount = declared;
            face->cornersRead = read;
            m.cornerCount += read;
            if (Depth() < level) return kXMalformed;
            continue;
        }
        if (noMemory) return kXNoMemory;
        const int32_t length = ReadWholeEntry();
        if (length == -2) return kXNoMemory;
        const char *p = line_;
        const bool gotCorners = corners(p, &declared, &read, static_cast<std::size_t>(length > 0 ? length : 0));
        if (noMemory) return kXNoMemory;
        face->cornerCount = declared;
        face->cornersRead = gotCorners ? read : 0;
        m.cornerCount += face->cornersRead;
        CountRest(p, length);
        if (Depth() < level) return kXMalformed;  // the mesh closed before its faces
    }
    mesh->faceCount = count;
    m.faceCount += count;
    return kXOk;
}

int32_t Reader::ReadVertexBlock(XLineKind kind, XMesh *mesh, int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    Read();
    // Normals are not imported: a count of their own only means they are passed over.
    const bool normals = kind == XLineKind::MeshNormals;
    if (Depth() < level || XLeadingInt(line_) != mesh->vertexCount)
        return normals ? SkipTo(level) : kXMalformed;
    XVertex *vertices = m.vertices.data() + mesh->firstVertex;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        XVertex &vertex = vertices[i];
        if (kind == XLineKind::VertexColors) {
            const int32_t length = ReadEntry();
            const char *p = line_;
            // The entry names its vertex; one naming none is passed over.
            uint32_t target = 0;
            if (XScanUnsigned(p, &target) && target < static_cast<uint32_t>(mesh->vertexCount)) {
                XVertex &colored = vertices[target];
                float *channels[4] = {&colored.r, &colored.g, &colored.b, &colored.a};
                for (float *channel : channels)
                    if (!XMatch(p, ';') || !XScanFloat(p, channel)) break;
            }
            CountRest(p, length);
        } else if (normals) {
            float normal[3] = {vertex.nx, vertex.ny, vertex.nz};
            ReadNumbers(normal);
            vertex.nx = normal[0];
            vertex.ny = normal[1];
            vertex.nz = normal[2];
        } else {
            float uv[2] = {vertex.u, vertex.v};
            ReadNumbers(uv);
            vertex.u = uv[0];
            vertex.v = uv[1];
        }
        if (Depth() < level) return normals ? kXOk : kXMalformed;
    }
    const int32_t status = SkipTo(level);
    if (status != kXOk) return status;
    mesh->flags |= normals                             ? kXNormalsRead
                   : kind == XLineKind::TextureCoords ? kXTexCoordsRead
                                                      : kXVertexColorsRead;
    return kXOk;
}

int32_t Reader::ReadMaterialList(XMesh *mesh, int64_t before) {
    XModel &m = *model_;
    const int64_t level = before + 1;
    Read();
    const int32_t count = XLeadingInt(line_);
    if (Depth() < level || count == 0 || !CountFits(count)) return kXMalformed;
    Read();
    // Writers give a single index for a material that every face shares.
    const int32_t indices = XLeadingInt(line_);
    if (Depth() < level || (indices != mesh->faceCount && (indices != 1 || mesh->faceCount < 1)))
        return kXMalformed;
    XFace *faces = m.faces.data() + mesh->firstFace;
    for (int32_t i = 0; i < indices; ++i) {
        Read();
        if (Depth() < level) return kXMalformed;
        // An index outside the list takes its first material.
        const int32_t index = XLeadingInt(line_);
        faces[i].materialIndex = index > 0 && index < count ? static_cast<uint32_t>(index) : 0;
    }
    for (int32_t i = indices; i < mesh->faceCount; ++i) faces[i].materialIndex = faces[0].materialIndex;

    // A second list of the same mesh replaces the first; its entries are the last.
    for (int32_t i = mesh->firstMaterial; i < m.materialCount; ++i)
        XReleaseMaterialTexts(&m.materials[static_cast<std::size_t>(i)]);
    m.materialCount = mesh->firstMaterial;
    mesh->materialCount = 0;
    if (count > INT32_MAX - m.materialCount) return kXMalformed;
    const std::size_t base = static_cast<std::size_t>(m.materialCount);
    if (!Reserve(&m.materials, base, static_cast<std::size_t>(count))) return kXNoMemory;
    std::memset(static_cast<void *>(m.materials.data() + base), 0, sizeof(XMaterial) * count);
    m.materialCount += count;
    mesh->materialCount = count;
    for (int32_t i = 0; i < mesh->faceCount; ++i) faces[i].materialIndex += static_cast<uint32_t>(base);

    int32_t slot = 0;
    for (;;) {
        const int64_t at = Depth();
        const int32_t length = Read();
        if (length < 0) return kXEndInBlock;
        if (Depth() < level) return kXOk;
        if (length == 0 || at != level) continue;
        const char *brace = std::strchr(line_, '{');
        if (!brace) continue;
        if (line_[length - 1] == '}') {
            // A reference: "{name}" or "{ name }".
            const char *start = brace + 1;
            while (XIsSpace(*start)) ++start;
            const char *end = start;
            while (*end && !XIsSpace(*end)) ++end;
            if (!*end) end = line_ + length - 1;
            if (end < start) end = start;
            if (slot < count) {
                char *name = CopyText(start, static_cast<std::size_t>(end - start));
                if (!name) return kXNoMemory;
                m.materials[base + static_cast<std::size_t>(slot)].name = name;
                ++slot;
            }
            continue;
        }
        if (Depth() == level) continue;  // a brace that opens nothing
        // An inline material; those beyond the declared count are read past.
        XMaterial surplus{};
        XMaterial *target = slot < count ? &m.materials[base + static_cast<std::size_t>(slot)] : &surplus;
        const int32_t status = XReadMaterialBodyFrom(&source_, target);
        XReleaseMaterialTexts(&surplus);
        if (slot < count) ++slot;
        if (status != kXOk) return status;
    }
}

int32_t Reader::Finish() {
    XModel &m = *model_;
    // Tables grown ahead shrink to what was read; that needs no memory.
    m.vertices.Resize(static_cast<std::size_t>(m.vertexCount));
    m.faces.Resize(static_cast<std::size_t>(m.faceCount));
    m.corners.Resize(m.cornerCount);
    m.materials.Resize(static_cast<std::size_t>(m.materialCount));
    m.meshes.Resize(static_cast<std::size_t>(m.meshCount));
    m.frames.Resize(static_cast<std::size_t>(m.frameCount));
    PlaceMeshes();
    return ResolveReferences();
}

// "{name}" entries to the top-level materials of that name (the first of
// them when several share it).
int32_t Reader::ResolveReferences() {
    XModel &m = *model_;
    if (m.namedCount == 0 || m.materials.empty()) return kXOk;
    Table<int32_t> order;
    if (!order.Allocate(static_cast<std::size_t>(m.namedCount))) return kXNoMemory;
    for (int32_t i = 0; i < m.namedCount; ++i) order[static_cast<std::size_t>(i)] = i;
    const auto nameOf = [&m](int32_t i) { return m.named[static_cast<std::size_t>(i)]->name; };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int c = std::strcmp(nameOf(a), nameOf(b));
        return c < 0 || (c == 0 && a < b);
    });
    for (std::size_t entry = 0; entry < m.materials.size(); ++entry) {
        XMaterial &material = m.materials[entry];
        if (!material.name) continue;  // inline, or never given
        const int32_t *found = std::lower_bound(order.begin(), order.end(), material.name,
                                                [&](int32_t i, const char *name) {
                                                    return std::strcmp(nameOf(i), name) < 0;
                                                });
        if (found == order.end() || std::strcmp(nameOf(*found), material.name) != 0) continue;
        material.reference = *found + 1;
        XMaterial &target = *m.named[static_cast<std::size_t>(*found)];
        if (target.firstUse == 0) target.firstUse = static_cast<int32_t>(entry) + 1;
    }
    return kXOk;
}

// Each mesh by the product of its frames' matrices, from its own frame up
// to the outermost.
void Reader::PlaceMeshes() {
    XModel &m = *model_;
    for (const XMesh &mesh : m.meshes) {
        if (mesh.frame < 0 || mesh.vertexCount == 0) continue;
        double w[16];
        for (int i = 0; i < 16; ++i) w[i] = m.frames[static_cast<std::size_t>(mesh.frame)].matrix[i];
        for (int32_t f = m.frames[static_cast<std::size_t>(mesh.frame)].parent; f >= 0;
             f = m.frames[static_cast<std::size_t>(f)].parent) {
            const float *p = m.frames[static_cast<std::size_t>(f)].matrix;
            double product[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    product[r * 4 + c] = w[r * 4] * p[c] + w[r * 4 + 1] * p[4 + c] +
                                         w[r * 4 + 2] * p[8 + c] + w[r * 4 + 3] * p[12 + c];
            std::memcpy(w, product, sizeof w);
        }
        bool identity = true;
        for (int i = 0; i < 16; ++i) identity = identity && w[i] == kIdentity[i];
        if (identity) continue;
        XVertex *v = m.vertices.data() + mesh.firstVertex;
        for (int32_t i = 0; i < mesh.vertexCount; ++i, ++v) {
            const double x = v->x, y = v->y, z = v->z;
            v->x = static_cast<float>(x * w[0] + y * w[4] + z * w[8] + w[12]);
            v->y = static_cast<float>(x * w[1] + y * w[5] + z * w[9] + w[13]);
            v->z = static_cast<float>(x * w[2] + y * w[6] + z * w[10] + w[14]);
        }
    }
}

}  // namespace

int32_t XReadFile(std::FILE *file, XModel *model) {
    Reader reader(file, model);
    return reader.ReadFile();
}

}  // namespace pmd
