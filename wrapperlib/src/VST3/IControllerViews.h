#pragma once
// What the controller itself does for its editor: the builders of a slot's GUI and the root of a new main GUI
// (its overridable hooks), the slot's values sent again to new widgets, the GUI's build and visible flags, the
// computer keyboard's notes, the sample-rate check after a build, the versions the editor compares, the link
// with the standalone host application, the GUI's description file, the supported sample rates, the thread
// standing for the message thread and the controller's GUI answers. The controller implements it once; the
// editor part is given it.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
class ControllerStandaloneLink;
class IControllerGui;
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
    // The main GUI's description file (empty without one) and the name a build looks up in the resources when
    // that file does not exist (empty: the module's name + "_gui.xml").
    virtual const std::string& GetGuiXml() const = 0;
    virtual const std::string& GetGuiFileName() const = 0;
    // The host thread that stands for the message thread while it holds the toolkit's lock.
    virtual std::thread::id GetLockedEditThread() const = 0;
    virtual void SetLockedEditThread(std::thread::id thread) = 0;
    // Sets the controller's GUI answers (null: none); the managers then bring them back.
    virtual void SetControllerGui(IControllerGui* gui) = 0;
};
} // namespace WrapperLib
