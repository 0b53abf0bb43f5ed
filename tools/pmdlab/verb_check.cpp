// pmdlab check: what in a PMD file would break a viewer or surprise its
// user, for each file given.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmx_files.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

// The option fields are filled while the command line is parsed and read when the callback runs.
// An empty images string means that no second folder was given, and AsFolder passes it on as
// empty.
struct CheckOptions {
    std::vector<std::string> files;
    std::string images;
    bool json = false;
};

// A folder as a prefix for names in it.
std::string AsFolder(const std::string &folder) {
    // An empty folder must stay empty: with a slash added it would name the root folder. "Images"
    // becomes "Images/", while "Images/" and "Images\" are returned as they are, so a name can be
    // appended directly.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
    return folder + "/";
}

// The findings of a PMD file, with the texture files the loader would miss.
std::vector<PmdProblem> PmdProblems(const CheckOptions &options, const std::string &file) {
    LoadedModel loaded;
    // Everything below uses the model without another check, so this call must not return after a
    // failed read.
    ReadOrFail(loaded, file);
    std::vector<PmdProblem> problems = CheckPmd(loaded.model);
    // Split as the loader splits the path Modeler hands it.
    const std::string host = HostPath(file);
    const std::string folder = host.substr(0, platform::DirectoryPartLength(host.c_str()));
    // The file findings go behind those of the model itself, which keeps the two groups apart in
    // the report. The list looped over is a temporary of this loop, so its entries can be moved
    // from.
    for (PmdProblem &p : CheckPmdFiles(loaded.model, folder, AsFolder(options.images))) problems.push_back(std::move(p));
    return problems;
}

// Both kinds of input end up as the same list of PmdProblem, so the reporting below serves PMD and
// PMX alike. The document is written to only with --json; otherwise the findings go to std::cout.
int CheckOne(const CheckOptions &options, const std::string &file, nlohmann::ordered_json *document) {
    const std::vector<PmdProblem> problems =
        IsPmxInput(file) ? PmxProblems(file, AsFolder(options.images)) : PmdProblems(options, file);
    if (options.json) {
        // Made an array from the start, so that a file without findings gives [] and not null.
        nlohmann::ordered_json findings = nlohmann::ordered_json::array();
        for (const PmdProblem &p : problems)
            findings.push_back({{"kind", p.kind}, {"section", p.section}, {"index", p.index},
                                {"name", p.name}, {"what", p.what}});
        (*document)["problems"] = problems.size();
        (*document)["findings"] = std::move(findings);
    } else {
        for (const PmdProblem &p : problems) std::cout << FormatProblem(p) << "\n";
        if (problems.empty()) std::cout << "no problems\n";
        else std::cout << problems.size() << " problems\n";
    }
    // The status depends on the findings alone and is the same for text and JSON output.
    return problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace

void AddCheckVerb(CLI::App &app) {
    // Shared with the callback, because the options are bound to these fields here but parsed
    // after this function has returned.
    auto options = std::make_shared<CheckOptions>();
    CLI::App *verb = app.add_subcommand(
        "check",
        "List what would break a viewer or surprise its user: indices naming nothing (bones, "
        "IK chains, rigid bodies, joints), weights on bones that are not there, bone cycles, "
        "face counts that do not add up, values out of range, texture and sphere files not "
        "found, names that fill their field, bones and morphs of equal names, materials with "
        "no faces; each with its kind, index and name. Exit 1 when there are any");
    verb->add_option("FILE", options->files, "PMD files to check, each reported on its own")->required();
    verb->add_option("--images", options->images,
                     "The images folder the loader also looks in for textures (LightWave's Images)");
    verb->add_flag("--json", options->json, "Print the findings as JSON");
    verb->callback([options] {
        ReportEach(options->files, options->json,
                   [&](const std::string &file, nlohmann::ordered_json *document) {
                       return CheckOne(*options, file, document);
                   });
    });
}

}  // namespace pmdlab
