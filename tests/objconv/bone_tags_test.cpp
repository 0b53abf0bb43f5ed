// The skelegon tag codec against a minimal mesh edit that only keeps tags.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "module/alloc.h"
#include "objconv/bone_tags.h"
#include "tests/support/test_support.h"
#include "tests/support/wide_tag_numbers.h"

namespace {

using Key = std::pair<LWPolID, LWID>;
using TagStore = std::map<Key, std::string>;

// The edit state is really the address of a TagStore. The returned text belongs to the map entry,
// so it holds only until that tag is rewritten or erased. Null means no tag, which is distinct
// from a tag with empty text.
const char *PolyTag(EDStateRef state, LWPolID polygon, LWID tagType) {
    auto &tags = *reinterpret_cast<TagStore *>(state);
    auto it = tags.find({polygon, tagType});
    return it == tags.end() ? nullptr : it->second.c_str();
}

// Stores a copy of the text, so the codec may release its buffer after the call. Null text removes
// the tag.
EDError PolTag(EDStateRef state, LWPolID polygon, LWID tagType, const char *text) {
    auto &tags = *reinterpret_cast<TagStore *>(state);
    if (text)
        tags[{polygon, tagType}] = text;
    else
        tags.erase({polygon, tagType});
    return EDERR_NONE;
}

// Gives the codec a mesh edit whose tags live in a map. GoogleTest builds a new fixture for each
// test, so tags do not carry over between tests, but loops over cases inside one test have to
// clear them.
class TagEdit : public ::testing::Test {
protected:
    TagEdit() {
        // Entries not filled in below stay null: the codec under test can use only the state and
        // the two tag functions.
        std::memset(&edit_, 0, sizeof edit_);
        edit_.state = reinterpret_cast<EDStateRef>(&tags_);
        edit_.polyTag = PolyTag;
        edit_.polTag = PolTag;
    }
    // Puts text into the store without going through the codec, so reading is tested apart from
    // writing.
    void Set(LWID type, const char *text) { tags_[{polygon_, type}] = text; }
    // Returns the stored text itself, or null without a tag; the pointer follows the map entry and
    // changes with the next write.
    const std::string *Get(LWID type) const {
        auto it = tags_.find({polygon_, type});
        return it == tags_.end() ? nullptr : &it->second;
    }

    TagStore tags_;
    MeshEditOp edit_;
    // Only a map key; nothing here dereferences it.
    LWPolID polygon_ = reinterpret_cast<LWPolID>(0x10);
};

// One tag text, the fields it should give, and the text those fields should give in turn. The
// result is 0 when the tag was there and 1 when it was not.
struct BoneCase {
    const char *text;  // null: no tag
    int result;
    int16_t parent;
    uint16_t tip;
    uint8_t type;
    uint16_t refer;
    const char *written;  // the text written back from the fields
};

// The written text differs from the one read wherever a number was narrowed or left out: 300 is
// 0x12C, whose low byte 0x2C is 44. Without a tag the parent becomes -1, not 0, while the other
// fields become 0.
const BoneCase kBoneCases[] = {
    {"-1 5 2 0", 0, -1, 5, 2, 0, "-1 5 2 0"},
    {"-32768 65535 255 65535", 0, -32768, 65535, 255, 65535, "-32768 65535 255 65535"},
    {"65535 0 7 0", 0, -1, 0, 7, 0, "-1 0 7 0"},   // signed int, low 16 bits
    {"3 4 300 1", 0, 3, 4, 44, 1, "3 4 44 1"},     // type keeps its low 8 bits
    {"  12\t1 0 9", 0, 12, 1, 0, 9, "12 1 0 9"},   // leading whitespace skipped
    {"3", 0, 3, 0, 0, 0, "3 0 0 0"},               // fields not supplied are 0
    {nullptr, 1, -1, 0, 0, 0, "-1 0 0 0"},
};

TEST_F(TagEdit, BoneTagReadsEachFormAndWritesItBack) {
    for (const BoneCase &c : kBoneCases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        tags_.clear();
        if (c.text) Set(pmd::kTagPMDB, c.text);
        pmd::PmdBone bone;
        // The pattern shows which bytes the reader touches: fields it owns must lose it even
        // without a tag, and the others must keep it.
        std::memset(&bone, 0x5A, sizeof bone);
        EXPECT_EQ(pmd::ReadBoneTag(&edit_, &bone, polygon_), c.result);
        EXPECT_EQ(testsupport::Value(bone.parent), c.parent);
        EXPECT_EQ(testsupport::Value(bone.tip), c.tip);
        EXPECT_EQ(testsupport::Value(bone.type), c.type);
        EXPECT_EQ(testsupport::Value(bone.refer), c.refer);
        // Name and head are not the codec's.
        EXPECT_EQ(static_cast<unsigned char>(bone.name[0]), 0x5A);
        EXPECT_EQ(static_cast<unsigned char>(bone.name[19]), 0x5A);
        unsigned char head[12];
        std::memcpy(head, bone.head, sizeof head);
        EXPECT_EQ(head[0], 0x5A);
        EXPECT_EQ(head[11], 0x5A);

        // Writes from the fields just read, replacing the text under test, so the comparison
        // covers the narrowed values. In the case without a tag this creates one.
        pmd::WriteBoneTag(&edit_, &bone, polygon_);
        ASSERT_NE(Get(pmd::kTagPMDB), nullptr);
        EXPECT_EQ(*Get(pmd::kTagPMDB), c.written);
    }
}

struct IkCase {
    const char *text;
    int result;
    uint16_t root, tip;
    uint8_t chainLength;
    uint16_t param1;
    float param2;
    const char *written;
};

// Fields are read in order and reading stops at the first that fails. In "1 2 3 .5" the fourth has
// to be an integer, so ".5" is refused there, and the limit stays 0 too although .5 would be a
// valid float.
const IkCase kIkCases[] = {
    {"4 9 3 15 0.500000", 0, 4, 9, 3, 15, 0.5f, "4 9 3 15 0.500000"},
    {"1 2 300 4 0.25", 0, 1, 2, 44, 4, 0.25f, "1 2 44 4 0.250000"},
    {"65535 65535 255 65535 -2.5", 0, 65535, 65535, 255, 65535, -2.5f,
     "65535 65535 255 65535 -2.500000"},
    {"7 8", 0, 7, 8, 0, 0, 0.0f, "7 8 0 0 0.000000"},
    // The first field not there ends the text, as scanf stops.
    {"4 9 x 15 0.5", 0, 4, 9, 0, 0, 0.0f, "4 9 0 0 0.000000"},
    {"1 2 3 .5", 0, 1, 2, 3, 0, 0.0f, "1 2 3 0 0.000000"},
    {nullptr, 1, 0, 0, 0, 0, 0.0f, "0 0 0 0 0.000000"},
};

TEST_F(TagEdit, IkTagReadsEachFormAndWritesItBack) {
    for (const IkCase &c : kIkCases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        tags_.clear();
        if (c.text) Set(pmd::kTagPMDK, c.text);
        pmd::PmdIkChainHead ik;
        std::memset(&ik, 0x5A, sizeof ik);
        EXPECT_EQ(pmd::ReadIkTag(&edit_, &ik, polygon_), c.result);
        EXPECT_EQ(testsupport::Value(ik.root), c.root);
        EXPECT_EQ(testsupport::Value(ik.tip), c.tip);
        EXPECT_EQ(testsupport::Value(ik.chainLength), c.chainLength);
        EXPECT_EQ(testsupport::Value(ik.param1), c.param1);
        // Exact comparison works because the limits in the table, such as 0.25 and -2.5, have
        // exact binary forms.
        EXPECT_EQ(static_cast<float>(ik.param2), c.param2);
        pmd::WriteIkTag(&edit_, &ik, polygon_);
        ASSERT_NE(Get(pmd::kTagPMDK), nullptr);
        EXPECT_EQ(*Get(pmd::kTagPMDK), c.written);
    }
}

// The four numbers and their spaces take 22 characters. The largest negative float adds a sign, 39
// digits, a point and six decimals, 47 in all, which makes 69.
TEST_F(TagEdit, IkTagOfTheLargestParameterFitsItsBuffer) {
    pmd::PmdIkChainHead ik = {65535, 65535, 255, 65535, -3.4028235e38f};
    pmd::WriteIkTag(&edit_, &ik, polygon_);
    ASSERT_NE(Get(pmd::kTagPMDK), nullptr);
    EXPECT_EQ(Get(pmd::kTagPMDK)->size(), 69u);
    EXPECT_EQ(Get(pmd::kTagPMDK)->substr(0, 25), "65535 65535 255 65535 -34");
}

// Where entries holds a 0x7777, that slot must still have the test's fill value, so the list also
// says where writing has to stop.
struct ChainCase {
    const char *text;
    uint8_t capacity;
    int result;
    std::vector<uint16_t> entries;  // what out holds afterwards (first entries)
};

// An entry is four hex digits, with a space between entries, so n entries take 5n - 1 characters:
// 14 give (14 + 1) / 5 = 3, and the 3 of "001" give 0. If the list exceeds the capacity the result
// is -2 and nothing is stored, not even the part that would fit. No tag gives -1, which keeps it
// apart from an empty list, 0.
TEST_F(TagEdit, ChainTagCountsByLengthAndRespectsCapacity) {
    const ChainCase cases[] = {
        {"0002 0001 001A", 3, 3, {2, 1, 26, 0x7777}},
        {"0002 0001 001A", 255, 3, {2, 1, 26, 0x7777}},
        {"0002 0001 001A", 2, -2, {0x7777, 0x7777}},
        {"ffff 012c", 2, 2, {0xFFFF, 300}},
        {"", 0, 0, {0x7777}},
        {"001", 1, 0, {0x7777}},  // shorter than one entry
        {nullptr, 255, -1, {0x7777}},
    };
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(absent)") + " cap " +
                     std::to_string(c.capacity));
        tags_.clear();
        if (c.text) Set(pmd::kTagPMDI, c.text);
        // One slot more than the largest capacity, 255.
        uint16_t out[256];
        std::fill(std::begin(out), std::end(out), 0x7777);
        EXPECT_EQ(pmd::ReadChainTag(&edit_, out, polygon_, c.capacity), c.result);
        for (std::size_t k = 0; k < c.entries.size(); ++k) EXPECT_EQ(out[k], c.entries[k]) << k;
    }
}

TEST_F(TagEdit, ChainTagWritesTheRangeAndReadsBack) {
    const uint16_t values[] = {9, 7, 300, 0xABCD, 5};
    // The range runs from the first index up to but not including the last: 1 to 3 takes 7 and
    // 300, and 300 is 012C.
    pmd::WriteChainTag(&edit_, values, polygon_, 1, 3);
    ASSERT_NE(Get(pmd::kTagPMDI), nullptr);
    EXPECT_EQ(*Get(pmd::kTagPMDI), "0007 012C");
    // A shorter list replaces the whole text; nothing of the longer one remains.
    pmd::WriteChainTag(&edit_, values, polygon_, 3, 4);
    EXPECT_EQ(*Get(pmd::kTagPMDI), "ABCD");

    // 255 entries: 5n - 1 characters, entry k at 5k.
    uint16_t many[255];
    // Multiplying by 257 repeats k in both bytes, so 26 gives 1A1A. The 255 values all differ and
    // the last, 0xFEFE, still fits 16 bits, so a misplaced entry or swapped digits would show.
    for (int k = 0; k < 255; ++k) many[k] = static_cast<uint16_t>(k * 257);
    pmd::WriteChainTag(&edit_, many, polygon_, 0, 255);
    EXPECT_EQ(Get(pmd::kTagPMDI)->size(), 5u * 255 - 1);
    uint16_t back[255] = {};
    EXPECT_EQ(pmd::ReadChainTag(&edit_, back, polygon_, 255), 255);
    for (int k = 0; k < 255; ++k) EXPECT_EQ(back[k], many[k]) << k;

    // Without memory for the text the old list stays, and the caller hears of it.
    const std::string kept = *Get(pmd::kTagPMDI);
    // An empty range counts as success and leaves the stored list alone, as the comparison with
    // kept at the end also covers this call.
    EXPECT_TRUE(pmd::WriteChainTag(&edit_, values, polygon_, 2, 2));
    pmd::SetAllocFailure(1, false);
    EXPECT_FALSE(pmd::WriteChainTag(&edit_, values, polygon_, 0, 2));
    // The setting is global, so it has to be cleared here or it could reach later tests.
    pmd::SetAllocFailure(0, false);
    EXPECT_EQ(*Get(pmd::kTagPMDI), kept);
}

// Runs shared tables of oversized numbers through both ways in, the readers that fetch a tag and
// the parsers that take the text directly, and expects the same narrowed values from both.
TEST_F(TagEdit, WideNumbersKeepTheirLowBits) {
    for (const testsupport::WideBoneText &c : testsupport::kWideBoneTexts) {
        SCOPED_TRACE(c.text);
        tags_.clear();
        Set(pmd::kTagPMDB, c.text);
        pmd::PmdBone read{}, parsed{};
        EXPECT_EQ(pmd::ReadBoneTag(&edit_, &read, polygon_), 0);
        pmd::ParseBoneTag(c.text, &parsed);
        for (const pmd::PmdBone &bone : {read, parsed}) {
            EXPECT_EQ(testsupport::Value(bone.parent), c.parent);
            EXPECT_EQ(testsupport::Value(bone.tip), c.tip);
            EXPECT_EQ(testsupport::Value(bone.type), c.type);
            EXPECT_EQ(testsupport::Value(bone.refer), c.refer);
        }
    }
    for (const testsupport::WideIkText &c : testsupport::kWideIkTexts) {
        SCOPED_TRACE(c.text);
        tags_.clear();
        Set(pmd::kTagPMDK, c.text);
        pmd::PmdIkChainHead read{}, parsed{};
        EXPECT_EQ(pmd::ReadIkTag(&edit_, &read, polygon_), 0);
        // The parser returns the chain length at full width, while the structure's field keeps
        // only the low 8 bits.
        EXPECT_EQ(pmd::ParseIkTag(c.text, &parsed), c.length);
        for (const pmd::PmdIkChainHead &ik : {read, parsed}) {
            EXPECT_EQ(testsupport::Value(ik.root), c.root);
            EXPECT_EQ(testsupport::Value(ik.tip), c.tip);
            EXPECT_EQ(testsupport::Value(ik.chainLength), c.chainLength);
            EXPECT_EQ(testsupport::Value(ik.param1), c.param1);
            EXPECT_EQ(testsupport::Value(ik.param2), c.param2);
        }
        // PMD_IK_Param writes the length back whole.
        char text[pmd::kIkTagTextSize];
        // The third argument is written in place of the structure's chain length, so a length
        // above 255 survives the round trip.
        pmd::FormatIkTag(text, &parsed, c.length);
        pmd::PmdIkChainHead again{};
        EXPECT_EQ(pmd::ParseIkTag(text, &again), c.length) << text;
    }
    for (const testsupport::WideChainText &c : testsupport::kWideChainTexts) {
        SCOPED_TRACE(c.text);
        tags_.clear();
        Set(pmd::kTagPMDI, c.text);
        uint16_t out[8] = {};
        // Stops the test on a wrong count, since the loop below would otherwise compare slots that
        // were not filled.
        ASSERT_EQ(pmd::ReadChainTag(&edit_, out, polygon_, 8), static_cast<int>(c.entries.size()));
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(out[k], c.entries[k]) << k;
            // Picks one entry out of the text by index, without reading the list into an array; it
            // has to agree with the full reader.
            EXPECT_EQ(pmd::ParseChainEntry(c.text, k), c.entries[k]) << k;
        }
    }
    for (const testsupport::WideIndexText &c : testsupport::kWideIndexTexts) {
        SCOPED_TRACE(c.text);
        tags_.clear();
        Set(pmd::kTagPMDX, c.text);
        // Starts at a value of its own, so a reader that reports success without storing anything
        // is noticed.
        uint32_t index = 7;
        EXPECT_EQ(pmd::ReadBoneIndexTag(&edit_, &index, polygon_), 0);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(TagEdit, IkTagWithTheWholeChainLength) {
    const pmd::PmdIkChainHead ik = {65535, 65535, 255, 65535, -3.4028235e38f};
    char text[pmd::kIkTagTextSize];
    // The largest 32-bit length has ten digits where 255 has three, so the text grows from 69 to
    // 76 characters. The buffer has to hold these and the terminator.
    pmd::FormatIkTag(text, &ik, 4294967295u);
    EXPECT_EQ(std::strlen(text), 76u);
    EXPECT_EQ(std::string(text).substr(0, 32), "65535 65535 4294967295 65535 -34");
    // The length passed in wins over the field's 255 and is not narrowed; the low 8 bits of 300
    // would have been 44.
    pmd::FormatIkTag(text, &ik, 300);
    EXPECT_EQ(std::string(text).substr(0, 22), "65535 65535 300 65535 ");
}

// The IK limit keeps its bits: six decimals where they give the value
// back, else nine significant digits; an old reader's "%f" reads both.
TEST_F(TagEdit, IkLimitComesBackBitForBit) {
    struct Case {
        float value;
        const char *text;  // the limit's part of the text
    };
    // Six decimals would turn 0.50000018 into 0.5 and 1e-7 into 0, so those take nine significant
    // digits. At 123456.789 neighbouring floats lie 1/128 apart, so six decimals are enough to
    // find the same one again.
    const Case cases[] = {
        {0.5f, "0.500000"},
        {0.50000018f, "0.500000179"},
        {-0.0f, "-0.000000"},
        {1e-7f, "1.00000001e-07"},
        {1e-45f, "1.40129846e-45"},
        {4.0f, "4.000000"},
        {123456.789f, "123456.789062"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const pmd::PmdIkChainHead ik = {1, 2, 3, 15, c.value};
        char text[pmd::kIkTagTextSize];
        pmd::FormatIkTag(text, &ik);
        EXPECT_EQ(std::string(text), std::string("1 2 3 15 ") + c.text);
        pmd::PmdIkChainHead read{};
        pmd::ParseIkTag(text, &read);
        const float parsed = testsupport::Value(read.param2);
        // Compares bits rather than values because -0.0 == 0.0 holds, and a lost sign would go
        // unnoticed.
        EXPECT_EQ(testsupport::FloatBits(parsed), testsupport::FloatBits(c.value));
        unsigned root = 0, tip = 0, length = 0, param1 = 0;
        float old = 0;
        // Reads the text as an old reader would, to show that "%f" also accepts the exponent form.
        ASSERT_EQ(std::sscanf(text, "%u %u %u %u %f", &root, &tip, &length, &param1, &old), 5);
        EXPECT_EQ(testsupport::FloatBits(old), testsupport::FloatBits(c.value));
    }
}

TEST_F(TagEdit, BoneIndexTagWrittenAndReadBack) {
    struct Case {
        const char *text;  // null: no tag
        int result;
        uint32_t index;  // 7: left as it was
    };
    // Reading is hexadecimal, with leading spaces and a 0x prefix allowed. Text without a hex
    // digit gives 1, the same as no tag, and leaves the caller's index untouched.
    const Case cases[] = {
        {"001A", 0, 26}, {"  ffff", 0, 0xFFFF}, {"0x1A", 0, 26}, {"", 1, 7}, {"zz", 1, 7},
        {nullptr, 1, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        tags_.clear();
        if (c.text) Set(pmd::kTagPMDX, c.text);
        uint32_t index = 7;
        EXPECT_EQ(pmd::ReadBoneIndexTag(&edit_, &index, polygon_), c.result);
        EXPECT_EQ(index, c.index);
    }
    pmd::WriteBoneIndexTag(&edit_, 26, polygon_);
    ASSERT_NE(Get(pmd::kTagPMDX), nullptr);
    EXPECT_EQ(*Get(pmd::kTagPMDX), "001A");
    // Four digits are a minimum width, not a limit: 26 is padded to 001A, while 0x12345 keeps all
    // five digits.
    pmd::WriteBoneIndexTag(&edit_, 0x12345, polygon_);
    EXPECT_EQ(*Get(pmd::kTagPMDX), "12345");
}

TEST(BoneTagTexts, IndexTextAndColoursAndTypeLabels) {
    char index[pmd::kBoneIndexTextSize];
    pmd::FormatBoneIndexTag(index, 26);
    EXPECT_STREQ(index, "001A");
    pmd::FormatBoneIndexTag(index, 0x12345);
    EXPECT_STREQ(index, "12345");

    EXPECT_STREQ(pmd::kColourBlue, "Blue");
    EXPECT_STREQ(pmd::kColourOrange, "Orang");
    EXPECT_STREQ(pmd::kColourBlack, "Black");
    EXPECT_STREQ(pmd::kColourWhite, "White");
    // The tag's four letters as ASCII codes, the first in the highest byte: P is 50, M is 4D, D is
    // 44 and B is 42.
    EXPECT_EQ(pmd::kTagPMDB, 0x504D4442u);

    // Kept as UTF-8 in this source and passed through Sjis before the comparison, as the module's
    // labels are in another encoding.
    const char *labels[] = {u8"0:通常(Rot)",    u8"1:通常(Rot/Mov)", u8"2:IK Controler",
                            u8"3:Hide/選択可",  u8"4:IK Chain",      u8"5:Bone 参照",
                            u8"6:IK Goal",      u8"7:Hide/選択不可"};
    for (int t = 0; t < 8; ++t) {
        ASSERT_NE(pmd::kBoneTypeLabels[t], nullptr) << t;
        EXPECT_EQ(pmd::kBoneTypeLabels[t], testsupport::Sjis(labels[t])) << t;
    }
    // A null entry closes the list after the eight labels, so code can walk it without knowing the
    // count.
    EXPECT_EQ(pmd::kBoneTypeLabels[8], nullptr);
}

}  // namespace

namespace {

// Further IK records of a controller, and the file position of its first.
TEST(IkListTexts, LinesComeBackAsWritten) {
    struct Record {
        uint32_t position;
        pmd::PmdIkChainHead head;
        std::vector<uint16_t> chain;
    };
    std::vector<uint16_t> longest(255);
    // Counts down from 0xFFFF to 0xFF01: 255 different entries, the most an 8-bit chain length can
    // announce.
    for (std::size_t k = 0; k < longest.size(); ++k) longest[k] = static_cast<uint16_t>(0xFFFF - k);
    const Record records[] = {
        {5, {4, 9, 2, 15, 0.5f}, {2, 0x1A}},
        {0, {4, 7, 0, 3, -1.25f}, {}},
        {65534, {65535, 65535, 255, 65535, -3.4028235e38f}, longest},
    };
    std::string text;
    for (const Record &r : records) {
        char line[pmd::kIkListLineSize];
        const std::size_t length =
            pmd::FormatIkListLine(line, r.position, &r.head, r.chain.data(), r.chain.size());
        EXPECT_EQ(length, std::strlen(line));
        // Has to be strictly less, as the terminator needs a place as well. The third record is
        // the one that puts the line size to the test.
        EXPECT_LT(length, sizeof line);
        // The formatter writes no line break; the caller puts one between records and none after
        // the last, since a final one would count as a further line.
        if (!text.empty()) text += '\n';
        text += line;
    }
    // Position, the head's five fields, a colon, then the chain in the hex form of the chain tag.
    EXPECT_EQ(text.substr(0, text.find('\n')), "5 4 9 2 15 0.500000:0002 001A");
    EXPECT_EQ(pmd::CountIkListLines(text.c_str()), 3u);
    const char *at = text.c_str();
    for (const Record &r : records) {
        pmd::IkListRecord read{};
        // Each successful read moves the pointer on to the next record, so the calls have to
        // follow the order of writing; after a failure the remaining comparisons would mean
        // nothing.
        ASSERT_TRUE(pmd::NextIkListRecord(&at, &read));
        EXPECT_EQ(read.position, r.position);
        EXPECT_EQ(testsupport::Value(read.head.root), testsupport::Value(r.head.root));
        EXPECT_EQ(testsupport::Value(read.head.tip), testsupport::Value(r.head.tip));
        EXPECT_EQ(testsupport::Value(read.head.param1), testsupport::Value(r.head.param1));
        EXPECT_EQ(testsupport::Value(read.head.param2), testsupport::Value(r.head.param2));
        ASSERT_EQ(read.head.chainLength, r.chain.size());
        EXPECT_EQ(std::vector<uint16_t>(read.chain, read.chain + read.head.chainLength), r.chain);
    }
    pmd::IkListRecord read{};
    // At the end of the text the reader returns false, which is how a loop over the records ends.
    EXPECT_FALSE(pmd::NextIkListRecord(&at, &read));
}

TEST(IkListTexts, TheChainTextDecidesAndBadLinesEndTheList) {
    struct Case {
        const char *text;
        bool read;
        int chain;  // entries read
    };
    // The announced length is replaced by the number of entries found: 3 announced and two present
    // gives 2, 1 announced and three present gives 3. An announced 0 is the exception and drops
    // the chain text. The colon is required even when no entries follow it.
    const Case cases[] = {
        {"1 4 9 3 15 0.5:0002 0001", true, 2},       // fewer entries than announced
        {"1 4 9 1 15 0.5:0002 0001 0003", true, 3},  // more
        {"1 4 9 0 15 0.5:0002 0001", true, 0},       // none announced: no chain
        {"1 4 9 2 15 0.5:", true, 0},
        {"1 4 9 2 15 0.5", false, 0},                // no chain part
        {":0002", false, 0},                         // no position
        {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *at = c.text;
        pmd::IkListRecord read{};
        EXPECT_EQ(pmd::NextIkListRecord(&at, &read), c.read);
        if (c.read) {
            EXPECT_EQ(read.head.chainLength, c.chain);
        }
    }
    EXPECT_EQ(pmd::CountIkListLines(nullptr), 0u);
    EXPECT_EQ(pmd::CountIkListLines(""), 0u);
    // Counts line breaks plus one without looking at the lines, so the empty piece after the last
    // break counts, and lines that are no valid record do too. The count can therefore exceed the
    // number of records read; empty or null text gives 0.
    EXPECT_EQ(pmd::CountIkListLines("a\nb\n"), 3u);

    char order[pmd::kIkOrderTextSize];
    pmd::FormatIkOrder(order, 65535);
    EXPECT_STREQ(order, "65535");
    uint32_t position = 7;
    EXPECT_TRUE(pmd::ParseIkOrder(order, &position));
    EXPECT_EQ(position, 65535u);
    EXPECT_FALSE(pmd::ParseIkOrder("x", &position));
    EXPECT_FALSE(pmd::ParseIkOrder(nullptr, &position));
    // Still the value from the successful parse: neither failed call may touch the caller's
    // variable.
    EXPECT_EQ(position, 65535u);
    EXPECT_EQ(pmd::kTagPMDO, 0x504D444Fu);
    EXPECT_EQ(pmd::kTagPMDL, 0x504D444Cu);
}

}  // namespace
