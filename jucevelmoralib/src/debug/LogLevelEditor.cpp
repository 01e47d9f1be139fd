// The log level section of the debug tool.

#include "jucevelmoralib/src/debug/LogLevelEditor.h"

#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"

namespace JuceVelmoraLib::Debug
{
// Gives a log category another level while the program runs. The constructor registers this object
// as listener of the update button; a press arrives in onMouseDown, and ApplyLevel reads the two
// fields and hands them to the logger. Exceptions end there as a log entry.
LogLevelEditor::LogLevelEditor(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mTitle(name + "_inTitle"), mCategory("Category"),
      mLevel("Level")
{
    SetUpDebugTitle(mTitle, *this, "Log Level Updater");
    addAndMakeVisible(mCategory);
    addAndMakeVisible(mLevel);
    mUpdateButton = MakeDebugButton(*this, this, "UpdateButton", "Update log level");
}

LogLevelEditor::~LogLevelEditor()
{
    // The button refers to this object as its listener, so the link is cut before the members go.
    if (mUpdateButton != nullptr)
        mUpdateButton->RemoveListener(this);
}

void LogLevelEditor::LayoutChildren()
{
    const int w = getWidth();
    mTitle.setBounds(25, 0, w, 50);
    mCategory.setBounds(50, 50, w, 40);
    mLevel.setBounds(50, 90, w, 40);
    mUpdateButton->setBounds(150, 130, 250, 40);
}

void LogLevelEditor::onMouseDown(SmartComponent* component, const juce::MouseEvent& e)
{
    ApplyLevel(component, e);
}

void LogLevelEditor::ApplyLevel(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != mUpdateButton.get())
        return;
    try
    {
        const std::string category = mCategory.GetFieldText();
        const std::string level = mLevel.GetFieldText();
        // With either field empty nothing is changed and nothing is logged.
        if (category.empty() || level.empty())
            return;
        CLog* log = CLog::GetInstance();
        // If the level lookup throws, SetCategoryLevel is not reached and the category keeps its
        // level.
        log->SetCategoryLevel(category, CLog::LevelFromName(level));
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Log Level Updater failed: ", e.what());
    }
}
} // namespace JuceVelmoraLib::Debug
