/*
 * Runs a line-based script against a simulated host. Run reads bounded lines and RunLine splits
 * each into words and acts on the first: some edit or print the scene directly, some queue answers
 * for panels and file requesters, and others start a module command through RunCommand. That one
 * judges success from the messages, panels and requesters the host recorded meanwhile. Answers
 * must be queued before the command that uses them, and pendingFiles_ mirrors the host's queue of
 * file answers in script spelling. The first failing line ends the script.
 */
#include "tools/pmdlab/script.h"

#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "hostsim/lwo2.h"
#include "objconv/bone_tags.h"
#include "platform/sjis.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/glosses.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/suggest.h"

namespace pmdlab {
namespace {

using hostsim::ControlValue;
using hostsim::Object;
using hostsim::Point;
using hostsim::Polygon;

// Words separated by blanks (a line starting with '#' has none); "double quotes" keep blanks, \" and \\ escape.
bool Split(const std::string &line, std::vector<std::string> *words, std::string *error) {
    words->clear();
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Only a '#' that opens the line starts a comment. Further on it is an ordinary character,
    // which "select bone #2" needs.
    if (i < line.size() && line[i] == '#') return true;  // a comment line
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        while (i < line.size()) {
            const char c = line[i];
            // Quotes may open and close within a word, so Name="left arm" is one word without the
            // quotes, and "" gives an empty word.
            if (quoted) {
                // A backslash escapes only inside quotes, where the next character is taken as it
                // is, whatever it is. Outside quotes it is ordinary text, so an unquoted path
                // keeps its backslashes.
                if (c == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (c == '"') quoted = false;
                else word += c;
                ++i;
                continue;
            }
            // The blank is left for the outer loop to skip. A carriage return counts as one, so
            // scripts with CR LF line ends read the same.
            if (c == ' ' || c == '\t' || c == '\r') break;
            if (c == '"') quoted = true;
            else word += c;
            ++i;
        }
        if (quoted) {
            *error = "unterminated quote";
            return false;
        }
        words->push_back(word);
    }
    return true;
}

// What the host's fields hold: the major version in 4 bits and the build
// in 12 of "Product Info", key codes in 16 bits. Layers as Modeler numbers
// them, far beyond any object, and never near where int arithmetic ends.
constexpr long long kMaxMajor = 15;
constexpr long long kMaxBuild = 4095;
constexpr long long kMaxKey = 0xFFFF;
constexpr long long kMaxLayer = 65536;

// Ends an error message about a bad index: for a count of 3, "numbered 0 to 2". Zero is handled
// apart because count - 1 would wrap around.
std::string Among(std::size_t count) {
    return count == 0 ? " (there are none)" : " (they are numbered 0 to " + std::to_string(count - 1) + ")";
}

// Script texts are UTF-8; the host speaks Shift-JIS.
std::string ToHost(const std::string &utf8) {
    if (utf8.empty()) return utf8;
    std::string sjis = platform::Utf8ToSjis(utf8);
    // An empty result for a text that was not empty is taken as a failed conversion, and the text
    // goes on unchanged.
    return sjis.empty() ? utf8 : sjis;
}
std::string FromHost(const std::string &sjis) { return platform::SjisToUtf8(sjis); }

// A decimal integer from min to max: digits with an optional minus sign,
// nothing else. Never overflows, however many digits the text has.
bool ParseInteger(const std::string &text, long long min, long long max, long long *value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (i >= text.size()) return false;
    // Collected without its sign and unsigned, so the most negative value fits as well.
    unsigned long long magnitude = 0;
    // The largest magnitude the sign allows. Negating after the cast to unsigned is defined even
    // for the smallest long long; a min of INT_MIN gives 2147483648.
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(min)
                                              : static_cast<unsigned long long>(max);
    // A sign the range has no room for is refused here, so "-0" fails where min is 0.
    if ((negative && min >= 0) || (!negative && max < 0)) return false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Compares before multiplying. With a limit of 65535, the digits 6553 followed by 6 are
        // refused because (65535 - 6) / 10 is 6552, so 65536 is not formed.
        if (magnitude > (limit - digit) / 10) return false;  // beyond the range
        magnitude = magnitude * 10 + digit;
    }
    *value = negative ? -static_cast<long long>(magnitude - 1) - 1 : static_cast<long long>(magnitude);
    // The loop only watches the magnitude; the near end of the range is checked here, such as 0
    // where layers start at 1.
    return *value >= min && *value <= max;
}

// Only digits and a sign: the text means a number, in range or not.
bool LooksInteger(const std::string &text) {
    // A lone "-" keeps i at 0 and fails on the sign itself.
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// A control value: an integer in the range of a panel's integers, a finite
// decimal number, or else a text.
bool ParseValue(const std::string &text, ControlValue *value, std::string *error) {
    long long i = 0;
    if (LooksInteger(text)) {
        // Anything that looks like an integer must fit one. Without this branch 3000000000 would
        // slip through as a decimal number instead of being reported.
        if (!ParseInteger(text, INT_MIN, INT_MAX, &i)) {
            *error = "answer: " + text + " lies outside what a panel holds (" +
                     std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")";
            return false;
        }
        *value = ControlValue::OfInt(static_cast<int>(i));
        return true;
    }
    char *end = nullptr;
    const double f = std::strtod(text.c_str(), &end);
    // The whole text must be used up and end in a digit or a point. So "1.5" and "2." are numbers,
    // while "inf" and "nan", which strtod accepts, stay texts.
    const bool number = !text.empty() && end && *end == '\0' &&
                        (std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.');
    // Reached by texts such as 1e999, which strtod turns into infinity.
    if (number && !std::isfinite(f)) {
        *error = "answer: " + text + " is too large a number";
        return false;
    }
    *value = number ? ControlValue::OfFloat(f) : ControlValue::OfText(ToHost(text));
    return true;
}

std::string TagName(LWID type) {
    std::string name;
    // Takes the four characters from the highest byte down: 0x50544147 reads "PTAG".
    for (int shift = 24; shift >= 0; shift -= 8) name += static_cast<char>((type >> shift) & 0xFF);
    return name;
}

// Expects text in the host's encoding, as the host's records hold it. A word from the script is
// already UTF-8 and should not go through here.
std::string Quote(const std::string &text) { return "\"" + FromHost(text) + "\""; }

}  // namespace

namespace {

// The next line, without its line feed, held to at most max bytes: false at
// the end of the script, and *tooLong set for a line that goes on beyond.
bool ReadLine(std::istream &in, std::size_t max, std::string *line, bool *tooLong) {
    line->clear();
    *tooLong = false;
    // Reads the buffer directly, so the stream's own state flags do not show the end of the
    // script; the return value does.
    std::streambuf *buffer = in.rdbuf();
    if (!buffer) return false;
    for (;;) {
        const int c = buffer->sbumpc();
        // A last line without a line feed still counts as a line; only an empty rest ends the
        // script.
        if (c == std::char_traits<char>::eof()) return !line->empty();
        // Tested before the length, so a line of exactly max bytes followed by its line feed is
        // accepted.
        if (c == '\n') return true;
        // The rest of the long line stays unread. The caller has to stop at this point, or the
        // remainder would be taken for a new line.
        if (line->size() == max) {
            *tooLong = true;
            return true;
        }
        line->push_back(static_cast<char>(c));
    }
}

}  // namespace

// Lines take effect one after another, and nothing is undone when a later one fails. Blank and
// comment lines count too, so the reported number matches a text editor's.
bool ScriptRunner::Run(std::istream &script, std::ostream &out, std::ostream &err) {
    std::string line;
    bool tooLong = false;
    for (long number = 1; ReadLine(script, kMaxLineLength, &line, &tooLong); ++number) {
        std::string error;
        if (tooLong)
            error = "longer than " + std::to_string(kMaxLineLength) + " bytes (is the script a text file?)";
        else if (line.find('\0') != std::string::npos)
            error = "holds a NUL byte (is the script a text file?)";
        else if (RunLine(line, out, &error))
            continue;
        // Flushed first, so that what the script printed appears before the error when both
        // streams end in the same place.
        out.flush();
        err << "line " << number << ": " << error << "\n";
        return false;
    }
    return true;
}

// Checked before anything is written. The problem text is worded to follow "it", and an empty one
// means the path may be used.
bool ScriptRunner::MayWrite(const std::string &path, std::string *error) const {
    const std::string problem = OutputProblem(path, inputs_, force_);
    if (problem.empty()) return true;
    *error = "will not write " + path + ": it " + problem;
    return false;
}

// Runs a command and prints what the user saw; false with the reason when
// it failed. exportPath is the file it was asked to write, if any.
bool ScriptRunner::RunCommand(const std::string &command, const std::string &exportPath,
                              std::ostream &out, std::string *error) {
    // The host's records pile up over the script. Remembering their sizes lets the code below look
    // only at what this command added.
    const std::size_t before = host_.Messages().size();
    const std::size_t panelsBefore = host_.Panels().size();
    const std::size_t requestersBefore = host_.Requesters().size();
    const std::size_t filesBefore = host_.PendingRequesterAnswers();
    const int result = host_.RunCommand(command);
    // A negative result means the command was not found, so there is nothing to report and the
    // known names are searched for a likely spelling.
    if (result < 0) {
        std::vector<std::string> servers;
        for (const hostsim::ServerInfo &server : host_.Servers()) servers.push_back(server.name);
        *error = "the module has no command " + command + DidYouMean(command, servers);
        return false;
    }
    out << command << " -> " << result << "\n";
    // Answers taken leave the front of the queue; what is left is the rest.
    const std::size_t filesTaken = filesBefore - std::min(filesBefore, host_.PendingRequesterAnswers());
    pendingFiles_.erase(pendingFiles_.begin(),
                        pendingFiles_.begin() + static_cast<std::ptrdiff_t>(std::min(filesTaken, pendingFiles_.size())));
    // Reasons are collected rather than returned at once, so the whole report is printed first.
    // Only the front one becomes the error.
    std::vector<std::string> failures;
    bool done = false, writeFailed = false;
    // What the module said apart from the exporter's success message, kept to explain an export
    // that wrote nothing.
    std::vector<std::string> said;
    for (std::size_t k = before; k < host_.Messages().size(); ++k) {
        const hostsim::Message &m = host_.Messages()[k];
        const char *kind = m.kind == hostsim::MessageKind::Info    ? "info"
                           : m.kind == hostsim::MessageKind::Error ? "error"
                                                                   : "warning";
        out << "  " << kind << ": " << MessageLine(m.text, m.hasSecond, m.second) << "\n";
        if (m.kind == hostsim::MessageKind::Error)
            failures.push_back(command + " showed an error: " + MessageLine(m.text, m.hasSecond, m.second));
        // Every warning the module shows ends the command without its work.
        if (m.kind == hostsim::MessageKind::Warning)
            failures.push_back(command + " did nothing: " + MessageLine(m.text, m.hasSecond, m.second));
        // The success message is the evidence that a file was written; a zero result alone is not
        // enough for an exporter.
        if (IsExporterDone(m, nullptr))
            done = true;
        else
            said.push_back(std::string(kind) + ": " + MessageLine(m.text, m.hasSecond, m.second));
        writeFailed |= m.kind == hostsim::MessageKind::Error && m.text == kExporterWriteFailed;
    }
    // What the user was asked, and answers that went nowhere: a label
    // the panel does not have is otherwise easy to miss.
    bool fileAnswered = false;
    for (std::size_t k = requestersBefore; k < host_.Requesters().size(); ++k) {
        const hostsim::RequesterRecord &r = host_.Requesters()[k];
        // Remembers whether any requester was answered and not cancelled. A cancelled export that
        // writes nothing is no failure by itself.
        fileAnswered |= r.result != 0;
        out << "  file requester " << Quote(r.title) << (r.result ? " answered" : " cancelled") << "\n";
    }
    for (std::size_t k = panelsBefore; k < host_.Panels().size(); ++k) {
        const hostsim::PanelRecord &p = host_.Panels()[k];
        out << "  panel " << Quote(p.title) << (p.result ? " ok" : " cancel") << "\n";
        for (const std::string &label : p.ignoredAnswers) {
            out << "    answer " << Quote(label)
                << " not taken: no such control, or it is ghosted, read-only, out of range or not a number\n";
            failures.push_back("the answer " + Quote(label) + " was not taken by the panel " + Quote(p.title));
        }
    }
    // An answer left over was meant for a panel that did not open, so the command did not take the
    // course the script expected.
    if (host_.PendingPanelAnswers() > 0) {
        out << "  note: " << host_.PendingPanelAnswers() << " panel answer(s) still queued\n";
        failures.push_back(command + " showed no panel for " + std::to_string(host_.PendingPanelAnswers()) +
                           " queued answer(s)");
    }
    if (host_.PendingRequesterAnswers() > 0) {
        out << "  note: " << host_.PendingRequesterAnswers() << " file answer(s) still queued\n";
        failures.push_back(command + " showed no file requester for " +
                           std::to_string(host_.PendingRequesterAnswers()) + " queued file answer(s)");
    }
    for (const std::string &v : host_.ContractViolations()) {
        out << "  contract: " << v << "\n";
        failures.push_back(command + " broke the host contract: " + v);
    }
    // Cleared once reported, so the next command is not blamed for them.
    host_.ClearContractViolations();
    // The exporter was asked to write when its requester was answered.
    if ((command == "PMD_Exporter" || command == "PMX_Exporter") && (fileAnswered || !exportPath.empty()) && !done) {
        std::string why = command + " wrote nothing" + (exportPath.empty() ? std::string() : " to " + exportPath);
        // With a known path the file itself is asked for the cause; otherwise the module's own
        // messages are quoted, joined by semicolons.
        if (writeFailed && !exportPath.empty()) {
            why += ": " + WriteProblem(exportPath, 0, 0);
        } else if (!said.empty()) {
            std::string all;
            for (const std::string &s : said) all += (all.empty() ? "" : "; ") + s;
            why += " (" + all + ")";
        }
        // Goes to the front, because the missing file matters more than the single messages
        // gathered before.
        failures.insert(failures.begin(), why);
    }
    // Inserted last and at the front, so a nonzero result becomes the error even when other
    // reasons exist.
    if (result != 0) failures.insert(failures.begin(), command + " returned " + std::to_string(result));
    // Nothing stays queued for a later command once this one has failed.
    if (!failures.empty()) {
        host_.ClearQueuedAnswers();
        pendingFiles_.clear();
        *error = failures.front();
        return false;
    }
    return true;
}

// Handles one line, and false comes with the reason in *error. Each verb checks its words before
// it changes anything that depends on them, so a mistyped line mostly leaves the scene as it was.
bool ScriptRunner::RunLine(const std::string &line, std::ostream &out, std::string *error) {
    std::vector<std::string> w;
    if (!Split(line, &w, error)) return false;
    if (w.empty()) return true;
    const std::string &verb = w[0];
    hostsim::Scene &scene = host_.scene();
    // Fetched anew for each line, since a load or a module command may change which object is
    // current. It can be null, so verbs that touch the object call needObject first.
    Object *object = scene.Current();

    auto fail = [&](const std::string &text) {
        *error = text;
        return false;
    };
    auto needObject = [&]() {
        if (object) return true;
        *error = "no object: load one first";
        return false;
    };
    // Polygons of the foreground layers in scan order, layer by layer.
    auto foregroundPolygons = [&]() {
        // Built afresh on each call and returned as a separate list, so callers may change the
        // layers while walking it. The position in this list is the number a script uses for a
        // polygon.
        std::vector<Polygon *> all;
        for (int layer : scene.foreground) {
            const hostsim::Layer *l = object->FindLayer(layer);
            if (l) all.insert(all.end(), l->polygons.begin(), l->polygons.end());
        }
        return all;
    };
    // Skelegons have their own numbering: with a face followed by two skelegons, "polygon 1" and
    // "bone #0" are the same one.
    auto skelegons = [&]() {
        std::vector<Polygon *> bones;
        for (Polygon *p : foregroundPolygons())
            if (p->type == LWPOLTYPE_BONE) bones.push_back(p);
        return bones;
    };
    // "#N" is a bone index, anything else a skelegon name.
    auto findBone = [&](const std::string &word, int *index) -> Polygon * {
        const std::vector<Polygon *> bones = skelegons();
        // A single "#" is treated as a name, since no number follows it.
        if (word.size() > 1 && word[0] == '#') {
            long long n = -1;
            if (bones.empty() || !ParseInteger(word.substr(1), 0, static_cast<long long>(bones.size()) - 1, &n))
                return nullptr;
            *index = static_cast<int>(n);
            return bones[static_cast<std::size_t>(n)];
        }
        // Tags hold the host's encoding, so the script's word is converted before comparing. When
        // several skelegons share a name, the first one in scan order is found.
        const std::string name = ToHost(word);
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const std::string *tag = bones[i]->Tag(pmd::kTagBONE);
            if (tag && *tag == name) {
                *index = static_cast<int>(i);
                return bones[i];
            }
        }
        return nullptr;
    };
    // The polygons or skelegons a "select" or "delete" line names.
    auto targets = [&](std::vector<Polygon *> *polygons, std::vector<Point *> *points) {
        // Looks up every word after the kind before the caller acts, so one bad number or name
        // leaves all the others untouched as well.
        if (w.size() < 3) return fail(verb + ": say what, and which");
        const std::string &kind = w[1];
        if (kind == "polygon") {
            const std::vector<Polygon *> all = foregroundPolygons();
            for (std::size_t k = 2; k < w.size(); ++k) {
                long long n = -1;
                // The empty case is tested first, as size - 1 would give a range that ends at -1.
                if (all.empty() || !ParseInteger(w[k], 0, static_cast<long long>(all.size()) - 1, &n))
                    return fail("no polygon " + w[k] + " in the foreground layers" + Among(all.size()));
                polygons->push_back(all[static_cast<std::size_t>(n)]);
            }
            return true;
        }
        if (kind == "bone") {
            for (std::size_t k = 2; k < w.size(); ++k) {
                int index = 0;
                Polygon *p = findBone(w[k], &index);
                if (!p) return fail("no skelegon " + w[k] + " in the foreground layers");
                polygons->push_back(p);
            }
            return true;
        }
        // The "delete" verb passes null for points, so "delete point" ends as an unknown kind.
        if (kind == "point" && points) {
            std::vector<Point *> all;
            for (int layer : scene.foreground) {
                const hostsim::Layer *l = object->FindLayer(layer);
                if (l) all.insert(all.end(), l->points.begin(), l->points.end());
            }
            for (std::size_t k = 2; k < w.size(); ++k) {
                long long n = -1;
                if (all.empty() || !ParseInteger(w[k], 0, static_cast<long long>(all.size()) - 1, &n))
                    return fail("no point " + w[k] + " in the foreground layers" + Among(all.size()));
                points->push_back(all[static_cast<std::size_t>(n)]);
            }
            return true;
        }
        return fail(verb + ": unknown kind " + kind);
    };
    auto printBone = [&](const Polygon *p, int index) {
        const std::string *name = p->Tag(pmd::kTagBONE);
        out << "bone " << index << " " << Quote(name ? *name : "") << (p->selected ? " selected" : "");
        // Tags a skelegon lacks are left out of the line instead of being shown as empty.
        for (LWID type : {pmd::kTagPMDB, pmd::kTagPMDK, pmd::kTagPMDI, pmd::kTagPMDX, pmd::kTagCOLR}) {
            const std::string *text = p->Tag(type);
            if (text) out << " " << TagName(type) << "=" << Quote(*text);
        }
        out << "\n";
    };

    if (verb == "load") {
        if (w.size() != 2) return fail("load FILE");
        const std::string problem = ReadProblem(w[1]);
        if (!problem.empty()) return fail("cannot read " + w[1] + ": " + problem);
        // Noted before loading, so that MayWrite can compare later output paths with the files the
        // script reads.
        inputs_.push_back(w[1]);
        // An LWO file is read straight into the scene; other files go through the module's
        // importers and need a path in the host's form.
        if (IsLwoName(w[1])) {
            std::string why;
            if (!hostsim::LoadLwo2(scene, w[1], &why)) return fail(why);
            out << "loaded " << w[1] << "\n";
            return true;
        }
        const hostsim::ImportOutcome outcome = host_.ImportObject(HostPath(w[1]));
        if (outcome.result != LWOBJIM_OK) return fail("cannot read " + w[1] + ": " + ImportFailure(outcome));
        out << "loaded " << w[1] << "\n";
        return true;
    }
    if (verb == "save") {
        if (w.size() != 2 || !IsLwoName(w[1])) return fail("save FILE.lwo (a PMD file: export FILE.pmd)");
        // Both calls set the error themselves, which is why this returns plain false instead of
        // going through fail.
        if (!needObject() || !MayWrite(w[1], error)) return false;
        std::string why;
        if (!SaveObjectFile(scene, *object, w[1], &why)) return fail(why);
        out << "saved " << w[1] << "\n";
        // The callback is optional and is told about the file only after it was written.
        if (wrote_) wrote_(w[1]);
        return true;
    }
    if (verb == "version") {
        // The build is optional: "version 9" gives build 2000.
        long long major = 0, build = 2000;
        if (w.size() < 2 || w.size() > 3 || !ParseInteger(w[1], 1, kMaxMajor, &major) ||
            (w.size() == 3 && !ParseInteger(w[2], 0, kMaxBuild, &build)))
            return fail("version MAJOR [BUILD]: a major version from 1 to " + std::to_string(kMaxMajor) +
                        ", a build from 0 to " + std::to_string(kMaxBuild));
        host_.SetHostVersion(static_cast<int>(major), static_cast<int>(build));
        return true;
    }
    if (verb == "layers") {
        if (!needObject()) return false;
        std::set<int> layers;
        for (std::size_t k = 1; k < w.size(); ++k) {
            long long n = 0;
            if (!ParseInteger(w[k], 1, kMaxLayer, &n))
                return fail("layers: numbers from 1 to " + std::to_string(kMaxLayer) +
                            ", as Modeler shows them, not " + w[k]);
            // Scripts count layers from 1 and the scene from 0, so "layers 1 3" stores 0 and 2. A
            // number given twice is kept once.
            layers.insert(static_cast<int>(n - 1));
        }
        // Replaces the old choice as a whole, and only after each number was accepted. Without
        // numbers no layer is in the foreground, and lookups by number or name then find nothing.
        scene.foreground = layers;
        return true;
    }
    if (verb == "select" || verb == "deselect") {
        if (!needObject()) return false;
        const bool on = verb == "select";
        // Clears the selection in the layers of the whole object, not just the foreground, and
        // does the same for "deselect none".
        if (w.size() == 2 && w[1] == "none") {
            for (auto &entry : object->layers) {
                for (Polygon *p : entry.second.polygons) p->selected = false;
                for (Point *p : entry.second.points) p->selected = false;
            }
            return true;
        }
        std::vector<Polygon *> polygons;
        std::vector<Point *> points;
        if (!targets(&polygons, &points)) return false;
        // Changes only what was named; a "select" adds to the existing selection instead of
        // replacing it.
        for (Polygon *p : polygons) p->selected = on;
        for (Point *p : points) p->selected = on;
        return true;
    }
    if (verb == "delete") {
        if (!needObject()) return false;
        std::vector<Polygon *> polygons;
        if (!targets(&polygons, nullptr)) return false;
        // The pointers were gathered beforehand, so "delete polygon 0 1" removes the two that had
        // these numbers when the line began, not one that moved up in between.
        for (Polygon *p : polygons) object->RemovePolygon(p);
        return true;
    }
    if (verb == "answer") {
        if (w.size() < 2 || (w[1] != "ok" && w[1] != "cancel")) return fail("answer ok|cancel [LABEL=VALUE] [key=CODE]");
        hostsim::PanelAnswer answer;
        answer.ok = w[1] == "ok";
        for (std::size_t k = 2; k < w.size(); ++k) {
            // Splits at the first '=', so a value may contain more of them: "A=b=c" gives the
            // label A and the value b=c. A label cannot be empty, but a value can, and is then an
            // empty text.
            const std::size_t eq = w[k].find('=');
            if (eq == std::string::npos || eq == 0) return fail("answer: LABEL=VALUE expected, not " + w[k]);
            const std::string label = w[k].substr(0, eq), value = w[k].substr(eq + 1);
            // The name "key" is reserved for key codes, which are kept in the order given. A
            // control labelled exactly "key" cannot be set from a script.
            if (label == "key") {
                long long code = 0;
                if (!ParseInteger(value, 0, kMaxKey, &code))
                    return fail("answer: key=CODE takes a key code from 0 to " + std::to_string(kMaxKey));
                answer.keys.push_back(static_cast<int>(code));
            } else {
                ControlValue parsed;
                if (!ParseValue(value, &parsed, error)) return false;
                // Labels are matched in the host's encoding. Giving the same label twice keeps the
                // later value.
                answer.values[ToHost(label)] = parsed;
            }
        }
        // Queued only when the whole line was understood, so half an answer does not reach a
        // panel.
        host_.QueuePanelAnswer(answer);
        return true;
    }
    if (verb == "file") {
        if (w.size() != 2) return fail("file PATH|cancel");
        hostsim::RequesterAnswer answer;
        answer.ok = w[1] != "cancel";
        if (answer.ok) answer.fullName = HostPath(w[1]);
        host_.QueueRequesterAnswer(answer);
        // The host gets its own form of the path, while this list keeps the script's spelling for
        // checks and messages. A cancelled answer still takes a place, as an empty string, so the
        // two queues stay in step.
        pendingFiles_.push_back(answer.ok ? w[1] : std::string());
        return true;
    }
    if (verb == "export") {
        if (w.size() != 2) return fail("export FILE");
        // Must pass before the answer is queued; a refused path then leaves nothing behind in
        // either queue.
        if (!MayWrite(w[1], error)) return false;
        hostsim::RequesterAnswer answer;
        answer.fullName = HostPath(w[1]);
        host_.QueueRequesterAnswer(answer);
        pendingFiles_.push_back(w[1]);
        // The file name alone chooses the exporter: a PMX name takes the PMX one, any other name
        // the PMD one.
        if (!RunCommand(IsPmxName(w[1]) ? "PMX_Exporter" : "PMD_Exporter", w[1], out, error)) return false;
        if (wrote_) wrote_(w[1]);
        return true;
    }
    if (verb == "run") {
        if (w.size() != 2) return fail("run COMMAND");
        // The exporter's requester takes the first file answer queued.
        std::string target;
        if ((w[1] == "PMD_Exporter" || w[1] == "PMX_Exporter") && !pendingFiles_.empty()) {
            // A copy, because RunCommand removes used answers from pendingFiles_ and the path is
            // needed again afterwards for the callback.
            target = pendingFiles_.front();
            // An empty target is a cancelled requester, so there is no file to check.
            if (!target.empty() && !MayWrite(target, error)) return false;
        }
        if (!RunCommand(w[1], target, out, error)) return false;
        if (wrote_ && !target.empty()) wrote_(target);
        return true;
    }
    if (verb == "messages") {
        for (const hostsim::Message &m : host_.Messages()) {
            const char *kind = m.kind == hostsim::MessageKind::Info    ? "info"
                               : m.kind == hostsim::MessageKind::Error ? "error"
                                                                       : "warning";
            out << kind << ": " << MessageLine(m.text, m.hasSecond, m.second) << "\n";
        }
        // The next "messages" thus shows only newer ones. RunCommand takes its count anew at each
        // start, so emptying the list does not upset it.
        host_.ClearMessages();
        return true;
    }
    if (verb == "panels") {
        // Unlike messages, the panel records are not cleared, so each use lists them from the
        // beginning again.
        for (const hostsim::PanelRecord &p : host_.Panels()) {
            out << "panel " << Quote(p.title) << " " << p.w << "x" << p.h
                << (p.result ? " ok" : " cancel") << "\n";
            for (const hostsim::ControlRecord &c : p.controls) {
                out << "  " << c.type << " " << Quote(c.label);
                // Controls whose value is of another kind are listed without one.
                switch (c.value.kind) {
                case ControlValue::Int: out << " = " << c.value.i; break;
                case ControlValue::Float: out << " = " << c.value.f; break;
                case ControlValue::Text: out << " = " << Quote(c.value.s); break;
                default: break;
                }
                if (c.drawState == DR_GHOST) out << " (ghosted)";
                if (c.xSet || c.ySet) out << " at " << c.x << "," << c.y;
                out << "\n";
            }
        }
        return true;
    }
    // Layer work a user does by hand in Modeler: cut and paste into another
    // layer, name a layer, add a point, split polygons into triangles.
    if (verb == "move" || verb == "rename" || verb == "point") {
        if (!needObject()) return false;
        long long from = 0;
        const std::string usage = verb == "move"     ? "move LAYER TO-LAYER"
                                  : verb == "rename" ? "rename LAYER NAME"
                                                     : "point LAYER X Y Z";
        // The verb itself counts: "point" has a layer and three coordinates after it, the others
        // have two words.
        const std::size_t words = verb == "point" ? 5 : 3;
        if (w.size() != words || !ParseInteger(w[1], 1, kMaxLayer, &from))
            return fail(usage + ", layers numbered from 1 to " + std::to_string(kMaxLayer));
        // Layers are numbered from 0 inside the object.
        const int index = static_cast<int>(from - 1);
        if (verb == "rename") {
            hostsim::Layer &layer = object->LayerAt(index);
            layer.name = ToHost(w[2]);
            layer.hasName = true;
            return true;
        }
        if (verb == "point") {
            float at[3];
            for (int k = 0; k < 3; ++k) {
                char *end = nullptr;
                const double v = std::strtod(w[2 + k].c_str(), &end);
                // The whole word has to be a number. The bound of 1e30 lies well below the largest
                // float, about 3.4e38, so the cast that follows stays finite.
                if (w[2 + k].empty() || !end || *end || !std::isfinite(v) || std::fabs(v) > 1e30)
                    return fail(usage + ": " + w[2 + k] + " is no coordinate");
                at[k] = static_cast<float>(v);
            }
            object->AddPoint(index, at);
            return true;
        }
        long long to = 0;
        if (!ParseInteger(w[2], 1, kMaxLayer, &to)) return fail(usage + ": no layer " + w[2]);
        // This must leave early: with source and target the same list, the loops below would
        // append to the vector they are walking, and the clear would then empty it.
        if (to == from) return true;
        hostsim::Layer &target = object->LayerAt(static_cast<int>(to - 1));
        auto source = object->layers.find(index);
        if (source == object->layers.end() || !source->second.exists) return fail("layer " + w[1] + " is empty");
        // Each point and polygon also records its layer, so that number has to change together
        // with the list that holds it.
        for (Point *p : source->second.points) {
            p->layer = static_cast<int>(to - 1);
            target.points.push_back(p);
        }
        for (Polygon *p : source->second.polygons) {
            p->layer = static_cast<int>(to - 1);
            target.polygons.push_back(p);
        }
        // The objects themselves are not destroyed; the target lists their pointers now. The
        // emptied layer stays, with its name.
        source->second.points.clear();
        source->second.polygons.clear();
        return true;
    }
    if (verb == "triple") {
        if (!needObject()) return false;
        if (w.size() != 1) return fail("triple");
        // A fan from each polygon's first point, as Modeler's Triple splits
        // the convex faces an import brings; the pieces keep the tags.
        for (Polygon *p : foregroundPolygons()) {
            // Skelegons, other polygon types and faces that are triangles already stay as they
            // are.
            if (p->type != LWPOLTYPE_FACE || p->points.size() <= 3) continue;
            const std::vector<Point *> corners(p->points.begin(), p->points.end());
            // A face with five corners becomes three pieces. They share the original points, so no
            // points are added.
            for (std::size_t k = 2; k < corners.size(); ++k) {
                Polygon *piece = object->AddPolygon(p->layer, p->type, {corners[0], corners[k - 1], corners[k]});
                piece->tags = p->tags;
                piece->selected = p->selected;
            }
            // Removed last, since the pieces take their layer, type, tags and selection from it.
            // The loop walks a separate list, so adding and removing polygons does not disturb it.
            object->RemovePolygon(p);
        }
        return true;
    }
    if (verb == "print") {
        if (!needObject()) return false;
        if (w.size() == 2 && w[1] == "object") {
            // Modeler marks a new, never saved object by a leading 0x07.
            const std::string &name = object->DisplayName();
            const bool fresh = !name.empty() && name[0] == '\x07';
            out << "object " << Quote(fresh ? name.substr(1) : name)
                << (fresh ? " (new, not saved)" : "") << "\n";
            for (const auto &entry : object->layers) {
                if (!entry.second.exists) continue;
                out << "layer " << entry.first + 1 << " " << Quote(entry.second.name) << ": "
                    << entry.second.points.size() << " points, " << entry.second.polygons.size()
                    << " polygons" << (scene.foreground.count(entry.first) ? " (foreground)" : "")
                    << "\n";
            }
            // Covers the foreground layers only, although the layer lines above include the
            // others. The numbers printed are the ones "#N" takes.
            const std::vector<Polygon *> bones = skelegons();
            for (std::size_t i = 0; i < bones.size(); ++i) printBone(bones[i], static_cast<int>(i));
            return true;
        }
        if (w.size() == 3 && w[1] == "bone") {
            int index = 0;
            const Polygon *p = findBone(w[2], &index);
            if (!p) return fail("no skelegon " + w[2] + " in the foreground layers");
            printBone(p, index);
            return true;
        }
        return fail("print object | print bone NAME|#INDEX");
    }
    // Used only to suggest a spelling. The verbs are recognised by the comparisons above, so a new
    // verb has to be added in both places.
    static const std::vector<std::string> kCommands = {
        "answer", "delete", "deselect", "export", "file", "layers", "load", "messages", "move",
        "panels", "point", "print", "rename", "run", "save", "select", "triple", "version"};
    return fail("unknown command " + verb + DidYouMean(verb, kCommands));
}

}  // namespace pmdlab
