#pragma once

#include "generated/ProductInfo.h"
#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace WrapperLib
{
// What the plug-in factory tells hosts about the plug-in.
inline constexpr const char* kPluginName = ProductInfo::kProductName;
inline constexpr const char* kFactoryVendor = ProductInfo::kVendor;
inline constexpr const char* kFactoryUrl = "https://www.velmora.com";
inline constexpr const char* kFactoryEmail = "mailto:support@velmora.com";
inline constexpr const char* kPluginVersion = ProductInfo::kVersion;
inline constexpr const char* kPluginSdkVersion = "VST 3.7.5";
inline constexpr const char* kPluginSubCategories = "Instrument|Synth";
inline constexpr const char* kInstrumentCategory = "Audio Module Class";
inline constexpr const char* kCompatibilityCategory = "Plugin Compatibility Class";

// The instrument's class id: the ASCII bytes "mleVVASIT303Proc" as they lie in memory.
inline constexpr Steinberg::TUID kInstrumentClassId = {'m', 'l', 'e', 'V', 'V', 'A', 'S', 'I',
                                                       'T', '3', '0', '3', 'P', 'r', 'o', 'c'};

// The VST2 unique id "T303" read as a big-endian number.
inline constexpr uint32_t kVst2UniqueId = (uint32_t('T') << 24) | (uint32_t('3') << 16) | (uint32_t('0') << 8) | '3';
} // namespace WrapperLib
