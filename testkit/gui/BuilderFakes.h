#pragma once

// Stand-ins for what the UI builder's owner gives it: a preset manager that keeps slot values (the stored
// skin) and the sound-design flag, and a builder whose parameters are a table and that makes plain
// components for chosen tags before the tag factory knows them.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testkit::gui
{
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

class TestUIBuilder : public JuceVelmoraLib::DeclarativeUI::UIBuilder
{
public:
    using SmartComponent = JuceVelmoraLib::DeclarativeUI::SmartComponent;

    explicit TestUIBuilder(JuceVelmoraLib::IPresetManager* presets, SmartComponent* root = nullptr, int index = 0)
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

    // A plain smart component named by the title for the tags of mPlainTags.
    SmartComponent* CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                    bool& buildChildren) override
    {
        if (mPlainTags.count(tag) == 0)
            return UIBuilder::CreateComponent(element, tag, title, buildChildren);
        return new SmartComponent(title);
    }

    std::map<std::int32_t, ParamInfo> mParams;
    std::set<std::string> mPlainTags;
};

// A parameter of discrete items at the given index.
inline TestUIBuilder::ParamInfo Items(std::vector<std::string> items, int index)
{
    TestUIBuilder::ParamInfo info;
    info.mItemCount = static_cast<int>(items.size());
    info.mItemIndex = index;
    info.mValue = items.size() > 1 ? static_cast<float>(index) / static_cast<float>(items.size() - 1) : 0.0f;
    info.mValueText = index >= 0 && index < info.mItemCount ? items[static_cast<size_t>(index)] : "";
    info.mItems = std::move(items);
    return info;
}
} // namespace testkit::gui
