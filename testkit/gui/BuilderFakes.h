#pragma once

// Stand-ins for what the UI builder's owner gives it: a preset manager that keeps slot values (the stored
// skin) and the sound-design flag, and a builder whose parameters are fake controllers and that makes plain
// components for chosen tags before the tag factory knows them.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "testkit/gui/FakeParameterController.h"

#include <nlohmann/json.hpp>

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
    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return mUndoSystem; }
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

    // Records the load instead of running it (the fake has no loader).
    void InitPresetToLoad(const JuceVelmoraLib::PresetLoadRequest& request) override
    {
        mLoadRequests.push_back(request);
    }
    bool GetProductInformation(nlohmann::json& out, int) override
    {
        if (mProductInformation.is_null())
            return false;
        out = mProductInformation;
        return true;
    }

    // The import hook only notes the preset it was handed.
    void PlaceImportedPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToImport>&,
                                    bool) override
    {
        mImportedPresets.push_back(preset.mId.mName);
    }
    void SetHardwareFilterMode(float value) override { mHardwareFilterModes.push_back(value); }
    bool IsSimilarPresetDiscoveryAvailable() override { return mSimilarPresets; }

    std::vector<JuceVelmoraLib::PresetLoadRequest> mLoadRequests;
    std::vector<float> mHardwareFilterModes;
    std::vector<std::string> mImportedPresets;
    bool mSimilarPresets = false;
    // Null: no product information.
    nlohmann::json mProductInformation;
    bool mSoundDesign = false;
    // Not owned; none by default.
    JuceVelmoraLib::IUndoSystem* mUndoSystem = nullptr;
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

    // Controllers for the parameters of mParams only.
    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t id, SmartComponent* component,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override
    {
        if (mParams.mParameters.count(id) == 0)
            return nullptr;
        return mParams.CreateParamController(id, component, view);
    }

    // A plain smart component named by the title for the tags of mPlainTags.
    SmartComponent* CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                    bool& buildChildren) override
    {
        if (mPlainTags.count(tag) == 0)
            return UIBuilder::CreateComponent(element, tag, title, buildChildren);
        return new SmartComponent(title);
    }

    FakeParameterControllerGenerator mParams;
    std::set<std::string> mPlainTags;
};

// A parameter of discrete items at the given index.
inline FakeParameter Items(std::vector<std::string> items, int index)
{
    FakeParameter parameter;
    parameter.value = items.size() > 1 ? static_cast<float>(index) / static_cast<float>(items.size() - 1) : 0.0f;
    parameter.items = std::move(items);
    return parameter;
}
} // namespace testkit::gui
