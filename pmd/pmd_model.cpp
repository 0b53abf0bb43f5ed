/*
 * Holds the starting header and releases all the arrays a model owns, then zeroes the model, so
 * that freeing it again finds no stale pointers or counts.
 */
#include "module/alloc.h"
#include "pmd/pmd_file.h"

namespace pmd {

const PmdHeader PMD_HEADER_TEMPLATE = {{'P', 'm', 'd'}, 1.0f, {0}, {0}};

void PmdFreeModel(PmdModel *model) {
    if (!model) return;
    if (model->ikChains) {
        // The inner lists go first, as their pointers live in the arrays released below.
        for (uint16_t i = 0; i < model->ikCount; ++i) Release(model->ikChains[i].chain);
    }
    if (model->skins) {
        for (uint16_t i = 0; i < model->skinCount; ++i) Release(model->skins[i].points);
    }
    Release(model->vertices);
    Release(model->indices);
    Release(model->surfaces);
    Release(model->bones);
    Release(model->ikChains);
    Release(model->skins);
    Release(model->skinDisplay);
    Release(model->boneGroups);
    Release(model->boneDisplay);
    Release(model->englishBoneNames);
    Release(model->englishSkinNames);
    Release(model->englishGroupNames);
    Release(model->rigidBodies);
    Release(model->joints);
    *model = PmdModel{};
}

}  // namespace pmd
