// PMD_Bn_Param and PMD_IK_Param: one body, one panel.
#ifndef BONETOOLS_BONE_PARAM_H
#define BONETOOLS_BONE_PARAM_H

#include <cstdint>

#include "host/lwhost.h"
#include "pmd/pmd_model.h"

namespace pmd {

constexpr int kModeIkParam = 0;
constexpr int kModeBoneType = 1;

struct ParamRequest {
    const char **names;       // "BONE" texts, null-ended; owned by the host
    uint16_t *nameIndices;    // bone index of each name
    int nameCount;
    PmdBone bone;             // mode 1: type and refer in and out
    PmdIkChainHead ik;        // mode 0: param1 and param2 in and out
};

int BoneParamCommand(GlobalFunc *global, LWModCommand *command, int mode);
// Non-zero when the user pressed OK and the result may be applied.
int AskBoneParams(GlobalFunc *global, ParamRequest *request, int mode);
// Change callback of the "Bone Type" popup; userData is the PanelContext.
void BoneTypeChanged(LWControlID control, void *userData);

}  // namespace pmd

#endif
