// Conversions between PMD files and LightWave object files (LWO2) inside one
// simulated Modeler session: the module's loader or PMD_Exporter on the PMD
// side, the host's own object files on the other.
#ifndef TOOLS_PMDLAB_LWO_CONVERT_H
#define TOOLS_PMDLAB_LWO_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"

namespace pmdlab {

enum class ConvertDirection { Unknown, PmdToLwo, LwoToPmd };

// By the two names' extensions (either case): .pmd to .lwo or .lwo to .pmd.
ConvertDirection DirectionOf(const std::string &in, const std::string &out);

// True when the name ends in ".lwo" (either case).
bool IsLwoName(const std::string &name);
bool IsPmxName(const std::string &name);

// The files convert takes and writes, by extension (either case).
enum class ModelFile { Unknown, Pmd, Pmx, Lwo };
ModelFile KindOf(const std::string &name);

// Loads in (PMD or PMX with the module's loaders, an object file as Modeler
// does) and writes out (an object file, or PMD_Exporter or PMX_Exporter).
// False with the reason; what the exporter said it could not keep goes to
// notes.
bool ConvertModel(hostsim::Host &host, const std::string &in, const std::string &out,
                  std::string *error, std::string *notes, bool *writeFailed);

// What one run of PMD_Exporter came to.
struct ExportReport {
    std::string command = "PMD_Exporter";  // the exporter that ran
    bool found = true;        // the module has it
    int activation = 0;       // its return value
    bool done = false;        // it said "Done." and kept the host contract
    bool writeFailed = false; // it said the file cannot be written
    std::string notes;        // what it said after "Done.": what the file could not keep
    // Every other message box, "kind: text (gloss)", and contract breaches.
    std::vector<std::string> said;
};

// Answers the file requester with path and runs the exporter (PMD_Exporter
// or PMX_Exporter) on the current object.
ExportReport ExportCurrentObject(hostsim::Host &host, const std::string &path,
                                 const char *command = "PMD_Exporter");

// "PMD_Exporter did not write PATH: warning ..." for a report that is not
// done; the reason a write failed is asked of the file system, which needs
// room for about expectedBytes (0: unknown).
std::string ExportFailure(const ExportReport &report, const std::string &path, uint64_t expectedBytes);

// What the loader's result code means, with its failure text glossed:
// "not recognised: the loader takes only files named *.pmd (result 1)".
std::string ImportFailure(const hostsim::ImportOutcome &outcome);

// Imports in with the module's loader and saves the object as out. The host
// must have the module loaded. False with a reason naming the file. The PMD
// side is handed to the module as Modeler hands paths over (HostPath).
bool ConvertPmdToLwo(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error);

// SaveLwo2, with the reason a file could not be written in words.
bool SaveObjectFile(const hostsim::Scene &scene, const hostsim::Object &object,
                    const std::string &path, std::string *error);

// Loads in as the current object and exports it with PMD_Exporter, the file
// requester answered with out. False with the reason (the exporter's
// messages in UTF-8) when the exporter did not report "Done."; *writeFailed
// then tells a file that could not be written from an object it refused.
// What the exporter said it could not keep goes to notes, when given.
bool ConvertLwoToPmd(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error, std::string *notes = nullptr, bool *writeFailed = nullptr);

// True for PMD_Exporter's (or PMX_Exporter's) closing message: "Done.", and after it what the
// file could not keep (the rest of the text, given to notes).
bool IsExporterDone(const hostsim::Message &message, std::string *notes);

}  // namespace pmdlab

#endif
