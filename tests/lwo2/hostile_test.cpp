// Object files and texture paths where a user's disk, folders and names are
// not the tidy case: a full disk, files that are not files, a bone without
// a name, a model opened by a relative path, Shift-JIS names whose second
// byte is a backslash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/support/pmd_document.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/pmd_diff.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// "ソード" in Shift-JIS: the second byte of "ソ" is 0x5C.
const std::string kSword = "\x83\x5C\x81\x5B\x83\x68";

std::string Field(const char *field, std::size_t width) {
    return std::string(field, std::find(field, field + width, '\0'));
}

// The sample model with its first surface textured by `texture`, and a file
// of that name below dir (imageMade says whether the system took its name).
std::string WriteModel(const TempDir &dir, const std::string &texture, const std::string &name,
                       bool *imageMade = nullptr) {
    pmd::PmdHeader header;
    pmd::PmdModel model{};
    EXPECT_TRUE(pmd::MakeSampleModel(&header, &model));
    std::memset(model.surfaces[0].textureName, 0, sizeof model.surfaces[0].textureName);
    std::memcpy(model.surfaces[0].textureName, texture.data(), texture.size());
    const std::string path = dir.File(name);
    EXPECT_EQ(pmd::PmdWriteFile(path.c_str(), &header, &model), 0);
    pmd::PmdFreeModel(&model);
    // Its folder's name is plain: the system's own path type may not read
    // Shift-JIS bytes, the C library does.
    fs::create_directories(dir.File(texture.substr(0, texture.find('/'))));
    const bool made = testsupport::WriteImageFile(dir.File(texture));
    if (imageMade) *imageMade = made;
    else EXPECT_TRUE(made);
    return path;
}

struct Session {
    hostsim::Host host;
    Session() {
        std::string error;
        EXPECT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        host.SetHostVersion(9, 2000);
    }
    ~Session() {
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    }
    bool Import(const std::string &path) { return host.ImportObject(path).result == LWOBJIM_OK; }
    // The texture name the export gives surface 0.
    std::string ExportedTexture(const std::string &out) {
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        host.RunCommand("PMD_Exporter");
        testsupport::PmdDocument doc;
        if (!doc.Read(out) || doc.model.surfaceCount == 0) return "(no export)";
        return Field(doc.model.surfaces[0].textureName, sizeof doc.model.surfaces[0].textureName);
    }
    // The current object saved as path and loaded again: its one image, or null.
    const hostsim::Image *ThroughObjectFile(const std::string &path) {
        std::string error;
        EXPECT_TRUE(hostsim::SaveLwo2(host.scene(), *host.scene().Current(), path, &error)) << error;
        EXPECT_TRUE(hostsim::LoadLwo2(loaded, path, &error)) << error;
        EXPECT_EQ(loaded.images.size(), 1u);
        return loaded.images.size() == 1 ? loaded.images[0].get() : nullptr;
    }
    hostsim::Scene loaded;
};

// The current directory for one scope.
class InDirectory {
public:
    explicit InDirectory(const std::string &dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// Opened by a relative path, written by an absolute one into the same
// folder: the texture keeps its sub-folder, in the PMD file and the object file.
TEST(HostilePaths, RelativeLoadAbsoluteExportKeepsTheSubFolder) {
    TempDir dir;
    WriteModel(dir, "tex/face.bmp", "model.pmd");
    const fs::path folder(dir.path());
    InDirectory here(folder.parent_path().string());
    const std::string relative = (folder.filename() / "model.pmd").string();
    Session s;
    ASSERT_TRUE(s.Import(relative));
    EXPECT_EQ(s.ExportedTexture(dir.File("back.pmd")), "tex/face.bmp");

    const hostsim::Image *image = s.ThroughObjectFile(dir.File("o.lwo"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(fs::path(image->path), fs::path(dir.File("tex/face.bmp")));
}

// "tex/ソード.png" is found beside the model and keeps its whole name.
TEST(HostilePaths, ShiftJisSecondByteIsNoSeparator) {
    if (!testsupport::ShiftJisPaths()) GTEST_SKIP() << "the system code page is not 932";
    TempDir dir;
    const std::string texture = "tex/" + kSword + ".png";
    bool imageMade = false;
    const std::string model = WriteModel(dir, texture, "model.pmd", &imageMade);
#if defined(_WIN32)
    // Under wine the C library may split the name at the 0x5C byte itself.
    if (!imageMade) GTEST_SKIP() << "the C library here cannot create a file named tex/ソード.png";
#endif
    ASSERT_TRUE(imageMade);
    Session s;
    ASSERT_TRUE(s.Import(model));
    ASSERT_EQ(s.host.scene().images.size(), 1u) << "the texture was not found";
    EXPECT_EQ(s.host.scene().images[0]->name, kSword + ".png");
    EXPECT_EQ(s.ExportedTexture(dir.File("back.pmd")), texture);

    const hostsim::Image *image = s.ThroughObjectFile(dir.File("o.lwo"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name, kSword + ".png");
}

// A bone without a name keeps the weights of its vertices through an object file.
TEST(HostileObjects, BoneWithoutANameKeepsItsWeightsThroughLwo2) {
    TempDir dir;
    pmd::PmdHeader header;
    pmd::PmdModel model{};
    ASSERT_TRUE(pmd::MakeSampleModel(&header, &model));
    model.bones[1].name[0] = 0;
    bool weighted = false;
    for (uint32_t i = 0; i < model.vertexCount; ++i) weighted |= model.vertices[i].boneIndex[0] == 1;
    ASSERT_TRUE(weighted) << "the sample should weigh a vertex to bone 1";
    const std::string in = dir.File("in.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(in.c_str(), &header, &model), 0);
    pmd::PmdFreeModel(&model);

    std::string error;
    {
        Session s;
        ASSERT_TRUE(pmdlab::ConvertPmdToLwo(s.host, in, dir.File("o.lwo"), &error)) << error;
    }
    {
        Session s;
        ASSERT_TRUE(pmdlab::ConvertLwoToPmd(s.host, dir.File("o.lwo"), dir.File("back.pmd"), &error)) << error;
    }
    // The weights as a PMD viewer reads them, beyond what an export normalises.
    testsupport::PmdDocument a, b;
    ASSERT_TRUE(a.Read(in) && b.Read(dir.File("back.pmd")));
    std::vector<std::string> found;
    for (const pmdlab::PmdDifference &d : pmdlab::DiffPmd(a.header, a.model, b.header, b.model, true))
        found.push_back(pmdlab::FormatDifference(d));
    EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << found[0];
}

hostsim::Object *SmallObject(hostsim::Scene &scene, int points) {
    hostsim::Object *object = scene.NewObject("o");
    for (int i = 0; i < points; ++i) {
        const float at[3] = {float(i), 0, 0};
        object->AddPoint(0, at);
    }
    return object;
}

// A save that runs out of room leaves the file that was there.
TEST(HostileObjects, SaveOnAFullDiskKeepsTheOldFile) {
    testsupport::SmallDisk disk(256 * 1024);
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    hostsim::Scene scene;
    std::string error;
    const std::string target = disk.File("o.lwo");
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *SmallObject(scene, 3), target, &error)) << error;
    const auto old = testsupport::ReadFileBytes(target);
    disk.Fill();
    EXPECT_FALSE(hostsim::SaveLwo2(scene, *SmallObject(scene, 5000), target, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFileBytes(target), old);
}

TEST(HostileObjects, SaveRefusesAReadOnlyFile) {
    TempDir dir;
    hostsim::Scene scene;
    std::string error;
    const std::string target = dir.File("ro.lwo");
    ASSERT_TRUE(testsupport::WriteFileBytes(target, {'o', 'l', 'd'}));
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(hostsim::SaveLwo2(scene, *SmallObject(scene, 3), target, &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFileBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

// What is not a file is refused before a byte is read; a header of
// something else is refused without reading the rest.
TEST(HostileObjects, ReaderRefusesWhatIsNotAnObjectFile) {
    TempDir dir;
    fs::create_directory(dir.File("folder.lwo"));
    std::vector<std::pair<std::string, std::string>> cases = {
        {dir.File("folder.lwo"), "not a regular file"},
        {dir.File("absent.lwo"), "cannot open"},
    };
#if !defined(_WIN32)
    fs::create_symlink("/dev/zero", dir.File("zero.lwo"));
    ASSERT_EQ(mkfifo(dir.File("pipe.lwo").c_str(), 0600), 0);
    cases.push_back({dir.File("zero.lwo"), "not a regular file"});
    cases.push_back({dir.File("pipe.lwo"), "not a regular file"});
#endif
    std::vector<unsigned char> notObject = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'};
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("image.lwo"), notObject));
    cases.push_back({dir.File("image.lwo"), "not an LWO2 object"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        hostsim::Scene scene;
        std::string error;
        EXPECT_FALSE(hostsim::LoadLwo2(scene, c.first, &error));
        EXPECT_NE(error.find(c.second), std::string::npos) << error;
        EXPECT_TRUE(scene.objects.empty());
    }
}

// A FORM size beyond the file reads the file; bytes past the FORM are not read.
TEST(HostileObjects, ReaderStopsAtTheFileAndTheForm) {
    TempDir dir;
    hostsim::Scene scene;
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *SmallObject(scene, 2), dir.File("o.lwo"), &error)) << error;
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(dir.File("o.lwo"));
    // Garbage after the FORM that would not parse as a chunk.
    std::vector<unsigned char> trailing = bytes;
    trailing.insert(trailing.end(), {'X', 'X', 'X', 'X', 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("trailing.lwo"), trailing));
    EXPECT_TRUE(hostsim::LoadLwo2(scene, dir.File("trailing.lwo"), &error)) << error;
    // A FORM that claims 4 GiB.
    std::vector<unsigned char> huge = bytes;
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("huge.lwo"), huge));
    EXPECT_TRUE(hostsim::LoadLwo2(scene, dir.File("huge.lwo"), &error)) << error;
    ASSERT_EQ(scene.objects.size(), 3u);  // the saved one and the two loaded
    EXPECT_EQ(scene.objects[2]->layers.at(0).points.size(), 2u);
}

}  // namespace
