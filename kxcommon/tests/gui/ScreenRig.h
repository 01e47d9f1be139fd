#pragma once

// Builds effect screens from description snippets through the test builder, which hands unknown elements to
// the library's creator as the product's builder does. Each role given is bound to a parameter of its own.

#include "kxcommon/src/KxCommon.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kxtest
{
// A role bound to a parameter: its normalised value, its number of values (discrete when not 0) and its
// knob mapping.
struct Binding
{
    std::string role;
    float value = 0.0f;
    int items = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

// The test builder with the library's creator for the elements it does not know, as the product's builder
// hands them on.
class KxBuilder : public testkit::gui::TestUIBuilder
{
public:
    using TestUIBuilder::TestUIBuilder;
    SmartComponent* CreateCustomComponent(const Node* element, const std::string& title) override
    {
        if (mBeforeCreate)
            mBeforeCreate();
        if (SmartComponent* made = JuceVelmoraLib::KxCommon::CreateComponent(element, title, GetContext()))
            return made;
        return TestUIBuilder::CreateCustomComponent(element, title);
    }
    // Runs before each element is made (a test adds its sample memories here, after the build's reset).
    std::function<void()> mBeforeCreate;
};

struct ScreenRig
{
    ScreenRig() : mBuilder(&mPresets, &mRoot, 0)
    {
        mRoot.setSize(800, 400);
        auto& context = mBuilder.GetContext();
        context.mParamControllerGenerator = &mParameters;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = mIds.find(name);
            return found == mIds.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
    }

    testkit::gui::FakeParameter& AddParameter(const std::string& name, std::int32_t id, float value = 0.0f)
    {
        mIds[name] = id;
        testkit::gui::FakeParameter& parameter = mParameters.mParameters[id];
        parameter.name = name;
        parameter.value = value;
        return parameter;
    }
    testkit::gui::FakeParameter& Parameter(std::int32_t id) { return mParameters.mParameters[id]; }
    bool Build(const std::string& components)
    {
        return mFolder.Build(mBuilder, "<gui><components>" + components + "</components></gui>");
    }
    std::string Error() const { return mBuilder.GetLastError(); }
    template <class T = JuceVelmoraLib::DeclarativeUI::SmartComponent>
    T* Find(const std::string& title)
    {
        return dynamic_cast<T*>(mRoot.FindChild(title, true));
    }

    // The element with one <multiple_params> child per binding; false with the builder's error.
    bool TryBuild(const std::string& tag, const std::vector<Binding>& bindings, const std::string& attributes = "",
                  int width = 300, int height = 100)
    {
        std::string children;
        for (const auto& binding : bindings)
        {
            const std::int32_t id = mNextId++;
            const std::string name = "p" + std::to_string(id);
            auto& parameter = AddParameter(name, id, binding.value);
            for (int i = 0; i < binding.items; ++i)
                parameter.items.push_back("item" + std::to_string(i));
            parameter.mapper = MappingTools::PotardMapper(binding.minimum, binding.maximum);
            mRoleIds[binding.role] = id;
            children += "<multiple_params title=\"" + binding.role + "\" param=\"" + name + "\"/>";
        }
        return Build("<" + tag + " title=\"s\" x=\"0\" y=\"0\" w=\"" + std::to_string(width) + "\" h=\"" +
                     std::to_string(height) + "\" fg-color=\"FFFF0000\" bg-color=\"FF0000FF\" " + attributes + ">" +
                     children + "</" + tag + ">");
    }

    template <class T = JuceVelmoraLib::KxCommon::IFXScreen>
    T& Make(const std::string& tag, const std::vector<Binding>& bindings, const std::string& attributes = "",
            int width = 300, int height = 100)
    {
        const bool built = TryBuild(tag, bindings, attributes, width, height);
        EXPECT_TRUE(built) << Error();
        T* screen = Find<T>("s");
        if (screen == nullptr)
            throw std::runtime_error("no screen " + tag + ": " + Error());
        return *screen;
    }

    // Sets a role's parameter and tells the screen, as the binding does.
    void Set(JuceVelmoraLib::DeclarativeUI::IViewControlled& view, const std::string& role, float value)
    {
        Parameter(mRoleIds.at(role)).value = value;
        view.UpdateViewFromModel(mRoleIds.at(role));
    }
    float& Value(const std::string& role) { return Parameter(mRoleIds.at(role)).value; }

    // Declared first: the widgets, destroyed with the GUI, may still end their edits on the parameters.
    testkit::gui::FakeParameterControllerGenerator mParameters;
    std::map<std::string, std::int32_t> mIds;
    std::map<std::string, std::int32_t> mRoleIds;
    std::int32_t mNextId = 1;
    testkit::gui::DescriptionFolder mFolder;
    testkit::gui::FakePresetManager mPresets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent mRoot {"View Component"};
    KxBuilder mBuilder;
};
} // namespace kxtest
