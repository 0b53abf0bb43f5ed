// PMX display frames and their PMD view: the morph display list and the
// bone groups the marker layers show. The loader makes the layers from the
// view; the exporter keeps the frames while the layers still say what the
// view said, and makes them follow where the user changed the layers.
#ifndef OBJCONV_PMX_FRAMES_H
#define OBJCONV_PMX_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pmx/pmx_model.h"

namespace pmd {

// PMD lists hold at most this many morphs and groups.
constexpr std::size_t kPmdListMax = 255;

// The frame MMD shows first and PMD has no room for: "Root" holding bone 0.
bool IsRootFrame(const pmx::DisplayFrame &frame);

// Where an entry of the view stands among the frames.
struct FrameEntry {
    std::size_t frame;
    std::size_t element;
    int32_t index;  // morph or bone
};
struct PmdFrameView {
    std::vector<FrameEntry> morphs;  // every vertex morph a frame shows, in order
    struct Group {
        std::size_t frame;
        std::vector<FrameEntry> bones;
    };
    std::vector<Group> groups;  // a group per frame that shows bones, "Root" left out
};
// Entries naming nothing are left out; lists are not cut to kPmdListMax.
PmdFrameView PmdViewOfFrames(const std::vector<pmx::DisplayFrame> &frames, std::size_t boneCount,
                             const std::vector<pmx::Morph> &morphs);

// A frame's name as a bone group keeps it: shown, at most 48 bytes.
std::string PmdGroupName(const std::string &utf8);

// What the marker layers say at export, in the model's numbering.
struct PmdLists {
    std::vector<int32_t> morphs;
    struct Group {
        std::string name;  // Shift-JIS, as the group keeps it
        std::vector<int32_t> bones;
    };
    std::vector<Group> groups;
};
// The bone (morph) a marker layer of that one's name gives: layers name
// bones and morphs by name, so equal names give the first.
struct ListNames {
    std::vector<int32_t> bone;
    std::vector<int32_t> morph;
};

// Makes the frames say what the lists say where the lists changed: entries
// the list still has in the same order stay where they are, new ones go in
// beside their neighbours; groups are matched to frames by name, else by
// place (a renamed frame), each keeping its special flag, English name and
// morph entries while its bones follow the group's. A frame no group stands
// for any more loses its bones and stays while it has morphs or is
// special. Frames the lists agree with are not touched. Returns whether
// anything changed.
bool FollowPmdLists(std::vector<pmx::DisplayFrame> *frames, const std::vector<pmx::Morph> &morphs,
                    std::size_t boneCount, const PmdLists &now, const ListNames &names);

}  // namespace pmd

#endif
