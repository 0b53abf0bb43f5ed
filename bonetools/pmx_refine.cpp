#include "bonetools/pmx_refine.h"

#include <string>
#include <vector>

#include "objconv/pmx_layout.h"
#include "objconv/pmx_rules.h"

namespace pmd {

void RenumberPmxReferences(const MeshEditOp *op, const RefineEntry *entries, int m, int largestOld) {
    // Old index -> new one; -1 where the bone is gone. Values above the
    // largest old index named no numbered bone: kept where a skelegon is.
    // A layer of no PMX model has nothing to renumber: nothing is taken then.
    bool any = false;
    for (int i = 0; i < m && !any; ++i)
        any = op->polyTag(op->state, entries[i].polygon, kTagPMXB) ||
              op->polyTag(op->state, entries[i].polygon, kTagPMXL);
    if (!any) return;
    const int values = largestOld + 1;
    std::vector<int32_t> moved(values > 0 ? values : 0, -1);
    for (int i = 0; i < m; ++i)
        if (entries[i].oldIndex != kNewEntry && entries[i].oldIndex < values)
            moved[entries[i].oldIndex] = entries[i].newIndex;
    auto remap = [&](int32_t value) -> int32_t {
        if (value < 0) return value;
        if (value >= values) return value < m ? value : -1;
        return moved[value];
    };
    for (int i = 0; i < m; ++i) {
        const LWPolID polygon = entries[i].polygon;
        if (const char *text = op->polyTag(op->state, polygon, kTagPMXB)) {
            pmx::Bone bone;
            uint8_t shownType = 0;
            if (ParsePmxBone(text, &bone, &shownType)) {
                bone.inheritParent = remap(bone.inheritParent);
                bone.tailBone = remap(bone.tailBone);
                const std::string back = FormatPmxBone(bone, shownType);
                op->polTag(op->state, polygon, kTagPMXB, back.c_str());
            }
        }
        if (const char *text = op->polyTag(op->state, polygon, kTagPMXL)) {
            // The entries name their bones; a link whose bone is gone goes.
            std::vector<pmx::IkLink> links;
            RecordReader in(text);
            while (!in.AtEnd() && in.ok()) {
                pmx::IkLink link;
                link.bone = in.Signed();
                link.hasLimits = static_cast<uint8_t>(in.Unsigned());
                in.Floats(link.min, 3);
                in.Floats(link.max, 3);
                if (!in.ok()) break;
                link.bone = remap(link.bone);
                if (link.bone >= 0) links.push_back(link);
            }
            if (!in.ok()) continue;
            pmx::Bone holder;
            holder.ikLinks = links;
            const std::string back = FormatIkLimits(holder);
            op->polTag(op->state, polygon, kTagPMXL, back.c_str());
        }
    }
}

}  // namespace pmd
