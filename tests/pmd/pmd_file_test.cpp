/*
 * Drives the PMD reader and writer through files put together byte by byte, a generated sample
 * model and, where present, a real one. A test puts bytes into a temporary directory, loads them,
 * and looks at the return code, the request's result, the failure label and the model. Whole files
 * are written out again and compared byte for byte, so reader and writer check each other. The
 * failing writes must leave the old target and no stray file. The fixture counts allocated blocks
 * around each test, so a read that stops half-way must still leave a model that can be released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/pmd/pmd_test_files.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using pmdtest::ByteBuilder;
using pmdtest::Bytes;
using pmdtest::ExpectSameModel;
using pmdtest::FileSizeOf;
using pmdtest::IsEmpty;
using pmdtest::Loaded;
using pmdtest::Read;
using pmdtest::ReadsOf;
using pmdtest::SameBlock;
using pmdtest::SameSection;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::Value;
using testsupport::WriteFileBytes;

// Every test leaves allocation failures off and no block behind.
class PmdFile : public ::testing::Test {
protected:
    void SetUp() override {
        pmd::SetAllocFailure(0, false);
        // Taken as a base, so that blocks held from before the test are not blamed on it.
        outstanding_ = pmd::OutstandingAllocations();
    }
    void TearDown() override {
        pmd::SetAllocFailure(0, false);
        // The locals of the test body are destroyed before this runs, so whatever their
        // destructors release no longer counts.
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding_) << "blocks left behind";
    }
    std::string Put(const std::string &name, const Bytes &bytes) {
        const std::string path = dir_.File(name);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a string cannot do. A failed write is reported and the test goes on with the
        // path.
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    TempDir dir_;

private:
    long outstanding_ = 0;
};

// A sample model owned for the scope of a test.
struct Sample {
    Sample() { ok = pmd::MakeSampleModel(&header, &model); }
    // Runs whether or not the model could be made, so a sample built only in part is released too.
    // The zeroed members below give it empty lists to start from.
    ~Sample() { pmd::PmdFreeModel(&model); }
    bool ok = false;
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
};

// --- reading -------------------------------------------------------------

struct ReadCase {
    const char *name;
    Bytes bytes;
    // 0 for a file that was read, 1 for one that is missing or no PMD file, -1 for one that is cut
    // short.
    int rc;
    // The cases expect LWOBJIM_FAILED for a good read as well as for a cut one, so this code alone
    // does not tell them apart; rc does.
    int result;         // the request's result code afterwards
    const char *label;  // failure text
    long allocations = -1;  // blocks the reader may take; -1: not checked
};

// Works on its own copy, so one base file can be cut many ways. The length has to lie within the
// bytes, since resize would otherwise add zeros.
Bytes Cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// The count is given apart from the chains so that a file can claim more records than it holds.
// Before it come no vertices, indices, surfaces or bones. Each record is 11 bytes (root 10 + i,
// tip 20 + i, a length byte, 30 + i, 0.5f) followed by two bytes per chain bone, so its values
// tell which record was read. The file ends right after the chains.
Bytes IkFile(unsigned ikCount, const std::vector<std::vector<unsigned>> &chains) {
    ByteBuilder out = pmdtest::HeaderBytes();
    out.U32(0).U32(0).U32(0).U16(0).U16(ikCount);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        out.U16(10 + i).U16(20 + i).U8(static_cast<unsigned>(chains[i].size())).U16(30 + i).F32(0.5f);
        for (unsigned bone : chains[i]) out.U16(bone);
    }
    return out.bytes();
}

Bytes Tail(const Bytes &head, const ByteBuilder &tail) {
    Bytes all = head;
    all.insert(all.end(), tail.bytes().begin(), tail.bytes().end());
    return all;
}

// An IK file closed with empty skin, display and group sections.
Bytes CompleteIkFile(const std::vector<std::vector<unsigned>> &chains) {
    // The widths matter: 16 bits for the skin count, 8 each for skin display and groups, 32 for
    // the bone display count.
    return Tail(IkFile(static_cast<unsigned>(chains.size()), chains),
                ByteBuilder().U16(0).U8(0).U8(0).U32(0));
}

// The offset must lie inside the bytes; nothing is added.
Bytes WithByte(Bytes bytes, std::size_t at, unsigned char value) {
    bytes[at] = value;
    return bytes;
}

std::vector<ReadCase> ReadCases() {
    const Bytes empty = pmdtest::EmptyFileBytes();
    // 297 bytes. The empty file's 307 are these and the ten that rest adds: two 16-bit counts, two
    // single bytes and a 32-bit count.
    const Bytes upToBones = Cut(empty, 283 + 12 + 2);  // header, three 32-bit counts, bone count
    ByteBuilder rest;  // what follows the bone count in an empty file
    rest.U16(0).U16(0).U8(0).U8(0).U32(0);
    ByteBuilder emptyCounts;
    // The 24 bytes behind the header, to be put after headers with another version so that only
    // the version can be the reason for refusing the file.
    emptyCounts.Append(Bytes(empty.begin() + 283, empty.end()));
    // Ends after the bone display list; its vertices, indices and surface
    // take three arrays.
    const Bytes core = pmdtest::ThreeVertexFileBytes();
    ByteBuilder toons;  // no English names, then the toon textures
    toons.U8(0);
    for (int k = 0; k < 10; ++k) toons.Text("toon.bmp", 100);
    // A count that the rest of the file cannot hold must fail before its array is taken, so the
    // number of allocations is that of the sections before it: 3 behind the vertices, indices and
    // surface of core, 1 for a chain whose IK table is already there. The chain length is the byte
    // at 283 + 12 + 2 + 2 + 4 = 303, past root and tip; 0xFF asks for 510 bytes where 14 remain.
    // The version must be exactly 1: even the next float above it is refused.
    std::vector<ReadCase> cases = {
        {"empty file", empty, 0, LWOBJIM_FAILED, ""},
        {"three vertices, indices, one surface", pmdtest::ThreeVertexFileBytes(), 0, LWOBJIM_FAILED, ""},
        {"282 bytes", Cut(empty, 282), 1, LWOBJIM_NOREC, ""},
        {"header only", Cut(empty, 283), -1, LWOBJIM_FAILED, "vertNum"},
        {"version 1.0000001", Tail(pmdtest::HeaderBytes(std::nextafter(1.0f, 2.0f)).bytes(), emptyCounts), 1, LWOBJIM_NOREC, ""},
        {"version NaN", Tail(pmdtest::HeaderBytes(std::numeric_limits<float>::quiet_NaN()).bytes(), emptyCounts), 1, LWOBJIM_NOREC, ""},
        {"magic PMD", WithByte(WithByte(empty, 1, 'M'), 2, 'D'), 1, LWOBJIM_NOREC, ""},
        {"bytes after the joints", [&] { Bytes b = pmdtest::SmallCompleteFileBytes(); b.insert(b.end(), 40, 0xAB); return b; }(), 0, LWOBJIM_FAILED, ""},
        {"ends after the English flag 0", Tail(core, ByteBuilder().U8(0)), 0, LWOBJIM_FAILED, ""},
        {"ends after the English names", Tail(core, ByteBuilder().U8(1).Text("e", 276)), 0, LWOBJIM_FAILED, ""},
        {"ends after the toon textures", Tail(core, toons), 0, LWOBJIM_FAILED, ""},
        {"ends after no rigid bodies", Tail(core, ByteBuilder().Append(toons.bytes()).U32(0)), 0, LWOBJIM_FAILED, ""},
        {"ends after no joints", Tail(core, ByteBuilder().Append(toons.bytes()).U32(0).U32(0)), 0, LWOBJIM_FAILED, ""},
        {"English header cut", Tail(core, ByteBuilder().U8(1).Text("e", 100)), -1, LWOBJIM_FAILED, "englishHeader"},
        {"toon textures cut", Tail(core, ByteBuilder().U8(0).Text("toon01.bmp", 500)), -1, LWOBJIM_FAILED, "toonNames"},
        {"rigid body count cut", Tail(core, ByteBuilder().Append(toons.bytes()).U16(0)), -1, LWOBJIM_FAILED, "rigidNum"},
        {"rigid body count beyond the file", Tail(core, ByteBuilder().Append(toons.bytes()).U32(0x7FFFFFFFu).Text("b", 83)), -1, LWOBJIM_FAILED, "rigid", 3},
        {"joint count cut", Tail(core, ByteBuilder().Append(toons.bytes()).U32(0).U8(1)), -1, LWOBJIM_FAILED, "jointNum"},
        {"joint count beyond the file", Tail(core, ByteBuilder().Append(toons.bytes()).U32(0).U32(0xFFFFFFFFu).Text("j", 124)), -1, LWOBJIM_FAILED, "joint", 3},
        {"ends after the bone group names", Cut(empty, 307 - 4), -1, LWOBJIM_FAILED, "tree childNum"},
        {"IK chain of length 0, then a record", CompleteIkFile({{}, {4, 5, 6}}), 0, LWOBJIM_FAILED, ""},
        {"IK record cut after its chain length", Cut(IkFile(1, {{1, 2}}), 283 + 12 + 2 + 2 + 5), -1, LWOBJIM_FAILED, "IK Chain"},
        {"vertex count beyond the file", Tail(Cut(empty, 283), ByteBuilder().U32(0xFFFFFFFFu).U32(0)), -1, LWOBJIM_FAILED, "vert", 0},
        {"index count beyond the file", Tail(Cut(empty, 287), ByteBuilder().U32(0x80000000u).U16(1)), -1, LWOBJIM_FAILED, "poly", 0},
        {"surface count beyond the file", Tail(Cut(empty, 291), ByteBuilder().U32(70000000u)), -1, LWOBJIM_FAILED, "surface", 0},
        {"bone count beyond the file", Tail(Cut(empty, 295), ByteBuilder().U16(0xFFFF).Text("x", 39)), -1, LWOBJIM_FAILED, "bone", 0},
        {"IK count beyond the file", Tail(IkFile(0xFFFF, {{1}, {2, 3}}), rest), -1, LWOBJIM_FAILED, "IK Chain", 0},
        {"IK chain beyond the file", WithByte(CompleteIkFile({{1, 2}}), 283 + 12 + 2 + 2 + 4, 0xFF), -1, LWOBJIM_FAILED, "IK ChainIdxs", 1},
        {"skin count beyond the file", Tail(upToBones, ByteBuilder().U16(0).U16(0xFFFF).Text("s", 20).U32(0).U8(0)), -1, LWOBJIM_FAILED, "skinNum", 0},
        {"skin points beyond the file", Tail(upToBones, ByteBuilder().U16(0).U16(1).Text("s", 20).U32(0xFFFFFFFFu).U8(0).U32(0).F32(1.0f)), -1, LWOBJIM_FAILED, "skinPnt", 1},
        {"skin display count beyond the file", Tail(upToBones, ByteBuilder().U16(0).U16(0).U8(0xFF).U16(0)), -1, LWOBJIM_FAILED, "tree skinIdx", 0},
        {"bone group count beyond the file", Tail(upToBones, ByteBuilder().U16(0).U16(0).U8(0).U8(0xFF).Text("g\n", 50)), -1, LWOBJIM_FAILED, "tree rootNames", 0},
        {"bone display count beyond the file", Tail(upToBones, ByteBuilder().U16(0).U16(0).U8(0).U8(0).U32(0xFFFFFFFFu).U16(1).U8(1)), -1, LWOBJIM_FAILED, "tree childNames", 0},
    };
    return cases;
}

TEST_F(PmdFile, ReadCasesGiveTheirCodesAndLabels) {
    // The cases share one file name and go through the same checks; which of those apply depends
    // on rc.
    for (const ReadCase &c : ReadCases()) {
        SCOPED_TRACE(c.name);
        pmd::SetAllocFailure(0, false);  // restarts the allocation count
        Loaded read(Put("case.pmd", c.bytes));
        EXPECT_EQ(read.rc, c.rc);
        EXPECT_EQ(read.request.result, c.result);
        EXPECT_TRUE(read.GuardIntact());
        if (c.rc == 1) {
            // Not a PMD file: the failure buffer is not touched.
            EXPECT_EQ(read.request.failedLen, pmdtest::kFailureRoom);
            EXPECT_TRUE(IsEmpty(read.model));
            continue;
        }
        // Also holds for a good read, where the label has to be empty.
        EXPECT_EQ(read.Label(), c.label);
        if (c.rc == -1) {
            EXPECT_TRUE(read.LabelTerminated());
        }
        // A file too short for its count takes no memory for that count.
        if (c.allocations >= 0) {
            EXPECT_EQ(pmd::AllocationsSinceReset(), c.allocations);
        }
    }
}

TEST_F(PmdFile, MissingFileIsBadFile) {
    Loaded read(dir_.File("absent.pmd"));
    EXPECT_EQ(read.rc, 1);
    // The return code is the same as for a file that is no PMD file; only this result tells the
    // two apart.
    EXPECT_EQ(read.request.result, LWOBJIM_BADFILE);
    EXPECT_EQ(read.request.failedLen, pmdtest::kFailureRoom);
}

// The failure length is the room the host gives and may be 0: the label is
// cut to room - 1 bytes and its NUL, nothing is written into no room, and the
// length itself stays as the host set it.
TEST_F(PmdFile, FailureLabelKeepsToTheRoomGiven) {
    const Bytes headerOnly = Cut(pmdtest::EmptyFileBytes(), 283);
    // "vertNum" has seven letters, so 8 is the smallest room that takes it whole: 7 loses the last
    // letter to the NUL, and 1 holds the NUL alone.
    const struct {
        int room;
        const char *label;
    } cases[] = {{0, ""}, {1, ""}, {2, "v"}, {5, "vert"}, {7, "vertNu"}, {8, "vertNum"}, {16, "vertNum"}};
    const std::string path = Put("short.pmd", headerOnly);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room);
        Loaded read(path, c.room);
        EXPECT_EQ(read.rc, -1);
        EXPECT_EQ(read.request.result, LWOBJIM_FAILED);
        EXPECT_EQ(read.Label(), c.label);
        EXPECT_TRUE(read.GuardIntact());
        // With no room there is no place for a NUL either, so only the guard is checked then.
        if (c.room > 0) {
            EXPECT_TRUE(read.LabelTerminated());
        }
    }
}

TEST_F(PmdFile, EmptyFileReadsAsEmptyModel) {
    const Bytes bytes = pmdtest::EmptyFileBytes();
    ASSERT_EQ(bytes.size(), 307u);
    Loaded read(Put("empty.pmd", bytes));
    ASSERT_EQ(read.rc, 0);
    EXPECT_EQ(read.request.failedLen, pmdtest::kFailureRoom);  // the host's, never written
    EXPECT_TRUE(IsEmpty(read.model));
    EXPECT_EQ(std::memcmp(&read.header, bytes.data(), sizeof read.header), 0);
}

// Every byte is read once: no block twice (a seek to the end, for one,
// reads the last block of the stream's buffer before the reading starts
// from the top again).
TEST_F(PmdFile, TheReaderReadsEachByteOnce) {
    // A negative count means that the system does not offer the counter.
    if (testsupport::BytesReadByProcess() < 0)
        GTEST_SKIP() << "SKIP: /proc/self/io is not there to count the bytes read";
    const std::string path = dir_.File("many.pmd");
    // Vertices enough for several 32 KiB blocks, the last one mostly full.
    auto write = [&](uint32_t vertices) {
        pmd::PmdModel model{};
        model.vertexCount = vertices;
        // Taken from the module's own allocator because PmdFreeModel gives it back. The vertices
        // are all zero; only the size of the file matters here.
        model.vertices = static_cast<pmd::PmdVertex *>(pmd::AllocZeroed(vertices, sizeof(pmd::PmdVertex)));
        const int written = pmd::PmdWriteFile(path.c_str(), &pmd::PMD_HEADER_TEMPLATE, &model);
        pmd::PmdFreeModel(&model);
        // -1 for a failed write, which the assertions on the size then catch.
        return written == 0 ? static_cast<long long>(testsupport::ReadFileBytes(path).size()) : -1;
    };
    uint32_t vertices = 4000;
    const long long first = write(vertices);
    // A vertex takes 38 bytes. With 4000 of them the file has 307 + 152000 = 152307 bytes, 21235
    // of them in the last block; the loop adds 88 vertices, which brings that to 24579 and past
    // the 24576 wanted.
    ASSERT_GT(first, 0);
    while ((first + 38LL * (vertices - 4000)) % 32768 < 24576) ++vertices;
    const long long size = write(vertices);
    ASSERT_GE(size % 32768, 24576);
    // The counter covers the whole process, so nothing else that reads files belongs between the
    // two calls.
    const long long before = testsupport::BytesReadByProcess();
    Loaded read(path);
    const long long bytes = testsupport::BytesReadByProcess() - before;
    ASSERT_EQ(read.rc, 0);
    EXPECT_EQ(read.model.vertexCount, vertices);
    EXPECT_GE(bytes, size);
    // The margin leaves room for small reads such as that of the counter itself. A last block read
    // twice would add at least 24576 bytes and go far past it.
    EXPECT_LT(bytes, size + 4096) << "some of it was read twice";
}

TEST_F(PmdFile, RecordsLandOnTheirFields) {
    const Bytes bytes = pmdtest::ThreeVertexFileBytes();
    // 307 for the empty file, 3 * 38 for the vertices, 3 * 2 for the indices and 70 for the
    // surface.
    ASSERT_EQ(bytes.size(), 497u);
    Loaded read(Put("three.pmd", bytes));
    ASSERT_EQ(read.rc, 0);
    const pmd::PmdModel &m = read.model;
    ASSERT_EQ(m.vertexCount, 3u);
    ASSERT_EQ(m.indexCount, 3u);
    ASSERT_EQ(m.surfaceCount, 1u);
    EXPECT_EQ(m.boneCount + m.ikCount + m.skinCount + m.skinDisplayCount + m.boneGroupCount, 0);
    EXPECT_EQ(m.boneDisplayCount, 0u);
    // The last of the three vertices: a wrong record size would have shifted it the furthest.
    const pmd::PmdVertex &v = m.vertices[2];
    EXPECT_EQ(Value(v.position[1]), 2.5f);
    EXPECT_EQ(Value(v.uv[1]), 0.5f);
    EXPECT_EQ(Value(v.boneIndex[0]), 2);
    EXPECT_EQ(Value(v.boneIndex[1]), 3);
    EXPECT_EQ(Value(v.boneWeight), 42);
    EXPECT_EQ(Value(v.edgeFlag), 0);
    EXPECT_EQ(Value(m.vertices[1].edgeFlag), 1);
    EXPECT_EQ(m.indices[2], 2);
    const pmd::PmdSurface &s = m.surfaces[0];
    EXPECT_EQ(Value(s.alpha), 0.75f);
    EXPECT_EQ(Value(s.specularity), 8.0f);
    EXPECT_EQ(Value(s.ambient[2]), 0.6f);
    EXPECT_EQ(Value(s.toonIndex), 7);
    EXPECT_EQ(Value(s.edgeFlag), 1);
    // The surface covers all three indices.
    EXPECT_EQ(Value(s.faceVertexCount), 3u);
    EXPECT_STREQ(s.textureName, "tex.bmp");
}

TEST_F(PmdFile, EmptyChainIsFollowedByTheNextRecord) {
    Loaded read(Put("ik.pmd", CompleteIkFile({{}, {4, 5, 6}})));
    ASSERT_EQ(read.rc, 0);
    ASSERT_EQ(read.model.ikCount, 2);
    const pmd::PmdIkChain &first = read.model.ikChains[0], &second = read.model.ikChains[1];
    EXPECT_EQ(Value(first.head.chainLength), 0);
    // A chain of length 0 takes no block, so code that walks chains must go by the length and not
    // expect a pointer.
    EXPECT_EQ(first.chain, nullptr);
    // 10 + 1: the second record starts right behind the first one's 11 bytes, with no chain bytes
    // skipped in between.
    EXPECT_EQ(Value(second.head.root), 11);
    EXPECT_EQ(Value(second.head.tip), 21);
    EXPECT_EQ(Value(second.head.param1), 31);
    EXPECT_EQ(Value(second.head.param2), 0.5f);
    ASSERT_EQ(second.head.chainLength, 3);
    EXPECT_EQ(second.chain[0], 4);
    EXPECT_EQ(second.chain[2], 6);
}

TEST_F(PmdFile, TrailingBytesChangeNothing) {
    const Bytes plain = pmdtest::SmallCompleteFileBytes();
    Bytes longer = plain;
    // Starts like a PMD header and goes on with what could pass for a huge count, so a reader that
    // looked past the joints would stumble over it.
    longer.insert(longer.end(), {'P', 'm', 'd', 0xFF, 0xFF, 0xFF, 0xFF});
    Loaded a(Put("a.pmd", plain));
    Loaded b(Put("b.pmd", longer));
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(b.rc, 0);
    ExpectSameModel(a.model, b.model);
}

TEST_F(PmdFile, ExtensionSectionsLandOnTheirFields) {
    Loaded read(Put("small.pmd", pmdtest::SmallCompleteFileBytes()));
    ASSERT_EQ(read.rc, 0);
    const pmd::PmdModel &m = read.model;
    // The joints are the last extension section, so this value says that all of them were found.
    EXPECT_EQ(m.extensionSections, pmd::kPmdJoints);
    EXPECT_EQ(m.englishFlag, 1);
    EXPECT_STREQ(m.english.modelName, "small");
    EXPECT_STREQ(m.english.comment, "English\ncomment");
    ASSERT_NE(m.englishBoneNames, nullptr);
    EXPECT_STREQ(m.englishBoneNames[0].name, "root bone");
    EXPECT_EQ(m.englishBoneNames[1].name[0], 0);
    ASSERT_NE(m.englishSkinNames, nullptr);  // two: the base skin has none
    // Entry 1 belongs to skin 2, because the names are stored without the base skin: everything
    // here is one off from the skin list.
    EXPECT_STREQ(m.englishSkinNames[1].name, "blink E");
    ASSERT_NE(m.englishGroupNames, nullptr);
    // The line feed is part of the stored group name and is kept.
    EXPECT_STREQ(m.englishGroupNames[0].name, "arms E\n");
    EXPECT_STREQ(m.toonNames[0].name, "toon01.bmp");
    EXPECT_STREQ(m.toonNames[2].name, "mytoon.bmp");
    EXPECT_STREQ(m.toonNames[9].name, "toon10.bmp");
    ASSERT_EQ(m.rigidBodyCount, 2u);
    const pmd::PmdRigidBody &body = m.rigidBodies[0];
    EXPECT_STREQ(body.name, "body");
    EXPECT_EQ(Value(body.bone), 1);
    EXPECT_EQ(Value(body.group), 2);
    EXPECT_EQ(Value(body.mask), 0xFFFE);
    EXPECT_EQ(Value(body.shape), 1);
    EXPECT_EQ(Value(body.size[2]), 1.5f);
    EXPECT_EQ(Value(body.position[1]), -0.25f);
    EXPECT_EQ(Value(body.rotation[1]), 1.0f);
    EXPECT_EQ(Value(body.mass), 1.0f);
    EXPECT_EQ(Value(body.friction), 0.5f);
    EXPECT_EQ(Value(body.mode), 1);
    // The largest 16-bit value comes back as it is, not as -1.
    EXPECT_EQ(Value(m.rigidBodies[1].bone), 0xFFFF);
    EXPECT_EQ(Value(m.rigidBodies[1].angularDamping), 0.0f);
    EXPECT_EQ(Value(m.rigidBodies[1].restitution), 0.25f);
    ASSERT_EQ(m.jointCount, 1u);
    const pmd::PmdJoint &joint = m.joints[0];
    EXPECT_STREQ(joint.name, "joint");
    EXPECT_EQ(Value(joint.bodyA), 0u);
    EXPECT_EQ(Value(joint.bodyB), 1u);
    EXPECT_EQ(Value(joint.position[0]), -1.0f);
    EXPECT_EQ(Value(joint.position[1]), 0.0625f);
    // The floats of the joint rise by 0.0625 from field to field, with position[1] as number 1.
    // This is number 23, the last, so a field left out or read at the wrong width before it would
    // show here.
    EXPECT_EQ(Value(joint.springAngular[2]), 0.0625f * 23);
}

// Every cut of a complete file names the read it falls in, and the sections
// before it are all there; a cut where an extension section would begin
// leaves a whole file without it.
TEST_F(PmdFile, EveryCutNamesItsSection) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const std::string full = dir_.File("sample.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(full.c_str(), &sample.header, &sample.model), 0);
    const Bytes bytes = ReadFileBytes(full);
    const std::vector<Read> reads = ReadsOf(sample.model);
    // The list of expected reads has to cover the file exactly, or the labels looked up below
    // would belong to other offsets.
    ASSERT_EQ(bytes.size(), FileSizeOf(sample.model));
    // The sample holds each extension section, so the loop cuts through all of them.
    ASSERT_EQ(sample.model.extensionSections, pmd::kPmdJoints);

    int whole = 0;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        Loaded read(Put("cut.pmd", Cut(bytes, length)));
        // Without a full header it is not taken for a PMD file at all, which is a different
        // outcome from one that is cut short.
        if (length < 283) {
            EXPECT_EQ(read.rc, 1);
            EXPECT_EQ(read.request.result, LWOBJIM_NOREC);
            continue;
        }
        // Null when the cut falls between two reads at a place where the file may end.
        const Read *failing = pmdtest::ReadCutAt(reads, length);
        if (!failing) {
            // Whole up to the section after the cut, which it leaves out.
            ++whole;
            ASSERT_EQ(read.rc, 0);
            // The first section that is not there. A cut right after the bone display list leaves
            // extensionSections at 0, so the sections before kEnglish are compared; one more is
            // compared for each extension section found.
            const int missing = pmdtest::kEnglish + read.model.extensionSections;
            for (int s = 0; s < missing; ++s)
                EXPECT_TRUE(SameSection(read.model, sample.model, s)) << "section " << s;
            const std::string out = dir_.File("out.pmd");
            ASSERT_EQ(pmd::PmdWriteFile(out.c_str(), &read.header, &read.model), 0);
            // The writer puts out only the sections the model has, so the shortened file comes
            // back without an empty one added.
            EXPECT_EQ(ReadFileBytes(out), Cut(bytes, length));
            continue;
        }
        EXPECT_EQ(read.rc, -1);
        EXPECT_EQ(read.request.result, LWOBJIM_FAILED);
        EXPECT_EQ(read.Label(), failing->label);
        EXPECT_TRUE(read.LabelTerminated());
        // The failing section itself is not compared, since it may be filled in part.
        for (int s = 0; s < failing->section; ++s)
            EXPECT_TRUE(SameSection(read.model, sample.model, s)) << "section " << s;
    }
    // After the bone display list, the English names, the toon textures and
    // the rigid bodies.
    EXPECT_EQ(whole, 4);
}

TEST_F(PmdFile, CutInsideThirdSkinKeepsTheFirstTwo) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const std::string full = dir_.File("sample.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(full.c_str(), &sample.header, &sample.model), 0);
    // From the end: the extension sections, bone display, groups, skin
    // display, then the third skin.
    const pmd::PmdModel &m = sample.model;
    uint64_t extensions = 0;
    // Taken from the list of reads because these sections differ in size; the fixed-size lists
    // before them are worked out by hand.
    for (const Read &r : ReadsOf(m))
        if (r.section >= pmdtest::kEnglish) extensions += r.size;
    const std::size_t afterSkins = ReadFileBytes(full).size() - extensions -
                                   (4 + 3 * m.boneDisplayCount) - (1 + 50 * m.boneGroupCount) -
                                   (1 + 2 * m.skinDisplayCount);
    // A skin is a 25-byte head and 16 bytes per point. Stepping back one skin from the end of the
    // list finds the third only because the sample has three.
    const std::size_t thirdSkin = afterSkins - 16 * m.skins[2].head.pointCount - 25;
    // Ten bytes in, the cut falls inside the skin's head, before its point count is complete.
    Loaded read(Put("cut.pmd", Cut(ReadFileBytes(full), thirdSkin + 10)));
    ASSERT_EQ(read.rc, -1);
    EXPECT_EQ(read.Label(), "skinNum");
    // The count stays as the file gave it, although only two skins were read in full.
    ASSERT_EQ(read.model.skinCount, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::memcmp(&read.model.skins[i].head, &m.skins[i].head, 25), 0);
        EXPECT_TRUE(SameBlock(read.model.skins[i].points, m.skins[i].points, m.skins[i].head.pointCount));
    }
    // The half-read head is not kept: a point count without its points would send later code
    // through a null list.
    EXPECT_EQ(Value(read.model.skins[2].head.pointCount), 0u);
    EXPECT_EQ(read.model.skins[2].points, nullptr);
}

// --- writing -------------------------------------------------------------

pmd::PmdHeader HeaderFrom(const Bytes &bytes) {
    pmd::PmdHeader header;
    // The bytes must hold at least a whole header.
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

TEST_F(PmdFile, EmptyModelWritesThe307Bytes) {
    const Bytes expected = pmdtest::EmptyFileBytes();
    const pmd::PmdHeader header = HeaderFrom(expected);
    // Has no extension sections, so the file must end after the bone display count.
    const pmd::PmdModel empty{};
    const std::string path = dir_.File("empty.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(path.c_str(), &header, &empty), 0);
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(PmdFile, ReadFileWritesBackTheSameBytes) {
    for (const Bytes &complete : {pmdtest::ThreeVertexFileBytes(), pmdtest::EmptyFileBytes(),
                                  CompleteIkFile({{}, {4, 5, 6}}), pmdtest::SmallCompleteFileBytes()}) {
        // The first three files end after the bone display list and the last has every section, so
        // the model has to remember which sections were there.
        Loaded read(Put("in.pmd", complete));
        ASSERT_EQ(read.rc, 0);
        const std::string out = dir_.File("out.pmd");
        ASSERT_EQ(pmd::PmdWriteFile(out.c_str(), &read.header, &read.model), 0);
        EXPECT_EQ(ReadFileBytes(out), complete);
    }
}

TEST_F(PmdFile, SampleModelRoundTrips) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const std::string path = dir_.File("sample.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(path.c_str(), &sample.header, &sample.model), 0);
    const Bytes first = ReadFileBytes(path);
    EXPECT_EQ(first.size(), FileSizeOf(sample.model));
    Loaded read(path);
    ASSERT_EQ(read.rc, 0);
    EXPECT_EQ(std::memcmp(&read.header, &sample.header, sizeof read.header), 0);
    // Compared as a model too: equal bytes alone would not show a field that reader and writer
    // both put in the same wrong place.
    ExpectSameModel(read.model, sample.model);
    // Writing over an existing file replaces it.
    ASSERT_EQ(pmd::PmdWriteFile(path.c_str(), &read.header, &read.model), 0);
    EXPECT_EQ(ReadFileBytes(path), first);
}

// Names of the files in a directory, to see that no temporary file is left.
std::vector<std::string> Listing(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PmdFile, FailedWritesLeaveTheTargetAsItWas) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const Bytes old = pmdtest::EmptyFileBytes();

    // A directory where the file should go cannot be replaced.
    const std::string asDirectory = dir_.File("taken.pmd");
    std::filesystem::create_directory(asDirectory);
    // The file inside shows afterwards that the directory was not emptied or replaced.
    Put("taken.pmd/inside.txt", old);
    // -1 when the target cannot be created or replaced, 1 further down when the writing itself
    // fails.
    EXPECT_EQ(pmd::PmdWriteFile(asDirectory.c_str(), &sample.header, &sample.model), -1);
    EXPECT_EQ(ReadFileBytes(asDirectory + "/inside.txt"), old);
    // Listed to catch a temporary file left beside the target.
    EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"taken.pmd"});

    // No directory to create the file in.
    const std::string nowhere = dir_.File("missing/out.pmd");
    EXPECT_EQ(pmd::PmdWriteFile(nowhere.c_str(), &sample.header, &sample.model), -1);
    EXPECT_FALSE(testsupport::FileExists(nowhere));

    // A write that fails half-way (a section whose records are not there).
    const std::string target = Put("target.pmd", old);
    // Copies the pointers only. The blocks still belong to sample, which releases them, so the
    // copy must not be freed.
    pmd::PmdModel broken = sample.model;
    // The skin count stays as it was, so the writer comes to a section it has no records for after
    // the earlier ones are written.
    broken.skins = nullptr;
    EXPECT_EQ(pmd::PmdWriteFile(target.c_str(), &sample.header, &broken), 1);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"taken.pmd", "target.pmd"}));
}

#if !defined(_WIN32)
// The system refusing to grow the file: the write itself fails.
TEST_F(PmdFile, WriteRefusedBySystemLeavesTargetAsItWas) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const Bytes old = pmdtest::EmptyFileBytes();
    const std::string target = Put("target.pmd", old);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The signal would end the process by default; ignored, it lets the write fail with an error
    // that the writer can report.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the old one can be put back without special rights.
    rlimit limited = saved;
    limited.rlim_cur = 400;  // header and vertices fit, the rest does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int rc = pmd::PmdWriteFile(target.c_str(), &sample.header, &sample.model);
    // Put back before the checks, so that no later write in this process runs into the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"target.pmd"});
}
#else
// A target another program holds open cannot be replaced; it stays intact.
TEST_F(PmdFile, TargetHeldOpenIsNotReplaced) {
    Sample sample;
    ASSERT_TRUE(sample.ok);
    const Bytes old = pmdtest::EmptyFileBytes();
    const std::string target = Put("target.pmd", old);
    std::FILE *held = std::fopen(target.c_str(), "rb");
    ASSERT_NE(held, nullptr);
    const int rc = pmd::PmdWriteFile(target.c_str(), &sample.header, &sample.model);
    // Closed before the checks, so that the file can be read here and removed with its directory
    // later.
    std::fclose(held);
    // The new file is written in full and only putting it in the target's place fails, hence -1
    // and not 1.
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"target.pmd"});
}
#endif

// --- the real model --------------------------------------------------------

TEST_F(PmdFile, RealModelReadsAndWritesBackEveryByte) {
    const std::string path = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (path.empty()) GTEST_SKIP() << "shared fixtures absent: gene/Gene_light.pmd";
    Loaded read(path);
    ASSERT_EQ(read.rc, 0);
    const pmd::PmdModel &m = read.model;
    EXPECT_EQ(m.vertexCount, 28646u);
    // Three indices for each of the 47106 triangles.
    EXPECT_EQ(m.indexCount, 47106u * 3);
    EXPECT_EQ(m.surfaceCount, 13u);
    EXPECT_EQ(m.boneCount, 224);
    EXPECT_EQ(m.ikCount, 6);
    EXPECT_EQ(m.skinCount, 178);
    EXPECT_EQ(m.skinDisplayCount, 110);
    EXPECT_EQ(m.boneGroupCount, 13);
    EXPECT_EQ(m.boneDisplayCount, 129u);
    EXPECT_EQ(m.extensionSections, pmd::kPmdJoints);
    EXPECT_EQ(m.englishFlag, 1);
    EXPECT_EQ(m.rigidBodyCount, 87u);
    EXPECT_EQ(m.jointCount, 92u);

    const std::string out = dir_.File("gene.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(out.c_str(), &read.header, &read.model), 0);
    const Bytes original = ReadFileBytes(path);
    const Bytes written = ReadFileBytes(out);
    EXPECT_EQ(written.size(), FileSizeOf(m));
    // Compared inside EXPECT_TRUE so that a mismatch prints this one line and not the contents of
    // both files.
    EXPECT_TRUE(written == original) << "the file comes back byte for byte";
}

}  // namespace
