// What the workbench finds in PMX models (check) and between two of them
// (diff), on the full model of the tests with one fault or change each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pmx/pmx_file.h"
#include "tests/pmx/pmx_bytes.h"
#include "tools/pmdlab/pmx_check.h"
#include "tools/pmdlab/pmx_diff.h"

namespace {

using Edit = void (*)(pmx::Model &);

// The model goes through bytes and ReadPmx instead of being filled in by hand, so the tests see
// just what the reader makes of a file. With the default of four additional UVs, the morphs that
// move UV 3 and 4 have something to point at, and the cases that resize or index additionalUvs
// rely on that count.
pmx::Model Full(float version = 2.0f, uint8_t additionalUvs = 4) {
    pmxtest::Layout layout;
    layout.version = version;
    layout.additionalUvs = additionalUvs;
    const pmxtest::PmxBytes f = pmxtest::FullModel(layout);
    pmx::Model m;
    std::string reason;
    // An ASSERT here would not compile, because it returns without a value and this function
    // returns a model. A failed read is therefore recorded with its reason, and the test goes on
    // with whatever m holds by then.
    EXPECT_EQ(pmx::ReadPmx(f.bytes.data(), f.bytes.size(), &m, &reason), pmx::ReadStatus::kOk) << reason;
    return m;
}

// "kind: section[index]: what"; the names are checked on their own.
std::vector<std::string> Problems(const pmx::Model &m, const pmdlab::TextureExists &exists) {
    std::vector<std::string> lines;
    // Taken by value, since the name is cleared before formatting.
    for (pmdlab::PmdProblem p : pmdlab::CheckPmx(m, exists)) {
        // Without a name, FormatProblem leaves out the quoted part after the index: materials[1]
        // "髪": becomes materials[1]:, which keeps the expected lines below short.
        p.name.clear();
        lines.push_back(pmdlab::FormatProblem(p));
    }
    return lines;
}

// Used where the files on disk are not the subject, so that no missing-file line mixes with the
// expected ones.
bool AllThere(const std::string &) { return true; }

// The baseline for the cases below: as the untouched model gives no finding, whatever a case
// reports comes from its edit.
TEST(PmxCheck, TheFullModelIsClean) {
    EXPECT_EQ(Problems(Full(), AllThere), std::vector<std::string>{});
}

// The whole list is compared, in order, so a case fails on a missing finding and just as much on
// an extra one. Cases with an empty list pin down what is allowed, such as an inherit parent of
// -1.
TEST(PmxCheck, EachFaultIsReported) {
    // The edit is a plain function pointer, so the lambdas in the table can't capture anything;
    // what they need must be reachable from the model they are given.
    struct Case {
        const char *what;
        Edit edit;
        std::vector<std::string> lines;
    };
    // The model has 6 vertices, 6 indices, 4 bones, 2 materials, 2 textures, 9 morphs and 2 rigid
    // bodies. Many cases use the first index past the end, for example bone 4 of 4, to catch a
    // comparison that is off by one. A change to the full model that alters these counts alters
    // the expected texts too.
    const Case cases[] = {
        {"face index past the vertices", [](pmx::Model &m) { m.indices[4] = 6; },
         {"bad-reference: indices[4]: vertex 6 of 6"}},
        {"faces not whole triangles", [](pmx::Model &m) { m.indices.push_back(0); },
         {"bad-count: indices: 7 indices are no whole number of triangles",
          "bad-count: materials: index counts add up to 6, the indices are 7"}},
        {"material index count", [](pmx::Model &m) { m.materials[1].indexCount = 4; },
         {"bad-count: materials[1]: index count 4 is no whole number of triangles",
          "bad-count: materials: index counts add up to 7, the indices are 6"}},
        {"BDEF1 on no bone", [](pmx::Model &m) { m.vertices[0].bones[0] = -1; },
         {"weight-on-no-bone: vertices[0]: bones[0] -1 of 4 bones"}},
        {"BDEF2 past the bones", [](pmx::Model &m) { m.vertices[1].bones[1] = 4; },
         {"weight-on-no-bone: vertices[1]: bones[1] 4 of 4 bones"}},
        {"BDEF2 weight above 1", [](pmx::Model &m) { m.vertices[1].weights[0] = 1.5f; },
         {"out-of-range: vertices[1]: weight 1.5 is not within 0 to 1"}},
        {"BDEF4 weights short of 1", [](pmx::Model &m) { m.vertices[2].weights[3] = -0.5f; },
         {"out-of-range: vertices[2]: weights[3] -0.5 is negative", "out-of-range: vertices[2]: weights add up to 0.5, not 1"}},
        {"BDEF4 empty slot on no bone", [](pmx::Model &m) { m.vertices[2].bones[3] = -1; }, {}},
        {"BDEF4 weighted slot on no bone",
         [](pmx::Model &m) {
             // The same slot on no bone passes in the case before, where its weight is 0. Only a
             // slot that carries weight needs a bone.
             m.vertices[2].bones[3] = -1;
             m.vertices[2].weights[3] = 0.5f;
             // Takes back the 0.5 given to slot 3, so the weights still add up to 1 and the
             // missing bone is the only finding.
             m.vertices[2].weights[0] = 0.0f;
         },
         {"weight-on-no-bone: vertices[2]: bones[3] -1 of 4 bones"}},
        {"SDEF on one bone", [](pmx::Model &m) { m.vertices[3].bones[0] = 2; },
         {"sdef-bones: vertices[3]: SDEF without two bones (bones 2 and 2)"}},
        {"SDEF on no bone", [](pmx::Model &m) { m.vertices[3].bones[1] = -56; },
         {"weight-on-no-bone: vertices[3]: bones[1] -56 of 4 bones", "sdef-bones: vertices[3]: SDEF without two bones (bones 1 and -56)"}},
        {"bone is its own parent", [](pmx::Model &m) { m.bones[3].parent = 3; },
         {"bone-cycle: bones[3]: is its own parent"}},
        {"parent loop", [](pmx::Model &m) { m.bones[0].parent = 2; },
         {"bone-cycle: bones[0]: is its own ancestor", "bone-cycle: bones[2]: is its own ancestor"}},
        {"parent past the bones", [](pmx::Model &m) { m.bones[3].parent = 100; },
         {"bad-reference: bones[3]: parent 100 of 4 bones"}},
        {"IK target none", [](pmx::Model &m) { m.bones[2].ikTarget = -1; },
         {"bad-reference: bones[2]: IK target -1 of 4 bones"}},
        {"IK link past the bones", [](pmx::Model &m) { m.bones[2].ikLinks[1].bone = 4; },
         {"bad-reference: bones[2]: IK link 1 4 of 4 bones"}},
        {"IK limit flag 2", [](pmx::Model &m) { m.bones[2].ikLinks[1].hasLimits = 2; },
         {"reader-limit: bones[2]: IK link 1 limit flag 2: readers disagree (not 0 or 1)"}},
        {"tail past the bones", [](pmx::Model &m) { m.bones[0].tailBone = 9; },
         {"bad-reference: bones[0]: tail 9 of 4 bones"}},
        {"inherit from none is allowed", [](pmx::Model &m) { m.bones[1].inheritParent = -1; }, {}},
        {"texture past the textures", [](pmx::Model &m) { m.materials[0].texture = 2; },
         {"bad-reference: materials[0]: texture 2 of 2 textures"}},
        {"own toon past the textures", [](pmx::Model &m) { m.materials[1].toon = 5; },
         {"bad-reference: materials[1]: toon 5 of 2 textures"}},
        {"shared toon 10", [](pmx::Model &m) { m.materials[0].toon = 10; },
         {"out-of-range: materials[0]: shared toon 10 is none of 0-9"}},
        {"sphere mode 255", [](pmx::Model &m) { m.materials[0].sphereMode = 255; },
         {"out-of-range: materials[0]: sphere mode 255 is none of 0-3"}},
        {"group morph past the morphs", [](pmx::Model &m) { m.morphs[0].groups[0].morph = 9; },
         {"bad-reference: morphs[0]: morph 9 of 9 morphs"}},
        {"vertex morph past the vertices", [](pmx::Model &m) { m.morphs[1].vertices[0].vertex = 6; },
         {"bad-reference: morphs[1]: vertex 6 of 6 vertices"}},
        {"bone morph on no bone", [](pmx::Model &m) { m.morphs[2].bones[0].bone = -1; },
         {"bad-reference: morphs[2]: bone -1 of 4 bones"}},
        {"material morph on every material is allowed", [](pmx::Model &m) { m.morphs[8].materials[1].material = -1; }, {}},
        {"material morph past the materials", [](pmx::Model &m) { m.morphs[8].materials[1].material = 2; },
         {"bad-reference: morphs[8]: material 2 of 2 materials"}},
        {"additional UV the file lacks", [](pmx::Model &m) {
             // The count and the array change together: morphs[6] and morphs[7] then move UVs 3
             // and 4 of a file that has 2, while the array still fits its header.
             m.header.additionalUvCount = 2;
             // 6 vertices with 2 UVs of 4 floats each make 48 values, down from 96.
             m.additionalUvs.resize(m.vertices.size() * 2 * 4);
         },
         {"bad-reference: morphs[6]: moves additional UV 3, the file has 2", "bad-reference: morphs[7]: moves additional UV 4, the file has 2"}},
        {"frame element past the morphs", [](pmx::Model &m) { m.frames[1].elements[0].index = 20; },
         {"bad-reference: displayFrames[1]: element 0 morph 20 of 9 morphs"}},
        {"frame element target 3", [](pmx::Model &m) { m.frames[1].elements[1].target = 3; },
         {"reader-limit: displayFrames[1]: element 1 target 3: readers disagree (not 0 or 1)"}},
        {"rigid body on a bone past the bones", [](pmx::Model &m) { m.rigidBodies[1].bone = 4; },
         {"bad-reference: rigidBodies[1]: bone 4 of 4 bones"}},
        {"joint on no body", [](pmx::Model &m) { m.joints[0].bodyB = -1; },
         {"bad-reference: joints[0]: rigid body B -1 of 2 rigid bodies"}},
        {"name with U+0000", [](pmx::Model &m) { m.bones[1].name = std::string("腕\0x", 5); },
         {"reader-limit: bones[1]: name holds U+0000: mmd-parser ends it there"}},
        {"lone surrogate", [](pmx::Model &m) { m.morphs[0].nameEnglish = "\xED\xA0\x80"; },
         {"reader-limit: morphs[0]: English name holds a lone UTF-16 surrogate: saba loses it"}},
        {"2.1 content in a 2.0 file", [](pmx::Model &m) { m.joints[0].type = 1; },
         {"reader-limit: header: a 2.0 file with 2.1 content (QDEF, 2.1 material flags, flip or impulse morphs, joint types 1-5)"}},
        {"globals past 8", [](pmx::Model &m) { m.header.extraGlobals = {0, 0}; },
         {"reader-limit: header: 10 globals: only babylon-mmd reads more than 8"}},
        {"trailing bytes", [](pmx::Model &m) { m.trailing = {1}; }, {"reader-limit: file: 1 bytes after the last section"}},
        {"material with no faces", [](pmx::Model &m) {
             // Both materials start with 3 indices. Moving all 6 to the first keeps the sum equal
             // to the index list, so no bad-count line joins the unused-material one.
             m.materials[0].indexCount = 6;
             m.materials[1].indexCount = 0;
         },
         {"unused-material: materials[1]: draws no faces"}},
        {"two bones of one name", [](pmx::Model &m) { m.bones[3].name = "腕"; },
         {"duplicate-name: bones[3]: has the name of bones[1]"}},
        {"two morphs of one name", [](pmx::Model &m) { m.morphs[5].name = "モーフ1"; },
         {"duplicate-name: morphs[5]: has the name of morphs[1]"}},
        {"saba's none", [](pmx::Model &m) {
             // With 256 vertices, 255 is the last valid index. It is no bad reference, and only
             // the reader limit is left to report. The added vertices copy vertex 0, whose bone is
             // valid, so they bring no findings of their own.
             m.vertices.resize(256, m.vertices[0]);
             // Keeps the array in step with the vertices: 256 times 4 UVs times 4 floats.
             m.additionalUvs.resize(256 * 4 * 4);
             m.morphs[1].vertices[0].vertex = 255;
         },
         {"reader-limit: morphs[1]: vertex 255 reads as none in saba"}},
    };
    // The trace puts the case's text into a failure message, which would otherwise point at the
    // same line for the whole table.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case, so that edits don't add up from one to the next.
        pmx::Model m = Full();
        c.edit(m);
        EXPECT_EQ(Problems(m, AllThere), c.lines);
    }
}

// The faults are set on a bone, a material and a vertex, in that order, but are expected as
// vertex, material, bone: the order of findings is that of the check, not of the edits. The vertex
// line has no quoted name, the other two do.
TEST(PmxCheck, FindingsNameTheirRecord) {
    pmx::Model m = Full();
    m.bones[3].parent = 3;
    m.materials[1].texture = 7;
    m.vertices[0].bones[0] = 9;
    // CheckPmx is called directly because Problems strips the names this test is about.
    const std::vector<pmdlab::PmdProblem> found = pmdlab::CheckPmx(m, AllThere);
    // Must stop the test on a wrong count, since the lines below index found[0] to found[2]
    // without a check.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(pmdlab::FormatProblem(found[0]), "weight-on-no-bone: vertices[0]: bones[0] 9 of 4 bones");
    EXPECT_EQ(pmdlab::FormatProblem(found[1]), "bad-reference: materials[1] \"髪\": texture 7 of 2 textures");
    EXPECT_EQ(pmdlab::FormatProblem(found[2]), "bone-cycle: bones[3] \"足首\": is its own parent");
}

// The full model brings two textures, tex\body.png and env.sph, and two more are appended. Those
// two must give no finding and must not even be looked up, which the list of asked paths proves.
TEST(PmxCheck, MissingTextureFilesAndSharedToons) {
    pmx::Model m = Full();
    m.textures.push_back("toon03.bmp");  // MMD's own
    m.textures.push_back("");
    // Records the lookups in order. The lambda holds it by reference, so it has to outlive the
    // check.
    std::vector<std::string> asked;
    const pmdlab::TextureExists onlyBody = [&](const std::string &path) {
        asked.push_back(path);
        return path == "tex\\body.png";
    };
    // This call also fills asked, so it has to run before the comparison below.
    EXPECT_EQ(Problems(m, onlyBody), std::vector<std::string>{"missing-file: textures[1]: file env.sph is not there"});
    // Comparing the full list also shows that each path is asked for once, and passed on as the
    // model stores it, backslash included.
    EXPECT_EQ(asked, (std::vector<std::string>{"tex\\body.png", "env.sph"}));
}

// The header line comes from the version alone, and the other three from the edits, one for each
// kind of reference a soft body holds.
TEST(PmxCheck, Version21ReadersAndSoftBodies) {
    pmx::Model m = Full(2.1f);
    m.softBodies[0].anchors[0].vertex = 7;
    m.softBodies[0].pins[1] = 6;
    // -1 is a fault here, unlike in a material morph, where it stands for every material.
    m.softBodies[0].material = -1;
    EXPECT_EQ(Problems(m, AllThere),
              (std::vector<std::string>{"reader-limit: header: version 2.1: mmd-parser and mmd_tools refuse it",
                                        "bad-reference: softBodies[0]: material -1 of 2 materials",
                                        "bad-reference: softBodies[0]: anchor vertex 7 of 6 vertices",
                                        "bad-reference: softBodies[0]: pin vertex 6 of 6 vertices"}));
}

// With exact set, differences of layout and of the sign of zero are listed as well;
// LayoutCountsOnlyWhenExact shows which.
std::vector<std::string> Diff(const pmx::Model &a, const pmx::Model &b, bool exact) {
    std::vector<std::string> lines;
    for (const pmdlab::PmdDifference &d : pmdlab::DiffPmx(a, b, exact)) lines.push_back(pmdlab::FormatDifference(d));
    return lines;
}

// Compares b with a and then turns the two sides of each difference back, so the result must equal
// that of Diff. A change printed as 2 | 1 by the reversed call becomes 1 | 2 again. A comparison
// that looks at only one side to decide whether a field counts would show up as a mismatch.
std::vector<std::string> Swapped(const pmx::Model &a, const pmx::Model &b, bool exact) {
    std::vector<std::string> lines;
    for (pmdlab::PmdDifference d : pmdlab::DiffPmx(b, a, exact)) {
        std::swap(d.a, d.b);
        lines.push_back(pmdlab::FormatDifference(d));
    }
    return lines;
}

// Each edit touches content, not layout, so the exact comparison must give the same lines as the
// plain one.
TEST(PmxDiff, EachFieldCountsInBothOrders) {
    struct Case {
        const char *what;
        Edit edit;
        std::vector<std::string> lines;
    };
    // The additional UV index is 4 * 4 * 5 + 4 * 2 + 3 = 91: vertex 5, its third UV, last
    // component, printed as UV3[3]. Floats are printed with nine significant digits, which is why
    // 2.1 appears as 2.0999999. A tail offset counts on bones[1] but not on bones[0], whose file
    // record holds a tail bone instead. A shorter list gives one count line and nothing for the
    // entry that is gone.
    const Case cases[] = {
        {"vertex position", [](pmx::Model &m) { m.vertices[2].position[1] = 2.0f; },
         {"vertices[2].position[1]: 1 | 2"}},
        {"additional UV", [](pmx::Model &m) { m.additionalUvs[4 * 4 * 5 + 4 * 2 + 3] = 0.5f; },
         {"vertices[5].additional UV3[3]: 1 | 0.5"}},
        {"weight type", [](pmx::Model &m) { m.vertices[0].deform = pmx::kBdef2; },
         {"vertices[0].weight type: 0 | 1"}},
        {"SDEF point", [](pmx::Model &m) { m.sdef[3].r1[2] = 9.0f; }, {"vertices[3].SDEF R1[2]: 2.5 | 9"}},
        {"edge scale", [](pmx::Model &m) { m.vertices[5].edgeScale = 1.0f; }, {"vertices[5].edge scale: 0 | 1"}},
        {"a face", [](pmx::Model &m) { m.indices[0] = 5; }, {"indices[0].vertex: 0 | 5"}},
        {"a face fewer", [](pmx::Model &m) { m.indices.pop_back(); }, {"indices.count: 6 | 5"}},
        {"texture path", [](pmx::Model &m) { m.textures[1] = "env.spa"; },
         {"textures[1].path: \"env.sph\" | \"env.spa\""}},
        {"material memo", [](pmx::Model &m) { m.materials[0].memo = "a\r\nb"; },
         {"materials[0].memo: \"メモ\" | \"a\\r\\nb\""}},
        {"toon", [](pmx::Model &m) { m.materials[0].toon = 4; }, {"materials[0].toon: 3 | 4"}},
        {"bone flags", [](pmx::Model &m) { m.bones[3].flags |= pmx::kVisible; }, {"bones[3].flags: 2 | 10"}},
        {"tail offset", [](pmx::Model &m) { m.bones[1].tailOffset[0] = 1.0f; }, {"bones[1].tail offset[0]: 0 | 1"}},
        {"tail offset not in the file", [](pmx::Model &m) { m.bones[0].tailOffset[0] = 1.0f; }, {}},
        {"inherit ratio", [](pmx::Model &m) { m.bones[1].inheritRatio = 1.0f; }, {"bones[1].inherit ratio: 0.5 | 1"}},
        {"external parent", [](pmx::Model &m) { m.bones[1].externalKey = 8; }, {"bones[1].external parent key: 7 | 8"}},
        {"IK limit", [](pmx::Model &m) { m.bones[2].ikLinks[0].max[0] = 0.0f; },
         {"bones[2].IK links[0].max[0]: -0.00999999978 | 0"}},
        {"IK link fewer", [](pmx::Model &m) { m.bones[2].ikLinks.pop_back(); }, {"bones[2].IK links count: 2 | 1"}},
        {"morph name", [](pmx::Model &m) { m.morphs[4].name = "x"; }, {"morphs[4].name: \"モーフ4\" | \"x\""}},
        {"morph type", [](pmx::Model &m) { m.morphs[4].type = 5; }, {"morphs[4].type: 4 | 5"}},
        {"group ratio", [](pmx::Model &m) { m.morphs[0].groups[0].ratio = 0.25f; },
         {"morphs[0].offsets[0].ratio: 0.5 | 0.25"}},
        {"material tint", [](pmx::Model &m) { m.morphs[8].materials[0].sphereTint[1] = 0.0f; },
         {"morphs[8].offsets[0].sphere tint[1]: 2.625 | 0"}},
        {"frame element", [](pmx::Model &m) { m.frames[1].elements[2].target = 1; },
         {"displayFrames[1].elements[2].target: 0 | 1"}},
        {"rigid mask", [](pmx::Model &m) { m.rigidBodies[0].mask = 1; }, {"rigidBodies[0].mask: 65535 | 1"}},
        {"joint spring", [](pmx::Model &m) { m.joints[0].springLinear[0] = 0.0f; },
         {"joints[0].spring translation[0]: 6 | 0"}},
        {"comment", [](pmx::Model &m) { m.header.comment = ""; },
         {"header.comment: \"一行目\\r\\n二行目\" | \"\""}},
        {"version", [](pmx::Model &m) { m.header.version = pmx::kVersion21; }, {"header.version: 2 | 2.0999999"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const pmx::Model a = Full();
        // Copied from a instead of read again, so the edit is the only difference between the two.
        pmx::Model b = a;
        c.edit(b);
        EXPECT_EQ(Diff(a, b, false), c.lines);
        EXPECT_EQ(Swapped(a, b, false), c.lines);
        EXPECT_EQ(Diff(a, b, true), c.lines);
    }
}

// Two models with the same content, stored differently, are equal unless exact is asked for.
TEST(PmxDiff, LayoutCountsOnlyWhenExact) {
    const pmx::Model a = Full(2.1f);
    pmx::Model b = a;
    b.header.encoding = pmx::kUtf8;
    b.header.boneIndexSize = 4;
    b.header.magic4 = 0;
    b.trailing = {1, 2};
    // Only the flag changes. The soft bodies stay in both models, so no line about them is
    // expected.
    b.softBodySection = false;
    // -0.0f == 0.0f holds, so the plain comparison sees nothing; the exact one must tell the two
    // zeros apart.
    b.vertices[0].normal[0] = -0.0f;
    EXPECT_EQ(Diff(a, b, false), std::vector<std::string>{});
    // The lines follow the order of the comparison: header, vertices, then the file as a whole.
    // The order of the edits above doesn't matter. Trailing bytes are reported by their number, 0
    // against 2, not by their values.
    const std::vector<std::string> exact = {
        "header.magic byte 4: 32 | 0",          "header.encoding: 0 | 1",
        "header.bone index size: 1 | 4",        "vertices[0].normal[0]: 0 | -0",
        "file.soft body section: 1 | 0",        "file.bytes after the last section: 0 | 2"};
    EXPECT_EQ(Diff(a, b, true), exact);
    EXPECT_EQ(Swapped(a, b, true), exact);
}

}  // namespace
