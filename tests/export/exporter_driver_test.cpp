// The exporter's checks, messages, requester and header.
#include <cstring>
#include <filesystem>

#include "hostsim/impl.h"
#include "tests/export/export_fixture.h"

namespace exporttest {
namespace {

using hostsim::MessageKind;
using testsupport::Sjis;

// Each case breaks one requirement of the layout and expects exactly one warning, with no
// requester opened.
TEST_F(ExportTest, LayerChecksWarnAndStopBeforeTheRequester) {
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*breakIt)(hostsim::Object *);
        const char *warning;  // UTF-8
    };
    const Case cases[] = {
        {"three layer slots", [](hostsim::Object *o) {
             o->layers.erase(3);
             o->maxLayers = 3;
         }, u8"必要なレイヤーが足りません"},
        {"no layer 0", [](hostsim::Object *o) { o->layers[0].exists = false; },
         u8"Layer 1(モデル名)がありません"},
        {"no layer 3", [](hostsim::Object *o) { o->layers[3].exists = false; },
         u8"Layer 4(--表情)がありません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object = host.scene().NewObject("broken");
        // Asking for layer 3 first gives the new object a complete set of slots, so that the
        // change made next is the one thing wrong with it.
        object->LayerAt(3);
        c.breakIt(object);
        host.ClearMessages();
        // ClearMessages() is used for the messages, but requesters are counted over the host's
        // whole life, so the count before the run is what the later one is compared with.
        const std::size_t requesters = host.Requesters().size();
        EXPECT_FALSE(Export());
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(host.Messages()[0].text, Sjis(c.warning));
        EXPECT_FALSE(host.Messages()[0].hasSecond);
        EXPECT_EQ(host.Requesters().size(), requesters);
    }
}

// Each limit is exceeded on its own, so one warning is expected and its text tells which check
// fired.
TEST_F(ExportTest, MeshChecksWarnBeforeTheRequester) {
    struct Case {
        const char *what;
        int quads;
        int points;
        int skelegons;
        const char *warning;
    };
    const Case cases[] = {
        {"a quad among triangles", 1, 0, 0, u8"3角以外のポリゴンがあります"},
        {"70,000 points", 0, 70000, 0, u8"頂点数が65536を超えています"},
        {"70,000 skelegons", 0, 0, 70000, u8"ボーン数が65535を超えています"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object = host.scene().NewObject("mesh");
        NamedLayer(3, Sjis(u8"--表情"));
        // Triangles stand on both sides of the quad, so looking at just the first or last polygon
        // would miss it. They are also needed for the point limit, which does not apply to a layer
        // without faces.
        Tri("surf000");
        for (int i = 0; i < c.quads; ++i)
            Face({P(1, 0, 0, 0), P(1, 1, 0, 0), P(1, 1, 1, 0), P(1, 0, 1, 0)}, "surf000");
        Tri("surf000");
        for (int i = 0; i < c.points; ++i) P(1, float(i), 0, 0);
        for (int i = 0; i < c.skelegons; ++i) Skelegon("b", float(i));
        host.ClearMessages();
        const std::size_t requesters = host.Requesters().size();
        EXPECT_FALSE(Export());
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(host.Messages()[0].text, Sjis(c.warning));
        EXPECT_EQ(host.Requesters().size(), requesters);
    }
}

// The triangle brings three points and the loop 65,533 more, giving 65,536: indices 0 to 65535,
// all that 16 bits can hold. Points outside the triangle become vertices too.
TEST_F(ExportTest, ExactlyTheIndexablePointsAreAccepted) {
    Tri("surf000");
    for (int i = 3; i < 65536; ++i) P(1, float(i), 0, 0);
    ASSERT_TRUE(Export());
    EXPECT_EQ(M().vertexCount, 65536u);
}

// As many skelegons as a 16-bit count holds all become bones; other
// polygons in the layer do not count.
TEST_F(ExportTest, ExactlyTheCountableBonesAreAccepted) {
    Tri("surf000");
    for (int i = 0; i < 65535; ++i) Skelegon("b", float(i));
    // With these the layer holds 65,545 polygons, more than the limit, so a count of all polygons
    // would refuse the export.
    for (int i = 0; i < 10; ++i) object->AddPolygon(2, LWPOLTYPE_FACE, {P(2, 0, 0, 0), P(2, 1, 0, 0), P(2, 0, 1, 0)});
    ASSERT_TRUE(Export());
    EXPECT_EQ(M().boneCount, 65535u);
}

// A path that fills the requester's buffer may have been cut: nothing is
// written, at the cut name least of all.
TEST_F(ExportTest, PathFillingTheRequestersBufferIsRefused) {
    // The buffer holds 264 bytes, that is 263 characters and the terminator. A 250-character path
    // fits. One of 263 fits as well but looks the same as a longer path that was cut, so it is
    // refused together with the one of 300.
    Tri("surf000");
    struct Case {
        std::size_t length;
        bool written;
    };
    const std::string stem = dir.File("");
    for (const Case c : {Case{250, true}, Case{263, false}, Case{300, false}}) {
        SCOPED_TRACE(c.length);
        // The padding brings the path to exactly c.length characters, with four of them for
        // ".pmd". The subtraction is unsigned, so the directory's path must leave room for the
        // shortest case, 250.
        const std::string path = stem + std::string(c.length - stem.size() - 4, 'p') + ".pmd";
        // For length 263 this is the path itself; for 300 it is the first 263 characters, without
        // the extension.
        const std::string cut = path.substr(0, 263);
        // Windows may not take a name this long at all; POSIX always does.
        const bool planted = !c.written && testsupport::WriteFileBytes(cut, {'o', 'l', 'd'});
#if !defined(_WIN32)
        EXPECT_EQ(planted, !c.written);
#endif
        host.ClearMessages();
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path});
        EXPECT_EQ(host.RunCommand("PMD_Exporter"), 0);
        EXPECT_EQ(SaidDone(), c.written);
        if (c.written) {
            EXPECT_TRUE(testsupport::FileExists(path));
            continue;
        }
        const std::vector<hostsim::Message> warnings = Messages(MessageKind::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text, Sjis(u8"保存先のパスが長すぎます"));
        if (planted) {
            // The old three bytes must still be there, which shows that the refused export did not
            // open or replace the file.
            EXPECT_EQ(testsupport::ReadFileBytes(cut), (std::vector<unsigned char>{'o', 'l', 'd'}));
            std::filesystem::remove(cut);
        }
    }
}

// Without faces no point becomes a vertex, so no count is too large.
TEST_F(ExportTest, ManyPointsWithoutFacesExportNoVertices) {
    // The same 70,000 points are refused in MeshChecksWarnBeforeTheRequester, where the layer has
    // triangles.
    for (int i = 0; i < 70000; ++i) P(1, float(i), 0, 0);
    ASSERT_TRUE(Export());
    EXPECT_TRUE(SaidDone());
    EXPECT_EQ(M().vertexCount, 0u);
    EXPECT_EQ(M().indexCount, 0u);
}

TEST_F(ExportTest, RequesterAsksForASaveAndCancelWritesNothing) {
    // The cancelled answer still carries a path, and the exporter has to ignore it. Cancelling is
    // no error: the result is 0 and no message appears.
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{false, dir.File("x.pmd")});
    EXPECT_EQ(host.RunCommand("PMD_Exporter"), 0);
    EXPECT_FALSE(testsupport::FileExists(dir.File("x.pmd")));
    EXPECT_TRUE(host.Messages().empty());
    ASSERT_EQ(host.Requesters().size(), 1u);
    const hostsim::RequesterRecord &r = host.Requesters()[0];
    EXPECT_EQ(r.service, "File Request 2");
    EXPECT_EQ(r.reqType, 2);
    EXPECT_EQ(r.title, Sjis(u8"Export PMD：保存先を指定"));
    EXPECT_EQ(r.fileType, "Objects");
    EXPECT_EQ(r.startBaseName, "model.pmd");
    // PathFillingTheRequestersBufferIsRefused takes its lengths from this size; if it changes,
    // those cases have to change with it.
    EXPECT_EQ(r.bufLen, 264);
}

// Both exports run in one loaded module, which has to remember the directory between the two
// commands. Two separate temporary directories make the first one's path recognisable in the
// second request.
TEST_F(ExportTest, SecondExportStartsInTheFirstOnesDirectory) {
    testsupport::TempDir other;
    ASSERT_TRUE(Export(other.File("first.pmd")));
    ASSERT_TRUE(Export(dir.File("second.pmd")));
    ASSERT_EQ(host.Requesters().size(), 2u);
    const std::string &start = host.Requesters()[1].startPath;
    EXPECT_EQ(start, other.path());
}

// Without content the file still gets a pair of bones that point at each other: "Center" at z 0
// has tip 1, and "CenterTip" at z 1 has parent 0. The other lists stay empty, and the name comes
// from layer 0.
TEST_F(ExportTest, MinimalObjectGetsDefaultBonesAndNothingElse) {
    ASSERT_TRUE(Export());
    EXPECT_TRUE(SaidDone());
    EXPECT_EQ(M().vertexCount, 0u);
    EXPECT_EQ(M().indexCount, 0u);
    EXPECT_EQ(M().surfaceCount, 0u);
    EXPECT_EQ(M().skinCount, 0u);
    EXPECT_EQ(M().ikCount, 0u);
    EXPECT_EQ(M().boneGroupCount, 0u);
    ASSERT_EQ(M().boneCount, 2u);
    const pmd::PmdBone &center = M().bones[0], &tip = M().bones[1];
    EXPECT_EQ(Field(center.name, 20), FilledName("Center", 20));
    EXPECT_EQ(testsupport::Value(center.parent), -1);
    EXPECT_EQ(testsupport::Value(center.tip), 1);
    EXPECT_EQ(testsupport::Value(center.type), 1);
    EXPECT_EQ(testsupport::Value(center.head[2]), 0.0f);
    EXPECT_EQ(Field(tip.name, 20), FilledName("CenterTip", 20));
    EXPECT_EQ(testsupport::Value(tip.parent), 0);
    EXPECT_EQ(testsupport::Value(tip.tip), 0);
    EXPECT_EQ(testsupport::Value(tip.type), 7);
    EXPECT_EQ(testsupport::Value(tip.head[2]), 1.0f);
    EXPECT_EQ(Field(H().magic, 3), "Pmd");
    EXPECT_EQ(testsupport::Value(H().version), 1.0f);
    EXPECT_EQ(Field(H().modelName, 20), FilledName("Model", 20));
    EXPECT_EQ(Field(H().comment, 256), FilledName("", 256));
}

// The field has 20 bytes including the terminator. With 18 letters, a double-byte character would
// end at byte 20, so it is dropped whole and 18 bytes remain. With 17 letters it ends at byte 19
// and stays, while the "b" after it is cut.
TEST_F(ExportTest, ModelNameIsCutAtNineteenBytesOrDefaulted) {
    struct Case {
        const char *what;
        bool named;
        std::string name;
        std::string expected;
    };
    const std::string nineteen(19, 'n'), twenty = nineteen + "X";
    const Case cases[] = {
        {"no name", false, "", Sjis(u8"名称未設定")},
        {"19 bytes", true, nineteen, nineteen},
        {"20 bytes", true, twenty, nineteen},
        // Whole characters only: half of one is no text a viewer can read.
        {"double-byte cut", true, std::string(18, 'a') + Sjis(u8"表"), std::string(18, 'a')},
        {"double-byte ends the cut", true, std::string(17, 'a') + Sjis(u8"表") + "b",
         std::string(17, 'a') + Sjis(u8"表")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The flag alone marks a layer as unnamed, so it is set together with the text for every
        // case on the same object.
        object->layers[0].hasName = c.named;
        object->layers[0].name = c.name;
        ASSERT_TRUE(Export());
        EXPECT_EQ(Field(H().modelName, 20), FilledName(c.expected, 20));
    }
}

// Escapes are resolved before the text is cut to 255 bytes. In the case with 254 letters the first
// line feed becomes byte 255 and the second is cut; cutting first would leave a lone backslash. An
// unknown escape and a backslash at the end are kept as written.
TEST_F(ExportTest, CommentComesFromTheSinglePartTag) {
    struct Case {
        const char *what;
        std::vector<std::string> parts;  // one layer-0 polygon per text
        std::string expected;            // the comment up to its terminator
    };
    const std::string plain300(300, 'c');
    const Case cases[] = {
        {"line feed escape", {"a\\nb"}, "a\nb"},
        {"tab escape", {"x\\ty"}, "x\ty"},
        {"other escape stays", {"a\\qb\\"}, "a\\qb\\"},
        {"300 bytes", {plain300}, std::string(255, 'c')},
        {"escapes count as one byte", {std::string(254, 'c') + "\\n\\n"}, std::string(254, 'c') + "\n"},
        {"two polygons", {"one", "two"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object is needed because a second polygon in layer 0 already turns the comment
        // into an empty one, as the last case shows.
        object = host.scene().NewObject("comment");
        NamedLayer(0, "Model");
        NamedLayer(3, Sjis(u8"--表情"));
        for (const std::string &text : c.parts) {
            // A polygon of one point is enough, since the part tag is all that counts here.
            hostsim::Polygon *p = object->AddPolygon(0, LWPOLTYPE_FACE, {P(0, 0, 0, 0)});
            p->tags[LWPTAG_PART] = text;
        }
        ASSERT_TRUE(Export());
        std::string expected = c.expected;
        expected += '\0';
        expected.resize(256, '\xFD');
        EXPECT_EQ(Field(H().comment, 256), expected);
    }
}

// Covers a folder that does not exist and a target that is itself a folder. The command still
// returns 0 in both, so the error message is the sign of failure.
TEST_F(ExportTest, FailedWriteShowsAnErrorAndLeavesWhatWasThere) {
    // A folder where the file should go: it cannot be replaced.
    std::filesystem::create_directory(dir.File("taken.pmd"));
    // The file inside keeps the folder from being removed as an empty one, and afterwards proves
    // that its content survived.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("taken.pmd/inside.txt"), {'k', 'e', 'e', 'p'}));
    for (const char *name : {"missing/out.pmd", "taken.pmd"}) {
        SCOPED_TRACE(name);
        host.ClearMessages();
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File(name)});
        EXPECT_EQ(host.RunCommand("PMD_Exporter"), 0);
        EXPECT_FALSE(SaidDone());
        const std::vector<hostsim::Message> errors = Messages(MessageKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, Sjis(u8"ファイルを書き込めません"));
    }
    EXPECT_FALSE(testsupport::FileExists(dir.File("missing/out.pmd")));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("taken.pmd/inside.txt")),
              (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
}

// Services are taken away one at a time and put back, since the same host serves the whole test.
// How the command ends depends on what is missing: result 2 before anything is asked, a silent
// export, or no file and no message.
TEST_F(ExportTest, MissingServicesEndTheCommand) {
    for (const char *service : {"LWM: State Query 3", "Scene Objects 4"}) {
        SCOPED_TRACE(service);
        host.RemoveService(service);
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("s.pmd")});
        EXPECT_EQ(host.RunCommand("PMD_Exporter"), 2);
        host.RestoreService(service);
        EXPECT_FALSE(testsupport::FileExists(dir.File("s.pmd")));
        // The requester never came up: its answer is still waiting.
        EXPECT_EQ(host.impl().requesterAnswers.size(), 1u);
        // A leftover answer would be taken by a later export, which would then write to the wrong
        // path, and it would upset the count of one in the next case.
        host.impl().requesterAnswers.clear();
    }
    // Without a message service the export still writes.
    host.RemoveService("Info Messages 2");
    EXPECT_TRUE(Export(dir.File("quiet.pmd")));
    host.RestoreService("Info Messages 2");

    // Without the surface services the mesh cannot be described: no file.
    Tri("surf000");
    for (const char *service : {"Texture Functions 3", "Surface Functions 2", "LW Image List 3"}) {
        SCOPED_TRACE(service);
        host.RemoveService(service);
        host.ClearMessages();
        EXPECT_FALSE(Export(dir.File("t.pmd")));
        EXPECT_TRUE(host.Messages().empty());
        host.RestoreService(service);
    }
    // Without the requester nobody names a file: nothing is written, no
    // other requester is asked.
    host.ClearMessages();
    host.RemoveService("File Request 2");
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("unasked.pmd")});
    EXPECT_EQ(host.RunCommand("PMD_Exporter"), 0);
    host.RestoreService("File Request 2");
    EXPECT_FALSE(testsupport::FileExists(dir.File("unasked.pmd")));
    EXPECT_TRUE(host.Messages().empty());
    // The answer just queued is the only one left. This also shows that the three runs without a
    // surface service did take theirs, so the requester comes up before those services prove to be
    // missing.
    EXPECT_EQ(host.impl().requesterAnswers.size(), 1u);
}

}  // namespace
}  // namespace exporttest
