#pragma once

// The tutorial panel ("tuto-list", named "Tuto_List"): the tutorials grouped by category under a main title,
// one button per tutorial, and the running tutorial's text box with its step counter and its Close, Next and
// Previous buttons.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/Tutorials/TutoTextStyles.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class TutorialAction;

class TutoListComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public ITutoPanelView
{
public:
    static constexpr const char* kComponentName = "Tuto_List";

    struct Category
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> header;
        std::vector<std::unique_ptr<Button>> buttons;
    };

    static TutoListComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);
    explicit TutoListComponent(const std::string& name);
    ~TutoListComponent() override;

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void SetCategory(const std::string& category, const std::vector<std::string>& names) override;
    void UpdateLayout() override;
    DeclarativeUI::SmartComponent* GetTextBox() override { return mTextBox; }
    DeclarativeUI::SmartComponent* GetNextButton() override { return mNext; }
    DeclarativeUI::SmartComponent* GetPreviousButton() override { return mPrevious; }
    DeclarativeUI::SmartComponent* GetCloseButton() override { return mClose; }
    DeclarativeUI::SmartComponent* GetStepLabel() override { return mStepLabel; }
    std::string GetNextText() const override { return mNextText; }

    const std::vector<Category>& GetCategories() const { return mCategories; }
    DeclarativeUI::SmartComponent* GetMainTitle() const { return mMainTitle.get(); }
    TutorialAction* GetEngine() const { return mEngine; }
    TutoTextStyleTable mStyles;

private:
    void AddTutorialButton(Category& category, const std::string& name);
    // Buttons and labels leave the panel at once but are deleted later: one of them may be in its own click.
    void Retire(std::unique_ptr<DeclarativeUI::SmartComponent> component);
    juce::Colour BackgroundColour() const;

    std::vector<Category> mCategories;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mTextBox;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mNext;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPrevious;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mClose;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mStepLabel;
    std::unique_ptr<DeclarativeUI::SmartComponent> mMainTitle;
    std::string mNextText;
    TutorialAction* mEngine = nullptr;
};
} // namespace JuceVelmoraLib
