// pmdlab render IN OUT.png: the model from the front and the side, so an
// edit or an X import can be looked at without the host.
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

// The verb's settings. The size is for one view, so the picture is twice as wide as it is high.
struct RenderOptions {
    std::string input;
    std::string output;
    int size = 400;
    bool force = false;
};

void Run(const RenderOptions &options) {
    // Both paths are checked before anything is loaded or drawn, so a bad one fails early. The
    // input is passed along so that writing over it takes the force flag.
    RequireReadable(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    hostsim::Host host;
    std::string error;
    // The name decides the path taken. An object file goes straight into the scene, so the module
    // is loaded only for the other kind.
    if (IsLwoName(options.input)) {
        if (!hostsim::LoadLwo2(host.scene(), options.input, &error)) {
            Complain("cannot read " + options.input + ": " + error);
            Fail(kExitFileError);
        }
    } else {
        // A PMD file as the module's loader lays it out in Modeler.
        LoadModuleOrFail(host);
        const hostsim::ImportOutcome imported = host.ImportObject(HostPath(options.input));
        // A good result code is not enough: the scene must also hold a current object, because it
        // is dereferenced below.
        if (imported.result != LWOBJIM_OK || !host.scene().Current()) {
            Complain("cannot read " + options.input + ": " + ImportFailure(imported));
            Fail(kExitFileError);
        }
    }
    const DrawnModel model = ModelOf(*host.scene().Current());
    // The picture is encoded in memory first. An empty string means the encoding failed, and the
    // run then ends before the output file is touched.
    const std::string png = EncodePng(Render(model, options.size));
    if (png.empty()) {
        Complain("cannot encode the picture of " + options.input);
        Fail(kExitFailed);
    }
    if (!ReplaceFileWith(options.output, png, &error)) {
        Complain(error);
        Fail(kExitFileError);
    }
    // The two views stand side by side, so the default size of 400 is reported as 800 x 400.
    Note("wrote " + options.output + " (" + std::to_string(2 * options.size) + " x " +
         std::to_string(options.size) + "): " + std::to_string(model.triangles.size()) +
         " triangles, " + std::to_string(model.bones.size()) + " bones");
}

}  // namespace

void AddRenderVerb(CLI::App &app) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App *verb = app.add_subcommand(
        "render",
        "Draw a .pmd or .lwo model as a PNG picture: the front view on the left, the right side "
        "on the right; flat-shaded triangles, bones as lines from head (a square) to tip, IK "
        "controllers and goals in orange");
    verb->add_option("IN", options->input, "Model to draw: .pmd, or .lwo (an object file, say of an X import)")
        ->required();
    verb->add_option("OUT", options->output, "PNG file to write")->required();
    // With at most 4096 for each view the picture is no larger than 8192 x 4096, and doubling the
    // size cannot overflow an int.
    verb->add_option("--size", options->size, "Height of the picture and width of each view, in pixels")
        ->check(CLI::Range(32, 4096));
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    verb->callback([options] { Run(*options); });
}

}  // namespace pmdlab
