#pragma once
// The controller's hook that brings the values of a preset saved by an older instrument version up to date.
#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class PresetData;
class PresetDataId;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class InstrumentParamDesc;

// One part of a record as the converter sees it.
struct PresetSlotView
{
    // The parameter description of the part's instrument; null when it is unknown.
    const InstrumentParamDesc* mDescriptors = nullptr;
    // The prefix of the part's keys in the record ("_Slot" + n + "_"), empty for part 0.
    std::string mKeyPrefix;
    uint32_t mPart = 0;
    JuceVelmoraLib::PresetData* mRecord = nullptr;
    // The part's identity in the record (the record's own for part 0); null when the record has none.
    const JuceVelmoraLib::PresetDataId* mPartId = nullptr;
};

class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    // Converts the part's values in place; true when it changed any. The plain converter changes nothing.
    virtual bool ConvertPresetVersion(const PresetSlotView& /*view*/) { return false; }
};
} // namespace WrapperLib
