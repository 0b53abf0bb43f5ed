// pmdlab render IN OUT.png: the model from the front and the side, so an
// edit or an X import can be looked at without the host.
#include <map>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "hostsim/lwo2.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/output_file.h"
#include "tools/pmdlab/render.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct RenderOptions {
    std::string input;
    std::string output;
    // In pixels. The range check on --size keeps a given value between 32 and kMaxViewSize before
    // Run sees it.
    int size = 400;
    std::string view;  // empty: front and side
    bool force = false;
};

// The keys must match the names that the --view check in AddRenderVerb accepts. Run looks the name
// up with at(), which throws for a key that is missing here.
const std::map<std::string, ViewKind> &ViewNames() {
    static const std::map<std::string, ViewKind> names = {
        {"front", ViewKind::Front}, {"side", ViewKind::Side}, {"top", ViewKind::Top},
        {"three-quarter", ViewKind::ThreeQuarter}};
    return names;
}

// The object the file holds, current in host's scene; fails saying why.
void LoadModel(hostsim::Host &host, const std::string &input) {
    std::string error;
    // The file's name alone picks the reader. A LightWave object goes straight into the scene, so
    // this branch returns without loading the module.
    if (IsLwoName(input)) {
        if (!hostsim::LoadLwo2(host.scene(), input, &error)) {
            Complain("cannot read " + input + ": " + error);
            Fail(kExitFileError);
        }
        return;
    }
    // A PMD file as the module's loader lays it out in Modeler.
    LoadModuleOrFail(host);
    // Both conditions matter: an import can report success and still leave no current object, and
    // Run dereferences Current() without a test of its own.
    const hostsim::ImportOutcome imported = host.ImportObject(HostPath(input));
    if (imported.result != LWOBJIM_OK || !host.scene().Current()) {
        Complain("cannot read " + input + ": " + ImportFailure(imported));
        Fail(kExitFileError);
    }
}

// Checks the paths first, so a bad argument ends the run before a host exists or anything is
// drawn. After that come loading, drawing, encoding and writing, each relying on the step before
// it. Failures leave through Fail, and the code after each such call counts on it not returning.
void Run(const RenderOptions &options, nlohmann::ordered_json *document) {
    RequireReadable(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    RequireExtension("render", options.output, {".png"}, "PNG pictures");
    hostsim::Host host;
    LoadModel(host, options.input);
    const DrawnModel model = ModelOf(*host.scene().Current());
    // A texture that cannot be decoded earns a note but does not stop the run.
    for (const std::string &path : model.unreadTextures)
        Note("cannot decode the texture " + path + "; its faces show their surface colour");
    // The order chosen here is the order Render receives and the order of the labels in the
    // document. Without --view the list is front, side; with --view top it holds Top alone.
    const std::vector<ViewKind> views =
        options.view.empty() ? std::vector<ViewKind>{ViewKind::Front, ViewKind::Side}
                             : std::vector<ViewKind>{ViewNames().at(options.view)};
    const Picture picture = Render(model, options.size, views);
    const std::string png = EncodePng(picture);
    // EncodePng has no error text to pass on; an empty result is its sign of failure. Testing it
    // before the write keeps an existing OUT from being replaced by nothing.
    if (png.empty()) {
        Complain("cannot encode the picture of " + options.input);
        Fail(kExitFailed);
    }
    std::string error;
    if (!ReplaceFileWith(options.output, png, &error)) {
        Complain(error);
        Fail(kExitFileError);
    }
    Wrote(options.output, " (" + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                              "): " + std::to_string(model.triangles.size()) + " triangles, " +
                              std::to_string(model.bones.size()) + " bones");
    nlohmann::ordered_json shown = nlohmann::ordered_json::array();
    for (ViewKind view : views) shown.push_back(ViewLabel(view));
    (*document)["input"] = options.input;
    (*document)["picture"] = {{"file", options.output},   {"width", picture.width},
                              {"height", picture.height}, {"views", shown},
                              {"triangles", model.triangles.size()}, {"bones", model.bones.size()},
                              {"textures", model.textures.size()}, {"unfinished", picture.cut}};
    // Tested last on purpose: by now the partial picture is on disk and the document carries its
    // figures with "unfinished" set. The run still ends with kExitFailed, so a script can tell a
    // cut picture from a whole one.
    if (picture.cut) {
        Complain("the picture is unfinished: drawing stopped after " + std::to_string(picture.drawn) +
                 " of " + std::to_string(picture.asked) +
                 " triangles, at the work limit (large triangles at a large --size; try a smaller one)");
        Fail(kExitFailed);
    }
}

}  // namespace

void AddRenderVerb(CLI::App &app) {
    // Parsing happens after this function has returned, and CLI11 writes through references to
    // these members. The copy of the pointer in the lambda below keeps them alive until then.
    auto options = std::make_shared<RenderOptions>();
    CLI::App *verb = app.add_subcommand(
        "render",
        "Draw a .pmd or .lwo model as a PNG picture: the front view on the left, the right side "
        "on the right (or one --view); faces in their material colours and textures, lit from "
        "the eye; bones over them as lines from head (a square) to tip in Modeler's colours "
        "(IK controllers blue, chain members orange), with a legend");
    verb->add_option("IN", options->input, "Model to draw: .pmd, or .lwo (an object file, say of an X import)")
        ->required();
    verb->add_option("OUT", options->output, "PNG file to write (its name ends in .png)")->required();
    verb->add_option("--size", options->size, "Height of the picture and width of each view, in pixels")
        ->check(CLI::Range(32, kMaxViewSize));
    // A view added to this list needs an entry in ViewNames too.
    verb->add_option("--view", options->view, "One view instead of front and side: front, side, top or three-quarter")
        ->check(CLI::IsMember({"front", "side", "top", "three-quarter"}));
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    ReportOnce(verb, [options](bool, nlohmann::ordered_json *document) {
        Run(*options, document);
        return kExitOk;
    });
}

}  // namespace pmdlab
