// The layers a model's display lists take, counted as the loaders make them,
// and the bone count, against what the object holds.
#include "import/loader_limits.h"

#include <cstdio>

#include "objconv/object_layout.h"
#include "objconv/pmx_frames.h"

namespace pmd {

namespace {

bool TooManyLayers(int64_t layers, const char *lists, char (&text)[kLimitTextSize]) {
    if (layers <= kObjectMaxLayers) return false;
    const unsigned long shown = layers < 0xFFFFFFFF ? static_cast<unsigned long>(layers) : 0xFFFFFFFFul;
    std::snprintf(text, sizeof text, "the %s need %lu layers: an object holds at most %lu", lists, shown,
                  static_cast<unsigned long>(kObjectMaxLayers));
    return true;
}

bool TooManyBones(std::size_t bones, char (&text)[kLimitTextSize]) {
    if (bones <= kObjectMaxBones) return false;
    std::snprintf(text, sizeof text, "%lu bones: an object holds at most %lu", static_cast<unsigned long>(bones),
                  static_cast<unsigned long>(kObjectMaxBones));
    return true;
}

}  // namespace

// A PMD file numbers its bones in 16 bits; only its bone display list,
// counted in 32, can need more layers than there are.
bool PmdFitsObject(const PmdModel &m, char (&text)[kLimitTextSize]) {
    int64_t layers = kLayerFirstMarker;
    for (uint8_t j = 0; j < m.skinDisplayCount; ++j)
        if (m.skinDisplay[j] < m.skinCount) ++layers;
    if (m.boneGroupCount > 0) {
        layers += m.boneGroupCount;
        for (uint32_t e = 0; e < m.boneDisplayCount; ++e) {
            const PmdBoneDisplay &entry = m.boneDisplay[e];
            if (entry.bone < m.boneCount && entry.group >= 1 && entry.group <= m.boneGroupCount) ++layers;
        }
    }
    const bool english = m.extensionSections >= kPmdEnglish && m.englishFlag != 0;
    if (english || m.extensionSections >= kPmdToons) ++layers;  // the extension layer
    return !TooManyLayers(layers, "display lists", text);
}

bool PmxFitsObject(const pmx::Model &m, char (&text)[kLimitTextSize]) {
    if (TooManyBones(m.bones.size(), text)) return false;
    // An IK chain as the bone tags hold it: links that name a bone, 255 at most.
    for (std::size_t b = 0; b < m.bones.size(); ++b) {
        if (!(m.bones[b].flags & pmx::kIk)) continue;
        std::size_t links = 0;
        for (const pmx::IkLink &link : m.bones[b].ikLinks)
            links += link.bone >= 0 && static_cast<std::size_t>(link.bone) < m.bones.size();
        if (links <= kObjectMaxIkLinks) continue;
        std::snprintf(text, sizeof text, "bone %lu has %lu IK links: an object holds at most %lu",
                      static_cast<unsigned long>(b), static_cast<unsigned long>(links),
                      static_cast<unsigned long>(kObjectMaxIkLinks));
        return false;
    }
    const PmdFrameView view = PmdViewOfFrames(m.frames, m.bones.size(), m.morphs);
    int64_t layers = kLayerFirstMarker + static_cast<int64_t>(view.morphs.size());
    for (const PmdFrameView::Group &group : view.groups) layers += 1 + static_cast<int64_t>(group.bones.size());
    ++layers;  // the extension layer: the PMX records
    return !TooManyLayers(layers, "display frames", text);
}

}  // namespace pmd
