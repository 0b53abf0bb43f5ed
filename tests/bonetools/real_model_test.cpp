// The bone commands on the real model: import, edit, export, read back, and
// compare with the file by bone name, as a PMD viewer would see it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "pmd/pmd_file.h"
#include "tests/bonetools/bone_fixture.h"
#include "tests/support/pmd_document.h"
#include "tests/support/test_support.h"

namespace bonetest {
namespace {

using testsupport::Value;

constexpr int kBoneLayer = 2;

std::string Name(const pmd::PmdBone &bone) {
    return std::string(bone.name, strnlen(bone.name, sizeof bone.name));
}

// The name of bone index i of a model, "" for none (-1 or out of range).
std::string NameOf(const pmd::PmdModel &model, long i) {
    return i >= 0 && i < model.boneCount ? Name(model.bones[i]) : "";
}

std::map<std::string, int> IndexByName(const pmd::PmdModel &model) {
    std::map<std::string, int> out;
    for (int i = 0; i < model.boneCount; ++i) out[Name(model.bones[i])] = i;
    return out;
}

// Every bone whose parents lead back to itself.
std::vector<std::string> OwnAncestors(const pmd::PmdModel &model) {
    std::vector<std::string> out;
    for (int b = 0; b < model.boneCount; ++b) {
        long at = model.bones[b].parent;
        for (int steps = 0; at >= 0 && at < model.boneCount && steps <= model.boneCount; ++steps) {
            if (at == b) {
                out.push_back(Name(model.bones[b]));
                break;
            }
            at = model.bones[at].parent;
        }
    }
    return out;
}

// A vertex's weights by bone name, in percent.
std::map<std::string, int> Weights(const pmd::PmdModel &model, const pmd::PmdVertex &vertex) {
    std::map<std::string, int> out;
    out[NameOf(model, vertex.boneIndex[0])] += vertex.boneWeight;
    if (vertex.boneWeight != 100)
        out[NameOf(model, vertex.boneIndex[1])] += 100 - vertex.boneWeight;
    return out;
}

class RealModel : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        path_ = testsupport::SharedFixture("gene/Gene_light.pmd");
        if (path_.empty() || !testsupport::FileExists(path_))
            GTEST_SKIP() << "the real model is not here (../shared/fixtures absent)";
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_TRUE(file_.Read(path_));
        host_.SetHostVersion(GetParam(), 2000);
        Load();
    }
    void TearDown() override {
        for (const std::string &v : host_.ContractViolations()) ADD_FAILURE() << v;
    }

    void Load() {
        host_.scene().objects.clear();
        host_.scene().current = -1;
        ASSERT_EQ(host_.ImportObject(path_).result, LWOBJIM_OK);
        host_.scene().foreground = {kBoneLayer};
    }
    hostsim::Object &Current() { return *host_.scene().Current(); }
    std::vector<hostsim::Polygon *> Skelegons() {
        std::vector<hostsim::Polygon *> out;
        for (hostsim::Polygon *p : Current().LayerAt(kBoneLayer).polygons)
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
    hostsim::Polygon *Skelegon(const std::string &name) {
        for (hostsim::Polygon *p : Skelegons()) {
            const std::string *bone = p->Tag(pmd::kTagBONE);
            if (bone && *bone == name) return p;
        }
        ADD_FAILURE() << "no skelegon of that name";
        return nullptr;
    }
    int Run(const std::string &command) {
        const int result = host_.RunCommand(command);
        for (const std::string &v : host_.ContractViolations())
            ADD_FAILURE() << command << ": " << v;
        host_.ClearContractViolations();
        return result;
    }
    bool Export(testsupport::PmdDocument *read, const std::string &name) {
        const std::string out = dir_.File(name);
        host_.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        EXPECT_EQ(Run("PMD_Exporter"), 0);
        return read->Read(out);
    }

    // The exported model against the file, by bone name: every bone that
    // is left keeps its links to the bones that are left, its type and its
    // ratio; links to deleted bones are gone; IK chains and vertex weights
    // follow their bones.
    void ExpectSameSkeleton(const pmd::PmdModel &b, const std::set<std::string> &deleted) {
        const pmd::PmdModel &a = file_.model;
        ASSERT_EQ(b.boneCount, a.boneCount - deleted.size());
        const std::map<std::string, int> now = IndexByName(b);
        auto left = [&](long i) {
            return i >= 0 && i < a.boneCount && !deleted.count(NameOf(a, i));
        };
        for (int i = 0; i < a.boneCount; ++i) {
            const pmd::PmdBone &was = a.bones[i];
            if (deleted.count(Name(was))) continue;
            SCOPED_TRACE("bone " + std::to_string(i));
            ASSERT_EQ(now.count(Name(was)), 1u);
            const pmd::PmdBone &is = b.bones[now.at(Name(was))];
            EXPECT_EQ(Value(is.type), Value(was.type));
            // A deleted parent gives way to its nearest ancestor that is left.
            long up = was.parent;
            for (int steps = 0; up >= 0 && up < a.boneCount && !left(up) && steps < a.boneCount; ++steps)
                up = a.bones[up].parent;
            if (left(up)) {
                EXPECT_EQ(NameOf(b, is.parent), NameOf(a, up));
            } else {
                EXPECT_EQ(Value(is.parent), -1);
            }
            if (was.tip != 0 && left(was.tip)) {
                EXPECT_EQ(NameOf(b, is.tip), NameOf(a, was.tip));
            } else {
                EXPECT_EQ(Value(is.tip), 0);
            }
            if (!pmd::ReferNamesBone(was.type)) {
                EXPECT_EQ(Value(is.refer), Value(was.refer));  // a ratio, not a bone
            } else if (was.refer != 0 && left(was.refer)) {
                EXPECT_EQ(NameOf(b, is.refer), NameOf(a, was.refer));
            } else {
                EXPECT_EQ(Value(is.refer), 0);
            }
        }

        std::map<std::string, const pmd::PmdIkChain *> ikAfter;
        for (int k = 0; k < b.ikCount; ++k)
            ikAfter[NameOf(b, b.ikChains[k].head.root)] = &b.ikChains[k];
        int kept = 0;
        for (int k = 0; k < a.ikCount; ++k) {
            const pmd::PmdIkChain &was = a.ikChains[k];
            if (!left(was.head.root)) continue;
            SCOPED_TRACE("IK " + std::to_string(k));
            ++kept;
            ASSERT_EQ(ikAfter.count(NameOf(a, was.head.root)), 1u);
            const pmd::PmdIkChain &is = *ikAfter[NameOf(a, was.head.root)];
            EXPECT_EQ(NameOf(b, is.head.tip),
                      left(was.head.tip) ? NameOf(a, was.head.tip) : NameOf(b, 0));
            EXPECT_EQ(Value(is.head.param1), Value(was.head.param1));
            EXPECT_FLOAT_EQ(Value(is.head.param2), Value(was.head.param2));
            std::vector<std::string> expected, actual;
            for (int e = 0; e < was.head.chainLength; ++e)
                if (left(was.chain[e])) expected.push_back(NameOf(a, was.chain[e]));
            for (int e = 0; e < is.head.chainLength; ++e) actual.push_back(NameOf(b, is.chain[e]));
            EXPECT_EQ(actual, expected);
        }
        EXPECT_EQ(b.ikCount, kept);

        ASSERT_EQ(b.vertexCount, a.vertexCount);
        int weighted = 0;
        for (uint32_t v = 0; v < a.vertexCount; ++v) {
            const pmd::PmdVertex &was = a.vertices[v];
            const pmd::PmdVertex &is = b.vertices[v];
            ASSERT_EQ(std::memcmp(was.position, is.position, sizeof was.position), 0) << v;
            const bool both = was.boneWeight != 100;
            if (!left(was.boneIndex[0]) || (both && !left(was.boneIndex[1]))) continue;
            ++weighted;
            // The weighting, not the order the two bones are listed in.
            EXPECT_EQ(Weights(b, is), Weights(a, was)) << v;
        }
        EXPECT_GT(weighted, 0);
        EXPECT_EQ(OwnAncestors(b), std::vector<std::string>{});
    }

    std::string path_;
    hostsim::Host host_;
    testsupport::PmdDocument file_;
    testsupport::TempDir dir_;
};

TEST_P(RealModel, RefineOnTheUnchangedModelChangesNothing) {
    ASSERT_EQ(Skelegons().size(), 224u);
    const std::string before = DescribeObject(Current());
    ASSERT_EQ(Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(DescribeObject(Current()), before);
    EXPECT_EQ(RefusedLinksReport(host_), "");
    testsupport::PmdDocument read;
    ASSERT_TRUE(Export(&read, "refined.pmd"));
    ExpectSameSkeleton(read.model, {});
}

TEST_P(RealModel, SecondRefineChangesNoTag) {
    ASSERT_EQ(Skelegons().size(), 224u);
    Current().RemovePolygon(Skelegon(testsupport::Sjis(u8"頭先")));
    ASSERT_EQ(Run("PMD_Bn_Refine"), 0);
    const auto once = Tags();
    ASSERT_EQ(Run("PMD_Bn_Refine"), 0);
    const auto twice = Tags();
    ASSERT_EQ(twice.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) EXPECT_EQ(twice[i], once[i]) << "skelegon " << i;
}

// In the middle and at the end of chains: end bones, an arm joint whose twist
// bones hang from it, the chest most of the upper body hangs from, the lower
// body both legs hang from, hair bones, IK chain members and the last bone
// of the file.
TEST_P(RealModel, DeletingBonesThenRefineKeepsTheRest) {
    const std::vector<std::vector<const char *>> cases = {
        {u8"頭先", u8"左目先", u8"左ひじ", u8"上半身2", u8"後髪B2_1", u8"左ひざ", u8"平面"},
        {u8"下半身", u8"左中指先", u8"右つま先先", u8"右腕xca", u8"平面"},
    };
    for (const auto &names : cases) {
        SCOPED_TRACE(names.front());
        Load();
        std::set<std::string> deleted;
        for (const char *name : names) {
            deleted.insert(testsupport::Sjis(name));
            Current().RemovePolygon(Skelegon(testsupport::Sjis(name)));
        }
        ASSERT_EQ(Run("PMD_Bn_Refine"), 0);
        testsupport::PmdDocument read;
        ASSERT_TRUE(Export(&read, "after.pmd"));
        ExpectSameSkeleton(read.model, deleted);

        // The ratios the first report of this fault named, by name.
        const std::map<std::string, int> now = IndexByName(read.model);
        EXPECT_EQ(Value(read.model.bones[now.at(testsupport::Sjis(u8"左腕捩連"))].refer), 50);
        EXPECT_EQ(Value(read.model.bones[now.at(testsupport::Sjis(u8"左目"))].refer), 15);
        EXPECT_EQ(Value(read.model.bones[now.at(testsupport::Sjis(u8"横クローク5_1"))].refer),
                  65486);
    }
}

TEST_P(RealModel, InitRefineAndParentLeaveNoBoneItsOwnAncestor) {
    ASSERT_EQ(Run("PMD_Bn_Init"), 0);
    testsupport::PmdDocument init;
    ASSERT_TRUE(Export(&init, "init.pmd"));
    ASSERT_EQ(init.model.boneCount, 224);
    EXPECT_EQ(OwnAncestors(init.model), std::vector<std::string>{});
    EXPECT_EQ(init.model.ikCount, 0);

    // The geometry hangs both eyes' bone from the right eye (their tips meet
    // at its head): the right eye cannot become its child.
    const std::map<std::string, int> at = IndexByName(init.model);
    const std::string eyes = testsupport::Sjis(u8"両目"), right = testsupport::Sjis(u8"右目");
    ASSERT_EQ(NameOf(init.model, init.model.bones[at.at(eyes)].parent), right);
    Skelegon(eyes)->selected = true;
    Skelegon(right)->selected = true;
    ASSERT_EQ(Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(RefusedLinksReport(host_), "1 bone: " + right);
    ASSERT_EQ(Run("PMD_Bn_Refine"), 0);
    testsupport::PmdDocument after;
    ASSERT_TRUE(Export(&after, "parent.pmd"));
    EXPECT_EQ(OwnAncestors(after.model), std::vector<std::string>{});
    EXPECT_EQ(NameOf(after.model, after.model.bones[at.at(right)].parent),
              NameOf(init.model, init.model.bones[at.at(right)].parent));
}

INSTANTIATE_TEST_SUITE_P(Generations, RealModel, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
