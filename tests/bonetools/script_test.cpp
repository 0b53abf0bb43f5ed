// The scripts of "pmdlab run", on the sample model written here.
#include <gtest/gtest.h>

#include <sstream>

#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/support/test_support.h"
#include "tests/support/script_session.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/script.h"

namespace bonetest {
namespace {

// Writes the sample model to a file before each test, so the scripts have something to load. Where
// a script is expected to fail, the tests pass false as the second argument of Run.
class Script : public testsupport::ScriptSession {
protected:
    void SetUp() override {
        ScriptSession::SetUp();
        // A failed ASSERT in the base class returns from that function alone. Without this check
        // the code below would go on with a session that was not set up.
        if (HasFatalFailure()) return;
        pmd::PmdHeader header{};
        pmd::PmdModel model{};
        ASSERT_TRUE(pmd::MakeSampleModel(&header, &model));
        sample_ = dir_.File("sample.pmd");
        ASSERT_EQ(pmd::PmdWriteFile(sample_.c_str(), &header, &model), 0);
        // The scripts work from the file, so the model in memory can go as soon as it is written.
        pmd::PmdFreeModel(&model);
    }
};

// Takes one session from load to export: bone 1 is deleted, Refine moves bone 2 to index 1, and
// the exported file is read back to see that the change reached it.
TEST_F(Script, LoadEditRefineAndExport) {
    const std::string exported = dir_.File("out.pmd");
    const std::string out = Run("# a whole session\n"
                                "load " + sample_ + "\n"
                                "layers 3\n"
                                "print bone \"arm IK\"\n"
                                "delete bone #1\n"
                                "run PMD_Bn_Refine\n"
                                "print bone #1\n"
                                "export " + exported + "\n");
    EXPECT_NE(out.find("loaded " + sample_), std::string::npos) << out;
    EXPECT_NE(out.find("bone 2 \"arm IK\""), std::string::npos) << out;
    EXPECT_NE(out.find("PMD_Bn_Refine -> 0"), std::string::npos) << out;
    // The skelegon that was bone 2 is bone 1 now, and says so.
    EXPECT_NE(out.find("bone 1 \"arm IK\""), std::string::npos) << out;
    EXPECT_NE(out.find("PMDX=\"0001\""), std::string::npos) << out;
    EXPECT_NE(out.find("PMD_Exporter -> 0"), std::string::npos) << out;
    // The word must not turn up anywhere in the output, so one search covers all the commands of
    // the session.
    EXPECT_EQ(out.find("contract"), std::string::npos) << out;
    ASSERT_TRUE(testsupport::FileExists(exported));
    char failed[64] = {0};
    LWObjectImport request{};
    request.filename = exported.c_str();
    request.failedBuf = failed;
    // The buffer's size travels with its pointer. The braces above leave the remaining fields of
    // the request zero.
    request.failedLen = sizeof failed;
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    ASSERT_EQ(pmd::PmdReadFile(&request, &header, &model), 0);
    // The sample's bones were 0, 1 and 2, and one was deleted before the export.
    EXPECT_EQ(model.boneCount, 2);
    pmd::PmdFreeModel(&model);
}

TEST_F(Script, PanelAnswersAndMessages) {
    // An answer is queued before the command whose panel takes it, so "answer" stands above "run".
    // The last line fails on purpose, because two layers are chosen, hence the false at the end.
    const std::string out = Run("load " + sample_ + "\n"
                                "layers 3\n"
                                "select bone センター\n"
                                "answer ok \"Bone Type=3\"\n"
                                "run PMD_Bn_Param\n"
                                "print bone センター\n"
                                "panels\n"
                                "layers 1 3\n"
                                "run PMD_Bn_Init\n",
                                false);
    // The answer reached the tag: the third number of "PMDB" is the type, now 3.
    EXPECT_NE(out.find("bone 0 \"センター\" PMDB=\"-1 1 3 0\""), std::string::npos) << out;
    EXPECT_NE(out.find("panel \"set Bone Type\" 180x80 ok"), std::string::npos) << out;
    EXPECT_NE(out.find("PopupControl \"Bone Type\" = 3"), std::string::npos) << out;
    EXPECT_NE(out.find("(ghosted)"), std::string::npos) << out;
    // The module's own text, then what it means.
    EXPECT_NE(out.find("PMD_Bn_Init -> 0\n  warning: Only for 1 Layer (exactly one foreground layer "
                       "must be chosen)\n"),
              std::string::npos)
        << out;
    // A command that showed why it did nothing fails its line.
    EXPECT_NE(err_.str().find("line 9: PMD_Bn_Init did nothing: Only for 1 Layer"), std::string::npos)
        << err_.str();
}

// A number field takes no text, whatever the control: the line fails
// naming it, and the command changes nothing.
TEST_F(Script, NumberControlsRefuseText) {
    struct Case {
        // The text after "answer ok" and the name of the control that the error must mention.
        const char *answer, *control;
    };
    const Case cases[] = {
        {"\"IK Param1=abc\"", "IK Param1"},
        {"\"IK Param2=0.5x\"", "IK Param2"},
        {"\"Bone Type=通常\"", "Bone Type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // The control's name decides both the command and the bone: the IK controls belong to
        // PMD_IK_Param and need the controller selected, the other one to PMD_Bn_Param.
        const bool ik = std::string(c.control).rfind("IK", 0) == 0;
        const std::string out = Run("load " + sample_ + "\nlayers 3\nselect bone " +
                                        (ik ? std::string("\"arm IK\"") : std::string("センター")) +
                                        "\nanswer ok " + c.answer + "\nrun " +
                                        (ik ? "PMD_IK_Param" : "PMD_Bn_Param") + "\nprint bone #0\n",
                                    false);
        EXPECT_NE(err_.str().find(std::string("line 5: the answer \"") + c.control + "\" was not taken"),
                  std::string::npos)
            << err_.str();
        EXPECT_EQ(out.find("bone 0"), std::string::npos) << out;  // the script stopped there
    }
}

// An answer that went nowhere is shown and fails the line; the script
// stops there.
TEST_F(Script, RunShowsWhatTheUserWasAskedAndAnswersThatWentNowhere) {
    // The label is "Bone Type", and the answer says "Bone type". Labels are matched with their
    // case, so the answer finds no control.
    std::string out = Run("load " + sample_ + "\n"
                          "layers 3\n"
                          "select bone #0\n"
                          "answer ok \"Bone type=5\"\n"
                          "run PMD_Bn_Param\n"
                          "panels\n",
                          false);
    EXPECT_NE(out.find("PMD_Bn_Param -> 0\n  panel \"set Bone Type\" ok\n"
                       "    answer \"Bone type\" not taken"),
              std::string::npos)
        << out;
    EXPECT_NE(err_.str().find("line 5: the answer \"Bone type\" was not taken by the panel \"set Bone Type\""),
              std::string::npos)
        << err_.str();
    // This would come from the "panels" line, which the script must not reach.
    EXPECT_EQ(out.find("panel \"set Bone Type\" 180x80"), std::string::npos) << out;

    // Refine opens no panel here, so the queued answer stays unused and the line fails, though the
    // command itself returned 0.
    out = Run("answer cancel\n"
              "run PMD_Bn_Refine\n",
              false);
    EXPECT_NE(out.find("PMD_Bn_Refine -> 0\n  note: 1 panel answer(s) still queued"), std::string::npos)
        << out;
    EXPECT_NE(err_.str().find("line 2: PMD_Bn_Refine showed no panel for 1 queued answer(s)"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(host_.PendingPanelAnswers(), 0u);  // nothing is left for a later command

    // Controls show where they sit, so unlabelled values can be told apart.
    out = Run("panels\n");
    EXPECT_NE(out.find("PopupControl \"Bone Type\" = 1 at 4,"), std::string::npos) << out;
}

// Clears the normals of two selected points and checks that the point between them keeps its own.
TEST_F(Script, PointsAndKeys) {
    Run("load " + sample_ + "\n");
    const hostsim::VMap *normals = host_.scene().Current()->FindVMap(LWVMAP_NORM, "PMDNormal");
    ASSERT_NE(normals, nullptr);
    // Layers count from 0 here and from 1 in scripts, so this is the layer that "layers 2" chooses
    // below.
    const hostsim::Layer &mesh = *host_.scene().Current()->FindLayer(1);
    ASSERT_GE(mesh.points.size(), 3u);
    // The points must have normals to begin with, or the zero counts at the end would hold without
    // the command doing anything.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(normals->values.count(mesh.points[i]), 1u) << i;
    // Return closes a panel as OK even when the answer says cancel.
    const std::string out = Run("layers 2\n"
                                "select point 0 2\n"
                                "answer cancel \"Point Normal=1\" key=13\n"
                                "run PMD_PntNorm\n");
    EXPECT_NE(out.find("PMD_PntNorm -> 0\n  panel \"PntNormal Set/Clr\" ok\n"), std::string::npos) << out;
    // Points are selected by position from 0: "select point 0 2" clears the first and the third
    // and must leave the second alone. The normals can be read through the old pointer because the
    // later script does not load again.
    EXPECT_EQ(normals->values.count(mesh.points[0]), 0u);
    EXPECT_EQ(normals->values.count(mesh.points[1]), 1u);
    EXPECT_EQ(normals->values.count(mesh.points[2]), 0u);
}

// The documentation's example: its script between "<<'END'" and "END", and
// the lines it says the run prints ("..." stands for lines left out).
TEST_F(Script, TheDocumentedExampleRunsAsDescribed) {
    // The example starts from "pmdlab sample sample.pmd".
    std::string error;
    const std::string bundled = dir_.File("bundled.pmd");
    ASSERT_TRUE(pmdlab::WriteSampleModel(bundled, &error)) << error;
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(PMD_SCRIPTS_DOC);
    // An unreadable document should fail here with its path, not further down as an empty script.
    ASSERT_FALSE(bytes.empty()) << PMD_SCRIPTS_DOC;
    std::istringstream doc(std::string(bytes.begin(), bytes.end()));
    std::string line, script;
    std::vector<std::string> printed;
    // The script's own block closes after END; the next block is the output.
    enum { Before, InScript, ClosingFence, Prose, InOutput, Done } state = Before;
    while (state != Done && std::getline(doc, line)) {
        // With CRLF line ends the '\r' would stay on the line, and the comparisons with "END" and
        // "..." would fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool fence = line.rfind("```", 0) == 0;
        // The states follow the document's order: the line that opens the script, the script up to
        // END, the fence that closes its block, text up to the next fence, then the output block
        // up to its closing fence.
        switch (state) {
        case Before:
            if (line.find("<<'END'") != std::string::npos) state = InScript;
            break;
        case InScript:
            if (line == "END") {
                state = ClosingFence;
                break;
            }
            // The example's file names are replaced by paths in the test's own directory: a line
            // ending in "sample.pmd" gets the bundled file instead. Whatever follows the name on
            // the line is cut off, so the name has to come last.
            for (const char *file : {"sample.pmd", "edited.pmd"}) {
                const std::size_t at = line.find(file);
                if (at != std::string::npos)
                    line = line.substr(0, at) + (file[0] == 's' ? bundled : dir_.File(file));
            }
            script += line + "\n";
            break;
        case ClosingFence:
            if (fence) state = Prose;
            break;
        case Prose:
            if (fence) state = InOutput;
            break;
        case InOutput:
            // A fence ends the block and with it the search, since the loop tests for Done before
            // it reads another line.
            if (fence) state = Done;
            else if (line != "...") printed.push_back(line);
            break;
        case Done: break;
        }
    }
    // If the document's layout changed, the loop above could find nothing and the checks below
    // would pass without testing anything. These two lines turn that into a failure.
    ASSERT_FALSE(script.empty());
    ASSERT_GE(printed.size(), 5u);
    const std::string out = Run(script);
    // Each documented line must appear up to its line end. The order of the lines is not checked,
    // which suits an excerpt with lines left out.
    for (const std::string &expected : printed)
        EXPECT_NE(out.find(expected + "\n"), std::string::npos) << expected << "\n---\n" << out;
    EXPECT_TRUE(testsupport::FileExists(dir_.File("edited.pmd")));
}

TEST_F(Script, LinesThatCannotRunStopTheScript) {
    struct Case {
        const char *line;
        const char *error;
    };
    const Case cases[] = {
        {"frobnicate", "line 3: unknown command frobnicate"},
        {"select bone nosuch", "line 3: no skelegon nosuch"},
        {"select polygon 99", "line 3: no polygon 99"},
        {"answer maybe", "line 3: answer ok|cancel"},
        {"print bone \"open", "line 3: unterminated quote"},
        {"run PMD_Nothing", "line 3: the module has no command PMD_Nothing"},
        {"layers 0", "line 3: layers: numbers from 1"},
    };
    for (const Case &c : cases) {
        const std::string out =
            Run("load " + sample_ + "\nlayers 3\n" + c.line + "\nprint object\n", false);
        EXPECT_NE(err_.str().find(c.error), std::string::npos) << c.line << ": " << err_.str();
        EXPECT_EQ(out.find("object "), std::string::npos) << c.line;  // nothing after it ran
    }
}

}  // namespace
}  // namespace bonetest
