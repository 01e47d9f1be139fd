/*
 * Shows one cycle of a waveform that morphs through a configured list, bent by a symmetry value
 * and shifted by a phase, with an optional feedback marker and fade overlay. Layout samples the
 * waveforms into tables, one entry per pixel of width; parameter updates store values and mark the
 * curve dirty; the next paint blends the tables into a vertex strip and draws it through a canvas.
 * Software and OpenGL painting share that drawing path, so the curve is rebuilt lazily, once for
 * several changes. Dragging works the other way: it writes to separate edit parameters, and the
 * picture follows the displayed parameters when they are reported back.
 */
#include "jucevelmoralib/src/widgets/displays/LfoShapeScreen.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// The position of a name here becomes the waveform index stored in mWaveforms, which selects a
// table and is compared with kSine and the others. The order must therefore match those constants.
const std::array<const char*, LfoShapeScreen::kWaveformCount> kWaveformNames = {"Sine",          "Triangle", "Square",
                                                                                "SampleAndHold", "Saw",      "Ramp"};
// A name's position is its role number and indexes mRoleIds, so this order must match the role
// constants.
const std::array<const char*, LfoShapeScreen::kRoleCount> kRoleNames = {
    "Shape",   "Symmetry", "ShapeEdit", "SymmetryEdit", "Unipolar",      "Phase",
    "Setting", "Smooth",   "KeyTrack",  "Fade",         "PhaseFeedback", "ValueFeedback"};
// The index found here is kept in mFeedbackType, compared with kPoint and, for the types other
// than "point", passed to the shader as a number. Reordering the names changes what is drawn.
const std::array<const char*, 4> kFeedbackTypes = {"smooth-scanner", "hard-scanner", "vertical-bar", "point"};
constexpr int kLockDistance = 15;
// A drag of 600 pixels covers the whole normalized range, so 60 pixels change a value by 0.1.
constexpr float kDragPixelsPerUnit = 600.0f;
// Extra zero floats, not vertices, after the coordinates in mPoints; mPointCount leaves them out.
constexpr int kPadding = 128;

// These two tables start at their minimum and peak in mid-cycle, so ComputeCurve shifts them by a
// quarter cycle to begin at the rising zero crossing.
bool IsSineOrTriangle(int waveform)
{
    return waveform == LfoShapeScreen::kSine || waveform == LfoShapeScreen::kTriangle;
}
} // namespace

// The caller takes over the returned raw pointer. Until the release the unique_ptr owns the
// screen, so an exception from a bad attribute does not leak it.
LfoShapeScreen* LfoShapeScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<LfoShapeScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                   parameters.mParamNames);
    screen->ReadWidgetAttributes(node, context.GetPredefinedStyleNode(node), context);
    return screen.release();
}

// paramIds and titles are matched by index, and a title that equals a role name binds that id to
// the role. Roles without a match stay at -1, which the other methods test before they look up a
// controller. If a title occurs twice, the later id wins.
LfoShapeScreen::LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& titles)
    : SmartComponent(name), IViewControlled(generator, std::vector<std::int32_t> {}, this)
{
    mOpenGLRendered = true;
    mRoleIds.fill(-1);
    if (paramIds.size() > kRoleCount)
        THROW_CEXCEPTION("[LfoShapeScreen] Too many parameters.");
    if (!paramIds.empty())
        InitParamControllers(paramIds);
    for (std::size_t i = 0; i < paramIds.size() && i < titles.size(); ++i)
        for (std::size_t role = 0; role < kRoleCount; ++role)
            if (titles[i] == kRoleNames[role])
                mRoleIds[role] = paramIds[i];
    // The slots only switch the overlay on and off. Both repaint calls are made because either
    // PaintComponent or PaintOpenGL may be the one that draws.
    RegisterSlot<void()>("DisplayFadeCurve", std::function<void()>([this] {
                             mShowFadeCurve = true;
                             repaint();
                             RepaintOpenGL();
                         }));
    RegisterSlot<void()>("HideFadeCurve", std::function<void()>([this] {
                             mShowFadeCurve = false;
                             repaint();
                             RepaintOpenGL();
                         }));
}

LfoShapeScreen::~LfoShapeScreen() = default;

// Throws on an unknown waveform or feedback type and on a list without waveforms, so a screen that
// gets through has at least one waveform and a valid type index.
void LfoShapeScreen::ReadWidgetAttributes(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };
    const std::string name = GetNameUtf8();
    mUnipolar = flag("unipolar", false);
    const std::string list = XMLUtils::GetOptionalStringAttribute(context, "waveforms", node, style,
                                                                  "Sine,Triangle,Square,SampleAndHold");
    mWaveforms.clear();
    std::size_t start = 0;
    // Splits at commas: for "Sine,Saw" the start goes 0, 5, 9 and the loop ends because 9 exceeds
    // the length 8. Empty items are skipped, repeated names are kept as separate morph positions,
    // and an item is compared whole, so a space next to a comma makes it unknown.
    while (start <= list.size())
    {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const auto found = std::find(kWaveformNames.begin(), kWaveformNames.end(), item);
        if (found == kWaveformNames.end())
            THROW_CEXCEPTION(name + ": waveforms: '" + item + "' not found.");
        mWaveforms.push_back(static_cast<int>(found - kWaveformNames.begin()));
    }
    // Later code computes mWaveforms.size() - 1 in unsigned arithmetic, which would wrap around
    // for an empty list.
    if (mWaveforms.empty())
        THROW_CEXCEPTION(name + ": waveforms: the list names no waveform.");
    mDrawAlpha = flag("draw-alpha", true);
    mDrawGlow = flag("draw-glow", true);
    mFadeColour = AColour::GetOptionalColourAttribute("fade-color", node, style, context, juce::Colour(0xFFFFFFFFu));
    mDrawSampleAndHold = flag("draw-snh", true);
    mLineThickness = XMLUtils::GetOptionalAttributeWithMax<float>("line-thickness", node, style, 1.0f, constants,
                                                                  FLT_MAX);
    // The drawable's colours and the size arrive after creation: defaults that follow them are taken later.
    mFeedbackColourGiven = XMLUtils::FindAttribute("feedback-color", node, style) != nullptr;
    if (mFeedbackColourGiven)
        mFeedbackColour = AColour::GetOptionalColourAttribute("feedback-color", node, style, context, mFeedbackColour);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // With neither an attribute nor a width yet, half the width cannot be computed here; the flag
    // leaves it to LayoutChildren.
    mFeedbackWidthFromSize = XMLUtils::FindAttribute("feedback-width", node, style) == nullptr && width <= 0.0f;
    mFeedbackWidth = XMLUtils::GetOptionalAttributeWithMax<float>("feedback-width", node, style, 0.5f * width,
                                                                  constants, FLT_MAX);
    const float pointSize = XMLUtils::GetOptionalAttributeWithMax<float>("feedback-point-size", node, style,
                                                                         0.08f * height, constants, FLT_MAX);
    // The point size is a diameter; it is kept as a radius relative to the height, so the dot
    // scales with the screen. At height 100 the default size is 8 and the ratio 4 / 100 = 0.04,
    // the same as the fallback for a zero height.
    mPointSizeRatio = height > 0.0f ? pointSize * 0.5f / height : 0.04f;
    const std::string type = XMLUtils::GetOptionalAttribute("feedback-type", node, style, "point");
    const auto found = std::find(kFeedbackTypes.begin(), kFeedbackTypes.end(), type);
    if (found == kFeedbackTypes.end())
        THROW_CEXCEPTION("[FunctionEditor] Unknown feedback type " + type);
    mFeedbackType = static_cast<int>(found - kFeedbackTypes.begin());
}

// Falls back to 1 for a scale that is zero or negative, since the result is used as a divisor.
float LfoShapeScreen::Zoom() const
{
    return GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
}

// Time in nanoseconds. A clock set in mClock replaces the steady clock, which makes the animation
// time controllable from outside.
std::int64_t LfoShapeScreen::Now() const
{
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LfoShapeScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // DrawBody multiplies by the zoom again, so at an unchanged scale the axis line keeps the
    // thickness given in the attribute. This must run once, after the attributes are read: a
    // second call would divide again.
    mLineThickness /= Zoom();
}

// Rebuilds everything that depends on the size. The tables and mCurve must get the same length,
// because ComputeCurve gives up when they differ.
void LfoShapeScreen::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int width = std::max(getWidth(), 0);
    constexpr float kTwoPi = 6.28318530718f;
    constexpr float kHalfPi = 1.57079632679f;
    for (auto& table : mTables)
        table.assign(static_cast<std::size_t>(width), 0.0f);
    float t = 0.0f;
    const float step = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    // Samples one cycle with t running from 0 towards 1. At width 4, t is 0, 0.25, 0.5, 0.75,
    // which gives -1, 0, 1, 0 for the triangle and 1, 1, 1, -1 for the square.
    for (int k = 0; k < width; ++k)
    {
        const auto i = static_cast<std::size_t>(k);
        mTables[kSine][i] = std::sin(kTwoPi * t - kHalfPi);
        mTables[kTriangle][i] = t <= 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        mTables[kSquare][i] = t <= 0.5f ? 1.0f : -1.0f;
        // Sample and hold shares the square's shape; what sets it apart is the weight
        // mSampleAndHold, which DrawBody uses to hide the curve or to place the dot.
        mTables[kSampleAndHold][i] = mTables[kSquare][i];
        mTables[kSaw][i] = 1.0f - 2.0f * t;
        mTables[kRamp][i] = 2.0f * t - 1.0f;
        t = std::min(1.0f, std::max(0.0f, t + step));
    }
    mCurve.resize(static_cast<std::size_t>(width), 0.0f);
    // Taken from the first layout with a real width; clearing the flag keeps that value on later
    // resizes.
    if (mFeedbackWidthFromSize && width > 0)
    {
        mFeedbackWidth = 0.5f * static_cast<float>(width);
        mFeedbackWidthFromSize = false;
    }
    const float height = static_cast<float>(getHeight());
    // A tenth of the height stays free at the top and at the bottom: height 200 gives a margin of
    // 20 and a curve height of 160.
    mMargin = 0.1f * height;
    mCurveHeight = height - 2.0f * mMargin;
    mCurveDirty = true;
    RepaintOpenGL();
}

// Turns the tables into mCurve (values around -1 to 1) and mPoints (x, y pairs) in four steps:
// choose two neighbouring waveforms, read them with phase and symmetry applied, smooth the result,
// scale it to pixels. The buffer and the count are set before the early return, so the drawing
// code finds a matching zeroed strip even then.
void LfoShapeScreen::ComputeCurve()
{
    const std::size_t n = mCurve.size();
    mCurveDirty = false;
    mPoints.assign(2 * n + kPadding, 0.0f);
    mPointCount = static_cast<int>(n);
    if (n == 0 || mWaveforms.empty() || mTables[0].size() != n)
        return;
    // The whole part picks the pair and the fraction e mixes it: with Sine, Triangle, Square,
    // SampleAndHold, position 1.25 is 75% Triangle and 25% Square. At the last position both
    // indexes name the same waveform and e is 0.
    const float position = std::clamp(mShapePosition, 0.0f, static_cast<float>(mWaveforms.size() - 1));
    const auto i0 = static_cast<std::size_t>(position);
    const int a = mWaveforms[i0];
    const int b = mWaveforms[std::min(i0 + 1, mWaveforms.size() - 1)];
    const float e = position - static_cast<float>(i0);
    const std::vector<float>& tableA = mTables[static_cast<std::size_t>(a)];
    const std::vector<float>& tableB = mTables[static_cast<std::size_t>(b)];
    const float quarter = static_cast<float>(n) / 4.0f;
    // o is the start offset in samples: a quarter cycle for sine and triangle, 0 for the rest. In
    // a mixed pair it glides, so the curve does not jump while morphing: from Triangle to Square
    // it is the full quarter at e = 0, two thirds of it at 0.25 and 0 from 0.5 on.
    float o = 0.0f;
    if (IsSineOrTriangle(a) && IsSineOrTriangle(b))
        o = quarter;
    else if (IsSineOrTriangle(a))
        o = e < 0.5f ? quarter * (1.0f - 2.0f * e) / (1.0f - e) : 0.0f;
    else if (IsSineOrTriangle(b))
        o = e < 0.5f ? quarter * 2.0f * e : quarter;
    const float total = static_cast<float>(n);
    const float u = total * mSymmetry;
    const float h = total / 2.0f;
    for (std::size_t k = 0; k < n; ++k)
    {
        // The factor 2 * mSymmetry places the offset at half of the first, stretched section. With
        // o at a full quarter and no phase, k = 0 thus reads the table at a quarter cycle, its
        // zero crossing, for a symmetry above 0.
        float p = std::fmod(static_cast<float>(k) + total * mPhase + 2.0f * mSymmetry * o, total);
        // fmod keeps the sign of its first argument, so a negative phase needs one cycle added.
        if (p < 0.0f)
            p += total;
        // Maps 0..u onto the first half of the table and u..total onto the second. With 400
        // samples and symmetry 0.25, u is 100: p = 50 reads entry 100 and p = 250 reads 200 + 150
        // * 200 / 300 = 300. At symmetry 0 no p lies below u, so the division by u is not reached.
        const float w = p < u ? p * h / u : h + (p - u) * h / (total - u);
        const float jf = std::floor(w);
        const float f = w - jf;
        const auto j = static_cast<std::size_t>(std::max(jf, 0.0f));
        // Both neighbours wrap, so the last entry interpolates towards the first and the cycle
        // closes without a step.
        const std::size_t j0 = j % n;
        const std::size_t j1 = (j + 1) % n;
        const float value = (1.0f - e) * ((1.0f - f) * tableA[j0] + f * tableA[j1]) +
                            e * ((1.0f - f) * tableB[j0] + f * tableB[j1]);
        mCurve[k] = std::isfinite(value) ? value : 0.0f;
    }
    // A one-pole low-pass along the curve, with tau as a fraction of the cycle. A mapped value of
    // 0.1 at width 400 gives tau 0.05, or 20 samples, so c is about 0.951 and each sample closes
    // about 4.9% of the gap. The filter starts from 0, the middle of the range; the lower limit on
    // tau avoids a division by zero.
    if (mSettingValues[0] > 0.0f && RoleId(kSmooth) != -1)
    {
        const float s = GetParamController(RoleId(kSmooth)).GetMapper().NormalizedToMapped(mSettingValues[0]);
        const float tau = std::max(0.5f * s, 0.000001f);
        const float c = std::exp(-1.0f / (tau * total));
        float y = 0.0f;
        for (float& value : mCurve)
        {
            y += (1.0f - c) * (value - y);
            value = y;
        }
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        mPoints[2 * k] = static_cast<float>(k);
        // Maps -1 to the lower margin and 1 to the upper one: at height 200, the values -1, 0 and
        // 1 land at 20, 100 and 180.
        mPoints[2 * k + 1] = (mCurve[k] + 1.0f) * 0.5f * mCurveHeight + mMargin;
    }
    // The weight is 1 as soon as sample and hold is the first of the pair, whatever e is; as the
    // second it grows with e.
    mSampleAndHold = a == kSampleAndHold ? 1.0f : (b == kSampleAndHold ? e : 0.0f);
}

// Translates the id into a role, stores the new value and requests a repaint if something visible
// changed. The curve itself is not computed here; mCurveDirty stays set until DrawBody handles it.
void LfoShapeScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    int role = -1;
    for (std::size_t r = 0; r < kRoleCount; ++r)
        if (mRoleIds[r] == paramId)
        {
            role = static_cast<int>(r);
            break;
        }
    // The edit roles are targets for DragTo and are not displayed. The key-track value is read
    // when the setting changes.
    if (role == kShapeEdit || role == kSymmetryEdit || role == kKeyTrack)
        return;
    const float value = role == -1 ? 0.0f : GetParamController(paramId).GetValue();
    // A value that is not a number would reach the table indexes.
    if (!std::isfinite(value))
        return;
    // Marks the curve dirty only on a real change, so repeated notifications with the same value
    // cost no rebuild.
    const auto store = [&](auto& member, auto derived) {
        if (derived != member)
        {
            member = derived;
            mCurveDirty = true;
        }
    };
    switch (role)
    {
    // Scales 0..1 to a position in the list: with four waveforms 0.5 becomes 1.5, halfway between
    // the second and the third.
    case kShape: store(mShapePosition, value * static_cast<float>(mWaveforms.size() - 1)); break;
    case kSymmetry: store(mSymmetry, std::clamp(value, 0.0f, 1.0f)); break;
    // ComputeCurve does not use this flag; marking the curve dirty serves to trigger the repaint
    // below.
    case kUnipolar: store(mUnipolar, value > 0.0f); break;
    case kPhase: store(mPhase, value); break;
    // The selected item decides which one of smooth, key track and fade is live; the other two go
    // back to their defaults. The order of roles defines the indexes of mSettingValues: 0 for
    // smooth, 1 for key track, 2 for fade.
    case kSetting:
    {
        const int index = GetParamController(paramId).GetItemIndex();
        if (index != mSettingIndex)
        {
            mSettingIndex = index;
            const int roles[] = {kSmooth, kKeyTrack, kFade};
            for (int i = 0; i < 3; ++i)
            {
                const std::int32_t id = RoleId(roles[i]);
                if (id == -1)
                    continue;
                IParameterController& controller = GetParamController(id);
                mSettingValues[static_cast<std::size_t>(i)] = i == mSettingIndex ? controller.GetValue()
                                                                                 : controller.GetDefaultValue();
            }
            mCurveDirty = true;
        }
        break;
    }
    case kSmooth:
    case kFade:
    {
        const int index = role == kSmooth ? 0 : 2;
        // A change counts only while its own setting is selected. Smoothing alters the curve,
        // whereas fade touches just the overlay and needs a repaint only when that is shown.
        if (index == mSettingIndex && value != mSettingValues[static_cast<std::size_t>(index)])
        {
            mSettingValues[static_cast<std::size_t>(index)] = value;
            if (role == kSmooth)
                mCurveDirty = true;
            else if (mShowFadeCurve)
                RepaintOpenGL();
        }
        break;
    }
    case kPhaseFeedback:
        if (value != mPhaseFeedback)
        {
            mPhaseFeedback = value;
            RepaintOpenGL();
        }
        break;
    case kValueFeedback:
        if (value != mValueFeedback)
        {
            mValueFeedback = value;
            // This value positions the dot only when sample and hold takes part, using the weight
            // from the last ComputeCurve.
            if (mSampleAndHold > 0.0f)
                RepaintOpenGL();
        }
        return;
    default: break;
    }
    if (mCurveDirty)
    {
        repaint();
        RepaintOpenGL();
    }
}

juce::Colour LfoShapeScreen::BaseColour() const
{
    // A fully transparent disable colour counts as not set, and the normal foreground is used.
    if (!isEnabled() && mDisableColour.getAlpha() != 0)
        return mDisableColour;
    return GetCurrentDrawable().Foreground().GetColour();
}

// Runs through the callback that DrawBody puts in the strip, so it reads the members as they are
// when the canvas invokes it.
void LfoShapeScreen::SetShaderUniforms(IUniformSink& sink) const
{
    const float scale = Zoom();
    const float width = static_cast<float>(getWidth());
    // The marker position relative to the shifted curve, wrapped once: feedback 0.1 with phase 0.3
    // gives 0.8. A feedback of exactly 0 means no marker. DrawBody repeats this calculation for
    // the dot and both must agree.
    const float d = mPhaseFeedback != 0.0f
                        ? (mPhaseFeedback - mPhase < 0.0f ? mPhaseFeedback - mPhase + 1.0f : mPhaseFeedback - mPhase)
                        : 0.0f;
    // The bar and scanner types are drawn by the shader; the point is an ellipse that DrawBody
    // adds. "smooth-scanner" also has number 0, so curve_feedback is what tells it from a point.
    const bool scanner = mFeedbackType != kPoint;
    sink.SetFloat("time", mElapsed);
    sink.SetInt("looped", 1);
    sink.SetFloat("thickness", 3.0f * scale);
    sink.SetFloat("glow_size", mDrawGlow ? 6.0f * scale : 0.0f);
    sink.SetInt("fill_under_curve", 1);
    sink.SetInt("alpha_fill", 1);
    sink.SetInt("bipolar", mUnipolar ? 0 : 1);
    sink.SetColour("color", BaseColour());
    sink.SetInt("curve_feedback", scanner ? 1 : 0);
    sink.SetInt("fill_feedback", scanner ? 1 : 0);
    sink.SetFloat("feedback_width", mFeedbackWidth < 0.0f ? 0.25f * width : scale * mFeedbackWidth);
    sink.SetFloat("feedback_x0", d * width);
    sink.SetFloat("feedback_x1", d * width);
    sink.SetColour("feedback_color",
                   mFeedbackColourGiven ? mFeedbackColour : GetCurrentDrawable().Foreground().GetColour());
    sink.SetInt("feedback_type", scanner ? mFeedbackType : 0);
    sink.SetInt("stereo", 0);
    sink.SetFloat("margin_bottom", (static_cast<float>(getHeight()) - mCurveHeight) * 0.5f);
}

// Paints from back to front: axis, curve, dot, fade overlay. A dirty curve must be rebuilt first,
// because the strip, the dot and the sample-and-hold weight all come from ComputeCurve.
void LfoShapeScreen::DrawBody(ICanvas& canvas)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    mDotDrawn = false;
    if (width < 1.0f || height < 1.0f)
        return;
    if (mCurveDirty)
        ComputeCurve();
    const juce::Colour base = BaseColour();
    canvas.SetProjection(width, height);
    const float scale = Zoom();
    const juce::Colour border = GetCurrentDrawable().BorderStroke().GetColour();
    const juce::Colour axis = border.withAlpha(
        static_cast<juce::uint8>(std::min(std::round(static_cast<float>(border.getAlpha()) * 0.8f), 255.0f)));
    const float axisHeight = scale * mLineThickness;
    // In unipolar mode the axis lies just below the lowest curve value, otherwise at mid-height
    // where the value 0 is.
    const float axisCentre = mUnipolar ? mMargin - 3.0f * scale : height / 2.0f;
    canvas.FillRectangle({0.0f, axisCentre - axisHeight / 2.0f, width, axisHeight}, axis);

    float d = 0.0f;
    if (mPhaseFeedback != 0.0f)
    {
        d = mPhaseFeedback - mPhase;
        if (d < 0.0f)
            d += 1.0f;
    }
    // Hides the curve only at full sample-and-hold weight with draw-snh off; partial blends are
    // still drawn.
    if (!(mSampleAndHold == 1.0f && !mDrawSampleAndHold))
    {
        const std::int64_t now = Now();
        // The difference is taken in integers and reduced to microseconds before the conversion to
        // float, which could not hold large nanosecond counts exactly. The time adds up only in
        // frames that draw the strip.
        mElapsed += static_cast<float>((now - mLastFrameTime) / 1000) * 0.000001f;
        mLastFrameTime = now;
        const float glow = mDrawGlow ? 6.0f * scale : 0.0f;
        ShaderStrip strip;
        strip.mTheme = "common/FunctionTracer";
        // The strip borrows the buffer, so mPoints must not be resized while it is in use.
        strip.mVertices = mPoints.data();
        strip.mVertexCount = mPointCount;
        strip.mOverlap = std::ceil(std::max(glow, 3.0f * scale));
        strip.mUniforms = [this](IUniformSink& sink) { SetShaderUniforms(sink); };
        canvas.DrawShaderStrip(strip);
    }
    const std::size_t n = mCurve.size();
    if (mPhaseFeedback != 0.0f && mFeedbackType == kPoint && n > 0)
    {
        const float x = d * width;
        const auto j = static_cast<std::size_t>(std::max(x, 0.0f)) % n;
        float y = 0.0f;
        // Without sample and hold the dot rides on the curve, interpolated between two samples.
        // Otherwise its height comes from the value feedback: at height 200, bipolar values 0 and
        // 1 give 20 and 180, while in unipolar mode 0.5 gives 20 and 1 gives 180.
        if (mSampleAndHold == 0.0f)
        {
            const float f = x - std::floor(x);
            y = ((1.0f - f) * mCurve[j] + f * mCurve[(j + 1) % n] + 1.0f) * 0.5f * mCurveHeight + mMargin;
        }
        else
        {
            y = (2.0f * mValueFeedback - 1.0f) * mCurveHeight;
            y = mUnipolar ? y + mMargin : (y + height) * 0.5f;
        }
        mDot = {x, y};
        mDotRadius = height * mPointSizeRatio;
        mDotDrawn = std::isfinite(x) && std::isfinite(y);
        if (mDotDrawn)
            canvas.FillEllipse(mDot, mDotRadius, mDotRadius, base);
    }
    // Fills the area under a ramp that rises from the lower left corner and then stays at full
    // height: at width 400, a fade value of 0.25 reaches the top at x = 100.
    if (mShowFadeCurve)
        canvas.FillGradientQuad(
            {juce::Point<float>(0.0f, 0.0f), {width * mSettingValues[2], height}, {width, height}, {width, 0.0f}},
            {mFadeColour, mFadeColour, mFadeColour, mFadeColour});
}

// Check the result before using the outputs: on false they may still hold the dot of an earlier
// frame.
bool LfoShapeScreen::GetLastDot(juce::Point<float>& centre, float& radius) const
{
    centre = mDot;
    radius = mDotRadius;
    return mDotDrawn;
}

// Draws only without a scale context; PaintOpenGL tests the opposite, so a single path paints the
// body.
void LfoShapeScreen::PaintComponent(juce::Graphics& g)
{
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g);
        DrawBody(canvas);
    }
}

void LfoShapeScreen::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
    }
}

void LfoShapeScreen::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled() && !mReactToMouseWhenDisabled)
        return;
    StartDrag(event.getPosition());
    // Lets the pointer travel beyond the screen edge, as a full-range drag needs 600 pixels.
    event.source.enableUnboundedMouseMovement(true);
}

void LfoShapeScreen::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled() && !mReactToMouseWhenDisabled)
        return;
    Guarded("mouseDrag", [&] { DragTo(event.getPosition().x, event.getPosition().y); });
}

void LfoShapeScreen::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled() && !mReactToMouseWhenDisabled)
        return;
    EndDrag();
    RestoreMousePosition(event);
}

// With both locks released, the next drag has to pass the lock distance again before it edits
// anything.
void LfoShapeScreen::EndDrag()
{
    mHorizontalLock = false;
    mVerticalLock = false;
}

// Nothing changes until the pointer has moved more than kLockDistance on one axis. The crossing
// point then becomes the new reference, so the distance spent on unlocking is not applied to the
// value.
void LfoShapeScreen::DragTo(int x, int y)
{
    const bool horizontalOnEntry = mHorizontalLock;
    if (!mHorizontalLock && !mVerticalLock)
    {
        if (std::abs(x - mLastMouse.x) > kLockDistance)
        {
            mHorizontalLock = true;
            mLastMouse = {x, y};
        }
        else if (std::abs(y - mLastMouse.y) > kLockDistance)
        {
            mVerticalLock = true;
            mLastMouse = {x, y};
        }
        else
            return;
    }
    const int dx = x - mLastMouse.x;
    // Screen y grows downwards; the swapped operands make an upward drag raise the value.
    const int dy = mLastMouse.y - y;
    // The axis is chosen anew at each step, with some hysteresis against flicker: after a
    // horizontal step dx = 3, dy = 4 stays horizontal (3 >= 3), but after a vertical one dx = 3,
    // dy = 2 stays vertical (3 < 4).
    const bool horizontal = std::abs(dx) >= std::abs(dy) + (horizontalOnEntry ? -1 : 2);
    mHorizontalLock = horizontal;
    mVerticalLock = !horizontal;
    // An unbound role is skipped: -1 would address the first parameter.
    const std::int32_t id = RoleId(horizontal ? kSymmetryEdit : kShapeEdit);
    const int delta = horizontal ? dx : dy;
    if (id != -1 && delta != 0)
    {
        const float v = GetParamController(id).GetValue() + static_cast<float>(delta) / kDragPixelsPerUnit;
        if (std::isfinite(v))
            SetValueOf(id, std::clamp(v, 0.0f, 1.0f), true);
    }
    // Each step is relative to the previous one, so movement past a limit is dropped and reversing
    // direction takes effect at once.
    mLastMouse = {x, y};
}
} // namespace JuceVelmoraLib
