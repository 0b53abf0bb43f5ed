// PMD_Bn_Info: the read-only panel of the first selected skelegon.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/bonetools/bone_fixture.h"
#include "tests/support/wide_tag_numbers.h"

namespace bonetest {
namespace {

using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;
using pmd::kTagPMDX;

// Value shown in a row, found through the label control placed beside it.
struct Shown {
    // The TextControl that carries the row's text, or null when the panel has no such row.
    const hostsim::ControlRecord *label;
    // The control holding the row's value, or null when nothing sits beside the label.
    const hostsim::ControlRecord *value;
};

// Labels and values are separate controls, so the pairing goes by position: first the TextControl
// with this text, then a control of another type at the same y and exactly 50 further right. With
// "Old Index" at x 250, y -2, the value is looked for at x 300, y -2. If several controls match,
// the last one wins.
Shown Row(const hostsim::PanelRecord &panel, const std::string &label) {
    Shown s{nullptr, nullptr};
    for (const auto &c : panel.controls)
        if (c.type == "TextControl" && c.label == label) s.label = &c;
    // Without a label there is no position to search from, so both pointers stay null.
    if (!s.label) return s;
    for (const auto &c : panel.controls)
        if (c.type != "TextControl" && c.y == s.label->y && c.x == s.label->x + 50) s.value = &c;
    return s;
}

class BoneInfo : public BothHosts {};

TEST_P(BoneInfo, ShowsTheFirstSelectedSkelegon) {
    BoneHost b(GetParam());
    std::vector<hostsim::Polygon *> s;
    // Five skelegons come before the selected one, so its new index is 5 and cannot be mistaken
    // for its old index.
    for (int i = 0; i < 6; ++i) s.push_back(b.Skel("bone" + std::to_string(i)));
    // The index tag is hexadecimal: 001A is 26, the value expected under "Old Index".
    b.SetTag(s[5], kTagPMDX, "001A");
    b.SetTag(s[5], kTagPMDB, "-1 9 2 0");
    // The third number is the chain length; it has to agree with the three entries of the PMDI tag
    // below for the chain to be shown.
    b.SetTag(s[5], kTagPMDK, "4 9 3 15 0.500000");
    b.SetTag(s[5], kTagPMDI, "0002 0001 001A");
    b.Select({s[5]});
    const auto before = b.Snapshot();
    // The answer is queued before the command runs, because the panel opens and closes within Run.
    b.Answer(hostsim::PanelAnswer{});
    ASSERT_EQ(b.Run("PMD_Bn_Info"), 0);
    // The panel only displays, so no polygon tag of the layer may differ afterwards.
    EXPECT_EQ(b.Snapshot(), before);
    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "PMD Bone Info");
    EXPECT_EQ(p->w, 380);
    EXPECT_EQ(p->h, 135);
    // Thirteen rows, each made of a value control and a label control.
    EXPECT_EQ(p->controls.size(), 26u);
    struct Expect {
        const char *label;
        const char *type;
        int x, y;
        int i;
    };
    // Label positions form three columns at x 0, 125 and 250, with rows 22 apart starting at y -2.
    // The values come from the tags set above, in tag order: "-1 9 2 0" gives parent, tip, type
    // and refer.
    const Expect ints[] = {
        {"Old Index", "NumInfoControl", 250, -2, 26}, {"New Index", "NumInfoControl", 250, 20, 5},
        {"B: Parent", "NumInfoControl", 125, -2, -1}, {"B: Tip", "NumInfoControl", 125, 20, 9},
        {"B: Type", "NumInfoControl", 125, 42, 2},    {"B: Refer", "NumInfoControl", 125, 64, 0},
        {"IK: Root", "NumInfoControl", 0, -2, 4},     {"IK: Tip", "NumInfoControl", 0, 20, 9},
        {"IK: Num", "NumInfoControl", 0, 42, 3},      {"IK: Param1", "NumInfoControl", 0, 64, 15},
    };
    for (const Expect &e : ints) {
        Shown row = Row(*p, e.label);
        ASSERT_NE(row.label, nullptr) << e.label;
        EXPECT_EQ(row.label->x, e.x) << e.label;
        EXPECT_EQ(row.label->y, e.y) << e.label;
        ASSERT_NE(row.value, nullptr) << e.label;
        EXPECT_EQ(row.value->type, e.type) << e.label;
        // The value control has no text of its own; the TextControl beside it names the row.
        EXPECT_EQ(row.value->label, "");
        EXPECT_EQ(row.value->value.i, e.i) << e.label;
    }
    Shown param2 = Row(*p, "IK: Param2");
    ASSERT_NE(param2.value, nullptr);
    EXPECT_EQ(param2.value->type, "FloatInfoControl");
    EXPECT_DOUBLE_EQ(param2.value->value.f, 0.5);
    EXPECT_EQ(param2.label->y, 86);
    Shown name = Row(*p, "B: Name");
    ASSERT_NE(name.value, nullptr);
    EXPECT_EQ(name.value->width, 25);
    EXPECT_EQ(name.value->value.s, "bone5");
    Shown chain = Row(*p, "IK: Chain");
    ASSERT_NE(chain.value, nullptr);
    EXPECT_EQ(chain.value->width, 59);  // inside the panel
    EXPECT_EQ(chain.value->y, 108);
    EXPECT_EQ(chain.value->value.s, "0002 0001 0026");  // decimal
    // Value controls come first, in their fixed order.
    EXPECT_EQ(p->controls[10].type, "FloatInfoControl");
    EXPECT_EQ(p->controls[11].width, 25);
    // The labels start at index 13, right after the thirteen values, and in the same order.
    EXPECT_EQ(p->controls[13].type, "TextControl");
    EXPECT_EQ(p->controls[13].label, "Old Index");
}

// Length and chain are shown only when they agree: if the PMDI tag is missing or its entry count
// differs from the length in PMDK, the panel shows length 0 and an empty chain.
TEST_P(BoneInfo, MissingTagsAndUnreadableChains) {
    struct Case {
        const char *pmdk;
        const char *pmdi;
        int num;
        const char *chain;
    };
    // In the third case, hexadecimal 2710 becomes 10000: entries are padded to at least four
    // digits, but a wider number is not cut.
    const Case cases[] = {
        {"4 9 3 15 0.500000", "0002 0001 001A 0003", 0, ""},  // four entries, length three
        {"4 9 3 15 0.500000", nullptr, 0, ""},
        {"4 9 2 15 0.500000", "2710 0001", 2, "10000 0001"},
        {nullptr, nullptr, 0, ""},
    };
    for (const Case &c : cases) {
        BoneHost b(GetParam());
        b.Skel("a");
        // This skelegon has no name, and the one before it puts it at index 1.
        hostsim::Polygon *s = b.Skel();
        if (c.pmdk) b.SetTag(s, kTagPMDK, c.pmdk);
        if (c.pmdi) b.SetTag(s, kTagPMDI, c.pmdi);
        b.Triangle()->selected = true;
        b.Select({s});
        b.Answer(hostsim::PanelAnswer{});
        ASSERT_EQ(b.Run("PMD_Bn_Info"), 0);
        ASSERT_NE(b.LastPanel(), nullptr);
        EXPECT_EQ(Row(*b.LastPanel(), "IK: Num").value->value.i, c.num);
        EXPECT_EQ(Row(*b.LastPanel(), "IK: Chain").value->value.s, c.chain);
        // Without a PMDX tag the old index reads -100, which keeps it apart from index 0 and from
        // the -1 of a missing parent.
        EXPECT_EQ(Row(*b.LastPanel(), "Old Index").value->value.i, -100);
        EXPECT_EQ(Row(*b.LastPanel(), "New Index").value->value.i, 1);
        EXPECT_EQ(Row(*b.LastPanel(), "B: Parent").value->value.i, -1);
        EXPECT_EQ(Row(*b.LastPanel(), "B: Name").value->value.s, "");
    }
}

// What the panel shows of numbers too wide for their fields is what the
// exporter writes of them.
TEST_P(BoneInfo, WideNumbersShowTheirLowBits) {
    using testsupport::kWideBoneTexts;
    using testsupport::kWideIkTexts;
    using testsupport::kWideIndexTexts;
    // The tables may differ in length, so the loop runs to the longest, and a table that has run
    // out gives a null pointer and no tag for that row.
    const std::size_t rows =
        std::max({std::size(kWideBoneTexts), std::size(kWideIkTexts), std::size(kWideIndexTexts)});
    // One skelegon per row carries the row's text of each table.
    for (std::size_t k = 0; k < rows; ++k) {
        SCOPED_TRACE(k);
        const auto *bone = k < std::size(kWideBoneTexts) ? &kWideBoneTexts[k] : nullptr;
        const auto *ik = k < std::size(kWideIkTexts) ? &kWideIkTexts[k] : nullptr;
        const auto *index = k < std::size(kWideIndexTexts) ? &kWideIndexTexts[k] : nullptr;
        BoneHost b(GetParam());
        hostsim::Polygon *s = b.Skel("wide");
        if (bone) b.SetTag(s, kTagPMDB, bone->text);
        if (ik) b.SetTag(s, kTagPMDK, ik->text);
        if (index) b.SetTag(s, kTagPMDX, index->text);
        b.Select({s});
        b.Answer(hostsim::PanelAnswer{});
        ASSERT_EQ(b.Run("PMD_Bn_Info"), 0);
        const hostsim::PanelRecord *p = b.LastPanel();
        ASSERT_NE(p, nullptr);
        auto shown = [&](const char *label) {
            const Shown row = Row(*p, label);
            EXPECT_NE(row.value, nullptr) << label;
            return row.value ? row.value->value.i : -12345;
        };
        if (bone) {
            EXPECT_EQ(shown("B: Parent"), bone->parent) << bone->text;
            EXPECT_EQ(shown("B: Tip"), static_cast<int>(bone->tip)) << bone->text;
            EXPECT_EQ(shown("B: Type"), static_cast<int>(bone->type)) << bone->text;
            EXPECT_EQ(shown("B: Refer"), static_cast<int>(bone->refer)) << bone->text;
        }
        // "IK: Num" is not compared here: no PMDI tag is set, so the length would read 0 whatever
        // the PMDK text says.
        if (ik) {
            EXPECT_EQ(shown("IK: Root"), static_cast<int>(ik->root)) << ik->text;
            EXPECT_EQ(shown("IK: Tip"), static_cast<int>(ik->tip)) << ik->text;
            EXPECT_EQ(shown("IK: Param1"), static_cast<int>(ik->param1)) << ik->text;
            const Shown param2 = Row(*p, "IK: Param2");
            ASSERT_NE(param2.value, nullptr);
            // The shown value is narrowed to float before the exact comparison, so digits beyond
            // float precision do not count.
            EXPECT_EQ(static_cast<float>(param2.value->value.f), ik->param2) << ik->text;
        }
        if (index) {
            EXPECT_EQ(shown("Old Index"), static_cast<int>(index->index)) << index->text;
        }
    }
}

TEST_P(BoneInfo, LongNamesAreCutTo19Bytes) {
    BoneHost b(GetParam());
    // The name has 25 letters, a to y; the first 19 end at s.
    hostsim::Polygon *s = b.Skel("abcdefghijklmnopqrstuvwxy");
    b.Select({s});
    b.Answer(hostsim::PanelAnswer{});
    ASSERT_EQ(b.Run("PMD_Bn_Info"), 0);
    EXPECT_EQ(Row(*b.LastPanel(), "B: Name").value->value.s, "abcdefghijklmnopqrs");
}

TEST_P(BoneInfo, NoSelectedSkelegonShowsNothing) {
    BoneHost b(GetParam());
    b.Skel("a");
    // The only selected polygon is not a skelegon, so it must not count as a selection. No panel
    // answer is queued, since no panel may open.
    b.Triangle()->selected = true;
    EXPECT_EQ(b.Run("PMD_Bn_Info"), 0);
    EXPECT_TRUE(b.host().Panels().empty());
}

// Every test above runs once as host version 8 and once as 9, the number GetParam hands to
// BoneHost.
INSTANTIATE_TEST_SUITE_P(Generations, BoneInfo, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
