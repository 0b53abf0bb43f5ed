// English words for what the module and the PMD reader say in their own
// terms: message box texts (often Japanese) and the reader's section labels.
#ifndef TOOLS_PMDLAB_GLOSSES_H
#define TOOLS_PMDLAB_GLOSSES_H

#include <string>

namespace pmdlab {

// What a message box text of the module means, or "" for a text that
// speaks for itself or is not the module's. The text is Shift-JIS.
std::string MessageGloss(const std::string &sjisText);

// What PMD_Exporter shows when the file cannot be written (Shift-JIS).
extern const char kExporterWriteFailed[];

// A message box as pmdlab shows it: the text in UTF-8 as the module showed
// it, the second line after " / ", then the gloss in parentheses.
std::string MessageLine(const std::string &sjisText, bool hasSecond, const std::string &sjisSecond);

// Where a file the reader took for a PMD file ends early, from the label
// the reader leaves in the loader's failure text ("vert": "the vertex
// section"). The label itself for one it does not know.
std::string SectionOfLabel(const std::string &label);

}  // namespace pmdlab

#endif
