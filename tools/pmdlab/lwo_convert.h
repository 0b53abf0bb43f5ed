// Conversions between PMD files and LightWave object files (LWO2) inside one
// simulated Modeler session: the module's loader or PMD_Exporter on the PMD
// side, the host's own object files on the other.
#ifndef TOOLS_PMDLAB_LWO_CONVERT_H
#define TOOLS_PMDLAB_LWO_CONVERT_H

#include <string>

#include "hostsim/hostsim.h"

namespace pmdlab {

enum class ConvertDirection { Unknown, PmdToLwo, LwoToPmd };

// By the two names' extensions (either case): .pmd to .lwo or .lwo to .pmd.
ConvertDirection DirectionOf(const std::string &in, const std::string &out);

// True when the name ends in ".lwo" (either case).
bool IsLwoName(const std::string &name);

// Imports in with the module's loader and saves the object as out. The host
// must have the module loaded. False with a reason naming the file.
bool ConvertPmdToLwo(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error);

// Loads in as the current object and exports it with PMD_Exporter, the file
// requester answered with out. False with the reason (the exporter's
// messages in UTF-8) when the exporter did not report "Done.". What the
// exporter said it could not keep goes to notes, when given.
bool ConvertLwoToPmd(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error, std::string *notes = nullptr);

// True for PMD_Exporter's closing message: "Done.", and after it what the
// file could not keep (the rest of the text, given to notes).
bool IsExporterDone(const hostsim::Message &message, std::string *notes);

}  // namespace pmdlab

#endif
