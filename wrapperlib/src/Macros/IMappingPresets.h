#pragma once
// The preset manager the controller made, as the mappings read it: the current preset, its edited and selected
// part, and its browser's answer to a part selection.
#include <cstdint>

namespace JuceVelmoraLib
{
class PresetData;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IMappingPresets
{
public:
    virtual ~IMappingPresets() = default;

    // Null while the manager holds no preset.
    virtual const JuceVelmoraLib::PresetData* FindCurrentPreset() = 0;
    // The part the manager edits (its selected part).
    virtual void SetEditedPart(uint32_t part) = 0;
    virtual int GetEditedPart() = 0;
    // The browser's answer to selecting a part (only asked while the browser exists); nothing by default.
    virtual bool SelectBrowserPart(int /*currentPart*/, int /*requestedPart*/) { return false; }
    virtual void ShowBrowserPart(int /*part*/) {}
};
} // namespace WrapperLib
