#pragma once
// The conversion of a preset part saved by an older instrument version: the product's converter, or the plain
// one that changes nothing.
#include "wrapperlib/src/Params/VersionnedPresetConverter.h"

#include <cstdint>

namespace JuceVelmoraLib
{
class PresetData;
}

namespace WrapperLib
{
class PresetVersionConversion
{
public:
    // The product's own converter (not owned; null gives back the plain one).
    void SetVersionnedPresetConverter(VersionnedPresetConverter* converter) { mConverter = converter; }
    VersionnedPresetConverter& GetVersionnedPresetConverter();
    // Runs the converter on the slot's part of the record with the instrument's parameter description; its
    // answer.
    bool ConvertPresetVersion(JuceVelmoraLib::PresetData& record, uint32_t slot, int32_t instrumentId);

private:
    VersionnedPresetConverter* mConverter = nullptr;
};
} // namespace WrapperLib
