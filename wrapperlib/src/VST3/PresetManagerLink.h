#pragma once
// The least the controller asks of the preset manager while that manager's own interface is not in the
// tree: the calls of the parameter edits and of the shadow rule.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>

namespace WrapperLib
{
class IPresetManagerLink
{
public:
    virtual ~IPresetManagerLink() = default;

    // A preset load is being applied (the controller's preset-load flag).
    virtual bool IsPresetLoading() const = 0;
    // Marks the current preset modified and refreshes the edited identity.
    virtual void MarkPresetModified(ParamId id, uint32_t slot, int32_t singleId) = 0;
    virtual bool IsPresetModified() const = 0;
    // The preset loader's loading mode (1: preparing in the shadow set); 0 without a loader.
    virtual int GetLoaderMode() const = 0;
    // The asynchronous preset loader is applying a preset.
    virtual bool IsAsyncLoading() const = 0;
    // Ends the preset load of the slot (lowers the preset-load flag).
    virtual void EndPresetLoad(uint32_t slot) = 0;
    // Raises the stop flag and stops the asynchronous loader.
    virtual void Stop() = 0;
};

// The preset loader's worker marks itself with this flag (the controller's shadow rule reads it).
bool IsPresetLoaderThread();
void SetPresetLoaderThread(bool isLoader);
} // namespace WrapperLib
