#pragma once

// Builds widgets from a description snippet through the real UI builder: the snippet goes inside
// <gui><components>...</components></gui>, named parameters resolve to the ids given, and the bound widgets
// get fake parameter controllers. Find a built widget by its title.

#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"

#include <map>
#include <string>

namespace testkit::gui
{
// A MIDI configuration without assignments, the one the bound widgets that take theirs from the context read.
class EmptyMidiConfig : public JuceVelmoraLib::IMidiConfigManager
{
public:
    bool LoadMIDIConfigs(const std::string&, bool) override { return false; }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string&) override {}
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t) override { return {}; }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return false; }
};

class WidgetFromXml
{
public:
    explicit WidgetFromXml(int width = 400, int height = 300) : mGui(width, height)
    {
        auto& context = mGui.mBuilder.GetContext();
        context.mParamControllerGenerator = &mParameters;
        context.mMidiConfigManager = &mMidiConfig;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = mIds.find(name);
            return found == mIds.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
    }

    // A parameter known to descriptions by its name.
    FakeParameter& AddParameter(const std::string& name, std::int32_t id, float value = 0.0f)
    {
        mIds[name] = id;
        FakeParameter& parameter = mParameters.mParameters[id];
        parameter.name = name;
        parameter.value = value;
        return parameter;
    }
    FakeParameter& Parameter(std::int32_t id) { return mParameters.mParameters[id]; }

    // Builds the snippet; false with the builder's last error in Error().
    bool Build(const std::string& components, const std::string& constants = {})
    {
        return mGui.Build("<gui>" + constants + "<components>" + components + "</components></gui>");
    }
    std::string Error() const { return mGui.mBuilder.GetLastError(); }

    template <class T = JuceVelmoraLib::DeclarativeUI::SmartComponent>
    T* Find(const std::string& title)
    {
        return dynamic_cast<T*>(mGui.mRoot.FindChild(title, true));
    }

    // Declared first: the widgets, destroyed with the GUI, may still end their edits on the parameters.
    FakeParameterControllerGenerator mParameters;
    EmptyMidiConfig mMidiConfig;
    std::map<std::string, std::int32_t> mIds;
    GuiFromXml mGui;
};
} // namespace testkit::gui
