// The record texts PMX fields ride in, and the rule that brings a bone's PMD
// tags and its kept PMX fields together.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "objconv/pmx_layout.h"
#include "objconv/pmx_rules.h"

namespace {

using pmd::RecordReader;
using pmd::RecordWriter;

// Lets floats be compared as stored: == would take -0.0f for 0.0f and would not match a NaN with
// itself.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(PmxRecordText, EveryValueComesBackAsItWas) {
    const float floats[] = {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity(), 1e-45f};
    const int32_t ints[] = {0, -1, INT32_MIN, INT32_MAX};
    // A text is stored as its length, a colon and its bytes, so blanks, digits and colons inside
    // it must not be taken for fields: "12:3" is stored as 4:12:3.
    const std::string texts[] = {"", "a b", "12:3", "line\r\nfeed", std::string("z\0y", 3), "左腕"};
    RecordWriter out;
    out.Unsigned(0).Unsigned(UINT32_MAX);
    for (int32_t i : ints) out.Signed(i);
    out.Floats(floats, 6);
    for (const std::string &t : texts) out.Text(t);
    // A NUL in a text is where the host's copy ends; the test reads the text as stored.
    const std::string stored = out.text();
    RecordReader in(stored.c_str());
    EXPECT_EQ(in.Unsigned(), 0u);
    EXPECT_EQ(in.Unsigned(), UINT32_MAX);
    for (int32_t i : ints) EXPECT_EQ(in.Signed(), i);
    for (float f : floats) EXPECT_EQ(Bits(in.Float()), Bits(f));
    // Stops before the fifth text. The reader works on a C string, which ends at the NUL inside
    // "z\0y", so neither that text nor the one after it could come back whole.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(in.Text(), texts[k]);
    EXPECT_TRUE(in.ok());
}

// Kept texts must not change between versions: a float is its bits as
// eight upper-case hex digits.
TEST(PmxRecordText, FloatsAreTheirBitsInUpperCaseHex) {
    const struct {
        uint32_t bits;
        const char *text;
    } cases[] = {
        {0x00000000u, "00000000"}, {0x80000000u, "80000000"}, {0x3FC00000u, "3FC00000"},
        {0x00000001u, "00000001"}, {0x7FC00000u, "7FC00000"}, {0xFF800000u, "FF800000"},
        {0x12345678u, "12345678"}, {0x9ABCDEF0u, "9ABCDEF0"}, {0x0F0F0F0Fu, "0F0F0F0F"},
    };
    RecordWriter all;
    std::string expected;
    for (const auto &c : cases) {
        float f;
        // Sets the bit pattern itself; assigning the integer to the float would convert its value
        // instead.
        std::memcpy(&f, &c.bits, 4);
        EXPECT_EQ(RecordWriter().Float(f).text(), c.text);
        // One writer takes all the values, to show that fields are parted by exactly one blank,
        // with none at either end.
        all.Floats(&f, 1);
        expected += (expected.empty() ? "" : " ") + std::string(c.text);
    }
    EXPECT_EQ(all.text(), expected);
}

TEST(PmxRecordText, MalformedTextsFailAndReadAsZero) {
    // Each read as two numbers and a text: the first bad field fails the
    // reader, and it and every later one read as 0 or empty.
    struct Case {
        const char *text;
        uint32_t first, second;
        const char *why;
    } cases[] = {
        {"", 0, 0, "nothing"},
        {"x", 0, 0, "no digit"},
        {"4294967296 1 0:", 0, 0, "above 32 bits"},
        {"1  2 0:", 1, 0, "two blanks"},
        {"1 2 5:abc", 1, 2, "a text longer than what is left"},
        {"1 2 3abc", 1, 2, "no colon"},
    };
    // A failure sticks: 4294967296 is one above UINT32_MAX, and the well-formed "1" behind it
    // still reads as 0. In "1  2 0:" the second blank stands where a digit should be, and "5:abc"
    // promises five bytes where three are left.
    for (const Case &c : cases) {
        RecordReader in(c.text);
        EXPECT_EQ(in.Unsigned(), c.first) << c.why;
        EXPECT_EQ(in.Unsigned(), c.second) << c.why;
        EXPECT_TRUE(in.Text().empty()) << c.why;
        EXPECT_FALSE(in.ok()) << c.why;
    }
    // The same layout with a true length, to show that the cases above fail for their one bad
    // field and not for their shape.
    RecordReader good("1 2 3:abc");
    good.Unsigned();
    good.Unsigned();
    EXPECT_EQ(good.Text(), "abc");
    EXPECT_TRUE(good.AtEnd());
    // One above INT32_MAX: it would fit an unsigned field but not a signed one.
    RecordReader sign("2147483648");
    EXPECT_EQ(sign.Signed(), 0);
    EXPECT_FALSE(sign.ok());
    // Seven digits where a float takes eight: refused, not filled up with a zero.
    RecordReader floats("3F80000");
    EXPECT_EQ(floats.Float(), 0.0f);
    EXPECT_FALSE(floats.ok());
    // A null text reads like an empty one, at its end from the start.
    RecordReader null(nullptr);
    EXPECT_TRUE(null.AtEnd());
}

pmx::Bone MakeBone(uint16_t flags) {
    pmx::Bone b;
    b.flags = flags;
    return b;
}

TEST(PmxBoneView, TheTypeTheFlagsImply) {
    using namespace pmx;
    // A bone's own flags do not tell types 4 and 6: bones 2 and 3 get them from being a link and
    // the target of IK bone 4. That is why the view is made from the whole model.
    Model m;
    m.bones.resize(10);
    m.bones[0] = MakeBone(kRotatable | kMovable | kVisible | kOperable);  // 1
    m.bones[1] = MakeBone(kRotatable | kVisible | kOperable | kTailIsBone);  // 0, tip 2
    m.bones[1].tailBone = 2;
    m.bones[1].parent = 0;
    m.bones[2] = MakeBone(kRotatable | kVisible);  // link of 4: 4
    m.bones[3] = MakeBone(kRotatable | kVisible);  // target of 4: 6
    m.bones[4] = MakeBone(kRotatable | kMovable | kVisible | kIk);  // 2
    m.bones[4].ikTarget = 3;
    m.bones[4].ikLinks.resize(1);
    m.bones[4].ikLinks[0].bone = 2;
    m.bones[5] = MakeBone(kRotatable | kVisible | kInheritRotation);  // 5 refer 1
    m.bones[5].inheritParent = 1;
    m.bones[5].inheritRatio = 1.0f;
    m.bones[9] = MakeBone(kRotatable | kInheritRotation);  // hidden, a share: 9 tip 2 refer 25
    m.bones[9].inheritParent = 2;
    m.bones[9].inheritRatio = 0.25f;
    m.bones[6] = MakeBone(kRotatable | kVisible | kFixedAxis);  // 8
    m.bones[7] = MakeBone(kRotatable);  // hidden: 7
    m.bones[8] = MakeBone(kRotatable | kVisible | kTailIsBone);  // tail bone 0: no tip
    m.bones[8].tailBone = 0;
    m.bones[8].parent = 40;  // names no bone
    // What refer holds depends on the type: the IK bone's index for bones 2 and 3, the linked bone
    // for bone 5, and a percentage for bone 9, where the ratio 0.25 becomes 25 and the linked bone
    // moves to the tip field. A parent that names no bone, such as 40, shows as -1.
    const std::vector<pmd::PmdBoneView> v = pmd::PmdViewOfBones(m);
    const int expected[10][4] = {  // parent, tip, type, refer
        {-1, 0, 1, 0}, {0, 2, 0, 0}, {-1, 0, 4, 4}, {-1, 0, 6, 4}, {-1, 0, 2, 0},
        {-1, 0, 5, 1}, {-1, 0, 8, 0}, {-1, 0, 7, 0}, {-1, 0, 0, 0}, {-1, 2, 9, 25}};
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(v[b].parent, expected[b][0]) << b;
        EXPECT_EQ(v[b].tip, expected[b][1]) << b;
        EXPECT_EQ(v[b].type, expected[b][2]) << b;
        EXPECT_EQ(v[b].refer, expected[b][3]) << b;
    }
    const pmd::PmdIkView ik = pmd::PmdViewOfIk(m.bones[4]);
    EXPECT_TRUE(ik.present);
    EXPECT_EQ(ik.target, 3);
    ASSERT_EQ(ik.chain.size(), 1u);
    EXPECT_EQ(ik.chain[0], 2);
}

TEST(PmxBoneText, FieldsComeBackAndForeignTextsAreRefused) {
    pmx::Bone b = MakeBone(pmx::kRotatable | pmx::kInheritTranslation | pmx::kLocalAxes);
    b.layer = -3;
    b.tailOffset[1] = -0.0f;
    b.inheritParent = 7;
    b.inheritRatio = 0.25f;
    b.localX[2] = 0.5f;
    b.externalKey = -9;
    // More than 16 bits can hold, so a value narrowed on the way would not come back.
    b.ikLoopCount = 100000;
    b.ikLimitAngle = 2.0f;
    // The PMD type is no field of pmx::Bone, so it is handed over beside the bone and comes back
    // through a pointer of its own.
    const std::string text = pmd::FormatPmxBone(b, 9);
    pmx::Bone back;
    uint8_t type = 0;
    ASSERT_TRUE(pmd::ParsePmxBone(text.c_str(), &back, &type));
    EXPECT_EQ(type, 9);
    EXPECT_EQ(back.flags, b.flags);
    EXPECT_EQ(back.layer, -3);
    EXPECT_EQ(Bits(back.tailOffset[1]), Bits(-0.0f));
    EXPECT_EQ(back.inheritParent, 7);
    EXPECT_EQ(back.inheritRatio, 0.25f);
    EXPECT_EQ(back.localX[2], 0.5f);
    EXPECT_EQ(back.externalKey, -9);
    EXPECT_EQ(back.ikLoopCount, 100000);
    EXPECT_EQ(back.ikLimitAngle, 2.0f);
    pmx::Bone untouched;
    untouched.layer = 5;
    // First too few fields, then one too many: the text has to end where the last field ends, and
    // a refused text must leave the bone it was given alone.
    EXPECT_FALSE(pmd::ParsePmxBone("1 2 3", &untouched, &type));
    EXPECT_FALSE(pmd::ParsePmxBone((text + " 1").c_str(), &untouched, &type));
    EXPECT_EQ(untouched.layer, 5);
}

// A kept IK bone: loop 40, angle 2.0, knee link with limits, foot link without.
pmd::BoneOnExport KeptIkBone() {
    // The tags and the IK view agree with the PMX fields here, so a test makes an edit by changing
    // one of them afterwards.
    pmd::BoneOnExport now;
    now.kept = true;
    now.shownType = 2;
    now.pmx = MakeBone(pmx::kRotatable | pmx::kMovable | pmx::kVisible | pmx::kOperable | pmx::kIk |
                       pmx::kAfterPhysics);
    now.pmx.layer = 3;
    now.pmx.ikTarget = 5;
    now.pmx.ikLoopCount = 40;
    now.pmx.ikLimitAngle = 2.0f;
    now.pmx.ikLinks.resize(2);
    now.pmx.ikLinks[0].bone = 4;
    now.pmx.ikLinks[0].hasLimits = 1;
    now.pmx.ikLinks[0].min[0] = -3.0f;
    now.pmx.ikLinks[1].bone = 3;
    // In order: parent, tip, type, refer.
    now.links = {1, 0, 2, 0};
    // Taken last, from the finished fields. A view made before the links were filled in would
    // differ from them and look like an edit.
    now.ik = pmd::PmdViewOfIk(now.pmx);
    return now;
}

TEST(PmxBoneRule, UnchangedPmdValuesKeepThePmxFieldsExactly) {
    const pmd::BoneOnExport now = KeptIkBone();
    pmx::Bone out;
    pmd::ResolveBone(now, {}, &out);
    EXPECT_EQ(out.flags, now.pmx.flags);
    EXPECT_EQ(out.layer, 3);
    EXPECT_EQ(out.ikTarget, 5);
    EXPECT_EQ(out.ikLoopCount, 40);
    EXPECT_EQ(out.ikLimitAngle, 2.0f);
    ASSERT_EQ(out.ikLinks.size(), 2u);
    EXPECT_EQ(out.ikLinks[0].hasLimits, 1);
    EXPECT_EQ(out.ikLinks[0].min[0], -3.0f);
    // The kept PMX fields were given no parent, so this 1 comes from the tags: the parent follows
    // them even when nothing was edited.
    EXPECT_EQ(out.parent, 1);
}

TEST(PmxBoneRule, ChangedPmdValuesRuleTheFieldsThatFollowFromThem) {
    // Renumbered by the bone tools: the references follow the tags.
    pmd::BoneOnExport renumbered = KeptIkBone();
    renumbered.links.parent = 0;
    renumbered.ik.target = 6;
    renumbered.ik.chain = {3, 2};  // the knee link is gone, a new one came
    std::vector<bool> knee(8, false);
    knee[2] = true;
    pmx::Bone out;
    pmd::ResolveBone(renumbered, knee, &out);
    EXPECT_EQ(out.parent, 0);
    EXPECT_EQ(out.ikTarget, 6);
    ASSERT_EQ(out.ikLinks.size(), 2u);
    EXPECT_EQ(out.ikLinks[0].bone, 3);
    // Links are matched by bone and not by place. Bone 3 was second in the old chain and had no
    // limits; matched by place it would have taken over those of bone 4.
    EXPECT_EQ(out.ikLinks[0].hasLimits, 0);
    EXPECT_EQ(out.ikLinks[1].bone, 2);
    EXPECT_EQ(out.ikLinks[1].hasLimits, 1);  // a new knee link gets the knee's limits
    EXPECT_LT(out.ikLinks[1].max[0], 0.0f);
    EXPECT_EQ(out.ikLoopCount, 40);

    // New IK parameters: loop count and angle follow them.
    pmd::BoneOnExport params = KeptIkBone();
    params.ik.loopCount = 15;
    // The PMX angle is four times this value: 0.125 gives the 0.5 expected below.
    params.ik.param2 = 0.125f;
    pmd::ResolveBone(params, {}, &out);
    EXPECT_EQ(out.ikLoopCount, 15);
    EXPECT_EQ(out.ikLimitAngle, 0.5f);

    // A new type: the flags that follow from it change, the others stay.
    struct Case {
        uint8_t type;
        bool movable, visible, ik, inherit;
    } cases[] = {
        {0, false, true, false, false}, {1, true, true, false, false}, {5, false, true, false, true},
        {7, false, false, false, false}, {6, false, false, false, false},
    };
    for (const Case &c : cases) {
        pmd::BoneOnExport typed = KeptIkBone();
        typed.links.type = c.type;
        // Read as the linked bone for type 5 only; with the other types it must not bring in an
        // inherit flag.
        typed.links.refer = 4;
        // The IK is gone, so the links must go as well, although the kept fields still hold two.
        typed.ik = pmd::PmdIkView();
        pmd::ResolveBone(typed, {}, &out);
        EXPECT_EQ((out.flags & pmx::kMovable) != 0, c.movable) << int(c.type);
        EXPECT_EQ((out.flags & pmx::kVisible) != 0, c.visible) << int(c.type);
        EXPECT_EQ((out.flags & pmx::kIk) != 0, c.ik) << int(c.type);
        EXPECT_EQ((out.flags & pmx::kInheritRotation) != 0, c.inherit) << int(c.type);
        // No PMD type says anything about this flag, so it has to outlive each change of type.
        EXPECT_NE(out.flags & pmx::kAfterPhysics, 0) << int(c.type);
        EXPECT_TRUE(out.ikLinks.empty()) << int(c.type);
        if (c.inherit) {
            EXPECT_EQ(out.inheritParent, 4);
            EXPECT_EQ(out.inheritRatio, 1.0f);
        }
    }
}

TEST(PmxBoneRule, APmdBoneConvertsByTheTable) {
    // Nothing is marked as kept from here on: these bones are made from PMD values alone.
    pmd::BoneOnExport twist;
    twist.links = {0, 3, 8, 0};
    // From head to tip is (0, 0, 2); brought to length 1 that is (0, 0, 1), the axis expected
    // below.
    const float head[3] = {0, 1, 0}, tip[3] = {0, 1, 2};
    std::memcpy(twist.head, head, sizeof head);
    std::memcpy(twist.tipHead, tip, sizeof tip);
    pmx::Bone out;
    pmd::ResolveBone(twist, {}, &out);
    EXPECT_NE(out.flags & pmx::kFixedAxis, 0);
    EXPECT_EQ(out.tailBone, 3);  // a twist bone keeps its tip, so PMD gets it back
    EXPECT_EQ(out.fixedAxis[2], 1.0f);

    pmd::BoneOnExport linked;
    // For type 9 the tip field names the linked bone, 2, and refer is a percentage: 50 gives the
    // ratio 0.5.
    linked.links = {0, 2, 9, 50};
    // out still holds the twist bone, so a flag or field that ResolveBone failed to reset would
    // show in the checks.
    pmd::ResolveBone(linked, {}, &out);
    EXPECT_EQ(out.inheritParent, 2);
    EXPECT_EQ(out.inheritRatio, 0.5f);
    EXPECT_EQ(out.flags & pmx::kVisible, 0);
    EXPECT_EQ(out.flags & pmx::kTailIsBone, 0);  // its tip field is the linked bone

    pmd::BoneOnExport plain;
    plain.links = {-1, 4, 1, 0};
    pmd::ResolveBone(plain, {}, &out);
    EXPECT_NE(out.flags & pmx::kTailIsBone, 0);
    EXPECT_EQ(out.tailBone, 4);
    EXPECT_NE(out.flags & pmx::kMovable, 0);

    pmd::BoneOnExport ik;
    ik.links = {-1, 0, 2, 0};
    ik.ik.present = true;
    ik.ik.target = 3;
    ik.ik.loopCount = 15;
    ik.ik.param2 = 0.03f;
    ik.ik.chain = {2, 1};
    // Indexed by bone: only bone 2 is a knee, so of the chain {2, 1} the first link gets limits
    // and the second none.
    std::vector<bool> knee = {false, false, true, false};
    pmd::ResolveBone(ik, knee, &out);
    EXPECT_EQ(out.layer, 1);
    // 4 * 0.03f. Multiplying by a power of two loses no bits, so the exact comparison with 0.12f
    // holds.
    EXPECT_EQ(out.ikLimitAngle, 0.12f);
    ASSERT_EQ(out.ikLinks.size(), 2u);
    EXPECT_EQ(out.ikLinks[0].hasLimits, 1);
    EXPECT_EQ(out.ikLinks[1].hasLimits, 0);
}

}  // namespace
