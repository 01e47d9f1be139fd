#pragma once
// The one product this wrapper is built for.
#include "platform/aax/AaxTypes.h"

#include <cstdint>

inline constexpr const char* cWrapper_ProductName = "Zorvek";
inline constexpr const char* VST_PLUGIN_NAME = cWrapper_ProductName;
inline constexpr const char* cWrapper_FileExtension = "vst3";
inline constexpr const char* file_extension = cWrapper_FileExtension;
inline constexpr const char* cWrapper_BundleID = "com.velmora.aax.Zorvek";
inline constexpr const char* cWrapper_Version = "1.4.6";
inline constexpr const char* cWrapper_Vendor = "Velmora";
inline constexpr AAX_CTypeID cWrapper_ManufacturerID = AAX_FourCC("Vmra");
inline constexpr AAX_CTypeID cWrapper_ProductID = AAX_FourCC("T303");
static_assert(cWrapper_ProductID == 1412640819u);

// The source revision of the build, from git at configure time.
extern const char* const cWrapper_GitRevision;
