/*
 * Turns script colours, directions and positions into the device's fixed-function light and
 * material structures. Each call goes straight to the current device and keeps no copy here, so a
 * call made while there is no device has no effect. Setting a light and enabling it are separate
 * calls on the same slot.
 */
#include "Files/Graphics_API/Graphics_Light.h"

#include "Files/Graphics_API/Graphics_Device.h"
#include "Host/Graphics/HostGraphicsDevice.h"

using namespace Host::Gfx;

namespace {

// A script colour's red, green and blue (bytes 0, 1, 2) as a device colour, alpha 0.
ColorValue DiffuseOf(uint32_t colour)
{
    return ColorValue{float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                      0.0f};
}

void SetDeviceLight(int index, const Light& light)
{
    // The mask wraps any index into the eight slots: 9 sets light 1 and -1 sets light 7.
    if (Host::GraphicsDevice* device = GR_D3D_Device())
        device->SetLight(uint32_t(index & 7), &light);
}

} // namespace

void GR_D3D_SetAmbientLight(uint32_t colour)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device)
        return;
    Material material;
    // Lighting multiplies the light's colour by the material's, so white lets the light colours
    // through unchanged.
    material.Diffuse = material.Ambient = material.Specular = ColorValue{1, 1, 1, 1};
    material.Emissive = ColorValue{0, 0, 0, 0};
    material.Power = 1.0f;
    device->SetMaterial(&material);
    const uint32_t argb = (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | ((colour >> 16) & 0xFFu);
    device->SetRenderState(RS_AMBIENT, argb);
}

void GR_D3D_SetDirectionalLight(int index, float dx, float dy, float dz, uint32_t colour)
{
    Light light;
    light.Type = LIGHT_DIRECTIONAL;
    light.Diffuse = DiffuseOf(colour);
    light.Direction = Vector3{dx, dy, dz};
    SetDeviceLight(index, light);
}

void GR_D3D_SetPointLight(int index, float x, float y, float z, float range, uint32_t colour)
{
    Light light;
    light.Type = LIGHT_POINT;
    light.Diffuse = DiffuseOf(colour);
    light.Position = Vector3{x, y, z};
    light.Range = range;
    light.Attenuation0 = 1.0f;
    // Fixed-function lighting divides by Attenuation0 + Attenuation1 * distance: with a range of
    // 100 the light is at half strength at distance 100. The test avoids dividing by zero.
    light.Attenuation1 = range > 0.0f ? 1.0f / range : 0.0f;
    light.Attenuation2 = 0.0f;
    SetDeviceLight(index, light);
}

void GR_D3D_EnableLight(int index, bool on)
{
    if (Host::GraphicsDevice* device = GR_D3D_Device())
        device->LightEnable(uint32_t(index & 7), on);
}
