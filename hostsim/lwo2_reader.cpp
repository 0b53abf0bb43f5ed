/*
 * Turns the bytes of an LWO2 file into a new Object and hands it to the scene as the last step.
 * ReadForm checks the header and loads the FORM into memory; LoadLwo2 then walks its chunks in
 * file order with nested Reader cursors that share those bytes. Chunks name earlier records by
 * number, so the current tag, point and polygon lists tie them together: points have to come
 * before the polygons that use them, and tags before PTAG. Image blocks are set aside and resolved
 * after the walk, when clips and vertex maps are known wherever they stood. Records are charged to
 * one DecodeBudget, and going over it ends the walk.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

#include "host/lwtxtr.h"
#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace hostsim {
namespace {

// A bounded big-endian cursor: reads past the end give zeros and mark it bad.
class Reader {
public:
    // Borrows the bytes without owning them: the buffer has to outlive this reader and the
    // sub-readers made from its pos().
    Reader(const uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    bool done() const { return p_ >= end_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    const uint8_t *pos() const { return p_; }
    uint8_t U1() { return Need(1) ? *p_++ : 0; }
    uint16_t U2() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p_[0] << 8 | p_[1]);
        p_ += 2;
        return v;
    }
    uint32_t U4() {
        if (!Need(4)) return 0;
        uint32_t v = static_cast<uint32_t>(p_[0]) << 24 | p_[1] << 16 | p_[2] << 8 | p_[3];
        p_ += 4;
        return v;
    }
    // The value is assembled as an integer first, so the file's byte order is already resolved
    // when its bits are copied into the float.
    float F4() {
        uint32_t v = U4();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // An index takes two bytes, or four when the first byte is 0xFF, whose low 24 bits then count.
    // 00 05 gives 5, and FF 01 00 00 gives 65536.
    uint32_t Vx() {
        if (!Need(2)) return 0;
        if (p_[0] == 0xFF) return U4() & 0x00FFFFFFu;
        return U2();
    }
    std::string S0() {
        const uint8_t *start = p_;
        while (p_ < end_ && *p_) ++p_;
        // Text without its terminator counts as a failed read: the result is empty and the reader
        // turns bad, not a partial string.
        if (p_ >= end_) {
            ok_ = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char *>(start), p_ - start);
        ++p_;
        // Text and terminator together fill an even number of bytes. "ab" takes 3 with its zero,
        // so one pad byte is skipped; "abc" takes 4 and needs none.
        if ((s.size() + 1) & 1) Skip(1);
        return s;
    }
    // The length is compared with what is left before the pointer moves, so p_ stays within end_
    // and left() cannot wrap.
    void Skip(std::size_t n) {
        if (n > left()) {
            ok_ = false;
            p_ = end_;
        } else {
            p_ += n;
        }
    }

private:
    // A failed read also moves to the end, so done() becomes true and loops that test only done()
    // or left() stop as well.
    bool Need(std::size_t n) {
        if (left() >= n) return true;
        ok_ = false;
        p_ = end_;
        return false;
    }
    const uint8_t *p_;
    const uint8_t *end_;
    bool ok_ = true;
};

// Bytes of the sub-chunks of a SURF that are not image blocks, for the
// shared surface parser; image blocks are read here, with the file's clips.
struct PendingImageBlock {
    // Not owned. It is used after the chunk walk, so a surface has to stay at its address while
    // later ones are added to the object.
    Surface *surface;
    // Empty until a CHAN with a known channel is read; a block that ends with it empty is dropped.
    std::string channel;
    uint8_t ordinal;
    bool enabled;
    int projection;
    // The number a CLIP chunk gives itself, not its position among the clips.
    uint32_t clip;
    std::string vmapName;
};

// An image file name of the object file as a path to open: the neutral form
// "C:dir/file.png" made native, a relative name taken from the object's folder.
std::string ImagePath(const std::string &name, const std::string &objectPath) {
    std::string path;
    const std::size_t colon = name.find(':');
    bool device = colon != std::string::npos && colon > 0;
    // Only letters and digits before the colon make a device name. With anything else there, the
    // name is treated as a rooted or relative path.
    for (std::size_t i = 0; device && i < colon; ++i)
        device = std::isalnum(static_cast<unsigned char>(name[i])) != 0;
    if (device) {
        path = name.substr(0, colon + 1);
        // Puts in the separator the neutral form leaves out: "C:dir/a.png" becomes "C:/dir/a.png",
        // while "C:/dir/a.png" keeps its single slash.
        if (colon + 1 < name.size() && name[colon + 1] != '/' && name[colon + 1] != '\\') path += '/';
        path += name.substr(colon + 1);
    } else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        path = name;
    } else {
        path = objectPath.substr(0, FolderLength(objectPath)) + name;
    }
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Reads one IMAP block into a pending record. The first sub-chunk is taken as the header whatever
// its id, so the caller checks for IMAP beforehand. Nothing is looked up here, because the clip or
// vertex map may come later in the file.
void ReadImageBlock(Reader block, Surface *surface, std::vector<PendingImageBlock> *pending) {
    PendingImageBlock image{surface, std::string(), 0x80, true, 0, 0, std::string()};
    bool first = true;
    while (!block.done() && block.ok()) {
        const uint32_t id = block.U4();
        const uint16_t n = block.U2();
        // A sub-chunk longer than the block discards the whole block, whereas the same in the
        // header below ends only the header.
        if (n > block.left()) return;
        // The sub-reader is made before the skip, so the contents of a last sub-chunk are still
        // read when its pad byte is absent and the skip marks the block bad.
        Reader sub(block.pos(), n);
        block.Skip(n + (n & 1));
        if (first) {  // IMAP header: ordinal, then its own sub-chunks
            first = false;
            const std::string ordinal = sub.S0();
            // Only the first byte of the ordinal text is kept, and an empty text falls back to
            // 0x80.
            image.ordinal = ordinal.empty() ? 0x80 : static_cast<uint8_t>(ordinal[0]);
            while (!sub.done() && sub.ok()) {
                const uint32_t hid = sub.U4();
                const uint16_t hn = sub.U2();
                if (hn > sub.left()) break;
                Reader h(sub.pos(), hn);
                sub.Skip(hn + (hn & 1));
                if (hid == LWID_('C', 'H', 'A', 'N')) {
                    // An unknown channel gives null and leaves the name empty, which drops the
                    // block at the end.
                    if (const char *name = SurfaceChannelName(h.U4())) image.channel = name;
                } else if (hid == LWID_('E', 'N', 'A', 'B')) {
                    image.enabled = h.U2() != 0;
                }
            }
            continue;
        }
        if (id == LWID_('P', 'R', 'O', 'J')) image.projection = sub.U2();
        else if (id == LWID_('I', 'M', 'A', 'G')) image.clip = sub.Vx();
        else if (id == LWID_('V', 'M', 'A', 'P')) image.vmapName = sub.S0();
    }
    // A block for a channel the surfaces do not keep is not a colour texture.
    if (!image.channel.empty()) pending->push_back(image);
}

// What the object holds once decoded, against what the file may hold (see
// LoadLwo2). Each record is charged before it is made, at about its size in
// memory; a tag text as often as polygons carry it.
class DecodeBudget {
public:
    // A file of 1,000 bytes may decode to 64,000 + 1,048,576 = 1,112,576 bytes; the fixed part
    // lets small files through whose records are larger in memory than on disk.
    explicit DecodeBudget(uint64_t fileSize)
        : limit_(fileSize * kLwo2DecodedMultiple + kLwo2DecodedSlack) {}
    // Once over, each later call is refused too, however small. Callers can therefore just break
    // out of their own loop and leave the report to the check after the walk.
    bool Take(uint64_t bytes) {
        used_ += bytes;
        if (used_ > limit_) over_ = true;
        return !over_;
    }
    bool over() const { return over_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
    bool over_ = false;
};

// Charges, in bytes: a node of a standard map or list with its bookkeeping.
constexpr uint64_t kNodeBytes = 64;

}  // namespace

namespace {

// The FORM of an object file, read no further than the file and its FORM
// size say: the header is checked first, so a stream that never ends (a
// device, a pipe) or a file of something else is never read whole.
bool ReadForm(const std::string &path, std::vector<uint8_t> *bytes, std::string *error) {
    // Opening a pipe would wait for a writer: the kind is asked first.
    bool exists = false;
    if (!platform::NamesRegularFile(path.c_str(), &exists)) {
        *error = exists ? path + ": not a regular file" : "cannot open " + path;
        return false;
    }
    std::FILE *f = OpenHostFile(path, "rb");
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    // Closes the file on each return below, the failing ones included.
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    uint64_t size = 0;
    // The path was checked before opening and could name something else by now, so the open file
    // is checked again. The size is taken before the first read and so includes the header.
    if (!platform::IsRegularFile(f) || !platform::RemainingBytes(f, &size)) {
        *error = path + ": not a regular file";
        return false;
    }
    uint8_t header[12] = {0};
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    // Fewer than 12 bytes make the missing fields read as zero, which fails one of the two id
    // checks. Past them got is 12, and LoadLwo2 relies on that when it steps over 12 bytes.
    Reader head(header, got);
    if (head.U4() != LWID_('F', 'O', 'R', 'M')) {
        *error = path + ": not an IFF file";
        return false;
    }
    // The size leaves out the "FORM" id and itself: 100 means 108 bytes from the start of the
    // file. The sum is made in 64 bits so that a size near the 32-bit limit does not wrap.
    const uint32_t formSize = head.U4();
    if (head.U4() != LWID_('L', 'W', 'O', '2')) {
        *error = path + ": not an LWO2 object";
        return false;
    }
    // A FORM size beyond the file (or short of its own type) is taken as
    // the file's end.
    uint64_t want = formSize >= 4 ? static_cast<uint64_t>(formSize) + 8 : size;
    if (want > size) want = size;
    if (want < got) want = got;
    try {
        bytes->assign(header, header + got);
        bytes->resize(static_cast<std::size_t>(want));
    } catch (const std::exception &) {  // bad_alloc, or a length no vector takes
        *error = path + ": out of memory for " + std::to_string(want) + " bytes";
        return false;
    }
    const std::size_t rest = bytes->size() - got;
    if (rest > 0 && std::fread(bytes->data() + got, 1, rest, f) != rest) {
        *error = path + ": cannot read it whole";
        return false;
    }
    return true;
}

}  // namespace

bool LoadLwo2(Scene &scene, const std::string &path, std::string *error) {
    std::vector<uint8_t> bytes;
    if (!ReadForm(path, &bytes, error)) return false;
    // ReadForm succeeds only with at least 12 bytes, so the subtraction cannot wrap.
    Reader form(bytes.data() + 12, bytes.size() - 12);  // after "FORM", its size and "LWO2"

    auto object = std::make_unique<Object>();
    object->filename = path;
    object->userName = FileNameOf(path);
    const std::size_t dot = object->userName.rfind('.');
    // "chair.lwo" becomes "chair", while a name whose only dot comes first, such as ".lwo", is
    // kept whole.
    if (dot != std::string::npos && dot > 0) object->userName.resize(dot);
    object->refName = object->userName;

    // Each text once, whatever number of polygons name it.
    std::vector<std::shared_ptr<const std::string>> tags;
    // Based on the bytes read, which a small FORM size can make fewer than the file holds.
    DecodeBudget budget(bytes.size());
    std::map<uint32_t, std::string> clipPaths;
    std::vector<PendingImageBlock> imageBlocks;
    // Stays 0 until a LAYR chunk sets it, matching the layer ensureLayer makes for files whose
    // geometry comes without one.
    int layerIndex = 0;
    bool layerSeen = false;
    std::vector<Point *> points;      // the layer's latest PNTS
    std::vector<Polygon *> polygons;  // the latest POLS

    while (!form.done() && form.ok() && !budget.over()) {
        const uint32_t id = form.U4();
        const uint32_t size = form.U4();
        if (!form.ok() || size > form.left()) {
            *error = path + ": a chunk runs past the end of the file";
            return false;
        }
        // Damage inside a chunk marks only c bad: the rest of that chunk is dropped, what it
        // already gave stays, and the walk goes on.
        Reader c(form.pos(), size);
        // Chunks start on even offsets, so one of 5 bytes takes 6. A last odd chunk without its
        // pad byte is accepted.
        form.Skip(size + ((size & 1) && form.left() > size ? 1 : 0));
        auto ensureLayer = [&]() {
            if (!layerSeen) {
                layerSeen = true;
                object->LayerAt(0);
            }
        };
        switch (id) {
            case LWID_('T', 'A', 'G', 'S'):
                while (!c.done() && c.ok()) {
                    auto text = std::make_shared<const std::string>(c.S0());
                    if (!budget.Take(text->size() + sizeof(std::string) + kNodeBytes)) break;
                    tags.push_back(std::move(text));
                }
                break;
            case LWID_('L', 'A', 'Y', 'R'): {
                // The chunk size is added to cover the layer's name, whose length is not known
                // yet.
                if (!budget.Take(sizeof(Layer) + kNodeBytes + size)) break;
                layerSeen = true;
                layerIndex = c.U2();
                // The layer flags are read only to reach the pivot behind them.
                c.U2();
                // A braced list is evaluated left to right, so the three reads come out in x, y, z
                // order; as function arguments they would have no such guarantee.
                float pivot[3] = {c.F4(), c.F4(), c.F4()};
                const std::string name = c.S0();
                Layer &layer = object->LayerAt(layerIndex);
                layer.name = name;
                layer.hasName = true;
                std::memcpy(layer.pivot, pivot, sizeof pivot);
                // The parent is optional at the end of the chunk, and 0xFFFF stands for no parent.
                if (c.left() >= 2) {
                    const uint16_t parent = c.U2();
                    layer.parent = parent == 0xFFFF ? -1 : parent;
                }
                // Point and polygon numbers start again with each layer; old entries would let a
                // later chunk reach into the layer before.
                points.clear();
                polygons.clear();
                break;
            }
            case LWID_('P', 'N', 'T', 'S'):
                ensureLayer();
                points.clear();
                // A tail shorter than one point is ignored, and the length is tested first so that
                // it is not charged.
                while (c.left() >= 12 && budget.Take(sizeof(Point) + 2 * sizeof(Point *))) {
                    float pos[3] = {c.F4(), c.F4(), c.F4()};
                    points.push_back(object->AddPoint(layerIndex, pos));
                }
                break;
            case LWID_('V', 'M', 'A', 'P'):
            case LWID_('V', 'M', 'A', 'D'): {
                const bool perPolygon = id == LWID_('V', 'M', 'A', 'D');
                const LWID type = c.U4();
                const int dim = c.U2();
                const std::string name = c.S0();
                // Leaves the chunk unread when its header is cut short or an entry would have more
                // than 16 values, which also bounds the vector made per entry.
                if (!c.ok() || dim > 16 || !budget.Take(sizeof(VMap) + 2 * kNodeBytes + name.size())) break;
                VMap *map = object->GetVMap(type, name, dim);
                if (map->dim != dim) break;  // another layer gave it another size
                // With a 24-byte vector, a two-value VMAP entry costs 8 + 24 + 64 = 96 bytes, and
                // a VMAD entry 160.
                const uint64_t entryBytes = dim * sizeof(float) + sizeof(std::vector<float>) +
                                            (perPolygon ? 2 * kNodeBytes : kNodeBytes);
                while (!c.done() && c.ok() && budget.Take(entryBytes)) {
                    const uint32_t point = c.Vx();
                    const uint32_t poly = perPolygon ? c.Vx() : 0;
                    std::vector<float> values(dim);
                    for (float &v : values) v = c.F4();
                    // Tested only after the values are read, so an entry with an unknown point is
                    // skipped with the reader in step. An entry cut short is dropped, not stored
                    // with zeros.
                    if (!c.ok() || point >= points.size()) continue;
                    if (!perPolygon) {
                        map->values[points[point]] = values;
                    } else if (poly < polygons.size() && polygons[poly]) {
                        // Only for a corner of that polygon.
                        const auto &corners = polygons[poly]->points;
                        if (std::find(corners.begin(), corners.end(), points[point]) != corners.end())
                            map->polyValues[{polygons[poly], points[point]}] = values;
                    }
                }
                break;
            }
            case LWID_('P', 'O', 'L', 'S'): {
                ensureLayer();
                const LWID type = c.U4();
                polygons.clear();
                while (!c.done() && c.ok()) {
                    // The low ten bits hold the point count. A head of 0x1003 means 3 points for a
                    // face, but 0x003 + 0x400 = 1027 for a curve, whose count can reach 16383.
                    const uint16_t head = c.U2();
                    // Curves take the top four flag bits as more count bits.
                    const int count = type == LWID_('C', 'U', 'R', 'V')
                                          ? (head & 0x3FF) | ((head & 0xF000) >> 2)
                                          : head & 0x3FF;
                    // Points beyond four are charged on top of the record, before the corner list
                    // is filled.
                    if (!budget.Take(sizeof(Polygon) + 2 * sizeof(Polygon *) +
                                     (count > 4 ? count * sizeof(Point *) : 0)))
                        break;
                    std::vector<Point *> corners;
                    bool valid = count > 0;
                    // Goes on after an unknown point, since the remaining indices have to be
                    // consumed for the next polygon to start in the right place.
                    for (int k = 0; k < count; ++k) {
                        const uint32_t v = c.Vx();
                        if (v < points.size()) corners.push_back(points[v]);
                        else valid = false;
                    }
                    // A polygon cut off by the end of the chunk gets no number, unlike a complete
                    // but invalid one.
                    if (!c.ok()) break;
                    // Keep the numbering of later PTAGs even for a bad polygon.
                    polygons.push_back(valid ? object->AddPolygon(layerIndex, type, corners) : nullptr);
                }
                break;
            }
            case LWID_('P', 'T', 'A', 'G'): {
                const LWID type = c.U4();
                while (!c.done() && c.ok()) {
                    const uint32_t poly = c.Vx();
                    const uint16_t tag = c.U2();
                    // The null test skips the places kept for bad polygons. Both numbers are
                    // already read, so the next pair is unaffected.
                    if (!c.ok() || poly >= polygons.size() || !polygons[poly] || tag >= tags.size()) continue;
                    // Held once, but each polygon's text is read on its own by
                    // whatever works on the object: charged per polygon.
                    if (!budget.Take(sizeof(TagText) + kNodeBytes + tags[tag]->size())) break;
                    polygons[poly]->tags[type] = TagText::Shared(tags[tag]);
                }
                break;
            }
            case LWID_('C', 'L', 'I', 'P'): {
                if (!budget.Take(kNodeBytes + size)) break;
                const uint32_t index = c.U4();
                while (!c.done() && c.ok()) {
                    const uint32_t sid = c.U4();
                    const uint16_t sn = c.U2();
                    if (sn > c.left()) break;
                    Reader sub(c.pos(), sn);
                    c.Skip(sn + (sn & 1));
                    // Only still images give a path. A clip of another kind gets no entry here,
                    // and a texture that uses it ends up without an image.
                    if (sid == LWID_('S', 'T', 'I', 'L')) clipPaths[index] = sub.S0();
                }
                break;
            }
            case LWID_('S', 'U', 'R', 'F'): {
                // The chunk's bytes are copied once and parsed into values.
                if (!budget.Take(sizeof(Surface) + 4 * uint64_t{size} + kNodeBytes)) break;
                const std::string name = c.S0();
                c.S0();  // source surface
                if (!c.ok()) break;
                // A second SURF chunk of the same name adds to the existing surface and does not
                // make another.
                Surface *surface = object->FindSurface(name);
                if (!surface) surface = object->AddSurface(name);
                // Image blocks here; everything else through the shared parser.
                std::vector<uint8_t> rest;
                while (!c.done() && c.ok()) {
                    const uint8_t *start = c.pos();
                    const uint32_t sid = c.U4();
                    const uint16_t sn = c.U2();
                    if (sn > c.left()) break;
                    const uint8_t *data = c.pos();
                    c.Skip(sn + ((sn & 1) && c.left() > sn ? 1 : 0));
                    // The length test comes first so that the comparison stays inside the
                    // sub-chunk. Blocks of other kinds go to the shared parser.
                    if (sid == LWID_('B', 'L', 'O', 'K') && sn >= 4 &&
                        std::memcmp(data, "IMAP", 4) == 0) {
                        if (!budget.Take(sizeof(TextureLayer) + sizeof(Image) + 4 * kNodeBytes + sn)) break;
                        ReadImageBlock(Reader(data, sn), surface, &imageBlocks);
                    } else if (sid == LWID_('V', 'C', 'O', 'L')) {
                        Reader vcol(data, sn);
                        // The intensity and its envelope index are read only to reach the map type
                        // and name.
                        vcol.F4(), vcol.Vx();
                        surface->colorVMapType = vcol.U4();
                        surface->colorVMapName = vcol.S0();
                    } else {
                        rest.insert(rest.end(), start, data + sn + (sn & 1 ? 1 : 0));
                    }
                }
                // The collected sub-chunks go over in one run with their headers, in file order;
                // image blocks and VCOL are not among them.
                ApplySurfaceChunks(*surface, rest.data(), rest.size());
                break;
            }
            default:
                break;  // BBOX, DESC, VMPA, ENVL, ...: nothing to keep
        }
    }
    // A refused charge only breaks out of the inner loop or the switch, so this is where it
    // becomes an error. The scene has not been touched yet.
    if (budget.over()) {
        *error = path + ": it would decode to more than " + std::to_string(kLwo2DecodedMultiple) +
                 " times its own size";
        return false;
    }
    if (!form.ok()) {
        *error = path + ": truncated";
        return false;
    }

    // One Image per clip number, so blocks that name the same clip share it.
    std::map<uint32_t, Image *> clipImages;
    for (const PendingImageBlock &block : imageBlocks) {
        auto layer = std::make_unique<TextureLayer>();
        layer->type = TLT_IMAGE;
        layer->enabled = block.enabled;
        layer->ordinal = block.ordinal;
        layer->projection = block.projection;
        layer->vmapName = block.vmapName;
        // Looked up only now, so a map that follows the surface in the file is found too.
        if (!block.vmapName.empty()) layer->vmap = object->FindVMap(LWVMAP_TXUV, block.vmapName);
        auto clip = clipPaths.find(block.clip);
        if (clipImages.count(block.clip)) {
            layer->image = clipImages[block.clip];
        } else if (clip != clipPaths.end()) {
            auto image = std::make_unique<Image>();
            image->path = ImagePath(clip->second, path);
            image->name = FileNameOf(image->path);
            const std::size_t drive = image->name.find(':');  // "C:name.png"
            if (drive != std::string::npos) image->name.erase(0, drive + 1);
            // The index is the place the image is about to take, so it has to be read before the
            // push_back below.
            image->index = scene.images.size();
            // The raw pointers are taken before ownership moves to the scene. They stay valid when
            // the list grows, because it holds pointers to the images.
            layer->image = image.get();
            clipImages[block.clip] = image.get();
            scene.images.push_back(std::move(image));
        }
        block.surface->TextureOf(block.channel, true)->InsertByOrdinal(std::move(layer));
    }

    // Ownership passes to the scene here, after the last point at which the file can be refused.
    scene.AddObject(std::move(object));
    return true;
}

}  // namespace hostsim
