/*
 * Builds a push or toggle button from an XML description and keeps its images, label, icon,
 * colours and effects in step with its on/off state. Create() reads the attributes into plain
 * structs and copies them into a new button; UpdateAfterChildrenLoading() then records the loaded
 * look as the "off" look and turns pixel sizes into fractions of the button's size. From there
 * SetToggleState() is the centre: slots call it, it swaps the appearance, and it then emits
 * signals and tells listeners. Those handlers may delete the button, so the code checks a
 * SafePointer after calling out and before it touches a member again. The attribute table and the
 * named signals and slots give the GUI access to the same fields at run time.
 */
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/DeclarativeUI/IComponentFX.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
using Node = rapidxml::xml_node<char>;

// Colours use one exact ARGB value as the mark for "not given", so this compares the whole value
// and not just the alpha. Another fully transparent colour still counts as a real one.
bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == SmartComponent::kUnsetColour;
}

// A toggle colour; the unset colour cannot be written in a description.
juce::Colour ReadToggleColour(const char* name, const Node* element, const Node* style, DeclarativeUI::SShared& context,
                              juce::Colour fallback)
{
    // A missing attribute yields the fallback, while one that spells out the unset colour throws:
    // once stored, it could not be told apart from an attribute that was left out, and the button
    // would silently use its default instead.
    const auto* attribute = XMLUtils::FindAttribute(name, element, style);
    if (attribute == nullptr)
        return fallback;
    const juce::Colour colour = AColour::GetColourFromAttribute(attribute, context);
    if (IsUnset(colour))
        THROW_CEXCEPTION(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                         element->name() + "as it is the default value");
    return colour;
}

std::string ReadText(DeclarativeUI::SShared& context, const char* name, const Node* element, const Node* style,
                     const std::string& fallback = {})
{
    return XMLUtils::GetOptionalStringAttribute(context, name, element, style, fallback);
}

bool ReadBool(const char* name, const Node* element, const Node* style, DeclarativeUI::SShared& context, bool fallback)
{
    return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, context.mDoubleConstants);
}

// The empty optional lets callers tell a missing attribute from one written as 0.
// GetIconAttribute() relies on this: a margin of 0 still switches the margins to pixels, whereas
// no margin leaves the default in place. FLT_MAX as the maximum means there is no practical upper
// limit.
std::optional<float> ReadExpression(const char* name, const Node* element, const Node* style,
                                    DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalValueWithMax<float>(name, element, style, context.mDoubleConstants, FLT_MAX);
}
} // namespace

Button::ButtonAH::ButtonAH(Button& button) : SmartComponentAH(button, juce::AccessibilityRole::button) {}

Button::Button(const std::string& name, bool isToggle) : ButtonBase(name), mIsToggle(isToggle) {}

Button::~Button() = default;

// The icon tag alone is enough; other tags become icon buttons through is-icon, which may come
// from the element or its predefined style.
bool Button::ReadsIcon(const Node* element, DeclarativeUI::SShared& context, const char* iconTag)
{
    if (std::string(element->name()) == iconTag)
        return true;
    const Node* style = context.GetPredefinedStyleNode(element);
    return ReadBool("is-icon", element, style, context, false);
}

// The caller receives a raw pointer and owns the button. Until release() a unique_ptr holds it, so
// an exception from one of the attribute readers does not leak it. The toggle attributes are read
// before construction because mIsToggle goes in through the constructor; SetToggleAttributes()
// does not copy it.
Button* Button::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    auto button = std::make_unique<Button>(title, toggle.mIsToggle);
    button->SetToggleAttributes(toggle);
    // Icon settings follow the toggle settings since ApplyIconAttributes() overwrites the
    // background and hover colours with its own.
    if (ReadsIcon(element, context, "icon-button"))
        button->ApplyIconAttributes(GetIconAttribute(element, context));
    const Node* style = context.GetPredefinedStyleNode(element);
    // The switch attributes are filled in a local struct and copied only when complete. Without
    // switch="true" the button keeps its default mSwitch.
    if (ReadBool("switch", element, style, context, false))
    {
        SwitchAttributes attributes;
        ReadSwitchAttributes(element, context, attributes);
        button->mSwitch = attributes;
    }
    return button.release();
}

// Collects the toggle-related attributes without touching a button. The order of the reads decides
// which one wins: img-path fills four image names, img-on and img-off replace them in pairs, and
// the img-hover-* attributes come last.
Button::ToggleAttributes Button::GetToggleAttribute(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    ToggleAttributes a;
    // With img-path="gui/play" the names are gui/playOn.png, gui/playOff.png, gui/playHoverOn.png
    // and gui/playHoverOff.png. With no-hover-img set, the hover part is empty and the hover names
    // equal the normal ones.
    if (const auto* path = XMLUtils::FindAttribute("img-path", element, style))
    {
        const std::string prefix = XMLUtils::ResolveConstants(context, path->value());
        const std::string hover = ReadBool("no-hover-img", element, style, context, false) ? "" : "Hover";
        a.mOnImage = prefix + "On.png";
        a.mOffImage = prefix + "Off.png";
        a.mHoverOnImage = prefix + hover + "On.png";
        a.mHoverOffImage = prefix + hover + "Off.png";
    }
    // The hover image follows the normal one here, so a description that gives only img-on does
    // not keep a hover picture derived from img-path.
    if (const auto* on = XMLUtils::FindAttribute("img-on", element, style))
        a.mOnImage = a.mHoverOnImage = XMLUtils::ResolveConstants(context, on->value());
    if (const auto* off = XMLUtils::FindAttribute("img-off", element, style))
        a.mOffImage = a.mHoverOffImage = XMLUtils::ResolveConstants(context, off->value());
    // Each of these passes the value gathered so far as its fallback, so a missing attribute
    // changes nothing.
    a.mDisableImage = ReadText(context, "img-disable", element, style, a.mDisableImage);
    a.mHoverOffImage = ReadText(context, "img-hover-off", element, style, a.mHoverOffImage);
    a.mHoverOnImage = ReadText(context, "img-hover-on", element, style, a.mHoverOnImage);
    // Tested for presence first, so that a missing attribute leaves the struct's defaults alone.
    // monostable="true" gives a button that does not toggle and acts on the press;
    // monostable="false" only makes it a toggle.
    if (XMLUtils::FindAttribute("monostable", element, style) != nullptr)
    {
        const bool monostable = ReadBool("monostable", element, style, context, false);
        a.mIsToggle = !monostable;
        if (monostable)
            a.mTrigOnMouseDown = true;
    }
    a.mRightClickOnly = ReadBool("right-click-only", element, style, context, false);
    a.mLeftClickOnly = ReadBool("left-click-only", element, style, context, false);
    if (a.mRightClickOnly && a.mLeftClickOnly)
        THROW_CEXCEPTION("Does not support both left-click-only and right-click-only used together.");
    // Read after monostable and with its result as the fallback, so an explicit
    // istrigonmousedown="false" can still make a monostable button act on the release.
    a.mTrigOnMouseDown = ReadBool("istrigonmousedown", element, style, context, a.mTrigOnMouseDown);
    a.mTextActive = ReadText(context, "text-active", element, style);
    if (const auto* icon = XMLUtils::FindAttribute("icon-text-active", element, style))
        a.mIconTextActive = icon->value();
    a.mTextGlowActive = ReadBool("text-glow-active", element, style, context, false);
    a.mTextColourActive = ReadToggleColour("text-color-active", element, style, context, a.mTextColourActive);
    a.mTextColourHover = ReadToggleColour("text-color-hover", element, style, context, a.mTextColourHover);
    a.mTextColourHoverActive = ReadToggleColour("text-color-hover-active", element, style, context,
                                                a.mTextColourHoverActive);
    a.mHoverText = ReadText(context, "hover-text", element, style);
    a.mBackgroundActiveColour = ReadToggleColour("bg-active-color", element, style, context, a.mBackgroundActiveColour);
    a.mBorderActiveColour = ReadToggleColour("border-active-color", element, style, context, a.mBorderActiveColour);
    a.mBorderHoverColour = ReadToggleColour("border-hover-color", element, style, context, a.mBorderHoverColour);
    a.mBorderHoverActiveColour = ReadToggleColour("border-hover-active-color", element, style, context,
                                                  a.mBorderHoverActiveColour);
    a.mHoverActiveColour = ReadToggleColour("hover-active-color", element, style, context, a.mHoverActiveColour);
    // Effects are numbered from 1 without gaps, and the first missing number ends the search: with
    // fx1 and fx3, only fx1 gets a state pair.
    for (int n = 1;; ++n)
    {
        const std::string fx = "fx" + std::to_string(n);
        if (ReadText(context, fx.c_str(), element, style).empty())
            break;
        const std::string flag = fx + "-on";
        // The fallbacks form a chain: fx1-on defaults to true, the off state defaults to fx1-on,
        // and the on state defaults to the off state. So fx1-on-state-off="false" alone disables
        // the effect in both states; to have it only while toggled, fx1-on-state-on="true" must be
        // given as well.
        const bool value = ReadBool(flag.c_str(), element, style, context, true);
        const bool off = ReadBool((flag + "-state-off").c_str(), element, style, context, value);
        const bool on = ReadBool((flag + "-state-on").c_str(), element, style, context, off);
        // The pair is (enabled while off, enabled while on), and its index matches the effect's
        // position in the stack. SetToggleState() depends on both.
        a.mEffectStates.emplace_back(off, on);
    }
    return a;
}

// Copies the attributes into the button and applies those that matter for the current state.
// Colours may still be unset here; UpdateAfterChildrenLoading() replaces unset active colours with
// the loaded inactive ones.
void Button::SetToggleAttributes(const ToggleAttributes& a)
{
    const std::pair<const char*, const std::string*> images[] = {{"img-on", &a.mOnImage},
                                                                 {"img-off", &a.mOffImage},
                                                                 {"img-hover-on", &a.mHoverOnImage},
                                                                 {"img-hover-off", &a.mHoverOffImage},
                                                                 {"img-disable", &a.mDisableImage}};
    // An empty path means the image was not given and is skipped. A path that was given but cannot
    // be set is an error in the description and throws.
    for (const auto& [role, path] : images)
        if (!path->empty() && !SetImagePath(role, *path, true))
            THROW_CEXCEPTION("Can't find image for button " + GetNameUtf8());
    // Must come after the loop above, which sets the "img-on" image this refers to.
    SetSizeFromImage("img-on");
    mTrigOnMouseDown = a.mTrigOnMouseDown;
    // A button that acts on the press also tells its listeners of the click then.
    SetClickOnMouseDown(mTrigOnMouseDown);
    // With this flag set, ApplyTextColourForState() also changes the normal text colour, not just
    // the hover one. The active colour has to be stored before that call, which reads it when the
    // button is on.
    mTextColoursSet = true;
    mActiveTextColour = a.mTextColourActive;
    ApplyTextColourForState(mToggleState);
    mHoverTextColour = a.mTextColourHover;
    mHoverActiveTextColour = a.mTextColourHoverActive;
    // Marks the background colours as set even if this one is unset, so from now on
    // SetToggleState() changes the background with the state.
    SetToggledColour(a.mBackgroundActiveColour);
    mBorderColoursSet = true;
    mActiveBorderColour = a.mBorderActiveColour;
    ApplyBorderColourForState(mToggleState);
    mHoverBorderColour = a.mBorderHoverColour;
    mHoverActiveBorderColour = a.mBorderHoverActiveColour;
    mActiveText = a.mTextActive;
    if (mToggleState)
        SetText(mActiveText);
    mActiveIconText = a.mIconTextActive;
    mRightClickOnly = a.mRightClickOnly;
    mLeftClickOnly = a.mLeftClickOnly;
    mActiveHoverColour = a.mHoverActiveColour;
    mGlowWhenActive = a.mTextGlowActive;
    TextElement().SetGlow(mToggleState);
    mHoverText = a.mHoverText;
    mEffectStates = a.mEffectStates;
}

// Reads the icon's font, text and placement. There are two exclusive ways to place it: an explicit
// rectangle (icon-x/y/w/h), or automatic layout with margins, direction and order. Mixing them
// throws. Sizes are still in pixels here and become fractions in UpdateAfterChildrenLoading().
Button::IconAttributes Button::GetIconAttribute(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const std::string tag = element->name();
    IconAttributes icon;
    icon.mActive = true;
    icon.mFontName = ReadText(context, "icon-font", element, style, "fontawesome-webfont.ttf");
    // Both fields start with the written pixel size. ApplyIconAttributes() needs a usable height
    // before the button's width is known; later the relative one is divided by the width, while
    // mFontSize keeps the pixels.
    if (const auto size = ReadExpression("icon-fontsize", element, style, context))
        icon.mFontSize = icon.mRelativeFontSize = *size;
    icon.mText = ReadText(context, "icon-text", element, style);
    const auto has = [&](const char* name) { return XMLUtils::FindAttribute(name, element, style) != nullptr; };
    const bool margin = has("icon-margin");
    const bool before = has("icon-margin-before");
    const bool after = has("icon-margin-after");
    // icon-margin is shorthand for both sides, so combining it with a single side would be
    // ambiguous.
    if (margin && (before || after))
        THROW_CEXCEPTION(tag + ": Can't set icon-margin if icon-margin-before or icon-margin-after is set.");
    const bool rectangle = has("icon-x") || has("icon-y") || has("icon-w") || has("icon-h");
    if (rectangle)
    {
        if (margin || before || after || has("vertical-icon") || has("text-before-icon"))
            THROW_CEXCEPTION(tag +
                             ": icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon.");
        // One of the four attributes is enough to select the rectangle, and the others become 0.
        // For the width and height, 0 later means "up to the button's edge".
        icon.mX = ReadExpression("icon-x", element, style, context).value_or(0.0f);
        icon.mY = ReadExpression("icon-y", element, style, context).value_or(0.0f);
        icon.mW = ReadExpression("icon-w", element, style, context).value_or(0.0f);
        icon.mH = ReadExpression("icon-h", element, style, context).value_or(0.0f);
        icon.mAutomaticLayout = false;
    }
    else
    {
        // Any written margin counts as pixels and clears mMarginsRelative: icon-margin="4" sets 4
        // before and 4 after. Without one, the default margins stay as the struct defines them.
        if (const auto value = ReadExpression("icon-margin", element, style, context))
        {
            icon.mMarginBefore = icon.mMarginAfter = *value;
            icon.mMarginsRelative = false;
        }
        if (const auto value = ReadExpression("icon-margin-before", element, style, context))
        {
            icon.mMarginBefore = *value;
            icon.mMarginsRelative = false;
        }
        if (const auto value = ReadExpression("icon-margin-after", element, style, context))
        {
            icon.mMarginAfter = *value;
            icon.mMarginsRelative = false;
        }
        icon.mTextMarginAfter = ReadExpression("text-margin-after", element, style, context).value_or(0.0f);
        icon.mVertical = ReadBool("vertical-icon", element, style, context, false);
        icon.mTextBeforeIcon = ReadBool("text-before-icon", element, style, context, false);
    }
    const float degrees = XMLUtils::GetOptionalAttributeWithMax<float>("icon-rotation", element, style, 0.0f,
                                                                       context.mDoubleConstants, 360.0f);
    // Written in degrees and kept in radians: 90 becomes about 1.571.
    icon.mRotation = degrees * juce::MathConstants<float>::pi / 180.0f;
    return icon;
}

// Installs the icon and gives the button the icon look: rounded on all sides, a faint white hover
// and an opaque black background. These colours replace whatever was set earlier, so a caller that
// wants others must set them afterwards.
void Button::ApplyIconAttributes(const IconAttributes& attributes)
{
    mIcon = attributes;
    mIcon.mFont = AFont::GetInstance()->GetFont(mIcon.mFontName);
    // At load time mRelativeFontSize still holds pixels, so it can serve directly as the height.
    // Without an icon size the label's font height is used. The check below keeps a zero or
    // non-finite height away from the font.
    const float height = mIcon.mRelativeFontSize > 0.0f ? mIcon.mRelativeFontSize : TextElement().GetFont().getHeight();
    if (height > 0.0f && std::isfinite(height))
        mIcon.mFont.setHeight(height);
    UpdateIcon();
    if (GetRoundedCorners() != AllSides)
        SetRoundedCorners(AllSides);
    SetHoverColour(juce::Colour(0x44FFFFFFu));
    SetBgColour(juce::Colour(0xFF000000u));
    mDisableColour = juce::Colour(0x80FFFFFFu);
}

// Fills `out` from the element and its style, with the values already in `out` as the fallbacks. A
// disabled switch returns early and leaves the other fields as they were.
void Button::ReadSwitchAttributes(const Node* element, DeclarativeUI::SShared& context, SwitchAttributes& out)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    out.mEnabled = ReadBool("switch", element, style, context, out.mEnabled);
    if (!out.mEnabled)
        return;
    const auto& constants = context.mDoubleConstants;
    out.mWidth = XMLUtils::GetOptionalAttributeWithMax<float>("switch-w", element, style, out.mWidth, constants,
                                                              FLT_MAX);
    out.mHeight = XMLUtils::GetOptionalAttributeWithMax<float>("switch-h", element, style, out.mHeight, constants,
                                                               FLT_MAX);
    out.mColour = AColour::GetOptionalColourAttribute("switch-color", element, style, context, out.mColour);
    // The flag records that an inactive colour was written, which the colour value alone could not
    // show. The fallback is out.mColour, so switch-color has to be read first.
    if (XMLUtils::FindAttribute("switch-inactive-color", element, style) != nullptr)
    {
        out.mInactiveColour = AColour::GetOptionalColourAttribute("switch-inactive-color", element, style, context,
                                                                  out.mColour);
        out.mHasInactiveColour = true;
    }
    const std::string name = element->name();
    const std::string position = ReadText(context, "switch-position", element, style);
    // An empty position keeps the default sides instead of parsing an empty string.
    if (!position.empty())
        out.mPosition = ADrawable::GetSidesFromAttribute(position, name, 2);
    const std::string active = ReadText(context, "switch-position-active", element, style);
    if (!active.empty())
        out.mActivePosition = ADrawable::GetSidesFromAttribute(active, name, 2);
    out.mShadowRadius = ReadExpression("switch-shadow-radius", element, style, context).value_or(out.mShadowRadius);
    // The offsets and colour of the shadow are read only when there is a shadow to draw; the
    // border colour below depends on its thickness in the same way.
    if (out.mShadowRadius > 0.0f)
    {
        out.mShadowX = ReadExpression("switch-shadow-x", element, style, context).value_or(out.mShadowX);
        out.mShadowY = ReadExpression("switch-shadow-y", element, style, context).value_or(out.mShadowY);
        out.mShadowColour = AColour::GetOptionalColourAttribute("switch-shadow-color", element, style, context,
                                                                out.mShadowColour);
    }
    out.mBorderThickness =
        ReadExpression("switch-border-thickness", element, style, context).value_or(out.mBorderThickness);
    if (out.mBorderThickness > 0.0f)
        out.mBorderColour = AColour::GetOptionalColourAttribute("switch-border-color", element, style, context,
                                                                out.mBorderColour);
}

// The unset colour removes the hover background and stops repaints on mouse activity, which then
// have no hover colour to show. A real colour turns both on. SetToggleState() uses the unset case
// to restore a button that had no hover colour.
void Button::SetHoverColour(juce::Colour colour)
{
    if (IsUnset(colour))
    {
        GetHoverDrawable().Background().ClearColour();
        SetRepaintsOnMouseActivity(false);
        return;
    }
    GetHoverDrawable().SetBgColour(colour);
    SetRepaintsOnMouseActivity(true);
}

bool Button::HasHoverColour() const
{
    return const_cast<Button*>(this)->GetHoverDrawable().Background().HasOwnColour();
}

// The text also decides whether there is an icon: an empty string switches it off, and a later
// non-empty one switches it on again.
void Button::SetIconText(const std::string& text)
{
    mIcon.mText = text;
    mIcon.mActive = !text.empty();
    UpdateIcon();
}

// Applies the look of the wanted state, then stores the state, then tells the outside. With an
// unchanged state the label, icon and effects are left alone, but colours are applied again and
// the status signals still go out. Calling it with true on a button that is already on emits
// ToggleStatus(1) but no ToggleStateChanged.
void Button::SetToggleState(bool on)
{
    // Watches for deletion: code reached from SetText(), a signal or a listener may destroy this
    // button, after which no member may be used.
    const juce::Component::SafePointer<SmartComponent> self(this);
    const bool changed = on != mToggleState;
    if (changed)
    {
        if (mEffects != nullptr)
        {
            const auto& effects = mEffects->GetEffects();
            // Bounded by both lists since their lengths may differ; effects without a state pair
            // keep their setting.
            for (size_t i = 0; i < mEffectStates.size() && i < effects.size(); ++i)
            {
                const bool wanted = on ? mEffectStates[i].second : mEffectStates[i].first;
                // Only an effect that goes from disabled to enabled drops its cache, as what it
                // cached may date from before it was disabled.
                if (wanted != effects[i]->IsEnabled() && wanted)
                    effects[i]->DropCache();
                effects[i]->SetEnabled(wanted);
            }
        }
        // The label is saved at the moment of switching on, so a text set while the button was off
        // is the one that comes back. With text-active="Stop" and the label "Play", switching on
        // saves "Play" and shows "Stop"; switching off shows "Play" again.
        const auto swapLabel = [&](const std::string& active) {
            if (on)
            {
                mInactiveText = GetText();
                SetText(active);
            }
            else
                SetText(mInactiveText);
        };
        // Works like swapLabel for the icon's text, with the storage chosen by the caller. The
        // active flag follows the text, so swapping in an empty text hides the icon.
        const auto swapIcon = [&](const std::string& active, std::string& inactive) {
            if (on)
            {
                inactive = mIcon.mText;
                mIcon.mText = active;
            }
            else
                mIcon.mText = inactive;
            mIcon.mActive = !mIcon.mText.empty();
            UpdateIcon();
        };
        // With icon-text-active, the icon and the label each have their own active text, and the
        // label changes only if text-active is given too. Without it, text-active goes to the icon
        // when there is one and to the label otherwise; in that icon case mInactiveText holds the
        // icon's text.
        if (!mActiveIconText.empty())
        {
            if (!mActiveText.empty())
                swapLabel(mActiveText);
            if (mIcon.mActive)
                swapIcon(mActiveIconText, mInactiveIconText);
        }
        else if (!mActiveText.empty())
        {
            if (mIcon.mActive)
                swapIcon(mActiveText, mInactiveText);
            else
                swapLabel(mActiveText);
        }
        // Setting the text can reach outside code, so the button is checked before the colours are
        // touched.
        if (self == nullptr)
            return;
    }
    ApplyTextColourForState(on);
    ApplyBorderColourForState(on);
    if (mBackgroundColoursSet)
    {
        SetBgColour(on ? mActiveBackgroundColour : mInactiveBackgroundColour);
        // The hover colour is saved once, before this method first replaces it. Saving it on later
        // calls could record the active colour as the inactive one. A button without a hover
        // colour saves the unset value, which SetHoverColour() later reads as "none".
        if (!mInactiveHoverColourSaved)
        {
            mInactiveHoverColour = HasHoverColour() ? GetHoverDrawable().Background().GetColour()
                                                    : juce::Colour(kUnsetColour);
            mInactiveHoverColourSaved = true;
        }
        // While on, hover-active-color is used; if it is unset, the active background is used, so
        // hovering does not bring back the look of the off state.
        SetHoverColour(on ? (IsUnset(mActiveHoverColour) ? mActiveBackgroundColour : mActiveHoverColour)
                          : mInactiveHoverColour);
    }
    if (mGlowWhenActive)
        TextElement().SetGlow(on);
    if (changed)
    {
        // The state is stored only now, so code called during the swaps above still sees the old
        // one, while signals and listeners see the new one. Each step stops the method if the
        // button was deleted.
        mToggleState = on;
        if (!EmitChangeSignals())
            return;
        if (!NotifyListeners([this](DeclarativeUI::ISmartComponentListener& l) { l.onToggleStateChanged(this); }))
            return;
        repaint();
    }
    // Outside the `changed` block on purpose: status signals report the current state on every
    // call. Nothing follows them, so the result is not needed.
    EmitStatusSignals();
}

// Reports a change of state: first the value, then its inverse, then ToggleOn or ToggleOff.
// Returns false if a handler deleted the button, and the caller must then stop at once.
bool Button::EmitChangeSignals()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Read once, so the signals of one call agree with each other even if a handler toggles the
    // button again in between.
    const bool on = mToggleState;
    // The copied shared_ptr keeps the signal alive while it runs, even if a handler deletes the
    // button that owns it. A signal that was never requested is null and is skipped.
    if (const auto signal = mToggleStateChanged)
    {
        (*signal)(on ? 1 : 0);
        if (self == nullptr)
            return false;
    }
    if (const auto signal = mToggleStateChangedInverted)
    {
        (*signal)(on ? 0 : 1);
        if (self == nullptr)
            return false;
    }
    if (const auto signal = on ? mToggleOn : mToggleOff)
        (*signal)();
    return self != nullptr;
}

// Reports the current state whether or not it changed. InitAfterAllGUILoaded() uses it to announce
// the initial state. The copies of the signals and the deletion check work as in
// EmitChangeSignals().
bool Button::EmitStatusSignals()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    const bool on = mToggleState;
    if (const auto signal = mToggleStatus)
    {
        (*signal)(on ? 1 : 0);
        if (self == nullptr)
            return false;
    }
    if (const auto signal = mToggleStatusInverted)
        (*signal)(on ? 0 : 1);
    return self != nullptr;
}

// Sets the normal text colour for the state, then that of the hover look. An unset colour leaves
// the present one in place. The state is a parameter because SetToggleState() calls this before it
// stores the new mToggleState.
void Button::ApplyTextColourForState(bool on)
{
    if (mTextColoursSet)
    {
        const juce::Colour colour = on ? mActiveTextColour : mInactiveTextColour;
        if (!IsUnset(colour))
            SetTextColour(colour);
    }
    // Without a hover text colour the hover look is not touched. Otherwise the order is:
    // hover-active colour if enabled and on, then the active colour if on, then the plain hover
    // colour if enabled. A disabled button that is off keeps the hover text colour it had.
    if (IsUnset(mHoverTextColour))
        return;
    const bool enabled = isEnabled();
    if (!IsUnset(mHoverActiveTextColour) && enabled && on)
        GetHoverDrawable().SetTextColour(mHoverActiveTextColour);
    else if (mTextColoursSet && on && !IsUnset(mActiveTextColour))
        GetHoverDrawable().SetTextColour(mActiveTextColour);
    else if (enabled)
        GetHoverDrawable().SetTextColour(mHoverTextColour);
}

// Follows the same order of choices as ApplyTextColourForState(), for the border.
void Button::ApplyBorderColourForState(bool on)
{
    if (mBorderColoursSet)
    {
        const juce::Colour colour = on ? mActiveBorderColour : mInactiveBorderColour;
        if (!IsUnset(colour))
            SetBorderColour(colour);
    }
    if (IsUnset(mHoverBorderColour))
        return;
    const bool enabled = isEnabled();
    if (!IsUnset(mHoverActiveBorderColour) && enabled && on)
        GetHoverDrawable().SetBorderColour(mHoverActiveBorderColour);
    else if (mBorderColoursSet && on && !IsUnset(mActiveBorderColour))
        GetHoverDrawable().SetBorderColour(mActiveBorderColour);
    else if (enabled)
        GetHoverDrawable().SetBorderColour(mHoverBorderColour);
}

// The colour is stored in either state but shown only while the button is off; otherwise it
// appears at the next switch to off.
void Button::SetUntoggledBackgroundColour(juce::Colour colour)
{
    mBackgroundColoursSet = true;
    mInactiveBackgroundColour = colour;
    if (!mToggleState)
        SetBgColour(mInactiveBackgroundColour);
}

// Shown at once only while the button is on. The hover colour goes along with it, unless a
// separate active hover colour is set, so that hovering does not show a colour of the off state.
void Button::SetToggledColour(juce::Colour colour)
{
    mBackgroundColoursSet = true;
    mActiveBackgroundColour = colour;
    if (!mToggleState)
        return;
    SetBgColour(colour);
    SetHoverColour(IsUnset(mActiveHoverColour) ? colour : mActiveHoverColour);
}

// Replaces the text that switching off will restore. While the button is on, the visible label
// stays as it is.
void Button::SetTextInactive(const std::string& text)
{
    mInactiveText = text;
    if (!mToggleState)
        SetText(text);
}

// Takes the loaded colours as the off look and fills unset active colours from them, so a
// description without active colours looks the same in both states. It then converts pixel sizes
// to fractions. The icon rectangle is divided in place, so a second run would divide it again.
void Button::UpdateAfterChildrenLoading()
{
    ButtonBase::UpdateAfterChildrenLoading();
    mInactiveTextColour = GetTextColour();
    if (IsUnset(mActiveTextColour))
        mActiveTextColour = mInactiveTextColour;
    mInactiveBackgroundColour = Background().GetColour();
    if (IsUnset(mActiveBackgroundColour))
        mActiveBackgroundColour = mInactiveBackgroundColour;
    mInactiveBorderColour = BorderStroke().GetColour();
    if (IsUnset(mActiveBorderColour))
        mActiveBorderColour = mInactiveBorderColour;
    mNormalForegroundColour = Foreground().GetColour();
    const float width = static_cast<float>(getWidth());
    // The font size becomes a fraction of the width: 14 at a width of 200 gives 0.07. With a width
    // of 0 the pixel value stays, which avoids a division by zero.
    if (mIcon.mActive && width > 0.0f)
        mIcon.mRelativeFontSize = (mIcon.mFontSize > 0.0f ? mIcon.mFontSize : TextElement().GetFont().getHeight()) /
                                  width;
    if (!mIcon.mAutomaticLayout)
    {
        const float height = static_cast<float>(getHeight());
        // A zero size leaves the rectangle as written.
        if (width > 0.0f && height > 0.0f)
        {
            // X and Y must be divided first, as the default size depends on them. In a button 200
            // wide, icon-x="20" gives 0.1, and a missing icon-w then gives 1 - 0.1 = 0.9, the rest
            // of the width.
            mIcon.mX /= width;
            mIcon.mY /= height;
            mIcon.mW = mIcon.mW != 0.0f ? mIcon.mW / width : 1.0f - mIcon.mX;
            mIcon.mH = mIcon.mH != 0.0f ? mIcon.mH / height : 1.0f - mIcon.mY;
        }
    }
    // Comes last, so that the icon is rebuilt from the converted sizes.
    UpdateIcon();
}

// Announces the state once the whole GUI is loaded, so that connected components start out
// matching this button without waiting for a first click.
void Button::InitAfterAllGUILoaded(BasicShared& context)
{
    ButtonBase::InitAfterAllGUILoaded(context);
    EmitStatusSignals();
}

const AttributeTable& Button::GetAttributeTable() const
{
    // Built once, on the first call, and shared by the buttons. The accessors therefore take the
    // button as a parameter; `this` is used only to reach the base table.
    static const AttributeTable table = [this] {
        using B = Button;
        // The qualified call bypasses virtual dispatch. A plain GetAttributeTable() would come
        // back here while the static is still being initialised.
        AttributeTable t("button", SmartComponent::GetAttributeTable());
        for (const char* role : {"img-on", "img-off", "img-disable", "img-hover-on", "img-hover-off"})
            t.AddImageAttribute<B>(role);
        // The attribute is the opposite of the field: monostable means "not a toggle".
        t.AddAccessors<B, bool>(
            "monostable", [](const B& b) { return !b.mIsToggle; }, [](B& b, bool on) { b.mIsToggle = !on; }, false);
        t.AddMember("istrigonmousedown", &B::mTrigOnMouseDown, false);
        t.AddMember("right-click-only", &B::mRightClickOnly, false);
        t.AddMember("left-click-only", &B::mLeftClickOnly, false);
        const juce::Colour unset(kUnsetColour);
        t.AddAccessors<B, juce::Colour>(
            "text-color-active", [](const B& b) { return b.mActiveTextColour; },
            [](B& b, juce::Colour c) {
                b.mTextColoursSet = true;
                b.mActiveTextColour = c;
                b.ApplyTextColourForState(b.mToggleState);
            },
            unset);
        // The new text is stored in either state and reaches the label only while the button is
        // on.
        t.AddAccessors<B, std::string>(
            "text-active", [](const B& b) { return b.mActiveText; },
            [](B& b, const std::string& text) {
                b.mActiveText = text;
                if (b.mToggleState)
                    b.SetText(text);
            },
            "");
        t.AddMember("text-color-hover", &B::mHoverTextColour, unset);
        t.AddMember("text-color-hover-active", &B::mHoverActiveTextColour, unset);
        t.AddAccessors<B, juce::Colour>(
            "bg-active-color", [](const B& b) { return b.mActiveBackgroundColour; },
            [](B& b, juce::Colour c) { b.SetToggledColour(c); }, unset);
        t.AddMember("border-hover-color", &B::mHoverBorderColour, unset);
        t.AddAccessors<B, juce::Colour>(
            "border-active-color", [](const B& b) { return b.mActiveBorderColour; },
            [](B& b, juce::Colour c) {
                b.mBorderColoursSet = true;
                b.mActiveBorderColour = c;
                b.ApplyBorderColourForState(b.mToggleState);
            },
            unset);
        t.AddMember("border-hover-active-color", &B::mHoverActiveBorderColour, unset);
        t.AddMember("hover-active-color", &B::mActiveHoverColour, unset);
        t.AddMember("hover-text", &B::mHoverText, std::string());
        t.AddAccessors<B, bool>(
            "is-icon", [](const B& b) { return b.mIcon.mActive; }, [](B& b, bool on) { b.mIcon.mActive = on; }, false);
        t.AddAccessors<B, std::string>(
            "icon-text", [](const B& b) { return b.mIcon.mText; },
            [](B& b, const std::string& text) { b.SetIconText(text); }, "");
        t.AddMember("icon-text-active", &B::mActiveIconText, std::string());
        // Changing the font keeps the icon's size. The relative size is turned back into pixels,
        // so 0.07 at a width of 200 gives 14; with no width yet, the stored value still is in
        // pixels and is multiplied by 1. The present font is passed along as the alternative for a
        // name that cannot be found.
        t.AddAccessors<B, std::string>(
            "icon-font", [](const B& b) { return b.mIcon.mFontName; },
            [](B& b, const std::string& name) {
                b.mIcon.mFontName = name;
                const float width = static_cast<float>(b.getWidth());
                const float relative = b.mIcon.mRelativeFontSize * (width > 0.0f ? width : 1.0f);
                juce::Font font = AFont::GetInstance()->GetFontOr(name, b.mIcon.mFont, "gui");
                font.setHeight(relative > 0.0f ? relative : b.TextElement().GetFont().getHeight());
                b.mIcon.mFont = font;
                b.UpdateIcon();
            },
            "");
        // Read and written in pixels but stored as a fraction of the width. Without a width, both
        // directions pass the value through unchanged.
        t.AddAccessors<B, float>(
            "icon-fontsize",
            [](const B& b) {
                const float width = static_cast<float>(b.getWidth());
                return width > 0.0f ? b.mIcon.mRelativeFontSize * width : b.mIcon.mRelativeFontSize;
            },
            [](B& b, float value) {
                const float width = static_cast<float>(b.getWidth());
                b.mIcon.mRelativeFontSize = width > 0.0f ? value / width : value;
                b.UpdateIcon();
            },
            14.0f);
        // Creates one accessor pair for either margin field. The member pointer is captured by
        // value since the accessors live on in the table after this lambda is gone. With relative
        // margins, writing 10 at a width of 200 stores 0.05, and reading gives 10 again.
        const auto addMargin = [&t](const char* name, float IconAttributes::*member) {
            t.AddAccessors<B, float>(
                name,
                [member](const B& b) {
                    const float width = static_cast<float>(b.getWidth());
                    const float value = b.mIcon.*member;
                    return b.mIcon.mMarginsRelative && width > 0.0f ? value * width : value;
                },
                [member](B& b, float value) {
                    const float width = static_cast<float>(b.getWidth());
                    if (b.mIcon.mMarginsRelative)
                    {
                        // Without a width no fraction can be formed, so the value is stored as
                        // pixels and the flag is cleared to match.
                        if (width > 0.0f)
                            value /= width;
                        else
                            b.mIcon.mMarginsRelative = false;
                    }
                    b.mIcon.*member = value;
                    b.UpdateIcon();
                },
                -1.0f);
        };
        addMargin("icon-margin-before", &IconAttributes::mMarginBefore);
        addMargin("icon-margin-after", &IconAttributes::mMarginAfter);
        t.AddAccessors<B, bool>(
            "vertical-icon", [](const B& b) { return b.mIcon.mVertical; },
            [](B& b, bool on) {
                b.mIcon.mVertical = on;
                b.UpdateIcon();
            },
            false);
        t.AddAccessors<B, bool>(
            "text-before-icon", [](const B& b) { return b.mIcon.mTextBeforeIcon; },
            [](B& b, bool on) {
                b.mIcon.mTextBeforeIcon = on;
                b.UpdateIcon();
            },
            false);
        t.AddAccessors<B, juce::Colour>(
            "switch-inactive-color", [](const B& b) { return b.mSwitch.mInactiveColour; },
            [](B& b, juce::Colour c) { b.mSwitch.mInactiveColour = c; }, unset);
        t.AddAccessors<B, float>(
            "switch-border-thickness", [](const B& b) { return b.mSwitch.mBorderThickness; },
            [](B& b, float v) { b.mSwitch.mBorderThickness = v; }, 0.0f);
        t.AddAccessors<B, juce::Colour>(
            "switch-border-color", [](const B& b) { return b.mSwitch.mBorderColour; },
            [](B& b, juce::Colour c) { b.mSwitch.mBorderColour = c; }, unset);
        return t;
    }();
    return table;
}

// Signals are created when first asked for; until then their pointers are null and the emit
// methods skip them. A repeated request registers the existing object again. The registration gets
// a raw pointer, so the button's shared_ptr has to keep the signal alive. Other names go to the
// base class.
bool Button::CreateSignal(const std::string& name)
{
    const auto intSignal = [&](std::shared_ptr<DeclarativeUI::Signal<void(std::int32_t)>>& signal) {
        if (signal == nullptr)
            signal = std::make_shared<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, signal.get());
        return true;
    };
    const auto voidSignal = [&](std::shared_ptr<DeclarativeUI::Signal<void()>>& signal) {
        if (signal == nullptr)
            signal = std::make_shared<DeclarativeUI::Signal<void()>>();
        RegisterSignal<void()>(name, signal.get());
        return true;
    };
    if (name == "ToggleStateChanged")
        return intSignal(mToggleStateChanged);
    if (name == "ToggleStateChangedInverted")
        return intSignal(mToggleStateChangedInverted);
    if (name == "ToggleOn")
        return voidSignal(mToggleOn);
    if (name == "ToggleOff")
        return voidSignal(mToggleOff);
    if (name == "ToggleStatus")
        return intSignal(mToggleStatus);
    if (name == "ToggleStatusInverted")
        return intSignal(mToggleStatusInverted);
    return ButtonBase::CreateSignal(name);
}

// Registers the slot with the given name, or hands unknown names to the base class. The slots that
// take a number differ in how they read it: ChangeToggleState is on for any value but 0, its
// reversed form only for 0, and ChangeToggleStateBasedOnMiddle only above 0.5, so exactly 0.5 is
// off.
bool Button::CreateSlot(const std::string& name)
{
    using Text = const std::string&;
    // Every slot repaints after its effect, when the button is still there.
    const auto thenRepaint = [this](auto body) {
        // `body` is copied into the returned function because the slot runs long after
        // CreateSlot() has returned and its locals are gone. The SafePointer is needed since a
        // body such as SetToggleState() may end with the button deleted, and repaint() would then
        // use a dead object.
        return [this, body](auto... args) {
            const juce::Component::SafePointer<SmartComponent> self(this);
            body(args...);
            if (self != nullptr)
                repaint();
        };
    };
    const auto hex = [](Text text) { return AColour::FromHexString(text); };
    if (name == "SwitchOn")
        RegisterSlot<void()>(name, thenRepaint([this] { SetToggleState(true); }));
    else if (name == "SwitchOff")
        RegisterSlot<void()>(name, thenRepaint([this] { SetToggleState(false); }));
    else if (name == "InverseToggleState")
        RegisterSlot<void()>(name, thenRepaint([this] { SetToggleState(!mToggleState); }));
    else if (name == "ChangeToggleState")
        RegisterSlot<void(std::int32_t)>(name, thenRepaint([this](std::int32_t v) { SetToggleState(v != 0); }));
    else if (name == "ChangeToggleStateReversed")
        RegisterSlot<void(std::int32_t)>(name, thenRepaint([this](std::int32_t v) { SetToggleState(v == 0); }));
    else if (name == "ChangeToggleStateBasedOnMiddle")
        RegisterSlot<void(double)>(name, thenRepaint([this](double v) { SetToggleState(v > 0.5); }));
    else if (name == "SetSwitchColor")
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex](Text t) { mSwitch.mColour = hex(t); }));
    else if (name == "SetTextInactive")
        RegisterSlot<void(Text)>(name, thenRepaint([this](Text t) { SetTextInactive(t); }));
    else if (name == "SetTextActive")
        RegisterSlot<void(Text)>(name, thenRepaint([this](Text t) {
                                     mActiveText = t;
                                     if (mToggleState)
                                         SetText(t);
                                 }));
    else if (name == "SetTextColorInactive" || name == "SetTextColorActive")
    {
        // One branch serves both names; the flag selects the field to write. The state's colour is
        // then applied again, so an inactive colour set while the button is on is only stored and
        // shows after switching off.
        const bool active = name == "SetTextColorActive";
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex, active](Text t) {
                                     mTextColoursSet = true;
                                     (active ? mActiveTextColour : mInactiveTextColour) = hex(t);
                                     ApplyTextColourForState(mToggleState);
                                 }));
    }
    else if (name == "SetTextColorHover")
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex](Text t) { mHoverTextColour = hex(t); }));
    else if (name == "SetBackgroundColorInactive")
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex](Text t) { SetUntoggledBackgroundColour(hex(t)); }));
    else if (name == "SetBackgroundColorActive")
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex](Text t) { SetToggledColour(hex(t)); }));
    else if (name == "SetBackgroundColorHover")
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex](Text t) {
                                     const juce::Colour colour = hex(t);
                                     SetHoverColour(colour);
                                     // Also kept as the inactive hover colour, because
                                     // SetToggleState() restores that one when switching off and
                                     // would otherwise bring back the older colour.
                                     mInactiveHoverColour = colour;
                                 }));
    else if (name == "SetBorderColorInactive" || name == "SetBorderColorActive")
    {
        const bool active = name == "SetBorderColorActive";
        RegisterSlot<void(Text)>(name, thenRepaint([this, hex, active](Text t) {
                                     // Without this flag ApplyBorderColourForState() would ignore
                                     // the colour that is stored next.
                                     mBorderColoursSet = true;
                                     (active ? mActiveBorderColour : mInactiveBorderColour) = hex(t);
                                     ApplyBorderColourForState(mToggleState);
                                 }));
    }
    else if (name == "SetIconText")
        RegisterSlot<void(Text)>(name, thenRepaint([this](Text t) { SetIconText(t); }));
    else if (name == "DisplayHoverImage")
        RegisterSlot<void(std::int32_t)>(name, thenRepaint([this](std::int32_t v) { SetForcedHover(v > 0); }));
    else
        return ButtonBase::CreateSlot(name);
    // Reached only when one of the names above matched; the base class has already answered for
    // the others.
    return true;
}
} // namespace JuceVelmoraLib
