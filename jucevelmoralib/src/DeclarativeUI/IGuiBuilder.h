#pragma once

// What a widget may ask of the builder that made it: its build context, a switch of resolution or skin, the
// plug-in's preset manager, the debug tool and the tutorial's parts. The builder (Builder/UIBuilder.h) sits
// above every widget and implements it.

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class TutorialAction;
class TutoZoneSelection;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;

// One listed skin.
struct SkinRecord
{
    std::string mName;
    std::string mDisplayName;
    std::string mSubskinFile;
};

class IGuiBuilder
{
public:
    virtual ~IGuiBuilder() = default;
    virtual SShared& GetContext() = 0;
    // Rebuilds the GUI at the named resolution of the context's list.
    virtual void SetResolution(const std::string& name) = 0;
    // Whether the named resolution fits the screen the GUI is on (every one, without a limit).
    virtual bool FitsSizeLimit(const std::string& name) const = 0;
    // Null without one.
    virtual IPresetManager* GetPresetManager() = 0;
    virtual const std::vector<SkinRecord>& GetSkins() const = 0;
    // Opens the developer's debug tool window, on its widget editor when asked.
    virtual void OpenDebugToolWindow(bool openWidgetEditor) = 0;
    // The tutorial's action and zone selection, or null.
    virtual TutorialAction* GetTutorialAction() const = 0;
    virtual TutoZoneSelection* GetTutorialZoneSelection() const = 0;
};
} // namespace JuceVelmoraLib::DeclarativeUI
