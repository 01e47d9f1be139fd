#pragma once
// A component presets are dragged from, as the browser's result list is: its drag carries the given file paths
// with empty preset records.
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace testfixtures
{
struct FakePresetDragSource : juce::Component, JuceVelmoraLib::IPresetDragSource
{
    std::string GetFirstPresetPath() const override { return paths.empty() ? "" : paths.front(); }
    std::vector<DraggedPreset> GetDraggedPresets() const override
    {
        std::vector<DraggedPreset> presets;
        for (const auto& path : paths)
            presets.emplace_back(JuceVelmoraLib::PresetData(), path);
        return presets;
    }
    int GetDraggedPresetCount() const override { return static_cast<int>(paths.size()); }
    std::vector<std::string> paths;
};
} // namespace testfixtures
