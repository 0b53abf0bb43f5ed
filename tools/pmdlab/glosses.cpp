/*
 * Finds English words for fixed texts by linear search in two tables, one keyed by Shift-JIS
 * message texts and one by the reader's section labels. Matches are exact and made on the original
 * bytes; UTF-8 is made just for display. MessageLine joins the converted text and its gloss, so
 * callers that show a message box need no lookup of their own.
 */
#include "tools/pmdlab/glosses.h"

#include <cstring>

#include "platform/sjis.h"

namespace pmdlab {
namespace {

}  // namespace

// Shared by kMessages and ExportCurrentObject, which compares message texts with it byte for byte
// to detect a failed write; the header's extern gives this const array external linkage.
const char kExporterWriteFailed[] =  // ファイルを書き込めません
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82"
    "\xf1";

namespace {

// In the table below, "65536" stands in a literal of its own because a hex escape takes in every
// hex digit that follows, so \xaa would swallow the number.
struct Gloss {
    const char *text;
    const char *meaning;
};

// The module's texts, byte for byte as it shows them.
const Gloss kMessages[] = {
    {"\x95\x4b\x97\x76\x82\xc8\x83\x8c\x83\x43\x83\x84\x81\x5b\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82"
     "\xb9\x82\xf1",  // 必要なレイヤーが足りません
     "the object has fewer than 4 layers; the exporter needs layers 1 to 4"},
    {"Layer 1(\x83\x82\x83\x66\x83\x8b\x96\xbc)\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     // Layer 1(モデル名)がありません
     "layer 1, which holds the model name, is missing"},
    {"Layer 4(--\x95\x5c\x8f\xee)\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     // Layer 4(--表情)がありません
     "layer 4, the morph header layer, is missing"},
    {"3\x8a\x70\x88\xc8\x8a\x4f\x82\xcc\x83\x7c\x83\x8a\x83\x53\x83\x93\x82\xaa\x82\xa0\x82\xe8\x82"
     "\xdc\x82\xb7",  // 3角以外のポリゴンがあります
     "layer 2 holds polygons that are not triangles; triangulate them first"},
    {"\x92\xb8\x93\x5f\x90\x94\x82\xaa" "65536" "\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc"
     "\x82\xb7",  // 頂点数が65536を超えています
     "layer 2 has more than 65,536 points; a PMD file holds no more"},
    {kExporterWriteFailed, "the file cannot be written"},
    {"can't alloc memory", "out of memory"},
    {"meshinfo", "the host gave no mesh information for a layer"},
    {"Only for 1 Layer", "exactly one foreground layer must be chosen"},
    {"Mismatch .Ext", "the file name does not end in .x"},
};

struct Section {
    const char *label;
    const char *name;
};

// Labels are compared whole, so "vert" cannot catch "vertNum" and the order of the rows does not
// matter.
const Section kSections[] = {
    {"vertNum", "the vertex count"},
    {"vert", "the vertex section"},
    {"polyNum", "the face index count"},
    {"poly", "the face index section"},
    {"surfNum", "the material count"},
    {"surface", "the material section"},
    {"boneNum", "the bone count"},
    {"bone", "the bone section"},
    {"IK ChainNum", "the IK count"},
    {"IK Chain", "the IK section"},
    {"IK ChainIdxs", "the IK chain lists"},
    {"skinNum", "the morph section"},
    {"skinPnt", "the morph points"},
    {"tree skinNum", "the morph display count"},
    {"tree skinIdx", "the morph display list"},
    {"tree rootNum", "the bone group count"},
    {"tree rootNames", "the bone group names"},
    {"tree childNum", "the bone display count"},
    {"tree childNames", "the bone display list"},
};

}  // namespace

std::string MessageGloss(const std::string &sjisText) {
    for (const Gloss &g : kMessages)
        if (sjisText == g.text) return g.meaning;
    return std::string();
}

std::string MessageLine(const std::string &sjisText, bool hasSecond, const std::string &sjisSecond) {
    std::string line = platform::SjisToUtf8(sjisText);
    if (hasSecond) line += " / " + platform::SjisToUtf8(sjisSecond);
    // The lookup needs the Shift-JIS text, not line, and covers the first text alone.
    const std::string gloss = MessageGloss(sjisText);
    if (!gloss.empty()) line += " (" + gloss + ")";
    return line;
}

std::string SectionOfLabel(const std::string &label) {
    for (const Section &s : kSections)
        if (label == s.label) return s.name;
    // An unknown label such as abc comes back in quotation marks, so the sentence around it still
    // reads.
    return "\"" + label + "\"";
}

}  // namespace pmdlab
