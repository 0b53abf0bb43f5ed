// PMX_Exporter through the simulated Modeler: PMX models loaded and written
// again come back as they were, also by way of an object file and after
// bone edits; PMD models convert by the table and come back to PMD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "hostsim/lwo2.h"
#include "pmd/pmd_file.h"
#include "pmx/pmx_file.h"
#include "platform/sjis.h"
#include "tests/export/pmx_host_fixture.h"
#include "tests/export/export_fixture.h"
#include "tests/import/pmd_bytes.h"
#include "tests/support/pmd_document.h"
#include "tests/support/pmx_samples.h"
#include "tests/support/test_support.h"

namespace {

using pmxhosttest::PmxBytes;

class PmxExportTest : public pmxhosttest::PmxHostTest {
protected:
    // Runs an exporter with the requester answered; the closing message.
    std::string Export(const char *command, const std::string &path) {
        const std::vector<hostsim::Message> &said = RunExporter(command, path);
        return said.empty() ? std::string() : said.back().second;
    }
    std::vector<unsigned char> FileBytes(const std::string &path) { return testsupport::ReadFileBytes(path); }
};

TEST_F(PmxExportTest, GeneratedModelsComeBackByteForByte) {
    pmx::Model utf8 = pmxsamples::SmallModel();
    utf8.header.encoding = pmx::kUtf8;
    pmx::Model uvs = pmxsamples::SmallModel();
    uvs.header.additionalUvCount = 4;
    uvs.additionalUvs.assign(4 * 4 * 4, 0.0f);
    for (std::size_t k = 0; k < uvs.additionalUvs.size(); ++k) uvs.additionalUvs[k] = 0.0625f * k;
    pmx::StandardLayout(&uvs);
    pmx::Model foreign = pmxsamples::SmallModel();
    foreign.bones[2].name = "발목";            // Hangul: not in Shift-JIS
    foreign.morphs[1].name = "uv☃";
    foreign.materials[0].name = "눈";
    foreign.rigidBodies[0].name = "몸";
    foreign.frames[2].name = "다리";
    foreign.header.name = "모델";
    pmx::Model frameless = pmxsamples::SmallModel();
    frameless.frames.clear();
    struct Case {
        const char *name;
        pmx::Model model;
    } cases[] = {
        {"small", pmxsamples::SmallModel()},
        {"utf8", utf8},
        {"version21", pmxsamples::Version21Model()},
        {"four_uvs", uvs},
        {"foreign_names", foreign},
        {"no_frames", frameless},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Write(c.model, std::string(c.name) + ".pmx");
        ASSERT_TRUE(Load(in));
        const std::string out = dir_.File(std::string(c.name) + "_out.pmx");
        EXPECT_EQ(Export("PMX_Exporter", out), "Done.");
        EXPECT_EQ(FileBytes(out), FileBytes(in));
        host_.scene().objects.clear();
    }
}

TEST_F(PmxExportTest, TheSharedModelComesBackByteForByteAlsoThroughAnObjectFile) {
    const std::string gene = testsupport::SharedFixture("gene/Gene_light.pmx");
    if (gene.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    ASSERT_TRUE(Load(gene));
    const std::string out = dir_.File("gene.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out), "Done.");
    EXPECT_EQ(FileBytes(out), FileBytes(gene));

    const std::string lwo = dir_.File("gene.lwo");
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(host_.scene(), *host_.scene().objects.back(), lwo, &error)) << error;
    host_.scene().objects.clear();
    ASSERT_TRUE(hostsim::LoadLwo2(host_.scene(), lwo, &error)) << error;
    const std::string back = dir_.File("gene_lwo.pmx");
    EXPECT_EQ(Export("PMX_Exporter", back), "Done.");
    EXPECT_EQ(FileBytes(back), FileBytes(gene));
}

// What PMD cannot hold of a PMX file: the PMD model of the shared PMD file,
// written as PMX and read back, comes back to PMD as its own round trip gives
// it, but for the refer field of IK chain and goal bones, which PMX has no
// room for (they refer to their IK bone then, as PMD_IK_Chain makes them).
TEST_F(PmxExportTest, ThePmdModelToPmxAndBack) {
    const std::string pmdFile = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (pmdFile.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    ASSERT_TRUE(Load(pmdFile));
    const std::string direct = dir_.File("direct.pmd");
    EXPECT_EQ(Export("PMD_Exporter", direct), "Done.");
    const std::string pmx = dir_.File("gene.pmx");
    EXPECT_EQ(Export("PMX_Exporter", pmx), "Done.");
    pmx::Model converted;
    std::string reason;
    ASSERT_EQ(pmx::ReadPmxFile(pmx.c_str(), &converted, &reason), pmx::ReadStatus::kOk) << reason;
    EXPECT_EQ(converted.vertices.size(), 28646u);
    EXPECT_EQ(converted.bones.size(), 224u);
    EXPECT_EQ(converted.morphs.size(), 177u);
    EXPECT_EQ(converted.rigidBodies.size(), 87u);
    EXPECT_EQ(converted.joints.size(), 92u);
    ASSERT_GE(converted.frames.size(), 2u);
    EXPECT_EQ(converted.frames[0].name, "Root");
    EXPECT_EQ(converted.frames[1].elements.size(), 110u);

    host_.scene().objects.clear();
    ASSERT_TRUE(Load(pmx));
    const std::string back = dir_.File("back.pmd");
    EXPECT_EQ(Export("PMD_Exporter", back), "Done.");
    testsupport::PmdDocument a, b;
    ASSERT_TRUE(a.Read(direct));
    ASSERT_TRUE(b.Read(back));
    ASSERT_EQ(a.model.boneCount, b.model.boneCount);
    for (uint16_t i = 0; i < a.model.boneCount; ++i) {
        pmd::PmdBone x = a.model.bones[i], y = b.model.bones[i];
        if (x.type == 4 || x.type == 6) x.refer = y.refer;
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "bone " << i;
    }
    // Everything after the bones comes back byte for byte.
    std::vector<unsigned char> da = FileBytes(direct), db = FileBytes(back);
    ASSERT_EQ(da.size(), db.size());
    for (uint16_t i = 0; i < a.model.boneCount; ++i) {
        const std::size_t at = 283 + 4 + 38 * a.model.vertexCount + 4 + 2 * a.model.indexCount + 4 +
                               70 * a.model.surfaceCount + 2 + 39 * i + 25;
        da[at] = db[at];
        da[at + 1] = db[at + 1];
    }
    EXPECT_TRUE(da == db);
}

std::string NameAt(const pmx::Model &m, int32_t bone) {
    return bone >= 0 && static_cast<std::size_t>(bone) < m.bones.size() ? m.bones[bone].name : "(none)";
}

// The shared PMX model after three bones are deleted and the bones are
// renumbered: every PMX reference still names the bone it named, by name;
// the children and the rigid body of a deleted bone hang from the nearest
// bone above it that is left, the body where it was.
TEST_F(PmxExportTest, DeletedBonesAndRefineKeepEveryPmxReference) {
    const std::string gene = testsupport::SharedFixture("gene/Gene_light.pmx");
    if (gene.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    pmx::Model was;
    std::string reason;
    ASSERT_EQ(pmx::ReadPmxFile(gene.c_str(), &was, &reason), pmx::ReadStatus::kOk) << reason;
    ASSERT_TRUE(Load(gene));
    const std::set<std::string> gone = {"左親指０", "前髪1_2", "左中指先"};
    hostsim::Object &object = *host_.scene().Current();
    std::vector<hostsim::Polygon *> doomed;
    for (hostsim::Polygon *p : object.LayerAt(2).polygons) {
        const std::string *name = p->Tag(LWID_('B', 'O', 'N', 'E'));
        if (name && gone.count(platform::SjisToUtf8(*name))) doomed.push_back(p);
    }
    ASSERT_EQ(doomed.size(), 3u);
    for (hostsim::Polygon *p : doomed) object.RemovePolygon(p);
    host_.scene().foreground = {2};
    ASSERT_EQ(host_.RunCommand("PMD_Bn_Refine"), 0);
    const std::string out = dir_.File("refined.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out), "Done. 1 rigid body moved to the nearest bone above (its bone is gone).");
    pmx::Model now;
    ASSERT_EQ(pmx::ReadPmxFile(out.c_str(), &now, &reason), pmx::ReadStatus::kOk) << reason;
    ASSERT_EQ(now.bones.size(), was.bones.size() - 3);
    // The nearest bone above one, in the file as it was, that is left.
    auto survivor = [&](int32_t bone) {
        while (bone >= 0 && gone.count(NameAt(was, bone))) bone = was.bones[bone].parent;
        return NameAt(was, bone);
    };

    std::map<std::string, int32_t> at;
    for (std::size_t b = 0; b < now.bones.size(); ++b) at[now.bones[b].name] = static_cast<int32_t>(b);
    auto kept = [&](int32_t bone) { return bone >= 0 && !gone.count(NameAt(was, bone)); };
    for (const pmx::Bone &old : was.bones) {
        if (gone.count(old.name)) continue;
        SCOPED_TRACE(old.name);
        ASSERT_TRUE(at.count(old.name));
        const pmx::Bone &b = now.bones[at[old.name]];
        EXPECT_EQ(b.flags & ~pmx::kTailIsBone, old.flags & ~pmx::kTailIsBone);
        EXPECT_EQ(NameAt(now, b.parent), survivor(old.parent));
        if (old.flags & (pmx::kInheritRotation | pmx::kInheritTranslation)) {
            EXPECT_EQ(NameAt(now, b.inheritParent), NameAt(was, old.inheritParent));
            EXPECT_EQ(b.inheritRatio, old.inheritRatio);
        }
        if ((old.flags & pmx::kTailIsBone) && kept(old.tailBone)) {
            EXPECT_EQ(NameAt(now, b.tailBone), NameAt(was, old.tailBone));
        }
        if (old.flags & pmx::kIk) {
            EXPECT_EQ(NameAt(now, b.ikTarget), NameAt(was, old.ikTarget));
            EXPECT_EQ(b.ikLoopCount, old.ikLoopCount);
            EXPECT_EQ(b.ikLimitAngle, old.ikLimitAngle);
            ASSERT_EQ(b.ikLinks.size(), old.ikLinks.size());
            for (std::size_t k = 0; k < b.ikLinks.size(); ++k) {
                EXPECT_EQ(NameAt(now, b.ikLinks[k].bone), NameAt(was, old.ikLinks[k].bone));
                EXPECT_EQ(b.ikLinks[k].hasLimits, old.ikLinks[k].hasLimits);
                EXPECT_EQ(b.ikLinks[k].min[0], old.ikLinks[k].min[0]);
            }
        }
    }
    ASSERT_EQ(now.rigidBodies.size(), was.rigidBodies.size());
    for (std::size_t r = 0; r < was.rigidBodies.size(); ++r) {
        EXPECT_EQ(NameAt(now, now.rigidBodies[r].bone), survivor(was.rigidBodies[r].bone)) << r;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(now.rigidBodies[r].position[k], was.rigidBodies[r].position[k], 1e-5) << r;
    }
    ASSERT_EQ(now.morphs.size(), was.morphs.size());
    for (std::size_t k = 0; k < was.morphs.size(); ++k) {
        std::vector<std::string> a, b;
        for (const pmx::BoneOffset &o : was.morphs[k].bones)
            if (kept(o.bone)) a.push_back(NameAt(was, o.bone));
        for (const pmx::BoneOffset &o : now.morphs[k].bones) b.push_back(NameAt(now, o.bone));
        EXPECT_EQ(b, a) << was.morphs[k].name;
    }
    ASSERT_EQ(now.frames.size(), was.frames.size());
    for (std::size_t f = 0; f < was.frames.size(); ++f) {
        std::vector<std::string> a, b;
        for (const pmx::FrameElement &e : was.frames[f].elements)
            if (e.target != 0 || kept(e.index))
                a.push_back(e.target != 0 ? "morph " + std::to_string(e.index) : NameAt(was, e.index));
        for (const pmx::FrameElement &e : now.frames[f].elements)
            b.push_back(e.target != 0 ? "morph " + std::to_string(e.index) : NameAt(now, e.index));
        EXPECT_EQ(b, a) << was.frames[f].name;
    }
}

// The display frames of a PMX model as text: "name/English/special:" and
// the elements ("b" and the bone's name, "m" and the morph's index).
std::vector<std::string> FramesText(const pmx::Model &m) {
    std::vector<std::string> out;
    for (const pmx::DisplayFrame &f : m.frames) {
        std::string text = f.name + "/" + f.nameEnglish + "/" + std::to_string(f.special) + ":";
        for (const pmx::FrameElement &e : f.elements)
            text += e.target == 0 ? " b" + NameAt(m, e.index) : " m" + std::to_string(e.index);
        out.push_back(text);
    }
    return out;
}

// The marker layers after "--表情" replaced by layers of these names (UTF-8),
// the extension layer moved after them.
void SetMarkerLayers(hostsim::Object &object, const std::vector<std::string> &names) {
    int extension = -1;
    for (const auto &entry : object.layers)
        if (entry.second.exists && entry.second.name == "PMD extension sections") extension = entry.first;
    ASSERT_GT(extension, 4);
    hostsim::Layer records = std::move(object.layers[extension]);
    for (int layer = 4; layer <= extension; ++layer) object.layers.erase(layer);
    for (std::size_t k = 0; k < names.size(); ++k) {
        hostsim::Layer &layer = object.LayerAt(static_cast<int>(4 + k));
        layer.name = platform::Utf8ToSjis(names[k]);
        layer.hasName = true;
        const float origin[3] = {0, 0, 0};
        object.AddPoint(static_cast<int>(4 + k), origin);
    }
    const int moved = static_cast<int>(4 + names.size());
    object.LayerAt(moved) = std::move(records);
    for (hostsim::Point *p : object.layers[moved].points) p->layer = moved;
    for (hostsim::Polygon *p : object.layers[moved].polygons) p->layer = moved;
}

// The frames follow what the user does to the marker layers of a PMX model:
// a frame renamed, bones moved, added or removed, frames added, removed or
// reordered, morphs taken off or added to the list. What a frame holds that
// the layers do not show (its English name, special flag, morph entries of
// other kinds, "Root") stays.
TEST_F(PmxExportTest, DisplayFramesFollowTheMarkerLayers) {
    pmx::Model model = pmxsamples::SmallModel();
    pmx::Morph blink = model.morphs[0];
    blink.name = "まばたき";
    blink.panel = 2;
    pmx::Morph ah = model.morphs[0];
    ah.name = "あ";
    model.morphs.push_back(blink);  // 4
    model.morphs.push_back(ah);     // 5, in no frame
    model.frames[1].elements.push_back({1, 4});
    model.frames[2].nameEnglish = "legs";
    pmx::DisplayFrame arm;
    arm.name = "腕";
    arm.nameEnglish = "arm";
    arm.elements = {{0, 0}, {1, 3}, {0, 2}};
    model.frames.push_back(arm);
    pmx::StandardLayout(&model);
    const std::string in = Write(model, "frames.pmx");

    const std::vector<std::string> layers = {"3_笑い", "2_まばたき", "--足", "左足ＩＫ", "左ひざ",
                                             "--腕",   "センター",   "左足首"};
    const std::vector<std::string> frames = {"Root//1: bセンター", "表情//1: m0 m2 m4",
                                             "足/legs/0: b左足ＩＫ b左ひざ", "腕/arm/0: bセンター m3 b左足首"};
    struct Case {
        const char *name;
        std::vector<std::string> layers, frames;
    };
    const Case cases[] = {
        {"as loaded", layers, frames},
        {"frame renamed",
         {"3_笑い", "2_まばたき", "--脚", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首"},
         {frames[0], frames[1], "脚/legs/0: b左足ＩＫ b左ひざ", frames[3]}},
        {"bones swapped",
         {"3_笑い", "2_まばたき", "--足", "左ひざ", "左足ＩＫ", "--腕", "センター", "左足首"},
         {frames[0], frames[1], "足/legs/0: b左ひざ b左足ＩＫ", frames[3]}},
        {"bone moved to another frame",
         {"3_笑い", "2_まばたき", "--足", "左足ＩＫ", "--腕", "センター", "左足首", "左ひざ"},
         {frames[0], frames[1], "足/legs/0: b左足ＩＫ", "腕/arm/0: bセンター m3 b左足首 b左ひざ"}},
        {"bone removed",
         {"3_笑い", "2_まばたき", "--足", "左足ＩＫ", "左ひざ", "--腕", "左足首"},
         {frames[0], frames[1], frames[2], "腕/arm/0: m3 b左足首"}},
        {"bone added first",
         {"3_笑い", "2_まばたき", "--足", "左足首", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首"},
         {frames[0], frames[1], "足/legs/0: b左足首 b左足ＩＫ b左ひざ", frames[3]}},
        {"frame added",
         {"3_笑い", "2_まばたき", "--足", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首", "--新", "左ひざ"},
         {frames[0], frames[1], frames[2], frames[3], "新//0: b左ひざ"}},
        {"frame header removed: its bones join the frame before",
         {"3_笑い", "2_まばたき", "--足", "左足ＩＫ", "左ひざ", "センター", "左足首"},
         {frames[0], frames[1], "足/legs/0: b左足ＩＫ b左ひざ bセンター b左足首", "腕/arm/0: m3"}},
        {"frames reordered",
         {"3_笑い", "2_まばたき", "--腕", "センター", "左足首", "--足", "左足ＩＫ", "左ひざ"},
         {frames[0], frames[1], frames[3], frames[2]}},
        {"morph taken off the list",
         {"2_まばたき", "--足", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首"},
         {frames[0], "表情//1: m2 m4", frames[2], frames[3]}},
        {"morphs swapped",
         {"2_まばたき", "3_笑い", "--足", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首"},
         {frames[0], "表情//1: m2 m4 m0", frames[2], frames[3]}},
        {"morph added",
         {"3_笑い", "3_あ", "2_まばたき", "--足", "左足ＩＫ", "左ひざ", "--腕", "センター", "左足首"},
         {frames[0], "表情//1: m0 m5 m2 m4", frames[2], frames[3]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host_.scene().objects.clear();
        ASSERT_TRUE(Load(in));
        SetMarkerLayers(*host_.scene().Current(), c.layers);
        const std::string out = dir_.File("frames_out.pmx");
        EXPECT_EQ(Export("PMX_Exporter", out), "Done.");
        pmx::Model back;
        std::string reason;
        ASSERT_EQ(pmx::ReadPmxFile(out.c_str(), &back, &reason), pmx::ReadStatus::kOk) << reason;
        EXPECT_EQ(FramesText(back), c.frames);
        if (c.layers == layers) {
            EXPECT_EQ(FileBytes(out), FileBytes(in));
        }
    }
}

// The extension record of an English name ("PMDE") of that kind naming
// owner, or null.
hostsim::Polygon *EnglishRecordOf(hostsim::Object &object, char kind, const std::string &owner) {
    for (auto &entry : object.layers) {
        if (entry.second.name != "PMD extension sections") continue;
        for (hostsim::Polygon *p : entry.second.polygons) {
            const std::string *text = p->Tag(LWID_('P', 'M', 'D', 'E'));
            const std::string *name = p->Tag(LWID_('P', 'M', 'D', 'N'));
            if (text && name && *name == owner && !text->empty() && (*text)[0] == kind) return p;
        }
    }
    return nullptr;
}

void RenameSurface(hostsim::Object &object, const std::string &from, const std::string &to) {
    for (auto &entry : object.layers)
        for (hostsim::Polygon *p : entry.second.polygons) {
            const std::string *surface = p->Tag(LWPTAG_SURF);
            if (surface && *surface == from) p->tags[LWPTAG_SURF] = to;
        }
    hostsim::Surface *s = object.FindSurface(from);
    ASSERT_NE(s, nullptr);
    s->name = to;
    object.surfaceIndex.erase(from);
    object.surfaceIndex[to] = s;
}

// English names of materials ride in records of their own, edited as those
// of bones and morphs are: the exact name while its record still shows it,
// the record's text once the user changes it. A surface renamed gives its
// material the name the conversion gives and keeps its English name and its
// PMX fields. Bones and vertex morphs follow their records the same way.
TEST_F(PmxExportTest, EnglishNamesFollowTheirRecords) {
    pmx::Model model = pmxsamples::SmallModel();
    const std::string longName = "a material English name that runs well past fifty bytes";
    model.materials[0].nameEnglish = longName;
    model.morphs[0].nameEnglish = "smile";
    model.frames[2].nameEnglish = "legs";
    const std::string in = Write(model, "english.pmx");
    using Edit = std::function<void(hostsim::Object &)>;
    auto setRecord = [](char kind, const char *owner, const char *text) {
        return [=](hostsim::Object &o) {
            hostsim::Polygon *record = EnglishRecordOf(o, kind, platform::Utf8ToSjis(owner));
            ASSERT_NE(record, nullptr) << owner;
            record->tags[LWID_('P', 'M', 'D', 'E')] = text;
        };
    };
    struct Case {
        const char *name;
        Edit edit;
        std::vector<std::string> materials;  // name/English of each
        std::string bone3, morph0, frame2;   // English names
    };
    const Case cases[] = {
        {"as loaded", [](hostsim::Object &) {}, {"肌/" + longName, "服/"}, "leg IK_L", "smile", "legs"},
        {"material record edited", setRecord('M', "surf000", "M 0 face"), {"肌/face", "服/"}, "leg IK_L", "smile", "legs"},
        {"material record taken away",
         [](hostsim::Object &o) { o.RemovePolygon(EnglishRecordOf(o, 'M', "surf000")); },
         {"肌/" + longName, "服/"}, "leg IK_L", "smile", "legs"},
        {"material record added",
         [](hostsim::Object &o) {
             hostsim::Polygon *copy = EnglishRecordOf(o, 'M', "surf000");
             ASSERT_NE(copy, nullptr);
             hostsim::Point *point = o.AddPoint(copy->layer, copy->points[0]->pos);
             hostsim::Polygon *record = o.AddPolygon(copy->layer, LWPOLTYPE_FACE, {point});
             record->tags[LWPTAG_SURF] = "Default";
             record->tags[LWID_('P', 'M', 'D', 'E')] = "M 0 cloth";
             record->tags[LWID_('P', 'M', 'D', 'N')] = "surf001";
         },
         {"肌/" + longName, "服/cloth"}, "leg IK_L", "smile", "legs"},
        {"surface renamed", [](hostsim::Object &o) { RenameSurface(o, "surf000", "Skin"); },
         {"材質1/" + longName, "服/"}, "leg IK_L", "smile", "legs"},
        {"surface renamed and its record edited",
         [=](hostsim::Object &o) {
             RenameSurface(o, "surf000", "Skin");
             setRecord('M', "surf000", "M 0 face")(o);
         },
         {"材質1/face", "服/"}, "leg IK_L", "smile", "legs"},
        {"bone, morph and group records edited",
         [=](hostsim::Object &o) {
             setRecord('B', "左足ＩＫ", "B 0 leg IK left")(o);
             setRecord('S', "3_笑い", "S 0 grin")(o);
             setRecord('G', "足", "G 0 feet")(o);
         },
         {"肌/" + longName, "服/"}, "leg IK left", "grin", "feet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host_.scene().objects.clear();
        ASSERT_TRUE(Load(in));
        c.edit(*host_.scene().Current());
        const std::string out = dir_.File("english_out.pmx");
        EXPECT_EQ(Export("PMX_Exporter", out), "Done.");
        pmx::Model back;
        std::string reason;
        ASSERT_EQ(pmx::ReadPmxFile(out.c_str(), &back, &reason), pmx::ReadStatus::kOk) << reason;
        std::vector<std::string> materials;
        for (const pmx::Material &m : back.materials) materials.push_back(m.name + "/" + m.nameEnglish);
        EXPECT_EQ(materials, c.materials);
        ASSERT_EQ(back.materials.size(), 2u);
        // A renamed surface keeps its material's PMX fields.
        EXPECT_EQ(back.materials[0].flags, model.materials[0].flags);
        EXPECT_EQ(back.materials[1].memo, model.materials[1].memo);
        EXPECT_EQ(back.bones[3].nameEnglish, c.bone3);
        EXPECT_EQ(back.morphs[0].nameEnglish, c.morph0);
        ASSERT_EQ(back.frames.size(), 3u);
        EXPECT_EQ(back.frames[2].nameEnglish, c.frame2);
        if (std::string(c.name) == "as loaded") {
            EXPECT_EQ(FileBytes(out), FileBytes(in));
        }
    }
}

// PMD_Exporter of a PMX model writes what PMD holds and counts the rest.
TEST_F(PmxExportTest, PmdExportOfAPmxModelCountsWhatPmdCannotHold) {
    pmx::Model v21 = pmxsamples::Version21Model();
    v21.frames[2].nameEnglish = "legs";
    ASSERT_TRUE(Load(Write(v21, "v21.pmx")));
    const std::string out = dir_.File("v21.pmd");
    EXPECT_EQ(Export("PMD_Exporter", out),
              "Done. Not kept in PMD: 6 morphs of other kinds than vertex, 1 vertex weighted by more than "
              "two bones, 2 SDEF or QDEF vertices, 1 additional UV, 1 edge scale other than 0 and 1, "
              "2 materials with PMX material fields, 1 soft body, 1 joint of a 2.1 type.");
    testsupport::PmdDocument doc;
    ASSERT_TRUE(doc.Read(out));
    const pmd::PmdModel &m = doc.model;
    ASSERT_EQ(m.vertexCount, 4u);
    // The two heaviest of 0.5, 0.25, 0.25 (the first of the equal ones), renormalised.
    EXPECT_EQ(m.vertices[2].boneIndex[0], 0);
    EXPECT_EQ(m.vertices[2].boneIndex[1], 1);
    EXPECT_EQ(m.vertices[2].boneWeight, 67);
    // Vertex morphs only: the base and the one vertex morph.
    EXPECT_EQ(m.skinCount, 2);
    EXPECT_EQ(m.boneCount, 4);
    EXPECT_EQ(m.bones[3].type, 2);
    EXPECT_EQ(m.ikCount, 1);
    EXPECT_EQ(m.rigidBodyCount, 2u);
    EXPECT_EQ(m.jointCount, 1u);
    // English names of bones and of the frame shown as a group.
    ASSERT_EQ(m.englishFlag, 1);
    ASSERT_EQ(m.boneGroupCount, 1);
    EXPECT_EQ(std::string(m.englishBoneNames[3].name, strnlen(m.englishBoneNames[3].name, 20)), "leg IK_L");
    EXPECT_EQ(std::string(m.englishGroupNames[0].name, strnlen(m.englishGroupNames[0].name, 50)), "legs");

    // A PMD model's export says nothing of PMX.
    const std::string pmdFile = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (pmdFile.empty()) return;
    host_.scene().objects.clear();
    ASSERT_TRUE(Load(pmdFile));
    EXPECT_EQ(Export("PMD_Exporter", dir_.File("plain.pmd")), "Done.");
}

// A PMD model converts by the table: tex*sph to a texture and a sphere map,
// the toon list to shared toons, bone types to flags, the IK record to an IK
// bone with the knee's limits, skins to vertex morphs, rigid bodies to model
// space, the display lists to frames.
TEST_F(PmxExportTest, APmdModelConvertsByTheTable) {
    using testpmd::Bone;
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0, 1, 30), testpmd::Vertex(1, 0, 0, 1, 1), testpmd::Vertex(0, 1, 0)};
    m.vertices[2].edgeFlag = 1;
    m.indices = {0, 1, 2, 0, 2, 1};
    m.surfaces = {testpmd::Surface(3, "face.png*face.sph"), testpmd::Surface(3, "only.spa")};
    m.surfaces[0].toonIndex = 2;
    m.surfaces[0].edgeFlag = 1;
    m.surfaces[1].toonIndex = 0xFF;
    m.surfaces[1].alpha = 0.5f;
    const std::string knee = testsupport::Sjis("左ひざ");
    m.bones = {Bone("center", -1, 1, 1, 0, 0, 0), Bone(knee, 0, 2, 4, 0, 5, 0, 3),
               Bone("ankle", 1, 0, 6, 0, 1, 0, 3), Bone("legIK", 0, 0, 2, 0, 1, 1),
               Bone("twist", 0, 1, 8, 0, 2, 0), Bone("linked", 0, 1, 9, 0, 3, 0, 25)};
    m.ik = {{pmd::PmdIkChainHead{3, 2, 1, 40, 0.5f}, {1}}};
    m.skins = {{"base", 0, {{1, {0, 0, 0}}}}, {"smile", 3, {{0, {0, 0.5f, 0}}}}};
    m.skinDisplay = {1};
    m.groups = {"legs\n"};
    m.boneDisplay = {{1, 1}, {3, 1}};
    m.extension.sections = 4;
    m.extension.rigidBodies = {testpmd::RigidBody("body", 1, 1.0f)};
    const std::string in = dir_.File("table.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(m)));
    ASSERT_TRUE(Load(in));
    const std::string out = dir_.File("table.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out), "Done.");
    pmx::Model x;
    std::string reason;
    ASSERT_EQ(pmx::ReadPmxFile(out.c_str(), &x, &reason), pmx::ReadStatus::kOk) << reason;

    EXPECT_EQ(x.header.version, pmx::kVersion20);
    EXPECT_EQ(x.header.encoding, pmx::kUtf16);
    ASSERT_EQ(x.vertices.size(), 3u);
    EXPECT_EQ(x.vertices[0].deform, pmx::kBdef2);
    EXPECT_FLOAT_EQ(x.vertices[0].weights[0], 0.3f);
    EXPECT_EQ(x.vertices[1].deform, pmx::kBdef1);
    EXPECT_EQ(x.vertices[1].bones[0], 1);
    EXPECT_EQ(x.vertices[2].edgeScale, 0.0f);
    EXPECT_EQ(x.vertices[0].edgeScale, 1.0f);

    ASSERT_EQ(x.materials.size(), 2u);
    const pmx::Material &a = x.materials[0], &b = x.materials[1];
    ASSERT_GE(a.texture, 0);
    EXPECT_EQ(x.textures[a.texture], "face.png");
    ASSERT_GE(a.sphereTexture, 0);
    EXPECT_EQ(x.textures[a.sphereTexture], "face.sph");
    EXPECT_EQ(a.sphereMode, 1);
    EXPECT_EQ(a.toonKind, 1);
    EXPECT_EQ(a.toon, 2);  // toon03.bmp
    EXPECT_NE(a.flags & pmx::kEdge, 0);
    EXPECT_EQ(a.flags & pmx::kDoubleSided, 0);
    EXPECT_EQ(b.texture, -1);  // a sphere map alone
    ASSERT_GE(b.sphereTexture, 0);
    EXPECT_EQ(x.textures[b.sphereTexture], "only.spa");
    EXPECT_EQ(b.sphereMode, 2);
    EXPECT_EQ(b.toonKind, 0);
    EXPECT_EQ(b.toon, -1);
    EXPECT_NE(b.flags & pmx::kDoubleSided, 0);  // alpha below 1

    ASSERT_EQ(x.bones.size(), 6u);
    EXPECT_NE(x.bones[0].flags & pmx::kMovable, 0);
    EXPECT_EQ(x.bones[1].flags & pmx::kMovable, 0);
    EXPECT_EQ(x.bones[2].flags & pmx::kVisible, 0);  // the IK goal is hidden
    const pmx::Bone &ik = x.bones[3];
    ASSERT_NE(ik.flags & pmx::kIk, 0);
    EXPECT_EQ(ik.ikTarget, 2);
    EXPECT_EQ(ik.ikLoopCount, 40);
    EXPECT_EQ(ik.ikLimitAngle, 2.0f);
    EXPECT_GE(ik.layer, 1);
    ASSERT_EQ(ik.ikLinks.size(), 1u);
    EXPECT_EQ(ik.ikLinks[0].bone, 1);
    EXPECT_EQ(ik.ikLinks[0].hasLimits, 1);  // a knee
    EXPECT_NE(x.bones[4].flags & pmx::kFixedAxis, 0);
    EXPECT_NE(x.bones[5].flags & pmx::kInheritRotation, 0);
    EXPECT_EQ(x.bones[5].inheritParent, 1);
    EXPECT_FLOAT_EQ(x.bones[5].inheritRatio, 0.25f);

    ASSERT_EQ(x.morphs.size(), 1u);
    EXPECT_EQ(x.morphs[0].name, "smile");
    EXPECT_EQ(x.morphs[0].panel, 3);
    ASSERT_EQ(x.morphs[0].vertices.size(), 1u);
    EXPECT_EQ(x.morphs[0].vertices[0].vertex, 1u);  // through the base list
    ASSERT_EQ(x.frames.size(), 3u);
    EXPECT_EQ(x.frames[0].name, "Root");
    ASSERT_EQ(x.frames[1].elements.size(), 1u);
    EXPECT_EQ(x.frames[1].elements[0].target, 1);
    EXPECT_EQ(x.frames[2].name, "legs");
    EXPECT_EQ(x.frames[2].elements.size(), 2u);
    ASSERT_EQ(x.rigidBodies.size(), 1u);
    EXPECT_EQ(x.rigidBodies[0].bone, 1);
    // Model space: the PMD position is from the bone's head (0, 5, 0).
    pmd::PmdRigidBody body = testpmd::RigidBody("body", 1, 1.0f);
    EXPECT_FLOAT_EQ(x.rigidBodies[0].position[1], body.position[1] + 5.0f);
}

// Every weight of every point, from a hand-made object: two bones share a
// map, another bone's map is the edge map, a point weighs five bones, and
// values of 0 and below are no weight. Each map is asked at most once about
// each point, the weight maps included (PMD's two lowest bones come from
// the same answers).
class PmxWeightsTest : public exporttest::ExportTest {};

TEST_F(PmxWeightsTest, EveryWeightIsKeptAndEachMapAskedOncePerPoint) {
    const char *const mapOf[] = {"w", "x", "PMDEdgeLine", "w", "y", "z"};
    for (int b = 0; b < 6; ++b) Skelegon("b" + std::to_string(b))->tags[pmd::kTagBNWT] = mapOf[b];
    std::vector<hostsim::Point *> p;
    for (int i = 0; i < 4; ++i) p.push_back(P(1, float(i), float(i * i), 0));
    Face({p[0], p[1], p[2]}, "surf000");
    Face({p[1], p[2], p[3]}, "surf000");
    auto map = [&](const char *name) { return object->GetVMap(LWVMAP_WGHT, name, 1); };
    map("w")->values[p[0]] = {0.5f};           // bones 0 and 3
    map("x")->values[p[0]] = {0.25f};
    map("PMDEdgeLine")->values[p[0]] = {0.25f};  // bone 2
    map("y")->values[p[0]] = {0.125f};
    map("z")->values[p[0]] = {0.375f};
    map("x")->values[p[1]] = {0.0f};           // no weight
    map("y")->values[p[1]] = {1.0f};
    map("z")->values[p[2]] = {-0.5f};          // no weight
    map("x")->values[p[2]] = {0.75f};
    map("w")->values[p[3]] = {0.5f};
    map("z")->values[p[3]] = {0.5f};
    const uint64_t maps = object->vmaps.size();
    const uint64_t before = host.VertexMapQuestions();
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("w.pmx")});
    ASSERT_EQ(host.RunCommand("PMX_Exporter"), 0);
    EXPECT_LE(host.VertexMapQuestions() - before, maps * p.size());
    pmx::Model m;
    std::string reason;
    ASSERT_EQ(pmx::ReadPmxFile(dir.File("w.pmx").c_str(), &m, &reason), pmx::ReadStatus::kOk) << reason;
    ASSERT_EQ(m.vertices.size(), 4u);
    // Point 0 weighs 0.5, 0.25, 0.25, 0.5, 0.125 and 0.375 (bones 0 to 5):
    // the heaviest four, ties to the lower bone, over their sum of 1.625.
    const float sum = 0.5f + 0.5f + 0.375f + 0.25f;
    struct Case {
        uint8_t deform;
        int32_t bones[4];
        float weights[4];
    } cases[] = {
        {pmx::kBdef4, {0, 1, 3, 5}, {0.5f / sum, 0.25f / sum, 0.5f / sum, 0.375f / sum}},
        {pmx::kBdef1, {4, -1, -1, -1}, {1, 0, 0, 0}},
        {pmx::kBdef1, {1, -1, -1, -1}, {1, 0, 0, 0}},
        {pmx::kBdef4, {0, 3, 5, 0}, {0.5f, 0.5f, 0.5f, 0}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const pmx::Vertex &v = m.vertices[i];
        EXPECT_EQ(v.deform, cases[i].deform);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.bones[k], cases[i].bones[k]) << k;
            EXPECT_FLOAT_EQ(v.weights[k], cases[i].weights[k]) << k;
        }
    }
}

}  // namespace
