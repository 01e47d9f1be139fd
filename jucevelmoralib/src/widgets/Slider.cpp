/*
 * Builds a slider from its XML description and turns presses, drags, double clicks, typed text and
 * a release timer into writes of normalized parameter values. ReadSettings collects the
 * attributes, Create loads the image and Init copies the settings into the slider. User input
 * becomes a displayed value, which SetValue turns back if the slider is reversed, snaps or rounds,
 * clamps to [0, 1], writes and signals. In the other direction UpdateViewFromModel converts the
 * model's value through DiscretizeValue and refreshes the frame or the text. A press opens a host
 * edit that EndGesture must close, and its fine-tune remainder is kept for the drag that follows.
 */
#include "jucevelmoralib/src/widgets/Slider.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/KnobMappingByName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;

namespace
{
// The index of a name is stored as the style number and compared with constants such as
// kRotaryKnob, so the order here has to be that of the style constants.
constexpr const char* kStyleNames[] = {
    "kRotaryKnob",    "kVerticalFader",         "kVerticalBar",   "kVerticalFaderAndBar", "kHorizontalFader",
    "kHorizontalBar", "kHorizontalFaderAndBar", "kDraggableText", "kDraggableIcon"};

// A float as atof reads it, whatever the locale; unreadable texts give 0.
float ReadFloat(const char* text)
{
    return SliderNumbers::LeadingFloat(text);
}

// The leading integer of a text as atoi reads it.
int ReadInt(const char* text)
{
    return SliderNumbers::LeadingInt(text).value_or(0);
}

// A whole base-10 integer starting with a digit or a sign.
std::optional<int> WholeInteger(const std::string& text)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) != 0 || text[0] == '-' || text[0] == '+'))
        return std::nullopt;
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over first: "+12" gives
    // 12.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    int value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Overflow and trailing characters both end here: "12a" stops before the end of the text and
    // gives no value, as a number too large for an int does.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Whether a number starts the text as stoi and stof read it: blanks, a sign, then a digit or a point and a digit.
bool StartsWithNumber(const std::string& text)
{
    // Tells a number that is too large from a text without one, since both come back from the
    // integer readers as no value. " -7x" and ".5" pass, "-" and "x7" do not.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i < text.size() && text[i] == '.')
        ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
}

// Replaces NaN and the infinities before a value is clamped or cast: std::clamp lets NaN through,
// and casting it to int is undefined.
float Finite(float value, float fallback = 0.0f)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

// One step of the glide back to the default that mouseUp starts. The value lies (k - 1) / n of the
// way from the default to the released value. With a duration of 100 ms, n is 10: the first tick,
// k = 10, keeps 0.9 of the distance, and the last, k = 1, lands on the default exactly.
void TimerReset::timerCallback()
{
    // The timer runs one shot at a time. Stopping it first means that a return further down ends
    // the glide, for instance when the parameter is no longer bound.
    stopTimer();
    const int k = mStepsLeft;
    const int n = static_cast<int>(std::ceil(static_cast<double>(mResetMs) * 0.1));
    IParameterController* controller = mSlider.ControllerOf(mParamId);
    if (controller == nullptr)
        return;
    // The default is brought into displayed terms, snapped and reversed, because mTarget was taken
    // from GetDisplayedValue.
    const float d = mSlider.DiscretizeValue(controller->GetDefaultValue());
    const float value = n > 0 ? d + (mTarget - d) * static_cast<float>(k - 1) / static_cast<float>(n) : d;
    const juce::Component::SafePointer<SmartComponent> self(&mSlider);
    // The glide writes the parameter it started for.
    if (mParamId == mSlider.ActiveParamId())
        mSlider.SetValue(value);
    else
    {
        // SetValue writes the active parameters, so another one is written through its own
        // controller. The reversal that SetValue would have undone is undone here by hand.
        const float written = mSlider.mReverse ? 1.0f - value : value;
        controller->SetValue(std::clamp(Finite(written), 0.0f, 1.0f), true);
    }
    // The write may run listeners that delete the slider, and this timer belongs to it, so no
    // member may be touched before this check.
    if (self == nullptr)
        return;
    if (k > 1)
    {
        mStepsLeft = k - 1;
        // The lower bound matters because the step count is rounded up: for 25 ms there are 3
        // steps, and the first gives 25 - 30 = -5.
        startTimer(std::max(1, std::min(mResetMs - 10 * k, 10)));
    }
}

// Reads the attributes from the node together with its predefined style. Bad numbers mostly fall
// back to a neutral value. A frame count that cannot be read, or a mapping without both its
// bounds, throws. With knobNeedsImage set, a rotary knob that has an image must also have a frame
// count, given or found in the file name.
SliderSettings Slider::ReadSettings(const Node* node, DeclarativeUI::SShared& context, bool knobNeedsImage)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto find = [&](const char* name) { return XMLUtils::FindAttribute(name, node, style); };
    const auto boolean = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    const auto evaluated = [&](const char* name, double fallback) {
        const auto* attribute = find(name);
        return attribute == nullptr ? fallback : ArithmeticExpression::Evaluate(attribute->value(), constants);
    };
    // Casting a double beyond the int range is undefined, so such results, NaN and infinities
    // become 0. Others lose their fraction: 2.9 gives 2.
    const auto toInt = [](double value) {
        return std::isfinite(value) && std::fabs(value) < 2147483647.0 ? static_cast<int>(value) : 0;
    };
    SliderSettings s;
    if (const auto* attribute = find("style"))
    {
        const std::string text = attribute->value();
        bool known = false;
        for (int i = 1; i < 9; ++i)
            if (text == kStyleNames[i])
            {
                s.mStyle = i;
                known = true;
            }
        if (!known)
            CLOG_AT("description", LogLevel::Warning,
                    "unknown style :" + text + ", set it to default value kRotaryKnob");
    }
    if (const auto* attribute = find("inner-width"))
    {
        const float width = ReadFloat(attribute->value());
        // A width outside [0, 1], or one that is not a number, counts as the full width.
        s.mInnerWidth = (std::isnan(width) || width > 1.0f || width < 0.0f) ? 1.0f : width;
    }
    if (const auto* attribute = find("shift-px"))
        s.mShiftPx = static_cast<int>(Finite(ReadFloat(attribute->value())));
    s.mReverse = boolean("style-reverse", false);
    s.mCircular = boolean("circular", false);
    s.mFineTune = boolean("fine-tune", true);
    s.mFollowMouse = boolean("follow-mouse", false);
    s.mUnboundedDrag = boolean("unbounded-drag", true);
    s.mImage = XMLUtils::GetOptionalStringAttribute(context, "image", node, style, "");
    if (!s.mImage.empty())
    {
        if (const auto* attribute = find("image-nb"))
        {
            const std::string text = attribute->value();
            // A plain number is taken as it stands. Only a text that is not one goes through
            // constant replacement, and the result must then be a whole integer.
            if (const auto whole = WholeInteger(text))
                s.mImageNb = *whole;
            else
            {
                const std::string replaced = XMLUtils::ResolveConstants(context, text);
                const auto number = WholeInteger(replaced);
                if (!number)
                {
                    // As a strict string-to-integer conversion fails: a number too large, else no number.
                    if (StartsWithNumber(replaced) && SliderNumbers::LeadingInt(replaced) == std::nullopt)
                        throw std::out_of_range("stoi argument out of range");
                    throw std::invalid_argument("invalid stoi argument");
                }
                s.mImageNb = *number;
            }
        }
        else
        {
            // Without image-nb the frame count is looked for in the file name: "knobs/gain_64.png"
            // loses its extension, and the text after the last underscore gives 64.
            std::string stem = s.mImage;
            const size_t slash = stem.find_last_of('/');
            const size_t dot = stem.find_last_of('.');
            // A dot before the last slash belongs to a directory, as in "v1.2/gain_64", and must
            // not cut the name short.
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                stem.erase(dot);
            const size_t underscore = stem.find_last_of('_');
            std::optional<int> frames;
            if (underscore != std::string::npos)
                frames = WholeInteger(stem.substr(underscore + 1));
            // When the name holds no number either, mImageNb keeps its default, except for the
            // knob that needs one.
            if (frames)
                s.mImageNb = *frames;
            else if (knobNeedsImage && s.mStyle == kRotaryKnob)
                THROW_CEXCEPTION("Attribute (image-nb) required not defined");
        }
    }
    s.mShowGhost = boolean("show-ghost", false);
    // One of the three mapping attributes is enough to ask for a mapping, and then both bounds are
    // required. The curve is linear unless named.
    if (find("mapping") != nullptr || find("mapping-min") != nullptr || find("mapping-max") != nullptr)
    {
        for (const char* required : {"mapping-min", "mapping-max"})
            if (find(required) == nullptr)
                THROW_CEXCEPTION(std::string("Attribute (") + required + ") required not defined");
        const std::string name = find("mapping") != nullptr ? find("mapping")->value() : "linear";
        s.mMapper = MappingTools::PotardMapper(ReadFloat(find("mapping-min")->value()),
                                               ReadFloat(find("mapping-max")->value()),
                                               MappingTools::CreatePotardMapping(name));
        // SetValue takes -1 minimum decimals to mean no rounding. Init puts real counts in their
        // place when mapping-precision is given.
        s.mMapper.SetMinDecimals(-1);
        s.mMapper.SetMaxDecimals(-1);
        s.mHasMapping = true;
    }
    // The fine-tune precision below takes effect only together with this one, see Init.
    if (const auto* attribute = find("mapping-precision"))
        s.mPrecision = ReadInt(attribute->value());
    if (const auto* attribute = find("mapping-precision-finetune"))
        s.mFineTunePrecision = ReadInt(attribute->value());
    // The fallback of -1 tells Init to leave the timer's own duration alone.
    s.mResetMs = toInt(evaluated("automatic-reset-ms", -1.0));
    s.mFaderCursorSize = toInt(evaluated("fader-cursor-size", 0.0));
    s.mDiscreteValueOffset = toInt(evaluated("discrete-value-offset", 0.0));
    s.mOrigin = Finite(static_cast<float>(evaluated("origin", 0.0)));
    if (const auto* attribute = find("cropping-min"))
        s.mCroppingMin = ReadInt(attribute->value());
    if (const auto* attribute = find("cropping-max"))
        s.mCroppingMax = ReadInt(attribute->value());
    return s;
}

// A count below 2 means a single picture, a higher one a strip of frames. Both are kept under the
// key "image", which the sizing, the cursor placement and the SetImage slot use as well. Without
// an image path nothing is loaded, and a failed load throws.
void Slider::LoadSettingsImage(const SliderSettings& settings, const std::string& title)
{
    if (settings.mImage.empty())
        return;
    if (settings.mImageNb < 2)
    {
        if (!SetImagePath("image", settings.mImage, true))
            THROW_CEXCEPTION("Can't find image " + settings.mImage + " for slider " + title);
    }
    else if (!SetImagePathAndLoad("image", settings.mImage))
        THROW_CEXCEPTION("Can't find image strip " + settings.mImage + " for slider " + title);
}

// Builds a complete slider or throws. The unique_ptr holds it until the end, so an exception in a
// later step frees it, and the caller then owns the returned pointer.
Slider* Slider::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const SliderSettings settings = ReadSettings(node, context);
    auto slider = std::make_unique<Slider>(title, settings, parameters.mGenerator, parameters.mParamId);
    slider->LoadSettingsImage(settings, title);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto* bg = XMLUtils::FindAttribute("focused-bg-color", node, style);
    const auto* border = XMLUtils::FindAttribute("focused-border-color", node, style);
    // The two focus colours count only as a pair. With one missing, both keep their initial
    // values.
    if (bg != nullptr && border != nullptr)
    {
        slider->mFocusedBgColour = AColour::GetColourFromAttribute(bg, context);
        slider->mFocusedBorderColour = AColour::GetColourFromAttribute(border, context);
    }
    // The attribute's presence is what counts: its text is not read.
    if (XMLUtils::FindAttribute("type-value", node, style) != nullptr)
        slider->mTypeValue = true;
    // Has to follow LoadSettingsImage, since the size is taken from the picture loaded there.
    slider->SetSizeFromImage("image");
    DeclarativeUI::ReadViewParamAttributes(node, title, context, parameters, *slider, false);
    // The learn frame is drawn inside the slider's own bounds.
    slider->InitMidiAssignables(context.mMidiConfigManager, slider.get());
    DeclarativeUI::ApplyParametersAttributes(*slider, *slider, context.mParamTooltipManager, parameters);
    return slider.release();
}

Slider::Slider(const std::string& name, const SliderSettings& s,
               DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    Init(s);
}

Slider::Slider(const std::string& name, const SliderSettings& s,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    Init(s);
}

// Shared by both constructors, after the parameters are bound. The order counts: the item count
// and the mapper come from the controller first, since the initial value and remainder are
// computed with them, and the mapping of the description replaces the mapper afterwards.
void Slider::Init(const SliderSettings& s)
{
    mImageNb = s.mImageNb;
    mStyle = s.mStyle;
    mReverse = s.mReverse;
    mCircular = s.mCircular;
    mFaderCursorSize = s.mFaderCursorSize;
    mFineTuneEnabled = s.mFineTune;
    mFollowMouse = s.mFollowMouse;
    mDiscreteValueOffset = s.mDiscreteValueOffset;
    mOrigin = s.mOrigin;
    mCroppingMin = s.mCroppingMin;
    mCroppingMax = s.mCroppingMax;
    mShowGhost = s.mShowGhost;
    mInnerWidth = s.mInnerWidth;
    mShiftPx = s.mShiftPx;
    mUnboundedDrag = s.mUnboundedDrag;
    if (s.mResetMs != -1)
        mResetTimer.mResetMs = s.mResetMs;
    SetClickOnMouseDown(true);
    // Only the draggable text has an editor. mValueEditor stays null for the other styles, which
    // is why the destructor and the editor methods test it.
    if (mStyle == kDraggableText)
    {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        mValueEditor = std::make_unique<juce::TextEditor>("");
        mValueEditor->setSelectAllWhenFocused(true);
        // The editor owns the filter, as the second argument says. Six characters are allowed,
        // enough for "-12.75".
        mValueEditor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(6, "-0.123456789"), true);
        mValueEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000u));
        mValueEditor->setColour(juce::TextEditor::highlightColourId,
                                juce::Colour(255, 153, 0).withAlpha(static_cast<juce::uint8>(102)));
        mValueEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        // Added without being shown: SetValueEditorVisible shows it on demand.
        addChildComponent(*mValueEditor);
    }
    else
        mTooltipPopup = true;
    IParameterController& controller = GetParamController(-1);
    // The count doubles as the mark of a discrete slider: the other methods test it for being
    // above 0 to choose snapping over rounding.
    if (controller.IsDiscrete())
        mDiscreteValueCount = controller.GetItemCount();
    else if (mDiscreteValueOffset != 0)
        THROW_CEXCEPTION("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    mMapper = controller.GetMapper();
    const float displayed = GetDisplayedValue();
    mGuiOldValueNormalized = displayed;
    mFineTuneRemainder = RoundToPrecision(PlainValue(displayed));
    UpdateViewFromModel(-1);
    if (s.mHasMapping)
        mMapper = s.mMapper;
    // Applies to the controller's mapper and to one from the description alike. Without a
    // fine-tune precision, fine tuning rounds as normal dragging does.
    if (s.mPrecision != -1)
    {
        mMapper.SetMinDecimals(s.mPrecision);
        mMapper.SetMaxDecimals(s.mFineTunePrecision != -1 ? s.mFineTunePrecision : s.mPrecision);
    }
}

// The gesture has to end before DisconnectAll, because EndGesture finds the controller through the
// bound entries. The timer is stopped so that no tick reaches a slider being torn down.
Slider::~Slider()
{
    // A slider destroyed mid-drag still ends its gesture.
    EndGesture();
    mResetTimer.stopTimer();
    if (mValueEditor != nullptr)
        mValueEditor->removeListener(this);
    DisconnectAll();
}

// Ends the host edit opened by mouseDown, at most once, since the flag is cleared before EndEdit
// runs. It uses the parameter noted at the press, because the active one may have changed since.
// Standard exceptions are logged and go no further: the destructor calls this, and one leaving a
// destructor would end the program.
void Slider::EndGesture()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    try
    {
        if (IParameterController* controller = ControllerOf(mGestureParamId))
            controller->EndEdit();
    }
    catch (const std::exception& e)
    {
        CLOG_AT("gui", LogLevel::Error, std::string("Slider: ") + e.what());
    }
}

// An index of -1 means that none is selected, and the first bound parameter then stands in.
std::int32_t Slider::ActiveParamId() const
{
    return GetParamIdFromIdx(GetCurrentIndex() != -1 ? GetCurrentIndex() : 0);
}

// Returns null for a parameter that is not bound. The entry keeps ownership, so the pointer is for
// immediate use only.
IParameterController* Slider::ControllerOf(std::int32_t paramId) const
{
    for (const auto& entry : GetEntries())
        if (entry.mParamId == paramId)
            return entry.mController.get();
    return nullptr;
}

bool Slider::IsAssigning()
{
    // With no entry there is no parameter id to ask about.
    if (GetEntries().empty())
        return false;
    return GetMidiAssignable(ActiveParamId()).IsAssigning();
}

bool Slider::IsVertical() const
{
    return mStyle == kVerticalFader || mStyle == kVerticalBar || mStyle == kVerticalFaderAndBar ||
           mStyle == kDraggableIcon;
}

// Converts a model value into a displayed one: snapped to an item if discrete, then mirrored if
// reversed. With 4 items, 0.6 gives index int(2.4) = 2 and so 2 / 3, or 1 / 3 when reversed. A
// value of 1 would give index 4 and is clamped to 3. Snapping a snapped value changes nothing, as
// 2 / 3 * 4 = 2.67 gives index 2 again. A single item gives 0, which avoids dividing by n - 1 = 0.
float Slider::DiscretizeValue(float value) const
{
    float x = Finite(value);
    if (mDiscreteValueCount > 0)
    {
        const int n = mDiscreteValueCount;
        const int i = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
        x = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    }
    return mReverse ? 1.0f - x : x;
}

float Slider::GetDisplayedValue()
{
    return DiscretizeValue(GetParamController(-1).GetValue());
}

float Slider::RoundToPrecision(float plainValue) const
{
    return SliderNumbers::RoundToPrecision(mMapper, plainValue);
}

// Takes a displayed value, so a reversed slider turns it back before anything else. Callers
// holding a model value must pass it through DiscretizeValue first. The value is then snapped or
// rounded, written, and announced through the signals. Writes and signals may run code that
// deletes the slider, hence the checks of self in between.
void Slider::SetValue(float displayed)
{
    float d = Finite(displayed);
    if (mReverse)
        d = 1.0f - d;
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mDiscreteValueCount > 0)
    {
        const int n = mDiscreteValueCount;
        const int i = std::clamp(static_cast<int>(static_cast<float>(n) * d), 0, n - 1);
        d = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        EmitDiscreteParameterValueChanged(i);
        if (self == nullptr)
            return;
    }
    else if (mMapper.GetMinDecimals() != -1)
    {
        // Rounding works on plain values, not normalized ones. Outside fine tuning, the remainder
        // noted at the press is added back, so that a coarse drag keeps an earlier fine setting:
        // if 7.1 rounds to 7 and the remainder is 0.25, then 7.25 is written.
        const float plain = PlainValue(d);
        float rounded = SliderNumbers::RoundTrip(plain, mMapper.GetMinDecimals());
        if (mFineTuneActive)
            rounded = SliderNumbers::RoundTrip(plain, mMapper.GetMaxDecimals());
        else if (mFineTuneRemainder != 0.0f)
            rounded += mFineTuneRemainder;
        d = mMapper.ValueToNormalized(rounded);
    }
    // The mapper may give a result outside the range, for instance when the added remainder passes
    // the maximum.
    d = std::clamp(Finite(d), 0.0f, 1.0f);
    SetActiveParamsValue(d, true);
    if (self == nullptr)
        return;
    // The signals below name the first bound parameter and carry the value as written, so without
    // the mirroring of the display.
    const std::int32_t id = GetParamIdFromIdx(0);
    if (mValueScaledChanged != nullptr)
    {
        (*mValueScaledChanged)(static_cast<double>(id), static_cast<double>(PlainValue(d)));
        if (self == nullptr)
            return;
    }
    EmitParameterValueChanged(d);
    if (self != nullptr)
        EmitParameterValueChangedWithParamId(id, d);
}

// Returns how many pixels of travel cover the whole range: 25 pixels move the value by 0.1 at 250,
// but by 0.00625 at 4000. It also sets mFineTuneActive, which SetValue reads to choose its
// decimals, so it has to run before the write.
float Slider::GetDragSensitivity(const juce::MouseEvent& e)
{
    if (mFollowMouse && mStyle != kDraggableText && mStyle != kDraggableIcon)
    {
        mFineTuneActive = false;
        // With the slider's own length as the range, the value keeps pace with the pointer. An
        // unsized slider gives 0, which mouseDrag checks before dividing.
        return static_cast<float>(IsHorizontal() ? getWidth() : getHeight());
    }
    if (mFineTuneEnabled && (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
    {
        mFineTuneActive = true;
        return 4000.0f;
    }
    mFineTuneActive = false;
    if (mDiscreteValueCount > 0 && mStyle == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

// Frames count from 1. In a strip of 64, 0.5 gives int(32) + 1 = 33, and 1 is clamped to frame 64.
// Without a strip the answer is 1.
int Slider::FrameOf(float displayed) const
{
    if (mImageNb <= 0)
        return 1;
    return std::clamp(static_cast<int>(static_cast<float>(mImageNb) * Finite(displayed)), 0, mImageNb - 1) + 1;
}

void Slider::UpdateViewFromModel(std::int32_t paramId)
{
    const float displayed = DiscretizeValue(GetParamController(paramId).GetValue());
    if (mStyle != kDraggableText)
    {
        const int frame = FrameOf(displayed);
        // On a strip, a change too small to reach another frame costs no repaint. Without one the
        // frame number says nothing about the value, so the slider is repainted regardless.
        if (mImageNb > 0 && frame == mCurrentFrame)
            return;
        mCurrentFrame = frame;
        repaint();
        return;
    }
    if (mDiscreteValueCount > 0)
    {
        const std::vector<std::string> items = GetParamController(paramId).GetItems();
        // The displayed value is already snapped to i / (count - 1), and multiplying by the count
        // brings back i: with 4 items, 2 / 3 gives 2.67 and index 2.
        const int count = mDiscreteValueCount;
        const int index = std::clamp(static_cast<int>(static_cast<float>(count) * displayed), 0, count - 1);
        // The list is read now: it may have changed since the count was taken.
        if (index < static_cast<int>(items.size()) && items[static_cast<size_t>(index)] != GetText())
            SetText(items[static_cast<size_t>(index)]);
    }
    repaint();
}

void Slider::SetGhostValue(std::int32_t, float value)
{
    if (!mShowGhost)
        return;
    // A value that is not finite becomes -1, which the next line treats as no ghost to draw.
    mGhostValue = Finite(value, -1.0f);
    if (mGhostValue < 0.0f || mStyle == kDraggableText)
        return;
    if (mImageNb > 0)
    {
        const int frame = FrameOf(mGhostValue);
        if (frame == mGhostFrame)
            return;
        mGhostFrame = frame;
    }
    else
        mGhostFrame = 1;
    repaint();
}

// The text shown when the editor opens, which textEditorReturnKeyPressed has to be able to read
// back. A continuous value gets the larger number of decimals only if it has a remainder at the
// smaller one. A discrete value is its displayed index plus the offset: the last of 4 items with
// an offset of 1 reads "4".
std::string Slider::GetParamValueText(std::int32_t paramId)
{
    IParameterController& controller = GetParamController(paramId);
    if (mDiscreteValueCount <= 0)
    {
        const float plain = PlainValue(controller.GetValue());
        const int decimals = RoundToPrecision(plain) != 0.0f ? mMapper.GetMaxDecimals() : mMapper.GetMinDecimals();
        return SliderNumbers::FixedText(plain, decimals);
    }
    const int count = mDiscreteValueCount;
    const int index = std::clamp(static_cast<int>(static_cast<float>(count) * DiscretizeValue(controller.GetValue())),
                                 0, count - 1);
    return std::to_string(index + mDiscreteValueOffset);
}

void Slider::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    Guarded("mouseDown", [&] {
        IParameterController& controller = GetParamController(-1);
        // A press that MIDI assignment takes edits nothing: it opens no host gesture.
        controller.HandleMouseDown(e.mods.isRightButtonDown(), false);
        if (IsAssigning())
            return;
        // A second button pressed during a drag finds the gesture open and must not begin another
        // edit, as only one EndEdit follows.
        if (!mGestureOpen)
        {
            controller.BeginEdit();
            mGestureOpen = true;
            mGestureParamId = ActiveParamId();
        }
        const float displayed = GetDisplayedValue();
        // Noted before the press changes the value, so that SetValue can add the remainder back
        // during coarse moves.
        mFineTuneRemainder = RoundToPrecision(PlainValue(displayed));
        const float width = static_cast<float>(getWidth());
        const float height = static_cast<float>(getHeight());
        // The cursor size is given for the reference height and scaled to the current one: a size
        // of 20 at 200 becomes 30 at a height of 300.
        const float c = mReferenceHeight > 0
                            ? height / static_cast<float>(mReferenceHeight) * static_cast<float>(mFaderCursorSize)
                            : 0.0f;
        const auto screen = e.getScreenPosition().toFloat();
        mLastScreenX = screen.x;
        mLastScreenY = screen.y;
        // Stays empty for a style that is neither vertical nor horizontal: there a press only
        // starts a drag and does not move the value.
        std::optional<float> v;
        // Pixel rows count downwards, so the height is turned around: a press at 75 of 300 gives
        // 0.75.
        if (IsVertical())
            v = height > 0.0f ? std::clamp(1.0f - e.position.y / height, 0.0f, 1.0f) : 0.0f;
        else if (IsHorizontal())
            v = width > 0.0f ? e.position.x / width : 0.0f;
        if (v)
        {
            const float length = IsHorizontal() ? width : height;
            // Half a cursor on either side of the value counts as inside: a cursor of 30 on a
            // length of 300 gives a margin of 0.05.
            const bool outside = c > 0.0f && length > 0.0f && std::fabs(*v - displayed) > 0.5f * c / length;
            if (!mClickJumpsOutsideCursorOnly || outside)
                SetValue(*v);
        }
        // Read after a possible jump, so that the drag continues from the new value.
        mGuiOldValueNormalized = GetDisplayedValue();
        if (mUnboundedDrag && e.source.isMouse())
        {
            juce::MouseInputSource source = e.source;
            ISlider::UnboundedMovementStarter()(source);
        }
        SmartComponent::mouseDown(e);
    });
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    // The base class still sees these drags, but the parameter is left alone.
    if (mDragLocked || IsAssigning() || (mDebugToolSelected && e.mods.isShiftDown()))
    {
        SmartComponent::mouseDrag(e);
        return;
    }
    Guarded("mouseDrag", [&] {
        const float s = GetDragSensitivity(e);
        const auto screen = e.getScreenPosition().toFloat();
        // Moving right or up raises the value, hence the swapped order for the vertical case.
        const float diff = IsHorizontal() ? screen.x - mLastScreenX : mLastScreenY - screen.y;
        if (diff != 0.0f)
            mDragged = true;
        const float delta = s != 0.0f ? diff / s : 0.0f;
        float v = mGuiOldValueNormalized + delta;
        // Stepped dragging moves one step at a time. With 3 steps, a value of 0.5 is step int(1.5)
        // = 1, and a move upwards gives step 2, so 2 / 2 = 1.
        if (mNbDiscretizationSteps != -1)
        {
            // Leaves only the lambda. The last position is not updated, so small moves add up
            // until they reach a tenth of the range.
            if (std::fabs(delta) < 0.1f)
                return;
            const int k = mNbDiscretizationSteps;
            int i = k > 0 ? std::clamp(static_cast<int>(static_cast<float>(k) * mGuiOldValueNormalized), 0, k - 1) : 0;
            i += delta > 0.0f ? 1 : -1;
            v = k > 1 ? std::clamp(static_cast<float>(i) / static_cast<float>(k - 1), 0.0f, 1.0f) : 0.0f;
        }
        // Wraps past either end: 1.1 becomes 0.1 and -0.1 becomes 0.9. It must come before the
        // clamp below, which would hold the value at the end.
        if (mCircular)
        {
            if (v > 1.0f)
                v = std::fmod(v, 1.0f);
            else if (v < 0.0f)
                v = 1.0f - std::fmod(-v, 1.0f);
        }
        // Clamping the stored value lets the slider react at once when the drag turns back at an
        // end. Without unbounded movement the value may run past the end, so the pointer must
        // first come back the same distance.
        if (mUnboundedDrag)
            v = std::clamp(v, 0.0f, 1.0f);
        // The value before snapping and rounding is kept as the base for the next move. Reading
        // back the written one would lose moves smaller than a step.
        mGuiOldValueNormalized = Finite(v);
        mLastScreenX = screen.x;
        mLastScreenY = screen.y;
        SetValue(std::clamp(mGuiOldValueNormalized, 0.0f, 1.0f));
        CLOG("gui_event", LogLevel::Notice,
             "Slider::MouseDrag mGuiOldValueNormalized=", std::to_string(mGuiOldValueNormalized),
             " - mParamFloatValue=", std::to_string(GetDisplayedValue()),
             "\n[LOG] ## sensitivity = ", std::to_string(s), "\n[LOG] ## mouseDiff = ", std::to_string(delta),
             "\n[LOG] ## offset = ", std::to_string(diff));
    });
    SmartComponent::mouseDrag(e);
}

void Slider::mouseUp(const juce::MouseEvent& e)
{
    // A release closes what its press opened, whatever the enablement.
    EndGesture();
    if (!IsEnabledForMouse())
    {
        mDragged = false;
        return;
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseUp", [&] {
        // With two steps, a click without a drag works as a switch between 0 and 1.
        if (mNbDiscretizationSteps == 2 && !mDragged)
            SetValue(GetDisplayedValue() > 0.0f ? 0.0f : 1.0f);
        if (self == nullptr)
            return;
        // After an unbounded drag the pointer is put back where the value now is. Styles without a
        // case in the switch below use the slider's centre.
        if (mUnboundedDrag && e.source.isMouse() && mDragged)
        {
            const float v = GetDisplayedValue();
            const int w = getWidth();
            const int h = getHeight();
            juce::Point<int> local(w / 2, h / 2);
            const auto cursorCentre = [&]() -> std::optional<juce::Point<int>> {
                int iw = 0;
                int ih = 0;
                if (mImageNb == 0 && GetImageSize("image", iw, ih) && iw > 0 && ih > 0)
                    return FaderCursorBounds(iw, ih, v).getCentre();
                return std::nullopt;
            };
            // m is a margin kept free at both ends. With h = 200, m = 10 and v = 0.75 the point
            // lies at 200 - 135 - 10 = 55 from the top.
            const auto vertical = [&](int m) {
                return juce::Point<int>(w / 2, h - static_cast<int>(static_cast<float>(h - 2 * m) * v) - m);
            };
            const auto horizontal = [&](int m) {
                return juce::Point<int>(static_cast<int>(static_cast<float>(w - 2 * m) * v) + m, h / 2);
            };
            switch (mStyle)
            {
            case kVerticalBar:
            case kDraggableIcon: local = vertical(static_cast<int>(0.05f * static_cast<float>(h))); break;
            case kVerticalFader:
            case kVerticalFaderAndBar:
                if (const auto centre = cursorCentre())
                    local = *centre;
                else
                    local = vertical(static_cast<int>(
                        std::max(0.5f * static_cast<float>(mFaderCursorSize), 0.05f * static_cast<float>(h))));
                break;
            case kHorizontalBar: local = horizontal(static_cast<int>(0.05f * static_cast<float>(w))); break;
            case kHorizontalFader:
            case kHorizontalFaderAndBar:
                if (const auto centre = cursorCentre())
                    local = *centre;
                else
                    local = horizontal(static_cast<int>(
                        std::max(0.5f * static_cast<float>(mFaderCursorSize), 0.05f * static_cast<float>(w))));
                break;
            default: break;
            }
            RestoreMousePosition(e, localPointToGlobal(local));
        }
    });
    if (self == nullptr)
        return;
    mDragged = false;
    SmartComponent::mouseUp(e);
    if (self == nullptr)
        return;
    // Prepares a glide from the released value, replacing one still running. The step count must
    // be computed as in timerCallback, whose fraction relies on it. A duration of 0 or less starts
    // nothing.
    mResetTimer.stopTimer();
    mResetTimer.mStepsLeft = static_cast<int>(std::ceil(static_cast<double>(mResetTimer.mResetMs) * 0.1));
    Guarded("mouseUp", [&] {
        mResetTimer.mTarget = GetDisplayedValue();
        mResetTimer.mParamId = ActiveParamId();
    });
    if (mResetTimer.mResetMs > 0)
        mResetTimer.startTimer(std::min(mResetTimer.mResetMs, 10));
}

void Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A double click that MIDI assignment takes does nothing at all: no reset, no editor, no listener call.
    bool assigning = false;
    Guarded("mouseDoubleClick", [&] { assigning = IsAssigning(); });
    if (assigning)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDoubleClick", [&] {
        IParameterController& controller = GetParamController(-1);
        const bool resettable = controller.IsResetable();
        // A draggable text resets only if its parameter allows it and typing is off. Otherwise it
        // opens the editor, while the other styles reset or do nothing.
        if (mStyle != kDraggableText || (resettable && !mTypeValue))
        {
            if (!resettable)
                return;
            float x = controller.GetDefaultValue();
            // With Ctrl the current value is written again instead of the default. Clearing the
            // fine-tune state first makes SetValue round it to the coarse decimals.
            if (e.mods.isCtrlDown())
            {
                mFineTuneActive = false;
                mFineTuneRemainder = 0.0f;
                x = controller.GetValue();
            }
            SetValue(DiscretizeValue(x));
        }
        else if (IsEnabledForMouse())
            SetValueEditorVisible(true);
    });
    if (self != nullptr)
        SmartComponent::mouseDoubleClick(e);
}

// The open editor makes the slider modal, so a click elsewhere arrives here. It closes the editor
// and drops the typed text.
void Slider::inputAttemptWhenModal()
{
    if (mValueEditor != nullptr && mValueEditor->isVisible())
        SetValueEditorVisible(false);
}

// Opening fills the editor before the listener is added, then makes the slider modal and moves the
// focus into the editor. Closing writes nothing, so a caller that wants to keep the text must read
// it beforehand. Does nothing for styles without an editor.
void Slider::SetValueEditorVisible(bool visible)
{
    if (mValueEditor == nullptr)
        return;
    if (visible)
    {
        if (mFocusedBgColour.getARGB() != kUnsetColour)
            mValueEditor->setColour(juce::TextEditor::backgroundColourId, mFocusedBgColour);
        mValueEditor->setText(juce::String::fromUTF8(GetParamValueText(-1).c_str()), false);
        mValueEditor->setVisible(true);
        mValueEditor->addListener(this);
        if (!isCurrentlyModal())
            enterModalState(false);
        mValueEditor->grabKeyboardFocus();
        mValueEditor->setCaretVisible(true);
        return;
    }
    if (mFocusedBgColour.getARGB() != kUnsetColour)
        mValueEditor->setColour(juce::TextEditor::backgroundColourId, Background().GetColour());
    if (isCurrentlyModal())
        exitModalState(0);
    // The listener goes before the editor is hidden, as losing the focus could otherwise call
    // textEditorFocusLost and come back in here.
    mValueEditor->removeListener(this);
    mValueEditor->setVisible(false);
    mValueEditor->setCaretVisible(false);
}

// Writes the typed number, then closes the editor. A text that cannot be read throws, is caught
// below and leaves the parameter as it was.
void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const std::string text = editor.getText().toStdString();
    try
    {
        if (mDiscreteValueCount > 0)
        {
            // The leading integer, the rest ignored.
            const auto number = SliderNumbers::LeadingInt(text);
            if (!number)
            {
                if (StartsWithNumber(text))
                    throw std::out_of_range("stoi argument out of range");
                throw std::invalid_argument("invalid stoi argument");
            }
            // Undoes the offset that GetParamValueText adds: with 4 items and an offset of 1, "3"
            // gives index 2 and so 2 / 3. Numbers below the offset give the first index, and
            // SetValue clamps those beyond the last.
            const int i = std::max(*number - mDiscreteValueOffset, 0);
            SetValue(mDiscreteValueCount > 1 ? static_cast<float>(i) / static_cast<float>(mDiscreteValueCount - 1)
                                             : 0.0f);
        }
        else
        {
            // The leading number, the rest ignored.
            if (!StartsWithNumber(text))
                throw std::invalid_argument("invalid stof argument");
            float x = mMapper.ValueToNormalized(SliderNumbers::LeadingFloat(text));
            // The typed number is the real value, not a displayed one. Mirroring it here cancels
            // the mirroring in SetValue.
            if (mReverse)
                x = 1.0f - x;
            SetValue(x);
        }
    }
    catch (const std::invalid_argument&)
    {
        std::cout << "std::invalid_argument" << std::endl;
    }
    catch (const std::out_of_range&)
    {
        std::cout << "std::out_of_range" << std::endl;
    }
    SetValueEditorVisible(false);
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    SetValueEditorVisible(false);
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    SetValueEditorVisible(false);
}

bool Slider::CreateSignal(const std::string& name)
{
    if (name != "ValueScaledChanged")
        return SmartComponent::CreateSignal(name);
    // Created on first request, so SetValue skips an unconnected signal by its null pointer. A
    // later request finds it registered and just succeeds.
    if (mValueScaledChanged == nullptr)
    {
        mValueScaledChanged = std::make_unique<DeclarativeUI::Signal<void(double, double)>>();
        RegisterSignal<void(double, double)>(name, mValueScaledChanged.get());
    }
    return true;
}

// The step count set here switches mouseDrag to stepped moves, with -1 turning that off, and a
// count of 2 makes a plain click toggle the value. Names not known here go on to the base class.
bool Slider::CreateSlot(const std::string& name)
{
    if (name == "Reverse")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t v) { mReverse = v > 0; });
    else if (name == "SetNbDiscretizationSteps")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t v) { mNbDiscretizationSteps = v; });
    else if (name == "SetImage")
        RegisterSlot<void(const std::string&)>(name,
                                               [this](const std::string& path) { SetImagePathAndLoad("image", path); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}
} // namespace JuceVelmoraLib
