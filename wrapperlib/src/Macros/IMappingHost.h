#pragma once
// What the mapping manager reads and marks of the presets: the preset manager's state and the preset browser.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>

namespace JuceVelmoraLib
{
class PresetData;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IMappingHost
{
public:
    virtual ~IMappingHost() = default;

    // Null while there is no preset manager.
    virtual const JuceVelmoraLib::PresetData* FindCurrentPreset() = 0;
    virtual bool IsPresetLoading() = 0;
    virtual bool HasPresetBrowser() = 0;
    // The browser's answer to selecting a part (only asked when it exists).
    virtual bool SelectBrowserPart(int currentPart, int requestedPart) = 0;
    virtual void ShowBrowserPart(int part) = 0;
    // The preset's edited mark and its parameter snapshot.
    virtual void MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId) = 0;
    virtual void StorePresetValue(ParamId id, float value) = 0;
    // The hardware output learns that the part it controls changed.
    virtual void ControlledPartChanged() {}
    // The preset manager's edited part and its selected part.
    virtual void SetEditedPart(uint32_t /*part*/) {}
    virtual int GetSelectedPart() { return 0; }
};
} // namespace WrapperLib
