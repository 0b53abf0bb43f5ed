// One configured surface per material of the X model.
#include <cstring>

#include "module/services.h"
#include "objconv/object_layout.h"
#include "xload/x_import.h"

namespace pmd {

namespace {

// In radians, just under a right angle (about 1.5708), so faces meeting at 90 degrees, such as a
// cube's, keep a hard edge.
constexpr double kSmoothingAngle = 1.5625932793105233;  // 89.53 degrees

// Looks the four command codes up once, then builds each call's arguments on the stack. The
// channel setters name no surface: they act on the one SetSurf selected last, so SetSurf has to
// run first.
class SurfaceCommands {
public:
    explicit SurfaceCommands(const LWModCommand *local) : local_(local) {
        setSurf_ = local->lookup(local->data, "Surf_SetSurf");
        setInt_ = local->lookup(local->data, "Surf_SetInt");
        setColor_ = local->lookup(local->data, "Surf_SetColor");
        setFloat_ = local->lookup(local->data, "Surf_SetFloat");
    }

    void SetSurf(const char *surface, const char *object) {
        DynaValue args[2];
        Text(&args[0], surface);
        Text(&args[1], object);
        Run(setSurf_, 2, args);
    }
    void SetInt(const char *channel, int value) {
        DynaValue args[2];
        Text(&args[0], channel);
        args[1].intv.type = DY_INTEGER;
        args[1].intv.value = value;
        args[1].intv.defVal = 0;
        Run(setInt_, 2, args);
    }
    // Sends three components after the channel name; a fourth one, such as the alpha in faceColor,
    // is not read here.
    void SetColor(const char *channel, const float rgb[3]) {
        DynaValue args[4];
        Text(&args[0], channel);
        for (int i = 0; i < 3; ++i) Float(&args[i + 1], rgb[i]);
        Run(setColor_, 4, args);
    }
    void SetFloat(const char *channel, double value) {
        DynaValue args[2];
        Text(&args[0], channel);
        Float(&args[1], value);
        Run(setFloat_, 2, args);
    }

private:
    // The host only reads command arguments.
    static void Text(DynaValue *value, const char *text) {
        value->str.type = DY_STRING;
        value->str.buf = const_cast<char *>(text);
        // The length includes the closing NUL: a four-letter text gives 5. Only the pointer is
        // stored, so the text must outlive the Run call.
        value->str.bufLen = static_cast<int>(std::strlen(text)) + 1;
    }
    static void Float(DynaValue *value, double number) {
        value->flt.type = DY_FLOAT;
        value->flt.value = number;
        value->flt.defVal = 0.0;
    }
    void Run(LWCommandCode code, int argc, const DynaValue *argv) {
        ExecuteCommand(local_, code, argc, argv);
    }

    const LWModCommand *local_;
    LWCommandCode setSurf_, setInt_, setColor_, setFloat_;
};

}  // namespace

// Fills surfaces in material order, without gaps for entries that make no surface, so an index
// into it is not a material index.
int32_t XCreateSurfaces(const LWModCommand *local, const XServices &services, const XModel &model,
                        const char *objectName, Table<LWSurfaceID> *surfaces) {
    // Room for the largest possible count, taken before any surface is created, so running out of
    // memory here leaves the host unchanged.
    if (!surfaces->Allocate(model.materials.size())) return kXNoMemory;
    SurfaceCommands commands(local);
    std::size_t made = 0;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        if (!XEntryMakesSurface(model, i)) continue;
        const XMaterial &material = XEntryMaterial(model, i);
        const char *name = material.name ? material.name : kSurfaceDefault;
        const LWSurfaceID surface = services.surfaces->create(objectName, name);
        (*surfaces)[made++] = surface;
        commands.SetSurf(name, objectName);
        if (material.textureFile) commands.SetInt(SURF_COLR, 2);
        commands.SetColor(SURF_COLR, material.faceColor);
        // Alpha is opacity and the channel wants transparency: alpha 0.75 gives 0.25.
        commands.SetFloat(SURF_TRAN, static_cast<double>(1.0f - material.faceColor[3]));
        // The factor is 1/128, so a power of 32 becomes a glossiness of 0.25.
        commands.SetFloat(SURF_GLOS, static_cast<double>(material.power * 0.0078125f));
        commands.SetFloat(SURF_SMAN, kSmoothingAngle);

        const LWTextureID texture = surface ? services.surfaces->getTex(surface, SURF_COLR) : nullptr;
        if (!texture) continue;
        const LWTLayerID layer = services.textures->layerAdd(texture, TLT_IMAGE);
        if (!layer) continue;
        int projection = TXPRJ_UVMAP;
        services.textures->setParam(layer, TXTAG_PROJ, &projection);
        // Tested only now, so a material without a texture file still gets its UV-mapped image
        // layer, just with no image set.
        if (!material.textureFile) continue;
        LWImageID image = XResolveTexture(services, material.textureFile);
        if (image) services.textures->setParam(layer, TXTAG_IMAGE, &image);
    }
    // Drops the unused tail: five entries of which two were skipped leave three ids.
    surfaces->Resize(made);
    return kXOk;
}

}  // namespace pmd
