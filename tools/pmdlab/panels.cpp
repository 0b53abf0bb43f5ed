#include "tools/pmdlab/panels.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "objconv/bone_tags.h"
#include "platform/sjis.h"

namespace pmdlab {
namespace {

using hostsim::ControlRecord;
using hostsim::ControlValue;
using hostsim::PanelRecord;

// Sizes of the picture, in the panel's units. Texts are set in a fixed-pitch
// font whose character cell is kCellWidth wide (a wide character two cells),
// and every text is given exactly its measured width, so whatever font the
// viewer picks a text never runs into the next one. The X loader's panel
// lines up "UV Map" at 27 and "VertCol Map" at 4, five characters apart: the
// host's label characters are a little under five units, and so are these.
constexpr double kCharWidth = 5.5;  // of a field whose width is given in characters
constexpr double kCellWidth = 4.8;
constexpr int kFontSize = 8;
// Added once after a label, so "UV Map" takes 6 * 5 + 4 = 34 units before its field starts.
constexpr int kLabelGap = 4;
constexpr int kRowHeight = 18;
constexpr int kTitleHeight = 22;
constexpr int kNumberWidth = 64;  // a number field has no width of its own

// Escapes text for both element content and double-quoted attributes; the single quote stays as it
// is, so attributes here must keep to double quotes.
std::string Xml(const std::string &utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Cells a text takes: wide characters (three UTF-8 bytes and more) two.
int Cells(const std::string &utf8) {
    int cells = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes the character has, so the loop steps from character
        // to character. One ASCII letter and one kana give 1 + 2 = 3 cells.
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cells += length >= 3 ? 2 : 1;
        i += length;
    }
    return cells;
}

std::string Text(const std::string &sjis) { return platform::SjisToUtf8(sjis); }

std::string ValueText(const ControlRecord &c) {
    // A choice the module never set shows its first item, as the host does.
    const bool choice = c.descType == LWT_CHOICE || c.descType == LWT_POPUP;
    const int chosen = c.value.kind == ControlValue::Int ? c.value.i : 0;
    if (choice && (c.value.kind == ControlValue::Int || c.value.kind == ControlValue::None) && chosen >= 0 &&
        chosen < static_cast<int>(c.items.size()))
        return Text(c.items[static_cast<std::size_t>(chosen)]);
    switch (c.value.kind) {
    case ControlValue::Int: return std::to_string(c.value.i);
    case ControlValue::Float: {
        std::ostringstream s;
        s << c.value.f;
        return s.str();
    }
    case ControlValue::Text: return Text(c.value.s);
    default: return std::string();
    }
}

// The width a text takes in the picture's font.
double Measured(const std::string &utf8) { return Cells(utf8) * kCellWidth; }

int ItemWidth(const std::string &sjis) { return static_cast<int>(std::ceil(Measured(Text(sjis)))) + 16; }

// Where a label ends: the field follows it. A button carries its label.
int LabelWidth(const ControlRecord &c) {
    const std::string label = Text(c.label);
    if (label.empty() || c.type == "BoolButtonControl") return 0;
    return static_cast<int>(std::ceil(Measured(label))) + kLabelGap;
}

// The longest start of a text that fits room units, whole characters only.
std::string Fitting(const std::string &utf8, double room) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (Measured(utf8.substr(0, i + length)) > room) break;
        i += length;
        end = std::min(i, utf8.size());
    }
    return utf8.substr(0, end);
}

// A text at (x, baseline) given exactly its measured width.
void PutText(std::ostringstream &svg, double x, int baseline, const char *ink, const std::string &utf8,
             const char *extra = "") {
    if (utf8.empty()) return;
    svg << "    <text x=\"" << x << "\" y=\"" << baseline << "\" fill=\"" << ink << "\" textLength=\""
        << Measured(utf8) << "\" lengthAdjust=\"spacingAndGlyphs\"" << extra << ">" << Xml(utf8) << "</text>\n";
}

// The field's width in the picture, from what the control's description says.
int FieldWidth(const ControlRecord &c) {
    // Zero means there is no field, and DrawControl then stops after the label.
    if (c.type == "TextControl") return 0;
    switch (c.descType) {
    // A string's width counts characters and is cut to whole units: 15 characters give 82. The
    // other described widths are taken as units already.
    case LWT_STRING: return static_cast<int>(c.width * kCharWidth);
    case LWT_AREA: return c.width;
    case LWT_CHOICE:
    case LWT_POPUP:
        if (c.type == "PopupControl") return c.width;
        {
            // The boxes of a choice stand side by side without gaps, so the field is the sum of
            // their widths. DrawControl advances by the same ItemWidth and ends exactly there.
            int width = 0;
            for (const std::string &item : c.items) width += ItemWidth(item);
            return width;
        }
    default: return kNumberWidth;
    }
}

void DrawControl(std::ostringstream &svg, const ControlRecord &c, int x, int y) {
    const std::string label = Text(c.label);
    const int labelWidth = LabelWidth(c);
    const int width = FieldWidth(c);
    const bool ghost = c.drawState == DR_GHOST;
    const char *ink = ghost ? "#9a9a9a" : "#1e1e1e";
    svg << "  <g class=\"control\" data-type=\"" << Xml(c.type) << "\" data-label=\"" << Xml(label)
        << "\" data-x=\"" << (c.xSet ? std::to_string(c.x) : "host") << "\" data-y=\""
        << (c.ySet ? std::to_string(c.y) : "host") << "\" data-width=\"" << width << "\""
        << (ghost ? " data-ghosted=\"1\"" : "") << ">\n";
    const int base = kTitleHeight + y + 12;
    if (labelWidth > 0 || (!label.empty() && width <= 0)) PutText(svg, x, base, ink, label);
    if (width <= 0) {
        svg << "  </g>\n";
        return;
    }
    const int left = x + labelWidth, top = kTitleHeight + y;
    const bool readOnly = c.type.find("Info") != std::string::npos;
    if (c.type == "BoolButtonControl") {
        const bool on = c.value.kind == ControlValue::Int && c.value.i != 0;
        svg << "    <rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\""
            << kRowHeight << "\" rx=\"3\" fill=\"" << (on ? "#f2c45a" : "#d6d6d6") << "\" stroke=\"#707070\"/>\n";
        PutText(svg, left + 6, base, ink, Fitting(label, width - 8));
    } else if (c.type == "ChoiceControl") {
        int at = left;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const std::string item = Text(c.items[i]);
            const int w = ItemWidth(c.items[i]);
            const bool chosen = c.value.kind == ControlValue::Int && c.value.i == static_cast<int>(i);
            svg << "    <rect x=\"" << at << "\" y=\"" << top << "\" width=\"" << w << "\" height=\"" << kRowHeight
                << "\" fill=\"" << (chosen ? "#f2c45a" : "#d6d6d6") << "\" stroke=\"#707070\"/>\n";
            PutText(svg, at + 8, base, ink, item);
            at += w;
        }
    } else {
        svg << "    <rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\""
            << kRowHeight << "\" fill=\"" << (readOnly ? "#cfcfcf" : "#ffffff")
            << "\" stroke=\"#707070\"/>\n";
        // The value as much of it as the field shows; a popup keeps room for its arrow.
        const int room = width - 8 - (c.type == "PopupControl" ? 14 : 0);
        PutText(svg, left + 4, base, ink, Fitting(ValueText(c), room));
        if (c.type == "PopupControl")  // the popup's arrow
            svg << "    <path d=\"M" << left + width - 12 << " " << top + 7 << " h8 l-4 5 z\" fill=\"" << ink
                << "\"/>\n";
    }
    svg << "  </g>\n";
}

// The skelegon of the bone the sample's IK record sits on.
std::string IkControllerOf(const hostsim::Object &object) {
    // Counts bones alone, across the layers in the map's order. selectBone counts the same way, so
    // the number returned here picks the same skelegon there.
    int index = 0;
    for (const auto &entry : object.layers)
        for (const hostsim::Polygon *p : entry.second.polygons) {
            if (p->type != LWPOLTYPE_BONE) continue;
            if (p->Tag(pmd::kTagPMDK)) return std::to_string(index);
            ++index;
        }
    // Without a tagged bone the first one stands in, and the text always parses as a number for
    // the caller's stoul.
    return "0";
}

}  // namespace

std::vector<ShownPanel> ShowEveryPanel(hostsim::Host &host, const std::string &samplePath,
                                       std::string *error) {
    std::vector<ShownPanel> shown;
    // Import must succeed and leave a current object; the reference taken below is used by all the
    // steps.
    if (host.ImportObject(samplePath).result != LWOBJIM_OK || !host.scene().Current()) {
        *error = "cannot load the sample model " + samplePath;
        return shown;
    }
    hostsim::Scene &scene = host.scene();
    hostsim::Object &object = *scene.Current();
    // Selects the bone with this number and deselects every other polygon, those that are no bones
    // included. The count moves on for bones only.
    auto selectBone = [&](std::size_t wanted) {
        std::size_t index = 0;
        for (auto &entry : object.layers)
            for (hostsim::Polygon *p : entry.second.polygons) {
                p->selected = false;
                if (p->type != LWPOLTYPE_BONE) continue;
                p->selected = index++ == wanted;
            }
    };
    const std::size_t ik = static_cast<std::size_t>(std::stoul(IkControllerOf(object)));
    struct Step {
        const char *command;
        int layer;          // the foreground layer, 0-based
        std::size_t bone;   // the skelegon selected
    };
    // Bone layer with a bone or the IK controller selected, the mesh layer
    // for the point normals; the X loader after a requester answer.
    const Step steps[] = {
        {"PMD_Bn_Param", 2, 0}, {"PMD_IK_Param", 2, ik},   {"PMD_Bn_Info", 2, 0},
        {"PMD_Bn_SelType", 2, 0}, {"PMD_PntNorm", 1, 0}, {"PMD_X_Loader", 1, 0},
    };
    for (const Step &step : steps) {
        // Current object, foreground and selection are set afresh for each step, so a step does
        // not depend on what the command before it left behind.
        scene.current = scene.IndexOf(&object);
        scene.foreground = {step.layer};
        selectBone(step.bone);
        if (std::string(step.command) == "PMD_X_Loader")
            host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, "C:\\Models\\house.x"});
        // The false cancels the panel. It has to be queued before the command runs, since the
        // panel is answered while the command is running.
        host.QueuePanelAnswer(hostsim::PanelAnswer{false, {}, {}});
        const std::size_t before = host.Panels().size();
        host.RunCommand(step.command);
        // An answer the command did not use would otherwise be taken by the next step.
        host.ClearQueuedAnswers();
        // Compared with the count from before the run, because the host's list keeps growing from
        // step to step.
        if (host.Panels().size() != before + 1) {
            *error = std::string(step.command) + " showed " +
                     std::to_string(host.Panels().size() - before) + " panels, not one";
            // Drops the panels gathered so far: the caller gets the full set or nothing.
            shown.clear();
            return shown;
        }
        shown.push_back(ShownPanel{step.command, host.Panels().back()});
    }
    // The largest size_t matches no bone number, so this leaves nothing selected.
    selectBone(static_cast<std::size_t>(-1));
    return shown;
}

std::string PanelSvg(const PanelRecord &panel) {
    // Room for what the module places beyond the size it sets, and for
    // controls the host places itself (one row each, from the top).
    int right = panel.w, bottom = panel.h, hostRow = 0;
    std::vector<std::pair<int, int>> places;
    for (const ControlRecord &c : panel.controls) {
        const int x = c.xSet ? c.x : 4;
        const int y = c.ySet ? c.y : (hostRow++) * (kRowHeight + 4);
        places.emplace_back(x, y);
        right = std::max(right, x + LabelWidth(c) + FieldWidth(c));
        bottom = std::max(bottom, y + kRowHeight);
    }
    const int left = std::min(0, std::min_element(places.begin(), places.end())->first);
    const int top = std::min(0, std::min_element(places.begin(), places.end(),
                                                 [](const std::pair<int, int> &a, const std::pair<int, int> &b) {
                                                     return a.second < b.second;
                                                 })->second);
    const int width = right - left + 8, height = bottom - top + kTitleHeight + 8;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"" << left - 4 << " " << top - 4 << " " << width << " " << height << "\""
        << " font-family=\"'MS Gothic', 'Osaka-Mono', 'Noto Sans Mono CJK JP', 'IPAGothic', 'VL Gothic', monospace\""
        << " font-size=\"" << kFontSize << "\" data-title=\"" << Xml(Text(panel.title))
        << "\" data-width=\"" << panel.w << "\" data-height=\"" << panel.h << "\">\n";
    svg << "  <rect x=\"" << left - 4 << "\" y=\"" << top - 4 << "\" width=\"" << width << "\" height=\""
        << height << "\" fill=\"#e4e4e4\"/>\n";
    // The panel as sized by the module, with its title bar.
    svg << "  <rect x=\"0\" y=\"0\" width=\"" << panel.w << "\" height=\"" << panel.h + kTitleHeight
        << "\" fill=\"#bdbdbd\" stroke=\"#505050\"/>\n";
    svg << "  <rect x=\"0\" y=\"0\" width=\"" << panel.w << "\" height=\"" << kTitleHeight
        << "\" fill=\"#3c5a82\"/>\n";
    PutText(svg, 6, 15, "#ffffff", Fitting(Text(panel.title), panel.w - 12), " font-weight=\"bold\"");
    for (std::size_t i = 0; i < panel.controls.size(); ++i)
        DrawControl(svg, panel.controls[i], places[i].first, places[i].second);
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace pmdlab
