// Models at and just past what a Modeler object can carry: the loaders take
// the first whole and refuse the others with a message naming the limit,
// building nothing; the exporters write nothing cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmx/pmx_file.h"
#include "tests/export/pmx_host_fixture.h"
#include "tests/import/pmd_bytes.h"
#include "tests/support/pmd_document.h"
#include "tests/support/pmx_samples.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::Sjis;

using pmxhosttest::PmxBytes;

// The small sample shows 9 layers' worth: 4 fixed, one morph entry, the
// group of its bone frame with two bones, and the extension layer.
constexpr int kSampleLayers = 9;
constexpr int kMaxLayers = 32768;

// The small sample with its frames made longer: bone entries in its bone
// frame, vertex-morph entries in its morph frame, a new bone frame.
pmx::Model LongFrames(uint32_t bones, uint32_t morphs, uint32_t newFrameBones) {
    pmx::Model m = pmxsamples::SmallModel();
    for (uint32_t k = 0; k < bones; ++k) m.frames[2].elements.push_back({0, 1});
    for (uint32_t k = 0; k < morphs; ++k) m.frames[1].elements.push_back({1, 0});
    if (newFrameBones > 0) {
        pmx::DisplayFrame frame;
        frame.name = "arms";
        frame.elements.assign(newFrameBones, pmx::FrameElement{0, 2});
        m.frames.push_back(frame);
    }
    pmx::StandardLayout(&m);
    return m;
}

// The small sample with vertex morphs added up to count.
pmx::Model ManyMorphs(uint32_t count) {
    pmx::Model m = pmxsamples::SmallModel();
    pmx::Morph morph = m.morphs[0];
    for (uint32_t k = 1; k < count; ++k) {
        morph.name = "m" + std::to_string(k);
        morph.vertices[0].vertex = k % 4;
        morph.vertices[0].offset[0] = static_cast<float>(k);
        m.morphs.push_back(morph);
    }
    pmx::StandardLayout(&m);
    return m;
}

class ModelLimitsTest : public pmxhosttest::PmxHostTest {
protected:
    hostsim::ImportOutcome Load(const std::string &name, const std::vector<unsigned char> &bytes) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        host_.scene().objects.clear();
        return host_.ImportObject(HostPath(path));
    }
    // A refused file leaves no object and no half-made one.
    void ExpectRefused(const hostsim::ImportOutcome &out, const std::string &failure) {
        EXPECT_EQ(out.result, LWOBJIM_FAILED);
        EXPECT_EQ(out.failure, failure);
        EXPECT_FALSE(out.doneCalled);
        EXPECT_TRUE(host_.scene().objects.empty());
    }
};

// Each display-frame entry the PMD view shows takes a layer, and the PMX
// records take the one after: what fits loads whole and comes back byte for
// byte; one layer more is refused, also when the entries are morphs or a
// frame of their own.
TEST_F(ModelLimitsTest, DisplayFramesTakeTheLayersThereAre) {
    constexpr uint32_t kRoom = kMaxLayers - kSampleLayers;
    struct Case {
        const char *name;
        uint32_t bones, morphs, newFrameBones;
        bool fits;
    } cases[] = {
        {"bones_at_limit", kRoom, 0, 0, true},
        {"new_frame_at_limit", 0, 0, kRoom - 1, true},
        {"bones_past", kRoom + 1, 0, 0, false},
        {"morphs_past", 0, kRoom + 1, 0, false},
        {"new_frame_past", 0, 0, kRoom, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = PmxBytes(LongFrames(c.bones, c.morphs, c.newFrameBones));
        const hostsim::ImportOutcome out = Load(std::string(c.name) + ".pmx", bytes);
        if (!c.fits) {
            ExpectRefused(out, "the display frames need " + std::to_string(kMaxLayers + 1) +
                                   " layers: an object holds at most 32768");
            continue;
        }
        ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
        const hostsim::Object &object = *host_.scene().objects.back();
        const hostsim::Layer *last = object.FindLayer(kMaxLayers - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(last->polygons.empty()) << "the records are not in the last layer";
        const std::string pmxOut = dir_.File(std::string(c.name) + "_out.pmx");
        EXPECT_EQ(Export("PMX_Exporter", pmxOut).second, "Done.");
        EXPECT_TRUE(testsupport::ReadFileBytes(pmxOut) == bytes) << "the frames did not come back";
        const std::string pmdOut = dir_.File(std::string(c.name) + "_out.pmd");
        EXPECT_EQ(Export("PMD_Exporter", pmdOut).text, "PMD Exporter");
        testsupport::PmdDocument pmd;
        ASSERT_TRUE(pmd.Read(pmdOut));
        EXPECT_EQ(pmd.model.boneDisplayCount, 2 + c.bones + c.newFrameBones);
        EXPECT_EQ(pmd.model.boneGroupCount, c.newFrameBones ? 2 : 1);
    }
}

// PMD lists hold 255 morph display entries and 255 bone groups: what lies
// past them PMD_Exporter says it left out; PMX_Exporter keeps the frames.
TEST_F(ModelLimitsTest, PmdExportSaysWhatItsListsHaveNoRoomFor) {
    struct Case {
        uint32_t morphEntries, boneFrames;  // beyond the sample's one of each
        const char *said;                   // "": nothing about the lists
    } cases[] = {
        {254, 254, ""},
        {255, 254, " 1 morph display entry left out (the list holds 255)."},
        {300, 256, " 46 morph display entries left out (the list holds 255). 2 bone groups left out with 2 bones"
                   " (a PMD file holds 255 groups)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.morphEntries) + " " + std::to_string(c.boneFrames));
        pmx::Model m = LongFrames(0, c.morphEntries, 0);
        for (uint32_t f = 0; f < c.boneFrames; ++f) {
            pmx::DisplayFrame frame;
            frame.name = "g" + std::to_string(f);
            frame.elements = {{0, 2}};
            m.frames.push_back(frame);
        }
        const std::vector<unsigned char> bytes = PmxBytes(m);
        ASSERT_EQ(Load("lists.pmx", bytes).result, LWOBJIM_OK);
        const std::string pmdOut = dir_.File("lists.pmd");
        const std::string done = Export("PMD_Exporter", pmdOut).second;
        const std::string lists = done.substr(0, done.find(" Not kept in PMD"));
        EXPECT_EQ(lists, "Done." + std::string(c.said));
        testsupport::PmdDocument pmd;
        ASSERT_TRUE(pmd.Read(pmdOut));
        EXPECT_EQ(pmd.model.skinDisplayCount, std::min(255u, 1 + c.morphEntries));
        EXPECT_EQ(pmd.model.boneGroupCount, std::min(255u, 1 + c.boneFrames));
        EXPECT_EQ(pmd.model.boneDisplayCount, 2 + std::min(254u, c.boneFrames));
        const std::string pmxOut = dir_.File("lists.pmx.out");
        EXPECT_EQ(Export("PMX_Exporter", pmxOut).second, "Done.");
        EXPECT_TRUE(testsupport::ReadFileBytes(pmxOut) == bytes) << "the frames did not come back";
    }
}

// A PMD bone display list is counted in 32 bits: past the layers there are
// it is refused; the extension layer, when the file has one, takes the last.
TEST_F(ModelLimitsTest, APmdBoneDisplayListTakesTheLayersThereAre) {
    struct Case {
        uint32_t entries;
        int sections;  // 0: no extension layer; 2: toon textures, in one
        bool fits;
    } cases[] = {{kMaxLayers - 5, 0, true}, {kMaxLayers - 6, 2, true}, {kMaxLayers - 4, 0, false},
                 {kMaxLayers - 5, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, sections " + std::to_string(c.sections));
        testpmd::Model pmd;
        pmd.bones = {testpmd::Bone("root", -1, 1, 0, 0, 0, 0), testpmd::Bone("tip", 0, 0, 7, 0, 1, 0)};
        pmd.groups = {"grp\n"};
        pmd.boneDisplay.assign(c.entries, pmd::PmdBoneDisplay{1, 1});
        pmd.extension.sections = c.sections;
        if (c.sections >= 2) pmd.extension.toons = {"own.bmp"};
        const hostsim::ImportOutcome out = Load("list.pmd", testpmd::Bytes(pmd));
        if (!c.fits) {
            ExpectRefused(out, "the display lists need 32769 layers: an object holds at most 32768");
            continue;
        }
        ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
        const std::string back = dir_.File("list_out.pmd");
        EXPECT_EQ(Export("PMD_Exporter", back).second, "Done.");
        testsupport::PmdDocument doc;
        ASSERT_TRUE(doc.Read(back));
        EXPECT_EQ(doc.model.boneDisplayCount, c.entries);
        ASSERT_EQ(doc.model.boneGroupCount, 1);
        if (c.sections >= 2) {
            EXPECT_STREQ(doc.model.toonNames[0].name, "own.bmp");
        }
    }
}

// The skelegons' bone tags number 65,535 bones: a PMX model of that many
// loads and is written back whole by both exporters; one more is refused.
TEST_F(ModelLimitsTest, PmxBonesPastTheBoneTagsAreRefused) {
    const std::vector<unsigned char> atLimit = PmxBytes(pmxsamples::GrowBones(pmxsamples::SmallModel(), 65535));
    const hostsim::ImportOutcome out = Load("bones.pmx", atLimit);
    ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
    const std::string pmxOut = dir_.File("bones_out.pmx");
    EXPECT_EQ(Export("PMX_Exporter", pmxOut).second, "Done.");
    EXPECT_TRUE(testsupport::ReadFileBytes(pmxOut) == atLimit) << "the bones did not come back";
    const std::string pmdOut = dir_.File("bones_out.pmd");
    EXPECT_EQ(Export("PMD_Exporter", pmdOut).text, "PMD Exporter");
    testsupport::PmdDocument pmd;
    ASSERT_TRUE(pmd.Read(pmdOut));
    ASSERT_EQ(pmd.model.boneCount, 65535);
    EXPECT_EQ(static_cast<uint16_t>(pmd.model.bones[65534].parent), 65533);

    ExpectRefused(Load("too_many.pmx", PmxBytes(pmxsamples::GrowBones(pmxsamples::SmallModel(), 65536))),
                  "65536 bones: an object holds at most 65535");
}

// An IK bone's chain tag counts 255 links: a chain of that many loads and
// comes back whole; one link more is refused.
TEST_F(ModelLimitsTest, IkChainsPastTheChainTagAreRefused) {
    for (const uint32_t links : {255u, 256u}) {
        SCOPED_TRACE(links);
        pmx::Model m = pmxsamples::GrowBones(pmxsamples::SmallModel(), links + 10);
        pmx::Bone &ik = m.bones.back();
        ik.ikLinks.clear();
        for (uint32_t k = 0; k < links; ++k) {
            pmx::IkLink link{};
            link.bone = static_cast<int32_t>(m.bones.size() - 2 - k);
            ik.ikLinks.push_back(link);
        }
        pmx::StandardLayout(&m);
        const std::vector<unsigned char> bytes = PmxBytes(m);
        const hostsim::ImportOutcome out = Load("ik.pmx", bytes);
        if (links > 255) {
            ExpectRefused(out, "bone " + std::to_string(m.bones.size() - 1) +
                                   " has 256 IK links: an object holds at most 255");
            continue;
        }
        ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
        const std::string pmxOut = dir_.File("ik_out.pmx");
        EXPECT_EQ(Export("PMX_Exporter", pmxOut).second, "Done.");
        EXPECT_TRUE(testsupport::ReadFileBytes(pmxOut) == bytes) << "the chain did not come back";
    }
}

// The object holds any number of morph maps, a PMD file 65,534 morphs and
// the export's collection as many: past that both exporters refuse with the
// morph message and write nothing, rather than leave morphs out.
TEST_F(ModelLimitsTest, MoreVertexMorphsThanTheExportTakesAreRefused) {
    struct Case {
        uint32_t morphs;
        bool written;
    } cases[] = {{65534, true}, {65535, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.morphs);
        const std::vector<unsigned char> bytes = PmxBytes(ManyMorphs(c.morphs));
        const hostsim::ImportOutcome out = Load("morphs.pmx", bytes);
        ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
        for (const char *command : {"PMX_Exporter", "PMD_Exporter"}) {
            SCOPED_TRACE(command);
            const std::string path = dir_.File(std::to_string(c.morphs) + command);
            const hostsim::Message said = Export(command, path);
            if (!c.written) {
                EXPECT_EQ(said.kind, hostsim::MessageKind::Warning);
                EXPECT_EQ(said.text, Sjis(u8"表情数が65534を超えています"));
                EXPECT_FALSE(testsupport::FileExists(path));
            } else if (std::string(command) == "PMX_Exporter") {
                EXPECT_EQ(said.second, "Done.");
                EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "the morphs did not come back";
            } else {
                testsupport::PmdDocument pmd;
                ASSERT_TRUE(pmd.Read(path));
                EXPECT_EQ(pmd.model.skinCount, 65535);
            }
        }
    }
}

}  // namespace
