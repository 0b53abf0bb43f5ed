// PMD models through LightWave object files and back: pmdlab's conversions
// and the save and load lines of its scripts, each step in a session of its
// own as the command line runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "hostsim/lwo2.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"
#include "tests/support/script_session.h"
#include "tests/support/pmd_document.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/script.h"

namespace {

using pmdlab::ConvertDirection;

// The differences beyond those an import and an export make by design.
std::vector<std::string> Differences(const std::string &original, const std::string &copy) {
    testsupport::PmdDocument a, b;
    EXPECT_TRUE(a.Read(original)) << original;
    EXPECT_TRUE(b.Read(copy)) << copy;
    std::vector<std::string> found;
    for (const pmdlab::PmdDifference &d : pmdlab::DiffPmd(a.header, a.model, b.header, b.model, true))
        found.push_back(pmdlab::FormatDifference(d));
    return found;
}

// Paths as the host names them: the loader looks for textures up to the
// file name's last backslash on Windows.
std::string Native(const std::string &path) { return pmdlab::HostPath(path); }

std::string First(const std::vector<std::string> &lines) { return lines.empty() ? "" : lines[0]; }

// One conversion in a fresh session with the module loaded.
bool Convert(ConvertDirection direction, int major, const std::string &in, const std::string &out,
             std::string *error) {
    hostsim::Host host;
    if (!host.LoadModule(hostsim::DefaultModulePath(), error)) return false;
    host.SetHostVersion(major, 2000);
    const bool ok = direction == ConvertDirection::PmdToLwo
                        ? pmdlab::ConvertPmdToLwo(host, in, out, error)
                        : pmdlab::ConvertLwoToPmd(host, in, out, error);
    for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    return ok;
}

// PMD to LWO to PMD: the two legs, then the comparison.
void ThroughLwo2(const std::string &pmd, const testsupport::TempDir &dir, int major) {
    SCOPED_TRACE("host major version " + std::to_string(major));
    const std::string lwo = Native(dir.File("object.lwo")), back = Native(dir.File("back.pmd"));
    std::string error;
    ASSERT_TRUE(Convert(ConvertDirection::PmdToLwo, major, pmd, lwo, &error)) << error;
    ASSERT_TRUE(Convert(ConvertDirection::LwoToPmd, major, lwo, back, &error)) << error;
    const std::vector<std::string> found = Differences(pmd, back);
    EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    // The comparison lets a texture the loader could not open go; these are there.
    testsupport::PmdDocument a, b;
    ASSERT_TRUE(a.Read(pmd) && b.Read(back));
    ASSERT_EQ(a.model.surfaceCount, b.model.surfaceCount);
    int textures = 0;
    for (uint32_t i = 0; i < a.model.surfaceCount; ++i) {
        const auto text = [](const char *field, std::size_t width) {
            return std::string(field, std::find(field, field + width, '\0'));
        };
        const pmd::PmdSurface &sa = a.model.surfaces[i], &sb = b.model.surfaces[i];
        EXPECT_EQ(text(sb.textureName, sizeof sb.textureName), text(sa.textureName, sizeof sa.textureName))
            << "surface " << i;
        textures += sa.textureName[0] != 0;
    }
    EXPECT_GT(textures, 0);
}

TEST(Convert, SampleModelComesBackThroughLwo2) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(pmdlab::WriteSampleModel(dir.File("sample.pmd"), &error)) << error;
    for (int major : {8, 9}) ThroughLwo2(Native(dir.File("sample.pmd")), dir, major);
}

TEST(Convert, RealModelComesBackThroughLwo2) {
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    // Its textures lie in a sub-folder; the files go next to a copy.
    testsupport::TempDir dir;
    std::filesystem::copy(std::filesystem::path(fixture).parent_path(), dir.path(),
                          std::filesystem::copy_options::recursive);
    ThroughLwo2(Native(dir.File("Gene_light.pmd")), dir, 9);
}

// The surfaces keep the texture blocks the loader handed over, byte for
// byte, and the image it attached goes in as a clip with an image block.
TEST(Convert, SurfacesKeepTheLoadersBlocks) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(pmdlab::WriteSampleModel(dir.File("sample.pmd"), &error)) << error;
    hostsim::Host host;
    ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    ASSERT_TRUE(pmdlab::ConvertPmdToLwo(host, Native(dir.File("sample.pmd")), dir.File("s.lwo"), &error))
        << error;
    const std::vector<unsigned char> file = testsupport::ReadFileBytes(dir.File("s.lwo"));
    int blocks = 0;
    for (const auto &surface : host.scene().Current()->surfaces) {
        const std::vector<uint8_t> &chunk = surface->chunk;
        for (std::size_t at = 0; at + 6 <= chunk.size();) {
            const std::size_t n = chunk[at + 4] << 8 | chunk[at + 5];
            if (std::equal(chunk.begin() + at, chunk.begin() + at + 4, "BLOK")) {
                ++blocks;
                const auto end = chunk.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.size(), at + 6 + n));
                EXPECT_NE(std::search(file.begin(), file.end(), chunk.begin() + at, end), file.end())
                    << surface->name << ": the block at " << at << " is not in the file";
            }
            at += 6 + n + (n & 1);
        }
    }
    EXPECT_GT(blocks, 0);
    const std::string name = pmdlab::kSampleTextureName;
    const std::string still = std::string("STIL") + '\0' + static_cast<char>((name.size() + 2) & ~1u) + name;
    EXPECT_NE(std::search(file.begin(), file.end(), still.begin(), still.end()), file.end())
        << "no clip of " << pmdlab::kSampleTextureName << " beside the object";
    const std::string imap = "IMAP";
    EXPECT_NE(std::search(file.begin(), file.end(), imap.begin(), imap.end()), file.end());
}

TEST(Convert, DirectionByExtension) {
    const struct {
        const char *in, *out;
        ConvertDirection direction;
    } cases[] = {
        {"a.pmd", "b.lwo", ConvertDirection::PmdToLwo},
        {"dir.x/A.PMD", "B.LWO", ConvertDirection::PmdToLwo},
        {"a.lwo", "b.pmd", ConvertDirection::LwoToPmd},
        {"a.Lwo", "b.Pmd", ConvertDirection::LwoToPmd},
        {"a.pmd", "b.pmd", ConvertDirection::Unknown},
        {"a.lwo", "b.lwo", ConvertDirection::Unknown},
        {"a.x", "b.lwo", ConvertDirection::Unknown},
        {"a.pmd", "lwo", ConvertDirection::Unknown},
        {".lwo", "b.pmd", ConvertDirection::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pmdlab::DirectionOf(c.in, c.out), c.direction) << c.in << " " << c.out;
}

// An object without the layers of a PMD model: the exporter's warning is
// the reason, and nothing is written.
TEST(Convert, ExporterRefusalIsTheReason) {
    testsupport::TempDir dir;
    hostsim::Scene scene;
    hostsim::Object *object = scene.NewObject("plain");
    const float at[3] = {0, 0, 0};
    object->AddPoint(0, at);
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *object, dir.File("plain.lwo"), &error)) << error;
    EXPECT_FALSE(Convert(ConvertDirection::LwoToPmd, 9, dir.File("plain.lwo"), dir.File("plain.pmd"), &error));
    EXPECT_NE(error.find(u8"必要なレイヤーが足りません"), std::string::npos) << error;
    EXPECT_FALSE(testsupport::FileExists(dir.File("plain.pmd")));

    EXPECT_FALSE(Convert(ConvertDirection::LwoToPmd, 9, dir.File("absent.lwo"), dir.File("x.pmd"), &error));
    EXPECT_NE(error.find("cannot open " + dir.File("absent.lwo")), std::string::npos) << error;
    EXPECT_FALSE(Convert(ConvertDirection::PmdToLwo, 9, dir.File("absent.pmd"), dir.File("x.lwo"), &error));
    EXPECT_NE(error.find("cannot read " + dir.File("absent.pmd") + ": the loader cannot open the file"),
              std::string::npos)
        << error;
    EXPECT_FALSE(testsupport::FileExists(dir.File("x.lwo")));
}

class ScriptLines : public testsupport::ScriptSession {
protected:
    void SetUp() override {
        ScriptSession::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        sample_ = dir_.File("sample.pmd");
        ASSERT_TRUE(pmdlab::WriteSampleModel(sample_, &error)) << error;
    }
};

// The lines "print object" printed for the layers and skelegons, from the
// n-th "object" line on.
std::vector<std::string> ObjectLines(const std::string &out, int n) {
    std::istringstream in(out);
    std::vector<std::string> lines;
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.rfind("object ", 0) == 0) ++seen;
        else if (seen == n && (line.rfind("layer ", 0) == 0 || line.rfind("bone ", 0) == 0))
            lines.push_back(line);
    }
    return lines;
}

TEST_F(ScriptLines, SaveAndLoadAnObjectFile) {
    const std::string lwo = dir_.File("sample.lwo"), back = dir_.File("back.pmd");
    const std::string out = Run("load " + sample_ + "\n"
                                "layers 3\n"
                                "print object\n"
                                "save " + lwo + "\n"
                                "load " + lwo + "\n"
                                "layers 3\n"
                                "print object\n"
                                "export " + back + "\n",
                                true);
    EXPECT_NE(out.find("saved " + lwo), std::string::npos) << out;
    EXPECT_NE(out.find("loaded " + lwo), std::string::npos) << out;
    // The object file is the current object now: the same layers, skelegons and tags.
    EXPECT_NE(out.find("object \"" + lwo + "\""), std::string::npos) << out;
    EXPECT_FALSE(ObjectLines(out, 1).empty()) << out;
    EXPECT_EQ(ObjectLines(out, 2), ObjectLines(out, 1));
    EXPECT_NE(out.find("PMD_Exporter -> 0\n  info: PMD Exporter / Done."), std::string::npos) << out;
    ASSERT_EQ(host_.scene().objects.size(), 2u);
    const std::vector<std::string> found = Differences(sample_, back);
    EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
}

// The script names the sample with forward slashes; the loader still finds
// its texture beside it, as it does for a path Modeler hands over.
TEST_F(ScriptLines, LoadFindsTheTextureBesideTheFile) {
    ASSERT_NE(sample_.find('/'), std::string::npos);
    const std::string out = Run("load " + sample_ + "\n", true);
    EXPECT_NE(out.find("loaded " + sample_), std::string::npos) << out;
    std::vector<std::string> paths;
    for (const auto &image : host_.scene().images) paths.push_back(image->path);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], Native(dir_.File(pmdlab::kSampleTextureName)));
}

// An object whose bone a rigid body hung on was deleted before it was
// saved: the conversion puts the body on the bone above and says so.
TEST_F(ScriptLines, ConversionNotesWhatTheExportCouldNotKeep) {
    const std::string lwo = Native(dir_.File("edited.lwo")), back = Native(dir_.File("back.pmd"));
    Run("load " + sample_ + "\nlayers 3\ndelete bone " + testsupport::Sjis(u8"左腕") +
            "\nrun PMD_Bn_Refine\nsave " + lwo + "\n",
        true);
    hostsim::Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    std::string notes;
    ASSERT_TRUE(pmdlab::ConvertLwoToPmd(host, lwo, back, &error, &notes)) << error;
    EXPECT_EQ(notes, "1 rigid body moved to the nearest bone above (its bone is gone).");
    testsupport::PmdDocument a, b;
    ASSERT_TRUE(a.Read(sample_) && b.Read(back));
    ASSERT_EQ(b.model.rigidBodyCount, a.model.rigidBodyCount);
    // The body that hung on the deleted arm now hangs on the bone above it.
    auto boneName = [](const pmd::PmdModel &m, const pmd::PmdRigidBody &body) {
        const uint16_t bone = testsupport::Value(body.bone);
        return bone < m.boneCount ? std::string(m.bones[bone].name, strnlen(m.bones[bone].name, 20)) : "";
    };
    int moved = 0;
    for (uint32_t r = 0; r < b.model.rigidBodyCount; ++r) {
        if (boneName(a.model, a.model.rigidBodies[r]) != testsupport::Sjis(u8"左腕")) {
            EXPECT_EQ(boneName(b.model, b.model.rigidBodies[r]), boneName(a.model, a.model.rigidBodies[r]));
            continue;
        }
        ++moved;
        EXPECT_EQ(boneName(b.model, b.model.rigidBodies[r]), testsupport::Sjis(u8"上半身"));
    }
    EXPECT_EQ(moved, 1);
    // The unedited object converts without a note.
    ASSERT_TRUE(Convert(ConvertDirection::PmdToLwo, 9, sample_, lwo, &error)) << error;
    hostsim::Host again;
    ASSERT_TRUE(again.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    ASSERT_TRUE(pmdlab::ConvertLwoToPmd(again, lwo, back, &error, &notes)) << error;
    EXPECT_EQ(notes, "");
}

TEST_F(ScriptLines, SaveAndLoadRefusals) {
    const struct {
        std::string script;
        std::string complaint;
    } cases[] = {
        {"save " + dir_.File("a.lwo") + "\n", "line 1: no object: load one first"},
        {"load " + sample_ + "\nsave " + dir_.File("a.pmd") + "\n", "line 2: save FILE.lwo"},
        {"load " + sample_ + "\nsave\n", "line 2: save FILE.lwo"},
        {"load " + dir_.File("absent.lwo") + "\n",
         "line 1: cannot read " + dir_.File("absent.lwo") + ": no such file"},
        {"load " + sample_ + "\nsave " + dir_.File("none/a.lwo") + "\n",
         "line 2: cannot write " + dir_.File("none/a.lwo") + ": the folder " + dir_.File("none") +
             " does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        Run(c.script, false);
        EXPECT_NE(err_.str().find(c.complaint), std::string::npos) << err_.str();
    }
    EXPECT_FALSE(testsupport::FileExists(dir_.File("a.lwo")));
    EXPECT_FALSE(testsupport::FileExists(dir_.File("a.pmd")));
}

}  // namespace
