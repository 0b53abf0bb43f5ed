#include "tools/pmdlab/x_convert.h"

#include <algorithm>
#include <cctype>
#include <sstream>


#include "platform/files.h"
#include "platform/sjis.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/script.h"

namespace pmdlab {
namespace {

// The morph header layer's name as a script writes it (UTF-8): "--表情".
const char kMorphHeader[] = "--\xe8\xa1\xa8\xe6\x83\x85";

// A word for a script line: quoted, with quotes and backslashes escaped.
std::string Word(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The file's name without its folder and extension, as the model name; one
// Shift-JIS cannot hold gives way to "model".
std::string ModelName(const std::string &path) {
    const std::string host = HostPath(path);  // split as Modeler's paths split
    std::string name = host.substr(platform::DirectoryPartLength(host.c_str()));
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty() || platform::Utf8ToSjis(name).empty()) return "model";
    return name;
}

void Turn(hostsim::Object &object, const XConvertOptions &options) {
    for (auto &entry : object.layers)
        for (hostsim::Point *point : entry.second.points) {
            float *p = point->pos;
            if (options.upAxis == 'z') {
                const float x = p[0], y = p[1], z = p[2];
                p[0] = -x, p[1] = z, p[2] = y;
            }
            for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(p[k] * options.scale);
        }
}

// After the split into triangles, so each keeps its corners.
void FlipFaces(hostsim::Object &object) {
    for (auto &entry : object.layers)
        for (hostsim::Polygon *polygon : entry.second.polygons)
            if (polygon->type == LWPOLTYPE_FACE) std::reverse(polygon->points.begin(), polygon->points.end());
}

}  // namespace

bool IsXName(const std::string &name) {
    return name.size() > 2 && name[name.size() - 2] == '.' &&
           std::tolower(static_cast<unsigned char>(name.back())) == 'x';
}

bool ConvertX(hostsim::Host &host, const std::string &in, const std::string &out,
              const XConvertOptions &options, std::string *error, std::string *notes, bool *writeFailed) {
    *writeFailed = false;
    ScriptRunner runner(host);
    runner.SetForce(true);  // the verb has checked its output already
    std::ostringstream said;
    std::string why;
    auto step = [&](const std::string &line) {
        if (runner.RunLine(line, said, &why)) return true;
        *error = why;
        return false;
    };
    if (!step("file " + Word(in)) || !step("answer ok") || !step("run PMD_X_Loader")) {
        *error = "cannot read " + in + ": " + why;
        return false;
    }
    hostsim::Object *object = host.scene().Current();
    if (!object) {
        *error = "cannot read " + in + ": the X loader made no object";
        return false;
    }
    Turn(*object, options);
    // The layout of a PMD model, as the recipe in the README builds it.
    if (!step("move 1 2") || !step("rename 1 " + Word(ModelName(in))) || !step("point 1 0 0 0") ||
        !step("point 4 0 0 0") || !step("rename 4 " + std::string(kMorphHeader)) || !step("layers 2") || !step("triple"))
        return false;
    if (options.flipFaces) FlipFaces(*object);
    if (IsLwoName(out)) return SaveObjectFile(host.scene(), *object, out, error) || (*writeFailed = true, false);
    host.ClearMessages();
    const ExportReport report = ExportCurrentObject(host, HostPath(out));
    if (!report.done) {
        *error = ExportFailure(report, out, 0);
        *writeFailed = report.writeFailed;
        return false;
    }
    if (notes) *notes = report.notes;
    return true;
}

}  // namespace pmdlab
