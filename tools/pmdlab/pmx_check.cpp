/*
 * Walks a PMX model already in memory and lists what is broken in it or what some readers would
 * take differently; the model itself is only read. CheckPmx builds a Checker for one run, which
 * goes through the model section by section and then looks for repeated bone and morph names. The
 * section methods hand their values to shared helpers for indices and texts, and each finding ends
 * in one list through Add. The record name set last through At goes with the findings that follow,
 * so it has to be set before a record is checked. Whether a texture file exists is asked through a
 * callback, and TexturesBeside makes one that looks on disk.
 */
#include "tools/pmdlab/pmx_check.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/files.h"
#include "platform/sjis.h"
#include "pmx/pmx_text.h"
#include "tools/pmdlab/pmd_diff.h"

namespace pmdlab {

// Marks content that named readers refuse, cut short or read differently, such as U+0000 in a name
// or a toon kind other than 0 and 1.
const char kReaderLimit[] = "reader-limit";
// Given on top of any kWeightOnNoBone finding: an SDEF vertex on bones 3 and 3 has two valid
// indices and still gets this one.
const char kSdefBones[] = "sdef-bones";

namespace {

using namespace pmx;

std::string N(long long v) { return std::to_string(v); }

// Two digits at least, so a blank gives "0x20". The buffer takes five hex digits and the
// terminator; snprintf cuts anything longer.
std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// The shared toon images MMD brings itself; a model need not carry them.
bool IsSharedToonName(const std::string &path) {
    // The zero padding gives toon01.bmp to toon10.bmp. The whole path has to match, case included,
    // so a shared name behind a folder is looked up like any other texture.
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "toon%02d.bmp", n);
        if (path == name) return true;
    }
    return false;
}

// Holds references to the model and the callback, so both must outlive it. One object serves one
// Run, since Run gives its list away.
class Checker {
public:
    Checker(const Model &m, const TextureExists &exists) : m_(m), exists_(exists) {}

    // The order of the calls is the order of the findings. The move at the end is needed because
    // out_ is a member, which a plain return would copy.
    std::vector<PmdProblem> Run() {
        Header();
        Vertices();
        Faces();
        Textures();
        Materials();
        Bones();
        Morphs();
        Frames();
        Physics();
        Duplicates("bones", m_.bones);
        Duplicates("morphs", m_.morphs);
        return std::move(out_);
    }

private:
    // An index of -1 means the section itself or the file. The name is then left blank, as name_
    // may still hold that of an earlier record.
    void Add(const char *kind, const char *section, long index, const std::string &what) {
        out_.push_back(PmdProblem{kind, section, index, index >= 0 ? name_ : std::string(), what});
    }
    // The record the findings that follow are about.
    void At(const std::string &name) { name_ = name; }

    // An index of a signed kind: -1 is none (allowed when noneOk).
    bool In(int32_t index, std::size_t count) const {
        // With an empty table no index passes, not even 0.
        return index >= 0 && static_cast<std::size_t>(index) < count;
    }
    void Ref(const char *section, long at, const std::string &field, int32_t index, std::size_t count,
             const char *table, bool noneOk = true, const char *kind = kBadReference) {
        // Only -1 can stand for none; -2 is reported even where none is allowed. With 5 bones the
        // last good index is 4, and a parent of 5 gives "parent 5 of 5 bones".
        if (In(index, count) || (noneOk && index == -1)) return;
        Add(kind, section, at, field + " " + N(index) + " of " + N(static_cast<long long>(count)) + " " + table);
    }
    void VertexRef(const char *section, long at, const std::string &field, uint32_t index) {
        // Vertex indices are unsigned, so there is no -1 to let through.
        if (index < m_.vertices.size()) {
            // saba takes the largest value of a size as none.
            const uint8_t size = m_.header.vertexIndexSize;
            // The index names a real vertex here, so only the reader's limit is reported. With
            // one-byte indices this takes a model of 256 vertices, whose last one is 255. Wider
            // indices than two bytes are not tested.
            if ((size == 1 && index == 0xFF) || (size == 2 && index == 0xFFFF))
                Add(kReaderLimit, section, at, field + " " + N(index) + " reads as none in saba");
            return;
        }
        Add(kBadReference, section, at, field + " " + N(index) + " of " + N(static_cast<long long>(m_.vertices.size())) +
                             " vertices");
    }

    // Texts the readers cannot take whole.
    void Text(const char *section, long at, const char *field, const std::string &text) {
        // The search covers the string's full length, so a NUL in the middle is found along with
        // the text after it.
        if (m_.header.encoding == kUtf16 && text.find('\0') != std::string::npos)
            Add(kReaderLimit, section, at, std::string(field) + " holds U+0000: mmd-parser ends it there");
        std::size_t pos = 0;
        uint32_t cp = 0;
        // Stops at the first surrogate, so a text gets one such finding however many it holds.
        while (NextCodePoint(text.data(), text.size(), &pos, &cp)) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                Add(kReaderLimit, section, at, std::string(field) + " holds a lone UTF-16 surrogate: saba loses it");
                break;
            }
        }
    }
    template <class Record>
    void Names(const char *section, long at, const Record &r) {
        // Comes first so that the text findings, and whatever the caller checks next on this
        // record, carry its name.
        At(r.name);
        Text(section, at, "name", r.name);
        Text(section, at, "English name", r.nameEnglish);
    }

    void Header() {
        const pmx::Header &h = m_.header;
        if (h.magic4 != ' ') Add(kReaderLimit, "header", -1, "magic ends in " + Hex(h.magic4) + ": mmd-parser wants \"PMX \"");
        // A 2.1 file gets the version finding alone; its content is looked at only when the header
        // claims another version.
        if (h.version == kVersion21)
            Add(kReaderLimit, "header", -1, "version 2.1: mmd-parser and mmd_tools refuse it");
        else if (UsesVersion21(m_))
            Add(kReaderLimit, "header", -1, "a 2.0 file with 2.1 content (QDEF, 2.1 material flags, flip or impulse "
                              "morphs, joint types 1-5)");
        if (h.encoding == kUtf8) Add(kReaderLimit, "header", -1, "UTF-8 text: mmd-parser reads only UTF-16LE files");
        // extraGlobals holds only those past the first 8, so two entries are reported as 10
        // globals.
        if (!h.extraGlobals.empty())
            Add(kReaderLimit, "header", -1, N(8 + static_cast<long long>(h.extraGlobals.size())) +
                                  " globals: only babylon-mmd reads more than 8");
        if (!m_.trailing.empty())
            Add(kReaderLimit, "file", -1, N(static_cast<long long>(m_.trailing.size())) + " bytes after the last section");
        Text("header", -1, "model name", h.name);
        Text("header", -1, "English model name", h.nameEnglish);
        Text("header", -1, "comment", h.comment);
        Text("header", -1, "English comment", h.commentEnglish);
    }

    // A weighted slot must name a bone, so -1 is a finding too, under its own kind instead of
    // kBadReference.
    void Weight(long at, int slot, int32_t bone) {
        Ref("vertices", at, "bones[" + N(slot) + "]", bone, m_.bones.size(), "bones", false, kWeightOnNoBone);
    }

    void Vertices() {
        const std::size_t bones = m_.bones.size();
        for (std::size_t i = 0; i < m_.vertices.size(); ++i) {
            const Vertex &v = m_.vertices[i];
            const long at = static_cast<long>(i);
            // Vertices have no name, so their findings carry an index and a blank name.
            At(std::string());
            switch (v.deform) {
                case kBdef1: Weight(at, 0, v.bones[0]); break;
                case kBdef2:
                case kSdef:
                    Weight(at, 0, v.bones[0]);
                    Weight(at, 1, v.bones[1]);
                    // Written as a negated range so that NaN, which fails both comparisons, is
                    // reported as well. Only the first weight of the two-bone kinds is looked at.
                    if (!(v.weights[0] >= 0.0f && v.weights[0] <= 1.0f))
                        Add(kOutOfRange, "vertices", at, "weight " + ShownNumber(v.weights[0]) + " is not within 0 to 1");
                    // Bones 3 and -1 give two findings: one from Weight for the second slot and
                    // this one for the vertex.
                    if (v.deform == kSdef && (v.bones[0] == v.bones[1] || !In(v.bones[0], bones) ||
                                              !In(v.bones[1], bones)))
                        Add(kSdefBones, "vertices", at, "SDEF without two bones (bones " + N(v.bones[0]) + " and " +
                                                N(v.bones[1]) + ")");
                    break;
                // Takes every other deform kind as four weighted slots.
                default: {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k) {
                        sum += v.weights[k];
                        if (v.weights[k] < 0.0f)
                            Add(kOutOfRange, "vertices", at, "weights[" + N(k) + "] " + ShownNumber(v.weights[k]) + " is negative");
                        // An empty slot may name no bone.
                        if (v.weights[k] == 0.0f && v.bones[k] == -1) continue;
                        Weight(at, k, v.bones[k]);
                    }
                    // Rounding up to 0.001 is let through: weights adding up to 1.0005 pass, 0.9
                    // does not. The negated form catches a NaN sum. Weights 1.2 and -0.2 pass here
                    // but were reported above for the negative one.
                    if (!(std::fabs(sum - 1.0f) <= 1e-3f))
                        Add(kOutOfRange, "vertices", at, "weights add up to " + ShownNumber(sum) + ", not 1");
                }
            }
        }
    }

    void Faces() {
        const std::size_t count = m_.indices.size();
        At(std::string());
        if (count % 3 != 0) Add(kBadCount, "indices", -1, N(static_cast<long long>(count)) + " indices are no whole number of triangles");
        for (std::size_t i = 0; i < count; ++i) {
            // The finding's index is the place in the index list, not the triangle; place 7
            // belongs to triangle 2.
            if (m_.indices[i] >= m_.vertices.size())
                Add(kBadReference, "indices", static_cast<long>(i), "vertex " + N(m_.indices[i]) + " of " +
                                                         N(static_cast<long long>(m_.vertices.size())));
        }
        // Wider than the counts it adds, so many large materials do not overflow it.
        long long sum = 0;
        for (std::size_t i = 0; i < m_.materials.size(); ++i) {
            const int32_t n = m_.materials[i].indexCount;
            sum += n;
            At(m_.materials[i].name);
            if (n == 0) Add(kUnusedMaterial, "materials", static_cast<long>(i), "draws no faces");
            // The sign needs its own test, since -3 % 3 is 0. A count of 0 passes here and has
            // only the finding above.
            if (n < 0 || n % 3 != 0)
                Add(kBadCount, "materials", static_cast<long>(i), "index count " + N(n) + " is no whole number of triangles");
        }
        // Belongs to no single material, hence -1. Counts of 150 and 120 against 300 indices are
        // reported as 270 and 300.
        if (sum != static_cast<long long>(count))
            Add(kBadCount, "materials", -1, "index counts add up to " + N(sum) + ", the indices are " +
                                     N(static_cast<long long>(count)));
    }

    void Textures() {
        for (std::size_t i = 0; i < m_.textures.size(); ++i) {
            const std::string &path = m_.textures[i];
            // Faces leaves the last material's name set; without this a texture finding would
            // carry it.
            At(std::string());
            Text("textures", static_cast<long>(i), "path", path);
            // An empty callback turns the file lookup off, while the text check above still runs.
            // Empty paths and shared toons are not looked up.
            if (path.empty() || IsSharedToonName(path) || !exists_) continue;
            if (!exists_(path)) Add(kMissingFile, "textures", static_cast<long>(i), "file " + path + " is not there");
        }
    }

    void Materials() {
        const std::size_t textures = m_.textures.size();
        for (std::size_t i = 0; i < m_.materials.size(); ++i) {
            const Material &mat = m_.materials[i];
            const long at = static_cast<long>(i);
            Names("materials", at, mat);
            Text("materials", at, "memo", mat.memo);
            Ref("materials", at, "texture", mat.texture, textures, "textures");
            Ref("materials", at, "sphere texture", mat.sphereTexture, textures, "textures");
            if (mat.sphereMode > 3) Add(kOutOfRange, "materials", at, "sphere mode " + N(mat.sphereMode) + " is none of 0-3");
            // The kind decides what toon means: 1 makes it a shared toon number, anything else an
            // index into the textures. A toon of 10 is out of range with kind 1 but fine with kind
            // 0 and 11 textures.
            if (mat.toonKind == 1) {
                if (mat.toon > 9) Add(kOutOfRange, "materials", at, "shared toon " + N(mat.toon) + " is none of 0-9");
            } else {
                // An unknown kind is reported and then still checked as a texture index.
                if (mat.toonKind != 0)
                    Add(kReaderLimit, "materials", at, "toon kind " + N(mat.toonKind) + ": readers disagree (not 0 or 1)");
                Ref("materials", at, "toon", mat.toon, textures, "textures");
            }
        }
    }

    void Bones() {
        const std::size_t count = m_.bones.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Bone &b = m_.bones[i];
            const long at = static_cast<long>(i);
            Names("bones", at, b);
            Ref("bones", at, "parent", b.parent, count, "bones");
            // The flags say which fields count, so tail and inherit parent are checked only where
            // their flag is set.
            if (b.flags & kTailIsBone) Ref("bones", at, "tail", b.tailBone, count, "bones");
            if (b.flags & (kInheritRotation | kInheritTranslation))
                Ref("bones", at, "inherit parent", b.inheritParent, count, "bones");
            // Everything below in this loop is for IK bones, where target and links must each name
            // a real bone; -1 does not pass.
            if (!(b.flags & kIk)) continue;
            Ref("bones", at, "IK target", b.ikTarget, count, "bones", false);
            for (std::size_t k = 0; k < b.ikLinks.size(); ++k) {
                const IkLink &link = b.ikLinks[k];
                Ref("bones", at, "IK link " + N(static_cast<long long>(k)), link.bone, count, "bones", false);
                if (link.hasLimits > 1)
                    Add(kReaderLimit, "bones", at, "IK link " + N(static_cast<long long>(k)) + " limit flag " +
                                         N(link.hasLimits) + ": readers disagree (not 0 or 1)");
            }
        }
        // Every bone on a parent chain that comes back to itself (0 new,
        // 1 on this walk, 2 done): each bone is walked once.
        std::vector<uint8_t> state(count, 0);
        std::vector<std::size_t> walk;
        for (std::size_t start = 0; start < count; ++start) {
            walk.clear();
            int32_t at = static_cast<int32_t>(start);
            // Ends at a root, at a parent index that is no bone (reported above), or at a bone
            // visited before.
            while (In(at, count) && state[at] == 0) {
                state[at] = 1;
                walk.push_back(static_cast<std::size_t>(at));
                at = m_.bones[at].parent;
            }
            // State 1 can only come from this walk, as earlier ones were set to 2, so meeting it
            // closes a loop. With parents 0 to 1, 1 to 2 and 2 to 1, the walk from 0 comes back to
            // 1.
            if (In(at, count) && state[at] == 1) {
                int32_t c = at;
                // Goes once round the loop from the bone where it closed. In that example bones 1
                // and 2 are reported, but not 0, which only leads into it. The test comes last so
                // that a bone that is its own parent is reported once.
                do {
                    At(m_.bones[c].name);
                    Add(kBoneCycle, "bones", c, m_.bones[c].parent == c ? "is its own parent" : "is its own ancestor");
                    c = m_.bones[c].parent;
                } while (c != at);
            }
            // Without this a later walk that runs into these bones would take them for a loop of
            // its own and report them again.
            for (std::size_t w : walk) state[w] = 2;
        }
    }

    void Morphs() {
        for (std::size_t i = 0; i < m_.morphs.size(); ++i) {
            const Morph &mo = m_.morphs[i];
            const long at = static_cast<long>(i);
            Names("morphs", at, mo);
            if (mo.panel > 4) Add(kOutOfRange, "morphs", at, "panel " + N(mo.panel) + " is none of 0-4");
            // All the offset lists are checked whatever the morph's type; an empty one adds
            // nothing.
            for (const GroupOffset &o : mo.groups) Ref("morphs", at, "morph", o.morph, m_.morphs.size(), "morphs", false);
            for (const VertexOffset &o : mo.vertices) VertexRef("morphs", at, "vertex", o.vertex);
            for (const BoneOffset &o : mo.bones) Ref("morphs", at, "bone", o.bone, m_.bones.size(), "bones", false);
            for (const UvOffset &o : mo.uvs) VertexRef("morphs", at, "vertex", o.vertex);
            // The only offsets here that may hold -1, which in PMX means all materials.
            for (const MaterialOffset &o : mo.materials)
                Ref("morphs", at, "material", o.material, m_.materials.size(), "materials");
            for (const ImpulseOffset &o : mo.impulses)
                Ref("morphs", at, "rigid body", o.rigidBody, m_.rigidBodies.size(), "rigid bodies", false);
            // Relies on the UV types being numbered in a row: the distance from kUvMorph is the
            // number of the additional UV. A kUv2Morph in a file with one additional UV gives 2 >
            // 1 and is reported. Plain kUvMorph needs none and is left out.
            if (mo.type >= kUv1Morph && mo.type <= kUv4Morph && mo.type - kUvMorph > m_.header.additionalUvCount)
                Add(kBadReference, "morphs", at, "moves additional UV " + N(mo.type - kUvMorph) + ", the file has " +
                                      N(m_.header.additionalUvCount));
        }
    }

    void Frames() {
        for (std::size_t i = 0; i < m_.frames.size(); ++i) {
            const DisplayFrame &f = m_.frames[i];
            const long at = static_cast<long>(i);
            Names("displayFrames", at, f);
            for (std::size_t k = 0; k < f.elements.size(); ++k) {
                const FrameElement &e = f.elements[k];
                const std::string field = "element " + N(static_cast<long long>(k));
                if (e.target > 1)
                    Add(kReaderLimit, "displayFrames", at, field + " target " + N(e.target) + ": readers disagree (not 0 or 1)");
                // Any target but 0 is checked as a morph, so a target of 2 gets the finding above
                // and possibly one for its index.
                if (e.target == 0)
                    Ref("displayFrames", at, field + " bone", e.index, m_.bones.size(), "bones", false);
                else
                    Ref("displayFrames", at, field + " morph", e.index, m_.morphs.size(), "morphs", false);
            }
        }
    }

    void Physics() {
        for (std::size_t i = 0; i < m_.rigidBodies.size(); ++i) {
            const RigidBody &r = m_.rigidBodies[i];
            const long at = static_cast<long>(i);
            Names("rigidBodies", at, r);
            // A rigid body may be tied to no bone, so -1 passes, whereas a joint below needs both
            // of its bodies.
            Ref("rigidBodies", at, "bone", r.bone, m_.bones.size(), "bones");
            if (r.group > 15) Add(kOutOfRange, "rigidBodies", at, "group " + N(r.group) + " is none of 0-15");
            if (r.shape > 2) Add(kOutOfRange, "rigidBodies", at, "shape " + N(r.shape) + " is none of 0-2");
            if (r.mode > 2) Add(kOutOfRange, "rigidBodies", at, "mode " + N(r.mode) + " is none of 0-2");
        }
        const std::size_t bodies = m_.rigidBodies.size();
        for (std::size_t i = 0; i < m_.joints.size(); ++i) {
            const Joint &j = m_.joints[i];
            const long at = static_cast<long>(i);
            Names("joints", at, j);
            if (j.type > 5) Add(kOutOfRange, "joints", at, "type " + N(j.type) + " is none of 0-5");
            Ref("joints", at, "rigid body A", j.bodyA, bodies, "rigid bodies", false);
            Ref("joints", at, "rigid body B", j.bodyB, bodies, "rigid bodies", false);
        }
        for (std::size_t i = 0; i < m_.softBodies.size(); ++i) {
            const SoftBody &s = m_.softBodies[i];
            const long at = static_cast<long>(i);
            Names("softBodies", at, s);
            Ref("softBodies", at, "material", s.material, m_.materials.size(), "materials", false);
            // Anchors and pins have no names of their own; their findings go under the soft body's
            // index and name.
            for (const SoftAnchor &a : s.anchors) {
                Ref("softBodies", at, "anchor rigid body", a.rigidBody, bodies, "rigid bodies", false);
                VertexRef("softBodies", at, "anchor vertex", a.vertex);
            }
            for (uint32_t pin : s.pins) VertexRef("softBodies", at, "pin vertex", pin);
        }
    }

    // Motions and morph panels name bones and morphs: one name, one record.
    template <class Record>
    void Duplicates(const char *section, const std::vector<Record> &records) {
        std::map<std::string, std::size_t> seen;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Unnamed records are not taken as namesakes of each other.
            if (records[i].name.empty()) continue;
            // emplace keeps the entry already there, so later namesakes all point to the first.
            // For the names A, B, A, A, records 2 and 3 are each reported as having the name of
            // record 0.
            const auto found = seen.emplace(records[i].name, i);
            if (found.second) continue;
            At(records[i].name);
            Add(kDuplicateName, section, static_cast<long>(i),
                "has the name of " + std::string(section) + "[" + N(static_cast<long long>(found.first->second)) + "]");
        }
    }

    const Model &m_;
    const TextureExists &exists_;
    // Stays set until the next At, across methods too.
    std::string name_;
    std::vector<PmdProblem> out_;
};

bool IsAbsolute(const std::string &path) {
    // A drive letter counts by its colon alone, so both "C:\a.png" and "C:a.png" are absolute. The
    // size test keeps path[1] within the string.
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && path[1] == ':');
}

}  // namespace

// The temporary Checker lives until the return value is made, so its references to the arguments
// hold for the whole run. An empty list means that no check had a finding.
std::vector<PmdProblem> CheckPmx(const Model &model, const TextureExists &exists) {
    return Checker(model, exists).Run();
}

TextureExists TexturesBeside(const std::string &modelPath, const std::string &imagesFolder) {
    const std::size_t slash = modelPath.find_last_of("/\\");
    // Keeps the separator, so "models/a.pmx" gives "models/" and a texture path can be put
    // straight behind it. A bare file name gives an empty folder, and textures are then looked for
    // relative to the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : modelPath.substr(0, slash + 1);
    // Takes its path by value because the Windows branch replaces it.
    const auto there = [](std::string path) {
#ifdef _WIN32
        // Windows opens names in its code page; the model's are Unicode.
        const std::string local = platform::Utf8ToSjis(path);
        // An empty conversion result leaves the path as it was.
        if (!local.empty()) path = local;
#endif
        bool exists = false;
        // The call and the flag must both be true, so a lookup that fails counts as no file.
        return platform::NamesRegularFile(path.c_str(), &exists) && exists;
    };
    // Captures copies, since the returned function is used after this call and its local folder
    // are gone.
    return [folder, imagesFolder, there](const std::string &texture) {
        if (IsAbsolute(texture)) return there(texture);
        // The images folder is tried only when the file is not beside the model. It is joined
        // without a separator, so imagesFolder has to end in one.
        return there(folder + texture) || (!imagesFolder.empty() && there(imagesFolder + texture));
    };
}

}  // namespace pmdlab
