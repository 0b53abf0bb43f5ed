// What a load and an export used to lose, on small models of their own:
// texture fields with sphere maps, a weight whose two bones are one, IK
// records sharing a controller and their file order, morph categories, the
// display entries of names that fill their field, whole characters in cut
// names, and comments with backslash bytes. Each goes through one session
// (load, export) and through a LightWave object file (load, save; load in
// a new session, export).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/import/pmd_bytes.h"
#include "tests/support/pmd_document.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/pmd_diff.h"

namespace {

using testpmd::Bone;
using testpmd::Model;
using testpmd::Surface;
using testpmd::Vertex;
using testsupport::Sjis;

std::string Native(const std::string &path) { return pmdlab::HostPath(path); }

// The two ways back to a PMD file.
enum class Trip { OneSession, ThroughLwo2 };

// Loads in and writes out by way of trip; false with a reason.
bool Travel(Trip trip, const std::string &in, const std::string &out, const std::string &lwo,
            std::string *error) {
    auto session = [&](auto &&step) {
        hostsim::Host host;
        if (!host.LoadModule(hostsim::DefaultModulePath(), error)) return false;
        host.SetHostVersion(9, 2000);
        const bool ok = step(host);
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        return ok;
    };
    if (trip == Trip::ThroughLwo2)
        return session([&](hostsim::Host &h) { return pmdlab::ConvertPmdToLwo(h, in, lwo, error); }) &&
               session([&](hostsim::Host &h) { return pmdlab::ConvertLwoToPmd(h, lwo, out, error); });
    return session([&](hostsim::Host &h) {
        if (h.ImportObject(in).result != LWOBJIM_OK) {
            *error = "the loader did not take " + in;
            return false;
        }
        h.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        h.RunCommand("PMD_Exporter");
        return testsupport::FileExists(out);
    });
}

const char *Name(Trip trip) { return trip == Trip::OneSession ? "one session" : "through LWO2"; }

std::string Text(const char *field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n]) ++n;
    return std::string(field, n);
}

class KeptFields : public ::testing::Test {
protected:
    // Writes model beside the texture files, takes it on the trip and
    // exports into a folder of its own, away from the images; true when
    // both files read.
    bool Run(const Model &model, Trip trip) {
        std::filesystem::create_directories(dir_.File("out"));
        const std::string in = Native(dir_.File("m.pmd"));
        EXPECT_TRUE(testsupport::WriteFileBytes(dir_.File("m.pmd"), testpmd::Bytes(model)));
        const std::string out = Native(dir_.File("out/back.pmd"));
        std::filesystem::remove(dir_.File("out/back.pmd"));
        std::string error;
        if (!Travel(trip, in, out, Native(dir_.File("out/object.lwo")), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        before_ = std::make_unique<testsupport::PmdDocument>();
        after_ = std::make_unique<testsupport::PmdDocument>();
        return before_->Read(in) && after_->Read(out);
    }
    // What the comparison of the workbench still finds.
    std::vector<std::string> Differences() const {
        std::vector<std::string> found;
        for (const pmdlab::PmdDifference &d : pmdlab::DiffPmd(before_->header, before_->model,
                                                              after_->header, after_->model, true))
            found.push_back(pmdlab::FormatDifference(d));
        return found;
    }
    const pmd::PmdModel &After() const { return after_->model; }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::PmdDocument> before_, after_;
};

// The texture-field table, with the files beside the model and without.
TEST_F(KeptFields, TextureFieldsComeBackAsTheFileHadThem) {
    std::filesystem::create_directories(dir_.File("sub"));
    const std::vector<std::string> fields = {
        "tex.bmp", "tex.bmp*s.sph", "tex.bmp*s.spa", "s.sph", "s.spa", "sub/in.bmp*s.sph",
        "abcdefghijk*lmno.sph",  // 20 bytes, no terminator
        ""};
    Model m;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m.surfaces.push_back(Surface(3, fields[i]));
        for (int k = 0; k < 3; ++k) {
            m.vertices.push_back(Vertex(float(i), float(k), 0));
            m.indices.push_back(static_cast<uint16_t>(3 * i + k));
        }
    }
    m.bones = {Bone("root", -1, 0, 0, 0, 0, 0)};
    for (const bool beside : {true, false}) {
        for (const char *file : {"tex.bmp", "s.sph", "s.spa", "sub/in.bmp", "abcdefghijk"}) {
            if (beside)
                ASSERT_TRUE(testsupport::WriteImageFile(dir_.File(file)));
            else
                std::filesystem::remove(dir_.File(file));
        }
        for (Trip trip : {Trip::OneSession, Trip::ThroughLwo2}) {
            SCOPED_TRACE(std::string(beside ? "files beside, " : "no files, ") + Name(trip));
            ASSERT_TRUE(Run(m, trip));
            ASSERT_EQ(After().surfaceCount, fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i)
                EXPECT_EQ(Text(After().surfaces[i].textureName, 20), fields[i]) << "surface " << i;
            const std::vector<std::string> found = Differences();
            EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << found[0];
        }
    }
}

// The smaller losses, one model for all.
Model SmallLosses() {
    const std::string full(20, 'F');                             // fills its field
    const std::string half = std::string(18, 'h') + Sjis(u8"表");  // byte 19 starts a character
    Model m;
    m.comment = Sjis(u8"表n") + "\n" + Sjis(u8"ソt") + "\tC:\\new\\\\" + Sjis(u8"表");
    m.vertices = {Vertex(0, 0, 0, 1, 1, 70),  // one bone twice
                  Vertex(1, 0, 0, 0, 2, 40), Vertex(0, 1, 0, 3, 3, 0), Vertex(1, 1, 0, 2, 0, 100)};
    m.indices = {0, 1, 2, 1, 3, 2};
    m.surfaces = {Surface(6)};
    m.bones = {Bone("root", -1, 1, 1, 0, 0, 0), Bone(full, 0, 2, 0, 0, 1, 0),
               Bone(half, 1, 0, 0, 0, 2, 0), Bone("ctl", -1, 0, 2, 1, 2, 0)};
    // Not in bone order, and two on one controller: the order is the solving order.
    m.ik = {{{3, 2, 0, 10, 0.5f}, {1, 0}},
            {{1, 2, 0, 20, 1.0f}, {}},
            {{3, 1, 0, 30, 0.25f}, {0}}};
    m.skins = {{"base", 0, {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 1, 0}}}},
               {"zero", 0, {{0, {0, 0.5f, 0}}}},
               {full, 1, {{1, {0, 0.25f, 0}}}},
               {half, 2, {{2, {0.5f, 0, 0}}}},
               {"other", 9, {{0, {0.125f, 0, 0}}}}};
    m.skinDisplay = {1, 2, 3, 4};
    m.groups = {"G\n"};
    m.boneDisplay = {{1, 1}, {2, 1}, {3, 1}};
    return m;
}

TEST_F(KeptFields, SmallerLossesAreMended) {
    const Model m = SmallLosses();
    for (Trip trip : {Trip::OneSession, Trip::ThroughLwo2}) {
        SCOPED_TRACE(Name(trip));
        ASSERT_TRUE(Run(m, trip));
        const std::vector<std::string> found = Differences();
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << found[0];
        const pmd::PmdModel &b = After();

        // The whole weight on the one bone.
        ASSERT_EQ(b.vertexCount, 4u);
        EXPECT_EQ(testsupport::Value(b.vertices[0].boneIndex[0]), 1);
        EXPECT_EQ(testsupport::Value(b.vertices[0].boneWeight), 100);
        EXPECT_EQ(testsupport::Value(b.vertices[2].boneIndex[0]), 3);
        EXPECT_EQ(testsupport::Value(b.vertices[2].boneWeight), 100);

        // Every IK record, in file order.
        ASSERT_EQ(b.ikCount, 3u);
        const int param1[] = {10, 20, 30}, roots[] = {3, 1, 3};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(testsupport::Value(b.ikChains[r].head.param1), param1[r]) << r;
            EXPECT_EQ(testsupport::Value(b.ikChains[r].head.root), roots[r]) << r;
        }
        ASSERT_EQ(b.ikChains[0].head.chainLength, 2);
        EXPECT_EQ(b.ikChains[0].chain[0], 1);
        EXPECT_EQ(b.ikChains[0].chain[1], 0);

        // Categories as the file had them, each morph listed for display.
        ASSERT_EQ(b.skinCount, 5u);
        const std::pair<std::string, int> skins[] = {
            {"zero", 0}, {std::string(19, 'F'), 1}, {std::string(18, 'h'), 2}, {"other", 9}};
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(Text(b.skins[s + 1].head.name, 20), skins[s].first) << s;
            EXPECT_EQ(testsupport::Value(b.skins[s + 1].head.type), skins[s].second) << s;
        }
        ASSERT_EQ(b.skinDisplayCount, 4u);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(b.skinDisplay[d], d + 1) << d;

        // Cut names keep whole characters; their display entries stay.
        EXPECT_EQ(Text(b.bones[1].name, 20), std::string(19, 'F'));
        EXPECT_EQ(Text(b.bones[2].name, 20), std::string(18, 'h'));
        ASSERT_EQ(b.boneDisplayCount, 3u);
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(testsupport::Value(b.boneDisplay[e].bone), e + 1) << e;
            EXPECT_EQ(testsupport::Value(b.boneDisplay[e].group), 1) << e;
        }

        // The comment byte for byte.
        EXPECT_EQ(Text(after_->header.comment, 256), m.comment);
    }
}

// Bones of one name (a real model has two センター), one named as the map a
// later bone of that name would get, and one named as the edge map: each
// bone keeps the vertices it weights, none takes another's.
TEST_F(KeptFields, BonesOfOneNameKeepTheirOwnWeights) {
    const std::string center = Sjis(u8"センター");
    Model m;
    m.bones = {Bone("root", -1, 0, 0, 0, 0, 0),         Bone(center, 0, 0, 0, 0, 1, 0),
               Bone(center, 0, 0, 0, 0, 2, 0),          Bone(center + "#2", 0, 0, 0, 0, 3, 0),
               Bone(center, 0, 0, 0, 0, 4, 0),          Bone("PMDEdgeLine", 0, 0, 0, 0, 5, 0)};
    struct Weighted {
        uint16_t bone0, bone1;
        uint8_t weight;
    } weights[] = {{1, 1, 100}, {2, 2, 100}, {1, 2, 30}, {2, 4, 60}, {3, 2, 80}, {4, 0, 100},
                   {5, 1, 50},  {0, 5, 10}};
    m.surfaces.push_back(Surface(3 * std::size(weights)));
    for (std::size_t i = 0; i < std::size(weights); ++i) {
        const Weighted &w = weights[i];
        for (int k = 0; k < 3; ++k) {
            // Edge flags on some vertices: the edge map is no bone's.
            pmd::PmdVertex v = Vertex(float(i), float(k), 0, w.bone0, w.bone1, w.weight);
            v.edgeFlag = k == 1;
            m.vertices.push_back(v);
            m.indices.push_back(static_cast<uint16_t>(3 * i + k));
        }
    }
    for (Trip trip : {Trip::OneSession, Trip::ThroughLwo2}) {
        SCOPED_TRACE(Name(trip));
        ASSERT_TRUE(Run(m, trip));
        const std::vector<std::string> found = Differences();
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << found[0];
        const pmd::PmdModel &b = After();
        ASSERT_EQ(b.vertexCount, 3 * std::size(weights));
        for (std::size_t i = 0; i < std::size(weights); ++i) {
            const pmd::PmdVertex &v = b.vertices[3 * i];
            const Weighted &w = weights[i];
            // The lower bone first, as the export orders them.
            const bool swap = w.bone0 > w.bone1 && w.weight != 100;
            EXPECT_EQ(testsupport::Value(v.boneIndex[0]), swap ? w.bone1 : w.bone0) << i;
            EXPECT_EQ(testsupport::Value(v.boneWeight), swap ? 100 - w.weight : w.weight) << i;
            EXPECT_EQ(testsupport::Value(b.vertices[3 * i + 1].edgeFlag), 1) << i;
            EXPECT_EQ(testsupport::Value(b.vertices[3 * i + 2].edgeFlag), 0) << i;
        }
    }
}

}  // namespace
