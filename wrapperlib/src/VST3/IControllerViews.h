#pragma once
// What the controller itself does for its editor: the builders of a slot's GUI and the root of a new main GUI
// (its overridable hooks), the slot's values sent again to new widgets, the GUI's build and visible flags, the
// computer keyboard's notes, the sample-rate check after a build, the versions the editor compares and the link
// with the standalone host application. The controller implements it once; the editor's host face is given it.
#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
class ControllerStandaloneLink;
class JucedViewComp;

class IControllerViews
{
public:
    virtual ~IControllerViews() = default;

    virtual std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) = 0;
    virtual std::unique_ptr<JucedViewComp> CreateViewComp() = 0;
    virtual void RefreshSlotListeners(uint32_t slot) = 0;
    virtual void SetGuiBuilding(bool building) = 0;
    virtual void SetGuiVisible(bool visible) = 0;
    virtual void SetNoteKeyState(int offset, bool pressed, bool force) = 0;
    virtual void CheckSampleRateAndComponents() = 0;
    virtual std::string GetPluginVersion() const = 0;
    virtual std::string GetResourcesVersion() const = 0;
    virtual ControllerStandaloneLink& GetStandaloneLink() = 0;
};
} // namespace WrapperLib
