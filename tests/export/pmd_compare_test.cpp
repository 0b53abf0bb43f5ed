// The workbench's PMD comparison and model checks on small models.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmd_diff.h"

namespace {

using namespace pmd;

// The fill goes down first, so it is what remains behind the terminator. A text of exactly width
// bytes gets no terminator, which the tests use for names that fill their field; a longer text is
// cut at width.
void SetName(char *field, std::size_t width, const std::string &text, char fill = '\xFD') {
    std::memset(field, fill, width);
    std::memcpy(field, text.data(), std::min(text.size(), width));
    if (text.size() < width) field[text.size()] = 0;
}

// A small model that owns its arrays in vectors.
struct Model {
    PmdHeader header{};
    std::vector<PmdVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<PmdSurface> surfaces;
    std::vector<PmdBone> bones;
    std::vector<PmdSkin> skins;
    // skinPoints[s] holds the points of skins[s], and chains[i] the chain of iks[i]. The pointers
    // inside the records stay unset until View() fills them, so whatever adds, swaps or removes a
    // record has to do the same to both vectors.
    std::vector<std::vector<PmdSkinPoint>> skinPoints;
    std::vector<uint16_t> skinDisplay;
    std::vector<PmdBoneGroup> groups;
    std::vector<PmdBoneDisplay> boneDisplay;
    std::vector<PmdIkChain> iks;
    std::vector<std::vector<uint16_t>> chains;
    // The extension sections, up to sections.
    uint8_t sections = 0;
    uint8_t englishFlag = 0;
    PmdEnglishHeader english{};
    std::vector<PmdEnglishName> englishBones, englishSkins;
    std::vector<PmdBoneGroup> englishGroups;
    PmdToonName toons[kPmdToonCount] = {};
    std::vector<PmdRigidBody> bodies;
    std::vector<PmdJoint> joints;

    // Every section after the bone display list, as an export writes them:
    // English names for the bones, the standard toons, two rigid bodies and
    // a joint.
    void Extensions() {
        // Runs after bones, skins and groups are in place, since the English lists are sized and
        // named from them; a bone added later would have no English name here.
        sections = kPmdJoints;
        englishFlag = 1;
        SetName(english.modelName, 20, "M");
        SetName(english.comment, 256, "C");
        englishBones.resize(bones.size());
        for (std::size_t b = 0; b < bones.size(); ++b)
            SetName(englishBones[b].name, 20, "E" + std::to_string(b));
        // The base skin has no English name, so entry k - 1 belongs to skin k: "E smile" is at 0.
        // skins must hold at least the base, or size() - 1 wraps around to a huge count.
        englishSkins.resize(skins.size() - 1);
        for (std::size_t k = 1; k < skins.size(); ++k)
            SetName(englishSkins[k - 1].name, 20, std::string("E ") + skins[k].head.name);
        englishGroups.resize(groups.size());
        for (PmdBoneGroup &g : englishGroups) SetName(g.name, 50, "G\n");
        for (int k = 0; k < kPmdToonCount; ++k) {
            char toon[16];
            std::snprintf(toon, sizeof toon, "toon%02d.bmp", k + 1);
            SetName(toons[k].name, 100, toon);
        }
        bodies.resize(2);
        SetName(bodies[0].name, 20, "on root");
        bodies[0].bone = 0;
        bodies[0].mass = 1.0f;
        SetName(bodies[1].name, 20, "free");
        // 0xFFFF is the index of a body attached to no bone; the checks accept it, and the
        // comparison treats a bone index beyond the bones as equal to it.
        bodies[1].bone = 0xFFFF;
        joints.resize(1);
        SetName(joints[0].name, 20, "j");
        joints[0].bodyA = 0;
        joints[0].bodyB = 1;
        joints[0].springAngular[2] = 2.0f;
    }

    // A model that CheckPmd() finds nothing wrong with: two triangles over four vertices, one
    // surface that owns all six indices, and a bone "tip" under "root". The cases alter fresh
    // copies of it, so a change here shifts expected texts in several tables.
    Model() {
        std::memcpy(header.magic, "Pmd", 3);
        header.version = 1.0f;
        SetName(header.modelName, 20, "m");
        SetName(header.comment, 256, "c");
        for (int i = 0; i < 4; ++i) {
            PmdVertex v{};
            v.position[0] = float(i);
            v.boneIndex[0] = 0;
            v.boneIndex[1] = 1;
            v.boneWeight = 100;
            vertices.push_back(v);
        }
        indices = {0, 1, 2, 1, 2, 3};
        PmdSurface s{};
        s.faceVertexCount = 6;
        SetName(s.textureName, 20, "t.bmp");
        surfaces.push_back(s);
        for (int b = 0; b < 2; ++b) {
            PmdBone bone{};
            SetName(bone.name, 20, b ? "tip" : "root");
            bone.parent = static_cast<int16_t>(b - 1);
            bones.push_back(bone);
        }
        // Base points carry a vertex number and its position; the other skins' points carry an
        // index into the base and an offset. "smile" moves entry 1, thus vertex 3, and "angry"
        // entry 0, thus vertex 1.
        AddSkin("base", 0, {{1, {1, 0, 0}}, {3, {3, 0, 0}}});
        AddSkin("smile", 1, {{1, {0, 1, 0}}});
        AddSkin("angry", 2, {{0, {0, 2, 0}}});
        skinDisplay = {1, 2};
        PmdBoneGroup g{};
        SetName(g.name, 50, "Arms\n");
        groups.push_back(g);
        // Bone 1 in group 1: bones count from 0 but groups from 1, so this is groups[0].
        boneDisplay.push_back(PmdBoneDisplay{1, 1});
    }
    void AddSkin(const char *name, uint8_t type, std::vector<PmdSkinPoint> points) {
        PmdSkin skin{};
        SetName(skin.head.name, 20, name);
        skin.head.type = type;
        skins.push_back(skin);
        skinPoints.push_back(points);
    }
    // The result points into this model's vectors and copies their sizes, so it must be taken
    // after the last change in size and not outlive the model. Not const, because it also writes
    // points, counts and chains into skins and iks.
    PmdModel View() {
        PmdModel m{};
        m.vertices = vertices.data(), m.vertexCount = uint32_t(vertices.size());
        m.indices = indices.data(), m.indexCount = uint32_t(indices.size());
        m.surfaces = surfaces.data(), m.surfaceCount = uint32_t(surfaces.size());
        m.bones = bones.data(), m.boneCount = uint16_t(bones.size());
        for (std::size_t s = 0; s < skins.size(); ++s) {
            skins[s].points = skinPoints[s].data();
            skins[s].head.pointCount = uint32_t(skinPoints[s].size());
        }
        m.skins = skins.data(), m.skinCount = uint16_t(skins.size());
        m.skinDisplay = skinDisplay.data(), m.skinDisplayCount = uint8_t(skinDisplay.size());
        m.boneGroups = groups.data(), m.boneGroupCount = uint8_t(groups.size());
        m.boneDisplay = boneDisplay.data(), m.boneDisplayCount = uint32_t(boneDisplay.size());
        // Unlike the skins' point count, the chain length in the record is not set here: a test
        // that adds an IK record writes it itself, as the third number, and has to match
        // chains[i].
        for (std::size_t i = 0; i < iks.size(); ++i) iks[i].chain = chains[i].data();
        m.ikChains = iks.data(), m.ikCount = uint16_t(iks.size());
        m.extensionSections = sections;
        m.englishFlag = englishFlag;
        m.english = english;
        m.englishBoneNames = englishBones.empty() ? nullptr : englishBones.data();
        m.englishSkinNames = englishSkins.empty() ? nullptr : englishSkins.data();
        m.englishGroupNames = englishGroups.empty() ? nullptr : englishGroups.data();
        std::memcpy(m.toonNames, toons, sizeof toons);
        m.rigidBodies = bodies.data(), m.rigidBodyCount = uint32_t(bodies.size());
        m.joints = joints.data(), m.jointCount = uint32_t(joints.size());
        return m;
    }
};

std::vector<std::string> Diff(Model &a, Model &b, bool normalise) {
    PmdModel ma = a.View(), mb = b.View();
    std::vector<std::string> out;
    for (const pmdlab::PmdDifference &d : pmdlab::DiffPmd(a.header, ma, b.header, mb, normalise))
        out.push_back(pmdlab::FormatDifference(d));
    return out;
}

TEST(PmdDiff, RoundTripNormalisationsDoNotCount) {
    using Change = void (*)(Model &);
    struct Case {
        const char *what;
        Change original;  // how the file before the trip differs
        Change exported;  // how the exported file differs
    };
    const Change none = [](Model &) {};
    // A default vertex gives its first bone the whole weight, so a second index of 7 has no
    // effect. A 20-letter name leaves no room for its end, so the trip hands back 19 letters.
    const Case cases[] = {
        {"fill bytes", [](Model &m) { SetName(m.bones[0].name, 20, "root", 0); }, none},
        {"name cut at 19", [](Model &m) { SetName(m.bones[1].name, 20, std::string(20, 'x')); },
         [](Model &m) { SetName(m.bones[1].name, 20, std::string(19, 'x')); }},
        {"unused second bone", [](Model &m) { m.vertices[0].boneIndex[1] = 7; }, none},
        {"bones swapped", [](Model &m) {
             // The same skinning told the other way round: a weight of 0 for bone 1 leaves 100 for
             // bone 0, which the default vertex states as bone 0 with 100.
             m.vertices[1].boneIndex[0] = 1, m.vertices[1].boneIndex[1] = 0;
             m.vertices[1].boneWeight = 0;
         }, none},
        {"edge flag value", [](Model &m) { m.vertices[2].edgeFlag = 2; },
         [](Model &m) { m.vertices[2].edgeFlag = 1; }},
        {"base rebuilt in vertex order", [](Model &m) {
             // Another base order, with an extra vertex 2 that no morph moves. "smile" at entry 0
             // still means vertex 3 and "angry" at entry 1 vertex 1, so with the base in vertex
             // order and without vertex 2 both models agree.
             m.skinPoints[0] = {{3, {3, 0, 0}}, {1, {1, 0, 0}}, {2, {2, 0, 0}}};
             m.skinPoints[1] = {{0, {0, 1, 0}}};
             m.skinPoints[2] = {{1, {0, 2, 0}}};
         }, none},
        {"empty surface", [](Model &m) {
             PmdSurface empty{};
             // Put in front, so the real surface moves from index 0 to 1; comparing by place
             // without dropping the empty one would pair the wrong surfaces.
             m.surfaces.insert(m.surfaces.begin(), empty);
         }, none},
        {"name cut at a whole character", [](Model &m) {
             // The two-byte character ends at byte 20, where the terminator has to go, so all of
             // it is dropped and 18 letters remain.
             SetName(m.bones[1].name, 20, std::string(18, 'x') + "\x95\x5C");
         },
         [](Model &m) { SetName(m.bones[1].name, 20, std::string(18, 'x')); }},
        {"IK record whose root is no bone", [](Model &m) {
             // Root 7 of a model with two bones: this record drops out and the second one moves up
             // to index 0.
             m.iks.push_back(PmdIkChain{{7, 0, 0, 3, 0.5f}, nullptr});
             m.chains.push_back({});
             m.iks.push_back(PmdIkChain{{1, 0, 1, 15, 1.25f}, nullptr});
             m.chains.push_back({0});
         },
         [](Model &m) {
             m.iks.push_back(PmdIkChain{{1, 0, 1, 15, 1.25f}, nullptr});
             m.chains.push_back({0});
         }},
        {"toon 25 edge 6 wraps", [](Model &m) { m.surfaces[0].toonIndex = 25, m.surfaces[0].edgeFlag = 6; },
         none},
        {"no extension sections: the standard trailer", none, [](Model &m) {
             // A file that ends after the bone display list comes back with the later sections
             // filled in: names and toons, the English flag off, no bodies and no joints.
             m.Extensions();
             m.englishFlag = 0;
             m.bodies.clear();
             m.joints.clear();
         }},
        {"a file that ends after its toon textures", [](Model &m) {
             m.Extensions();
             // The sections end early while the export writes two empty ones; a physics section
             // that is not there and one with a count of 0 have to compare equal.
             m.sections = kPmdToons;
             m.bodies.clear();
             m.joints.clear();
         },
         [](Model &m) {
             m.Extensions();
             m.bodies.clear();
             m.joints.clear();
         }},
        {"English fill bytes", [](Model &m) {
             m.Extensions();
             SetName(m.englishBones[1].name, 20, "E1", 0);
         },
         [](Model &m) { m.Extensions(); }},
        {"a rigid body on a bone index beyond the bones", [](Model &m) {
             m.Extensions();
             // Index 9 of two bones has nothing to attach to, so it has to compare equal to the
             // 0xFFFF of a free body.
             m.bodies[0].bone = 9;
         },
         [](Model &m) {
             m.Extensions();
             m.bodies[0].bone = 0xFFFF;
         }},
        {"a joint to no rigid body", [](Model &m) {
             m.Extensions();
             // insert() copes with a value taken from the vector itself. The copy in front then
             // names body 5 of 2 and has to drop out, leaving the joint behind it at index 0.
             m.joints.insert(m.joints.begin(), m.joints[0]);
             m.joints[0].bodyB = 5;
         },
         [](Model &m) { m.Extensions(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model original, exported;
        c.original(original);
        c.exported(exported);
        // Both models come to one form: neither order counts the trip.
        const std::vector<std::string> normalised = Diff(original, exported, true);
        EXPECT_TRUE(normalised.empty()) << (normalised.empty() ? "" : normalised[0]);
        const std::vector<std::string> reversed = Diff(exported, original, true);
        EXPECT_TRUE(reversed.empty()) << (reversed.empty() ? "" : reversed[0]);
        // Without normalising, the pair has to differ; otherwise a case whose two functions built
        // the same model would pass and prove nothing.
        EXPECT_FALSE(Diff(original, exported, false).empty());
        EXPECT_FALSE(Diff(exported, original, false).empty());
    }
}

TEST(PmdDiff, RealChangesAreNamedBySectionAndIndex) {
    using Change = void (*)(Model &);
    struct Case {
        const char *what;
        Change change;
        // Compared as a prefix, since FormatDifference() goes on with the values; a case states
        // where the difference is, not the full text.
        std::string first;     // the first difference reported, up to its values
        // Runs on both models before the change, for cases that need a starting point the default
        // model lacks, such as two IK records or a texture name of 20 bytes.
        Change both = nullptr;  // what the two files have in common beyond Model()
    };
    const Change twoIkRecords = [](Model &m) {
        // Two records with different roots, so that their order can be told apart. The chain
        // lengths 1 and 0 match the chains pushed with them.
        m.iks.push_back(PmdIkChain{{1, 0, 1, 15, 1.25f}, nullptr});
        m.chains.push_back({0});
        m.iks.push_back(PmdIkChain{{0, 1, 0, 4, 0.25f}, nullptr});
        m.chains.push_back({});
    };
    // Some cases are the counterpart of a difference tolerated above: a group name without its
    // line feed, or a texture name short of its twentieth byte, looks as small as a cut bone name,
    // yet has to be reported.
    const Case cases[] = {
        {"position", [](Model &m) { m.vertices[1].position[1] = 0.5f; }, "vertices[1].position.y"},
        {"weight", [](Model &m) { m.vertices[3].boneWeight = 60; }, "vertices[3].bones"},
        {"index", [](Model &m) { m.indices[4] = 0; }, "indices[4].vertex"},
        {"texture", [](Model &m) { SetName(m.surfaces[0].textureName, 20, "u.bmp"); },
         "surfaces[0].textureName"},
        {"parent", [](Model &m) { m.bones[1].parent = -1; }, "bones[1].parent"},
        {"morph offset", [](Model &m) { m.skinPoints[2][0].offset[1] = 0.5f; }, "skins[2].vertex 1.y"},
        {"display", [](Model &m) { m.skinDisplay = {2}; }, "skinDisplay.count"},
        {"bone display", [](Model &m) { m.boneDisplay[0].bone = 0; }, "boneDisplay[0].bone"},
        {"comment", [](Model &m) { SetName(m.header.comment, 256, "d"); }, "header.comment"},
        // What the trip once lost counts now: it comes back.
        {"texture emptied", [](Model &m) { SetName(m.surfaces[0].textureName, 20, ""); },
         "surfaces[0].textureName"},
        {"texture cut", [](Model &m) { SetName(m.surfaces[0].textureName, 20, "t.bmp*sphere_map.sp"); },
         "surfaces[0].textureName",
         [](Model &m) { SetName(m.surfaces[0].textureName, 20, "t.bmp*sphere_map.sph"); }},
        {"group name without its line feed", [](Model &m) { SetName(m.groups[0].name, 50, "Arms"); },
         "boneGroups[0].name"},
        {"morphs in another order", [](Model &m) {
             std::swap(m.skins[1], m.skins[2]);
             std::swap(m.skinPoints[1], m.skinPoints[2]);
             // With {2, 1} the display list still shows the same skins in the same order; the
             // changed order of the skins alone has to count.
             m.skinDisplay = {2, 1};
         }, "skins[1].name"},
        {"skin type 7 as 4", [](Model &m) { m.skins[2].head.type = 4; }, "skins[2].type",
         [](Model &m) { m.skins[2].head.type = 7; }},
        {"display entry of a type-0 skin lost", [](Model &m) { m.skinDisplay = {2}; }, "skinDisplay.count",
         [](Model &m) { m.skins[1].head.type = 0; }},
        {"display entry of a full name lost", [](Model &m) { m.boneDisplay.clear(); }, "boneDisplay.count",
         [](Model &m) { SetName(m.bones[1].name, 20, std::string(20, 'n')); }},
        {"IK records in another order",
         [](Model &m) {
             std::swap(m.iks[0], m.iks[1]);
             std::swap(m.chains[0], m.chains[1]);
         },
         "ikChains[0].root", twoIkRecords},
        {"IK record of the same root lost", [](Model &m) { m.iks.pop_back(), m.chains.pop_back(); },
         "ikChains.count",
         [](Model &m) {
             // Two records share root 1, and losing the second has to show in the count: records
             // are not merged by root.
             m.iks.push_back(PmdIkChain{{1, 0, 0, 3, 0.5f}, nullptr});
             m.chains.push_back({});
             m.iks.push_back(PmdIkChain{{1, 0, 1, 15, 1.25f}, nullptr});
             m.chains.push_back({0});
         }},
        {"English flag", [](Model &m) { m.englishFlag = 0; }, "english.flag"},
        {"English bone name", [](Model &m) { SetName(m.englishBones[1].name, 20, "X"); },
         "englishBones[1].name"},
        {"English skin name", [](Model &m) { SetName(m.englishSkins[1].name, 20, "X"); },
         "englishSkins.of angry"},
        {"English group name", [](Model &m) { SetName(m.englishGroups[0].name, 50, "X"); },
         "englishBoneGroups[0].name"},
        {"toon texture", [](Model &m) { SetName(m.toons[3].name, 100, "x.bmp"); }, "toonTextures[3].name"},
        {"rigid body bone", [](Model &m) { m.bodies[1].bone = 1; }, "rigidBodies[1].bone"},
        {"rigid body lost", [](Model &m) { m.bodies.pop_back(); }, "rigidBodies.count"},
        {"rigid body mass", [](Model &m) { m.bodies[0].mass = -0.0f; }, "rigidBodies[0].mass"},
        {"joint spring", [](Model &m) { m.joints[0].springAngular[2] = 1.0f; }, "joints[0].springAngular[2]"},
        {"joint body", [](Model &m) { m.joints[0].bodyA = 1; }, "joints[0].bodyA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model original, changed;
        // Both models get the extension sections, so that the English, toon and physics cases have
        // something to change.
        original.Extensions();
        changed.Extensions();
        if (c.both) c.both(original), c.both(changed);
        // The common starting point must compare equal, so what is found after the change is due
        // to the change alone.
        EXPECT_TRUE(Diff(original, changed, true).empty());
        c.change(changed);
        const std::vector<std::string> found = Diff(original, changed, true);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].substr(0, c.first.size()), c.first) << found[0];
        // The same place has to come first whichever file is the original, also where one has
        // fewer entries.
        const std::vector<std::string> reversed = Diff(changed, original, true);
        ASSERT_FALSE(reversed.empty());
        EXPECT_EQ(reversed[0].substr(0, c.first.size()), c.first) << reversed[0];
    }
}

// What the trip cannot keep: a bone index that names no bone, bytes after
// the last section.
TEST(PmdDiff, ExtensionLossesAreNoted) {
    Model m;
    m.Extensions();
    m.bodies[1].bone = 7;
    PmdModel view = m.View();
    // Computed from the view, so it is the size of a file with no bytes left over; a bigger size
    // given to ExtensionLosses() means trailing bytes, here 40.
    const uint64_t size = pmdlab::PmdFileSize(view);
    EXPECT_EQ(pmdlab::ExtensionLosses(view, size),
              std::vector<std::string>{
                  "rigid body 1 \"free\": its bone index 7 names no bone; written unattached"});
    EXPECT_EQ(pmdlab::ExtensionLosses(view, size + 40).back(),
              "the 40 bytes after the last section are no part of the model and were not written");
    // 0xFFFF says that the body is unattached to begin with, so nothing is lost. The size stays
    // valid, as the index has changed its value and not its length.
    m.bodies[1].bone = 0xFFFF;
    view = m.View();
    EXPECT_TRUE(pmdlab::ExtensionLosses(view, size).empty());
    EXPECT_TRUE(pmdlab::ExtensionLosses(view, 0).empty()) << "a size not known";
}

std::vector<std::string> Check(Model &m) {
    PmdModel view = m.View();
    std::vector<std::string> out;
    for (const pmdlab::PmdProblem &p : pmdlab::CheckPmd(view)) out.push_back(pmdlab::FormatProblem(p));
    return out;
}

TEST(PmdCheck, FindsWhatWouldBreakAViewer) {
    struct Case {
        const char *what;
        void (*change)(Model &);
        std::vector<std::string> problems;
    };
    // Several bad indices sit just past the end, as vertex 4 of 4 or parent 2 of 2, which catches
    // an off-by-one bound. The base skin indexes vertices, while later skins index the base: 2 is
    // a good vertex but no entry of a base with two. 0x83 opens a two-byte character, so it is a
    // cut at the end of "ab\x83" and whole when 0x40 follows.
    const Case cases[] = {
        {"a sound model", [](Model &) {}, {}},
        {"vertex index", [](Model &m) { m.indices[2] = 4; }, {"bad-reference: indices[2]: vertex 4 of 4"}},
        {"face counts", [](Model &m) { m.surfaces[0].faceVertexCount = 3; },
         {"bad-count: surfaces: faceVertexCount adds up to 3, the indices are 6"}},
        {"own parent", [](Model &m) { m.bones[1].parent = 1; }, {"bone-cycle: bones[1] \"tip\": is its own parent"}},
        {"cycle", [](Model &m) { m.bones[0].parent = 1; },
         {"bone-cycle: bones[0] \"root\": is its own ancestor", "bone-cycle: bones[1] \"tip\": is its own ancestor"}},
        {"parent out of range", [](Model &m) { m.bones[1].parent = 2; }, {"bad-reference: bones[1] \"tip\": parent 2 of 2"}},
        {"refer of a following bone", [](Model &m) { m.bones[1].type = 5, m.bones[1].refer = 2; },
         {"bad-reference: bones[1] \"tip\": refer 2 of 2"}},
        {"type 9 keeps a ratio in refer", [](Model &m) { m.bones[1].type = 9, m.bones[1].refer = 65526; },
         {}},
        {"weight bone", [](Model &m) { m.vertices[0].boneWeight = 50, m.vertices[0].boneIndex[1] = 9; },
         {"weight-on-no-bone: vertices[0]: boneIndex[1] 9 of 2"}},
        {"base skin vertex", [](Model &m) { m.skinPoints[0][1].index = 4; },
         {"bad-reference: skins[0] \"base\": points[1] vertex 4 of 4"}},
        {"skin point", [](Model &m) { m.skinPoints[2][0].index = 2; },
         {"bad-reference: skins[2] \"angry\": points[0] base entry 2 of 2"}},
        {"display skin", [](Model &m) { m.skinDisplay = {3}; }, {"bad-reference: skinDisplay[0]: skin 3 of 3"}},
        {"display group", [](Model &m) { m.boneDisplay[0].group = 0; }, {"bad-reference: boneDisplay[0] \"tip\": group 0 of 1"}},
        {"ik chain", [](Model &m) {
             // Root 0, target 1 and a chain of two. chain[0] names bone 1 and passes; chain[1]
             // names bone 5 of 2 and is the single problem expected.
             m.iks.push_back(PmdIkChain{{0, 1, 2, 0, 0.0f}, nullptr});
             m.chains.push_back({1, 5});
         }, {"bad-reference: ikChains[0] \"root\": chain[1] 5 of 2"}},
        {"weight on a deleted bone", [](Model &m) { m.vertices[3].boneIndex[0] = 7; },
         {"weight-on-no-bone: vertices[3]: boneIndex[0] 7 of 2"}},
        {"equal bone names", [](Model &m) { SetName(m.bones[1].name, 20, "root"); },
         {"duplicate-name: bones[1] \"root\": has the name of bones[0]"}},
        {"equal morph names", [](Model &m) { SetName(m.skins[2].head.name, 20, "smile"); },
         {"duplicate-name: skins[2] \"smile\": has the name of skins[1]"}},
        {"the base skin is no morph", [](Model &m) { SetName(m.skins[0].head.name, 20, "smile"); }, {}},
        {"a name that fills its field", [](Model &m) { SetName(m.bones[0].name, 20, std::string(20, 'A')); },
         {"long-name: bones[0] \"AAAAAAAAAAAAAAAAAAAA\": the name fills all 20 bytes of its field with no end"}},
        {"19 bytes and an end", [](Model &m) { SetName(m.bones[0].name, 20, std::string(19, 'A')); }, {}},
        {"a name cut inside a character", [](Model &m) { SetName(m.skins[1].head.name, 20, "ab\x83"); },
         {"long-name: skins[1] \"ab\\x83\": the name ends inside a character"}},
        {"a whole double-byte character last", [](Model &m) { SetName(m.skins[1].head.name, 20, "ab\x83\x40"); }, {}},
        {"a texture name that fills its field", [](Model &m) { SetName(m.surfaces[0].textureName, 20, std::string(16, 't') + ".bmp"); },
         {"long-name: surfaces[0] \"tttttttttttttttt.bmp\": the texture name fills all 20 bytes of its field with no end"}},
        {"a material with no faces", [](Model &m) {
             // Its count of 0 leaves the sum at 6, equal to the indices, so no bad-count joins the
             // expected unused-material.
             PmdSurface unused{};
             SetName(unused.textureName, 20, "u.bmp");
             m.surfaces.push_back(unused);
         }, {"unused-material: surfaces[1] \"u.bmp\": has no faces"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        c.change(m);
        // Whole lists are compared, so an extra problem fails a case as much as a missing one, and
        // the cases with an empty list guard against false alarms.
        EXPECT_EQ(Check(m), c.problems);
    }
}

// The sections after the bone display list: rigid bodies on bones that are
// not there, joints naming bodies that are not there, groups, shapes and
// modes outside what viewers know; sections a file does not have are not
// looked at.
TEST(PmdCheck, FindsWhatWouldBreakThePhysics) {
    struct Case {
        const char *what;
        void (*change)(Model &);
        std::vector<std::string> problems;
    };
    // Bounds are tried from both sides: group 15 and bone 1 pass, group 16 and body 2 of 2 do not.
    // The sound case includes a body with bone 0xFFFF, which has to pass as unattached rather than
    // count as a bad reference.
    const Case cases[] = {
        {"sound physics", [](Model &) {}, {}},
        {"body on bone 500 of 2", [](Model &m) { m.bodies[1].bone = 500; },
         {"bad-reference: rigidBodies[1] \"free\": bone 500 of 2"}},
        {"body on the last bone", [](Model &m) { m.bodies[1].bone = 1; }, {}},
        {"joint naming body 1000", [](Model &m) { m.joints[0].bodyB = 1000; },
         {"bad-reference: joints[0] \"j\": bodyB 1000 of 2"}},
        {"joint naming body 2 of 2", [](Model &m) { m.joints[0].bodyA = 2; },
         {"bad-reference: joints[0] \"j\": bodyA 2 of 2"}},
        {"group 16", [](Model &m) { m.bodies[0].group = 16; },
         {"out-of-range: rigidBodies[0] \"on root\": group 16 (groups are 0 to 15)"}},
        {"group 15", [](Model &m) { m.bodies[0].group = 15; }, {}},
        {"shape 3", [](Model &m) { m.bodies[0].shape = 3; },
         {"out-of-range: rigidBodies[0] \"on root\": shape 3 (0 sphere, 1 box, 2 capsule)"}},
        {"mode 3", [](Model &m) { m.bodies[1].mode = 3; },
         {"out-of-range: rigidBodies[1] \"free\": mode 3 (0 follows its bone, 1 physics, 2 physics at its bone)"}},
        {"a body name that fills its field", [](Model &m) { SetName(m.bodies[0].name, 20, std::string(20, 'r')); },
         {"long-name: rigidBodies[0] \"rrrrrrrrrrrrrrrrrrrr\": the name fills all 20 bytes of its field with no end"}},
        {"no joint section", [](Model &m) { m.sections = kPmdRigidBodies, m.joints[0].bodyA = 99; }, {}},
        {"no rigid-body section", [](Model &m) {
             // The bad values stay in the vectors, and View() passes them on; sections alone tells
             // that the file ends before them.
             m.sections = kPmdToons, m.bodies[0].bone = 99, m.joints[0].bodyA = 99;
         }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        // Has to come before the change, which reaches into bodies and joints; those vectors are
        // empty in a default model.
        m.Extensions();
        c.change(m);
        EXPECT_EQ(Check(m), c.problems);
    }
}

// Texture and sphere files are looked for beside the model and in the
// images folder, as the loader looks for them.
TEST(PmdCheck, FindsMissingTextureFiles) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/", images = dir.File("images") + "/";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("here.bmp"), {'B', 'M'}));
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("images")));
    // The sphere map lies in the images folder and not beside the model, so the case without that
    // folder must report it missing. The directory has to exist before the file is written into
    // it.
    ASSERT_TRUE(testsupport::WriteFileBytes(images + "there.sph", {'B', 'M'}));
    struct Case {
        const char *field;
        bool withImages;
        std::vector<std::string> problems;
    };
    // One field can name two files, a texture and a sphere map with '*' between them; both are
    // looked for, and two missing files give two problems, texture first. An empty name asks for
    // no file. "images" exists but is a folder, so it counts as missing.
    const Case cases[] = {
        {"here.bmp", false, {}},
        {"", false, {}},
        {"gone.bmp", false, {"missing-file: surfaces[0] \"gone.bmp\": the texture gone.bmp is not beside the model"}},
        {"here.bmp*there.sph", true, {}},
        {"here.bmp*there.sph", false,
         {"missing-file: surfaces[0] \"here.bmp*there.sph\": the sphere map there.sph is not beside the model"}},
        {"gone.bmp*gone.spa", true,
         {"missing-file: surfaces[0] \"gone.bmp*gone.spa\": the texture gone.bmp is not beside the model nor in the images folder",
          "missing-file: surfaces[0] \"gone.bmp*gone.spa\": the sphere map gone.spa is not beside the model nor in the images folder"}},
        {"images", false, {"missing-file: surfaces[0] \"images\": the texture images is not beside the model"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        Model m;
        SetName(m.surfaces[0].textureName, 20, c.field);
        PmdModel view = m.View();
        std::vector<std::string> found;
        for (const pmdlab::PmdProblem &p : pmdlab::CheckPmdFiles(view, folder, c.withImages ? images : ""))
            found.push_back(pmdlab::FormatProblem(p));
        EXPECT_EQ(found, c.problems);
    }
}

}  // namespace
