// The DirectX text files of assimp-testmodels, written by several exporters,
// through PMD_X_Loader and through Debian's assimp ("assimp info -r"): both
// must see the same polygons in the same places.
//
// assimp keeps no shared points: every polygon corner is a vertex of its own
// ("Vertices"), so our points are compared through the corners of our
// polygons and through their bounding box, which assimp takes after placing
// each mesh by its frames, as we do. It also splits each mesh into one mesh
// per material it uses; our faces are grouped the same way. A file without a
// material list gets assimp's one default material, where we make no
// surface and the polygons take the surface name "Default".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "tests/support/assimp_run.h"
#include "tests/support/test_support.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"

namespace {

using assimprun::Command;
using assimprun::Shell;

// What "assimp info FILE -r" tells of a file.
struct TheirView {
    long faces = -1, corners = -1, materials = -1;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool box = false;
    std::vector<long> meshFaces;  // one entry per assimp mesh
    std::set<std::string> materialNames;
    std::vector<std::string> textures;
};

bool Begins(const std::string &line, const char *prefix) { return line.rfind(prefix, 0) == 0; }

// The text between the first two single quotes of a line.
std::string SingleQuoted(const std::string &line) {
    const std::size_t open = line.find('\'');
    const std::size_t close = open == std::string::npos ? open : line.find('\'', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

TheirView Parse(const std::string &out) {
    TheirView view;
    std::istringstream in(out);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty()) {
            section.clear();
            continue;
        }
        if (line[0] != ' ') section = line;
        if (Begins(line, "Faces:")) view.faces = std::atol(line.c_str() + 6);
        if (Begins(line, "Vertices:")) view.corners = std::atol(line.c_str() + 9);
        if (Begins(line, "Materials:")) view.materials = std::atol(line.c_str() + 10);
        if (Begins(line, "Minimum point") || Begins(line, "Maximum point")) {
            double *v = Begins(line, "Min") ? view.lo : view.hi;
            view.box = std::sscanf(line.c_str() + line.find('('), "(%lf %lf %lf)", &v[0], &v[1], &v[2]) == 3;
        }
        if (line[0] != ' ') continue;
        // "    0 (Torso): [5898 / 24 / 1966 | triangle]": vertices, bones, faces.
        const std::size_t list = line.rfind("): [");
        long vertices = 0, bones = 0, faces = 0;
        if (Begins(section, "Meshes:") && list != std::string::npos &&
            std::sscanf(line.c_str() + list + 4, "%ld / %ld / %ld", &vertices, &bones, &faces) == 3)
            view.meshFaces.push_back(faces);
        if (Begins(section, "Named Materials:") && Begins(line, "    '")) view.materialNames.insert(SingleQuoted(line));
        if (Begins(section, "Texture Refs:")) view.textures.push_back(SingleQuoted(line));
    }
    return view;
}

// What the object PMD_X_Loader made holds.
struct OurView {
    long points = 0, polygons = 0, corners = 0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    std::vector<std::string> surfaces;
    std::map<std::string, long> polygonsBySurface;
    bool anyImage = false;
};

OurView Look(const hostsim::Object &object) {
    OurView view;
    const hostsim::Layer *layer = object.FindLayer(0);
    if (!layer) return view;
    view.points = static_cast<long>(layer->points.size());
    bool any = false;
    for (const hostsim::Polygon *p : layer->polygons) {
        ++view.polygons;
        view.corners += static_cast<long>(p->points.size());
        const std::string *surface = p->Tag(LWPTAG_SURF);
        ++view.polygonsBySurface[surface ? *surface : std::string()];
        for (const hostsim::Point *point : p->points) {
            for (int i = 0; i < 3; ++i) {
                if (!any || point->pos[i] < view.lo[i]) view.lo[i] = point->pos[i];
                if (!any || point->pos[i] > view.hi[i]) view.hi[i] = point->pos[i];
            }
            any = true;
        }
    }
    for (const auto &surface : object.surfaces) {
        view.surfaces.push_back(surface->name);
        hostsim::Texture *texture = surface->TextureOf("BaseColor", false);
        if (texture && !texture->layers.empty() && texture->layers[0]->image) view.anyImage = true;
    }
    return view;
}

// Our faces as assimp splits them: per mesh of the file and surface.
std::vector<long> FacesPerMeshAndSurface(const std::string &file) {
    std::vector<long> counts;
    std::FILE *f = std::fopen(file.c_str(), "r");
    if (!f) return counts;
    pmd::XModel model;
    const int32_t status = pmd::XReadFile(f, &model);
    std::fclose(f);
    if (status != pmd::kXOk || pmd::XGenerateMaterialNames(&model) != pmd::kXOk) return counts;
    for (const pmd::XMesh &mesh : model.meshes) {
        std::map<std::string, long> bySurface;
        for (int32_t i = 0; i < mesh.faceCount; ++i) {
            const pmd::XFace &face = model.faces[static_cast<std::size_t>(mesh.firstFace + i)];
            if (pmd::XFaceBuildable(model, face)) ++bySurface[pmd::XFaceSurfaceName(model, face)];
        }
        for (const auto &entry : bySurface) counts.push_back(entry.second);
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

bool IsTextX(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    return ext == ".x" && bytes.size() >= 16 && std::memcmp(bytes.data(), "xof ", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "txt ", 4) == 0;
}

bool Generated(const std::string &name) {
    return name.size() >= 7 && name.compare(0, 4, "surf") == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

TEST(XAssimp, TestModelsImportAsAssimpReadsThem) {
    const Command probe = Shell("assimp version");
    if (probe.status != 0 && assimprun::AssimpOff()) GTEST_SKIP() << "PMD_NO_ASSIMP=1";
    ASSERT_EQ(probe.status, 0) << assimprun::Missing("assimp (Debian's assimp-utils)", probe);
    const assimprun::Listing listing = assimprun::TestModelFiles(IsTextX);
    if (!listing.ok && assimprun::AssimpOff()) GTEST_SKIP() << "PMD_NO_ASSIMP=1";
    ASSERT_TRUE(listing.ok) << listing.why;
    const std::vector<std::string> &files = listing.files;
    // BCN_Epileptic, Testwuson, anim_test, kwxport, test, test_cube_text.
    ASSERT_GE(files.size(), 6u) << "too few DirectX text files in assimp-testmodels:\n" << listing.why;

    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const Command info = Shell("assimp info " + assimprun::Quoted(file) + " -r");
        ASSERT_EQ(info.status, 0) << info.out;
        const TheirView theirs = Parse(info.out);
        ASSERT_TRUE(theirs.box && theirs.faces >= 0 && theirs.corners >= 0 && theirs.materials >= 0)
            << "assimp's report does not parse:\n" << info.out;

        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        host.QueueRequesterAnswer({true, file});
        host.QueuePanelAnswer(hostsim::PanelAnswer());
        EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);
        EXPECT_TRUE(host.Messages().empty()) << host.Messages().front().text;
        for (const std::string &breach : host.ContractViolations()) ADD_FAILURE() << breach;
        const hostsim::Object *object = host.scene().Current();
        ASSERT_NE(object, nullptr) << "no object";
        const OurView ours = Look(*object);

        EXPECT_GT(ours.polygons, 0);
        EXPECT_EQ(ours.polygons, theirs.faces) << "polygons";
        EXPECT_EQ(ours.corners, theirs.corners) << "polygon corners";
        EXPECT_LE(ours.points, ours.corners) << "points shared by polygons";
        // Where the frames place each mesh.
        assimprun::ExpectSameBox(ours.lo, ours.hi, theirs.lo, theirs.hi, 2e-6, 2e-6);

        std::vector<long> meshes = theirs.meshFaces;
        std::sort(meshes.begin(), meshes.end());
        EXPECT_EQ(FacesPerMeshAndSurface(file), meshes) << "faces per mesh and material";
        if (ours.surfaces.empty()) {
            EXPECT_EQ(theirs.materials, 1) << "assimp's default material";
            EXPECT_EQ(ours.polygonsBySurface, (std::map<std::string, long>{{"Default", ours.polygons}}));
        } else {
            EXPECT_EQ(static_cast<long>(ours.surfaces.size()), theirs.materials) << "surfaces";
        }
        // Materials the lists name: the same names as assimp's.
        for (const std::string &name : ours.surfaces) {
            if (!Generated(name)) {
                EXPECT_EQ(theirs.materialNames.count(name), 1u) << name;
            }
        }
        // A texture beside the file is found.
        for (std::string texture : theirs.textures) {
            std::replace(texture.begin(), texture.end(), '\\', '/');
            const std::filesystem::path beside = std::filesystem::path(file).parent_path() / texture;
            if (texture.find(':') == std::string::npos && std::filesystem::exists(beside)) {
                EXPECT_TRUE(ours.anyImage) << texture << " lies beside the file";
            }
        }
    }
}

}  // namespace
