// Field-by-field comparison of two PMD models, by section and index.
#ifndef TOOLS_PMDLAB_PMD_DIFF_H
#define TOOLS_PMDLAB_PMD_DIFF_H

#include <string>
#include <vector>

#include "pmd/pmd_model.h"

namespace pmdlab {

struct PmdDifference {
    std::string section;  // "header", "vertices", "skins", ...
    long index;           // record index in that section, -1 for the section itself
    std::string field;
    std::string a, b;     // the two values as text
};

// With normalise set, both models are brought to one canonical form, the
// form an import followed by an export gives, so a file and its export, or
// two copies of one file, show no differences in either order. What that
// trip changes by design does not count:
//  - bytes after a name's terminator; names cut to 19 bytes (comment 255,
//    group names 48), whole characters only, and one trailing line feed of
//    a group name;
//  - surfaces with no faces, which carry no face in the object;
//  - v of a UV and alpha within one float step (1 - (1 - x));
//  - IK records whose root is no bone (nothing carries them); param2
//    within the six decimals of its tag text;
//  - toon index and edge flag through the alpha encoding ((t * 10 + e) mod 256);
//  - vertex edge flags as set or not; bone weights as the share each bone
//    gets (index order and the unused second bone do not count; an index
//    beyond the bones is bone 0);
//  - skins compared as maps from vertex to offset, ordered by "type_name";
//    skins that move nothing vanish; the base skin is the set of vertices
//    the skins move (its offsets are their positions, which the vertices
//    hold);
//  - the skin display list as the skins it names; bone display entries
//    grouped by group in list order, a bone named by its first namesake;
//  - extension sections a's file does not have as the export writes them
//    (no English names, toon01.bmp ... toon10.bmp, no rigid bodies, no
//    joints); English skin names by the morph they name; a rigid body whose
//    bone index names no bone on none; joints naming no rigid body left out.
// Texture names count whole, and so does every display entry of a skin
// or bone that came back.
// Without it every field and every byte of the two models counts.
std::vector<PmdDifference> DiffPmd(const pmd::PmdHeader &headerA, const pmd::PmdModel &a,
                                   const pmd::PmdHeader &headerB, const pmd::PmdModel &b,
                                   bool normalise);

std::string FormatDifference(const PmdDifference &difference);

// A field's bytes as a user reads them (a NUL as a blank; bytes that are no
// Shift-JIS text stay visible as "\xNN"), and a number with nine digits.
std::string ShownBytes(const std::string &bytes);
std::string ShownNumber(double value);

// What an import and export cannot keep of a file's sections after the bone
// display list, one note each: rigid bodies whose bone index names no bone
// (they are loaded on none) and the bytes after the last section of a file
// of fileSize bytes (0: not known).
std::vector<std::string> ExtensionLosses(const pmd::PmdModel &model, uint64_t fileSize);

// Bytes of a file that holds the model's sections and nothing more.
uint64_t PmdFileSize(const pmd::PmdModel &model);

// DiffPmd's part for the sections after the bone display list.
void DiffExtensions(const pmd::PmdModel &a, const pmd::PmdModel &b, bool normalise,
                    std::vector<PmdDifference> *out);

}  // namespace pmdlab

#endif
