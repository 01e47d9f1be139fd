#pragma once

// A headless builder over a temporary resources folder: a fake preset manager for the stored skin and the
// sound-design flag, fake parameters for parameter-dependent constants and the size parameter.

#include "basictools/Resources.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "testkit/TempDir.h"

#include <map>
#include <memory>
#include <string>

namespace buildertest
{
using JuceVelmoraLib::DeclarativeUI::UIBuilder;

class FakePresetManager : public JuceVelmoraLib::IPresetManager
{
public:
    FakePresetManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignModeActive() override { return mSoundDesign; }
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override
    {
        const auto found = mValues.find({slot, name});
        if (found == mValues.end())
            return false;
        out = found->second;
        return true;
    }
    void SetSlotValue(const std::string& name, const std::string& text, bool, uint32_t slot) override
    {
        mValues[{slot, name}] = text;
    }
    bool mSoundDesign = false;
    std::map<std::pair<uint32_t, std::string>, std::string> mValues;
};

class TestBuilder : public UIBuilder
{
public:
    explicit TestBuilder(JuceVelmoraLib::IPresetManager* presets, juce::Component* root = nullptr, int index = 0)
        : UIBuilder(presets, nullptr, root, index)
    {
    }
    std::optional<ParamInfo> QueryParam(std::int32_t id) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            return std::nullopt;
        return found->second;
    }
    void SetParamValue(std::int32_t id, float value) override { mParams[id].mValue = value; }
    std::map<std::int32_t, ParamInfo> mParams;
};

// A parameter of discrete items at the given index.
inline UIBuilder::ParamInfo Items(std::vector<std::string> items, int index)
{
    UIBuilder::ParamInfo info;
    info.mItemCount = static_cast<int>(items.size());
    info.mItemIndex = index;
    info.mValue = items.size() > 1 ? static_cast<float>(index) / static_cast<float>(items.size() - 1) : 0.0f;
    info.mValueText = index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : "";
    info.mItems = std::move(items);
    return info;
}

// A resources folder holding the description files; the main one is "main_gui.xml".
class Resources
{
public:
    Resources() { Velmora::Resources::GetInstance()->SetResourcesFolder(mDir.Path().string()); }
    void Write(const std::string& relative, const std::string& text) const { mDir.Write(relative, text); }
    std::string Main() const { return (mDir.Path() / "main_gui.xml").string(); }
    const std::filesystem::path& Path() const { return mDir.Path(); }

    // Writes the main file and builds it on the builder.
    bool Build(UIBuilder& builder, const std::string& mainText) const
    {
        Write("main_gui.xml", mainText);
        return builder.BuildUI(Main(), "", "", false, nullptr);
    }

private:
    testkit::TempDir mDir;
};
} // namespace buildertest
