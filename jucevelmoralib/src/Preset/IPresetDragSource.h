#pragma once

// A component whose drag carries presets (the browser's result list, the playlist tree). A drop target asks
// it how many presets the drag carries and takes them, either from the list the source prepared when the drag
// started or by reading them on demand.

#include "jucevelmoralib/src/Preset/PresetData.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetDragSource
{
public:
    // A dragged preset: its record and its file path.
    using DraggedPreset = std::pair<PresetData, std::string>;

    virtual ~IPresetDragSource() = default;
    // The file path of the first dragged preset; empty when none.
    virtual std::string GetFirstPresetPath() const = 0;
    // The dragged presets, read now.
    virtual std::vector<DraggedPreset> GetDraggedPresets() const = 0;
    virtual int GetDraggedPresetCount() const = 0;

    // The prepared list's size when it is filled, else GetDraggedPresetCount.
    int CountDraggedPresets() const
    {
        return mPresetsPrepared ? static_cast<int>(mPreparedPresets.size()) : GetDraggedPresetCount();
    }
    // The prepared list, taken over (the flag cleared), when it is filled; else GetDraggedPresets.
    std::vector<DraggedPreset> TakeDraggedPresets()
    {
        if (!mPresetsPrepared)
            return GetDraggedPresets();
        mPresetsPrepared = false;
        return std::exchange(mPreparedPresets, {});
    }

    // Filled by a source that reads its presets when the drag starts; the flag tells that it is filled.
    std::vector<DraggedPreset> mPreparedPresets;
    bool mPresetsPrepared = false;
    // Set by a drop target: run once on the message thread after the mouse release that ends the drag.
    std::function<void()> mDropCompletion;
};
} // namespace JuceVelmoraLib
