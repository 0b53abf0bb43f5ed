// A simulated Modeler with the module loaded, an object in the PMD layout
// and one export of it read back.
#ifndef TESTS_EXPORT_EXPORT_FIXTURE_H
#define TESTS_EXPORT_EXPORT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "objconv/bone_tags.h"
#include "tests/support/test_support.h"
#include "tests/support/pmd_document.h"
#include "pmd/pmd_file.h"

namespace exporttest {

using testsupport::PmdDocument;

// The array reference of five takes only a four-character literal with its terminator, so a tag of
// another length does not compile.
inline LWID Tag(const char (&text)[5]) { return LWID_(text[0], text[1], text[2], text[3]); }

// SetUp leaves a named but empty object current; a test fills it through the helpers, calls
// Export, then reads the result through M() and H(). Both dereference doc, so they need an Export
// that has read a file back.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        // Below major version 9 the exporter computes the point normals itself, so these tests do
        // not take that path.
        host.SetHostVersion(9, 2000);
        NewModelObject();
    }
    // A new current object with the layer names of a PMD object.
    void NewModelObject() {
        // The helpers build in whatever object points to, so points made before this call belong
        // to the former object.
        object = host.scene().NewObject("model");
        object->LayerAt(0).name = "Model";
        object->LayerAt(0).hasName = true;
        object->LayerAt(3).name = testsupport::Sjis(u8"--表情");
        object->LayerAt(3).hasName = true;
    }
    // A breach of the host's contract fails the test even when its own expectations all held.
    void TearDown() override {
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    }

    hostsim::Point *P(int layer, float x, float y, float z) {
        const float pos[3] = {x, y, z};
        return object->AddPoint(layer, pos);
    }
    // The polygon goes into layer 1, so the points should be made there too; a null surface leaves
    // it without a surface tag.
    hostsim::Polygon *Face(const std::vector<hostsim::Point *> &points, const char *surface) {
        hostsim::Polygon *p = object->AddPolygon(1, LWPOLTYPE_FACE, points);
        if (surface) p->tags[LWPTAG_SURF] = surface;
        return p;
    }
    // Each call adds three new points, so two triangles lie on the same positions but share no
    // point.
    hostsim::Polygon *Tri(const char *surface) {
        return Face({P(1, 0, 0, 0), P(1, 1, 0, 0), P(1, 0, 1, 0)}, surface);
    }
    // A skelegon in layer 2 from head to head + (0, 1, 0).
    hostsim::Polygon *Skelegon(const std::string &name, float x = 0, float y = 0, float z = 0) {
        hostsim::Polygon *p =
            object->AddPolygon(2, LWPOLTYPE_BONE, {P(2, x, y, z), P(2, x, y + 1, z)});
        p->tags[pmd::kTagBONE] = name;
        return p;
    }
    void NamedLayer(int index, const std::string &name) {
        object->LayerAt(index).name = name;
        object->LayerAt(index).hasName = true;
        P(index, 0, 0, 0);
    }

    // Runs the exporter with the requester answered; true when a file came
    // out and reads back.
    bool Export(const std::string &path = "") {
        out = path.empty() ? dir.File("out.pmd") : path;
        // Queued before the command runs, because the requester is answered from within it.
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        host.RunCommand("PMD_Exporter");
        // Only existence is checked: a file left at this path by an earlier export would pass for
        // a new one, so a test that expects a refusal removes it first. On this return doc still
        // holds the earlier export, if any.
        if (!testsupport::FileExists(out)) return false;
        // Frees the former document, so references taken from M() or H() before this call dangle.
        doc.reset(new PmdDocument);
        const bool read = doc->Read(out);
        EXPECT_TRUE(read) << out;
        return read;
    }
    const pmd::PmdModel &M() const { return doc->model; }
    const pmd::PmdHeader &H() const { return doc->header; }

    std::vector<hostsim::Message> Messages(hostsim::MessageKind kind) const {
        std::vector<hostsim::Message> found;
        for (const hostsim::Message &m : host.Messages())
            if (m.kind == kind) found.push_back(m);
        return found;
    }
    // The match is exact: "Done." followed by a note on joints left out does not count.
    bool SaidDone() const {
        for (const hostsim::Message &m : host.Messages())
            if (m.kind == hostsim::MessageKind::Info && m.text == "PMD Exporter" && m.second == "Done.")
                return true;
        return false;
    }

    hostsim::Host host;
    hostsim::Object *object = nullptr;
    testsupport::TempDir dir;
    std::string out;
    std::unique_ptr<PmdDocument> doc;
};

// A fixed-width name: text, terminator, then 0xFD to the end of the field.
inline std::string FilledName(const std::string &text, std::size_t width) {
    // Cuts to leave room for the terminator: "abc" in width 6 gives a, b, c, 0, FD, FD, and width
    // 20 keeps at most 19 bytes.
    std::string field = text.substr(0, width - 1);
    field += '\0';
    field.resize(width, '\xFD');
    return field;
}

// Keeps the bytes after the terminator, so comparing with FilledName checks the fill as well.
inline std::string Field(const char *field, std::size_t width) { return std::string(field, width); }

}  // namespace exporttest

#endif
