#pragma once

// Resources linked into the program: fonts, images in three scales, the factory
// preset document and the help documents. Code that needs a resource refers to
// it directly through "VnxBinaryData.h" (for example VnxBinaryData::factoryPresets_xml
// and VnxBinaryData::factoryPresets_xmlSize) or, for the icon font that only direct
// references reach, "VnxIconFont.h" (VnxIconFont::fontAwesome_otf). Every block is
// followed by a zero byte.

#include "VnxBinaryData.h"
#include "VnxIconFont.h"

namespace EmbeddedResources
{
// Hash of a resource name: h = 31 * h + c over its bytes, each read as a signed
// 8-bit value, modulo 2^32.
constexpr unsigned int hashName (const char* name) noexcept
{
    unsigned int h = 0;
    if (name != nullptr)
        for (; *name != 0; ++name)
            h = 31u * h + (unsigned int) (int) (signed char) *name;
    return h;
}

// Looks a resource of the named-resource table up by the hash of its name (names
// themselves are not compared). Returns the bytes and sets dataSizeInBytes; for a
// null or empty name or an unknown hash returns nullptr and sets the size to 0.
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes) noexcept;
} // namespace EmbeddedResources
