#pragma once
// The controller's own interface for the GUI side and the preset code.
#include "wrapperlib/src/Params/ParamId.h"

#include <string>

namespace JuceVelmoraLib
{
class PresetData;
}

namespace WrapperLib
{
struct SlotView;

class IBaseController
{
public:
    virtual ~IBaseController() = default;

    // Derives every resource file name from the module's file name (folder removed, "lib" cut).
    virtual void InitResourcePaths(const std::string& moduleName) = 0;
    // Applies a record (values and browser state) to the plug-in.
    virtual bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) = 0;
    virtual SlotView GetSlotViewForId(ParamId id) = 0;
    virtual bool GetVstParamDisplayInfo(ParamId id, bool& outDiscrete, size_t& outItemCount, std::string& outText) = 0;
    virtual bool HasNamedParam(const std::string& name, int32_t instrumentId) = 0;
    virtual bool IsNamedParamOptimizeSave(const std::string& name, float& outDefault, int32_t instrumentId) = 0;
    virtual bool IsNamedParamSavedInState(const std::string& name, float& outDefault, int32_t instrumentId) = 0;
    virtual bool IsNamedParamSavedInPreset(const std::string& name, float& outDefault, int32_t instrumentId) = 0;
    virtual bool IsNamedParamResetOnLoad(const std::string& name, int32_t instrumentId) = 0;
    // Reads and clears the flag.
    virtual bool TestAndClearFlag() = 0;
    virtual bool WasDefaultPresetApplied() const = 0;
};
} // namespace WrapperLib
