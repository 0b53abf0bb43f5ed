#include "tools/pmdlab/script.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "hostsim/lwo2.h"
#include "objconv/bone_tags.h"
#include "platform/sjis.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/lwo_convert.h"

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
    if (i < line.size() && line[i] == '#') return true;  // a comment line
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        while (i < line.size()) {
            const char c = line[i];
            if (quoted) {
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

// Script texts are UTF-8; the host speaks Shift-JIS.
std::string ToHost(const std::string &utf8) {
    if (utf8.empty()) return utf8;
    std::string sjis = platform::Utf8ToSjis(utf8);
    return sjis.empty() ? utf8 : sjis;
}
std::string FromHost(const std::string &sjis) { return platform::SjisToUtf8(sjis); }

bool ParseInt(const std::string &text, long *value) {
    if (text.empty()) return false;
    char *end = nullptr;
    *value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

ControlValue ParseValue(const std::string &text) {
    long i = 0;
    if (ParseInt(text, &i)) return ControlValue::OfInt(static_cast<int>(i));
    char *end = nullptr;
    const double f = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0') return ControlValue::OfFloat(f);
    return ControlValue::OfText(ToHost(text));
}

std::string TagName(LWID type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) name += static_cast<char>((type >> shift) & 0xFF);
    return name;
}

std::string Quote(const std::string &text) { return "\"" + FromHost(text) + "\""; }

}  // namespace

bool ScriptRunner::Run(std::istream &script, std::ostream &out, std::ostream &err) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        std::string error;
        if (!RunLine(line, out, &error)) {
            err << "line " << number << ": " << error << "\n";
            return false;
        }
    }
    return true;
}

bool ScriptRunner::RunLine(const std::string &line, std::ostream &out, std::string *error) {
    std::vector<std::string> w;
    if (!Split(line, &w, error)) return false;
    if (w.empty()) return true;
    const std::string &verb = w[0];
    hostsim::Scene &scene = host_.scene();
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
        std::vector<Polygon *> all;
        for (int layer : scene.foreground) {
            const hostsim::Layer *l = object->FindLayer(layer);
            if (l) all.insert(all.end(), l->polygons.begin(), l->polygons.end());
        }
        return all;
    };
    auto skelegons = [&]() {
        std::vector<Polygon *> bones;
        for (Polygon *p : foregroundPolygons())
            if (p->type == LWPOLTYPE_BONE) bones.push_back(p);
        return bones;
    };
    // "#N" is a bone index, anything else a skelegon name.
    auto findBone = [&](const std::string &word, int *index) -> Polygon * {
        const std::vector<Polygon *> bones = skelegons();
        if (word.size() > 1 && word[0] == '#') {
            long n = -1;
            if (!ParseInt(word.substr(1), &n) || n < 0 || n >= static_cast<long>(bones.size()))
                return nullptr;
            *index = static_cast<int>(n);
            return bones[static_cast<std::size_t>(n)];
        }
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
        if (w.size() < 3) return fail(verb + ": say what, and which");
        const std::string &kind = w[1];
        if (kind == "polygon") {
            const std::vector<Polygon *> all = foregroundPolygons();
            for (std::size_t k = 2; k < w.size(); ++k) {
                long n = -1;
                if (!ParseInt(w[k], &n) || n < 0 || n >= static_cast<long>(all.size()))
                    return fail("no polygon " + w[k] + " in the foreground layers");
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
        if (kind == "point" && points) {
            std::vector<Point *> all;
            for (int layer : scene.foreground) {
                const hostsim::Layer *l = object->FindLayer(layer);
                if (l) all.insert(all.end(), l->points.begin(), l->points.end());
            }
            for (std::size_t k = 2; k < w.size(); ++k) {
                long n = -1;
                if (!ParseInt(w[k], &n) || n < 0 || n >= static_cast<long>(all.size()))
                    return fail("no point " + w[k] + " in the foreground layers");
                points->push_back(all[static_cast<std::size_t>(n)]);
            }
            return true;
        }
        return fail(verb + ": unknown kind " + kind);
    };
    auto printBone = [&](const Polygon *p, int index) {
        const std::string *name = p->Tag(pmd::kTagBONE);
        out << "bone " << index << " " << Quote(name ? *name : "") << (p->selected ? " selected" : "");
        for (LWID type : {pmd::kTagPMDB, pmd::kTagPMDK, pmd::kTagPMDI, pmd::kTagPMDX, pmd::kTagCOLR}) {
            const std::string *text = p->Tag(type);
            if (text) out << " " << TagName(type) << "=" << Quote(*text);
        }
        out << "\n";
    };

    if (verb == "load") {
        if (w.size() != 2) return fail("load FILE");
        if (IsLwoName(w[1])) {
            std::string why;
            if (!hostsim::LoadLwo2(scene, w[1], &why)) return fail(why);
            out << "loaded " << w[1] << "\n";
            return true;
        }
        const hostsim::ImportOutcome outcome = host_.ImportObject(HostPath(w[1]));
        if (outcome.result != LWOBJIM_OK)
            return fail("cannot load " + w[1] + (outcome.failure.empty() ? "" : ": " + FromHost(outcome.failure)));
        out << "loaded " << w[1] << "\n";
        return true;
    }
    if (verb == "save") {
        if (w.size() != 2 || !IsLwoName(w[1])) return fail("save FILE.lwo (a PMD file: export FILE.pmd)");
        if (!needObject()) return false;
        std::string why;
        if (!hostsim::SaveLwo2(scene, *object, w[1], &why)) return fail(why);
        out << "saved " << w[1] << "\n";
        return true;
    }
    if (verb == "version") {
        long major = 0, build = 2000;
        if (w.size() < 2 || w.size() > 3 || !ParseInt(w[1], &major) ||
            (w.size() == 3 && !ParseInt(w[2], &build)))
            return fail("version MAJOR [BUILD]");
        host_.SetHostVersion(static_cast<int>(major), static_cast<int>(build));
        return true;
    }
    if (verb == "layers") {
        if (!needObject()) return false;
        std::set<int> layers;
        for (std::size_t k = 1; k < w.size(); ++k) {
            long n = 0;
            if (!ParseInt(w[k], &n) || n < 1) return fail("layers: numbers from 1, as Modeler shows them");
            layers.insert(static_cast<int>(n - 1));
        }
        scene.foreground = layers;
        return true;
    }
    if (verb == "select" || verb == "deselect") {
        if (!needObject()) return false;
        const bool on = verb == "select";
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
        for (Polygon *p : polygons) p->selected = on;
        for (Point *p : points) p->selected = on;
        return true;
    }
    if (verb == "delete") {
        if (!needObject()) return false;
        std::vector<Polygon *> polygons;
        if (!targets(&polygons, nullptr)) return false;
        for (Polygon *p : polygons) object->RemovePolygon(p);
        return true;
    }
    if (verb == "answer") {
        if (w.size() < 2 || (w[1] != "ok" && w[1] != "cancel")) return fail("answer ok|cancel [LABEL=VALUE] [key=CODE]");
        hostsim::PanelAnswer answer;
        answer.ok = w[1] == "ok";
        for (std::size_t k = 2; k < w.size(); ++k) {
            const std::size_t eq = w[k].find('=');
            if (eq == std::string::npos || eq == 0) return fail("answer: LABEL=VALUE expected, not " + w[k]);
            const std::string label = w[k].substr(0, eq), value = w[k].substr(eq + 1);
            if (label == "key") {
                long code = 0;
                if (!ParseInt(value, &code)) return fail("answer: key=CODE takes a number");
                answer.keys.push_back(static_cast<int>(code));
            } else {
                answer.values[ToHost(label)] = ParseValue(value);
            }
        }
        host_.QueuePanelAnswer(answer);
        return true;
    }
    if (verb == "file") {
        if (w.size() != 2) return fail("file PATH|cancel");
        hostsim::RequesterAnswer answer;
        answer.ok = w[1] != "cancel";
        if (answer.ok) answer.fullName = HostPath(w[1]);
        host_.QueueRequesterAnswer(answer);
        return true;
    }
    if (verb == "run" || verb == "export") {
        std::string command = w.size() == 2 ? w[1] : "";
        if (verb == "export") {
            if (w.size() != 2) return fail("export FILE");
            hostsim::RequesterAnswer answer;
            answer.fullName = HostPath(w[1]);
            host_.QueueRequesterAnswer(answer);
            command = "PMD_Exporter";
        } else if (w.size() != 2) {
            return fail("run COMMAND");
        }
        const std::size_t before = host_.Messages().size();
        const std::size_t panelsBefore = host_.Panels().size();
        const std::size_t requestersBefore = host_.Requesters().size();
        const int result = host_.RunCommand(command);
        if (result < 0) return fail("the module has no command " + command);
        out << command << " -> " << result << "\n";
        for (std::size_t k = before; k < host_.Messages().size(); ++k) {
            const hostsim::Message &m = host_.Messages()[k];
            const char *kind = m.kind == hostsim::MessageKind::Info    ? "info"
                               : m.kind == hostsim::MessageKind::Error ? "error"
                                                                       : "warning";
            out << "  " << kind << ": " << FromHost(m.text);
            if (m.hasSecond) out << " / " << FromHost(m.second);
            out << "\n";
        }
        // What the user was asked, and answers that went nowhere: a label
        // the panel does not have is otherwise easy to miss.
        for (std::size_t k = requestersBefore; k < host_.Requesters().size(); ++k) {
            const hostsim::RequesterRecord &r = host_.Requesters()[k];
            out << "  file requester " << Quote(r.title) << (r.result ? " answered" : " cancelled") << "\n";
        }
        for (std::size_t k = panelsBefore; k < host_.Panels().size(); ++k) {
            const hostsim::PanelRecord &p = host_.Panels()[k];
            out << "  panel " << Quote(p.title) << (p.result ? " ok" : " cancel") << "\n";
            for (const std::string &label : p.ignoredAnswers)
                out << "    answer " << Quote(label)
                    << " not taken: no such control, or it is ghosted, read-only or out of range\n";
        }
        if (host_.PendingPanelAnswers() > 0)
            out << "  note: " << host_.PendingPanelAnswers()
                << " panel answer(s) still queued for later panels\n";
        if (host_.PendingRequesterAnswers() > 0)
            out << "  note: " << host_.PendingRequesterAnswers()
                << " file answer(s) still queued for later requesters\n";
        for (const std::string &v : host_.ContractViolations()) out << "  contract: " << v << "\n";
        host_.ClearContractViolations();
        return true;
    }
    if (verb == "messages") {
        for (const hostsim::Message &m : host_.Messages()) {
            const char *kind = m.kind == hostsim::MessageKind::Info    ? "info"
                               : m.kind == hostsim::MessageKind::Error ? "error"
                                                                       : "warning";
            out << kind << ": " << FromHost(m.text);
            if (m.hasSecond) out << " / " << FromHost(m.second);
            out << "\n";
        }
        host_.ClearMessages();
        return true;
    }
    if (verb == "panels") {
        for (const hostsim::PanelRecord &p : host_.Panels()) {
            out << "panel " << Quote(p.title) << " " << p.w << "x" << p.h
                << (p.result ? " ok" : " cancel") << "\n";
            for (const hostsim::ControlRecord &c : p.controls) {
                out << "  " << c.type << " " << Quote(c.label);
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
    return fail("unknown command " + verb);
}

}  // namespace pmdlab
