// First steps shared by the bone commands: services, the single foreground
// layer and the host generation.
#ifndef BONETOOLS_COMMAND_START_H
#define BONETOOLS_COMMAND_START_H

#include "host/lwhost.h"
#include "module/services.h"
#include "bonetools/skelegons.h"

namespace pmd {

struct BoneCommandStart {
    LWMessageFuncs *messages = nullptr;
    LWStateQueryFuncs *query = nullptr;
    int layer = -1;
    int majorVersion = 0;
};

// False when the command must end now with *result (2 without services,
// 0 after the single-layer message).
inline bool StartBoneCommand(GlobalFunc *global, BoneCommandStart *start, int *result) {
    start->messages = GetMessageFuncs(global);
    start->query = GetStateQueryFuncs(global);
    if (!start->messages || !start->query) {
        *result = AFUNC_BADGLOBAL;
        return false;
    }
    start->layer = GetSingleFgLayer(start->query, start->messages);
    if (start->layer < 0 || !ForegroundLayerExists(global, start->query, start->messages)) {
        *result = AFUNC_OK;
        return false;
    }
    start->majorVersion = HostMajorVersion(global);
    return true;
}

// CollectSkelegons for a started command. False when the command must end
// now with *result: 0 after "can't alloc memory", else the collection's status.
inline bool CollectCommandSkelegons(const LWModCommand *command, const BoneCommandStart &start,
                                    Table<LWPolID> *skelegons, int *count, int *result) {
    int status = 0;
    *skelegons = CollectSkelegons(command, count, &status, start.majorVersion);
    if (status == kCollectNoMemory) {
        start.messages->error(kNoMemoryText, nullptr);
        *result = AFUNC_OK;
        return false;
    }
    *result = status;
    return status == 0;
}

}  // namespace pmd

#endif
