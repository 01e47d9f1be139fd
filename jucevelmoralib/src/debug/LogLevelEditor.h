#pragma once

// The debug tool's log level section: a category and a level name; pressing "Update log level" gives the
// category that level in the running logger. Nothing is written to the log configuration file.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/debug/ComponentAttributeEditor.h"

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class Button;
}

namespace JuceVelmoraLib::Debug
{
class LogLevelEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit LogLevelEditor(const std::string& name);
    ~LogLevelEditor() override;

    void LayoutChildren() override;
    // A press on the update button applies the level (on the press, not the release).
    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void ApplyLevel(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e);

    ComponentAttributeEditor& GetCategoryField() { return mCategory; }
    ComponentAttributeEditor& GetLevelField() { return mLevel; }
    Button& GetUpdateButton() { return *mUpdateButton; }

private:
    DeclarativeUI::SmartComponent mTitle;
    ComponentAttributeEditor mCategory;
    ComponentAttributeEditor mLevel;
    std::unique_ptr<Button> mUpdateButton;
};
} // namespace JuceVelmoraLib::Debug
