/*
 * Carries what the effect screens share: binding parameters to roles, laying out the curve area,
 * caching geometry, drawing, and dragging values with the mouse. Layout and parameter changes mark
 * the curve dirty, and the next Render calls the derived ComputeCurve once before drawing. The
 * software and OpenGL paint paths both end in Render, with different canvases. Drags are turned
 * into edits of the parameters a derived screen names for each axis, and each edit begun is closed
 * when the drag ends or the screen is destroyed.
 */
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
// Normalised value per pixel of drag: 750 pixels cross the range.
constexpr float kDragStep = 0.0013333333f;
// The pointer has to move more than this many pixels along one axis before a drag takes effect.
constexpr int kLockDistance = 15;
// No screen is wider than this; larger counts come from degenerate arithmetic.
constexpr float kMaxPixels = 65536.0f;
} // namespace

// Negative amounts and NaN fail the first comparison and give 0, and amounts from 1 upwards give
// 255, so the cast stays in range. An amount of 0.2 gives 51.
juce::uint8 AlphaOf(float amount)
{
    if (!(amount > 0.0f))
        return 0;
    if (amount >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::nearbyint(amount * 255.0f));
}

// Rounds down, so 599.9 gives 599. Values that cannot be a pixel count give 0, which callers treat
// as nothing to draw; converting NaN or a negative number directly would be undefined, and a huge
// one would size the point lists.
std::size_t PixelCount(float value)
{
    if (!std::isfinite(value) || value < 0.0f || value > kMaxPixels)
        return 0;
    return static_cast<std::size_t>(value);
}

bool AllFinite(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

IFXScreen::IFXScreen(const std::string& name, const std::vector<std::string>& roles,
                     const DeclarativeUI::ParametersAttributes& parameters)
    : SmartComponent(name), IViewControlledWithParamList(parameters.mGenerator, this, static_cast<int>(roles.size()),
                                                         roles, parameters.mParamIds, parameters.mParamNames),
      mRoles(roles)
{
    mOpenGLRendered = true;
    // The slot changes only the colour, so a repaint is enough and the geometry stays valid.
    RegisterSlot<void(const std::string&)>("SetAlphaColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mAlphaColour = AColour::FromHexString(text);
                                               RepaintScreen();
                                           }));
}

IFXScreen::~IFXScreen()
{
    // Open edits are closed first, while the parameter connections still exist.
    EndGestures();
    DisconnectAll();
}

// Gives -1 for a role outside the bound ids, which includes the -1 that the default drag indices
// return. Callers can pass such an index on and test just the id.
std::int32_t IFXScreen::RoleId(int role) const
{
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

float IFXScreen::ValueOf(std::int32_t paramId)
{
    const float value = GetParamController(paramId).GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

// The early return keeps -1, the mark for no parameter, from matching an entry in the list. If one
// parameter fills several roles, the first position wins.
int IFXScreen::RoleOf(std::int32_t paramId) const
{
    if (paramId == -1)
        return -1;
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
    return found == mParamIds.end() ? -1 : static_cast<int>(found - mParamIds.begin());
}

void IFXScreen::RepaintScreen()
{
    repaint();
    RepaintOpenGL();
}

float IFXScreen::ScaleFactor() const
{
    const float scale = GetScaleFactor();
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Each member's current value serves as the default, so a derived screen can set its own ratios
// before calling this.
void IFXScreen::ReadAttributes(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    mPaddingXRatio = XMLUtils::GetOptionalAttributeWithMax<float>("padding-x-ratio", node, style, mPaddingXRatio,
                                                                  constants, FLT_MAX);
    mPaddingYRatio = XMLUtils::GetOptionalAttributeWithMax<float>("padding-y-ratio", node, style, mPaddingYRatio,
                                                                  constants, FLT_MAX);
    if (const auto* attribute = XMLUtils::FindAttribute("alpha-color", node, style))
        mAlphaColour = AColour::GetColourFromAttribute(attribute, context);
}

void IFXScreen::SetPadding(float width, float height)
{
    mPaddingX = width * mPaddingXRatio;
    mPaddingY = height * mPaddingYRatio;
}

// The padding must be set before the curve area is derived from it. At 600 x 200 with ratios of
// 0.13 and 0.1 the padding is 78 and 20, leaving an area of 444 x 160.
void IFXScreen::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    SetPadding(Width(), Height());
    mCurveDirty = true;
    mCurveAreaWidth = Width() - 2.0f * mPaddingX;
    mCurveAreaHeight = Height() - 2.0f * mPaddingY;
    RepaintScreen();
}

void IFXScreen::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    RefreshAllParams();
}

// However many parameters change between two frames, the geometry is computed once. The flag is
// cleared after the computation, so a ComputeCurve that throws leaves the curve dirty.
void IFXScreen::UpdateCurve()
{
    if (!mCurveDirty)
        return;
    ComputeCurve();
    mCurveDirty = false;
}

juce::Colour IFXScreen::GetForegroundColour() const
{
    return GetCurrentDrawable().Foreground().GetColour();
}

juce::Colour IFXScreen::GetBackgroundColour() const
{
    return GetCurrentDrawable().Background().GetColour();
}

// The alpha colour is used only once an attribute or the SetAlphaColor slot has set it; until then
// the foreground colour stands in.
juce::Colour IFXScreen::GetCurveColour() const
{
    return mAlphaColour.getARGB() != SmartComponent::kUnsetColour ? mAlphaColour : GetForegroundColour();
}

std::vector<float> IFXScreen::GetGeometry() const
{
    std::vector<float> all = mCurvePolygon;
    all.insert(all.end(), mOutlineVertices.begin(), mOutlineVertices.end());
    return all;
}

// The outline is built from the open curve alone, while the polygon also takes the closing points.
// Coordinates are stored as x, y pairs: 445 points and 3 closing ones give 896 floats.
void IFXScreen::SetCurve(const Points& points, const Points& closing, float lineWidth)
{
    OpenGLHelpers::BuildThickLineVertices(points, mOutlineVertices, lineWidth);
    mCurvePolygon.clear();
    mCurvePolygon.reserve(2 * (points.size() + closing.size()));
    for (const auto* list : {&points, &closing})
        for (const auto& point : *list)
            mCurvePolygon.insert(mCurvePolygon.end(), {point.x, point.y});
}

void IFXScreen::ClearGeometry()
{
    mCurvePolygon.clear();
    mOutlineVertices.clear();
}

void IFXScreen::DrawBackground(ICanvas&) {}

void IFXScreen::DrawOutline(ICanvas& canvas)
{
    canvas.FillTriangleStrip(mOutlineVertices, GetForegroundColour());
}

void IFXScreen::DrawForeground(ICanvas& canvas)
{
    DrawOutline(canvas);
}

int IFXScreen::GetHorizontalDragParamIndex()
{
    return -1;
}
int IFXScreen::GetVerticalDragParamIndex()
{
    return -1;
}

void IFXScreen::DrawCentreLine(ICanvas& canvas)
{
    const float mid = mPaddingY + mCurveAreaHeight * 0.5f;
    // The line spans the full width, padding included, and is one pixel high just under the
    // middle: with a padding of 20 and a height of 160 it covers 99 to 100.
    canvas.FillRectangle({0.0f, mid - 1.0f, 2.0f * mPaddingX + mCurveAreaWidth, 1.0f}, GetBackgroundColour());
}

// Two quads share the middle row, where the colour is fully transparent, and grow stronger towards
// both edges of the curve area. The caller passes as dx the horizontal offset of the whole fill.
void IFXScreen::DrawMirroredGradient(ICanvas& canvas, float amount, float dx)
{
    const juce::Colour colour = GetCurveColour();
    const juce::Colour edge = colour.withAlpha(AlphaOf(amount));
    const juce::Colour clear = colour.withAlpha(juce::uint8(0));
    const float left = dx;
    const float right = dx + Width();
    const float bottom = mPaddingY;
    const float mid = mPaddingY + mCurveAreaHeight * 0.5f;
    const float top = mPaddingY + mCurveAreaHeight;
    using P = juce::Point<float>;
    // Corners 0 and 3 on the rows at the edges, 1 and 2 on the middle row.
    canvas.FillGradientQuad({P(left, bottom), P(left, mid), P(right, mid), P(right, bottom)},
                            {edge, clear, clear, edge});
    canvas.FillGradientQuad({P(left, top), P(left, mid), P(right, mid), P(right, top)}, {edge, clear, clear, edge});
}

// Moves the x coordinates only. The result lives in a member buffer reused between frames, so the
// reference holds until the next call and the source vertices stay unshifted.
const std::vector<float>& IFXScreen::Shifted(const std::vector<float>& vertices, float dx)
{
    mShifted.resize(vertices.size());
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
    {
        mShifted[i] = vertices[i] + dx;
        mShifted[i + 1] = vertices[i + 1];
    }
    return mShifted;
}

void IFXScreen::Render(ICanvas& canvas)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // The update must come first, as the polygon and outline used below are its result. A screen
    // without size returns before this and keeps its dirty flag for later.
    UpdateCurve();
    canvas.SetProjection(Width(), Height());
    DrawBackground(canvas);
    if (!mCurvePolygon.empty())
    {
        const float shift = GetBodyShift();
        const std::vector<float>& polygon = shift != 0.0f ? Shifted(mCurvePolygon, shift) : mCurvePolygon;
        // DrawCurve paints freely and is clipped to the polygon. Screens without a polygon skip it
        // and draw everything in the background and foreground steps.
        canvas.DrawInsidePolygon(polygon, [&] { DrawCurve(canvas); });
    }
    DrawForeground(canvas);
}

void IFXScreen::PaintComponent(juce::Graphics& g)
{
    // Unless the render pass made its picture, the same picture is drawn in software.
    if (!DeclarativeUI::DrawsOpenGLPicture(*this, g))
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        Render(canvas);
    }
    // The overlay is painted here in both cases, on top of the picture whichever way that was
    // made.
    MidiLearnHooks::PaintOverlay(*this, g, juce::Image(), getLocalBounds().toFloat());
}

void IFXScreen::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        Render(canvas);
        OpenGLHelpers::CheckGLError("kxcommon/src/gui/effects/IFXScreen", 97);
    }
}

void IFXScreen::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        if (MidiLearnHooks::PressTakenByParameter(*this, event))
            return;
        BeginDrag(event.getPosition().x, event.getPosition().y);
        // Crossing the full range takes 750 pixels, so the pointer must be able to travel beyond
        // the screen's edges.
        event.source.enableUnboundedMouseMovement(true);
    });
}

void IFXScreen::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { DragTo(event.getPosition().x, event.getPosition().y); });
}

void IFXScreen::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        EndDrag();
        RestoreMousePosition(event);
    });
}

void IFXScreen::BeginDrag(int x, int y)
{
    mDragAnchor = {x, y};
}

// Works in steps: wait for a clear direction, choose the axis, then add the movement since the
// last event to that axis's parameter.
void IFXScreen::DragTo(int x, int y)
{
    if (!mHorizontalLock && !mVerticalLock)
    {
        if (std::abs(x - mDragAnchor.x) > kLockDistance)
            mHorizontalLock = true;
        else if (std::abs(y - mDragAnchor.y) > kLockDistance)
            mVerticalLock = true;
        else
            return;
        // Moving the anchor here discards the distance used to find the direction, so the value
        // does not jump when the drag takes hold.
        mDragAnchor = {x, y};
    }
    const int dx = x - mDragAnchor.x;
    // Mouse coordinates grow downwards; the swap makes an upward drag raise the value.
    const int dy = mDragAnchor.y - y;
    // The current axis is favoured so that a diagonal drag does not flicker between parameters.
    // When locked horizontally, dx = 3 and dy = 4 stays horizontal (3 >= 3); when locked
    // vertically, dx = 3 and dy = 2 stays vertical (3 < 4). With no movement the lock just chosen
    // also holds.
    const bool horizontal = std::abs(dx) >= std::abs(dy) + (mHorizontalLock ? -1 : 2);
    mHorizontalLock = horizontal;
    mVerticalLock = !horizontal;
    const int index = horizontal ? GetHorizontalDragParamIndex() : GetVerticalDragParamIndex();
    const std::int32_t id = RoleId(index);
    if (id == -1)
        return;
    IParameterController& controller = GetParamController(id);
    // The insertion succeeds once per parameter, so BeginEdit is called once per drag. A drag that
    // changes axis keeps both edits open until it ends.
    if (mEditing.insert(id).second)
        controller.BeginEdit();
    // A movement of 75 pixels changes the value by 0.1. The clamp below holds it within 0 to 1,
    // and a non-finite value is not written.
    const float value = controller.GetValue() + static_cast<float>(horizontal ? dx : dy) * kDragStep;
    if (std::isfinite(value))
        SetValueOf(id, std::clamp(value, 0.0f, 1.0f), true);
    // Movement is measured from event to event. Distance dragged past either end of the range is
    // not stored up, so turning back takes effect at once.
    mDragAnchor = {x, y};
}

void IFXScreen::EndDrag()
{
    mHorizontalLock = false;
    mVerticalLock = false;
    EndGestures();
}

void IFXScreen::EndGestures()
{
    // The set is emptied before any EndEdit runs, so a call that comes back here finds nothing
    // left to close and no edit is ended twice. The explicit clear is needed because a moved-from
    // set has unspecified contents.
    const std::set<std::int32_t> editing = std::move(mEditing);
    mEditing.clear();
    for (const std::int32_t id : editing)
        GetParamController(id).EndEdit();
}
} // namespace JuceVelmoraLib::KxCommon
