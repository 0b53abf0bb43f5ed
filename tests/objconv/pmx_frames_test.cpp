// Display frames against the PMD lists the marker layers give: what the
// view shows, and how frames follow lists that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "objconv/pmx_frames.h"

namespace {

// "name/special: b1 m2" <-> a frame.
pmx::DisplayFrame Frame(const std::string &text) {
    // Both separators are the first of their kind, so a name can hold neither '/' nor ':'. In
    // "Exp/1: m0" they stand at 3 and 5, which leaves the one character "1" for the special flag.
    pmx::DisplayFrame frame;
    const std::size_t slash = text.find('/'), colon = text.find(':');
    frame.name = text.substr(0, slash);
    frame.special = static_cast<uint8_t>(std::stoi(text.substr(slash + 1, colon - slash - 1)));
    std::istringstream in(text.substr(colon + 1));
    // The first letter of a word picks the target and the rest is the index: "m9" becomes {1, 9}
    // and "b7" becomes {0, 7}. No list is consulted, so a test can name bones and morphs that do
    // not exist.
    std::string e;
    while (in >> e) frame.elements.push_back({static_cast<uint8_t>(e[0] == 'm'), std::stoi(e.substr(1))});
    return frame;
}

// Undoes Frame() character for character, as long as the text has one blank before each element
// and none after the last ("S/1:" for an empty frame). The cases rely on this when they compare
// frames with strings.
std::vector<std::string> Text(const std::vector<pmx::DisplayFrame> &frames) {
    std::vector<std::string> out;
    for (const pmx::DisplayFrame &f : frames) {
        std::string text = f.name + "/" + std::to_string(f.special) + ":";
        for (const pmx::FrameElement &e : f.elements) text += (e.target ? " m" : " b") + std::to_string(e.index);
        out.push_back(text);
    }
    return out;
}

// Morph 0 a bone morph, the others vertex morphs.
std::vector<pmx::Morph> Morphs(std::size_t count) {
    std::vector<pmx::Morph> morphs(count);
    // So m0 is no vertex morph, and the PMD morph list has no say over its entries: they stay
    // whatever happens to the others.
    for (std::size_t k = 0; k < count; ++k) morphs[k].type = k == 0 ? pmx::kBoneMorph : pmx::kVertexMorph;
    return morphs;
}

// Entry i holds i, so no two entries share a name until a test points one at another's index.
pmd::ListNames Identity(std::size_t bones, std::size_t morphs) {
    pmd::ListNames names;
    for (std::size_t b = 0; b < bones; ++b) names.bone.push_back(static_cast<int32_t>(b));
    for (std::size_t m = 0; m < morphs; ++m) names.morph.push_back(static_cast<int32_t>(m));
    return names;
}

TEST(PmxFrames, TheViewLeavesOutRootAndWhatNamesNothing) {
    const std::vector<pmx::DisplayFrame> frames = {Frame("Root/1: b0"), Frame("Exp/1: m0 m1 m9 m2"),
                                                   Frame("Legs/0: b1 m1 b7 b2"), Frame("Empty/0: m0"),
                                                   Frame("Root/0: b3")};
    // Four bones and three morphs: b7 and m9 name nothing and m0 is a bone morph, so none of them
    // may appear.
    const pmd::PmdFrameView view = pmd::PmdViewOfFrames(frames, 4, Morphs(3));
    std::vector<std::string> morphs;
    for (const pmd::FrameEntry &e : view.morphs)
        morphs.push_back(std::to_string(e.frame) + "." + std::to_string(e.element) + "=" + std::to_string(e.index));
    // Frame, element, morph. The element is the place in the frame's own list with skipped entries
    // counted, so m2 is element 3, behind m0, m1 and m9. Two frames show morph 1, and it is listed
    // for both.
    EXPECT_EQ(morphs, (std::vector<std::string>{"1.1=1", "1.3=2", "2.1=1"}));
    ASSERT_EQ(view.groups.size(), 2u);  // a frame "Root" that is not special is a group
    EXPECT_EQ(view.groups[0].frame, 2u);
    ASSERT_EQ(view.groups[0].bones.size(), 2u);
    // The skipped b7 keeps its place too: b2 is element 3 although it is the group's second bone.
    EXPECT_EQ(view.groups[0].bones[1].element, 3u);
    EXPECT_EQ(view.groups[1].frame, 4u);
}

TEST(PmxFrames, FramesFollowTheListsWhereTheyChanged) {
    struct Case {
        const char *name;
        std::vector<std::string> frames;
        pmd::PmdLists now;
        std::vector<std::string> expected;  // empty: unchanged
    };
    using Group = pmd::PmdLists::Group;
    // The name table below gives b5 the name index 4. For the group {4, 2} the frame's b5
    // therefore already stands for the 4, and only b2 is added. Where B has lost its group and C
    // stands in the same place, the frame takes C's name, keeps b2 and gains b3.
    const Case cases[] = {
        {"as the view says", {"Root/1: b0", "Exp/1: m0 m1", "A/0: b1 b2", "B/0: b3 m2"},
         {{1, 2}, {Group{"A", {1, 2}}, Group{"B", {3}}}}, {}},
        {"bones of equal names: the frame keeps the one it meant", {"A/0: b5 b1"},
         {{}, {Group{"A", {4, 1}}}}, {}},
        {"one of equal names added beside the one kept", {"A/0: b5"},
         {{}, {Group{"A", {4, 2}}}}, {"A/0: b5 b2"}},
        {"first vertex morph: a new expressions frame after Root", {"Root/1: b0", "A/0: b1 m0"},
         {{3}, {Group{"A", {1}}}}, {"Root/1: b0", "表情/1: m3", "A/0: b1 m0"}},
        {"first vertex morph: the special frame takes it", {"A/0: b1", "S/1:"},
         {{3}, {Group{"A", {1}}}}, {"A/0: b1", "S/1: m3"}},
        {"vertex morphs taken off, other kinds stay", {"Exp/1: m0 m1 m2"}, {{}, {}}, {"Exp/1: m0"}},
        {"no group for them: special frames and morph entries stay",
         {"S/1: b1", "P/0: b2", "Q/0: b3 m0 m1"}, {{1}, {}}, {"S/1:", "Q/0: m0 m1"}},
        {"a new group in the place of a frame that lost its own", {"A/0: b1 m0", "B/0: b2"},
         {{}, {Group{"A", {1}}, Group{"C", {2, 3}}}}, {"A/0: b1 m0", "C/0: b2 b3"}},
        {"groups past the frames follow the last", {"A/0: b1", "X/0: m0"},
         {{}, {Group{"A", {1}}, Group{"B", {2}}, Group{"C", {3}}}}, {"A/0: b1", "B/0: b2", "C/0: b3", "X/0: m0"}},
        {"groups where no frame showed bones", {"X/0: m0"},
         {{}, {Group{"G", {}}}}, {"X/0: m0", "G/0:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pmx::DisplayFrame> frames;
        for (const std::string &f : c.frames) frames.push_back(Frame(f));
        pmd::ListNames names = Identity(6, 4);
        names.bone[5] = 4;  // bones 4 and 5 share a name
        const bool changed = pmd::FollowPmdLists(&frames, Morphs(4), 6, c.now, names);
        // An empty expectation asks for two things: the call reports no change, and the frames
        // read as they went in.
        EXPECT_EQ(changed, !c.expected.empty());
        EXPECT_EQ(Text(frames), c.expected.empty() ? c.frames : c.expected);
    }
}

// PMD lists hold 255 groups: frames past them are not in the view and stay.
TEST(PmxFrames, FramesPastTheListsRoomStay) {
    std::vector<pmx::DisplayFrame> frames;
    pmd::PmdLists now;
    for (int f = 0; f < 257; ++f) {
        frames.push_back(Frame("F" + std::to_string(f) + "/0: b" + std::to_string(f)));
        // Frames 255 and 256 get no group. In the cases above a frame without a group loses its
        // bones; these must not, since the lists had no room to name them.
        if (f < 255) now.groups.push_back({"F" + std::to_string(f), {f}});
    }
    std::vector<pmx::DisplayFrame> same = frames;
    EXPECT_FALSE(pmd::FollowPmdLists(&same, Morphs(1), 257, now, Identity(257, 1)));
    EXPECT_EQ(Text(same), Text(frames));
    // One changed name makes the call rewrite frames, which is when the two past the room could
    // get lost.
    now.groups[0].name = "first";
    EXPECT_TRUE(pmd::FollowPmdLists(&frames, Morphs(1), 257, now, Identity(257, 1)));
    ASSERT_EQ(frames.size(), 257u);
    EXPECT_EQ(Text({frames[0]}), std::vector<std::string>{"first/0: b0"});
    EXPECT_EQ(Text({frames[256]}), std::vector<std::string>{"F256/0: b256"});
}

// However large the frame and the edit, its bones come out in the group's
// order and its morph entries stay.
TEST(PmxFrames, ALargeFrameTakesTheGroupsOrder) {
    const int count = 3000;
    pmx::DisplayFrame frame = Frame("Big/0: m0");
    std::vector<int32_t> bones;
    for (int b = 0; b < count; ++b) {
        frame.elements.push_back({0, b});
        bones.push_back(b);
    }
    // m0 now stands both before the first bone and after the last, and must still do so after the
    // edits.
    frame.elements.push_back({1, 0});
    struct Case {
        const char *name;
        std::vector<int32_t> now;
    };
    std::vector<int32_t> inserted = bones, reversed = bones, removed = bones;
    // Index 3000 is not in the frame yet, which is why the call below is given count + 1 bones.
    inserted.insert(inserted.begin() + 1500, count);
    // Turns round the 2000 bones from 500 to 2499; both ends keep their order.
    std::reverse(reversed.begin() + 500, reversed.end() - 500);
    removed.erase(removed.begin() + 10, removed.begin() + 20);
    const Case cases[] = {{"one inserted", inserted}, {"the middle reversed", reversed}, {"ten removed", removed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pmx::DisplayFrame> frames = {frame};
        pmd::PmdLists now;
        now.groups.push_back({"Big", c.now});
        EXPECT_TRUE(pmd::FollowPmdLists(&frames, Morphs(1), count + 1, now, Identity(count + 1, 1)));
        ASSERT_EQ(frames.size(), 1u);
        std::vector<int32_t> got;
        int morphs = 0;
        for (const pmx::FrameElement &e : frames[0].elements) {
            if (e.target == 0) got.push_back(e.index);
            else ++morphs;
        }
        EXPECT_EQ(got, c.now);
        EXPECT_EQ(morphs, 2);
        EXPECT_EQ(frames[0].elements.front().target, 1);
        EXPECT_EQ(frames[0].elements.back().target, 1);
    }
}

}  // namespace
