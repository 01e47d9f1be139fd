/*
 * Edits a curve made of points joined by bendable segments, with two pins that mark a loop. Mouse
 * gestures, menu items and slots change mModel, then call CommitToModel, which in
 * ParamDataFunctionEditor writes the whole curve to the function-data parameter. Parameter changes
 * travel the other way through UpdateViewFromModel, which holds mUpdating set so that loading a
 * curve does not write it back. An edit that alters the shape must also set mGeometryChanged, or
 * DrawCurve goes on drawing the old vertices. The selections and mActivePoint are plain pointers
 * into components owned by the model, so they have to be dropped before the points are.
 */
#include "jucevelmoralib/src/widgets/curves/FunctionEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"
#include "jucevelmoralib/src/widgets/buttons/CopyBlockComponent.h"
#include "jucevelmoralib/src/widgets/files/MiniFileBrowser.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// The default time source for the animation in DrawCurve. A steady clock does not jump when the
// system time is changed.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

juce::uint8 ScaledAlpha(juce::uint8 alpha, float factor)
{
    // Limited before the cast, because a float outside the byte range has no defined conversion.
    // Alpha 255 at a factor of 0.35 gives 89.
    const float a = std::round(float(alpha) * factor);
    return a >= 255.0f ? 255 : static_cast<juce::uint8>(std::max(a, 0.0f));
}

// The leading decimal integer of an item text, as a grid choice byte.
std::uint8_t GridChoice(const std::string& text)
{
    // Leading blanks and a plus sign are skipped by hand because from_chars accepts neither. Text
    // after the number is ignored, so " +16 steps" gives 16.
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    long value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        THROW_CEXCEPTION("[FunctionEditor] grid choice is not an integer: " + text);
    // The low eight bits are kept, so 300 would become 44.
    return static_cast<std::uint8_t>(static_cast<unsigned long>(value) & 0xFFu);
}

// A relative path that stays below its root: not absolute, no ".." part, no control character.
bool IsPathInsideRoot(const std::string& text)
{
    if (!text.empty() && text.front() == '/')
        return false;
    size_t start = 0;
    // The comparison includes the end of the text so that an empty last part after a trailing
    // slash is still visited. Whole parts are compared: "a/../b" is refused while "a..b" passes,
    // and so does an empty text.
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool Ctrl(const juce::MouseEvent& e)
{
    return e.mods.isCtrlDown();
}

// Slack for DrawGesture, so that points standing on a cell border do not count as inside the cell
// despite rounding.
constexpr float kInsideTolerance = 1e-6f;
} // namespace

// ---- attributes ----

void FunctionEditorAttributes::Read(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    const auto number = [&](const char* name, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, fallback, constants, FLT_MAX);
    };
    const auto integer = [&](const char* name, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, node, style, fallback, constants, INT_MAX);
    };
    const auto colour = [&](const char* name, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(name, node, style, context, fallback);
    };
    mEdgeContinuity = flag("edge-continuity", true);
    mResetValue = number("reset-value", 0.0f);
    mPointColour = colour("point-color", mPointColour);
    mUnselectedFillColour = colour("unselected-fill-point-color", mUnselectedFillColour);
    // Falls back to the point colour, which therefore has to be read first.
    mSelectedFillColour = colour("selected-fill-point-color", mPointColour);
    mSpecificPointColour = colour("point-specific-color", mSpecificPointColour);
    mCurveColour = colour("curve-color", mCurveColour);
    mGridColour = colour("grid-color", mGridColour);
    mPointSize = integer("point-size", 40);
    mPointBorderSize = number("point-border-size", 2.0f);
    mCircleAround = flag("selected-point-circle-around", true);
    mSegmentHandleSize = integer("segment-handle-size", 30);
    mPointsLimit = XMLUtils::GetOptionalAttributeWithMax<unsigned>("points-limit", node, style, 32u, constants,
                                                                   4294967295u);
    mMaxTension = number("max-tension", 1000.0f);
    mStereoFeedback = flag("stereo-feedback", false);
    mFeedbackColour = colour("feedback-color", mFeedbackColour);
    // A negative width means a tenth of the editor's width; see SetFunctionTracerUniforms.
    mFeedbackWidth = number("feedback-width", -1.0f);
    mMidiCurve = flag("midi-curve", false);
    // The types 0 to 2 are handled by the curve shader. Type 3 is passed to the shader as 0, and
    // DrawCurve adds the dots itself.
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "feedback-type", node, style, "");
    if (type.empty() || type == "smooth-scanner")
        mFeedbackType = 0;
    else if (type == "hard-scanner")
        mFeedbackType = 1;
    else if (type == "vertical-bar")
        mFeedbackType = 2;
    else if (type == "point")
        mFeedbackType = 3;
    else
        THROW_CEXCEPTION("[FunctionEditor] Unknown feedback type " + type);
    if (mFeedbackType == 3)
        mFeedbackPointSize = integer("feedback-point-size", 35);
    mIsSamplePath = flag("is-sample-path", false);
    mPresetFolder = XMLUtils::GetOptionalStringAttribute(context, "preset-folder", node, style, "");
    SetLooperPinAttributes(node, context);
    // The limit is also the scale of the loop parameters: an index is written as index / (limit -
    // 1). Lowering the limit therefore changes which value stands for which point.
    if (mPointsLimit > kFunctionRecordMaxPoints)
    {
        CLOG("gui", LogLevel::Warning, "[FunctionEditor] points-limit ", mPointsLimit, " above the record's ",
             kFunctionRecordMaxPoints, " points: limited");
        mPointsLimit = kFunctionRecordMaxPoints;
    }
    // Sample paths start from the samples manager's folder (empty without one), the others from the resources.
    mPresetRoot = mIsSamplePath ? context.mSamplesFolder : context.mResourcesFolder;
    // "/a/b//" becomes "/a/b", while a lone "/" is kept.
    while (mPresetRoot.size() > 1 && mPresetRoot.back() == '/')
        mPresetRoot.pop_back();
    // "preset-folder" is kept for the description only: preset paths start from the root itself.
}

// ---- construction ----

const std::vector<std::string>& FunctionEditor::SupportedNames()
{
    // The position in this list is the parameter's number: the k constants index both this list
    // and the bound entries, so the two orders must agree.
    static const std::vector<std::string> names {"horizontal-grid",
                                                 "vertical-grid",
                                                 "snap-to-grid",
                                                 "sustain-point",
                                                 "loopstart-point",
                                                 "tension-mode",
                                                 "feedback-phase",
                                                 "feedback-next-segment-index",
                                                 "feedback-phase-additional",
                                                 "feedback-next-segment-index-additional",
                                                 "bipolar",
                                                 "draw-mode",
                                                 "current-preset-path",
                                                 "function-data"};
    return names;
}

FunctionEditor::FunctionEditor(const std::string& name, const FunctionEditorAttributes& attributes,
                               DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), FunctionEditorAttributes(attributes),
      IViewControlledWithParamList(generator, this, kParamCount, SupportedNames(), paramIds, paramNames),
      mClock(SteadyNanoseconds)
{
    // Provisional geometry at scale 1. LayoutChildren computes it again with the real size and
    // scale.
    const float margin = float(mPointSize) / 2.0f;
    ScreenProperty::SetScreenProperties(float(getWidth()), float(getHeight()), margin);
    mModel.SetScreenProperties(float(getWidth()), float(getHeight()), margin);
    mModel.mPointSize = mPointSize;
    mModel.mHandleSize = mSegmentHandleSize;
    mModel.mScale = 1.0f;
    mModel.mHorizontalGrid = 16;
    mModel.mVerticalGrid = 1;
    // Default choices: 1 to 12, 16, 24 and 32 for the horizontal grid, and 1 to 24 for the
    // vertical one. The items of a bound parameter replace them further down.
    for (int i = 1; i <= 12; ++i)
        mHorizontalChoices.push_back(static_cast<std::uint8_t>(i));
    for (const int i : {16, 24, 32})
        mHorizontalChoices.push_back(static_cast<std::uint8_t>(i));
    for (int i = 1; i <= 24; ++i)
        mVerticalChoices.push_back(static_cast<std::uint8_t>(i));
    mOpenGLRendered = true;

    mContainer = std::make_unique<OpenGLRenderedSmartComponent>(name + "PtsContainer");
    // The container lets clicks through to the editor, while the points and segments inside it
    // still receive theirs. Without this, a press on the background would not reach mouseDown.
    mContainer->setInterceptsMouseClicks(false, true);
    addAndMakeVisible(mContainer.get());
    setWantsKeyboardFocus(true);

    const auto choices = [this](int param, std::vector<std::uint8_t>& list) {
        if (!Has(param))
            return;
        // The list is replaced as a whole, so the choice at an index is the one the parameter's
        // item at that index names. A parameter without items leaves the defaults in place.
        const std::vector<std::string> items = GetEntries()[size_t(param)].mController->GetItems();
        if (items.empty())
            return;
        list.clear();
        for (const std::string& item : items)
            list.push_back(GridChoice(item));
    };
    choices(kHorizontalGrid, mHorizontalChoices);
    choices(kVerticalGrid, mVerticalChoices);
    // A starting state for editors without a bipolar parameter; a bound one overrides it when it
    // is read.
    mBipolar = mResetValue == 0.5f;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    mModel.mMaxTension = mMaxTension;
    mModel.mEdgeContinuity = mEdgeContinuity;
    // Two feedback markers need a second phase and segment index, so construction fails without
    // them.
    if (mStereoFeedback)
        for (const int param : {kFeedbackPhaseAdditional, kFeedbackNextSegmentAdditional})
            if (!Has(param))
                THROW_CEXCEPTION("Mandatory param " + SupportedNames()[size_t(param)] + " not found ");
    // The numbers 0 and 1 identify the start and the end pin in BeginPinDrag, EndPinDrag and
    // PinDragged.
    mStartPin = std::make_unique<LooperPin>(name + "StartPin", 0, this);
    mEndPin = std::make_unique<LooperPin>(name + "EndPin", 1, this);
    mLoopEndColour = mPointColour;
    mLoopStartColour = mPointColour;
}

FunctionEditor::~FunctionEditor()
{
    // The plain pointers go first, then the points they refer to. The pins and the container are
    // detached while the editor is still a complete component.
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    mActivePoint = nullptr;
    mModel.mPoints.clear();
    removeChildComponent(mStartPin.get());
    removeChildComponent(mEndPin.get());
    removeChildComponent(mContainer.get());
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

bool FunctionEditor::Has(int param) const
{
    // A supported name that was not bound has an entry without a controller, so callers test this
    // before they touch GetEntries.
    const auto& entries = GetEntries();
    return param >= 0 && size_t(param) < entries.size() && entries[size_t(param)].mController != nullptr;
}

float FunctionEditor::Value(int param) const
{
    // An unbound parameter and a value that is not finite both read as 0, which spares the callers
    // their own checks.
    if (!Has(param))
        return 0.0f;
    const float value = GetEntries()[size_t(param)].mController->GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

int FunctionEditor::IntValue(int param) const
{
    if (!Has(param))
        return 0;
    // A discrete parameter answers with its item index, others with the rounded plain value, so
    // 2.6 gives 3. The clamp comes before the rounding so that the result fits an int.
    const IParameterController& controller = *GetEntries()[size_t(param)].mController;
    if (controller.IsDiscrete())
        return controller.GetItemIndex();
    const float plain = controller.GetPlainValue();
    if (!std::isfinite(plain))
        return 0;
    return static_cast<int>(std::lround(std::clamp(plain, -1.0e6f, 1.0e6f)));
}

void FunctionEditor::WriteValue(int param, float value)
{
    if (!Has(param))
        return;
    // Tested separately because clamp would pass a value that is not a number straight through.
    if (!std::isfinite(value))
    {
        CLOG("gui", LogLevel::Error, "[FunctionEditor] ", GetNameUtf8(), ": dropped a value that is not a number for ",
             SupportedNames()[size_t(param)]);
        return;
    }
    SetValueOf(GetEntries()[size_t(param)].mParamId, std::clamp(value, 0.0f, 1.0f), false);
}

void FunctionEditor::WriteData(int param, const void* data, std::size_t size)
{
    if (Has(param))
        SetDataOf(GetEntries()[size_t(param)].mParamId, data, size, false);
}

float FunctionEditor::Scale() const
{
    // Falls back to 1, so sizes multiplied by the scale stay finite and do not collapse to zero.
    const float scale = GetScaleFactor();
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void FunctionEditor::Guarded(const char* what, const std::function<void()>& body)
{
    // Slots and menu actions run through here, so an exception such as the one thrown by
    // SetFunctionMode ends in the log instead of in the caller's event loop.
    try
    {
        body();
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "[FunctionEditor] ", GetNameUtf8(), ": ", what, ": ", error.what());
    }
}

// ---- signals and slots ----

bool FunctionEditor::CreateSlot(const std::string& name)
{
    using Text = const std::string&;
    // The name and the body are captured by value because the registered slot lives on after this
    // call returns.
    const auto none = [&](std::function<void()> body) {
        RegisterSlot<void()>(name, std::function<void()>([this, body, name] { Guarded(name.c_str(), body); }));
        return true;
    };
    const auto text = [&](std::function<void(Text)> body) {
        RegisterSlot<void(Text)>(name, std::function<void(Text)>([this, body, name](Text value) {
                                     Guarded(name.c_str(), [&] { body(value); });
                                 }));
        return true;
    };
    // One body serves several colours through a pointer to member. For point colours the mode is
    // applied again, since the loop colours are derived from the point colours and would otherwise
    // keep the old ones.
    const auto colourSlot = [&](juce::Colour FunctionEditorAttributes::*member, bool points) {
        return text([this, member, points](Text value) {
            this->*member = AColour::FromHexString(value);
            if (points)
            {
                SetFunctionMode(mMode);
                UpdatePointColours();
            }
            repaint();
        });
    };
    if (name == "DoubleCurve")
        return none([this] { DoubleCurve(); });
    // Shifting wraps points round the edge, which needs a curve whose end joins its start. Without
    // edge continuity the name goes on to the base class.
    if (name == "Shift" && mEdgeContinuity)
    {
        RegisterSlot<void(std::int32_t)>(name, std::function<void(std::int32_t)>([this](std::int32_t direction) {
                                             // A direction other than -1 counts as 1.
                                             Guarded("Shift", [&] { ShiftCurve(direction == -1 ? -1 : 1); });
                                         }));
        return true;
    }
    if (name == "Clear")
        return none([this] { Reset(true); });
    if (name == "SetFunctionMode")
    {
        RegisterSlot<void(std::int32_t)>(name, std::function<void(std::int32_t)>([this](std::int32_t mode) {
                                             Guarded("SetFunctionMode", [&] { SetFunctionMode(mode); });
                                         }));
        return true;
    }
    if (name == "MirrorVertical")
        return none([this] { MirrorVertical(); });
    if (name == "MirrorHorizontal")
        return none([this] { MirrorHorizontal(); });
    if (name == "SetCurrentPresetRelativeToPresetRootFolder")
        return text([this](Text value) {
            if (!Has(kCurrentPresetPath))
                return;
            if (!IsPathInsideRoot(value))
            {
                std::string shown = value;
                // Control characters are replaced so that the refused text cannot break up the log
                // line.
                for (char& c : shown)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                        c = '?';
                CLOG("gui", LogLevel::Warning, "[FunctionEditor] ", GetNameUtf8(),
                     ": a preset path that leaves the preset root is refused: ", shown);
                return;
            }
            std::string path = mPresetRoot;
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            // The root "/data/presets" and the value "lead/a.xml" give "/data/presets/lead/a.xml".
            // An empty value selects the root itself, and an empty root leaves the value as it is.
            if (!value.empty())
                path = path.empty() ? value : path + "/" + value;
            SetTextOf(GetEntries()[size_t(kCurrentPresetPath)].mParamId, path, false);
        });
    if (name == "SetCurveColor")
        return text([this](Text value) {
            mCurveColour = AColour::FromHexString(value);
            // The segments carry their own colour, so changing the member alone would not reach
            // them.
            for (FunctionPoint& record : mModel.mPoints)
                record.mSegment->SetColour(mCurveColour);
            repaint();
            RepaintOpenGL();
        });
    if (name == "SetPointColor")
        return colourSlot(&FunctionEditorAttributes::mPointColour, true);
    if (name == "SetSpecificPointColor")
        return colourSlot(&FunctionEditorAttributes::mSpecificPointColour, true);
    if (name == "SetLoopColor")
        return colourSlot(&FunctionEditorAttributes::mLoopColour, false);
    if (name == "SetPinColor")
        return colourSlot(&FunctionEditorAttributes::mPinColour, false);
    return SmartComponent::CreateSlot(name);
}

bool FunctionEditor::CreateSignal(const std::string& name)
{
    if (name == "FunctionReset")
    {
        // The signal object is created on the first request and kept for later ones. Until then it
        // is null, which the background menu checks before it fires. The Clear slot resets the
        // curve without firing it.
        if (mResetSignal == nullptr)
        {
            mResetSignal = std::make_unique<DeclarativeUI::Signal<void()>>();
            RegisterSignal<void()>(name, mResetSignal.get());
        }
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

// ---- layout ----

void FunctionEditor::AddPairs(const std::vector<FunctionPoints::Pair>& pairs)
{
    // The container shows the components but the model owns them. A segment is added without being
    // made visible and goes to the back, so that a point on the same spot gets the mouse first.
    for (const auto& [point, segment] : pairs)
    {
        segment->SetColour(mCurveColour);
        mContainer->addAndMakeVisible(point);
        mContainer->addChildComponent(segment);
        segment->toBack();
    }
    // Done once after the loop, when the whole batch has been added.
    mModel.UpdateEdgeSegments();
}

void FunctionEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mMargin = Scale() * float(mPointSize) / 2.0f;
    ScreenProperty::SetScreenProperties(float(getWidth()), float(getHeight()), mMargin);
    mModel.SetScreenProperties(float(getWidth()), float(getHeight()), mMargin);
    BuildPencilCursor();
    // The pins are squares sized as a share of the drawing height: height 240, margin 20 and
    // mPinSize 0.1 give 20 pixels.
    const int pin = static_cast<int>((float(getHeight()) - 2.0f * mMargin) * mPinSize);
    for (LooperPin* p : {mStartPin.get(), mEndPin.get()})
    {
        p->setSize(std::max(pin, 0), std::max(pin, 0));
        // The loop pins show only in the loopable envelope mode.
        addChildComponent(p);
        p->setVisible(mMode == 2);
        p->toBack();
    }
    // The bound parameters are read once; the function data last, which reads the loop indices again.
    for (int param = 0; param < kParamCount; ++param)
        if (Has(param))
            UpdateViewFromModel(GetEntries()[size_t(param)].mParamId);
}

void FunctionEditor::LayoutChildren()
{
    const float scale = Scale();
    const float w = float(getWidth());
    const float h = float(getHeight());
    // The margin is half a point, so a point at the edge of the function still fits inside the
    // editor. A point size of 40 at scale 1.5 gives 60 pixels and a margin of 30.
    mMargin = float(mPointSize) * scale / 2.0f;
    ScreenProperty::SetScreenProperties(w, h, mMargin);
    mModel.SetScreenProperties(w, h, mMargin);
    mModel.mScale = scale;
    const int pointSide = std::max(static_cast<int>(float(mPointSize) * scale), 0);
    const int handleSide = std::max(static_cast<int>(float(mSegmentHandleSize) * scale), 0);
    for (FunctionPoint& record : mModel.mPoints)
    {
        record.mPoint->setSize(pointSide, pointSide);
        // Pixels are derived again from the normalised position, which is the lasting one; a
        // resize therefore does not add up rounding errors.
        record.SetNormalisedPosition(record.mX, record.mY);
        record.mSegment->setSize(handleSide, handleSide);
    }
    // A second pass, because the handles are laid out from point positions that must be final
    // first.
    for (size_t i = 0; i < mModel.mPoints.size(); ++i)
        mModel.LayoutSegmentHandle(static_cast<int>(i));
    mContainer->SetScaleContext(FindScaleContext());
    mContainer->setBounds(0, 0, getWidth(), getHeight());
    SmartComponent::LayoutChildren();
    if (!mModel.mPoints.empty())
        mGeometryChanged = true;
    const int pin = std::max(static_cast<int>((h - 2.0f * mMargin) * mPinSize), 0);
    mStartPin->setSize(pin, pin);
    mEndPin->setSize(pin, pin);
    PlacePins();
    repaint();
}

void FunctionEditor::ShowingChanged(bool showing)
{
    SmartComponent::ShowingChanged(showing);
    if (showing)
        mContainer->repaint();
}

void FunctionEditor::PlacePins()
{
    const int n = static_cast<int>(mModel.mPoints.size());
    const int top = static_cast<int>(mMargin);
    // An index without a point leaves the pin where it was. This happens when a loop parameter is
    // read before the curve, so the pins are placed again after loading.
    if (mLoopStart >= 0 && mLoopStart < n)
        mStartPin->setTopLeftPosition(static_cast<int>(mModel.mPoints[size_t(mLoopStart)].mPixelX), top);
    // The end pin stands with its right edge at its point; PinDragged adds the width back.
    if (mLoopEnd >= 0 && mLoopEnd < n)
        mEndPin->setTopLeftPosition(static_cast<int>(mModel.mPoints[size_t(mLoopEnd)].mPixelX) - mEndPin->getWidth(),
                                    top);
}

void FunctionEditor::BuildPencilCursor()
{
    mPencilCursor.reset();
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    bool drawn = false;
    try
    {
        juce::Graphics g(image);
        // A fallback for editors whose look and feel is of another class. It is created once,
        // shared by the editors and kept until the process ends.
        static BaseLookAndFeel* shared = new BaseLookAndFeel("curves");
        auto* own = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
        juce::Font font = (own != nullptr ? own : shared)->GetBrandFont();
        const float ascent = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getAscent() : 1.0f;
        // The ascent is a fraction of the font height, so dividing by it makes the part above the
        // baseline fill the 30 pixels: 0.75 gives a height of 40. The lower bound prevents a
        // division by zero.
        font.setHeight(30.0f / std::max(ascent, 0.01f));
        g.setFont(font);
        g.setColour(juce::Colours::black);
        g.drawSingleLineText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE9FE)), 0, 30);
        // Looks for one pixel that is not transparent, since a font without this glyph may draw
        // nothing and would leave an invisible cursor.
        for (int y = 0; y < 30 && !drawn; ++y)
            for (int x = 0; x < 30 && !drawn; ++x)
                drawn = image.getPixelAt(x, y).getAlpha() != 0;
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Warning, "[FunctionEditor] ", GetNameUtf8(), ": no pencil cursor: ", error.what());
        return;
    }
    if (!drawn)
    {
        CLOG("gui", LogLevel::Warning, "[FunctionEditor] ", GetNameUtf8(),
             ": the brand font has no pencil glyph; drawing uses the crosshair");
        return;
    }
    // The hot spot is the bottom left pixel of the image.
    mPencilCursor = std::make_unique<juce::MouseCursor>(image, 0, 29);
}

void FunctionEditor::UpdateCursor()
{
    if (mDrawMode == 0)
        setMouseCursor(juce::MouseCursor::NormalCursor);
    else if (mPencilCursor != nullptr)
        setMouseCursor(*mPencilCursor);
    else
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

// ---- model ----

void FunctionEditor::UpdateViewFromModel(std::int32_t paramId)
{
    // The old state is saved rather than assumed false, so that calls can nest. While the flag is
    // set, CommitToModel returns early and SetLoopEnd does not move the loop start.
    const bool saved = mUpdating;
    mUpdating = true;
    const auto is = [&](int param) { return Has(param) && GetEntries()[size_t(param)].mParamId == paramId; };
    const auto grid = [&](int param, const std::vector<std::uint8_t>& choices, int& count, int& modelCount) {
        if (choices.empty())
            return;
        const int n = static_cast<int>(choices.size());
        // The range 0 to 1 is cut into n equal parts. With the 15 default choices, 0.8 gives index
        // 12 and so 16 columns; the clamp covers the value 1, which would give 15.
        const int index = std::clamp(static_cast<int>(Value(param) * float(n)), 0, n - 1);
        count = choices[size_t(index)];
        // The model gets the same count, so the painted grid and the grid it snaps to agree.
        modelCount = count;
        repaint();
    };
    if (is(kHorizontalGrid))
        grid(kHorizontalGrid, mHorizontalChoices, mHorizontalGrid, mModel.mHorizontalGrid);
    else if (is(kVerticalGrid))
        grid(kVerticalGrid, mVerticalChoices, mVerticalGrid, mModel.mVerticalGrid);
    else if (is(kSnapToGrid))
        mModel.mSnap = Value(kSnapToGrid) >= 0.5f;
    else if (is(kTensionMode))
    {
        mModel.mTensionMode = Value(kTensionMode) > 0.5f;
        // The handles are laid out again because their place depends on the tension mode.
        for (size_t i = 0; i < mModel.mPoints.size(); ++i)
            mModel.LayoutSegmentHandle(static_cast<int>(i));
        mGeometryChanged = true;
        repaint();
    }
    else if (is(kFeedbackPhase) || is(kFeedbackNextSegment))
    {
        // The phase and the segment are read together whichever of them changed, since the marker
        // needs both.
        mPhase = Value(kFeedbackPhase);
        mNext = IntValue(kFeedbackNextSegment);
        RepaintOpenGL();
        // Without an OpenGL context the curve is painted by PaintComponent, so an ordinary repaint
        // is needed to move the marker.
        if (FindScaleContext() == nullptr)
            repaint();
    }
    else if (mStereoFeedback && (is(kFeedbackPhaseAdditional) || is(kFeedbackNextSegmentAdditional)))
    {
        mPhase2 = Value(kFeedbackPhaseAdditional);
        mNext2 = IntValue(kFeedbackNextSegmentAdditional);
        RepaintOpenGL();
        if (FindScaleContext() == nullptr)
            repaint();
    }
    else if (is(kBipolar))
    {
        mBipolar = Value(kBipolar) >= 0.5f;
        repaint();
    }
    else if (is(kSustainPoint))
        ReadLoopParam(kSustainPoint);
    else if (is(kLoopStartPoint))
        ReadLoopParam(kLoopStartPoint);
    else if (is(kDrawMode))
    {
        mDrawMode = IntValue(kDrawMode);
        UpdateCursor();
    }
    mUpdating = saved;
}

void FunctionEditor::ReadLoopParam(int param)
{
    // The sustain parameter and the loop end are the same index; envelope mode uses it as the
    // sustain point, loop mode as the end of the loop.
    if (!Has(param))
        return;
    (param == kSustainPoint ? mLoopEnd : mLoopStart) = IntValue(param);
    PlacePins();
    repaint();
    UpdatePointColours();
}

juce::Colour FunctionEditor::RoleColour(int index) const
{
    // The end is tested first, so its colour wins when both indices name the same point.
    if (index == mLoopEnd)
        return mLoopEndColour;
    if (index == mLoopStart)
        return mLoopStartColour;
    return mPointColour;
}

void FunctionEditor::UpdatePointColours()
{
    // Colours follow the index, not the component, so this has to run after points are added,
    // removed or reordered and after a loop index changes.
    for (FunctionPoint& record : mModel.mPoints)
    {
        record.mPoint->SetPointColour(RoleColour(record.mIndex));
        record.mPoint->SetFill(true, mUnselectedFillColour);
        record.mPoint->SetBorderThickness(mPointBorderSize);
    }
}

void FunctionEditor::SetFunctionMode(int mode)
{
    mMode = mode;
    // Mode 1 marks just the sustain point and mode 2 both ends of the loop. In other modes both
    // take the ordinary colour, which makes the roles invisible.
    mLoopEndColour = mode == 1 || mode == 2 ? mSpecificPointColour : mPointColour;
    mLoopStartColour = mode == 2 ? mSpecificPointColour : mPointColour;
    UpdatePointColours();
    const std::string& sustain = SupportedNames()[kSustainPoint];
    const std::string& start = SupportedNames()[kLoopStartPoint];
    if (mode == 1 && !Has(kSustainPoint))
        THROW_CEXCEPTION("[FunctionEditor] Must declare parameter " + sustain + " to use the envelope mode");
    if (mode == 2 && (!Has(kSustainPoint) || !Has(kLoopStartPoint)))
        THROW_CEXCEPTION("[FunctionEditor] Must declare parameters " + sustain + " and " + start +
                         " to use the loopable envelope mode");
    mStartPin->setVisible(mode == 2);
    mEndPin->setVisible(mode == 2);
    repaint();
}

void FunctionEditor::Reset(bool withDefault)
{
    // These pointers refer to components that are destroyed when the points are cleared just
    // below.
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    mActivePoint = nullptr;
    mModel.mPoints.clear();
    mModel.mLastInserted = -1;
    if (withDefault)
    {
        float b = mResetValue;
        // A reset level of 0 would be the bottom of a bipolar curve, so the middle line is used
        // instead.
        if (b == 0.0f && Has(kBipolar) && Value(kBipolar) > 0.5f)
            b = 0.5f;
        if (mMidiCurve)
            b = 0.0f;
        const float w = mWidth;
        const float h = mHeight;
        const float m = mMargin;
        // Turns a level into a pixel row: height 240, margin 20 and level 0.5 give 200 x 0.5 + 20
        // = 120.
        const auto row = [&](float level) { return float(static_cast<int>((h - 2.0f * m) * (1.0f - level) + m)); };
        // A continuous curve needs a single point, which joins itself round the edge. Otherwise
        // both borders get a point, and a MIDI curve rises from 0 on the left to 1 on the right.
        if (mEdgeContinuity)
            AddPairs({mModel.AddPointAtPixel(float(static_cast<int>(w * 0.5f)), row(b), this, this, true)});
        else
        {
            AddPairs({mModel.AddPointAtPixel(0.0f, row(b), this, this, true)});
            AddPairs({mModel.AddPointAtPixel(w, row(mMidiCurve ? 1.0f : b), this, this, true)});
        }
        mActivePoint = nullptr;
    }
    // While a curve is being loaded, the loop indices belong to the parameters and must not be
    // overwritten with 0.
    if (!mUpdating)
    {
        SetLoopEnd(0);
        SetLoopStart(0);
    }
    UpdatePointColours();
    CommitToModel();
    mModel.UpdateEdgeSegments();
    mGeometryChanged = true;
    PlacePins();
    repaint();
}

void FunctionEditor::AddPointAt(float x, float y, bool noSnap)
{
    if (mModel.mPoints.size() >= size_t(mPointsLimit))
    {
        // Cleared so that mouseDown does not go on to drag an older point when nothing was added.
        mActivePoint = nullptr;
        return;
    }
    // Snapping is left out during loading, so that stored positions stay as they are.
    const FunctionPoints::Pair pair = mModel.AddPointAtPixel(x, y, this, this, noSnap || mUpdating);
    mActivePoint = pair.first;
    AddPairs({pair});
    mGeometryChanged = true;
    if (mUpdating)
        return;
    // Inserting shifts the points behind it, so a loop index at or after the new one moves up to
    // keep naming the same point: with a new point at 2, a loop end of 3 becomes 4.
    const int index = pair.first->GetIndex();
    if (mLoopEnd >= index)
        SetLoopEnd(mLoopEnd + 1);
    if (mLoopStart >= index)
        SetLoopStart(mLoopStart + 1);
    UpdatePointColours();
    if (!mCommitsMuted)
        CommitToModel();
}

void FunctionEditor::Unselect(const DraggablePoint* point)
{
    mSelectedPoints.erase(std::remove(mSelectedPoints.begin(), mSelectedPoints.end(), point), mSelectedPoints.end());
}

bool FunctionEditor::IsSelected(const DraggablePoint* point) const
{
    return std::find(mSelectedPoints.begin(), mSelectedPoints.end(), point) != mSelectedPoints.end();
}

bool FunctionEditor::IsSelected(const BendableSegment* segment) const
{
    return std::find(mSelectedSegments.begin(), mSelectedSegments.end(), segment) != mSelectedSegments.end();
}

void FunctionEditor::DeletePoint(int i)
{
    const int n = static_cast<int>(mModel.mPoints.size());
    if (i < 0 || i >= n)
        return;
    // Without edge continuity the first and last points hold the borders of the curve and cannot
    // be removed.
    if (!mEdgeContinuity && (i == 0 || i == n - 1))
        return;
    FunctionPoint& record = mModel.mPoints[size_t(i)];
    DraggablePoint* point = record.mPoint.get();
    BendableSegment* segment = record.mSegment.get();
    // The components leave the container before the model destroys them.
    mContainer->removeChildComponent(point);
    mContainer->removeChildComponent(segment);
    // The curve must not be left empty, so deleting the only point puts the default curve in its
    // place.
    if (n == 1)
    {
        Unselect(point);
        Reset(true);
        return;
    }
    if (mActivePoint == point)
        mActivePoint = nullptr;
    Unselect(point);
    mSelectedSegments.erase(std::remove(mSelectedSegments.begin(), mSelectedSegments.end(), segment),
                            mSelectedSegments.end());
    mModel.RemovePoint(i);
    const int e = mLoopEnd;
    if (e != 0)
    {
        const int count = n - 1;
        // The loop end keeps its index when it lies before the deleted point. It also does so in
        // loop mode when the end itself goes, stands right after the start and has a successor:
        // with six points, start 2 and end 3, deleting point 3 leaves the end at 3, now the former
        // point 4. Moving down would have put it on the start.
        const bool keep = e < i || (mMode == 2 && i == e && e == mLoopStart + 1 && i < count);
        if (!keep)
            SetLoopEnd(e - 1);
        if (mLoopEnd != 0 && mLoopStart >= i)
            SetLoopStart(mLoopStart - 1);
    }
    UpdatePointColours();
    // While DrawGesture stamps cells, it makes one commit for the whole step.
    if (!mCommitsMuted)
    {
        CommitToModel();
        mGeometryChanged = true;
    }
    PlacePins();
    repaint();
}

void FunctionEditor::DeleteSelectedPoints()
{
    // One pass over a copy, highest index first: a pinned end point refuses and the pass still ends.
    std::vector<juce::Component::SafePointer<DraggablePoint>> selection;
    for (DraggablePoint* point : mSelectedPoints)
        selection.emplace_back(point);
    std::sort(selection.begin(), selection.end(),
              [this](const auto& a, const auto& b) { return mModel.IndexOf(*a) > mModel.IndexOf(*b); });
    for (auto& point : selection)
    {
        // A deletion that empties the curve resets it and destroys its components, so an entry may
        // be gone by now. The index is looked up again for the same reason.
        if (point == nullptr)
            continue;
        const int index = mModel.IndexOf(*point);
        if (index >= 0)
            DeletePoint(index);
    }
    ClearSelection();
}

void FunctionEditor::ClearSelection()
{
    // The highlighting is taken back through the stored pointers, so this must run while the
    // selected components still exist.
    for (BendableSegment* segment : mSelectedSegments)
    {
        segment->SetColour(mCurveColour);
        segment->SetArrowsOnlyOnHover(true);
    }
    for (DraggablePoint* point : mSelectedPoints)
    {
        point->SetRing(false);
        point->SetSelected(false);
    }
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    UpdatePointColours();
}

void FunctionEditor::MirrorVertical()
{
    for (FunctionPoint& record : mModel.mPoints)
        record.SetNormalisedPosition(record.mX, 1.0f - record.mY);
    // The handles follow once the whole set of points has been flipped; a point at 0.2 now stands
    // at 0.8. The order of the points is unchanged, so the loop indices still fit.
    for (size_t i = 0; i < mModel.mPoints.size(); ++i)
        mModel.LayoutSegmentHandle(static_cast<int>(i));
    CommitToModel();
    mGeometryChanged = true;
    repaint();
}

void FunctionEditor::MirrorHorizontal()
{
    mModel.MirrorHorizontal();
    UpdatePointColours();
    CommitToModel();
    mGeometryChanged = true;
    repaint();
}

void FunctionEditor::DoubleCurve()
{
    // Doubling needs room for twice the points. With a limit of 32, a curve of 17 or more is left
    // as it is.
    if (mModel.mPoints.size() > size_t(mPointsLimit / 2))
        return;
    AddPairs(mModel.DuplicateCurve(this, this));
    UpdatePointColours();
    CommitToModel();
    mGeometryChanged = true;
    repaint();
}

void FunctionEditor::ShiftCurve(int direction)
{
    const int n = static_cast<int>(mModel.mPoints.size());
    if (n == 0)
        return;
    const int wraps = mModel.Shift(direction == -1);
    const bool saved = mUpdating;
    // The flag keeps SetLoopEnd from pulling the start along, because the start is rotated on its
    // own. The parameters are still written, since WriteValue does not look at the flag.
    mUpdating = true;
    // The second modulo brings a negative remainder back into range: with five points, index 0 and
    // wraps of -1 the result is 4.
    const auto rotate = [&](int index) { return ((index + wraps) % n + n) % n; };
    SetLoopEnd(rotate(mLoopEnd));
    SetLoopStart(rotate(mLoopStart));
    mUpdating = saved;
    UpdatePointColours();
    CommitToModel();
    mGeometryChanged = true;
    PlacePins();
    repaint();
}

void FunctionEditor::SetLoopEnd(int index)
{
    // An index outside the limit or an unbound parameter leaves the loop end unchanged.
    if (index < 0 || unsigned(index) >= mPointsLimit || !Has(kSustainPoint))
        return;
    mLoopEnd = index;
    // The index is scaled by the point limit, not by the current number of points: index 5 with a
    // limit of 32 is written as 5 / 31, about 0.161.
    WriteValue(kSustainPoint, mPointsLimit > 1 ? float(index) / float(mPointsLimit - 1) : 0.0f);
    PlacePins();
    repaint();
    // A start that is no longer before the end is moved to the point before it, or to 0. With the
    // start at 6, setting the end to 4 puts the start at 3.
    if (mLoopStart >= mLoopEnd && !mUpdating)
        SetLoopStart(mLoopEnd == 0 ? 0 : mLoopEnd - 1);
    UpdatePointColours();
}

void FunctionEditor::SetLoopStart(int index)
{
    if (index < 0 || unsigned(index) >= mPointsLimit || !Has(kLoopStartPoint))
        return;
    // A start beyond the end swaps the roles: with the end at 3, asking for start 5 gives start 3
    // and end 5. The start is assigned first so that SetLoopEnd already finds it before the new
    // end and leaves it alone.
    if (mMode == 2 && index > mLoopEnd)
    {
        mLoopStart = mLoopEnd;
        SetLoopEnd(index);
    }
    else
        mLoopStart = index;
    WriteValue(kLoopStartPoint, mPointsLimit > 1 ? float(mLoopStart) / float(mPointsLimit - 1) : 0.0f);
    PlacePins();
    repaint();
    UpdatePointColours();
}

// ---- background mouse ----

void FunctionEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    SmartComponent::mouseDown(e);
    // Stored even for presses that do nothing else here, because a Ctrl drag opens its rubber band
    // from this corner.
    mPressPosition = e.position;
    if (mMenuOpen || Ctrl(e))
        return;
    if (e.mods.isRightButtonDown())
    {
        ShowBackgroundMenu();
        return;
    }
    // With a selection present, a press just drops it. The block keeps the rest of this gesture
    // from drawing until the button is released.
    if (!mSelectedPoints.empty() || !mSelectedSegments.empty())
    {
        ClearSelection();
        mActivePoint = nullptr;
        mDrawClickBlocked = true;
        return;
    }
    if (mDrawMode != 0)
    {
        DrawGesture(e);
        return;
    }
    AddPointAt(e.position.x, e.position.y, false);
    if (DraggablePoint* point = mActivePoint)
    {
        // The press is handed to the new point, so that one gesture both creates and drags it. The
        // event is converted because the point expects its own coordinates.
        point->mouseDown(e.getEventRelativeTo(point));
        // The handler may have changed the active point, so it is compared before the pointer is
        // used again.
        if (mActivePoint != point)
            return;
        point->SetFill(true, RoleColour(point->GetIndex()));
        point->SetRing(mCircleAround);
        mModel.MovePoint(*point, e.position.x, e.position.y, false);
        mGeometryChanged = true;
        repaint();
    }
}

void FunctionEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    SmartComponent::mouseDrag(e);
    if (e.mods.isRightButtonDown() || mMenuOpen)
        return;
    if (!Ctrl(e))
    {
        if (mDrawMode != 0)
            DrawGesture(e);
        else if (DraggablePoint* point = mActivePoint)
            point->mouseDrag(e.getEventRelativeTo(point));
        return;
    }
    const int downX = static_cast<int>(std::lround(mPressPosition.x));
    const int downY = static_cast<int>(std::lround(mPressPosition.y));
    const int x = static_cast<int>(e.position.x);
    const int y = static_cast<int>(e.position.y);
    // The corners are sorted so that drags to the left or upwards also give positive sizes: a
    // press at (50, 80) dragged to (20, 100) gives x 20, y 80, width 30 and height 20.
    mRubberBand = {std::min(downX, x), std::min(downY, y), std::abs(x - downX), std::abs(y - downY)};
    RebuildRubberBandSelection();
    RepaintOpenGL();
    repaint();
}

void FunctionEditor::RebuildRubberBandSelection()
{
    // Built anew on each move, so that points leaving a shrinking rectangle are released again.
    mSelectedPoints.clear();
    mSelectedSegments.clear();
    for (FunctionPoint& record : mModel.mPoints)
    {
        DraggablePoint& point = *record.mPoint;
        const bool inside = mRubberBand.contains(point.GetCentre());
        point.SetRing(inside && mCircleAround);
        point.SetSelected(inside);
        if (inside)
            mSelectedPoints.push_back(&point);
        BendableSegment& segment = *record.mSegment;
        // Points and segments count by their centre. A hidden segment is left out, since the user
        // could not see what was selected.
        const bool segmentInside = segment.isVisible() && mRubberBand.contains(segment.getBounds().getCentre());
        segment.SetArrowsOnlyOnHover(!segmentInside);
        if (segmentInside)
            mSelectedSegments.push_back(&segment);
    }
}

void FunctionEditor::mouseUp(const juce::MouseEvent& e)
{
    // A release always ends what its press began, enabled or not.
    SmartComponent::mouseUp(e);
    mDrawClickBlocked = false;
    if (DraggablePoint* point = mActivePoint)
    {
        point->mouseUp(e.getEventRelativeTo(point));
        if (mActivePoint == point)
        {
            // The ring stays while the pointer is still over the point; PointMouseExit takes it
            // away later.
            if (!point->isMouseOver())
                point->SetRing(IsSelected(point) && mCircleAround);
            point->SetFill(true, mUnselectedFillColour);
        }
    }
    if (!mRubberBand.isEmpty())
    {
        mRubberBand = {};
        RepaintOpenGL();
        repaint();
    }
    // Without this, the next press would be joined to the last cell of this stroke by a row of
    // drawn cells.
    mDrawing = false;
    mLastDrawnCell = -1;
}

bool FunctionEditor::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // With nothing selected the key is reported as unused, so that it can travel on to other
    // components.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && !mSelectedPoints.empty())
    {
        DeleteSelectedPoints();
        return true;
    }
    return false;
}

void FunctionEditor::DrawGesture(const juce::MouseEvent& e)
{
    if (mDrawClickBlocked)
        return;
    const float m = mMargin;
    const float dw = mWidth - 2.0f * m;
    const float dh = mHeight - 2.0f * m;
    const int grid = mHorizontalGrid;
    // Written as negations so that sizes that are not numbers are refused as well. A grid below 1
    // would divide by zero further down.
    if (!(dw >= 1.0f) || !(dh >= 1.0f) || grid < 1)
        return;
    // The position becomes a cell number: margin 20, drawing width 400, 16 cells and x = 145 give
    // 0.3125 and so cell 5. The clamps let a drag outside the editor work on the nearest cell.
    const float x = std::clamp((e.position.x - m) / dw, 0.0f, 1.0f);
    const int cell = std::clamp(static_cast<int>(std::floor(float(grid) * x)), 0, grid - 1);
    const float level = std::clamp(1.0f - (e.position.y - m) / dh, 0.0f, 1.0f);
    const int shape = mDrawMode == 2 ? 1 : (mDrawMode == 3 ? 2 : 0);
    const auto cellStart = [grid](int c) { return float(c) / float(grid); };
    // Room for four more points is required before a cell is stamped. With a limit of 32 the
    // editor counts as full from 29 points on.
    const auto full = [this] { return size_t(mPointsLimit) < mModel.mPoints.size() + 4; };
    // Moving within the cell drawn last adjusts levels without stamping the same shape again. A
    // full editor takes this path too.
    if ((mDrawing && cell == mLastDrawnCell) || full())
    {
        mModel.SetShapeLevels(cellStart(cell), cellStart(cell + 1), level, shape);
        CommitToModel();
        mGeometryChanged = true;
        repaint();
        return;
    }
    // The steps below delete points one by one, and each deletion would otherwise write a
    // half-finished curve to the parameter.
    mCommitsMuted = true;
    std::vector<int> cells;
    if (!mDrawing || mLastDrawnCell < 0)
        cells.push_back(cell);
    else
    {
        // A fast drag can skip cells between two events, so the gap is filled: from cell 3 to 6
        // the cells 4, 5 and 6 are stamped. The last cell itself is not repeated.
        const int step = cell > mLastDrawnCell ? 1 : -1;
        for (int c = mLastDrawnCell + step; c != cell + step; c += step)
            cells.push_back(c);
        std::sort(cells.begin(), cells.end());
    }
    for (const int c : cells)
    {
        const float x0 = cellStart(c);
        const float x1 = cellStart(c + 1);
        // The limit holds for every stamped cell; a full editor only changes levels.
        if (full())
        {
            mModel.SetShapeLevels(x0, x1, level, shape);
            continue;
        }
        if (mModel.mPoints.size() <= 1)
        {
            // The only breakpoint is replaced.
            mSelectedPoints.clear();
            mSelectedSegments.clear();
            mActivePoint = nullptr;
        }
        const std::vector<FunctionPoints::Pair> pairs = mModel.DrawShape(x0, x1, level, shape, this, this);
        if (pairs.empty())
            continue;
        mActivePoint = pairs.back().first;
        // The new points take consecutive places from the lowest index on, so loop indices at or
        // behind it move up by the number added: lowest 4 with three added turns a loop end of 5
        // into 8.
        int lowest = INT_MAX;
        for (const auto& [point, segment] : pairs)
        {
            point->SetPointColour(mPointColour);
            lowest = std::min(lowest, point->GetIndex());
        }
        AddPairs(pairs);
        const int added = static_cast<int>(pairs.size());
        if (lowest <= mLoopEnd)
            SetLoopEnd(mLoopEnd + added);
        if (lowest <= mLoopStart)
            SetLoopStart(mLoopStart + added);
        // Runs from the back so that a deletion does not shift the indices still to be visited.
        // Points on the cell's borders stay.
        for (int i = static_cast<int>(mModel.mPoints.size()) - 1; i >= 0; --i)
        {
            // A deletion may replace the curve with the default one and leave fewer points than
            // the index expects.
            if (size_t(i) >= mModel.mPoints.size())
                continue;
            const float px = mModel.mPoints[size_t(i)].mX;
            if (px > x0 + kInsideTolerance && px < x1 - kInsideTolerance)
                DeletePoint(i);
        }
        for (size_t i = 0; i < mModel.mPoints.size(); ++i)
            mModel.LayoutSegmentHandle(static_cast<int>(i));
    }
    mCommitsMuted = false;
    UpdatePointColours();
    CommitToModel();
    mGeometryChanged = true;
    // Remembered so that the next event can tell whether the cell changed and from where to fill a
    // gap.
    mLastDrawnCell = cell;
    mDrawing = true;
    repaint();
}

// ---- points ----

void FunctionEditor::PointMouseDown(DraggablePoint& point, int, juce::Point<int>, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (!mMenuOpen)
            ShowPointMenu(point);
        return;
    }
    point.SetPointColour(RoleColour(point.GetIndex()));
    point.SetFill(true, mSelectedFillColour);
    // Ctrl adds the point to the selection or takes it out. A plain press on a point outside the
    // selection drops the selection, while one on a selected point keeps it for a group drag.
    if (Ctrl(e))
    {
        if (!IsSelected(&point))
        {
            mSelectedPoints.push_back(&point);
            point.SetRing(mCircleAround);
            point.SetSelected(true);
        }
        else
        {
            Unselect(&point);
            point.SetFill(true, mUnselectedFillColour);
            point.SetRing(false);
            point.SetSelected(false);
        }
    }
    else if (!IsSelected(&point))
        ClearSelection();
    for (DraggablePoint* selected : mSelectedPoints)
    {
        // The group is dragged relative to where its members stood at the press, so the positions
        // are recorded here.
        selected->mDragStart = selected->GetCentre();
        selected->SetFill(true, mSelectedFillColour);
    }
}

void FunctionEditor::PointDragged(DraggablePoint& point, int, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (mMenuOpen || e.mods.isRightButtonDown())
        return;
    // Shift turns snapping round for as long as it is held: off when the parameter is on, and on
    // when it is off. Without the parameter there is no snapping. PointMouseUp restores the
    // parameter's own state.
    mModel.mSnap = Has(kSnapToGrid) && ((Value(kSnapToGrid) >= 0.5f) != e.mods.isShiftDown());
    mModel.MovePoint(point, float(position.x), float(position.y), Ctrl(e));
    // Dragging the other selected points leads back into this method, and the flag stops them from
    // dragging the group again. The list is copied so that a handler changing the selection cannot
    // disturb the loop.
    if (!mPropagating)
    {
        mPropagating = true;
        const std::vector<DraggablePoint*> others = mSelectedPoints;
        for (DraggablePoint* other : others)
            if (other != &point && mModel.IndexOf(*other) >= 0)
                other->mouseDrag(e.getEventRelativeTo(other));
        mPropagating = false;
    }
    const int index = mModel.IndexOf(point);
    if (index == mLoopStart || index == mLoopEnd)
        PlacePins();
    repaint();
    // The parameter is written on each move, not just at the release.
    CommitToModel();
    mGeometryChanged = true;
}

void FunctionEditor::PointMouseUp(DraggablePoint& point, int, juce::Point<int>, const juce::MouseEvent&)
{
    for (DraggablePoint* selected : mSelectedPoints)
        selected->SetFill(true, mUnselectedFillColour);
    point.SetFill(true, mUnselectedFillColour);
    mModel.mSnap = Has(kSnapToGrid) && Value(kSnapToGrid) >= 0.5f;
}

void FunctionEditor::PointMouseEnter(DraggablePoint& point, int, const juce::MouseEvent&)
{
    point.SetRing(mCircleAround);
}

void FunctionEditor::PointMouseExit(DraggablePoint& point, int, const juce::MouseEvent&)
{
    if (!IsSelected(&point))
        point.SetRing(false);
}

void FunctionEditor::PointDoubleClicked(DraggablePoint& point, int, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Asked before the deletion, which can destroy the point; the reference must not be used
    // afterwards.
    const bool selected = IsSelected(&point);
    DeletePoint(mModel.IndexOf(point));
    if (!selected)
        ClearSelection();
}

// ---- segments ----

int FunctionEditor::GetPointY(int index)
{
    const int n = static_cast<int>(mModel.mPoints.size());
    if (n == 0)
        return 0;
    // The index wraps in both directions, because the last segment of a continuous curve ends at
    // the first point: with four points, 4 gives point 0 and -1 gives point 3.
    const float y = mModel.mPoints[size_t(((index % n) + n) % n)].mPixelY;
    return std::isfinite(y) ? static_cast<int>(std::clamp(y, -1.0e6f, 1.0e6f)) : 0;
}

void FunctionEditor::CurveChanged(int index)
{
    if (index < 0 || size_t(index) >= mModel.mPoints.size())
        return;
    FunctionPoint& record = mModel.mPoints[size_t(index)];
    const float tension = record.mSegment->GetCurve();
    // Maps a tension of -1000 to 1000 onto 0 to 1: 0 becomes 0.5, 500 becomes 0.75 and -1000
    // becomes 0.
    record.mCurve = (1000.0f + tension) * (0.5f / 1000.0f);
    record.mSegment->SetCurve(tension);
}

void FunctionEditor::CurveReset(int index)
{
    // A double click straightened the segment: its record follows.
    CurveChanged(index);
}

void FunctionEditor::LayoutSegment(int index)
{
    mModel.LayoutSegmentHandle(index);
    // The handle is in place by now; the commit is left to the drawing step that muted it.
    if (mCommitsMuted)
        return;
    CommitToModel();
    mGeometryChanged = true;
    repaint();
}

void FunctionEditor::SegmentReset(int, bool) {}

float FunctionEditor::GetMaxCurve()
{
    return mMaxTension;
}

void FunctionEditor::SegmentMouseDown(BendableSegment& segment, int, juce::Point<int>, const juce::MouseEvent& e)
{
    if (Ctrl(e))
    {
        if (IsSelected(&segment))
        {
            mSelectedSegments.erase(std::remove(mSelectedSegments.begin(), mSelectedSegments.end(), &segment),
                                    mSelectedSegments.end());
            segment.SetArrowsOnlyOnHover(true);
        }
        else
        {
            mSelectedSegments.push_back(&segment);
            segment.SetArrowsOnlyOnHover(false);
        }
        segment.repaint();
    }
    else if (!IsSelected(&segment))
        ClearSelection();
    // The anchor is the vertical distance from the press, the same quantity that SegmentDragged
    // passes to Bend, so the members of a group start from a common reference.
    const int anchor = static_cast<int>(std::lround(e.position.y - e.mouseDownPosition.y));
    for (BendableSegment* selected : mSelectedSegments)
        selected->SetDragAnchor(anchor);
}

void FunctionEditor::SegmentDragged(BendableSegment& segment, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // The offset is the whole distance since the press, not the step since the last event.
    segment.Bend(static_cast<int>(std::lround(e.position.y - e.mouseDownPosition.y)),
                 Ctrl(e) || e.mods.isRightButtonDown());
    // The same guard as for points: a forwarded drag comes back here and must not spread a second
    // time.
    if (!mPropagating)
    {
        mPropagating = true;
        const std::vector<BendableSegment*> others = mSelectedSegments;
        for (BendableSegment* other : others)
            if (other != &segment)
                other->mouseDrag(e.getEventRelativeTo(other));
        mPropagating = false;
    }
    // The record takes over the new curve first, because LayoutSegment places the handle and
    // commits the model.
    CurveChanged(index);
    LayoutSegment(index);
}

// ---- pins ----

void FunctionEditor::BeginPinDrag(int pinIndex)
{
    // The pin grabbed first keeps the drag; a second one is ignored until the first is released.
    if (mDraggedPin == -1)
        mDraggedPin = pinIndex;
}

int FunctionEditor::EndPinDrag(int pinIndex)
{
    // The answer is the pin that was being dragged before the call, so a pin can tell whether the
    // gesture was its own. Another pin's release leaves the drag alone.
    const int dragged = mDraggedPin;
    if (dragged == pinIndex)
        mDraggedPin = -1;
    return dragged;
}

void FunctionEditor::PinDragged(int pinIndex, juce::Point<int> position)
{
    if (pinIndex != mDraggedPin)
        return;
    const int count = static_cast<int>(mModel.mPoints.size());
    if (count == 0)
        return;
    // The end pin stands left of its point.
    const float x = float(position.x + (pinIndex == 1 ? mEndPin->getWidth() : 0));
    // Finds the nearest point: the first one at or right of x, or the last one if there is none,
    // and then its left neighbour if that is closer. With points at 100 and 180, x = 130 first
    // finds 180 and then settles on 100.
    int n = count - 1;
    for (int i = 0; i < count; ++i)
        if (mModel.mPoints[size_t(i)].mPixelX >= x)
        {
            n = i;
            break;
        }
    if (n > 0 && std::abs(x - mModel.mPoints[size_t(n - 1)].mPixelX) < std::abs(mModel.mPoints[size_t(n)].mPixelX - x))
        --n;
    // Unless empty loops are supported, the two ends must be at least one point apart.
    const int empty = mSupportEmptyLoop ? 0 : 1;
    if (pinIndex == 0)
    {
        if (n == mLoopStart)
            return;
        const int upper = mLoopEnd - empty;
        SetLoopStart(upper >= 0 ? std::min(upper, n) : n);
    }
    else
    {
        if (n == mLoopEnd)
            return;
        // The end may reach the last point just when mLoopOnLastPoint is set. With six points,
        // start 2, a gap of 1 and the pin near point 1, the lower bound gives 3 and the upper
        // bound 4, so the end becomes 3.
        const int upper = count - 1 - (mLoopOnLastPoint ? 0 : 1);
        const int lower = std::max(mLoopStart + empty, n);
        SetLoopEnd(upper >= 0 ? std::min(upper, lower) : lower);
    }
}

// ---- menus ----

void FunctionEditor::RunMenu(juce::PopupMenu menu, std::function<void(FunctionEditor&, int)> onResult)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    // Returns before mMenuOpen is set; otherwise nothing would clear it and the editor would go on
    // ignoring the mouse.
    if (runner == nullptr)
        return;
    menu.setLookAndFeel(&getLookAndFeel());
    // Presses and drags are ignored from here until the result arrives.
    mMenuOpen = true;
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [onResult](FunctionEditor& self, int id) {
                         // Cleared before the action runs, so the editor takes the mouse again
                         // whatever the action does.
                         self.mMenuOpen = false;
                         self.Guarded("menu", [&] { onResult(self, id); });
                     }));
}

namespace
{
// The first direct child of that kind, in description order.
template <class T>
T* FirstChildOf(DeclarativeUI::SmartComponent& owner)
{
    for (const auto& record : owner.GetNamedChildren())
        if (auto* child = dynamic_cast<T*>(record.mChild.get()))
            return child;
    return nullptr;
}

// The ids 1 to 5 belong to the fixed items of the background menu.
constexpr int kFirstCopyId = 6;
// Past every copy item.
constexpr int kSaveAsId = 1 << 20;
} // namespace

void FunctionEditor::ShowBackgroundMenu()
{
    juce::PopupMenu menu;
    // Guarded pointers, because the result arrives later and the children may have been removed by
    // then.
    const juce::Component::SafePointer<MiniFileBrowser> browser(FirstChildOf<MiniFileBrowser>(*this));
    const juce::Component::SafePointer<CopyBlockComponent> copy(FirstChildOf<CopyBlockComponent>(*this));
    if (mSelectedPoints.empty())
    {
        menu.addItem(1, "Reset");
        menu.addItem(2, "Duplicate");
        menu.addItem(3, "Horizontal Flip");
        menu.addItem(4, "Vertical Flip");
        if (browser != nullptr)
            menu.addItem(kSaveAsId, "Save as...");
        if (copy != nullptr)
        {
            juce::PopupMenu copies;
            copy->FillCopyMenu(copies, kFirstCopyId, "");
            menu.addSubMenu("Copy to", copies);
        }
    }
    else
        menu.addItem(5, "Delete selected points");
    RunMenu(std::move(menu), [browser, copy](FunctionEditor& self, int id) {
        switch (id)
        {
        case 1:
            self.Reset(true);
            // The reset comes first, so listeners find the default curve already in place.
            if (self.mResetSignal != nullptr)
                (*self.mResetSignal)();
            break;
        case 2: self.DoubleCurve(); break;
        case 3: self.MirrorHorizontal(); break;
        case 4: self.MirrorVertical(); break;
        case 5: self.DeleteSelectedPoints(); break;
        case kSaveAsId:
            if (browser != nullptr)
                browser->SaveAs(".xml");
            break;
        default:
            // Copy items occupy mBlockCount consecutive ids from kFirstCopyId on. A dismissed menu
            // reports 0, which matches no case and falls through here without effect.
            if (copy != nullptr && id >= kFirstCopyId && id < kFirstCopyId + copy->mBlockCount)
                copy->PerformCopy(id, kFirstCopyId);
            break;
        }
    });
}

void FunctionEditor::ShowPointMenu(DraggablePoint& point)
{
    const int index = mModel.IndexOf(point);
    const int n = static_cast<int>(mModel.mPoints.size());
    juce::PopupMenu menu;
    if (!IsSelected(&point))
    {
        // The same condition as in DeletePoint, so the item is not offered where the deletion
        // would be refused.
        if ((index != 0 && index != n - 1) || mEdgeContinuity)
            menu.addItem(1, "Delete point");
        if (mMode == 1)
            menu.addItem(4, "Set sustain");
        // Offered just where the start would not pass the end; the next item applies the same rule
        // to the end. Setting the sustain point and the loop end share id 4 because they are one
        // index.
        if (mMode == 2 && mLoopEnd >= index)
            menu.addItem(3, "Set loop start");
        if (mMode == 2 && index >= mLoopStart)
            menu.addItem(4, "Set loop end");
    }
    else
        menu.addItem(2, "Delete selected points");
    juce::Component::SafePointer<DraggablePoint> target(&point);
    RunMenu(std::move(menu), [target](FunctionEditor& self, int id) {
        if (id == 2)
        {
            self.DeleteSelectedPoints();
            return;
        }
        // The point may have gone while the menu was shown.
        const int at = target != nullptr ? self.mModel.IndexOf(*target) : -1;
        if (at < 0)
            return;
        if (id == 1)
            self.DeletePoint(at);
        else if (id == 3)
            self.SetLoopStart(at);
        else if (id == 4)
            self.SetLoopEnd(at);
    });
}

// ---- painting ----

juce::Colour FunctionEditor::GridLineColour(int i) const
{
    const int n = mHorizontalGrid;
    float factor = 1.0f;
    if (n < 12)
        factor = 1.0f;
    else if (n == 12)
        factor = i % 3 == 0 ? 1.0f : 0.35f;
    else if (n == 16)
        factor = i % 4 == 0 ? 1.0f : 0.35f;
    else if (n == 32)
        factor = i % 8 == 0 ? 1.0f : (i % 4 == 0 ? 0.675f : 0.35f);
    else
        factor = i % 8 == 0 ? 1.0f : 0.35f;
    return mGridColour.withAlpha(ScaledAlpha(mGridColour.getAlpha(), factor));
}

void FunctionEditor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float m = mMargin;
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float d = h - 2.0f * m;
    const float e = w - 2.0f * m;
    // Less than a pixel of drawing area, or a size that is not a number, leaves just the base
    // class picture.
    if (!(d >= 1.0f) || !(e >= 1.0f))
        return;
    const int gh = mHorizontalGrid;
    if (gh >= 1)
    {
        // One line more than there are columns, so the right border gets its line too.
        for (int i = 0; i <= gh; ++i)
        {
            g.setColour(GridLineColour(i));
            g.drawRect(juce::Rectangle<float>(m + float(i) * e / float(gh), m, 2.0f, d), 1.0f);
        }
    }
    else
        g.setColour(mGridColour);
    g.drawRect(juce::Rectangle<float>(m, m, e, 2.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(m, m + d, e, 2.0f), 1.0f);
    if (mBipolar)
        g.drawRect(juce::Rectangle<float>(m, m + d * 0.5f, e, 2.0f), 1.0f);
    g.setColour(mGridColour.withAlpha(ScaledAlpha(mGridColour.getAlpha(), 0.35f)));
    for (int j = 1; j < mVerticalGrid; ++j)
        g.drawRect(juce::Rectangle<float>(m, m + float(j) * d / float(mVerticalGrid), e, 2.0f), 1.0f);
    // Without an OpenGL context the curve is the same picture, painted in software.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        DrawCurve(canvas);
    }
}

void FunctionEditor::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    const float m = mMargin;
    const float h = float(getHeight());
    if (mMode == 1)
    {
        g.setColour(mPinColour);
        const float x = float(mEndPin->getX()) + m - std::max(mPinLineSize / 2.0f, 1.0f);
        g.drawLine(x, m, x, h - m, mPinLineSize);
    }
    else if (mMode == 2)
        PaintLoopRegion(*mStartPin, *mEndPin, g, h - 2.0f * m, (2.0f * m - float(mStartPin->getHeight())) / 2.0f);
}

std::optional<juce::Rectangle<float>> FunctionEditor::GetFeedbackMarker(bool first) const
{
    const int k = first ? mNext : mNext2;
    float phase = first ? mPhase : mPhase2;
    const int n = static_cast<int>(mModel.mPoints.size());
    // The parameter counts from 1 and names the point at the end of the running segment, so 0
    // means no feedback and k - 1 is the segment's start.
    if (k <= 0 || k > n)
        return std::nullopt;
    phase = std::isfinite(phase) ? std::clamp(phase, 0.0f, 1.0f) : 0.0f;
    const float m = mMargin;
    const float w = mWidth;
    const FunctionPoint& start = mModel.mPoints[size_t(k - 1)];
    const float xs = start.mPixelX;
    const float ys = start.mPixelY;
    float xe = 0.0f;
    float ye = 0.0f;
    if (k < n)
    {
        xe = mModel.mPoints[size_t(k)].mPixelX;
        ye = mModel.mPoints[size_t(k)].mPixelY;
    }
    else
    {
        // The last segment runs on to the first point one drawing width further right. With width
        // 440, margin 20, the last point at 380 and the first at 60, it ends at 460.
        xe = w - 2.0f * m + mModel.mPoints.front().mPixelX;
        ye = mModel.mPoints.front().mPixelY;
    }
    float x = xs + (xe - xs) * phase;
    const float t = std::clamp(start.GetTension(), -std::abs(mMaxTension), std::abs(mMaxTension));
    float y = ye;
    // The curve is evaluated just strictly between the two points. At the start the start's height
    // is used; at the end, or for a vertical segment, the end's height.
    if (x != xs && x != xe && xs != xe)
        y = mModel.Evaluate(xs, ys, xe, ye, x, t);
    else if (x == xs && xs != xe)
        y = ys;
    // Brings a marker on the wrapping segment back into view: in the example above, phase 0.75
    // gives 440, which lies beyond 420 and becomes 40.
    if (x >= m && x > std::ceil(w - m))
        x -= w - 2.0f * m;
    else if (x < m)
        x += w - 2.0f * m;
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const float size = Scale() * float(mPointSize) * 0.5f;
    return juce::Rectangle<float>(x - size / 2.0f, y - size / 2.0f, size, size);
}

void FunctionEditor::SetFunctionTracerUniforms(IUniformSink& sink) const
{
    const float scale = Scale();
    sink.SetFloat("time", mTime);
    sink.SetInt("looped", mEdgeContinuity ? 1 : 0);
    sink.SetFloat("thickness", std::max(scale * 3.0f * 0.8f, 1.0f));
    sink.SetFloat("glow_size", scale * 10.0f * 0.6f);
    sink.SetInt("fill_under_curve", 1);
    sink.SetInt("alpha_fill", 1);
    sink.SetInt("bipolar", mBipolar ? 1 : 0);
    sink.SetColour("color", mCurveColour);
    const int feedback = mNext > 0 ? 1 : 0;
    sink.SetInt("curve_feedback", feedback);
    sink.SetInt("fill_feedback", feedback);
    // A negative setting is the request for a tenth of the editor's width, so 600 pixels give 60.
    // A given width is scaled like the other sizes.
    const float width = mFeedbackWidth < 0.0f ? float(getWidth()) * 0.1f : scale * mFeedbackWidth;
    sink.SetFloat("feedback_width", std::max(width, 1.0f));
    const auto first = GetFeedbackMarker(true);
    sink.SetFloat("feedback_x0", first ? std::floor(first->getCentreX()) : 0.0f);
    const auto second = mStereoFeedback ? GetFeedbackMarker(false) : std::nullopt;
    sink.SetFloat("feedback_x1", second ? std::floor(second->getCentreX()) : 0.0f);
    sink.SetColour("feedback_color", mFeedbackColour);
    // Dots are not a shader type; they are drawn in DrawCurve after the strip.
    sink.SetInt("feedback_type", mFeedbackType == 3 ? 0 : mFeedbackType);
    sink.SetInt("stereo", mStereoFeedback ? 1 : 0);
    sink.SetFloat("margin_bottom", scale * float(mPointSize) * 0.43f);
}

void FunctionEditor::DrawCurve(ICanvas& canvas)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    // Building the vertices is left out of frames that just move the feedback or the time on.
    if (mGeometryChanged)
    {
        mModel.BuildVertices(w, h, mMargin, mMaxTension, mVertices);
        // Two floats make one vertex. The count is taken before the zeros are appended, so the
        // padding is not counted as part of the curve.
        mVertexCount = static_cast<int>(mVertices.size() / 2);
        mVertices.insert(mVertices.end(), 128, 0.0f);
        mGeometryChanged = false;
    }
    if (mVertexCount == 0)
        return;
    canvas.SetProjection(w, h);
    const std::int64_t now = mClock ? mClock() : 0;
    // Nanoseconds are cut to whole microseconds and then turned into seconds: 16000000 gives
    // 0.016.
    mTime += float((now - mLastClock) / 1000) * 1e-6f;
    mLastClock = now;
    ShaderStrip strip;
    strip.mTheme = "common/FunctionTracer";
    // The strip refers to the member buffer, which must not change before the draw call below
    // returns.
    strip.mVertices = mVertices.data();
    strip.mVertexCount = mVertexCount;
    strip.mOverlap = std::ceil(Scale() * 10.0f * 0.6f);
    strip.mUniforms = [this](IUniformSink& sink) { SetFunctionTracerUniforms(sink); };
    canvas.DrawShaderStrip(strip);
    if (mRubberBand.getWidth() > 0 && mRubberBand.getHeight() > 0)
    {
        const juce::Rectangle<float> band = mRubberBand.toFloat();
        // The canvas counts rows from the bottom, so y is flipped: in a height of 300, a band from
        // 50 to 90 starts at 210. The feedback dots are flipped the same way.
        canvas.FillRectangle({band.getX(), h - band.getBottom(), band.getWidth(), band.getHeight()},
                             juce::Colours::white.withAlpha(0.5f));
    }
    if (mFeedbackType == 3)
    {
        const float radius = Scale() * float(mFeedbackPointSize) * 0.5f;
        for (const bool first : {true, false})
        {
            if (!first && !mStereoFeedback)
                continue;
            if (const auto marker = GetFeedbackMarker(first))
                canvas.FillEllipse({marker->getCentreX(), h - marker->getCentreY()}, radius, radius, mCurveColour);
        }
    }
}

void FunctionEditor::PaintOpenGL()
{
    // Draws nothing without a context; in that case PaintComponent has painted the curve.
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawCurve(canvas);
    }
}

// ---- the data parameter ----

ParamDataFunctionEditor* ParamDataFunctionEditor::Create(const Node* node, const std::string& title,
                                                         DeclarativeUI::SShared& context)
{
    FunctionEditorAttributes attributes;
    attributes.Read(node, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // Held by a unique pointer so that the editor is freed if reading the point attributes throws.
    // On success the caller takes over ownership.
    auto editor = std::make_unique<ParamDataFunctionEditor>(title, attributes, parameters.mGenerator,
                                                            parameters.mParamIds, parameters.mParamNames);
    editor->SetPointAttributes(node, context);
    return editor.release();
}

void ParamDataFunctionEditor::CommitToModel()
{
    // During loading the curve comes from the parameter itself, and writing it back would answer a
    // change with another change.
    if (mUpdating)
        return;
    if (!Has(kFunctionData))
    {
        // Every edit commits from a mouse or menu callback, where a thrown look-up error would end the host.
        CLOG("gui", LogLevel::Error, "[FunctionEditor] ", GetNameUtf8(), ": no function-data parameter to write");
        return;
    }
    const std::size_t size = GetEntries()[size_t(kFunctionData)].mController->GetMaxDataSize();
    const std::vector<std::uint8_t> record = WriteFunctionRecord(GetModel().ToRecord(), size);
    WriteData(kFunctionData, record.data(), record.size());
}

void ParamDataFunctionEditor::UpdateViewFromModel(std::int32_t paramId)
{
    // Parameters other than the function data are handled by the base class.
    if (!Has(kFunctionData) || GetEntries()[size_t(kFunctionData)].mParamId != paramId)
    {
        FunctionEditor::UpdateViewFromModel(paramId);
        return;
    }
    const bool saved = mUpdating;
    mUpdating = true;
    // Just empties the curve: with the flag set, the loop parameters stay untouched and nothing is
    // committed.
    Reset(false);
    ClearSelection();
    std::size_t size = 0;
    const void* data = GetEntries()[size_t(kFunctionData)].mController->GetData(size);
    std::vector<FunctionRecordEntry> entries = ReadFunctionRecord(data, size, mPointsLimit);
    // Positions far outside the function cannot be drawn; within reach they are kept as stored.
    for (FunctionRecordEntry& entry : entries)
    {
        entry.mX = std::clamp(entry.mX, -1.0f, 2.0f);
        entry.mY = std::clamp(entry.mY, -1.0f, 2.0f);
    }
    if (!entries.empty())
    {
        AddPairs(GetModel().BuildFromData(entries, this, this));
        UpdatePointColours();
        mGeometryChanged = true;
    }
    else
    {
        // Data without points gives the default curve, which is also stored so that the parameter
        // and the view agree. The flag is lowered for this one commit, as CommitToModel would
        // return early otherwise.
        Reset(true);
        mUpdating = false;
        CommitToModel();
        mUpdating = true;
    }
    GetModel().UpdateEdgeSegments();
    // Read after the points exist, because the pins can be placed only at an index that has a
    // point.
    ReadLoopParam(kSustainPoint);
    ReadLoopParam(kLoopStartPoint);
    mGeometryChanged = true;
    repaint();
    mUpdating = saved;
}
} // namespace JuceVelmoraLib
