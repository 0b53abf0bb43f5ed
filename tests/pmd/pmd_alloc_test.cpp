// PmdReadFile out of memory at each of its allocations, failing only that
// one or every one from it on: the file reads as cut short in the section
// whose array could not be had, and nothing is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/alloc.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/pmd/pmd_test_files.h"
#include "tests/support/test_support.h"

namespace {

using pmdtest::Bytes;
using pmdtest::Loaded;

struct Allocation {
    const char *label;  // what the read reports when this array cannot be had
    int section;
};

// The reader's arrays in the order it takes them, from the model's counts:
// one per non-empty section, the IK and skin tables with one per chain and
// point list, the English names one per kind.
std::vector<Allocation> AllocationsOf(const pmd::PmdModel &m) {
    std::vector<Allocation> out;
    auto add = [&](bool taken, const char *label, int section) {
        if (taken) out.push_back({label, section});
    };
    add(m.vertexCount != 0, "vert", pmdtest::kVertices);
    add(m.indexCount != 0, "poly", pmdtest::kIndices);
    add(m.surfaceCount != 0, "surface", pmdtest::kSurfaces);
    add(m.boneCount != 0, "bone", pmdtest::kBones);
    add(m.ikCount != 0, "IK Chain", pmdtest::kIk);
    for (uint16_t i = 0; i < m.ikCount; ++i)
        add(m.ikChains[i].head.chainLength != 0, "IK ChainIdxs", pmdtest::kIk);
    add(m.skinCount != 0, "skinNum", pmdtest::kSkins);
    for (uint16_t i = 0; i < m.skinCount; ++i)
        add(m.skins[i].head.pointCount != 0, "skinPnt", pmdtest::kSkins);
    add(m.skinDisplayCount != 0, "tree skinIdx", pmdtest::kSkinDisplay);
    add(m.boneGroupCount != 0, "tree rootNames", pmdtest::kGroups);
    add(m.boneDisplayCount != 0, "tree childNames", pmdtest::kBoneDisplay);
    if (m.englishFlag != 0) {
        add(m.boneCount != 0, "englishBones", pmdtest::kEnglish);
        add(pmd::EnglishSkinCount(m) != 0, "englishSkins", pmdtest::kEnglish);
        add(m.boneGroupCount != 0, "englishGroups", pmdtest::kEnglish);
    }
    add(m.rigidBodyCount != 0, "rigid", pmdtest::kRigidBodies);
    add(m.jointCount != 0, "joint", pmdtest::kJoints);
    return out;
}

Bytes SampleFileBytes(const testsupport::TempDir &dir) {
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    const std::string path = dir.File("sample.pmd");
    const bool written =
        pmd::MakeSampleModel(&header, &model) && pmd::PmdWriteFile(path.c_str(), &header, &model) == 0;
    pmd::PmdFreeModel(&model);
    return written ? testsupport::ReadFileBytes(path) : Bytes();
}

TEST(PmdReadFileOutOfMemory, NamesTheSectionAndLeavesNothing) {
    testsupport::TempDir dir;
    const struct {
        const char *name;
        Bytes bytes;
    } inputs[] = {
        {"small file with every section", pmdtest::SmallCompleteFileBytes()},
        {"sample model", SampleFileBytes(dir)},
    };
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string path = dir.File("in.pmd");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, input.bytes));
        pmd::SetAllocFailure(0, false);
        Loaded good(path);
        ASSERT_EQ(good.rc, 0);
        const std::vector<Allocation> allocations = AllocationsOf(good.model);
        ASSERT_EQ(pmd::AllocationsSinceReset(), static_cast<long>(allocations.size()));
        const long held = pmd::OutstandingAllocations();  // the good model's blocks

        for (const bool fromThenOn : {false, true}) {
            for (std::size_t n = 1; n <= allocations.size() + 2; ++n) {
                SCOPED_TRACE(std::string(fromThenOn ? "from" : "only") + " allocation " +
                             std::to_string(n));
                {
                    pmd::SetAllocFailure(static_cast<long>(n), fromThenOn);
                    Loaded read(path);
                    pmd::SetAllocFailure(0, false);
                    EXPECT_TRUE(read.GuardIntact());
                    if (n > allocations.size()) {
                        EXPECT_EQ(read.rc, 0);
                        pmdtest::ExpectSameModel(read.model, good.model);
                        continue;
                    }
                    const Allocation &failing = allocations[n - 1];
                    EXPECT_EQ(read.rc, -1);
                    EXPECT_EQ(read.request.result, LWOBJIM_FAILED);
                    EXPECT_EQ(read.Label(), failing.label);
                    EXPECT_TRUE(read.LabelTerminated());
                    for (int s = 0; s < failing.section; ++s)
                        EXPECT_TRUE(pmdtest::SameSection(read.model, good.model, s)) << "section " << s;
                }
                // The caller's PmdFreeModel releases what the short read kept.
                EXPECT_EQ(pmd::OutstandingAllocations(), held) << "blocks left behind";
            }
        }
    }
}

}  // namespace
