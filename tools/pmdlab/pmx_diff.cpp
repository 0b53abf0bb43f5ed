/*
 * Compares two models position by position and collects a PmdDifference for each mismatch it
 * finds. Differ::Run walks the header and then the sections in a fixed order; List and SubList
 * pair up records by index and hand each pair to a callback, which compares the fields through
 * Same or Floats. Same picks its comparison by type and passes mismatches to Add, which stamps
 * them with section_, so section_ has to be set before any field is compared. The exact flag
 * brings in the layout fields and makes floats compare by their bits.
 */
#include "tools/pmdlab/pmx_diff.h"

#include <cstdio>
#include <cstring>

namespace pmdlab {
namespace {

using namespace pmx;

// Makes a text value readable on one line: a tab becomes \x09, a line feed \n, and quotes and
// backslashes get a backslash in front, so a real line feed cannot be mistaken for a backslash
// followed by n. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 text legible.
std::string Quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The test above is on the unsigned value because, where char is signed, bytes from
            // 0x80 up are negative and would count as control characters. The buffer needs five
            // bytes: four characters and the closing zero.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Holds the state of one comparison. It keeps references to the models, not copies, so both must
// outlive it, and Run moves the results out, so an object serves for one run.
class Differ {
public:
    Differ(const Model &a, const Model &b, bool exact) : a_(a), b_(b), exact_(exact) {}

    // The order of the calls is the order of the differences in the result: header, sections, then
    // the file-level entries of an exact comparison.
    std::vector<PmdDifference> Run() {
        Header();
        Vertices();
        // The index reported is the place in the flat index list, not the triangle: a difference
        // at 7 is in triangle 2 (7 / 3), at its second corner.
        List("indices", a_.indices, b_.indices, [&](long i, uint32_t x, uint32_t y) { Same(i, "vertex", x, y); });
        List("textures", a_.textures, b_.textures,
             [&](long i, const std::string &x, const std::string &y) { Same(i, "path", x, y); });
        List("materials", a_.materials, b_.materials, [&](long i, const Material &x, const Material &y) { Mat(i, x, y); });
        List("bones", a_.bones, b_.bones, [&](long i, const Bone &x, const Bone &y) { Bones(i, x, y); });
        List("morphs", a_.morphs, b_.morphs, [&](long i, const Morph &x, const Morph &y) { Morphs(i, x, y); });
        List("displayFrames", a_.frames, b_.frames, [&](long i, const DisplayFrame &x, const DisplayFrame &y) {
            NamesOf(i, x, y);
            Same(i, "special", x.special, y.special);
            SubList(i, "elements", x.elements, y.elements, [&](const std::string &f, const FrameElement &p, const FrameElement &q) {
                Same(i, f + ".target", p.target, q.target);
                Same(i, f + ".index", p.index, q.index);
            });
        });
        List("rigidBodies", a_.rigidBodies, b_.rigidBodies, [&](long i, const RigidBody &x, const RigidBody &y) { Body(i, x, y); });
        List("joints", a_.joints, b_.joints, [&](long i, const Joint &x, const Joint &y) { Joints(i, x, y); });
        List("softBodies", a_.softBodies, b_.softBodies, [&](long i, const SoftBody &x, const SoftBody &y) { Soft(i, x, y); });
        if (exact_) {
            // No List call sets the section for these entries, so it is set by hand; otherwise
            // they would be filed under softBodies.
            section_ = "file";
            // A file without the section and one with a count of zero both give an empty list, so
            // only this flag tells them apart.
            Same(-1, "soft body section", a_.softBodySection, b_.softBodySection);
            Same(-1, "bytes after the last section", a_.trailing.size(), b_.trailing.size());
            // A difference in length is already reported above. For equal lengths one entry stands
            // for the whole block, and its values say only that the bytes differ.
            if (a_.trailing.size() == b_.trailing.size() && a_.trailing != b_.trailing)
                Add(-1, "bytes after the last section", "other bytes", "other bytes");
        }
        return std::move(out_);
    }

private:
    // index is the record's place in its section, or -1 for what belongs to the section as a
    // whole, such as its count.
    void Add(long index, const std::string &field, const std::string &a, const std::string &b) {
        out_.push_back(PmdDifference{section_, index, field, a, b});
    }

    // This overload and the float one are not templates, so they win over the template below when
    // the argument types match exactly. The raw texts are compared; quoting is only for the
    // report.
    void Same(long i, const std::string &field, const std::string &x, const std::string &y) {
        if (x != y) Add(i, field, Quoted(x), Quoted(y));
    }
    void Same(long i, const std::string &field, float x, float y) {
        uint32_t bx, by;
        std::memcpy(&bx, &x, 4);
        std::memcpy(&by, &y, 4);
        // By bits, 0 and -0 differ and two NaNs are equal only with the same payload. By value, 0
        // equals -0, and x != x, true only for NaN, lets any two NaNs match. Neither way has a
        // tolerance, so a change in the last bit of an ordinary number is reported.
        const bool equal = exact_ ? bx == by : (x == y || (x != x && y != y));
        if (!equal) Add(i, field, ShownNumber(x), ShownNumber(y));
    }
    // For the integer fields. Both arguments must have the same type for T to be deduced, and
    // std::to_string shows one-byte fields as numbers rather than characters.
    template <class T>
    void Same(long i, const std::string &field, T x, T y) {
        if (x != y) Add(i, field, std::to_string(x), std::to_string(y));
    }
    // Compares n floats one by one, so each differing component gets its own entry: a moved y
    // coordinate shows as position[1] alone. Both pointers must have n readable values.
    void Floats(long i, const std::string &field, const float *x, const float *y, int n) {
        for (int k = 0; k < n; ++k) Same(i, field + "[" + std::to_string(k) + "]", x[k], y[k]);
    }
    // Works for any record type with name and nameEnglish members.
    template <class Record>
    void NamesOf(long i, const Record &x, const Record &y) {
        Same(i, "name", x.name, y.name);
        Same(i, "English name", x.nameEnglish, y.nameEnglish);
    }

    // A section: its count, then the records both have.
    template <class T, class Each>
    void List(const char *section, const std::vector<T> &x, const std::vector<T> &y, Each each) {
        section_ = section;
        // Records beyond the shorter list show only in this count. With 10 bones against 12, the
        // entry says 10 and 12, and then bones 0 to 9 are compared. Pairing is by place, so one
        // record inserted in the middle can make all those after it differ.
        Same(-1, "count", x.size(), y.size());
        const std::size_t n = x.size() < y.size() ? x.size() : y.size();
        for (std::size_t k = 0; k < n; ++k) each(static_cast<long>(k), x[k], y[k]);
    }
    // A list inside record i.
    template <class T, class Each>
    void SubList(long i, const std::string &name, const std::vector<T> &x, const std::vector<T> &y, Each each) {
        // Like List, but section_ and i stay those of the outer record; the inner place goes into
        // the field name instead. The callback gets a prefix such as offsets[3] and appends its
        // own member, giving offsets[3].ratio.
        Same(i, name + " count", x.size(), y.size());
        const std::size_t n = x.size() < y.size() ? x.size() : y.size();
        for (std::size_t k = 0; k < n; ++k) each(name + "[" + std::to_string(k) + "]", x[k], y[k]);
    }

    void Header() {
        section_ = "header";
        const pmx::Header &x = a_.header, &y = b_.header;
        Same(-1, "version", x.version, y.version);
        // These fields describe how the file is laid out and not what the model holds, so the same
        // model saved with other index sizes or another encoding matches unless exact is set.
        if (exact_) {
            Same(-1, "magic byte 4", x.magic4, y.magic4);
            Same(-1, "encoding", x.encoding, y.encoding);
            Same(-1, "vertex index size", x.vertexIndexSize, y.vertexIndexSize);
            Same(-1, "texture index size", x.textureIndexSize, y.textureIndexSize);
            Same(-1, "material index size", x.materialIndexSize, y.materialIndexSize);
            Same(-1, "bone index size", x.boneIndexSize, y.boneIndexSize);
            Same(-1, "morph index size", x.morphIndexSize, y.morphIndexSize);
            Same(-1, "rigid body index size", x.rigidBodyIndexSize, y.rigidBodyIndexSize);
            // The first eight globals have fields of their own and extraGlobals holds the rest, so
            // 8 is added to show the full number: two extras against none reads as 10 and 8.
            Same(-1, "globals", x.extraGlobals.size() + 8, y.extraGlobals.size() + 8);
            if (x.extraGlobals.size() == y.extraGlobals.size() && x.extraGlobals != y.extraGlobals)
                Add(-1, "globals past 8", "other bytes", "other bytes");
        }
        // Vertices compares only the additional UVs both models have, so this entry is what
        // reports a differing number of them.
        Same(-1, "additional UVs", x.additionalUvCount, y.additionalUvCount);
        Same(-1, "model name", x.name, y.name);
        Same(-1, "English model name", x.nameEnglish, y.nameEnglish);
        Same(-1, "comment", x.comment, y.comment);
        Same(-1, "English comment", x.commentEnglish, y.commentEnglish);
    }

    // How many bone slots a weight type uses: one for BDEF1, four for BDEF4 and QDEF, two for
    // everything else.
    static int UsedBones(uint8_t deform) { return deform == kBdef1 ? 1 : deform == kBdef4 || deform == kQdef ? 4 : 2; }

    void Vertices() {
        // The smaller count bounds the loop below, so AdditionalUv is not asked for a set that one
        // of the models lacks.
        const unsigned uvs = a_.header.additionalUvCount < b_.header.additionalUvCount ? a_.header.additionalUvCount
                                                                                       : b_.header.additionalUvCount;
        List("vertices", a_.vertices, b_.vertices, [&](long i, const Vertex &x, const Vertex &y) {
            Floats(i, "position", x.position, y.position, 3);
            Floats(i, "normal", x.normal, y.normal, 3);
            Floats(i, "uv", x.uv, y.uv, 2);
            for (unsigned u = 0; u < uvs; ++u)
                Floats(i, "additional UV" + std::to_string(u + 1), AdditionalUv(a_, i, u), AdditionalUv(b_, i, u), 4);
            Same(i, "weight type", x.deform, y.deform);
            // Only slots that both weight types use are compared. For BDEF1 against BDEF4 that is
            // bones[0] alone; the change of type has its own entry.
            const int bones = UsedBones(x.deform) < UsedBones(y.deform) ? UsedBones(x.deform) : UsedBones(y.deform);
            for (int k = 0; k < bones; ++k) Same(i, "bones[" + std::to_string(k) + "]", x.bones[k], y.bones[k]);
            // BDEF1 has no stored weight, its one bone taking all of it. The two-bone types store
            // just the first weight, the second being the rest up to 1, so one value is compared
            // unless both sides use four bones.
            if (x.deform != kBdef1 && y.deform != kBdef1) Floats(i, "weights", x.weights, y.weights, bones == 4 ? 4 : 1);
            // sdef runs parallel to the vertices and is indexed by vertex number, so when it is
            // not empty it must reach as far as the vertices do. The emptiness test covers a model
            // that has SDEF vertices but no such list.
            if (x.deform == kSdef && y.deform == kSdef && !a_.sdef.empty() && !b_.sdef.empty()) {
                const Sdef &p = a_.sdef[i], &q = b_.sdef[i];
                Floats(i, "SDEF C", p.c, q.c, 3);
                Floats(i, "SDEF R0", p.r0, q.r0, 3);
                Floats(i, "SDEF R1", p.r1, q.r1, 3);
            }
            Same(i, "edge scale", x.edgeScale, y.edgeScale);
        });
    }

    void Mat(long i, const Material &x, const Material &y) {
        NamesOf(i, x, y);
        Floats(i, "diffuse", x.diffuse, y.diffuse, 4);
        Floats(i, "specular", x.specular, y.specular, 3);
        Same(i, "specular power", x.specularPower, y.specularPower);
        Floats(i, "ambient", x.ambient, y.ambient, 3);
        Same(i, "flags", x.flags, y.flags);
        Floats(i, "edge colour", x.edgeColour, y.edgeColour, 4);
        Same(i, "edge size", x.edgeSize, y.edgeSize);
        // Textures are compared as indices into the texture list, not as paths. Two models with
        // the same files listed in another order differ here as well as in the textures section.
        Same(i, "texture", x.texture, y.texture);
        Same(i, "sphere texture", x.sphereTexture, y.sphereTexture);
        Same(i, "sphere mode", x.sphereMode, y.sphereMode);
        Same(i, "toon kind", x.toonKind, y.toonKind);
        // What this number refers to depends on the toon kind, but it is compared even when the
        // kinds differ, so a change of kind can give two entries.
        Same(i, "toon", x.toon, y.toon);
        Same(i, "memo", x.memo, y.memo);
        Same(i, "index count", x.indexCount, y.indexCount);
    }

    void Bones(long i, const Bone &x, const Bone &y) {
        NamesOf(i, x, y);
        Floats(i, "position", x.position, y.position, 3);
        Same(i, "parent", x.parent, y.parent);
        Same(i, "layer", x.layer, y.layer);
        Same(i, "flags", x.flags, y.flags);
        // both has the flags set in the two bones alike, neither those set in none. For flags 5
        // and 4, both is 4, and neither has every bit but 0 and 2.
        const uint16_t both = x.flags & y.flags, neither = ~(x.flags | y.flags);
        // A tail is either a bone index or an offset, chosen by this flag. When the bones disagree
        // on it, there is no common field to compare and the flags entry alone reports it.
        if (both & kTailIsBone) Same(i, "tail", x.tailBone, y.tailBone);
        if (neither & kTailIsBone) Floats(i, "tail offset", x.tailOffset, y.tailOffset, 3);
        if (both & (kInheritRotation | kInheritTranslation)) {
            Same(i, "inherit parent", x.inheritParent, y.inheritParent);
            Same(i, "inherit ratio", x.inheritRatio, y.inheritRatio);
        }
        if (both & kFixedAxis) Floats(i, "fixed axis", x.fixedAxis, y.fixedAxis, 3);
        if (both & kLocalAxes) {
            Floats(i, "local X", x.localX, y.localX, 3);
            Floats(i, "local Z", x.localZ, y.localZ, 3);
        }
        if (both & kExternalParent) Same(i, "external parent key", x.externalKey, y.externalKey);
        // Everything below exists only for IK bones, so a new field for all bones has to go above
        // this line.
        if (!(both & kIk)) return;
        Same(i, "IK target", x.ikTarget, y.ikTarget);
        Same(i, "IK loop count", x.ikLoopCount, y.ikLoopCount);
        Same(i, "IK limit angle", x.ikLimitAngle, y.ikLimitAngle);
        SubList(i, "IK links", x.ikLinks, y.ikLinks, [&](const std::string &f, const IkLink &p, const IkLink &q) {
            Same(i, f + ".bone", p.bone, q.bone);
            Same(i, f + ".has limits", p.hasLimits, q.hasLimits);
            // The limits are compared only when both links have them; otherwise the entry for has
            // limits tells the difference.
            if (p.hasLimits == 1 && q.hasLimits == 1) {
                Floats(i, f + ".min", p.min, q.min, 3);
                Floats(i, f + ".max", p.max, q.max, 3);
            }
        });
    }

    // Each kind of morph keeps its offsets in a vector of its own, and the type selects which pair
    // of vectors is compared.
    void Morphs(long i, const Morph &x, const Morph &y) {
        NamesOf(i, x, y);
        Same(i, "panel", x.panel, y.panel);
        Same(i, "type", x.type, y.type);
        // With different types the offsets are in different vectors and have nothing to pair up,
        // so the type entry has to be enough.
        if (x.type != y.type) return;
        switch (x.type) {
            case kGroupMorph:
            // Flip morphs share the groups vector and its fields with group morphs.
            case kFlipMorph:
                SubList(i, "offsets", x.groups, y.groups, [&](const std::string &f, const GroupOffset &p, const GroupOffset &q) {
                    Same(i, f + ".morph", p.morph, q.morph);
                    Same(i, f + ".ratio", p.ratio, q.ratio);
                });
                break;
            case kVertexMorph:
                SubList(i, "offsets", x.vertices, y.vertices, [&](const std::string &f, const VertexOffset &p, const VertexOffset &q) {
                    Same(i, f + ".vertex", p.vertex, q.vertex);
                    Floats(i, f + ".offset", p.offset, q.offset, 3);
                });
                break;
            case kBoneMorph:
                SubList(i, "offsets", x.bones, y.bones, [&](const std::string &f, const BoneOffset &p, const BoneOffset &q) {
                    Same(i, f + ".bone", p.bone, q.bone);
                    Floats(i, f + ".translation", p.translation, q.translation, 3);
                    Floats(i, f + ".rotation", p.rotation, q.rotation, 4);
                });
                break;
            case kMaterialMorph:
                SubList(i, "offsets", x.materials, y.materials, [&](const std::string &f, const MaterialOffset &p, const MaterialOffset &q) {
                    Same(i, f + ".material", p.material, q.material);
                    Same(i, f + ".operation", p.operation, q.operation);
                    Floats(i, f + ".diffuse", p.diffuse, q.diffuse, 4);
                    Floats(i, f + ".specular", p.specular, q.specular, 3);
                    Same(i, f + ".specular power", p.specularPower, q.specularPower);
                    Floats(i, f + ".ambient", p.ambient, q.ambient, 3);
                    Floats(i, f + ".edge colour", p.edgeColour, q.edgeColour, 4);
                    Same(i, f + ".edge size", p.edgeSize, q.edgeSize);
                    Floats(i, f + ".texture tint", p.textureTint, q.textureTint, 4);
                    Floats(i, f + ".sphere tint", p.sphereTint, q.sphereTint, 4);
                    Floats(i, f + ".toon tint", p.toonTint, q.toonTint, 4);
                });
                break;
            case kImpulseMorph:
                SubList(i, "offsets", x.impulses, y.impulses, [&](const std::string &f, const ImpulseOffset &p, const ImpulseOffset &q) {
                    Same(i, f + ".rigid body", p.rigidBody, q.rigidBody);
                    Same(i, f + ".local", p.local, q.local);
                    Floats(i, f + ".velocity", p.velocity, q.velocity, 3);
                    Floats(i, f + ".torque", p.torque, q.torque, 3);
                });
                break;
            // Takes the UV morph and the additional UV morphs, which share one vector. A type with
            // no case of its own also ends up here.
            default:
                SubList(i, "offsets", x.uvs, y.uvs, [&](const std::string &f, const UvOffset &p, const UvOffset &q) {
                    Same(i, f + ".vertex", p.vertex, q.vertex);
                    Floats(i, f + ".offset", p.offset, q.offset, 4);
                });
        }
    }

    void Body(long i, const RigidBody &x, const RigidBody &y) {
        NamesOf(i, x, y);
        Same(i, "bone", x.bone, y.bone);
        Same(i, "group", x.group, y.group);
        Same(i, "mask", x.mask, y.mask);
        Same(i, "shape", x.shape, y.shape);
        // All three values are compared whatever the shape, because the file holds three even for
        // a sphere, which needs only a radius.
        Floats(i, "size", x.size, y.size, 3);
        Floats(i, "position", x.position, y.position, 3);
        Floats(i, "rotation", x.rotation, y.rotation, 3);
        Same(i, "mass", x.mass, y.mass);
        Same(i, "linear damping", x.linearDamping, y.linearDamping);
        Same(i, "angular damping", x.angularDamping, y.angularDamping);
        Same(i, "restitution", x.restitution, y.restitution);
        Same(i, "friction", x.friction, y.friction);
        Same(i, "mode", x.mode, y.mode);
    }

    // A joint has the same fields whatever its type, so nothing here depends on whether the types
    // match.
    void Joints(long i, const Joint &x, const Joint &y) {
        NamesOf(i, x, y);
        Same(i, "type", x.type, y.type);
        Same(i, "rigid body A", x.bodyA, y.bodyA);
        Same(i, "rigid body B", x.bodyB, y.bodyB);
        Floats(i, "position", x.position, y.position, 3);
        Floats(i, "rotation", x.rotation, y.rotation, 3);
        Floats(i, "translation min", x.linearMin, y.linearMin, 3);
        Floats(i, "translation max", x.linearMax, y.linearMax, 3);
        Floats(i, "rotation min", x.angularMin, y.angularMin, 3);
        Floats(i, "rotation max", x.angularMax, y.angularMax, 3);
        Floats(i, "spring translation", x.springLinear, y.springLinear, 3);
        Floats(i, "spring rotation", x.springAngular, y.springAngular, 3);
    }

    // Soft bodies are compared whatever the version in the header; models without any simply give
    // two empty lists.
    void Soft(long i, const SoftBody &x, const SoftBody &y) {
        NamesOf(i, x, y);
        Same(i, "shape", x.shape, y.shape);
        Same(i, "material", x.material, y.material);
        Same(i, "group", x.group, y.group);
        Same(i, "mask", x.mask, y.mask);
        Same(i, "flags", x.flags, y.flags);
        Same(i, "bending link distance", x.bendingDistance, y.bendingDistance);
        Same(i, "cluster count", x.clusterCount, y.clusterCount);
        Same(i, "total mass", x.totalMass, y.totalMass);
        Same(i, "collision margin", x.margin, y.margin);
        Same(i, "aero model", x.aeroModel, y.aeroModel);
        Floats(i, "config", x.config, y.config, 12);
        Floats(i, "cluster", x.cluster, y.cluster, 6);
        for (int k = 0; k < 4; ++k) Same(i, "iterations[" + std::to_string(k) + "]", x.iterations[k], y.iterations[k]);
        for (int k = 0; k < 3; ++k)
            Same(i, "material coefficients[" + std::to_string(k) + "]", x.materialCoefficients[k], y.materialCoefficients[k]);
        SubList(i, "anchors", x.anchors, y.anchors, [&](const std::string &f, const SoftAnchor &p, const SoftAnchor &q) {
            Same(i, f + ".rigid body", p.rigidBody, q.rigidBody);
            Same(i, f + ".vertex", p.vertex, q.vertex);
            Same(i, f + ".near mode", p.nearMode, q.nearMode);
        });
        // A pin is a bare number and not a record, so the prefix, such as pins[2], is the whole
        // field name.
        SubList(i, "pins", x.pins, y.pins, [&](const std::string &f, uint32_t p, uint32_t q) { Same(i, f, p, q); });
    }

    const Model &a_, &b_;
    bool exact_;
    // Set by List, Header and the exact part of Run, and read by Add for every entry.
    std::string section_;
    std::vector<PmdDifference> out_;
};

}  // namespace

// Swapping a and b swaps the two values in each entry, but the entries and their order stay the
// same.
std::vector<PmdDifference> DiffPmx(const Model &a, const Model &b, bool exact) {
    return Differ(a, b, exact).Run();
}

}  // namespace pmdlab
