#pragma once

// The button the GUI description declares most often: toggle or momentary, changed by the mouse on press or
// release (optionally by one mouse button only), with colours, texts and images of its own for the on state,
// an optional icon drawn with an icon font beside, above or below the label, an optional sliding switch, per
// state effect switches, six state signals and slots that drive its state, colours and texts.

#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Button : public ButtonBase
{
public:
    using Node = rapidxml::xml_node<char>;
    // Per effect, its on flag when off and when on.
    using EffectStates = std::vector<std::pair<bool, bool>>;

    struct ToggleAttributes
    {
        std::string mOnImage;
        std::string mHoverOnImage;
        std::string mOffImage;
        std::string mDisableImage;
        std::string mHoverOffImage;
        bool mIsToggle = true;
        bool mTrigOnMouseDown = false;
        bool mRightClickOnly = false;
        bool mLeftClickOnly = false;
        juce::Colour mTextColourActive {kUnsetColour};
        juce::Colour mTextColourHover {kUnsetColour};
        juce::Colour mTextColourHoverActive {kUnsetColour};
        juce::Colour mBackgroundActiveColour {kUnsetColour};
        juce::Colour mBorderActiveColour {kUnsetColour};
        juce::Colour mBorderHoverColour {kUnsetColour};
        juce::Colour mBorderHoverActiveColour {kUnsetColour};
        juce::Colour mHoverActiveColour {kUnsetColour};
        std::string mTextActive;
        std::string mIconTextActive;
        std::string mHoverText;
        bool mTextGlowActive = false;
        EffectStates mEffectStates;
    };

    struct IconAttributes
    {
        bool mActive = false;
        std::string mText;
        std::string mFontName;
        juce::Font mFont;
        float mFontSize = 0.0f;
        float mRelativeFontSize = 0.0f;
        // Fractions of the width (x, w) and height (y, h) once loaded.
        float mX = 0.0f;
        float mY = 0.0f;
        float mW = 0.0f;
        float mH = 0.0f;
        float mMarginBefore = -1.0f;
        float mMarginAfter = -1.0f;
        float mTextMarginAfter = 0.0f;
        bool mVertical = false;
        bool mTextBeforeIcon = false;
        bool mMarginsRelative = true;
        bool mAutomaticLayout = true;
        float mRotation = 0.0f;
    };

    struct SwitchAttributes
    {
        bool mEnabled = false;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        juce::Colour mColour {kUnsetColour};
        juce::Colour mInactiveColour {kUnsetColour};
        bool mHasInactiveColour = false;
        int mPosition = 4;
        int mActivePosition = 8;
        float mShadowRadius = 0.0f;
        juce::Colour mShadowColour {0x80000000u};
        float mShadowX = 0.0f;
        float mShadowY = 0.0f;
        float mBorderThickness = 0.0f;
        juce::Colour mBorderColour {kUnsetColour};
    };

    // The accessibility handler of a button: the toolkit's button role, a press clicks.
    class ButtonAH : public SmartComponentAH
    {
    public:
        explicit ButtonAH(Button& button);
    };

    Button(const std::string& name, bool isToggle);
    ~Button() override;

    // The "button" and "icon-button" elements. Throws CException on a bad description.
    static Button* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    static ToggleAttributes GetToggleAttribute(const Node* element, DeclarativeUI::SShared& context);
    void SetToggleAttributes(const ToggleAttributes& attributes);
    static IconAttributes GetIconAttribute(const Node* element, DeclarativeUI::SShared& context);
    void ApplyIconAttributes(const IconAttributes& attributes);
    static void ReadSwitchAttributes(const Node* element, DeclarativeUI::SShared& context, SwitchAttributes& out);
    // Whether the icon is read: always for the icon tags, else when "is-icon" is true.
    static bool ReadsIcon(const Node* element, DeclarativeUI::SShared& context, const char* iconTag);

    bool GetToggleState() const override { return mToggleState; }
    void SetToggleState(bool on) override;
    // The image drawn for the state; may be empty.
    virtual juce::Image GetImageForState(bool on) const;

    void ApplyTextColourForState(bool on);
    void ApplyBorderColourForState(bool on);
    void SetToggledColour(juce::Colour colour);
    // The off-state background, shown at once unless the button is on.
    void SetUntoggledBackgroundColour(juce::Colour colour);
    void SetTextInactive(const std::string& text);
    void UpdateIcon();
    void SetIconText(const std::string& text);
    // Sets SmartComponent's hover colour; the unset colour clears it.
    void SetHoverColour(juce::Colour colour);
    bool HasHoverColour() const;

    void PaintButton(juce::Graphics& g, const juce::Image& image);
    void DrawIcon(juce::Graphics& g);
    void DrawSwitch(juce::Graphics& g);
    bool IsHoverImageSvg() const;
    // The press passes the right- or left-click restriction.
    bool PassesClickFilter(const juce::MouseEvent& e) const;
    // An Alt- or Shift-click reserved for the GUI debug tool.
    bool IsReservedClick(const juce::MouseEvent& e) const;

    const AttributeTable& GetAttributeTable() const override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    const ADrawable& GetCurrentDrawable() const override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;

    bool IsToggle() const { return mIsToggle; }
    const IconAttributes& GetIcon() const { return mIcon; }
    void SetSwitch(const SwitchAttributes& attributes) { mSwitch = attributes; }
    const EffectStates& GetEffectStates() const { return mEffectStates; }

    bool mIsToggle = true;
    bool mTrigOnMouseDown = false;
    bool mRightClickOnly = false;
    bool mLeftClickOnly = false;
    bool mTextColoursSet = false;
    juce::Colour mInactiveTextColour {kUnsetColour};
    juce::Colour mActiveTextColour {kUnsetColour};
    juce::Colour mHoverTextColour {kUnsetColour};
    juce::Colour mHoverActiveTextColour {kUnsetColour};
    bool mBackgroundColoursSet = false;
    bool mBorderColoursSet = false;
    juce::Colour mActiveBackgroundColour {kUnsetColour};
    juce::Colour mInactiveBackgroundColour {0u};
    juce::Colour mNormalForegroundColour {0u};
    juce::Colour mActiveBorderColour {kUnsetColour};
    juce::Colour mInactiveBorderColour {0u};
    juce::Colour mHoverBorderColour {kUnsetColour};
    juce::Colour mHoverActiveBorderColour {kUnsetColour};
    juce::Colour mInactiveHoverColour {kUnsetColour};
    bool mInactiveHoverColourSaved = false;
    juce::Colour mActiveHoverColour {kUnsetColour};
    std::string mActiveText;
    std::string mInactiveText;
    std::string mActiveIconText;
    std::string mInactiveIconText;
    std::string mHoverText;
    bool mGlowWhenActive = false;
    bool mIconFontFollowsWidth = true;

protected:
    // Emits the six state signals as SetToggleState does for a change (changed) or a repeat; false when a
    // slot deleted the button.
    bool EmitChangeSignals();
    bool EmitStatusSignals();

    IconAttributes mIcon;
    SwitchAttributes mSwitch;
    EffectStates mEffectStates;

private:
    bool mToggleState = false;
    // Shared so that an emission keeps its signal alive when a slot deletes the button.
    std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mToggleStateChanged;
    std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mToggleStateChangedInverted;
    std::shared_ptr<DeclarativeUI::Signal<void()>> mToggleOn;
    std::shared_ptr<DeclarativeUI::Signal<void()>> mToggleOff;
    std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mToggleStatus;
    std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mToggleStatusInverted;
};
} // namespace JuceVelmoraLib
