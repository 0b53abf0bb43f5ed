// The panel pictures against the panels the module builds in the simulated
// Modeler: title, size and every control in order, with its type, label,
// place and width; and the README's copies in docs/panels are current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/panels.h"
#include "tools/pmdlab/sample_model.h"

namespace {

// The value of name="..." in the element that starts at or after from.
std::string Attribute(const std::string &svg, std::size_t from, const std::string &name) {
    const std::size_t end = svg.find('>', from);
    const std::size_t at = svg.find(" " + name + "=\"", from);
    if (at == std::string::npos || at > end) return "<none>";
    const std::size_t start = at + name.size() + 3;
    return svg.substr(start, svg.find('"', start) - start);
}

std::string Xml(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        const std::string sample = dir_.File("sample.pmd");
        ASSERT_TRUE(pmdlab::WriteSampleModel(sample, &error)) << error;
        shown_ = pmdlab::ShowEveryPanel(host_, sample, &error);
        ASSERT_FALSE(shown_.empty()) << error;
    }

    hostsim::Host host_;
    testsupport::TempDir dir_;
    std::vector<pmdlab::ShownPanel> shown_;
};

TEST_F(Panels, EveryPanelOfTheModuleIsShownOnceAndChangesNothing) {
    std::vector<std::string> commands;
    for (const pmdlab::ShownPanel &s : shown_) {
        commands.push_back(s.command);
        EXPECT_EQ(s.panel.result, 0) << s.command;  // cancelled
        EXPECT_TRUE(s.panel.destroyed) << s.command;
    }
    const std::vector<std::string> expected = {"PMD_Bn_Param", "PMD_IK_Param", "PMD_Bn_Info",
                                               "PMD_Bn_SelType", "PMD_PntNorm", "PMD_X_Loader"};
    EXPECT_EQ(commands, expected);
    EXPECT_TRUE(host_.ContractViolations().empty());
    EXPECT_EQ(host_.scene().objects.size(), 1u);  // the X loader stopped at its panel
}

TEST_F(Panels, PicturesMatchThePanels) {
    for (const pmdlab::ShownPanel &s : shown_) {
        SCOPED_TRACE(s.command);
        const hostsim::PanelRecord &p = s.panel;
        const std::string svg = pmdlab::PanelSvg(p);
        ASSERT_EQ(svg.rfind("<svg ", 0), 0u);
        EXPECT_EQ(Attribute(svg, 0, "data-title"), Xml(platform::SjisToUtf8(p.title)));
        EXPECT_EQ(Attribute(svg, 0, "data-width"), std::to_string(p.w));
        EXPECT_EQ(Attribute(svg, 0, "data-height"), std::to_string(p.h));
        EXPECT_GT(p.w, 0);
        EXPECT_GT(p.h, 0);
        // The title is drawn, not only named.
        EXPECT_NE(svg.find(">" + Xml(platform::SjisToUtf8(p.title)) + "</text>"), std::string::npos);
        std::size_t at = 0, count = 0;
        while ((at = svg.find("<g class=\"control\"", at)) != std::string::npos) {
            ASSERT_LT(count, p.controls.size());
            const hostsim::ControlRecord &c = p.controls[count];
            EXPECT_EQ(Attribute(svg, at, "data-type"), c.type);
            EXPECT_EQ(Attribute(svg, at, "data-label"), Xml(platform::SjisToUtf8(c.label)));
            EXPECT_EQ(Attribute(svg, at, "data-x"), c.xSet ? std::to_string(c.x) : "host");
            EXPECT_EQ(Attribute(svg, at, "data-y"), c.ySet ? std::to_string(c.y) : "host");
            // A field described with a width is drawn that wide.
            if (c.descType == LWT_AREA || (c.type == "PopupControl" && c.width > 0)) {
                EXPECT_EQ(Attribute(svg, at, "data-width"), std::to_string(c.width)) << c.label;
            }
            ++at, ++count;
        }
        EXPECT_EQ(count, p.controls.size());
    }
}

struct Box {
    double x0, y0, x1, y1;
    std::string what;
};

double Number(const std::string &svg, std::size_t at, const char *name) {
    const std::string text = Attribute(svg, at, name);
    return text == "<none>" ? -1e9 : std::stod(text);
}

// Every text of a picture as the box it takes: from its x, its given
// length, a line of the font above its baseline.
std::vector<Box> TextBoxes(const std::string &svg) {
    std::vector<Box> boxes;
    const double size = Number(svg, 0, "font-size");
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        const double x = Number(svg, at, "x"), y = Number(svg, at, "y"), length = Number(svg, at, "textLength");
        const std::size_t open = svg.find('>', at) + 1;
        const std::string content = svg.substr(open, svg.find("</text>", open) - open);
        EXPECT_GT(length, 0) << "a text without its measured length: " << content;
        boxes.push_back({x, y - size, x + length, y + 2, content});
    }
    return boxes;
}

// As the host shows them: no text runs into another (a label into its own
// field's value, "IK: Param1" into the 0 beside it), every field lies inside
// the panel, every choice shows a value, and the fonts include Japanese ones.
TEST_F(Panels, NoTextRunsIntoAnotherAndFieldsStayInside) {
    for (const pmdlab::ShownPanel &s : shown_) {
        SCOPED_TRACE(s.command);
        const std::string svg = pmdlab::PanelSvg(s.panel);
        EXPECT_NE(Attribute(svg, 0, "font-family").find("Gothic"), std::string::npos);
        const std::vector<Box> boxes = TextBoxes(svg);
        ASSERT_FALSE(boxes.empty());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                const bool apart = a.x1 <= b.x0 + 0.01 || b.x1 <= a.x0 + 0.01 || a.y1 <= b.y0 || b.y1 <= a.y0;
                EXPECT_TRUE(apart) << "\"" << a.what << "\" and \"" << b.what << "\" overlap";
            }
        // The fields: the first rectangle of each control, inside the panel's width.
        for (std::size_t at = svg.find("<g class=\"control\""); at != std::string::npos;
             at = svg.find("<g class=\"control\"", at + 1)) {
            const std::size_t end = svg.find("</g>", at);
            const std::size_t rect = svg.find("<rect ", at);
            if (rect == std::string::npos || rect > end) continue;
            const double x = Number(svg, rect, "x"), width = Number(svg, rect, "width");
            EXPECT_GE(x, 0) << Attribute(svg, at, "data-label");
            EXPECT_LE(x + width, s.panel.w) << Attribute(svg, at, "data-label");
            const std::string type = Attribute(svg, at, "data-type");
            if (type == "PopupControl" || type == "ChoiceControl") {
                EXPECT_NE(svg.find("<text ", rect), std::string::npos);
                EXPECT_LT(svg.find("<text ", rect), end) << "a choice without its value";
            }
        }
    }
}

TEST_F(Panels, TheReadmePicturesAreCurrent) {
    for (const pmdlab::ShownPanel &s : shown_) {
        SCOPED_TRACE(s.command);
        const std::string path = std::string(PMD_DOCS_DIR) + "/panels/" + s.command + ".svg";
        const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path << ": run pmdlab panels docs/panels";
        std::string stored(bytes.begin(), bytes.end());
        // A checkout on Windows may give the file CR LF line ends.
        for (std::size_t cr; (cr = stored.find("\r\n")) != std::string::npos;) stored.erase(cr, 1);
        EXPECT_EQ(stored, pmdlab::PanelSvg(s.panel)) << path << " is out of date: run pmdlab panels docs/panels";
    }
}

}  // namespace
