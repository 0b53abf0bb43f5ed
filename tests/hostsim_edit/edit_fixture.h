// A small object for the edit, command and panel tests: layer 0 (foreground)
// with four points, two triangles and two skelegons; layer 1 (background)
// with one triangle.
#ifndef TESTS_HOSTSIM_EDIT_EDIT_FIXTURE_H
#define TESTS_HOSTSIM_EDIT_EDIT_FIXTURE_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "hostsim/impl.h"

namespace hsedit {

// Sets up a simulated host with one small object and keeps direct pointers to its points and
// polygons, so tests can compare the host's state with what an edit or command did. The Id helpers
// turn those pointers into the handles the edit functions take, by a plain cast. SetUp must run
// before the pointers are used, and a derived fixture that overrides it has to call it. Begin
// opens an edit on the host, and Dump turns the object into text to compare before and after.
inline LWPntID Id(hostsim::Point *p) { return reinterpret_cast<LWPntID>(p); }
inline LWPolID Id(hostsim::Polygon *p) { return reinterpret_cast<LWPolID>(p); }

class EditTest : public ::testing::Test {
public:
    void SetUp() override {
        obj = host.scene().NewObject("fixture");
        // The first four positions become p[0] to p[3] in layer 0, so the array index matches the
        // point's place in its layer. The fifth goes to layer 1, away from the others.
        const float at[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
        for (int i = 0; i < 4; ++i) p[i] = obj->AddPoint(0, at[i]);
        distant = obj->AddPoint(1, at[4]);
        // Faces and bones alternate in layer 0, so a polygon's place in the layer differs from its
        // place among those of its type.
        tri[0] = obj->AddPolygon(0, LWPOLTYPE_FACE, {p[0], p[1], p[2]});
        bone[0] = obj->AddPolygon(0, LWPOLTYPE_BONE, {p[0], p[3]});
        tri[1] = obj->AddPolygon(0, LWPOLTYPE_FACE, {p[1], p[2], p[3]});
        bone[1] = obj->AddPolygon(0, LWPOLTYPE_BONE, {p[3], p[2]});
        // Lies in layer 1 but shares p[0] and p[1] with layer 0, which lets tests tell a polygon's
        // layer from the layers of its points.
        back = obj->AddPolygon(1, LWPOLTYPE_FACE, {distant, p[0], p[1]});
        tri[0]->tags[LWPTAG_SURF] = "skin";
        bone[0]->tags[LWPTAG_PMDB] = "-1 1 0 0";
        host.scene().foreground = {0};
        host.scene().background = {1};
        SetMajor(9);
    }

    // Puts the major number in the bits from 20 up and clears the rest: 9 gives 0x900000.
    void SetMajor(uint32_t major) { impl().productInfo = major << 20; }
    hostsim::Host::Impl &impl() { return host.impl(); }
    // The caller must end the edit with done; until then the host counts it as open and refuses
    // commands.
    MeshEditOp *Begin(int select = OPSEL_GLOBAL) {
        LWModCommand cmd = hostsim::MakeModCommand(impl());
        return cmd.editBegin(0, 0, select);
    }

    // Everything an edit can change, as text, for before/after comparisons.
    std::string Dump() const {
        std::ostringstream out;
        for (auto &entry : obj->layers) {
            out << "L" << entry.first << ":";
            for (auto *pt : entry.second.points)
                out << " p(" << pt->pos[0] << "," << pt->pos[1] << "," << pt->pos[2] << ")"
                    << pt->selected;
            for (auto *poly : entry.second.polygons) {
                out << " f" << poly->type << "/" << poly->points.size() << "/" << poly->selected;
                for (auto &t : poly->tags) out << "[" << t.first << "=" << t.second << "]";
            }
            out << "\n";
        }
        for (auto &m : obj->vmaps) {
            out << "M " << m->type << " " << m->name << " " << m->dim << ":";
            // Values are keyed by point pointer, whose order can change between runs. Sorting by
            // layer and index in the layer keeps the text comparable.
            std::map<std::pair<int, int>, std::vector<float>> sorted;
            for (auto &v : m->values) {
                int layer = v.first->layer;
                auto &pts = obj->layers.at(layer).points;
                // A point missing from its layer's list gets the list's size as its index.
                int index = static_cast<int>(std::find(pts.begin(), pts.end(), v.first) - pts.begin());
                sorted[{layer, index}] = v.second;
            }
            for (auto &v : sorted) {
                out << " " << v.first.first << "." << v.first.second << "=";
                for (float f : v.second) out << f << ",";
            }
            out << "\n";
        }
        return out.str();
    }

    static constexpr LWID LWPTAG_PMDB = LWID_('P', 'M', 'D', 'B');
    static constexpr LWID LWPTAG_PMDX = LWID_('P', 'M', 'D', 'X');

    hostsim::Host host;
    hostsim::Object *obj = nullptr;
    hostsim::Point *p[4] = {};
    hostsim::Point *distant = nullptr;
    hostsim::Polygon *tri[2] = {}, *bone[2] = {}, *back = nullptr;
};

}  // namespace hsedit

#endif
