#pragma once

// What the tutorial engine asks of the tutorial panel (the list of tutorials with the running tutorial's text
// box) and of the text display that shows a step's texts. The views implement these; the engine finds them by
// name in the component registry.

#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
}

class ITutoPanelView
{
public:
    virtual ~ITutoPanelView() = default;

    // Fills (or refills) the category's group of tutorial buttons.
    virtual void SetCategory(const std::string& category, const std::vector<std::string>& names) = 0;
    virtual void UpdateLayout() = 0;

    // The running tutorial's text box and its parts; none until the whole GUI is built.
    virtual DeclarativeUI::SmartComponent* GetTextBox() = 0;
    virtual DeclarativeUI::SmartComponent* GetNextButton() = 0;
    virtual DeclarativeUI::SmartComponent* GetPreviousButton() = 0;
    virtual DeclarativeUI::SmartComponent* GetCloseButton() = 0;
    virtual DeclarativeUI::SmartComponent* GetStepLabel() = 0;
    // The next button's text as the GUI description gave it.
    virtual std::string GetNextText() const = 0;
};

class ITutoTextView
{
public:
    virtual ~ITutoTextView() = default;

    virtual void SetTexts(const std::vector<TutoTextBlock>& texts) = 0;
    // Rebuilds the shown texts from the blocks.
    virtual void UpdateTexts() = 0;
};
} // namespace JuceVelmoraLib
