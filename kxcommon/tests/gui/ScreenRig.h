#pragma once

// Builds effect screens from description snippets through the test builder, which hands unknown elements to
// the library's creator as the product's builder does. Each role given is bound to a parameter of its own.

#include "kxcommon/src/KxCommon.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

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

struct ScreenRig : testkit::gui::WidgetFromXml
{
    ScreenRig()
    {
        mGui.mBuilder.mCustomCreator = [this](const rapidxml::xml_node<char>* element, const std::string& title) {
            return JuceVelmoraLib::KxCommon::CreateComponent(element, title, mGui.mBuilder.GetContext());
        };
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

    std::map<std::string, std::int32_t> mRoleIds;
    std::int32_t mNextId = 1;
};
} // namespace kxtest
