/*
 * Builds bones in a simulated host, runs module commands there and turns the outcome into text. A
 * BoneHost works on one object; its shape builders move next_ on, so that each new shape stands in
 * its own x column. Run executes a command and checks the host's contract. Snapshot and
 * WholeObject give text that a test can take before and after a command and compare.
 */
#include "tests/bonetools/bone_fixture.h"

#include "objconv/bone_tags.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace bonetest {

const char kNone[] = "<none>";

// A module that fails to load is recorded as a test failure, but construction goes on.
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

hostsim::Point *BoneHost::Labelled(int label) {
    // The reference reaches into labelled_, so the assignment below stores the point for the next
    // call with this label. Label 3 stands at (3, -1, 0), below the shapes built from y = 0 up.
    hostsim::Point *&point = labelled_[label];
    if (!point) point = Pt(static_cast<float>(label), -1, 0);
    return point;
}

hostsim::Polygon *BoneHost::Skel(hostsim::Point *head, hostsim::Point *tip,
                                 const std::string &name, int layer) {
    hostsim::Polygon *polygon = object_->AddPolygon(layer, LWPOLTYPE_BONE, {head, tip});
    // Without a name there is no tag at all, and Tag answers kNone rather than an empty text.
    if (!name.empty()) polygon->tags[pmd::kTagBONE] = name;
    return polygon;
}

hostsim::Polygon *BoneHost::Skel(const std::string &name, int layer) {
    next_ += 1;
    return Skel(Pt(next_, 0, 0, layer), Pt(next_, 1, 0, layer), name, layer);
}

// Each bone starts at the point where the last one ended, so n bones use n + 1 points: 3 bones run
// through y = 0, 1, 2, 3 and are named b0, b1, b2.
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
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host_.ContractViolations().empty())
        << command << ": " << host_.ContractViolations().front();
    host_.ClearContractViolations();
    return result;
}

const hostsim::PanelRecord *BoneHost::LastPanel() const {
    return host_.Panels().empty() ? nullptr : &host_.Panels().back();
}

// A selected polygon with tag 7 set to b0 gives "*7=b0;". Points are left out, so moved ones don't
// show. A missing layer gives the same empty list as one without polygons.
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

namespace {

// Appends without the stream machinery: a real model's mesh is millions of
// numbers. Floats go in as their bits, so equal means equal.
class Text {
public:
    Text &operator<<(const std::string &s) {
        out_ += s;
        return *this;
    }
    Text &operator<<(const char *s) {
        out_ += s;
        return *this;
    }
    // An int would fit this overload and the float one equally and not compile, hence the casts in
    // the callers. The largest 64-bit value takes 20 digits; to_chars adds no NUL, so the end
    // pointer bounds the text.
    Text &operator<<(unsigned long v) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        out_.append(digits, end);
        return *this;
    }
    // 1.0f is appended as " 3f800000". Zero and minus zero differ here, although == takes them as
    // equal.
    Text &operator<<(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, bits, 16).ptr;
        out_ += ' ';
        out_.append(digits, end);
        return *this;
    }
    std::string &str() { return out_; }

private:
    std::string out_;
};

}  // namespace

std::string DescribeObject(const hostsim::Object &object) {
    Text out;
    out << "object " << object.filename << " | " << object.userName << "\n";
    for (const auto &entry : object.layers) {
        const hostsim::Layer &layer = entry.second;
        out << "layer " << static_cast<unsigned long>(entry.first)
            << (layer.exists ? " " : " (gone) ") << layer.name << "\n";
        for (const hostsim::Point *p : layer.points)
            out << " point " << static_cast<unsigned long>(p->number) << p->pos[0] << p->pos[1]
                << p->pos[2] << (p->selected ? " *\n" : "\n");
        for (const hostsim::Polygon *p : layer.polygons) {
            out << " polygon " << static_cast<unsigned long>(p->type)
                << (p->selected ? " * :" : " :");
            for (const hostsim::Point *q : p->points)
                out << " " << static_cast<unsigned long>(q->number);
            for (const auto &tag : p->tags)
                out << " " << static_cast<unsigned long>(tag.first) << "=" << tag.second << ";";
            out << "\n";
        }
    }
    for (const auto &map : object.vmaps) {
        out << "vmap " << static_cast<unsigned long>(map->type) << " " << map->name << " "
            << static_cast<unsigned long>(map->dim) << "\n";
        // The values are keyed by point pointers, whose order need not be the same in two equal
        // objects. Sorting by point number removes that difference.
        std::vector<std::pair<uint32_t, const hostsim::FloatValues *>> values;
        for (const auto &value : map->values)
            values.emplace_back(value.first->number, &value.second);
        std::sort(values.begin(), values.end(),
                  [](const auto &x, const auto &y) { return x.first < y.first; });
        for (const auto &value : values) {
            out << " " << static_cast<unsigned long>(value.first) << ":";
            for (float f : *value.second) out << f;
            out << "\n";
        }
    }
    // str() returns a reference to the member, so without the move the whole text would be copied.
    return std::move(out.str());
}

std::string BoneHost::WholeObject() const { return DescribeObject(*object_); }

// Gives the second line of the first matching message. The text has to match to the letter;
// otherwise the result is empty, the same as for no refusal.
std::string RefusedLinksReport(const hostsim::Host &host) {
    for (const hostsim::Message &m : host.Messages())
        if (m.kind == hostsim::MessageKind::Info &&
            m.text == "Not linked: a bone would be its own ancestor")
            return m.second;
    return "";
}

std::string BoneHost::RefusedLinks() const { return RefusedLinksReport(host_); }

// 8 becomes Host8. GoogleTest needs these names to be unique and without spaces or punctuation.
std::string VersionName(const ::testing::TestParamInfo<int> &info) {
    return "Host" + std::to_string(info.param);
}

}  // namespace bonetest
