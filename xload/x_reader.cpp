// XReadFile: the blocks of an ".x" text file into an XModel, and the model's
// own bookkeeping.
#include <cstring>

#include "objconv/object_layout.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

XModel::XModel()
    : vertexCount(0),
      faceCount(0),
      materialCount(0),
      namedCount(0),
      namedCapacity(0),
      flags(0),
      options() {}

XModel::~XModel() {
    for (XMaterial &material : materials) XReleaseMaterialTexts(&material);
    // A record placed in the list whose header then failed sits beyond namedCount.
    for (XMaterial *material : named) {
        if (!material) continue;
        XReleaseMaterialTexts(material);
        Release(material);
    }
}

void XReleaseMaterialTexts(XMaterial *material) {
    Release(material->name);
    Release(material->textureFile);
    material->name = nullptr;
    material->textureFile = nullptr;
}

bool XUsesNamedMaterials(const XModel &model) { return model.namedCount > 0; }

int32_t XMaterialsInUse(const XModel &model) {
    if (XUsesNamedMaterials(model)) return model.namedCount;
    const int32_t listed = static_cast<int32_t>(model.materials.size());
    return model.materialCount < listed ? model.materialCount : listed;
}

const XMaterial *XMaterialInUse(const XModel &model, int32_t index) {
    if (index < 0 || index >= XMaterialsInUse(model)) return nullptr;
    if (XUsesNamedMaterials(model)) return model.named[static_cast<std::size_t>(index)];
    return &model.materials[static_cast<std::size_t>(index)];
}

int32_t XSurfaceCount(const XModel &model) {
    const int32_t inUse = XMaterialsInUse(model);
    return model.materialCount < inUse ? model.materialCount : inUse;
}

const char *XFaceSurfaceName(const XModel &model, const XFace &face) {
    const XMaterial *material = nullptr;
    if (face.materialIndex < static_cast<uint32_t>(XMaterialsInUse(model)))
        material = XMaterialInUse(model, static_cast<int32_t>(face.materialIndex));
    else
        material = XMaterialInUse(model, 0);
    return material && material->name ? material->name : kSurfaceDefault;
}

int32_t XGenerateMaterialNames(XModel *model) {
    for (std::size_t i = 0; i < model->materials.size(); ++i) {
        // Named as the loader names the surfaces of a PMD model.
        char name[kSurfaceNameSize];
        FormatSurfaceName(name, static_cast<uint32_t>(i));
        char *copy = CopyText(name);
        if (!copy) return kXNoMemory;
        Release(model->materials[i].name);
        model->materials[i].name = copy;
    }
    return kXOk;
}

namespace {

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
    void LearnSize();
    // A count of entries the rest of the file could hold, each at least a
    // character and its line feed.
    bool CountFits(int32_t count) const;
    int32_t SkipBlock();
    int32_t ReadNamedMaterial();
    int32_t ReadMesh();
    int32_t ReadCount(int32_t *count, int32_t endStatus);
    int32_t ReadVertexBlock(XLineKind kind);
    int32_t ReadMaterialList();
    int32_t ReadClosingBrace();

    // The reader owns the rest of the file: lines come from large reads.
    char block_[1 << 15];
    platform::TextLineReader lines_;
    XLineSource source_;
    XModel *model_;
    uint64_t fileSize_ = 0;
    bool sizeKnown_ = false;
    char lineBuffer_[kXBlockReadSize + 1] = {};
    const char *line_ = lineBuffer_;  // the last line read, in lineBuffer_ or the block
};

void Reader::LearnSize() {
    std::FILE *file = source_.file;
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return;
    const long end = std::ftell(file);
    if (std::fseek(file, start, SEEK_SET) != 0 || end < start) return;
    fileSize_ = static_cast<uint64_t>(end - start);
    sizeKnown_ = true;
}

bool Reader::CountFits(int32_t count) const {
    if (count < 0 || !sizeKnown_) return false;
    const uint64_t remaining = fileSize_ > source_.consumed ? fileSize_ - source_.consumed : 0;
    return static_cast<uint64_t>(count) <= remaining / 2;
}

int32_t Reader::ReadFile() {
    char header[kXHeaderReadSize + 1];
    const int32_t length = XReadCounted(&source_, header, kXHeaderReadSize);
    if (length <= 0 || std::strncmp(header, "xof 0302txt", 11) != 0) return kXNotTextX;
    for (;;) {
        const int32_t length = Read();
        if (length < 0) return kXOk;
        if (length <= 2) continue;
        int32_t status = kXOk;
        switch (XClassifyLine(line_)) {
            case XLineKind::Mesh:
                // Everything after the header belongs to this mesh.
                return ReadMesh();
            case XLineKind::NamedMaterial: status = ReadNamedMaterial(); break;
            case XLineKind::SkipBlock: status = SkipBlock(); break;
            default: break;
        }
        if (status != kXOk) return status;
    }
}

int32_t Reader::SkipBlock() {
    for (;;) {
        if (Read() < 0) return kXEndInBlock;
        if (line_[0] == '}') return kXOk;
    }
}

int32_t Reader::ReadNamedMaterial() {
    XModel &m = *model_;
    if (m.namedCount == m.namedCapacity) {
        const std::size_t grown = static_cast<std::size_t>(m.namedCapacity) + kXNamedGrowth;
        if (!m.named.Resize(grown)) return kXNoMemory;
        m.namedCapacity = static_cast<int32_t>(grown);
    }
    auto *material = static_cast<XMaterial *>(AllocZeroed(1, sizeof(XMaterial)));
    if (!material) return kXNoMemory;
    m.named[static_cast<std::size_t>(m.namedCount)] = material;

    const char *first = std::strchr(line_, ' ');
    const char *second = first ? std::strchr(first + 1, ' ') : nullptr;
    if (!second) return kXMalformed;
    material->name = CopyText(first + 1, static_cast<std::size_t>(second - first - 1));
    if (!material->name) return kXNoMemory;

    const int32_t status = XReadMaterialBodyFrom(&source_, material);
    ++m.namedCount;
    return status;
}

int32_t Reader::ReadCount(int32_t *count, int32_t endStatus) {
    for (;;) {
        const int32_t length = Read();
        if (length < 0) return endStatus;
        if (length < 2) continue;
        const int32_t value = XLeadingInt(line_);
        if (value != 0) {
            *count = value;
            return kXOk;
        }
    }
}

int32_t Reader::ReadMesh() {
    XModel &m = *model_;
    const char *space = std::strchr(line_, ' ');
    if (!space) return kXMalformed;
    if (space[1] != '{' && !std::strchr(space, '{')) return kXMalformed;

    int32_t count = 0;
    int32_t status = ReadCount(&count, kXNoVertexCount);
    if (status != kXOk) return status;
    if (!CountFits(count)) return kXMalformed;
    if (!m.vertices.Allocate(static_cast<std::size_t>(count))) return kXNoMemory;
    m.vertexCount = count;
    for (XVertex &vertex : m.vertices) {
        Read();
        const char *p = line_;
        if (XScanFloat(p, &vertex.x) && XMatch(p, ';') && XScanFloat(p, &vertex.y) &&
            XMatch(p, ';'))
            XScanFloat(p, &vertex.z);
    }

    status = ReadCount(&count, kXNoFaceCount);
    if (status != kXOk) return status;
    if (!CountFits(count)) return kXMalformed;
    if (!m.faces.Allocate(static_cast<std::size_t>(count))) return kXNoMemory;
    m.faceCount = count;
    for (XFace &face : m.faces) {
        Read();
        const char *p = line_;
        if (!XScanUnsigned(p, &face.cornerCount) || !XMatch(p, ';')) continue;
        for (int corner = 0; corner < 4; ++corner) {
            if (corner > 0 && !XMatch(p, ',')) break;
            if (!XScanUnsigned(p, &face.corners[corner])) break;
        }
    }

    for (;;) {
        const int32_t length = Read();
        if (length < 0) return kXOk;
        if (length <= 1) continue;
        const XLineKind kind = XClassifyLine(line_);
        switch (kind) {
            case XLineKind::MeshNormals:
            case XLineKind::TextureCoords:
            case XLineKind::VertexColors: status = ReadVertexBlock(kind); break;
            case XLineKind::MaterialList: status = ReadMaterialList(); break;
            default: break;
        }
        if (status != kXOk) return status;
    }
}

int32_t Reader::ReadClosingBrace() {
    for (;;) {
        const int32_t length = Read();
        if (length < 0) return kXEndInBlock;
        if (length > 0 && line_[length - 1] == '}') return kXOk;
    }
}

int32_t Reader::ReadVertexBlock(XLineKind kind) {
    XModel &m = *model_;
    Read();
    if (XLeadingInt(line_) != m.vertexCount) return kXMalformed;
    for (int32_t i = 0; i < m.vertexCount; ++i) {
        Read();
        const char *p = line_;
        XVertex &vertex = m.vertices[static_cast<std::size_t>(i)];
        if (kind == XLineKind::MeshNormals) {
            if (XScanFloat(p, &vertex.nx) && XMatch(p, ';') && XScanFloat(p, &vertex.ny) &&
                XMatch(p, ';'))
                XScanFloat(p, &vertex.nz);
        } else if (kind == XLineKind::TextureCoords) {
            if (XScanFloat(p, &vertex.u) && XMatch(p, ';')) XScanFloat(p, &vertex.v);
        } else {
            // The entry names its vertex; one naming none is passed over.
            uint32_t target = 0;
            if (!XScanUnsigned(p, &target) || target >= static_cast<uint32_t>(m.vertexCount))
                continue;
            XVertex &colored = m.vertices[target];
            float *channels[4] = {&colored.r, &colored.g, &colored.b, &colored.a};
            for (float *channel : channels)
                if (!XMatch(p, ';') || !XScanFloat(p, channel)) break;
        }
    }
    const int32_t status = ReadClosingBrace();
    if (status != kXOk) return status;
    m.flags |= kind == XLineKind::MeshNormals     ? kXNormalsRead
               : kind == XLineKind::TextureCoords ? kXTexCoordsRead
                                                  : kXVertexColorsRead;
    return kXOk;
}

int32_t Reader::ReadMaterialList() {
    XModel &m = *model_;
    Read();
    const int32_t count = XLeadingInt(line_);
    if (count == 0 || !CountFits(count)) return kXMalformed;
    Read();
    if (XLeadingInt(line_) != m.faceCount) return kXMalformed;
    for (XFace &face : m.faces) {
        Read();
        face.materialIndex = static_cast<uint32_t>(XLeadingInt(line_));
    }

    // A later Mesh's list replaces the first one's.
    for (XMaterial &material : m.materials) XReleaseMaterialTexts(&material);
    m.materialCount = 0;
    if (!m.materials.Allocate(static_cast<std::size_t>(count))) return kXNoMemory;
    m.materialCount = count;

    int32_t slot = 0;
    for (;;) {
        const int32_t length = Read();
        if (length < 0) return kXEndInBlock;
        if (length == 0) continue;
        const char *brace = std::strchr(line_, '{');
        const bool closes = line_[length - 1] == '}';
        if (!brace) {
            if (closes) return kXOk;
            continue;
        }
        if (closes) {
            // A reference: "{name}" or "{ name }".
            const char *start = brace + 1;
            while (*start == ' ') ++start;
            const char *end = std::strchr(start, ' ');
            if (!end) end = line_ + length - 1;
            if (end < start) end = start;
            if (slot < count) {
                char *name = CopyText(start, static_cast<std::size_t>(end - start));
                if (!name) return kXNoMemory;
                XMaterial &material = m.materials[static_cast<std::size_t>(slot)];
                Release(material.name);
                material.name = name;
                ++slot;
            }
            continue;
        }
        // An inline material; those beyond the declared count are read past.
        XMaterial surplus{};
        XMaterial *target =
            slot < count ? &m.materials[static_cast<std::size_t>(slot)] : &surplus;
        const int32_t status = XReadMaterialBodyFrom(&source_, target);
        XReleaseMaterialTexts(&surplus);
        if (slot < count) ++slot;
        if (status != kXOk) return status;
    }
}

}  // namespace

int32_t XReadFile(std::FILE *file, XModel *model) {
    Reader reader(file, model);
    return reader.ReadFile();
}

}  // namespace pmd
