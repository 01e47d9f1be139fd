/*
 * An X/Y pad turns pointer movement into two normalized values and shows them as one frame of a
 * square grid of images. A press opens an edit on both parameters and stores their values; each
 * drag step then computes new values from those stored ones plus the whole offset since the press,
 * and the release or the destructor closes the edits. Changes come back through
 * UpdateViewFromModel, which picks the frame with ComputeFrame. With rotation on, ComputeFrame and
 * TransformOffset turn in opposite directions, so the picture follows the pointer. The two mappers
 * serve the displayed text and leave the stored values normalized.
 */
#include "jucevelmoralib/src/widgets/Joystick.h"

#include "jucevelmoralib/src/DeclarativeUI/PairGesture.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/KnobMappingByName.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// The grid turned by 45 degrees: the angle and the scale of the frame lookup and of the pointer offsets.
constexpr float kFrameAngle = -0.78537899f;
constexpr float kFrameScale = 0.70710677f;
constexpr float kOffsetAngle = 0.78537899f;
constexpr float kOffsetScale = 1.4142135f;

float Clamp01(float value)
{
    // NaN is caught first because std::clamp would pass it through.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Truncated towards zero and clamped to 0..g-1; a non-finite product gives 0.
int Cell(int g, float value)
{
    const float product = static_cast<float>(g) * value;
    if (!std::isfinite(product))
        return 0;
    // The inner clamp keeps the float within int range before the cast. The outer one puts value 1
    // in the last cell: with g = 8 the product 8 becomes 7.
    return std::clamp(static_cast<int>(std::clamp(product, -1.0e6f, 1.0e6f)), 0, std::max(g - 1, 0));
}
} // namespace

JoystickSettings Joystick::ReadSettings(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto find = [&](const char* name) { return XMLUtils::FindAttribute(name, node, style); };
    JoystickSettings s;
    s.mImage = XMLUtils::GetOptionalStringAttribute(context, "image", node, style, "");
    if (!s.mImage.empty())
    {
        // The frame count is read from the part of the file name after its last underscore, so
        // "pad_64.png" gives 64. Without an underscore the whole stem is tried. The image-nb
        // attribute is consulted when that yields no number, and an unreadable image-nb counts as
        // 0.
        const std::string stem = stlutils::RemoveExtension(s.mImage);
        const size_t underscore = stem.find_last_of('_');
        const std::string suffix = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
        if (const auto frames = SliderNumbers::LeadingInt(suffix))
            s.mFrameCount = *frames;
        else if (const auto* count = find("image-nb"))
            s.mFrameCount = SliderNumbers::LeadingInt(count->value()).value_or(0);
        else
            THROW_CEXCEPTION("Attribute (image-nb) required not defined");
    }
    // Any one of the three attributes asks for a custom mapping, and then both limits are
    // required; the mapping's name alone may be left out.
    if (find("mapping") != nullptr || find("mapping-min") != nullptr || find("mapping-max") != nullptr)
    {
        for (const char* required : {"mapping-min", "mapping-max"})
            if (find(required) == nullptr)
                THROW_CEXCEPTION(std::string("Attribute (") + required + ") required not defined");
        const std::string name = find("mapping") != nullptr ? find("mapping")->value() : "linear";
        s.mMapper = MappingTools::PotardMapper(SliderNumbers::LeadingFloat(find("mapping-min")->value()),
                                               SliderNumbers::LeadingFloat(find("mapping-max")->value()),
                                               MappingTools::CreatePotardMapping(name));
        s.mMapper.SetMinDecimals(-1);
        s.mMapper.SetMaxDecimals(-1);
        s.mHasMapping = true;
    }
    // Unreadable text gives 0 decimals, while a missing attribute leaves -1, which tells the
    // constructor to keep the mappers' own decimals.
    if (const auto* precision = find("mapping-precision"))
        s.mPrecision = SliderNumbers::LeadingInt(precision->value()).value_or(0);
    s.mRotate = XMLUtils::GetOptionalBoolAttribute("rotate", node, style, false, context.mDoubleConstants);
    return s;
}

Joystick* Joystick::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // X is the first id and Y the next different one: id 3 with the list 3, 4, 9 gives X = 3 and Y
    // = 4. The full list goes to the constructor, which works with the first two.
    std::vector<std::int32_t> ids;
    if (parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    for (const std::int32_t id : parameters.mParamIds)
        if (ids.empty() || id != ids.front())
            ids.push_back(id);
    if (ids.size() < 2)
        THROW_CEXCEPTION("[Joystick] " + title + ": needs two parameters (X then Y)");
    const JoystickSettings settings = ReadSettings(node, context);
    auto joystick = std::make_unique<Joystick>(title, settings, parameters.mGenerator, ids);
    if (!settings.mImage.empty() && !joystick->SetImagePathAndLoad("image", settings.mImage))
        THROW_CEXCEPTION("Can't find image " + settings.mImage + " for joystick " + title);
    joystick->SetSizeFromImage("image");
    // The overlay frame is drawn inside the joystick's own bounds.
    joystick->InitMidiAssignables(context.mMidiConfigManager, joystick.get());
    DeclarativeUI::ApplyParametersAttributes(*joystick, *joystick, context.mParamTooltipManager, parameters);
    return joystick.release();
}

Joystick::Joystick(const std::string& name, const JoystickSettings& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mFrameCount(settings.mFrameCount),
      mParamIds(paramIds), mRotate(settings.mRotate)
{
    if (mParamIds.size() < 2)
        THROW_CEXCEPTION("[Joystick] " + name + ": needs two parameters (X then Y)");
    SetClickOnMouseDown(true);
    IParameterController& x = GetParamControllerAt(0);
    IParameterController& y = GetParamControllerAt(1);
    // Each axis starts with its own controller's mapper. A mapping from the settings replaces
    // both, and the precision comes last so that it also applies to the replacements.
    mMapperX = x.GetMapper();
    mMapperY = y.GetMapper();
    mGuiOldValueNormalizedX = x.GetValue();
    mGuiOldValueNormalizedY = y.GetValue();
    UpdateViewFromModel(-1);
    if (settings.mHasMapping)
    {
        mMapperX = settings.mMapper;
        mMapperY = settings.mMapper;
    }
    if (settings.mPrecision != -1)
        for (MappingTools::PotardMapper* mapper : {&mMapperX, &mMapperY})
        {
            mapper->SetMinDecimals(settings.mPrecision);
            mapper->SetMaxDecimals(settings.mPrecision);
        }
}

Joystick::~Joystick()
{
    // A joystick destroyed mid-drag still ends its gestures.
    EndGesture();
    DisconnectAll();
}

const AttributeTable& Joystick::GetAttributeTable() const
{
    // Built once, on the first call, and shared by all joysticks. It holds member pointers rather
    // than addresses inside this object, so it does not depend on that first joystick.
    static const AttributeTable table = [this] {
        AttributeTable t("joystick", SmartComponent::GetAttributeTable());
        t.AddMember("image-nb", &Joystick::mFrameCount, 0);
        t.AddMember("rotate", &Joystick::mRotate, false);
        return t;
    }();
    return table;
}

void Joystick::EndGesture()
{
    DeclarativeUI::EndPairGesture(*this, mGestureOpen, "Joystick");
}

bool Joystick::IsAssigning() const
{
    return !GetEntries().empty() && GetEntries().front().mMidiAssignable.IsAssigning();
}

std::int32_t Joystick::ComputeFrame(float x, float y) const
{
    // The grid side is the root rounded down: 64 frames give 8. With no frames g is 0 and the
    // result is frame 1.
    const int g = mFrameCount > 0 ? static_cast<int>(std::sqrt(static_cast<double>(mFrameCount))) : 0;
    if (!mRotate)
    {
        // Rows count from the top, hence 1 - y. With g = 8, x = 0.5 and y = 1 give column 4, row 0
        // and frame 5; x = 1 and y = 0 give column 7, row 7 and frame 64.
        const int column = g <= 0 ? 0 : Cell(g, x);
        const int row = g < 1 ? 0 : Cell(g, 1.0f - y);
        return column + g * row + 1;
    }
    if (g < 1)
        return 1;
    // Turning about the centre and shrinking fits the square of values into the grid as a diamond:
    // u is about 0.5 + (dx + dy) / 2 and w about 0.5 + (dy - dx) / 2. The corner x = y = 1 gives u
    // near 1 and w near 0.5; the centre, with g = 8, gives cell 4, 4 and frame 37.
    const float dx = x - 0.5f;
    const float dy = y - 0.5f;
    const float u = 0.5f + kFrameScale * (std::cos(kFrameAngle) * dx - std::sin(kFrameAngle) * dy);
    const float w = 0.5f + kFrameScale * (std::sin(kFrameAngle) * dx + std::cos(kFrameAngle) * dy);
    return Cell(g, u) + 1 + g * Cell(g, w);
}

void Joystick::TransformOffset(float& x, float& y) const
{
    if (!mRotate)
    {
        // Screen y grows downwards while the value grows upwards: 50 pixels up is an offset of -50
        // and becomes 51.
        y = 1.0f - y;
        return;
    }
    const float dx = x - 0.5f;
    const float dy = y - 0.5f;
    // This reverses the turn and scale of ComputeFrame, so x becomes about 0.5 + dx - dy and y
    // about 0.5 + dx + dy. A drag straight to the right therefore raises both values equally,
    // which moves the shown frame along its row.
    x = 0.5f + kOffsetScale * (std::cos(kOffsetAngle) * dx - std::sin(kOffsetAngle) * dy);
    y = 0.5f + kOffsetScale * (std::sin(kOffsetAngle) * dx + std::cos(kOffsetAngle) * dy);
}

void Joystick::UpdateViewFromModel(std::int32_t)
{
    // Both values decide the frame, so the id of the changed parameter is ignored. A change that
    // stays within one grid cell causes no repaint.
    const int frame = ComputeFrame(GetParamControllerAt(0).GetValue(), GetParamControllerAt(1).GetValue());
    if (frame != mCurrentFrame && frame > 0)
    {
        mCurrentFrame = frame;
        repaint();
    }
}

std::string Joystick::GetParamValueText(std::int32_t paramId)
{
    // Index 1 or the Y id reads Y; anything else reads X.
    const bool isY = paramId == 1 || paramId == mParamIds[1];
    const MappingTools::PotardMapper& mapper = isY ? mMapperY : mMapperX;
    const float value = GetParamControllerAt(isY ? 1 : 0).GetValue();
    return SliderNumbers::FixedText(mapper.NormalizedToMapped(value), mapper.GetMinDecimals());
}

void Joystick::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    infos.clear();
    DeclarativeUI::ParamDisplayInfo info;
    // Both axes share a single entry under the X parameter's id and name, with three decimals each
    // and the text cut to 29 characters.
    info.mParamId = mParamIds[0];
    info.mDisplayName = GetParamDisplayName(mParamIds[0]);
    const float x = mMapperX.NormalizedToMapped(GetParamControllerAt(0).GetValue());
    const float y = mMapperY.NormalizedToMapped(GetParamControllerAt(1).GetValue());
    info.mValueText = ("X:" + SliderNumbers::FixedText(x, 3) + ", Y:" + SliderNumbers::FixedText(y, 3)).substr(0, 29);
    info.mColour = juce::Colour(kUnsetColour);
    infos.push_back(std::move(info));
}

void Joystick::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    bool assigning = false;
    Guarded("mouseDown", [&] {
        IParameterController& x = GetParamControllerAt(0);
        IParameterController& y = GetParamControllerAt(1);
        // A drag writes both parameters, so both edits open together. The flag keeps a second
        // button pressed during the drag from opening them again.
        if (!mGestureOpen)
        {
            x.BeginEdit();
            y.BeginEdit();
            mGestureOpen = true;
        }
        (e.mods.isShiftDown() ? y : x).HandleMouseDown(e.mods.isRightButtonDown(), false);
        // While a MIDI assignment is running, the press stops here: no start values are stored and
        // the base class does not see it.
        assigning = IsAssigning();
        if (assigning)
            return;
        mGuiOldValueNormalizedX = x.GetValue();
        mGuiOldValueNormalizedY = y.GetValue();
    });
    if (!assigning)
        SmartComponent::mouseDown(e);
}

void Joystick::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse() || IsAssigning())
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDrag", [&] {
        // The divisor is the number of pixels for the full range. From 0.5, a transformed offset
        // of 50 gives 0.7 at 250, and 0.5125 at 4000 with the right button or ctrl.
        const float s = e.mods.isRightButtonDown() || e.mods.isCtrlDown() ? 4000.0f : 250.0f;
        const juce::Point<int> offset = e.getOffsetFromDragStart();
        const float offsetX = static_cast<float>(offset.x);
        const float offsetY = static_cast<float>(offset.y);
        float dx = offsetX;
        float dy = offsetY;
        TransformOffset(dx, dy);
        // Both targets are computed before either is written, from the values stored at the press.
        // Steps do not add up, so rounding cannot accumulate and overshoot past a limit is undone
        // by moving the pointer back.
        const float x = Clamp01(mGuiOldValueNormalizedX + dx / s);
        const float y = Clamp01(mGuiOldValueNormalizedY + dy / s);
        SetValueOf(mParamIds[0], x, true);
        // Writing a parameter runs other code that may delete the joystick, so no member is
        // touched until this check has passed.
        if (self == nullptr)
            return;
        SetValueOf(mParamIds[1], y, true);
        if (self == nullptr)
            return;
        CLOG("gui_event", LogLevel::Notice,
             "Joystick::MouseDrag mGuiOldValueNormalizedX=", std::to_string(mGuiOldValueNormalizedX),
             " - mParamFloatValue=", std::to_string(GetParamControllerAt(0).GetValue()),
             "\n[LOG] ## sensitivity = ", std::to_string(s), "\n[LOG] ## mouseDiffX = ", std::to_string(dx / s),
             "\n[LOG] ## offsetX = ", std::to_string(dx));
        CLOG("gui_event", LogLevel::Notice,
             "Joystick::MouseDrag mGuiOldValueNormalizedY=", std::to_string(mGuiOldValueNormalizedY),
             " - mParamFloatValue=", std::to_string(GetParamControllerAt(1).GetValue()),
             "\n[LOG] ## sensitivity = ", std::to_string(s), "\n[LOG] ## mouseDiffY = ", std::to_string(dy / s),
             "\n[LOG] ## offsetY = ", std::to_string(dy));
    });
    if (self != nullptr)
        SmartComponent::mouseDrag(e);
}

void Joystick::mouseUp(const juce::MouseEvent& e)
{
    // A release closes what its press opened, whatever the enablement.
    EndGesture();
    if (!IsEnabledForMouse())
        return;
    SmartComponent::mouseUp(e);
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        IParameterController& x = GetParamControllerAt(0);
        IParameterController& y = GetParamControllerAt(1);
        if (IsAssigning() || !x.IsResetable() || !y.IsResetable())
            return;
        const juce::Component::SafePointer<SmartComponent> self(this);
        if (e.mods.isCtrlDown())
        {
            // With ctrl the current values are written back unchanged instead of being centred.
            SetValueOf(mParamIds[0], x.GetValue(), false);
            SetValueOf(mParamIds[1], y.GetValue(), false);
            return;
        }
        SetValueOf(mParamIds[0], 0.5f, true);
        if (self != nullptr)
            SetValueOf(mParamIds[1], 0.5f, true);
    });
}

void Joystick::PaintComponent(juce::Graphics& g)
{
    const juce::Image frame = GetImageFromStrip("image", mCurrentFrame);
    if (!frame.isValid() || mFrameCount <= 0)
        return;
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    g.drawImage(frame, area);
    // The frame serves as a mask filled with the colour that g holds at this point, so the overlay
    // keeps the pad's outline.
    if (!GetEntries().empty() && GetEntries().front().mMidiAssignable.DrawMidiLearnFrame(g))
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    const juce::Colour hover = GetHoverDrawable().Background().GetColour();
    if (isEnabled() && IsHovered() && hover.getAlpha() != 0)
    {
        g.setColour(hover);
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    }
}

void Joystick::SetSizeFromImage(const std::string& role)
{
    const juce::Image frame = GetImageFromStrip(role, mCurrentFrame);
    if (!frame.isValid())
        return;
    // A width or height already set is kept; the image supplies just the missing one.
    int height = getHeight();
    if (height <= 0)
    {
        if (mFrameCount < 2)
            height = frame.getHeight();
        else
        {
            const juce::Image main = GetImageFromStrip("image", mCurrentFrame);
            height = main.isValid() ? main.getHeight() / mFrameCount : 0;
        }
    }
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : frame.getWidth(), height);
}
} // namespace JuceVelmoraLib
