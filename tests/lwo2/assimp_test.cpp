// Our object files against an independent reader: Debian's assimp ("assimp
// info") must read what we save as we do, and we must read the LightWave
// files of assimp-testmodels, written by other programs, as it does.
//
// "assimp info -r" (no post-processing) gives per layer a node, under it one
// mesh per surface its polygons use, and per mesh the polygons ("faces") and
// their corners ("vertices": assimp keeps no shared points, every corner is a
// vertex of its own). So points are compared through the corners that use
// them and through their bounding box; a layer's polygons and surfaces, the
// layers and the surfaces ("materials") directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "hostsim/hostsim.h"
#include "hostsim/lwo2.h"
#include "tests/support/assimp_run.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/sample_model.h"

namespace {

using assimprun::AssimpOff;
using assimprun::Command;
using assimprun::Missing;
using assimprun::Quoted;
using assimprun::Shell;

struct LayerCounts {
    std::string name;
    long faces = 0, corners = 0, meshes = 0;
    bool operator<(const LayerCounts &o) const {
        return std::tie(faces, corners, meshes) < std::tie(o.faces, o.corners, o.meshes);
    }
    bool operator==(const LayerCounts &o) const {
        return faces == o.faces && corners == o.corners && meshes == o.meshes;
    }
};

struct Counts {
    long faces = 0, corners = 0, materials = 0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    std::vector<LayerCounts> layers;
};

std::ostream &operator<<(std::ostream &os, const LayerCounts &l) {
    return os << "{\"" << l.name << "\" " << l.faces << " faces, " << l.corners << " corners, "
              << l.meshes << " surfaces}";
}

// What assimp takes for faces: polygons, subdivision cages and skelegons
// (as lines); not curves or metaballs.
bool AssimpFace(LWID type) {
    return type == LWPOLTYPE_FACE || type == LWPOLTYPE_BONE || type == LWID_('P', 'T', 'C', 'H') ||
           type == LWID_('S', 'U', 'B', 'D');
}

Counts OurCounts(const hostsim::Object &object) {
    Counts c;
    c.materials = static_cast<long>(object.surfaces.size());
    bool any = false;
    for (const auto &entry : object.layers) {
        if (!entry.second.exists) continue;
        LayerCounts layer;
        layer.name = entry.second.name;
        std::set<std::string> surfaces;
        for (const hostsim::Polygon *p : entry.second.polygons) {
            if (!AssimpFace(p->type)) continue;
            ++layer.faces;
            layer.corners += static_cast<long>(p->points.size());
            const std::string *surface = p->Tag(LWPTAG_SURF);
            surfaces.insert(surface ? *surface : std::string());
            for (const hostsim::Point *point : p->points) {
                for (int i = 0; i < 3; ++i) {
                    if (!any || point->pos[i] < c.lo[i]) c.lo[i] = point->pos[i];
                    if (!any || point->pos[i] > c.hi[i]) c.hi[i] = point->pos[i];
                }
                any = true;
            }
        }
        layer.meshes = static_cast<long>(surfaces.size());
        c.faces += layer.faces;
        c.corners += layer.corners;
        c.layers.push_back(layer);
    }
    return c;
}

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The counts of "assimp info -r" output; false when it does not parse.
bool AssimpCounts(const std::string &out, Counts *c, std::string *why) {
    std::istringstream in(out);
    std::string line;
    std::map<long, std::pair<long, long>> meshes;  // index: vertices, faces
    struct Node {
        int depth;
        std::string name;
        std::vector<long> meshes;
    };
    std::vector<Node> nodes;
    enum { Header, MeshTable, Tree, Other } part = Header;
    bool haveFaces = false, haveBox = false;
    while (std::getline(in, line)) {
        if (part == Tree) {
            if (line.empty()) {
                part = Other;
                continue;
            }
            // Depth marks: "│ " or "  " per level, then "├╴" or "└╴".
            Node node{0, line, {}};
            if (!nodes.empty()) {
                std::size_t at = 0;
                for (;;) {
                    if (line.compare(at, 4, "\xE2\x94\x82 ") == 0 || line.compare(at, 2, "  ") == 0) {
                        at += line.compare(at, 2, "  ") == 0 ? 2 : 4;
                        ++node.depth;
                    } else if (line.compare(at, 6, "\xE2\x94\x9C\xE2\x95\xB4") == 0 ||
                               line.compare(at, 6, "\xE2\x94\x94\xE2\x95\xB4") == 0) {
                        at += 6;
                        ++node.depth;
                        break;
                    } else {
                        *why = "a node line without its marks: " + line;
                        return false;
                    }
                }
                node.name = line.substr(at);
            }
            const std::size_t mesh = node.name.rfind(" (mesh ");
            if (mesh != std::string::npos && node.name.back() == ')') {
                std::istringstream list(node.name.substr(mesh + 7));
                long index;
                char sep;
                while (list >> index) {
                    node.meshes.push_back(index);
                    list >> sep;
                }
                node.name.resize(mesh);
            }
            nodes.push_back(node);
            continue;
        }
        if (StartsWith(line, "Faces:")) {
            c->faces = std::atol(line.c_str() + 6);
            haveFaces = true;
        } else if (StartsWith(line, "Vertices:")) {
            c->corners = std::atol(line.c_str() + 9);
        } else if (StartsWith(line, "Materials:")) {
            c->materials = std::atol(line.c_str() + 10);
        } else if (StartsWith(line, "Minimum point") || StartsWith(line, "Maximum point")) {
            double *v = StartsWith(line, "Min") ? c->lo : c->hi;
            haveBox = std::sscanf(line.c_str() + line.find('('), "(%lf %lf %lf)", &v[0], &v[1], &v[2]) == 3;
        } else if (StartsWith(line, "Meshes:  (name)")) {
            part = MeshTable;
        } else if (StartsWith(line, "Node hierarchy:")) {
            part = Tree;
        } else if (part == MeshTable) {
            long index, vertices, bones, faces;
            const std::size_t open = line.rfind("): [");
            if (open == std::string::npos) {
                if (!line.empty()) part = Other;
                continue;
            }
            if (std::sscanf(line.c_str(), "%ld", &index) != 1 ||
                std::sscanf(line.c_str() + open + 4, "%ld / %ld / %ld", &vertices, &bones, &faces) != 3) {
                *why = "a mesh line that does not parse: " + line;
                return false;
            }
            meshes[index] = {vertices, faces};
        }
    }
    if (!haveFaces || !haveBox || nodes.empty()) {
        *why = "no face count, bounding box or node tree";
        return false;
    }
    // A layer is the node under its pivot node "Pivot-<name>".
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        std::size_t parent = i;
        do {
            --parent;
        } while (parent > 0 && nodes[parent].depth >= nodes[i].depth);
        if (nodes[parent].depth != nodes[i].depth - 1 || nodes[parent].name != "Pivot-" + nodes[i].name)
            continue;
        LayerCounts layer;
        layer.name = nodes[i].name;
        for (long m : nodes[i].meshes) {
            auto it = meshes.find(m);
            if (it == meshes.end()) {
                *why = "node " + layer.name + " names a mesh the table lacks";
                return false;
            }
            layer.corners += it->second.first;
            layer.faces += it->second.second;
            ++layer.meshes;
        }
        c->layers.push_back(layer);
    }
    return true;
}

// Both readers agree on the file. An unnamed layer is the one assimp names
// after its number; it is compared by its counts only.
void ExpectSameCounts(const Counts &ours, const Counts &theirs) {
    EXPECT_EQ(theirs.faces, ours.faces) << "polygons";
    EXPECT_EQ(theirs.corners, ours.corners) << "polygon corners (points used)";
    EXPECT_EQ(theirs.materials, ours.materials) << "surfaces";
    assimprun::ExpectSameBox(ours.lo, ours.hi, theirs.lo, theirs.hi, 1e-5, 1e-6);
    std::vector<LayerCounts> a = ours.layers, b = theirs.layers;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(b, a) << "layers by their polygons, corners and surfaces";
    std::multiset<std::string> named, found;
    for (const LayerCounts &l : ours.layers)
        if (!l.name.empty()) named.insert(l.name);
    for (const LayerCounts &l : theirs.layers) found.insert(l.name);
    for (const std::string &name : named)
        EXPECT_EQ(found.count(name), named.count(name)) << "layer \"" << name << "\"";
}

// The counts of "assimp info -r FILE"; false when it does not read it (what
// it said in *said), a failure when its output does not parse.
bool AssimpReads(const std::string &file, Counts *counts, std::string *said) {
    const Command info = Shell("assimp info " + Quoted(file) + " -r");
    std::string why;
    *said = info.out;
    if (info.status != 0) return false;
    if (!AssimpCounts(info.out, counts, &why)) {
        ADD_FAILURE() << file << ": " << why << "\n" << info.out;
        return false;
    }
    return true;
}

class Assimp : public ::testing::Test {
protected:
    void SetUp() override {
        const Command probe = Shell("assimp version");
        if (probe.status != 0 && AssimpOff()) GTEST_SKIP() << "PMD_NO_ASSIMP=1";
        ASSERT_EQ(probe.status, 0) << Missing("assimp (Debian's assimp-utils)", probe);
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }

    // Saves the PMD model as an object file and checks assimp on it.
    void SaveAndCompare(const std::string &pmd) {
        const std::string lwo = dir_.File("object.lwo");
        std::string error;
        ASSERT_TRUE(pmdlab::ConvertPmdToLwo(host_, pmd, lwo, &error)) << error;
        Counts theirs;
        std::string said;
        ASSERT_TRUE(AssimpReads(lwo, &theirs, &said)) << "assimp does not read " << lwo << ":\n" << said;
        const Counts ours = OurCounts(*host_.scene().Current());
        EXPECT_GT(ours.faces, 0);
        ExpectSameCounts(ours, theirs);
        // And its full import, with its checks and post-processing, takes it.
        const Command full = Shell("assimp info " + Quoted(lwo));
        EXPECT_EQ(full.status, 0) << full.out;
        EXPECT_EQ(full.out.find("ERROR"), std::string::npos) << full.out;
    }

    hostsim::Host host_;
    testsupport::TempDir dir_;
};

TEST_F(Assimp, ReadsTheSampleModelAsWeSaveIt) {
    std::string error;
    ASSERT_TRUE(pmdlab::WriteSampleModel(dir_.File("sample.pmd"), &error)) << error;
    SaveAndCompare(dir_.File("sample.pmd"));
}

TEST_F(Assimp, ReadsTheRealModelAsWeSaveIt) {
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    SaveAndCompare(fixture);
}

bool IsLwo2(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".lwo") return false;
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "FORM", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "LWO2", 4) == 0;
}

// Every LWO2 file the package installs: our reader takes it without harm and
// counts as assimp does; saved again by us, assimp counts it as before.
TEST_F(Assimp, TestModelsReadAsAssimpReadsThem) {
    const assimprun::Listing listing = assimprun::TestModelFiles(IsLwo2);
    if (!listing.ok && AssimpOff()) GTEST_SKIP() << "PMD_NO_ASSIMP=1";
    ASSERT_TRUE(listing.ok) << listing.why;
    const std::vector<std::string> &files = listing.files;
    ASSERT_GE(files.size(), 10u) << "too few LWO2 files in assimp-testmodels:\n" << listing.why;
    int compared = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        hostsim::Scene scene;
        std::string error;
        const bool loaded = hostsim::LoadLwo2(scene, file, &error);
        Counts theirs;
        std::string said;
        if (!AssimpReads(file, &theirs, &said)) continue;  // nothing to compare with
        ASSERT_TRUE(loaded) << error;
        ++compared;
        const Counts ours = OurCounts(*scene.Current());
        ExpectSameCounts(ours, theirs);

        const std::string copy = dir_.File("copy.lwo");
        ASSERT_TRUE(hostsim::SaveLwo2(scene, *scene.Current(), copy, &error)) << error;
        Counts again;
        ASSERT_TRUE(AssimpReads(copy, &again, &said)) << "assimp does not read our copy:\n" << said;
        ExpectSameCounts(ours, again);
    }
    EXPECT_GT(compared, 0) << "assimp read none of them";
}

}  // namespace
