#include "tests/bonetools/bone_fixture.h"

#include "objconv/bone_tags.h"

#include <algorithm>

namespace bonetest {

const char kNone[] = "<none>";

BoneHost::BoneHost(int major) {
    std::string error;
    if (!host_.LoadModule(hostsim::DefaultModulePath(), &error))
        ADD_FAILURE() << "module not loaded: " << error;
    host_.SetHostVersion(major, 2000);
    object_ = host_.scene().NewObject("bones");
    object_->LayerAt(0);
    host_.scene().foreground = {0};
}

hostsim::Point *BoneHost::Pt(float x, float y, float z, int layer) {
    const float pos[3] = {x, y, z};
    return object_->AddPoint(layer, pos);
}

hostsim::Polygon *BoneHost::Skel(hostsim::Point *head, hostsim::Point *tip,
                                 const std::string &name, int layer) {
    hostsim::Polygon *polygon = object_->AddPolygon(layer, LWPOLTYPE_BONE, {head, tip});
    if (!name.empty()) polygon->tags[pmd::kTagBONE] = name;
    return polygon;
}

hostsim::Polygon *BoneHost::Skel(const std::string &name, int layer) {
    next_ += 1;
    return Skel(Pt(next_, 0, 0, layer), Pt(next_, 1, 0, layer), name, layer);
}

std::vector<hostsim::Polygon *> BoneHost::Chain(int n, int layer) {
    std::vector<hostsim::Polygon *> out;
    next_ += 1;
    hostsim::Point *head = Pt(next_, 0, 0, layer);
    for (int i = 0; i < n; ++i) {
        hostsim::Point *tip = Pt(next_, static_cast<float>(i + 1), 0, layer);
        out.push_back(Skel(head, tip, "b" + std::to_string(out.size()), layer));
        head = tip;
    }
    return out;
}

hostsim::Polygon *BoneHost::Triangle(int layer) {
    next_ += 1;
    return object_->AddPolygon(
        layer, LWPOLTYPE_FACE,
        {Pt(next_, 0, 0, layer), Pt(next_, 1, 0, layer), Pt(next_, 0, 1, layer)});
}

std::string BoneHost::Tag(const hostsim::Polygon *polygon, LWID type) const {
    const std::string *text = polygon->Tag(type);
    return text ? *text : kNone;
}

void BoneHost::SetTag(hostsim::Polygon *polygon, LWID type, const std::string &text) {
    polygon->tags[type] = text;
}

void BoneHost::Select(std::initializer_list<hostsim::Polygon *> polygons) {
    for (hostsim::Polygon *p : polygons) p->selected = true;
}

int BoneHost::Run(const std::string &command) {
    const int result = host_.RunCommand(command);
    EXPECT_TRUE(host_.ContractViolations().empty())
        << command << ": " << host_.ContractViolations().front();
    host_.ClearContractViolations();
    return result;
}

const hostsim::PanelRecord *BoneHost::LastPanel() const {
    return host_.Panels().empty() ? nullptr : &host_.Panels().back();
}

std::vector<std::string> BoneHost::Snapshot(int layer) const {
    std::vector<std::string> out;
    const hostsim::Layer *l = object_->FindLayer(layer);
    if (!l) return out;
    for (const hostsim::Polygon *p : l->polygons) {
        std::string line = p->selected ? "*" : " ";
        for (const auto &tag : p->tags) line += std::to_string(tag.first) + "=" + tag.second + ";";
        out.push_back(line);
    }
    return out;
}

std::string VersionName(const ::testing::TestParamInfo<int> &info) {
    return "Host" + std::to_string(info.param);
}

}  // namespace bonetest
