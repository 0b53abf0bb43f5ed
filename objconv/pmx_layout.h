// How what only PMX can say rides in a Modeler object beside the PMD
// layout: tags on skelegons and on the records of the extension layer, the
// record on the model-name polygon, and vertex maps on the mesh points. The
// PMD side passes over all of it. The README's table says where each PMX
// field lives.
#ifndef OBJCONV_PMX_LAYOUT_H
#define OBJCONV_PMX_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lwhost.h"

namespace pmd {

// On a skelegon.
constexpr LWID kTagPMXB = LWID_('P', 'M', 'X', 'B');  // the PMX bone fields PMD lacks
constexpr LWID kTagPMXL = LWID_('P', 'M', 'X', 'L');  // IK links' angle limits
// On anything that has a name: the exact (UTF-8) name when the shown
// Shift-JIS form does not give it back, and the English name.
constexpr LWID kTagPMXN = LWID_('P', 'M', 'X', 'N');
constexpr LWID kTagPMXE = LWID_('P', 'M', 'X', 'E');
// On the model-name polygon: the materials' PMX fields and the texture list.
constexpr LWID kTagPMXM = LWID_('P', 'M', 'X', 'M');
constexpr LWID kTagPMXT = LWID_('P', 'M', 'X', 'T');
// Records of the extension layer.
constexpr LWID kTagPMXH = LWID_('P', 'M', 'X', 'H');  // header: version, encoding, texts
constexpr LWID kTagPMXO = LWID_('P', 'M', 'X', 'O');  // a morph, in file order
constexpr LWID kTagPMXF = LWID_('P', 'M', 'X', 'F');  // a display frame, in file order
constexpr LWID kTagPMXR = LWID_('P', 'M', 'X', 'R');  // beside "PMDR": model-space position
constexpr LWID kTagPMXJ = LWID_('P', 'M', 'X', 'J');  // beside "PMDJ": the joint type
constexpr LWID kTagPMXY = LWID_('P', 'M', 'X', 'Y');  // a soft body

// Vertex maps of the mesh points. Vectors have a type of their own, so no
// tool takes them for UVs or morphs.
constexpr LWID kMapTypePMXV = LWID_('P', 'M', 'X', 'V');
extern const char kMapDeform[];     // WGHT: the deform type, 0 BDEF1 .. 4 QDEF
extern const char kMapSlots[];      // PMXV 4: bone indices in the file's slot order
extern const char kMapSdefC[];      // PMXV 3, SDEF points only
extern const char kMapSdefR0[];
extern const char kMapSdefR1[];
extern const char kMapEdgeScale[];  // WGHT, where the scale is neither 0 nor 1
// PMXV 4: additional UV 1 .. 4, "PMXUV1" ...; UV morphs are PMXV 4 maps
// named like vertex morphs.
constexpr std::size_t kAdditionalUvNameSize = 8;
void FormatAdditionalUvName(char (&name)[kAdditionalUvNameSize], unsigned which);

// A PMX name as Modeler shows it: Shift-JIS, '?' for what it lacks, up to
// a NUL (the host's texts end there). ShownExactly: that form gives it back.
std::string Shown(const std::string &utf8);
bool ShownExactly(const std::string &utf8);
// The other way: a name Modeler holds as UTF-8, or the exact one (a
// "PMXN" text) while the shown one is still its Shift-JIS form.
std::string Unshown(const char *sjis);
std::string Unshown(const char *sjis, const char *exact);

// Record texts: fields joined by one blank; integers in decimal, floats as
// the eight hexadecimal digits of their bits (every value comes back as it
// was), texts as their byte length, a colon and the bytes, so that any byte
// (a line feed, a blank) can stand in them.
class RecordWriter {
public:
    RecordWriter &Unsigned(uint32_t value);
    RecordWriter &Signed(int32_t value);
    RecordWriter &Float(float value);
    RecordWriter &Floats(const void *values, int count);
    RecordWriter &Text(const std::string &text);
    const std::string &text() const { return text_; }

private:
    void Blank();
    std::string text_;
};

// Reads the fields back in order. After the first one that is missing or
// malformed every field reads as 0 (texts as empty) and ok() is false.
class RecordReader {
public:
    explicit RecordReader(const char *text) : at_(text ? text : "") {}
    uint32_t Unsigned();
    int32_t Signed();
    float Float();
    void Floats(void *values, int count);
    std::string Text();
    bool ok() const { return ok_; }
    bool AtEnd() const { return ok_ && *at_ == '\0'; }

private:
    bool Start();
    void Fail() { ok_ = false; }
    const char *at_;
    bool started_ = false;
    bool ok_ = true;
};

}  // namespace pmd

#endif
