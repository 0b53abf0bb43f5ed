// A simulated Modeler with the module loaded and one object whose layers
// the tests fill with skelegons.
#ifndef TESTS_BONETOOLS_BONE_FIXTURE_H
#define TESTS_BONETOOLS_BONE_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "objconv/bone_tags.h"

namespace bonetest {

// "<none>" stands for a missing tag in expectations.
extern const char kNone[];

class BoneHost {
public:
    explicit BoneHost(int major = 9);

    hostsim::Host &host() { return host_; }
    hostsim::Object &object() { return *object_; }

    hostsim::Point *Pt(float x, float y, float z, int layer = 0);
    // A point by label: the same label is the same point, made on first use.
    hostsim::Point *Labelled(int label);
    // A skelegon from head to tip, with its "BONE" name when given.
    hostsim::Polygon *Skel(hostsim::Point *head, hostsim::Point *tip, const std::string &name = "",
                           int layer = 0);
    // A skelegon with fresh points of its own.
    hostsim::Polygon *Skel(const std::string &name = "", int layer = 0);
    // A chain of n skelegons, each starting at the previous one's tip.
    std::vector<hostsim::Polygon *> Chain(int n, int layer = 0);
    hostsim::Polygon *Triangle(int layer = 0);

    std::string Tag(const hostsim::Polygon *polygon, LWID type) const;
    void SetTag(hostsim::Polygon *polygon, LWID type, const std::string &text);
    void Select(std::initializer_list<hostsim::Polygon *> polygons);

    // Runs a command and checks the host contract afterwards.
    int Run(const std::string &command);
    void Answer(const hostsim::PanelAnswer &answer) { host_.QueuePanelAnswer(answer); }
    const hostsim::PanelRecord *LastPanel() const;
    // Every polygon tag of a layer, for "nothing changed" checks.
    std::vector<std::string> Snapshot(int layer = 0) const;
    // The whole current object: layers, points, polygons with their points,
    // tags and selection, vertex maps with their values.
    std::string WholeObject() const;
    // Second line of the info box about links not made ("" when none).
    std::string RefusedLinks() const;

private:
    hostsim::Host host_;
    hostsim::Object *object_ = nullptr;
    float next_ = 0;
    std::map<int, hostsim::Point *> labelled_;
};

// The two host generations, for tests whose path differs.
class BothHosts : public ::testing::TestWithParam<int> {};

std::string VersionName(const ::testing::TestParamInfo<int> &info);

// The whole object as text, for comparisons of before and after.
std::string DescribeObject(const hostsim::Object &object);
// The info box about links not made: its second line, "" when none was shown.
std::string RefusedLinksReport(const hostsim::Host &host);

}  // namespace bonetest

#endif
