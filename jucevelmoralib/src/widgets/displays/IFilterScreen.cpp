/*
 * Turns parameter values into a drawn response curve and mouse drags into parameter values.
 * Updates and layout only store state and set mCurveDirty; the next DrawBody runs RecomputeCurve,
 * which asks the subclass for levels over mGrid and builds the line, glow and fill shapes.
 * PaintComponent and PaintOpenGL share DrawBody through different canvases. ReadAttributes has to
 * run before layout, which samples the frequency range, and before UpdateAfterChildrenLoading,
 * which uses the cutoff mapping.
 */
#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/GlowBlur.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// The order must match the base role numbers, since RoleId looks up ids by position; a subclass's
// names are appended behind these.
const std::vector<std::string> kBaseRoles = {"Cutoff", "Cutoff_Cont", "Resonance", "Resonance_Cont"};
// Units of normalised value per pixel of drag.
constexpr float kDragPixelsPerUnit = 750.0f;
// Pixels the mouse must exceed before a drag picks its axis, so 16 is the first distance that
// counts.
constexpr int kLockDistance = 15;

std::vector<std::string> AllRoles(const std::vector<std::string>& own)
{
    std::vector<std::string> roles = kBaseRoles;
    roles.insert(roles.end(), own.begin(), own.end());
    return roles;
}
} // namespace

// Needs 0 < minimum < maximum, which ReadAttributes checks. For 20 to 20000 the offset is about
// 1.301 and the span 3, so x = 0.5 maps to about 632 Hz.
LogFrequencyRange LogFrequencyRange::FromBounds(float minimum, float maximum)
{
    LogFrequencyRange range;
    range.mMinimum = minimum;
    range.mMaximum = maximum;
    range.mOffset = std::log10(minimum);
    range.mSpan = std::log10(maximum) - range.mOffset;
    return range;
}

float LogFrequencyRange::NormalizedToFrequency(float x) const
{
    // The clamp removes rounding errors of pow at the two ends.
    return std::clamp(std::pow(10.0f, x * mSpan + mOffset), mMinimum, mMaximum);
}

IFilterScreen::IFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::string>& ownRoles, const std::vector<std::int32_t>& paramIds,
                             const std::vector<std::string>& declaredNames)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, static_cast<int>(kBaseRoleCount + ownRoles.size()),
                                   AllRoles(ownRoles), paramIds, declaredNames)
{
    mOpenGLRendered = true;
    // The continuous parameter's mapping wins over the plain one. The cutoff mapping is left to
    // ReadAttributes, because an attribute can replace it.
    if (RoleId(kResonanceCont) != -1)
        mResonanceMapping = GetParamController(RoleId(kResonanceCont)).GetMapper();
    else if (RoleId(kResonance) != -1)
        mResonanceMapping = GetParamController(RoleId(kResonance)).GetMapper();
    RegisterSlot<void(const std::string&)>("SetAlphaColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mFillColour = AColour::FromHexString(text);
                                               repaint();
                                               RepaintOpenGL();
                                           }));
}

IFilterScreen::~IFilterScreen()
{
    // Comes before the members are destroyed, while the mappings and curve buffers that a
    // parameter update would use still exist.
    DisconnectAll();
}

void IFilterScreen::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    // mGlow is created on the first OpenGL draw with glow, so it may be null here. Only its frame
    // buffers are given up; the object stays.
    if (mGlow != nullptr)
        mGlow->ReleaseFrameBuffers();
}

// Gives -1 for a role beyond the list, the same value that stands for an undeclared parameter, so
// callers test for one value only.
std::int32_t IFilterScreen::RoleId(int role) const
{
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

void IFilterScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };
    const auto number = [&](const char* attribute, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, fallback, constants, FLT_MAX);
    };
    mDrawShadows = flag("draw-shadows", false);
    mDrawGlow = flag("draw-glow", false);
    const float top = number("dB-scale-max", 60.0f);
    const float bottom = number("dB-scale-min", -80.0f);
    // An inverted or empty range is ignored and the previous axis stays.
    SetDbRange(bottom, top);
    mAdaptiveLevelAxis = flag("adaptative-y-axis", false);
    // Read back from the axis and not from the attribute, so a rejected range cannot become the
    // adaptive top.
    if (mAdaptiveLevelAxis)
        mAdaptiveTop = mLevelAxis.GetMax();
    const float maximum = number("freq-max", 20000.0f);
    const float minimum = number("freq-min", 20.0f);
    // The logarithm needs positive bounds and the span must not be 0. The comparisons also fail
    // for NaN; in each of these cases the existing range is kept.
    if (minimum > 0.0f && maximum > minimum && std::isfinite(maximum))
        mFrequencyRange = LogFrequencyRange::FromBounds(minimum, maximum);
    else
        CLOG("gui", LogLevel::Warning, getName(), ": frequency range ", minimum, " to ", maximum, " ignored");
    const bool builtIn = flag("default-cutoff-mapping", false);
    // Without any cutoff parameter there is no controller to take a mapping from, so the built-in
    // 20 to 20000 one is used even if the attribute is off.
    if (builtIn || (RoleId(kCutoffCont) == -1 && RoleId(kCutoff) == -1))
        mCutoffMapping = MappingTools::PotardMapper(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f);
    else
        mCutoffMapping =
            GetParamController(RoleId(kCutoffCont) != -1 ? RoleId(kCutoffCont) : RoleId(kCutoff)).GetMapper();
    mLineThickness = number("line-thickness", 4.0f);
    mFillAlphaAmount = number("pretty-alpha-amount", 0.4f);
    // The unset colour is a marker: DrawBody then fills with the curve's colour.
    mFillColour = AColour::GetOptionalColourAttribute("alpha-color", node, style, context,
                                                      juce::Colour(SmartComponent::kUnsetColour));
}

void IFilterScreen::SetDbRange(float minimum, float maximum)
{
    // The strict comparison also rejects equal bounds and NaN.
    if (minimum < maximum)
        mLevelAxis = MappingTools::PotardMapper(minimum, maximum);
}

std::int32_t IFilterScreen::GetHorizontalDragParamId()
{
    return RoleId(kCutoffCont);
}
std::int32_t IFilterScreen::GetVerticalDragParamId()
{
    return RoleId(kResonanceCont);
}

void IFilterScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Fetches the starting values, which otherwise would arrive only with the first change.
    if (RoleId(kCutoff) != -1)
        UpdateViewFromModel(RoleId(kCutoff));
    if (RoleId(kResonance) != -1)
        UpdateViewFromModel(RoleId(kResonance));
}

void IFilterScreen::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Two samples per pixel: a width of 300 gives 600 points. The index is divided by n, so the
    // last sample lies just short of the upper frequency bound.
    const std::size_t n = static_cast<std::size_t>(std::max(0, 2 * getWidth()));
    mGrid.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        mGrid[i] = mFrequencyRange.NormalizedToFrequency(static_cast<float>(i) / static_cast<float>(n));
    mCurveDirty = true;
    RepaintOpenGL();
}

void IFilterScreen::UpdateViewFromModel(std::int32_t paramId)
{
    // Undeclared roles also have the id -1, so without this check -1 would match the first missing
    // role below.
    if (paramId == -1)
        return;
    const float value = GetParamController(paramId).GetValue();
    if (paramId == RoleId(kCutoff))
    {
        const float v = mCutoffMapping.NormalizedToMapped(value);
        if (v != mCutoff)
        {
            mCutoff = v;
            mCurveDirty = true;
        }
    }
    else if (paramId == RoleId(kResonance))
    {
        const float v = mResonanceMapping.NormalizedToMapped(value);
        if (v != mResonance)
        {
            mResonance = v;
            // Only a resonance change lets the level axis adapt, so sweeping the cutoff does not
            // make the scale jump.
            mAxisNeedsAdapting = true;
            mCurveDirty = true;
        }
    }
    else if (paramId != RoleId(kCutoffCont) && paramId != RoleId(kResonanceCont))
    {
        OnParameterChanged(paramId, mCurveDirty);
    }
    // Also true when an earlier change has not been drawn yet, in which case the repaint is simply
    // requested again.
    if (mCurveDirty)
    {
        repaint();
        RepaintOpenGL();
    }
}

void IFilterScreen::RecomputeCurve()
{
    const std::size_t n = mGrid.size();
    // Starts from 0 dB, so points a subclass does not write have a defined level.
    mValues.assign(n, 0.0f);
    ComputeResponse(mGrid, mValues);
    if (mAdaptiveLevelAxis && mAxisNeedsAdapting && n > 0)
    {
        const float peak = *std::max_element(mValues.begin(), mValues.end());
        // Keeps 3 dB of headroom above the peak: with a configured top of 60, a peak of 70 gives
        // 73 and a peak of 50 gives 60. The comparison uses the configured top, not the current
        // one, so the axis can shrink back.
        const float top = peak + 3.0f > mAdaptiveTop ? peak + 3.0f : mAdaptiveTop;
        SetDbRange(mLevelAxis.GetMin(), top);
    }
    mAxisNeedsAdapting = false;
    const float height = static_cast<float>(getHeight());
    const MappingTools::PotardMapper& axis = mShowPhase ? mPhaseAxis : mLevelAxis;
    mPoints.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float value = mValues[i];
        // y grows upwards here. Values off the axis are put 10 units outside the picture, so the
        // line leaves it instead of running along the edge; NaN counts as too low.
        float y = 0.0f;
        if (std::isnan(value) || value < axis.GetMin())
            y = -10.0f;
        else if (value > axis.GetMax())
            y = height + 10.0f;
        else
            y = axis.ValueToNormalized(value) * height;
        mPoints[i] = {static_cast<float>(i), y};
    }
    // A scale factor of 0 or less would make the line vanish, so it is replaced by 1.
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    // With the default thickness of 4 and scale 1, the line is 4 wide and the glow strip 12.
    OpenGLHelpers::BuildThickLineVertices(mPoints, mLineStrip, scale * mLineThickness);
    if (mDrawGlow)
        OpenGLHelpers::BuildThickLineVertices(mPoints, mGlowStrip, scale * 3.0f * mLineThickness);
    else
        mGlowStrip.clear();
    mFillPolygon.clear();
    for (const auto& point : mPoints)
        mFillPolygon.insert(mFillPolygon.end(), {point.x, point.y});
    // Closes the area under the curve: bottom right, bottom left, then up to the first point.
    if (n > 0)
        mFillPolygon.insert(mFillPolygon.end(),
                            {2.0f * static_cast<float>(getWidth()), 0.0f, 0.0f, 0.0f, 0.0f, mPoints[0].y});
}

// Paints back to front: zero line, fill, glow, curve, shadows. drawGlow lets the caller supply a
// blurred glow; without it a wide translucent strip is drawn.
void IFilterScreen::DrawBody(ICanvas& canvas, const std::function<void()>& drawGlow)
{
    // The curve has two points per pixel at x = 0 .. 2W: the picture spans 2W, or only its lower half would show.
    const float width = 2.0f * static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // Returning before the recomputation leaves mCurveDirty set, so the curve is built once there
    // is an area to draw on.
    if (width < 1.0f || height < 1.0f)
        return;
    if (mCurveDirty || mLineStrip.empty())
    {
        RecomputeCurve();
        mCurveDirty = false;
    }
    canvas.SetProjection(width, height);
    const ADrawable& drawable = GetCurrentDrawable();
    const juce::Colour curve = drawable.Foreground().GetColour();
    const float zero = height * mLevelAxis.ValueToNormalized(0.0f);
    canvas.FillRectangle({0.0f, zero - 1.0f, width, 1.0f}, drawable.Background().GetColour());

    const juce::Colour fill = mFillColour.getARGB() != SmartComponent::kUnsetColour ? mFillColour : curve;
    const float amount = mFillAlphaAmount;
    // Limited before rounding, so the result fits in 8 bits: 0.4 becomes 102.
    const auto topAlpha = static_cast<juce::uint8>(amount >= 1.0f   ? 255
                                                   : amount <= 0.0f ? 0
                                                                    : std::lround(amount * 255.0f));
    // The gradient covers the picture from 15 percent of the height upwards and is strongest at
    // the top; the polygon cuts it to the area under the curve.
    canvas.DrawInsidePolygon(mFillPolygon, [&] {
        canvas.FillGradientQuad(
            {juce::Point<float>(0.0f, height), {width, height}, {width, 0.15f * height}, {0.0f, 0.15f * height}},
            {fill.withAlpha(topAlpha), fill.withAlpha(topAlpha), fill.withAlpha(juce::uint8(0)),
             fill.withAlpha(juce::uint8(0))});
    });
    if (mDrawGlow && !mGlowStrip.empty())
    {
        if (drawGlow)
            drawGlow();
        else
            canvas.FillTriangleStrip(mGlowStrip, curve.withMultipliedAlpha(0.3f));
    }
    canvas.FillTriangleStrip(mLineStrip, curve);
    if (mDrawShadows)
        DrawShadows(canvas, width, height);
}

void IFilterScreen::DrawShadows(ICanvas& canvas, float width, float height)
{
    // Black at the edges fading inwards, twice as deep at the sides as at the bottom and top.
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const float depth = 30.0f * scale;
    // The projection has two units per pixel across but one per pixel down, so at scale 1 the 60
    // units at the sides and the 30 at top and bottom both cover 30 pixels.
    const float side = 2.0f * depth;
    const juce::Colour edge = juce::Colours::black.withAlpha(juce::uint8(153));
    const juce::Colour clear = juce::Colours::black.withAlpha(juce::uint8(0));
    using P = juce::Point<float>;
    // Corners 0 and 3 on the edge, 1 and 2 on the inner side.
    canvas.FillGradientQuad({P(0.0f, 0.0f), P(side, 0.0f), P(side, height), P(0.0f, height)},
                            {edge, clear, clear, edge});
    canvas.FillGradientQuad({P(width, 0.0f), P(width - side, 0.0f), P(width - side, height), P(width, height)},
                            {edge, clear, clear, edge});
    canvas.FillGradientQuad({P(0.0f, 0.0f), P(0.0f, depth), P(width, depth), P(width, 0.0f)},
                            {edge, clear, clear, edge});
    canvas.FillGradientQuad({P(0.0f, height), P(0.0f, height - depth), P(width, height - depth), P(width, height)},
                            {edge, clear, clear, edge});
}

void IFilterScreen::PaintComponent(juce::Graphics& g)
{
    // Unless the render pass made the screen's picture, the canvas draws it in software.
    if (!DeclarativeUI::DrawsOpenGLPicture(*this, g) && getWidth() > 0)
    {
        // The projection, two grid points per pixel wide, is squeezed onto the widget as the viewport does.
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        // No glow callback is passed, so the software picture uses the translucent strip.
        DrawBody(canvas);
    }
}

void IFilterScreen::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        const juce::Rectangle<float> area(0.0f, 0.0f, 2.0f * static_cast<float>(getWidth()),
                                          static_cast<float>(getHeight()));
        // The blur is created on first use, inside the OpenGL draw. The callback runs within
        // DrawBody, so the captured locals are still alive.
        DrawBody(canvas, [&] {
            if (mGlow == nullptr)
                mGlow = std::make_unique<GlowBlur>(8.0f, 1.0f);
            const juce::Colour curve = GetCurrentDrawable().Foreground().GetColour();
            mGlow->Render(context, area, [&] { canvas.FillTriangleStrip(mGlowStrip, curve); });
        });
        OpenGLHelpers::CheckGLError(__FILE__, __LINE__);
    }
}

void IFilterScreen::mouseDown(const juce::MouseEvent& event)
{
    mLastMouse = event.getPosition();
    // Lets a long drag go on when the pointer would otherwise stop at the edge of the display.
    event.source.enableUnboundedMouseMovement(true);
}

void IFilterScreen::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.getPosition().x, event.getPosition().y);
}

void IFilterScreen::mouseUp(const juce::MouseEvent& event)
{
    // Clears both locks, so the next drag chooses its axis afresh.
    EndDrag();
    RestoreMousePosition(event);
}

void IFilterScreen::EndDrag()
{
    mHorizontalLock = false;
    mVerticalLock = false;
}

// Picks an axis once the mouse has moved far enough, then adds each further movement to that
// axis's parameter. Both locks off means that no axis has been picked yet.
void IFilterScreen::DragTo(int x, int y)
{
    bool horizontalChosen = mHorizontalLock;
    if (!mHorizontalLock && !mVerticalLock)
    {
        if (std::abs(x - mLastMouse.x) > kLockDistance)
        {
            // Restarting from here makes the first dx and dy 0, so the distance spent on choosing
            // the axis does not make the value jump.
            mLastMouse = {x, y};
            horizontalChosen = true;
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
    // Screen y grows downwards; the swapped order makes an upward drag raise the value.
    const int dy = mLastMouse.y - y;
    // The bias favours the current axis. A horizontal drag holds at dx 3, dy 4, since 3 >= 4 - 1;
    // a vertical one holds at dx 3, dy 2, since 3 < 2 + 2, and turns horizontal at dx 4. With no
    // movement the choice just made stands.
    const int k = horizontalChosen ? -1 : 2;
    const bool horizontal = std::abs(dx) >= std::abs(dy) + k;
    mHorizontalLock = horizontal;
    mVerticalLock = !horizontal;
    const std::int32_t id = horizontal ? GetHorizontalDragParamId() : GetVerticalDragParamId();
    if (id != -1)
    {
        const float delta = static_cast<float>(horizontal ? dx : dy);
        // 75 pixels change the normalised value by 0.1, and 750 sweep the whole range. Starting
        // from the controller's present value takes in changes made elsewhere during the drag.
        const float v = GetParamController(id).GetValue() + delta / kDragPixelsPerUnit;
        if (std::isfinite(v))
            SetValueOf(id, std::clamp(v, 0.0f, 1.0f), true);
    }
    // Moved on even without a parameter for this axis, so that movement is not added later when
    // the axis changes.
    mLastMouse = {x, y};
}
} // namespace JuceVelmoraLib
