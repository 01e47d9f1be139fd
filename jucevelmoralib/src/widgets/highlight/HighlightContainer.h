#pragma once

// Wraps one control (and optionally its label) that the user can mark as highlighted: a region in a data
// parameter (two floats, (-1, -1) for none) and three switches decide when the highlight shows and can be
// edited; an edit button sets and clears the region; the control is marked by a border colour or its own
// region display and the label follows. Every container registers with the highlight overlay.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class Highlightable;
class HighlightOverlay;

class HighlightContainer : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlledWithParamList,
                           public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : int
    {
        kOn = 0,
        kEdit = 1,
        kHover = 2,
        kRegion = 3
    };
    enum class Method
    {
        Knob = 0,
        Border = 1,
        None = 2
    };
    enum class LabelMethod
    {
        TextColour = 0,
        Toggle = 1,
        OpenClose = 2
    };
    // The edit button's glyph, U+E97D.
    static constexpr const char* kEditGlyph = "\xEE\xA5\xBD";

    HighlightContainer(const std::string& name, const std::string& compName, const std::string& labelName,
                       DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~HighlightContainer() override;

    static HighlightContainer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                      DeclarativeUI::SShared& context);

    virtual void UpdateBackground();
    virtual void SetHovered(bool hovered);
    virtual void UpdateEditButton();
    // Throws CException for an unknown method or a missing overlay; registers with the overlay.
    virtual void ReadAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                const std::string& name, DeclarativeUI::SShared& context);

    void SetEditButtonBounds(std::array<int, 4> bounds);
    void ClearRegion();
    bool IsActive();
    bool IsHighlighted() { return IsActive() && IsRegionSet(); }
    // The region parameter holds two floats that are not both -1 (a shorter value holds none).
    bool IsRegionSet();

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    Button& GetEditButton() { return *mEditButton; }
    DeclarativeUI::SmartComponent* GetComp() const { return mComp; }
    juce::Component* GetLabel() const { return mLabel; }
    bool GetHovered() const { return mHovered; }
    HighlightOverlay* GetOverlay() const;

    juce::Colour mHighlightColour {0xFFFFFF00u};
    juce::Colour mHighlightedBgColour {0x90000000u};
    Method mMethod = Method::Knob;
    LabelMethod mLabelMethod = LabelMethod::TextColour;
    bool mHoverOnly = false;

private:
    float RoleValue(int role);
    std::int32_t RoleId(int role) const;
    void ApplyHighlight();
    void UpdateHasHighlight();
    void ApplyEditButtonColours();
    void UpdateHoverOnExit(const juce::MouseEvent& e);
    void ListenToDescendants(DeclarativeUI::SmartComponent& component);
    void SetRegion(float start, float end);

    std::string mCompName;
    std::string mLabelName;
    std::unique_ptr<Button> mEditButton;
    std::array<int, 4> mEnableBounds {0, 0, 0, 0};
    DeclarativeUI::SmartComponent* mComp = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mLabel;
    Highlightable* mHighlightable = nullptr;
    juce::Colour mCompBorderColour {0x00FFFFFFu};
    juce::Colour mLabelColour {0x00FFFFFFu};
    bool mHovered = false;
    bool mHasHighlight = false;
    bool mGlobalListening = false;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mOverlay;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mHasHighlightSignal;
    std::vector<juce::Component::SafePointer<DeclarativeUI::SmartComponent>> mWatched;
};
} // namespace JuceVelmoraLib
