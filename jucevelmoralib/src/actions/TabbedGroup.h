#pragma once

// Tabbed groups: toggle buttons that behave as the tabs of a tab bar. Each button owns a page of components;
// activating a page turns its button on and the others off, shows its components and hides the other pages'
// (or brings them to the front, or inverts the showing). A one-page group is a switch with an optional off
// component. The controlled group binds the active page to a discrete parameter. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
class ButtonBase;

struct TabbedGroupPage
{
    ButtonBase* mButton = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mComponents;
};

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<char>;

    // The "tabbed_group" element: a controlled group when a "default" child carries "param", else a plain one;
    // its attributes, pages and default page.
    static std::unique_ptr<TabbedGroup> Create(const Node* element, const std::string& name,
                                               DeclarativeUI::SShared& context);
    // The pages of the "controller" children, then the "default" child's page.
    static void SetUpTabbedGroup(TabbedGroup& group, const Node* element, const std::string& name,
                                 DeclarativeUI::SShared& context);

    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    virtual void CheckParameter() {}
    // Throws CException for an index outside the pages (one-page groups switch instead).
    virtual void SetActive(int index, bool byClick);
    virtual void OnTabButtonEvent(DeclarativeUI::SmartComponent* component);
    virtual void SetSinglePageState(bool on);
    virtual void InitFromXML(const Node* element, const std::string& name, DeclarativeUI::SShared& context);

    void AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                 DeclarativeUI::SmartComponent* offComponent);
    void ShowPage(int index);
    void HidePage(int index);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<TabbedGroupPage>& GetPages() const { return mPages; }
    int GetPreviousIndex() const { return mPreviousIndex; }
    // The page whose button is on; -1 when none is.
    int GetActiveButtonIndex() const;
    // True when a group of pages shows the page at index as activating it would leave it: its button alone on,
    // its components shown and the other pages' hidden. False for one-page and bring-to-front groups.
    bool ShowsOnly(int index) const;

protected:
    // After a page was activated by its button: nothing here; the resizable groups fit their base.
    virtual void AfterClickActivation(int index);
    void SetComponentShown(DeclarativeUI::SmartComponent* component, bool shown) const;
    void StopListeningToAll();

    std::string mName;
    std::vector<TabbedGroupPage> mPages;
    DeclarativeUI::SmartComponent* mOffComponent = nullptr;
    bool mSelectOnMouseEntry = false;
    int mAllOffIndex = -1;
    bool mSetActiveOnShow = true;
    bool mBringToFront = false;
    bool mBringControlsToFront = false;
    bool mCloseInsteadOfOpen = false;
    int mPreviousIndex = -1;
    DeclarativeUI::Signal<void(std::int32_t)> mSwitchVisible;
    DeclarativeUI::Signal<void(std::int32_t)> mSwitchVisibleByClick;
    DeclarativeUI::Signal<void()> mChangeFinished;
    DeclarativeUI::Signal<void(std::int32_t)> mChangeFinishedForComponent;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled
{
public:
    TabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          std::int32_t paramId);
    ~TabbedGroupControlled() override;

    void InitFromXML(const Node* element, const std::string& name, DeclarativeUI::SShared& context) override;
    void CheckParameter() override;
    void SetActive(int index, bool byClick) override;
    void OnTabButtonEvent(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The parameter's item index: int(items * value) within the items, 0 without items.
    int GetParamIndex();
    bool IsInitialised() const { return mInitialised; }

protected:
    // Writes the item index as a normalised value in one edit gesture.
    void WriteIndex(int index);
    void WriteNormalised(float value);
    bool Frozen() const { return mInitialised && mNoChangeAfterInit; }

    bool mInitialised = false;
    bool mNoChangeAfterInit = false;
};
} // namespace JuceVelmoraLib
