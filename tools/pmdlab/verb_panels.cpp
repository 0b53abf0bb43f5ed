// pmdlab panels OUTDIR: every panel of the module as an SVG picture.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/output_file.h"
#include "tools/pmdlab/panels.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct PanelsOptions {
    std::string folder;
};

// A folder of its own for one run, removed with what it holds.
class TempFolder {
public:
    // Reports failure by leaving path_ empty, which ok() tells the caller; file system errors go
    // into the error code and are not thrown.
    TempFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::random_device random;
        // Tries up to 16 random names. create_directory returns false for a name that already
        // exists, so path_ is set only to a folder made here, and the destructor never removes one
        // that was there before.
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("pmdlab-panels-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
        }
    }
    ~TempFolder() {
        std::error_code error;
        // With an empty path there is nothing to remove. The error code form is used because an
        // exception must not leave a destructor; a folder that cannot be removed is left behind.
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would remove the
    // folder under the other.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

void Run(const PanelsOptions &options) {
    std::error_code folderError;
    // Checked before the module is loaded, as the folder is not created here. The second query
    // only chooses between the two messages.
    if (!std::filesystem::is_directory(options.folder, folderError)) {
        const bool there = std::filesystem::exists(options.folder, folderError);
        Complain("cannot write into " + options.folder + ": " + (there ? "it is not a folder" : "no such folder"));
        Fail(kExitFileError);
    }
    hostsim::Host host;
    LoadModuleOrFail(host);
    std::string error;
    // The sample the bone panels open on lives in a folder of its own for
    // the run, so nothing of the user's is touched.
    const TempFolder scratch;
    if (!scratch.ok()) {
        Complain("cannot make a temporary folder for the sample model");
        Fail(kExitFileError);
    }
    // Inside the scratch folder, so it goes away with it. That folder has to outlive
    // ShowEveryPanel, which is given the path of this file.
    const std::string sample = scratch.path() + "/sample.pmd";
    if (!WriteSampleModel(sample, &error)) {
        Complain(error);
        Fail(kExitFileError);
    }
    const std::vector<ShownPanel> panels = ShowEveryPanel(host, HostPath(sample), &error);
    // An empty list is how a failure is recognised here, with the reason in error. It counts as a
    // failed run, not as a file error.
    if (panels.empty()) {
        Complain(error);
        Fail(kExitFailed);
    }
    // One picture per panel, named after its command, so two panels with the same command would
    // share a file. A write failure stops the loop, and the pictures written before it stay in
    // place.
    for (const ShownPanel &shown : panels) {
        const std::string file = options.folder + "/" + shown.command + ".svg";
        if (!ReplaceFileWith(file, PanelSvg(shown.panel), &error)) {
            Complain(error);
            Fail(kExitFileError);
        }
        Wrote(file);
    }
}

}  // namespace

void AddPanelsVerb(CLI::App &app) {
    // The callback holds its own share, since the folder name is filled in only when the command
    // line is parsed, after this function has returned.
    auto options = std::make_shared<PanelsOptions>();
    CLI::App *verb = app.add_subcommand(
        "panels",
        "Draw every panel of the module, as it builds them in the simulated Modeler, as one SVG "
        "file each (named after the command that shows it)");
    verb->add_option("OUTDIR", options->folder, "Folder to write the pictures into (it must exist)")
        ->required();
    ReportOnce(verb, [options](bool, nlohmann::ordered_json *) {
        Run(*options);
        return kExitOk;
    });
}

}  // namespace pmdlab
