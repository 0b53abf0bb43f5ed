// The bone commands on the real model: import, edit, export, read back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "pmd/pmd_file.h"
#include "tests/bonetools/bone_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/pmd_document.h"

namespace bonetest {
namespace {

constexpr int kBoneLayer = 2;

class RealModel : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testsupport::SharedFixture("gene/Gene_light.pmd");
        if (path_.empty() || !testsupport::FileExists(path_))
            GTEST_SKIP() << "the real model is not here (../shared/fixtures absent)";
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }
    void TearDown() override {
        for (const std::string &v : host_.ContractViolations()) ADD_FAILURE() << v;
    }

    void Load(int major) {
        host_.SetHostVersion(major, 2000);
        ASSERT_EQ(host_.ImportObject(path_).result, LWOBJIM_OK);
        host_.scene().foreground = {kBoneLayer};
    }
    std::vector<hostsim::Polygon *> Skelegons() {
        std::vector<hostsim::Polygon *> out;
        for (hostsim::Polygon *p : host_.scene().Current()->LayerAt(kBoneLayer).polygons)
            if (p->type == LWPOLTYPE_BONE) out.push_back(p);
        return out;
    }
    std::vector<std::string> Tags() {
        std::vector<std::string> out;
        for (hostsim::Polygon *p : Skelegons()) {
            std::string line;
            for (const auto &tag : p->tags) line += std::to_string(tag.first) + "=" + tag.second + ";";
            out.push_back(line);
        }
        return out;
    }
    bool Export(testsupport::PmdDocument *read, const std::string &name) {
        const std::string out = dir_.File(name);
        host_.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        EXPECT_EQ(host_.RunCommand("PMD_Exporter"), 0);
        return read->Read(out);
    }

    std::string path_;
    hostsim::Host host_;
    testsupport::TempDir dir_;
};

TEST_F(RealModel, SecondRefineChangesNoTag) {
    for (int major : {8, 9}) {
        Load(major);
        ASSERT_EQ(Skelegons().size(), 224u);
        ASSERT_EQ(host_.RunCommand("PMD_Bn_Refine"), 0);
        const auto once = Tags();
        ASSERT_EQ(host_.RunCommand("PMD_Bn_Refine"), 0);
        const auto twice = Tags();
        ASSERT_EQ(twice.size(), once.size());
        for (std::size_t i = 0; i < once.size(); ++i)
            EXPECT_EQ(twice[i], once[i]) << "skelegon " << i << ", host " << major;
    }
}

// Every index a file holds names a bone, and references between bones that
// both survived a deletion still join the same two bones.
TEST_F(RealModel, DeletingBonesThenRefineKeepsReferences) {
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        Load(major);
        ASSERT_EQ(host_.RunCommand("PMD_Bn_Refine"), 0);
        testsupport::PmdDocument before;
        ASSERT_TRUE(Export(&before, "before.pmd"));
        const pmd::PmdModel &a = before.model;
        ASSERT_GT(a.ikCount, 0);

        // Some bones from the middle, an IK chain member and the last bone.
        std::set<int> gone = {3, 50, 100, a.boneCount - 1};
        gone.insert(a.ikChains[0].chain[0]);
        auto skelegons = Skelegons();
        for (int g : gone) host_.scene().Current()->RemovePolygon(skelegons[g]);
        ASSERT_EQ(host_.RunCommand("PMD_Bn_Refine"), 0);
        testsupport::PmdDocument after;
        ASSERT_TRUE(Export(&after, "after.pmd"));
        const pmd::PmdModel &b = after.model;
        ASSERT_EQ(b.boneCount, a.boneCount - gone.size());

        std::map<int, int> renumbered;
        for (int old = 0, now = 0; old < a.boneCount; ++old)
            if (!gone.count(old)) renumbered[old] = now++;
        auto survivor = [&](int old) { return old >= 0 && renumbered.count(old) != 0; };
        const int n = b.boneCount;
        for (int i = 0; i < n; ++i) {
            const pmd::PmdBone &bone = b.bones[i];
            EXPECT_TRUE(bone.parent == -1 || (bone.parent >= 0 && bone.parent < n)) << i;
            EXPECT_LT(testsupport::Value(bone.tip), n) << i;
            EXPECT_LT(testsupport::Value(bone.refer), n) << i;
        }
        for (int old = 0; old < a.boneCount; ++old) {
            if (!survivor(old)) continue;
            const pmd::PmdBone &was = a.bones[old];
            const pmd::PmdBone &is = b.bones[renumbered[old]];
            EXPECT_EQ(std::memcmp(was.name, is.name, sizeof was.name), 0) << old;
            if (survivor(was.parent)) {
                EXPECT_EQ(testsupport::Value(is.parent), renumbered[was.parent]) << old;
            }
            if (was.tip != 0 && survivor(was.tip)) {
                EXPECT_EQ(testsupport::Value(is.tip), renumbered[was.tip]) << old;
            }
            if (was.refer != 0 && survivor(was.refer)) {
                EXPECT_EQ(testsupport::Value(is.refer), renumbered[was.refer]) << old;
            }
        }
        std::map<int, const pmd::PmdIkChain *> ikAfter;
        for (int k = 0; k < b.ikCount; ++k) {
            const pmd::PmdIkChain &ik = b.ikChains[k];
            EXPECT_LT(testsupport::Value(ik.head.root), n);
            EXPECT_LT(testsupport::Value(ik.head.tip), n);
            for (int e = 0; e < ik.head.chainLength; ++e) EXPECT_LT(ik.chain[e], n);
            ikAfter[ik.head.root] = &ik;
        }
        for (int k = 0; k < a.ikCount; ++k) {
            const pmd::PmdIkChain &was = a.ikChains[k];
            if (!survivor(was.head.root)) continue;
            ASSERT_EQ(ikAfter.count(renumbered[was.head.root]), 1u) << "IK " << k;
            const pmd::PmdIkChain &is = *ikAfter[renumbered[was.head.root]];
            if (survivor(was.head.tip)) {
                EXPECT_EQ(testsupport::Value(is.head.tip), renumbered[was.head.tip]);
            }
            std::vector<int> expected, actual;
            for (int e = 0; e < was.head.chainLength; ++e)
                if (survivor(was.chain[e])) expected.push_back(renumbered[was.chain[e]]);
            for (int e = 0; e < is.head.chainLength; ++e) actual.push_back(is.chain[e]);
            EXPECT_EQ(actual, expected) << "IK " << k;
        }
        host_.scene().objects.clear();
        host_.scene().current = -1;
    }
}

TEST_F(RealModel, InitThenExportHasNoBoneItsOwnParent) {
    for (int major : {8, 9}) {
        Load(major);
        ASSERT_EQ(host_.RunCommand("PMD_Bn_Init"), 0);
        testsupport::PmdDocument read;
        ASSERT_TRUE(Export(&read, "init.pmd"));
        ASSERT_EQ(read.model.boneCount, 224);
        for (int i = 0; i < read.model.boneCount; ++i)
            EXPECT_NE(testsupport::Value(read.model.bones[i].parent), i)
                << "bone " << i << ", host " << major;
        EXPECT_EQ(read.model.ikCount, 0);
        host_.scene().objects.clear();
        host_.scene().current = -1;
    }
}

}  // namespace
}  // namespace bonetest
