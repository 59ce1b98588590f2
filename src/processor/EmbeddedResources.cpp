/*
 * Maps a resource name to bytes linked into the program. The name is hashed at run time, and a
 * switch whose labels are the compile-time hashes of the listed names picks the block and its
 * size. The caller gets a pointer to the linked data itself, not a copy, and must not free it.
 */
#include "processor/EmbeddedResources.h"

namespace EmbeddedResources
{
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes) noexcept
{
    dataSizeInBytes = 0;
    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

        // A duplicate hash would be a duplicate case label, so the table is unique under the hash.
#define VNX_RESOURCE(name)                           \
    case hashName (#name):                           \
        dataSizeInBytes = VnxBinaryData::name##Size; \
        return VnxBinaryData::name;

    // hashName is constexpr, so one function yields both the case labels and the run-time value;
    // "ab" gives 31 * 97 + 98 = 3105 on either side.
    switch (hashName (resourceName))
    {
        // The macro hashes the identifier's own spelling, so callers must pass
        // "openSansRegular_ttf", with an underscore and not a dot.
        VNX_RESOURCE (openSansRegular_ttf)
        VNX_RESOURCE (openSansSemiBold_ttf)
        VNX_RESOURCE (background734_png)
        VNX_RESOURCE (background918_png)
        VNX_RESOURCE (background1101_png)
        VNX_RESOURCE (backgroundOverlay280_png)
        VNX_RESOURCE (backgroundOverlay350_png)
        VNX_RESOURCE (backgroundOverlay420_png)
        VNX_RESOURCE (knob200_png)
        VNX_RESOURCE (knob800_png)
        VNX_RESOURCE (led26_png)
        VNX_RESOURCE (led32_png)
        VNX_RESOURCE (led39_png)
        VNX_RESOURCE (buttonOn56_png)
        VNX_RESOURCE (buttonOn70_png)
        VNX_RESOURCE (buttonOn84_png)
        VNX_RESOURCE (buttonOff56_png)
        VNX_RESOURCE (buttonOff70_png)
        VNX_RESOURCE (buttonOff84_png)
        VNX_RESOURCE (bigButtonOn56_png)
        VNX_RESOURCE (bigButtonOn70_png)
        VNX_RESOURCE (bigButtonOn84_png)
        VNX_RESOURCE (bigButtonOff56_png)
        VNX_RESOURCE (bigButtonOff70_png)
        VNX_RESOURCE (bigButtonOff84_png)
        VNX_RESOURCE (stereoSensitivity56_png)
        VNX_RESOURCE (stereoSensitivity70_png)
        VNX_RESOURCE (stereoSensitivity84_png)
        VNX_RESOURCE (valueBox55_png)
        VNX_RESOURCE (valueBox68_png)
        VNX_RESOURCE (valueBox82_png)
        VNX_RESOURCE (tile50_png)
        VNX_RESOURCE (commonHelp_xml)
        VNX_RESOURCE (productHelp_xml)
        VNX_RESOURCE (factoryPresets_xml)
        default:
            break;
    }
#undef VNX_RESOURCE

    return nullptr;
}
} // namespace EmbeddedResources
