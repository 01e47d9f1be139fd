/*
 * Draws an ADSR envelope and lets the user edit it with five draggable points and up to three bend
 * handles, one per curved segment. Parameter changes enter through UpdateViewFromModel,
 * ComputeDisplayValue caches them in mDisplay as pixels, curve amounts or steps, and PlacePoints
 * moves the points. Drags run the other way: PointDragged and CurveChanged turn positions and
 * bends into normalised values and write them with SetParam, between BeginGesture and EndGestures.
 * Both painting routes take their vertices and feedback marker from BuildCurve, which reads the
 * point centres. LayoutChildren must therefore run after each size change, and
 * UpdateAfterChildrenLoading before the bend handles exist.
 */
#include "jucevelmoralib/src/widgets/curves/ADSREnvelope.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Marks an mDisplay entry that has not been computed yet. Readers of the cache test for it before
// using a value as pixels or as a curve amount.
constexpr float kUnset = std::numeric_limits<float>::max();

// Rounds and limits the product to the byte range, so an alpha of 255 with factor 0.35 gives 89.
juce::uint8 ScaledAlpha(juce::uint8 alpha, float factor)
{
    const float a = std::round(float(alpha) * factor);
    return a >= 255.0f ? 255 : static_cast<juce::uint8>(std::max(a, 0.0f));
}

juce::uint8 OpacityAlpha(float opacity)
{
    // The negated comparison also catches NaN, which fails every ordering test and would otherwise
    // reach lround. An opacity of 0.2 becomes 51.
    if (!(opacity > 0.0f))
        return 0;
    return opacity >= 1.0f ? 255 : static_cast<juce::uint8>(std::lround(opacity * 255.0f));
}

// Glow painting needs a BaseLookAndFeel. A component that uses another look and feel gets one
// shared fallback instead.
BaseLookAndFeel& EnvelopeLookAndFeel(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    // Created on first need and never deleted, so it stays valid for components that paint late in
    // the program's shutdown.
    static BaseLookAndFeel* shared = new BaseLookAndFeel("envelopes");
    return *shared;
}

// A steady clock never steps backwards, so the animation time built from differences in DrawBody
// cannot jump when the system time is changed.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Maps 0..1 onto 0..1 along an exponential. With u = 0.5, c = 2 gives about 0.27 and c = -2 about
// 0.73. The amount c must not be zero, since that would divide zero by zero; callers treat zero as
// a straight line.
float Exp(float c, float u)
{
    return std::expm1(c * u) / std::expm1(c);
}
} // namespace

// A name's position in this list is its parameter index, so the order must stay in step with the k
// constants. The three curve names must also stay adjacent, because segment code computes
// kAttackCurve + index.
const std::vector<std::string>& ADSREnvelope::SupportedNames()
{
    static const std::vector<std::string> names {"attack",
                                                 "decay",
                                                 "sustain",
                                                 "release",
                                                 "delay",
                                                 "att_curve",
                                                 "dec_curve",
                                                 "rel_curve",
                                                 "peak",
                                                 "initialPeak",
                                                 "releaseLevel",
                                                 "feedback_current_phase",
                                                 "feedback_phase_position",
                                                 "edited_point",
                                                 "amplitudeStart",
                                                 "feedback_value"};
    return names;
}

// Collects the settings from the element and its predefined style. An unknown feedback type
// throws, while an unknown sustain style silently counts as none.
ADSRSettings ADSREnvelope::ReadSettings(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    const auto number = [&](const char* name, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, fallback, constants, FLT_MAX);
    };
    const auto colour = [&](const char* name, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(name, node, style, context, fallback);
    };
    ADSRSettings s;
    s.mIndex = static_cast<int>(XMLUtils::GetAttributeWithMax("index", node, style, -1.0, constants, DBL_MAX));
    const std::string sustain = XMLUtils::GetOptionalStringAttribute(context, "sustain-style", node, style, "none");
    s.mSustainStyle = sustain == "img" ? 1 : (sustain == "line" ? 2 : 0);
    // The size matters for the line style alone, where it scales the plateau between decay and
    // release in units of one time slot.
    if (s.mSustainStyle == 2)
        s.mSustainSize = number("sustain-size", 1.0f);
    s.mUsingRates = flag("using-rates", false);
    s.mLinearTime = flag("linear-time", true);
    s.mShiftDragEnable = flag("shift-drag-enable", false);
    s.mDrawGlow = flag("draw-glow", true);
    s.mFillBelow = flag("fill-below", true);
    s.mPrettyAlpha = flag("pretty-alpha", false);
    s.mBipolar = flag("bipolar", false);
    s.mLineThickness = number("line-thickness", 4.0f);
    s.mPrettyAlphaAmount = number("pretty-alpha-amount", 0.3f);
    s.mDefaultColour = colour("default-color", s.mDefaultColour);
    s.mHighlightColour = colour("hl-color", s.mHighlightColour);
    // Assigned only when the attribute exists, so that the default held by ADSRSettings survives
    // otherwise.
    if (XMLUtils::FindAttribute("fake-decay-release-curve", node, style) != nullptr)
        s.mFakeDecayReleaseCurve = number("fake-decay-release-curve", 0.0f);
    s.mFakeReleaseCurve = number("fake-release-curve", 0.0f);
    // Has to be read before the point sizes below, whose fallbacks are multiplied by it: a scale
    // of 0.5 gives 12.8 for the feedback point and 32 for the draggable points.
    if (const auto* scale = XMLUtils::FindAttribute("widgets-scale", node, style))
        s.mWidgetsScale = juce::String(scale->value()).getFloatValue();
    s.mAllowCurveEdition = flag("allow-curve-edition", false);
    s.mGridColour = colour("grid-color", s.mGridColour);
    // Both grid counts are kept at 1 or more because the painting code divides the width and
    // height by them.
    s.mHorizontalGrid = std::max(1, static_cast<int>(XMLUtils::GetOptionalAttributeWithMax<std::size_t>(
                                        "horizontal-grid", node, style, 1, constants, 1u << 20)));
    s.mVerticalGrid = std::max(1, static_cast<int>(XMLUtils::GetOptionalAttributeWithMax<std::size_t>(
                                      "vertical-grid", node, style, 1, constants, 1u << 20)));
    s.mSegmentPointColour = colour("seg-pt-color", s.mSegmentPointColour);
    s.mFeedbackColour = colour("feedback-color", s.mFeedbackColour);
    // A negative width stands for a quarter of the component's width, resolved in
    // SetFunctionTracerUniforms.
    s.mFeedbackWidth = number("feedback-width", -1.0f);
    s.mFeedbackPointSize = number("feedback-point-size", 25.6f * s.mWidgetsScale);
    s.mPointSize = number("point-size", 64.0f * s.mWidgetsScale);
    // A type of 0 or more also selects the shader drawing in DrawBody in place of the JUCE path
    // drawing in PaintComponent.
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "feedback-type", node, style, "");
    if (type == "smooth-scanner")
        s.mFeedbackType = 0;
    else if (type == "hard-scanner")
        s.mFeedbackType = 1;
    else if (type == "vertical-bar")
        s.mFeedbackType = 2;
    else if (!type.empty())
        THROW_CEXCEPTION("[ADSR] Unknown feedback type " + type);
    (void)title;
    return s;
}

// Returns a raw pointer that the caller must own. The unique_ptr frees the envelope if
// SetPointAttributes throws.
ADSREnvelope* ADSREnvelope::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const ADSRSettings settings = ReadSettings(node, title, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    auto envelope = std::make_unique<ADSREnvelope>(title, parameters.mGenerator, parameters.mParamIds,
                                                   parameters.mParamNames, settings);
    envelope->SetPointAttributes(node, context);
    return envelope.release();
}

// Binds the parameters, checks that the combination can be shown, registers slots and signals, and
// creates the five points. The bend handles come later, in UpdateAfterChildrenLoading, once the
// colours they need are settled.
ADSREnvelope::ADSREnvelope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
                           const ADSRSettings& settings)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kParamCount, SupportedNames(), paramIds, paramNames),
      mSettings(settings), mClock(SteadySeconds)
{
    // These four define the basic shape, so the envelope refuses to exist without them. The other
    // parameters are optional, and the code asks Has before relying on them.
    for (const int required : {kAttack, kDecay, kSustain, kRelease})
        if (!Has(required))
            THROW_CEXCEPTION(name + ": Missing required parameter " + SupportedNames()[size_t(required)] + ".");
    // Both place the marker inside the current phase, one by level and one by the fraction of the
    // phase passed, so they would compete.
    if (Has(kFeedbackValue) && Has(kFeedbackPosition))
        THROW_CEXCEPTION("(" + name + ") can't use both feedback_value and feedback_phase_position");
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "adsrenvelope_status",
        std::function<void(std::int32_t, std::int32_t)>([this](std::int32_t editor, std::int32_t status) {
            // The slot counts editors from 0 while mIndex counts from 1: editor 0 addresses the
            // envelope with index 1.
            if (mSettings.mIndex == editor + 1)
                SetStatus(status);
        }));
    RegisterSignal<void(double)>("SendLastPtPosition", &mLastPointSignal);
    RegisterSlot<void()>("LastPtPositionAsked", std::function<void()>([this] { SendLastPointPosition(); }));
    RegisterSlot<void(const std::string&)>("SetPointInnerDotColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               const juce::Colour colour = AColour::FromHexString(text);
                                               for (auto& point : mPoints)
                                                   point->SetInnerDot(colour, mPointStyle.mDotSize);
                                           }));
    mDelayUsed = Has(kDelay);
    // The starting amplitude can be edited only together with a delay. Otherwise point 0 is not
    // draggable and serves as the fixed start of the curve.
    mOriginUsed = mDelayUsed && Has(kAmplitudeStart);
    // The width is shared equally by the timed phases, so the longest time of any phase fills a
    // quarter of it with a delay and a third without one.
    mSlots = mDelayUsed ? 4 : 3;
    mSlot = 1.0f / float(mSlots);
    // With every entry unset, the first computation of a parameter always differs from the cache
    // and is reported as a change.
    mDisplay.fill(kUnset);
    // Points 0 to 4 are the origin, the end of the delay, the end of the attack, the end of the
    // decay and the end of the release. mPoints owns them; the component tree only refers to them.
    for (int i = 0; i < 5; ++i)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>());
        addChildComponent(point.get());
        mPoints.push_back(std::move(point));
    }
    for (int i = 2; i <= 4; ++i)
        mPoints[size_t(i)]->setVisible(true);
    mPoints[1]->setVisible(Has(kDelay) || Has(kInitialPeak));
    // Hidden and disabled, yet still laid out, because BuildCurve starts the curve at this point's
    // centre.
    if (!mOriginUsed)
    {
        mPoints[0]->setVisible(false);
        mPoints[0]->setEnabled(false);
    }
    // ComputeDisplayValue reads the phase as an item index, which needs a controller with discrete
    // steps.
    if (Has(kFeedbackPhase) && !GetEntries()[size_t(kFeedbackPhase)].mController->IsDiscrete())
        THROW_CEXCEPTION("[ADSR] Feedback Current Phase must be discrete");
}

// Registers the segment colour slot when it is first asked for by name and leaves other names to
// the base class.
bool ADSREnvelope::CreateSlot(const std::string& name)
{
    if (name != "SetSegmentPointColor")
        return SmartComponent::CreateSlot(name);
    RegisterSlot<void(const std::string&)>(name,
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               const juce::Colour colour = AColour::FromHexString(text);
                                               for (auto& handle : mHandles)
                                                   if (handle != nullptr)
                                                       handle->SetColour(colour);
                                               repaint();
                                           }));
    return true;
}

ADSREnvelope::~ADSREnvelope()
{
    // An edit still open, for instance when the envelope is destroyed during a drag, is closed
    // while the controllers can still be reached through the entries.
    EndGestures();
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& handle : mHandles)
        if (handle != nullptr)
            removeChildComponent(handle.get());
}

// Accepts any index, including the -1 used in the drag tables for "no parameter", and is the guard
// to pass before touching an entry's controller.
bool ADSREnvelope::Has(int index) const
{
    const auto& entries = GetEntries();
    return index >= 0 && size_t(index) < entries.size() && entries[size_t(index)].mController != nullptr;
}

float ADSREnvelope::Normalised(int index) const
{
    if (!Has(index))
        return 0.0f;
    const float value = GetEntries()[size_t(index)].mController->GetValue();
    // NaN is tested separately because std::clamp would pass it through.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

MappingTools::PotardMapper ADSREnvelope::Mapper(int index) const
{
    return Has(index) ? GetEntries()[size_t(index)].mController->GetMapper() : MappingTools::PotardMapper();
}

// Converts a normalised value to the parameter's own unit. A result that is not finite becomes 0
// so that it cannot reach the geometry.
float ADSREnvelope::Plain(int index, float normalised) const
{
    const float plain = Mapper(index).NormalizedToMapped(std::clamp(normalised, 0.0f, 1.0f));
    return std::isfinite(plain) ? plain : 0.0f;
}

// Writes a limited value to the controller and emits the change signal whatever notify says.
// Unbound parameters and values that are not finite are dropped without a signal.
void ADSREnvelope::SetParam(int index, float value, bool notify)
{
    if (!Has(index) || !std::isfinite(value))
        return;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    GetEntries()[size_t(index)].mController->SetValue(clamped, notify);
    EmitParameterValueChangedWithParamId(GetEntries()[size_t(index)].mParamId, clamped);
}

// Opens an edit at most once per parameter. The set remembers what is open, so each BeginEdit is
// matched by one EndEdit in EndGestures.
void ADSREnvelope::BeginGesture(int index)
{
    if (!Has(index) || mOpenGestures.count(index) != 0)
        return;
    GetEntries()[size_t(index)].mController->BeginEdit();
    mOpenGestures.insert(index);
}

void ADSREnvelope::EndGestures()
{
    // The set is emptied before the first EndEdit, so code reached from that call sees no open
    // gestures and cannot end one twice. The explicit clear is needed because a moved-from set has
    // no specified content.
    const std::set<int> open = std::move(mOpenGestures);
    mOpenGestures.clear();
    for (const int index : open)
        if (Has(index))
            GetEntries()[size_t(index)].mController->EndEdit();
}

float ADSREnvelope::Zoom() const
{
    return GetScaleFactor();
}

// Turns the parameter's current value into what the drawing needs and caches it. Returns true if
// the cached value changed; moving the points is left to PlacePoints.
bool ADSREnvelope::ComputeDisplayValue(int index)
{
    if (index < 0 || index >= kParamCount || !Has(index))
        return false;
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float n = Normalised(index);
    float value = 0.0f;
    switch (index)
    {
    case kSustain:
    case kPeak:
    case kInitialPeak:
    case kReleaseLevel:
    case kAmplitudeStart:
    case kFeedbackValue:
    {
        // The result is a height above the bottom edge. With h = 200 and points 20 high, the plain
        // range is 0 to 190, and the bipolar range is 10 to 190, which keeps the whole point
        // inside. PointDragged inverts this formula, so both must change together.
        const float s = float(mPoints[0]->getHeight());
        const float a = mSettings.mBipolar ? s : s / 2.0f;
        const float b = mSettings.mBipolar ? s / 2.0f : 0.0f;
        value = n * (h - a) + b;
        break;
    }
    case kAttackCurve:
    case kDecayCurve:
    case kReleaseCurve:
    {
        const MappingTools::PotardMapper mapper = Mapper(index);
        value = Plain(index, mapper.IsReversed() ? 1.0f - n : n);
        // Tiny amounts become exactly zero, since the drawing compares with 0 to choose a straight
        // line and Exp cannot take a zero amount.
        if (std::abs(value) < 0.00001f)
            value = 0.0f;
        break;
    }
    case kFeedbackPhase:
    {
        const int step = GetEntries()[size_t(index)].mController->GetItemIndex();
        // Without a delay, steps after 0 move up by one, so phase numbers mean the same in
        // BuildCurve either way: step 1 becomes 2, the attack.
        value = float(step != 0 && !mDelayUsed ? step + 1 : step);
        break;
    }
    case kFeedbackPosition: value = n; break;
    case kEditedPoint: value = 0.0f; break;
    default:
    {
        // Times become widths as a share of the longest time. With linear time, a value of 2 out
        // of 8, three slots and 600 free pixels gives 2 / 24 * 600 = 50. When rates are used the
        // value is inverted first, so the same 2 gives 6 / 24 * 600 = 150.
        const float p = Plain(index, n);
        const float m = Plain(index, 1.0f);
        float e = mSettings.mLinearTime ? p : n;
        if (mSettings.mUsingRates)
            e = mSettings.mLinearTime ? m - p : 1.0f - n;
        const float g = mSettings.mLinearTime ? m : 1.0f;
        const float divisor = g * float(mSlots);
        value = divisor != 0.0f ? e / divisor * (w - mSustainLength) : 0.0f;
        break;
    }
    }
    if (!std::isfinite(value))
        value = 0.0f;
    const bool changed = value != mDisplay[size_t(index)];
    mDisplay[size_t(index)] = value;
    return changed;
}

// Moves the points that depend on one parameter, using the cached display values. Heights count
// from the bottom, so they are subtracted from h to get a y.
void ADSREnvelope::PlacePoints(int index)
{
    const int h = getHeight();
    // During the first layout, parameters with higher indexes are still unset and count as 0 here.
    // The delay is handled after attack, decay and release, and its cascade then places those
    // points again.
    const auto display = [this](int i) {
        const float v = mDisplay[size_t(i)];
        return v == kUnset ? 0 : static_cast<int>(v);
    };
    const auto cx = [this](int i) { return mPoints[size_t(i)]->GetCentre().x; };
    switch (index)
    {
    case kSustain: mPoints[3]->SetCentreY(h - display(kSustain)); break;
    case kPeak: mPoints[2]->SetCentreY(h - display(kPeak)); break;
    case kInitialPeak: mPoints[1]->SetCentreY(h - display(kInitialPeak)); break;
    case kReleaseLevel:
        mPoints[4]->SetCentreY(h - display(kReleaseLevel));
        // With no starting amplitude to edit, the curve begins at the level where the release
        // ends.
        if (!mOriginUsed)
            mPoints[0]->SetCentreY(h - display(kReleaseLevel));
        break;
    // Each time is an offset from the previous point, so the cases fall through: moving one point
    // shifts every later one. The order of the cases is the order along the time axis and must be
    // kept.
    case kAmplitudeStart: mPoints[0]->SetCentreY(h - display(kAmplitudeStart)); [[fallthrough]];
    case kDelay: mPoints[1]->SetCentreX(display(kDelay)); [[fallthrough]];
    case kAttack:
        mPoints[2]->SetCentreX(cx(1) + display(kAttack));
        LayoutSegment(0);
        [[fallthrough]];
    case kDecay:
        mPoints[3]->SetCentreX(cx(2) + display(kDecay));
        LayoutSegment(1);
        [[fallthrough]];
    case kRelease:
        // The plateau of the line sustain style lies between points 3 and 4, so its length is
        // added to the release offset.
        mPoints[4]->SetCentreX(cx(3) + static_cast<int>(mSustainLength) + display(kRelease));
        LayoutSegment(2);
        break;
    default: break;
    }
    // Level and curve changes do not run through the cascade above, so the handles of the segments
    // touching the changed point are placed again here. The index test leaves out the feedback
    // parameters and the others listed after the release level.
    if (mSettings.mAllowCurveEdition && index <= kReleaseLevel)
    {
        switch (index)
        {
        case kAttack:
        case kPeak:
            LayoutSegment(0);
            LayoutSegment(1);
            break;
        case kDecay:
        case kSustain:
        case kDecayCurve:
            LayoutSegment(1);
            LayoutSegment(2);
            break;
        case kRelease:
        case kReleaseCurve:
        case kReleaseLevel: LayoutSegment(2); break;
        case kDelay:
        case kAttackCurve:
        case kInitialPeak: LayoutSegment(0); break;
        default: break;
        }
    }
    repaint();
}

BendableSegment* ADSREnvelope::GetHandle(int i) const
{
    return i >= 0 && i < 3 ? mHandles[size_t(i)].get() : nullptr;
}

// Puts the bend handle on the curve, halfway in x between the two ends of its segment. Handle 0
// lies between points 1 and 2, handle 1 between 2 and 3, handle 2 between 3 and 4. Does nothing
// when that segment has no handle.
void ADSREnvelope::LayoutSegment(int index)
{
    BendableSegment* handle = GetHandle(index);
    if (handle == nullptr)
        return;
    const float curve = mDisplay[size_t(kAttackCurve + index)];
    handle->SetCurve(curve == kUnset ? 0.0f : curve);
    const juce::Point<int> a = mPoints[size_t(index + 1)]->GetCentre();
    const juce::Point<int> b = mPoints[size_t(index + 2)]->GetCentre();
    const int mid = (a.x + b.x) / 2;
    const float y = WrapperLib::InterpolateCurve(float(a.x), float(a.y), float(b.x), float(b.y), float(mid),
                                                 handle->GetCurve());
    // If the interpolation yields no finite height, the handle goes halfway between the two end
    // heights.
    handle->setCentrePosition(mid, std::isfinite(y) ? static_cast<int>(y) : (a.y + b.y) / 2);
    handle->StoreBoundsInParent();
}

// Gives the bend of the segment that ends at point j. An unbound curve parameter falls back to the
// fake amounts from the settings, where a release amount of 0 means "use the shared decay and
// release one". The delay segment is always straight.
float ADSREnvelope::SegmentCurve(int j) const
{
    const auto bound = [this](int index) { return Has(index) && mDisplay[size_t(index)] != kUnset; };
    switch (j)
    {
    case 2: return bound(kAttackCurve) ? mDisplay[kAttackCurve] : 0.0f;
    case 3: return bound(kDecayCurve) ? mDisplay[kDecayCurve] : mSettings.mFakeDecayReleaseCurve;
    case 4:
        if (bound(kReleaseCurve))
            return mDisplay[kReleaseCurve];
        return mSettings.mFakeReleaseCurve != 0.0f ? mSettings.mFakeReleaseCurve : mSettings.mFakeDecayReleaseCurve;
    default: return 0.0f;
    }
}

// Produces the vertices from point 0 to point 4 and the feedback marker. Curved segments are
// sampled once per pixel, straight ones need just their end vertex. The curve is never empty,
// which lets the callers use its first vertex unchecked.
void ADSREnvelope::BuildCurve(std::vector<juce::Point<float>>& curve, juce::Point<float>& marker,
                              bool& markerShown) const
{
    curve.clear();
    const float h = float(getHeight());
    const auto centre = [this](int i) { return mPoints[size_t(i)]->GetCentre().toFloat(); };
    const float phaseValue = mDisplay[kFeedbackPhase];
    // Phases are 1 delay, 2 attack, 3 decay, 4 sustain and 5 release; 0 and values beyond 5 hide
    // the marker. For 0 the marker still receives the origin, because the shader reads its x
    // regardless.
    const int p = phaseValue == kUnset || !Has(kFeedbackPhase) ? 0 : static_cast<int>(phaseValue);
    markerShown = p >= 1 && p <= 5;
    marker = p == 0 ? centre(0) : juce::Point<float>();
    // The end point of the active segment. Sustain has no segment of its own, so phase 5, the
    // release, maps to point 4, while phase 4 is handled separately below.
    const int x = p <= 3 ? p : p - 1;
    const bool lineSustain = mSettings.mSustainStyle == 2;
    const bool valueBound = Has(kFeedbackValue);
    const float target = h - (mDisplay[kFeedbackValue] == kUnset ? 0.0f : mDisplay[kFeedbackValue]);
    bool crossed = false;
    curve.push_back(centre(0));
    for (int j = 1; j <= 4; ++j)
    {
        const juce::Point<float> end = centre(j);
        const float c = SegmentCurve(j);
        // The extra vertex draws the flat plateau and becomes the start of the release segment
        // through curve.back().
        if (j == 4 && lineSustain)
            curve.push_back({centre(3).x + mSustainLength, centre(3).y});
        const juce::Point<float> start = curve.back();
        // The width test also keeps the sampling below from dividing by zero when two points share
        // the same x.
        if (c == 0.0f || end.x - start.x <= 0.0f)
        {
            curve.push_back(end);
            continue;
        }
        const int n = static_cast<int>(end.x - start.x);
        const float low = std::min(start.y, end.y);
        const float high = std::max(start.y, end.y);
        // Limiting the level to the segment's own range keeps the marker on the segment even if
        // the reported value lies above or below it.
        const float limited = std::clamp(target, low, high);
        for (int k = 1; k <= n; ++k)
        {
            const juce::Point<float> sample(start.x + float(k),
                                            start.y + (end.y - start.y) * Exp(c, float(k) / (end.x - start.x)));
            if (markerShown && j == x && valueBound && curve.size() > 0)
            {
                const float before = limited - curve.back().y;
                const float after = limited - sample.y;
                // A sign change between two neighbouring samples means the curve passed the level
                // there. A difference of exactly 0 covers a level equal to the start of the
                // segment.
                if ((before < 0.0f) != (after < 0.0f) || before == 0.0f)
                {
                    marker.x = sample.x;
                    crossed = true;
                }
            }
            curve.push_back(sample);
        }
    }
    if (!markerShown)
        return;
    if (p == 4)
    {
        marker = centre(3);
        return;
    }
    const int s = x - 1;
    const juce::Point<float> ps = centre(std::max(s, 0));
    const juce::Point<float> pe = centre(x);
    // The release starts after the plateau, so its marker is shifted by the plateau length and
    // moves over a correspondingly shorter width.
    const float inset = x == 4 && lineSustain ? mSustainLength : 0.0f;
    const float dx = pe.x - ps.x - inset;
    const float dy = pe.y - ps.y;
    const float f = SegmentCurve(x);
    if (!valueBound)
    {
        const float q = mDisplay[kFeedbackPosition] == kUnset ? 0.0f : mDisplay[kFeedbackPosition];
        // The position is a fraction of the segment's width, and the height follows the same
        // exponential as the drawn curve, so the marker stays on the line.
        marker = {ps.x + inset + dx * q, f != 0.0f ? ps.y + Exp(f, q) * dy : ps.y + dy * q};
    }
    else
    {
        const float limited = std::clamp(target, std::min(ps.y, pe.y), std::max(ps.y, pe.y));
        marker.y = limited;
        // A straight segment is solved directly: from (100, 200) to (200, 100), a level at y = 150
        // gives x = 150. A flat one has no unique answer and uses its end.
        if (f == 0.0f)
            marker.x = dy != 0.0f ? (limited - ps.y) / dy * dx + ps.x + inset : pe.x;
        else if (!crossed)
            marker.x = pe.x;
    }
}

// The status picks the strength: 1 is the foreground at about 30 percent, 2 the highlight colour
// at 60 percent, 3 the full foreground. A transparent disable colour counts as not set.
juce::Colour ADSREnvelope::CurveColour() const
{
    if (!isEnabled() && mDisableColour.getAlpha() != 0)
        return mDisableColour;
    const juce::Colour foreground = Foreground().GetColour();
    switch (mStatus)
    {
    case 0: return mSettings.mDefaultColour;
    case 1: return foreground.withAlpha(static_cast<juce::uint8>(76));
    case 2: return mSettings.mHighlightColour.withAlpha(static_cast<juce::uint8>(153));
    default: return foreground;
    }
}

juce::Colour ADSREnvelope::GridLineColour(int i) const
{
    const juce::Colour c = mSettings.mGridColour;
    const int n = mSettings.mHorizontalGrid;
    float factor = 1.0f;
    if (n == 12)
        factor = i % 3 != 0 ? 0.35f : 1.0f;
    else if (n == 16)
        factor = i % 4 != 0 ? 0.35f : 1.0f;
    else if (n == 32)
        factor = i % 4 != 0 ? 0.35f : (i % 8 != 0 ? 0.675f : 1.0f);
    else if (n >= 12)
        factor = i % 8 != 0 ? 0.35f : 1.0f;
    return c.withAlpha(ScaledAlpha(c.getAlpha(), factor));
}

void ADSREnvelope::PaintComponent(juce::Graphics& g)
{
    // When a feedback type is set and a scale context exists, nothing is painted here, because
    // PaintOpenGL draws the whole picture.
    if (mSettings.mFeedbackType >= 0)
    {
        // Without a context the canvas draws the OpenGL picture in software.
        if (FindScaleContext() == nullptr)
        {
            GraphicsCanvas canvas(g, getLocalBounds().toFloat());
            DrawBody(canvas);
        }
        return;
    }
    SmartComponent::PaintComponent(g);
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    const int n = mSettings.mHorizontalGrid;
    const int m = mSettings.mVerticalGrid;
    for (int i = 0; i <= n; ++i)
    {
        g.setColour(GridLineColour(i));
        g.drawRect(juce::Rectangle<float>(float(i) * (w - 2.0f) / float(n) + 1.0f, 1.0f, 2.0f, h - 2.0f), 1.0f);
    }
    g.setColour(mSettings.mGridColour.withAlpha(ScaledAlpha(mSettings.mGridColour.getAlpha(), 0.35f)));
    // Starts at 1 and stops before m, so rows are drawn inside the area but not on its top and
    // bottom edges.
    for (int j = 1; j < m; ++j)
        g.drawRect(juce::Rectangle<float>(1.0f, float(j) * (h - 2.0f) / float(m) + 1.0f, w - 2.0f, 2.0f), 1.0f);

    std::vector<juce::Point<float>> curve;
    juce::Point<float> marker;
    bool markerShown = false;
    BuildCurve(curve, marker, markerShown);
    juce::Path line;
    line.startNewSubPath(curve.front());
    for (size_t i = 1; i < curve.size(); ++i)
        line.lineTo(curve[i]);
    const juce::Colour colour = CurveColour();
    if (mSettings.mFillBelow && mStatus >= 1)
    {
        juce::Path area(line);
        // Closes the outline straight down from the last point and back along the bottom edge. A
        // copy of the path is used so that the stroked line does not get these edges.
        area.lineTo(float(mPoints[4]->GetCentre().x), h);
        area.lineTo(0.0f, h);
        area.closeSubPath();
        const juce::Colour base = mStatus == 2 ? mSettings.mHighlightColour : Foreground().GetColour();
        // The configured amount replaces the status values of 0.1 and 0.2 when pretty alpha is on,
        // and the fill then fades out at 90 percent of the height.
        const float a = mSettings.mPrettyAlpha ? mSettings.mPrettyAlphaAmount : (mStatus == 3 ? 0.1f : 0.2f);
        const juce::Colour fill = base.withAlpha(OpacityAlpha(a));
        if (mSettings.mPrettyAlpha)
            g.setGradientFill(juce::ColourGradient(fill, 0.0f, 0.0f, fill.withAlpha(0.0f), 0.0f, 0.9f * h, false));
        else
            g.setColour(fill);
        g.fillPath(area);
    }
    // Line, glow and marker sizes grow with the height relative to the one recorded at loading.
    // Before that height is known the factor is 1.
    const float r = mReferenceHeight > 0 ? h / float(mReferenceHeight) : 1.0f;
    if (mStatus == 3 && mSettings.mDrawGlow)
        EnvelopeLookAndFeel(*this).StrokePathWithShadow(g, line, r * mSettings.mLineThickness, r * 32.0f, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(line, juce::PathStrokeType(r * mSettings.mLineThickness, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    }
    if (markerShown)
    {
        juce::Colour dot = mStatus == 2 ? mSettings.mHighlightColour : Foreground().GetColour();
        if (mStatus != 3)
            dot = dot.withAlpha(ScaledAlpha(dot.getAlpha(), 0.4f));
        const float d = r * mSettings.mFeedbackPointSize;
        g.setColour(dot);
        g.fillEllipse(marker.x - d / 2.0f, marker.y - d / 2.0f, d, d);
    }
}

// Flattens the curve into x, y pairs for the shader strip. Heights are flipped to count from the
// bottom, and x moves right by half the line thickness.
void ADSREnvelope::BuildGLCurve()
{
    std::vector<juce::Point<float>> curve;
    bool markerShown = false;
    BuildCurve(curve, mMarker, markerShown);
    const float half = Zoom() * mSettings.mLineThickness * 0.5f;
    const float h = float(getHeight());
    mVertices.clear();
    for (const juce::Point<float>& vertex : curve)
    {
        mVertices.push_back(vertex.x + half);
        mVertices.push_back(h - vertex.y);
    }
    // Counts the curve's own vertices. The zeros appended next lengthen the buffer without being
    // part of this count.
    mVertexCount = static_cast<int>(curve.size());
    mVertices.insert(mVertices.end(), 128, 0.0f);
    mGeometryDirty = false;
}

// Runs as the strip's uniform callback and reads the marker and time prepared by DrawBody, so it
// depends on BuildGLCurve having run.
void ADSREnvelope::SetFunctionTracerUniforms(IUniformSink& sink) const
{
    const float zoom = Zoom();
    sink.SetFloat("time", mTime);
    sink.SetInt("looped", 0);
    sink.SetFloat("thickness", zoom * mSettings.mLineThickness);
    sink.SetFloat("glow_size", mSettings.mDrawGlow ? zoom * 6.0f : 0.0f);
    sink.SetInt("fill_under_curve", 1);
    sink.SetInt("alpha_fill", 1);
    sink.SetInt("bipolar", 0);
    const bool disabled = !isEnabled() && mDisableColour.getAlpha() != 0;
    sink.SetColour("color", disabled ? mDisableColour : Foreground().GetColour());
    sink.SetInt("curve_feedback", 1);
    sink.SetInt("fill_feedback", 1);
    sink.SetFloat("feedback_width",
                  mSettings.mFeedbackWidth < 0.0f ? float(getWidth()) * 0.25f : zoom * mSettings.mFeedbackWidth);
    // Both ends are given the same x, so the feedback is described by a single position.
    sink.SetFloat("feedback_x0", mMarker.x);
    sink.SetFloat("feedback_x1", mMarker.x);
    sink.SetColour("feedback_color", mSettings.mFeedbackColour);
    sink.SetInt("feedback_type", std::max(mSettings.mFeedbackType, 0));
    sink.SetInt("stereo", 0);
    sink.SetFloat("margin_bottom", 1.0f);
}

// Draws background, grid and curve through the canvas interface, which lets the software and the
// OpenGL route share one picture.
void ADSREnvelope::DrawBody(ICanvas& canvas)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    // Vertices are rebuilt here, at drawing time, so several parameter changes between two frames
    // cost one rebuild. Code that moves a point must set the flag, or the old curve stays.
    if (mGeometryDirty)
        BuildGLCurve();
    canvas.SetProjection(w, h);
    canvas.FillRectangle({0.0f, 0.0f, w, h}, Background().GetColour());
    if (mSettings.mGridColour.getAlpha() != 0)
    {
        const int n = mSettings.mHorizontalGrid;
        for (int i = 0; i <= n; ++i)
            canvas.FillRectangle({float(i) * w / float(n), 0.0f, 2.0f, h}, GridLineColour(i));
        const int m = mSettings.mVerticalGrid;
        const juce::Colour faint = mSettings.mGridColour.withAlpha(
            ScaledAlpha(mSettings.mGridColour.getAlpha(), 0.35f));
        for (int j = 1; j < m; ++j)
            canvas.FillRectangle({0.0f, float(j) * h / float(m), w, 2.0f}, faint);
    }
    const double now = mClock ? mClock() : 0.0;
    // Time advances by the difference since the previous drawing, so it depends on elapsed time
    // and not on the number of frames.
    mTime += static_cast<float>(now - mPreviousClock);
    mPreviousClock = now;
    ShaderStrip strip;
    strip.mTheme = "common/FunctionTracer";
    // The strip borrows the vertex buffer and its callback captures this, so mVertices must not
    // change until the strip has been drawn.
    strip.mVertices = mVertices.data();
    strip.mVertexCount = mVertexCount;
    // Leaves room for the wider of glow and line, rounded up to whole pixels. At zoom 2 the glow
    // alone asks for 12.
    strip.mOverlap = std::ceil(std::max(mSettings.mDrawGlow ? Zoom() * 6.0f : 0.0f, Zoom() * mSettings.mLineThickness));
    strip.mUniforms = [this](IUniformSink& sink) { SetFunctionTracerUniforms(sink); };
    canvas.DrawShaderStrip(strip);
}

void ADSREnvelope::PaintOpenGL()
{
    if (mSettings.mFeedbackType < 0)
        return;
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
    }
}

// Recomputes everything that depends on the size. Plateau length and point size have to be set
// first, because ComputeDisplayValue uses both when it converts values to pixels.
void ADSREnvelope::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float w = float(getWidth());
    const float h = float(getHeight());
    mSustainLength = mSettings.mSustainStyle == 2 ? w * mSettings.mSustainSize * mSlot : 0.0f;
    const float c = Zoom() * mSettings.mPointSize;
    const int s = std::max(static_cast<int>(c), 0);
    for (auto& point : mPoints)
        point->setSize(s, s);
    for (int index = 0; index < kParamCount; ++index)
    {
        if (Has(index))
            ComputeDisplayValue(index);
        else if (index == kPeak)
            mDisplay[size_t(index)] = h - c / 2.0f;
        else
            mDisplay[size_t(index)] = mSettings.mBipolar ? h / 2.0f : 0.0f;
        PlacePoints(index);
    }
    mPoints[0]->SetCentreX(0);
    mGeometryDirty = true;
    repaint();
}

// Refreshes the entries bound to the changed id. The loop does not stop at the first match, so an
// id bound to two entries updates both. The id -1 is never matched.
void ADSREnvelope::UpdateViewFromModel(std::int32_t paramId)
{
    const auto& entries = GetEntries();
    for (int index = 0; index < kParamCount && size_t(index) < entries.size(); ++index)
        if (entries[size_t(index)].mParamId == paramId && paramId != -1 && ComputeDisplayValue(index))
            PlacePoints(index);
    mGeometryDirty = true;
    repaint();
    RepaintOpenGL();
}

// Points and handles can be seen and used only in status 3; the other statuses leave the bare
// curve. This also replaces the initial visibility chosen in the constructor.
void ADSREnvelope::ShowPointsForStatus()
{
    const bool active = mStatus == 3;
    for (int i = 0; i < 5; ++i)
    {
        bool shown = active;
        if (i == 0 && !mOriginUsed)
            shown = false;
        if (i == 1 && !mDelayUsed)
            shown = false;
        mPoints[size_t(i)]->setVisible(shown);
        mPoints[size_t(i)]->setEnabled(shown);
    }
    for (auto& handle : mHandles)
        if (handle != nullptr)
        {
            handle->setVisible(active);
            handle->setEnabled(active);
        }
}

// Completes the setup: styles the points, creates the handles, records the reference height and
// makes the envelope active. The layout comes last so that the new handles are placed too.
void ADSREnvelope::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (auto& point : mPoints)
        point->ApplyPointStyle(mPointStyle);
    if (mSettings.mSustainStyle == 1)
    {
        // The image is switched on in a copy of the style, so that of the five points just the
        // sustain point shows it.
        PointStyle style = mPointStyle;
        style.mShowImage = true;
        mPoints[3]->ApplyPointStyle(style);
    }
    if (mSettings.mAllowCurveEdition)
    {
        if (mSettings.mSegmentPointColour.getARGB() == kUnsetColour)
            mSettings.mSegmentPointColour = mPointStyle.mColour;
        for (int index = kAttackCurve; index <= kReleaseCurve; ++index)
        {
            // A segment without a bound curve parameter gets no handle, as there would be nothing
            // to write its bend to.
            if (!Has(index))
                continue;
            const int i = index - kAttackCurve;
            auto handle = std::make_unique<BendableSegment>(GetNameUtf8() + " Segments " + std::to_string(i), this, i);
            handle->setSize(50, 50);
            handle->SetColour(mSettings.mSegmentPointColour);
            handle->SetArrowsOnlyOnHover(true);
            addAndMakeVisible(handle.get());
            mHandles[size_t(i)] = std::move(handle);
        }
    }
    mOpenGLRendered = mSettings.mFeedbackType >= 0;
    mReferenceHeight = getHeight();
    mStatus = 3;
    toFront(false);
    SendLastPointPosition();
    ShowPointsForStatus();
    repaint();
    LayoutChildren();
}

// Changes the display status and the stacking order: status 0 goes behind its siblings, any other
// comes to the front.
void ADSREnvelope::SetStatus(int status)
{
    mStatus = status;
    if (status == 0)
        toBack();
    else
        toFront(false);
    // Has to follow the assignment of mStatus, because SendLastPointPosition checks it and stays
    // silent in statuses 0 and 1.
    if (status == 3)
        SendLastPointPosition();
    ShowPointsForStatus();
    repaint();
}

// Claims the mouse only over a visible point or handle of the active envelope. Everywhere else the
// event goes to whatever lies behind, which keeps stacked envelopes and their background
// reachable.
bool ADSREnvelope::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (const auto& point : mPoints)
        if (point->isVisible() && point->getBounds().contains(x, y))
            return true;
    if (mSettings.mAllowCurveEdition)
        for (const auto& handle : mHandles)
            if (handle != nullptr && handle->isVisible() && handle->getBounds().contains(x, y))
                return true;
    return false;
}

// Reports the right edge of the release point as a fraction of the parent's width: a point at x
// 280, 20 wide, in a parent of 600 gives 0.5. If no such fraction can be formed, 0.3 is sent.
void ADSREnvelope::SendLastPointPosition()
{
    if ((mStatus != 2 && mStatus != 3) || !isVisible())
        return;
    double value = 0.3;
    const DraggablePoint& last = *mPoints[4];
    if (last.getX() > 0 && getParentComponent() != nullptr && getParentComponent()->getWidth() > 0)
        value = double(last.getX() + last.getWidth()) / double(getParentComponent()->getWidth());
    mLastPointSignal(value);
}

// Same fraction as SendLastPointPosition, but returned to the caller, with 0 when the envelope is
// not shown or has no usable position.
float ADSREnvelope::GetLastPointPosition()
{
    if ((mStatus != 2 && mStatus != 3) || !isVisible())
        return 0.0f;
    const DraggablePoint& last = *mPoints[4];
    if (last.getX() > 0 && getParentComponent() != nullptr && getParentComponent()->getWidth() > 0)
        return float(last.getX() + last.getWidth()) / float(getParentComponent()->getWidth());
    return 0.0f;
}

DraggablePoint* ADSREnvelope::GetDraggedPoint(int index)
{
    return index >= 1 && index <= 4 ? mPoints[size_t(index)].get() : nullptr;
}

// Limits the x of a dragged point. Normally it stays between the previous point and the right
// edge, and later points move along. With shift the next point stays put, so the phases on both
// sides must still fit.
int ADSREnvelope::ComputeDragX(int k, int x, bool shift) const
{
    const int w = getWidth();
    const auto cx = [this](int i) { return mPoints[size_t(i)]->GetCentre().x; };
    const int upper = shift && k <= 3 ? cx(k + 1) : w;
    const int lower = k == 0 ? 0 : cx(k - 1);
    // Written without std::clamp because the lower bound can exceed the upper one, which clamp
    // does not permit. The upper bound wins in that case.
    x = x >= upper ? upper : std::max(x, lower);
    if (!shift)
        return x;
    const int m = static_cast<int>((float(w) - mSustainLength) * mSlot);
    int lo = 0;
    int hi = 0;
    switch (k)
    {
    // Neither neighbouring phase may exceed one slot of m pixels. With points 1 and 3 at 100 and
    // 300 and m = 150, point 2 may move from 150 to 250.
    case 1:
        lo = cx(2) - m;
        hi = m;
        break;
    case 2:
        lo = cx(3) - m;
        hi = cx(1) + m;
        break;
    case 3:
        lo = cx(4) - m;
        hi = cx(2) + m;
        break;
    case 4:
        lo = cx(3);
        hi = cx(3) + m;
        break;
    default: break;
    }
    lo = std::clamp(lo, 0, w);
    hi = std::clamp(hi, 0, w);
    return x >= hi ? hi : std::max(x, lo);
}

// Reports which point was pressed and opens edits for the parameters a drag may write, so that the
// whole drag forms one gesture per parameter.
void ADSREnvelope::PointMouseDown(DraggablePoint&, int k, juce::Point<int>, const juce::MouseEvent&)
{
    if (k == 0 && !mOriginUsed)
        return;
    // The pressed point is reported only to an editor that has somewhere to write it.
    if (Has(kEditedPoint))
    {
        SetParam(kEditedPoint, float(mOriginUsed ? k : k - 1) * mSlot, false);
        EmitDiscreteParameterValueChanged(mOriginUsed ? k : k - 1);
    }
    // Drag times are measured from the previous point. Its x is taken once at the press and stays
    // the reference until the next press.
    mAnchor = k == 0 ? 0 : mPoints[size_t(k - 1)]->GetCentre().x;
    // Parameters by point number: the time that ends at the point, its level, and the time after
    // it that shift dragging also changes. An entry of -1 means none and is ignored by
    // BeginGesture.
    static const int kTime[5] = {-1, kDelay, kAttack, kDecay, kRelease};
    static const int kLevel[5] = {kAmplitudeStart, kInitialPeak, kPeak, kSustain, kReleaseLevel};
    static const int kShifted[5] = {-1, kAttack, kDecay, kRelease, -1};
    BeginGesture(kTime[k]);
    BeginGesture(kLevel[k]);
    if (mSettings.mShiftDragEnable)
        BeginGesture(kShifted[k]);
}

void ADSREnvelope::PointMouseUp(DraggablePoint&, int k, juce::Point<int>, const juce::MouseEvent& e)
{
    EndGestures();
    if (k > 0)
        NotifyListeners([this, &e](DeclarativeUI::ISmartComponentListener& listener) { listener.onMouseUp(this, e); });
}

// Converts the pointer position to normalised time and level values and writes them. It undoes the
// conversions of ComputeDisplayValue, so a change to one side must be mirrored in the other.
void ADSREnvelope::PointDragged(DraggablePoint& point, int k, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (k == 0 && !mOriginUsed)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const bool shift = mSettings.mShiftDragEnable && e.mods.isShiftDown();
    const int x = ComputeDragX(k, position.x, shift);
    const float d = k == 4 && mSettings.mSustainStyle == 2 ? mSustainLength : 0.0f;
    const float span = (float(w) - mSustainLength) * mSlot;
    const auto limit01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // The time is a share of one slot: with a span of 200, an anchor at 100 and x = 150 it is
    // 0.25. A span of zero or less yields 0 instead of a division.
    float t = span > 0.0f ? limit01((float(x - mAnchor) - d) / span) : 0.0f;
    const int next = k < 4 ? mPoints[size_t(k + 1)]->GetCentre().x : w;
    float t2 = span > 0.0f ? limit01((float(next - x) - d) / span) : 0.0f;
    // Uses the time as a length, so it has to come before the inversion for rates.
    SetLastMouseDrag(static_cast<int>(float(w) * 0.25f * t) + (k == 0 ? 0 : mPoints[size_t(k - 1)]->GetCentre().x), k,
                     e);
    if (mSettings.mUsingRates)
    {
        t = 1.0f - t;
        t2 = 1.0f - t2;
    }
    const float s = float(point.getHeight());
    const float u = mSettings.mBipolar ? s / 2.0f : 0.0f;
    const float q = mSettings.mBipolar ? s : s / 2.0f;
    // Inverts the level formula: with h = 200 and a plain point 20 high, y = 105 gives 95 / 190 =
    // 0.5.
    const float level = float(h) - q > 0.0f ? limit01((float(h - position.y) - u) / (float(h) - q)) : 0.0f;
    static const int kTime[5] = {-1, kDelay, kAttack, kDecay, kRelease};
    static const int kLevel[5] = {kAmplitudeStart, kInitialPeak, kPeak, kSustain, kReleaseLevel};
    static const int kShifted[5] = {-1, kAttack, kDecay, kRelease, -1};
    // With linear time the share refers to the parameter's longest time, not to its normalised
    // range. A share of 0.25 of a longest time of 8 is 2, which the mapper then converts to a
    // normalised value.
    const auto normalised = [this](int index, float value) {
        if (!mSettings.mLinearTime || index < 0)
            return value;
        const MappingTools::PotardMapper mapper = Mapper(index);
        return mapper.ValueToNormalized(value * Plain(index, 1.0f));
    };
    // Shift dragging gives the following phase the width left up to the next point, so one phase
    // grows by what the other loses.
    if (shift && kShifted[k] >= 0)
        SetParam(kShifted[k], normalised(kShifted[k], t2), false);
    if (kTime[k] >= 0)
        SetParam(kTime[k], normalised(kTime[k], t), !shift);
    SetParam(kLevel[k], level, true);
    if (shift)
    {
        // The time writes above passed notify as false, so their display values are recomputed
        // here. Only the dragged point is moved: PlacePoints would cascade and shift the later
        // points as well.
        for (const int index : {kTime[k], kShifted[k]})
            if (index >= 0)
                ComputeDisplayValue(index);
        if (k == 1)
            mPoints[1]->SetCentreX(static_cast<int>(mDisplay[kDelay] == kUnset ? 0.0f : mDisplay[kDelay]));
        else if (k == 2 || k == 3)
            mPoints[size_t(k)]->SetCentreX(mPoints[size_t(k - 1)]->GetCentre().x +
                                           static_cast<int>(mDisplay[size_t(kTime[k])]));
        if (k == 2 || k == 3)
        {
            // Segment k - 2 ends at the dragged point and segment k - 1 starts there, so both
            // handles have to follow.
            LayoutSegment(k - 2);
            if (mSettings.mAllowCurveEdition)
                LayoutSegment(k - 1);
        }
        else if (k == 1 && mSettings.mAllowCurveEdition)
            LayoutSegment(0);
        mGeometryDirty = true;
        repaint();
    }
    NotifyListeners([this, &e](DeclarativeUI::ISmartComponentListener& listener) { listener.onMouseDrag(this, e); });
}

// Gives the y of the point where segment index starts, or the bottom edge for an index outside the
// three segments.
int ADSREnvelope::GetPointY(int index)
{
    return index <= 2 && index >= 0 ? mPoints[size_t(index + 1)]->GetCentre().y : getHeight();
}

// Reads the bend from the handle and writes it to the matching curve parameter, so the handle must
// already hold the new amount.
void ADSREnvelope::CurveChanged(int index)
{
    const BendableSegment* handle = GetHandle(index);
    if (handle == nullptr)
        return;
    const int param = kAttackCurve + index;
    SetParam(param, Mapper(param).ValueToNormalized(handle->GetCurve()), true);
}

// A reset arrives without a mouse press and release of its own here, so it opens and closes a
// complete gesture around the write.
void ADSREnvelope::CurveReset(int index)
{
    BeginGesture(kAttackCurve + index);
    CurveChanged(index);
    EndGestures();
}

void ADSREnvelope::SegmentReset(int, bool) {}

// The first bound curve parameter sets the bend limit for all segments. The absolute value covers
// mappings whose upper end is negative.
float ADSREnvelope::GetMaxCurve()
{
    for (const int index : {kAttackCurve, kDecayCurve, kReleaseCurve})
        if (Has(index))
            return std::abs(Plain(index, 1.0f));
    return 0.95f;
}

// Stores the vertical offset from the press as the reference for the bend and opens the edit that
// SegmentMouseUp closes.
void ADSREnvelope::SegmentMouseDown(BendableSegment& segment, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    segment.SetDragAnchor(static_cast<int>(std::lround(e.position.y - e.mouseDownPosition.y)));
    BeginGesture(kAttackCurve + index);
}

void ADSREnvelope::SegmentDragged(BendableSegment& segment, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // The handle bends first and CurveChanged then reads the result back. Ctrl and the right
    // button select the same alternative mode of Bend.
    segment.Bend(static_cast<int>(std::lround(e.position.y - e.mouseDownPosition.y)),
                 e.mods.isCtrlDown() || e.mods.isRightButtonDown());
    CurveChanged(index);
}

void ADSREnvelope::SegmentMouseUp(BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&)
{
    EndGestures();
}
} // namespace JuceVelmoraLib
