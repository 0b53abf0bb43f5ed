// Service getters, the current object and panel placement shared by all servers.
#ifndef MODULE_SERVICES_H
#define MODULE_SERVICES_H

#include <cstdint>

#include "host/lwhost.h"

namespace pmd {

LWMessageFuncs *GetMessageFuncs(GlobalFunc *global);
LWStateQueryFuncs *GetStateQueryFuncs(GlobalFunc *global);
LWObjectFuncs *GetObjectFuncs(GlobalFunc *global);
// The service's answer is the value itself; 0 when the host has none.
uint32_t GetProductInfo(GlobalFunc *global);
LWImageList *GetImageList(GlobalFunc *global);
LWDirInfoFunc *GetDirInfo(GlobalFunc *global);
LWTextureFuncs *GetTextureFuncs(GlobalFunc *global);
LWSurfaceFuncs *GetSurfaceFuncs(GlobalFunc *global);

// Host major version (bits 20-23 of "Product Info").
int HostMajorVersion(GlobalFunc *global);

// Index of Modeler's current object in the scene-objects list, or -1.
int FindCurrentObject(const LWStateQueryFuncs *query, const LWObjectFuncs *objects);

// Runs a Modeler command with OPSEL_USER. The host writes the command's
// result into a holder the caller must give; this one is dropped.
int ExecuteCommand(const LWModCommand *command, LWCommandCode code, int argc,
                   const DynaValue *argv);

// Top-left corner that centres a 320 x 250 panel on the desktop.
void CenterPanelPos(int *x, int *y);

// The directory the file requesters of the exporter and the X loader start in.
constexpr int kLastDirLength = 264;
char *LastUsedDirectory();

// Whether a name a file requester wrote into its buffer of bufLen bytes
// reaches the buffer's end. Such a name cannot be told from a cut one, which
// may name an unrelated file.
bool RequesterNameFillsBuffer(const char *name, int bufLen);

}  // namespace pmd

#endif
