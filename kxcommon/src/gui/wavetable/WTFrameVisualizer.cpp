/*
 * Shows the frame of a wavetable that a position parameter selects, from one slot of a sample
 * memory. ReloadFrames resamples the stored frames to one value per point, ComputeFramePoints
 * picks or blends frames at mPosition, and BuildGeometry turns the result into an outline strip
 * and a fill polygon. Setters and listeners mostly just set mGeometryDirty and ask for a repaint;
 * the next Render rebuilds, for OpenGL and software drawing alike. LayoutChildren has to set
 * mPointCount before any frame can be loaded. A drag writes the control parameter, while the
 * picture follows the position parameter through UpdateViewFromModel.
 */
#include "kxcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
// Normalised value per pixel of drag: 600 pixels cross the range.
constexpr float kDragStep = 1.0f / 600.0f;
// Upper limit on the point count; the test in LayoutChildren that uses it also turns away an
// infinite or NaN width before the cast.
constexpr float kMaxPoints = 65536.0f;
// The index of a name here is the value of mFillMode, so the order must match the fill mode
// constants.
const char* const kFillModes[] = {"none", "plain", "gradient"};

// The frame's value at an index, 0 outside it.
float At(const std::vector<float>& frame, std::int64_t index)
{
    return index >= 0 && index < static_cast<std::int64_t>(frame.size()) ? frame[static_cast<std::size_t>(index)]
                                                                         : 0.0f;
}
} // namespace

const std::vector<std::string>& WTFrameVisualizer::Roles()
{
    // The order matches the role numbers: the first parameter is the one shown, the second the one
    // a drag edits, and the third switches blending between frames.
    static const std::vector<std::string> roles = {"wt-pos", "wt-pos-cont", "morph"};
    return roles;
}

WTFrameVisualizer* WTFrameVisualizer::Create(const Node* node, const std::string& name, MultiSampleMemory* memory,
                                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const std::int64_t slot = MultiSampleMemory::Listener::ReadListenSlot(node, context);
    // Held in a unique_ptr so that an exception from the next call frees it. On success release()
    // hands ownership to the caller.
    auto visualiser = std::make_unique<WTFrameVisualizer>(name, parameters, memory, slot);
    DeclarativeUI::ApplyParametersAttributes(*visualiser, *visualiser, context.mParamTooltipManager, parameters);
    return visualiser.release();
}

WTFrameVisualizer::WTFrameVisualizer(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters,
                                     MultiSampleMemory* memory, std::int64_t slot)
    : SmartComponent(name), IViewControlledWithParamList(parameters.mGenerator, this, static_cast<int>(Roles().size()),
                                                         Roles(), parameters.mParamIds, parameters.mParamNames),
      MultiSampleMemory::Listener(slot, memory)
{
    mOpenGLRendered = true;
    mCurveColour.mNormal = juce::Colour(0xFFFFFFFFu);
    mCurveColour.mOwner = this;
    mFillColour.mNormal = juce::Colour(0xFFFFFFFFu);
    mFillColour.mOwner = this;
    // Without a memory nothing is registered, and ReloadFrames returns at once. A slot of -1 is
    // accepted without the warning.
    if (mMemory != nullptr)
    {
        // A slot the memory does not have is never told anything: the visualiser stays empty.
        if (mListenSlot != -1 &&
            (mListenSlot < 0 || static_cast<std::uint64_t>(mListenSlot) >= mMemory->GetSlotCount()))
            CLOG("gui", LogLevel::Warning, "[WTFrameVisualizer] ", name, " : listen-slot ", mListenSlot,
                 " is not a slot of its memory (", mMemory->GetSlotCount(), " slots), nothing is shown");
        mMemory->AddListener(this, mListenSlot);
    }
}

WTFrameVisualizer::~WTFrameVisualizer()
{
    // Has to come before DisconnectAll: an edit begun by a drag still needs its controller to be
    // ended.
    EndDrag();
    DisconnectAll();
}

std::int32_t WTFrameVisualizer::RoleId(int role) const
{
    // Answers -1 both for a role beyond the bound parameters and for one bound to nothing, so
    // callers test for -1 before they ask for a controller.
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

float WTFrameVisualizer::ScaleFactor() const
{
    const float scale = GetScaleFactor();
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void WTFrameVisualizer::Repaint()
{
    repaint();
    RepaintOpenGL();
}

void WTFrameVisualizer::RepaintGeometry()
{
    // The geometry is not rebuilt here. Several changes before the next Render therefore cost one
    // rebuild.
    mGeometryDirty = true;
    Repaint();
}

const AttributeTable& WTFrameVisualizer::GetAttributeTable() const
{
    using V = WTFrameVisualizer;
    // One table serves all instances and is built on the first call. this is captured just to
    // reach the base table; the accessors get their object as an argument and must not keep the
    // one that happened to build it.
    static const AttributeTable table = [this] {
        AttributeTable t("wt-frame-visualizer", SmartComponent::GetAttributeTable());
        // A colour name addresses the disabled variant: set, it is the colour answered; written, it is set.
        const auto colourEntry = [&t](const char* name, StateColour V::*colour) {
            t.AddAccessors<V, juce::Colour>(
                name,
                [colour](const V& v) {
                    const StateColour& c = v.*colour;
                    return c.mHasDisabled ? c.mDisabled : c.mNormal;
                },
                [colour](V& v, juce::Colour value) {
                    StateColour& c = v.*colour;
                    const bool changed = !c.mHasDisabled || c.mDisabled != value;
                    c.mDisabled = value;
                    c.mHasDisabled = true;
                    // Colours are read at draw time and are no part of the geometry, so a plain
                    // repaint is enough.
                    if (changed)
                        v.Repaint();
                },
                juce::Colour(0xFFFFFFFFu));
        };
        colourEntry("curve-color", &V::mCurveColour);
        t.AddAccessors<V, float>(
            "curve-thickness", [](const V& v) { return v.mCurveThickness; },
            [](V& v, float value) {
                if (value == v.mCurveThickness)
                    return;
                // The thickness enters both the outline and the vertical scale, so the geometry
                // has to be rebuilt.
                v.mCurveThickness = value;
                v.RepaintGeometry();
            },
            3.0f);
        colourEntry("fill-color", &V::mFillColour);
        t.AddAccessors<V, std::string>(
            "fill-mode",
            [](const V& v) {
                return std::string(v.mFillMode >= 0 && v.mFillMode < 3 ? kFillModes[v.mFillMode] : kFillModes[2]);
            },
            [](V& v, std::string value) {
                const auto* found = std::find(std::begin(kFillModes), std::end(kFillModes), value);
                // An unknown name leaves the mode unchanged here, whereas the same name in XML
                // throws.
                if (found != std::end(kFillModes))
                    v.mFillMode = static_cast<int>(found - std::begin(kFillModes));
            },
            std::string("gradient"));
        t.AddAccessors<V, bool>(
            "unipolar-fill", [](const V& v) { return v.mUnipolar; },
            [](V& v, bool value) {
                if (value == v.mUnipolar)
                    return;
                v.mUnipolar = value;
                v.RepaintGeometry();
            },
            false);
        return t;
    }();
    return table;
}

void WTFrameVisualizer::ReadWidgetAttributes(const Node* element, const Node* style, BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const auto& constants = context.mDoubleConstants;
    StateColour::InitFromXML(mCurveColour, "curve-color", element, style, context, this);
    mCurveThickness = XMLUtils::GetOptionalAttributeWithMax<float>("curve-thickness", element, style, mCurveThickness,
                                                                   constants, FLT_MAX);
    // The default fill is the curve colour at 30 percent of its alpha, so 200 becomes 60. The
    // curve colour must be read before this, and fill-color after it, so that an explicit fill
    // colour can replace the default.
    const float alpha = std::nearbyint(static_cast<float>(mCurveColour.mNormal.getAlpha()) * 0.3f);
    mFillColour.mNormal = mCurveColour.mNormal.withAlpha(static_cast<juce::uint8>(std::min(alpha, 255.0f)));
    StateColour::InitFromXML(mFillColour, "fill-color", element, style, context, this);
    mUnipolar = XMLUtils::GetOptionalBoolAttribute("unipolar-fill", element, style, mUnipolar, constants);
    if (const auto* attribute = XMLUtils::FindAttribute("fill-mode", element, style))
    {
        const std::string text = context.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
        // Constants are substituted first. Text that ends up empty keeps the present mode, and any
        // other unknown name is an error.
        if (!text.empty())
        {
            const auto* found = std::find(std::begin(kFillModes), std::end(kFillModes), text);
            if (found == std::end(kFillModes))
                throw Velmora::CException("WTFrameVisualizer : invalid fill-mode " + text,
                                          "kxcommon/src/gui/wavetable/WTFrameVisualizer", 320);
            mFillMode = static_cast<int>(found - std::begin(kFillModes));
        }
    }
    // The attribute counts only when no morph parameter is bound; with one bound,
    // UpdateViewFromModel sets the flag.
    if (mParamIds.size() < 3 || RoleId(kMorph) == -1)
        mMorph = XMLUtils::GetOptionalBoolAttribute("morph", element, style, mMorph, constants);
}

void WTFrameVisualizer::SampleChanged(std::int64_t)
{
    ReloadFrames();
}

void WTFrameVisualizer::MemoryDeleted()
{
    // The memory clears its own pointer too; nothing of it is read again.
    mMemory = nullptr;
}

void WTFrameVisualizer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    ReloadFrames();
}

void WTFrameVisualizer::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    RefreshAllParams();
}

void WTFrameVisualizer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // One point per pixel, less one line thickness so that half of it fits at either end. A width
    // of 300 with a thickness of 3 gives 297 points, drawn from x = 1.5 to 297.5.
    const float points = static_cast<float>(getWidth()) - ScaleFactor() * mCurveThickness;
    // A width below the thickness leaves no point, and so no frame.
    mPointCount = points >= 1.0f && points <= kMaxPoints ? static_cast<std::size_t>(points) : 0;
    // Needs the new mPointCount, which sets the length of the frames. The flags are set again
    // below because ReloadFrames returns early when there is no sample to read.
    ReloadFrames();
    mGeometryDirty = true;
    mPositionsDirty = true;
    Repaint();
}

void WTFrameVisualizer::ReloadFrames()
{
    // These early returns keep the frames loaded before, so the last picture stays when the memory
    // has gone or the slot has no sample.
    if (mMemory == nullptr || mListenSlot < 0)
        return;
    const MultiSampleMemory::SampleData* sample = mMemory->GetSample(static_cast<std::uint64_t>(mListenSlot));
    if (sample == nullptr || sample->mChannelCount == 0)
        return;
    // Only the first channel is shown.
    const std::vector<float>& source = sample->mData[0];
    const float rate = sample->mSampleRate;
    // The range test comes before the cast because converting a NaN, a negative or a too large
    // float to an integer is undefined.
    const std::size_t byRate = std::isfinite(rate) && rate >= 0.0f && rate < 4294967296.0f
                                   ? static_cast<std::size_t>(rate)
                                   : 0;
    // The rate field says how many frames there are; the data bounds it.
    mFrameCount = mPointCount < 1 ? 0 : std::min(byRate, source.size() / kFrameSize);
    mFrames.assign(mFrameCount, std::vector<float>(mPointCount, 0.0f));
    // Source samples per point: half as many points as samples gives a step of 2. The max avoids a
    // division by zero when there are no points.
    const float step = static_cast<float>(kFrameSize) / static_cast<float>(std::max<std::size_t>(mPointCount, 1));
    for (std::size_t k = 0; k < mFrameCount; ++k)
    {
        // Each frame is cut out on its own, so interpolation at its edges sees zeros from At and
        // not samples of the frame next to it.
        const std::vector<float> frame(source.begin() + static_cast<std::ptrdiff_t>(k * kFrameSize),
                                       source.begin() + static_cast<std::ptrdiff_t>((k + 1) * kFrameSize));
        float e = 0.0f;
        for (std::size_t j = 0; j < mPointCount; ++j)
        {
            const float g = std::floor(e);
            const float d = e - g;
            const auto h = static_cast<std::int64_t>(g);
            const float ym1 = At(frame, h - 1);
            const float y0 = At(frame, h);
            const float y1 = At(frame, h + 1);
            const float y2 = At(frame, h + 2);
            // Coefficients of a fifth-degree curve through four neighbours. At d = 0 it gives y0
            // and at d = 1 it gives y1, and slope and curvature agree where two stretches meet, so
            // the line has no kinks at the samples.
            const float c0 = y0;
            const float c1 = (y1 - ym1) * 0.5f;
            const float c2 = (ym1 + y1) * 0.5f - y0;
            const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
            const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
            const float c5 = 3.0f * (y1 - y0) - (y2 - ym1);
            mFrames[k][j] = c0 + d * (c1 + d * (c2 + d * (c3 + d * (c4 + d * c5))));
            e += step;
        }
    }
    mGeometryDirty = true;
    Repaint();
}

void WTFrameVisualizer::ComputeXPositions(std::vector<float>& positions)
{
    positions.resize(mPointCount);
    // Evenly spaced from 0 to 1: five points give 0, 0.25, 0.5, 0.75 and 1. A single point has no
    // interval to divide and stays at 0.
    const float step = mPointCount > 1 ? 1.0f / static_cast<float>(mPointCount - 1) : 0.0f;
    float x = 0.0f;
    for (auto& position : positions)
    {
        // Repeated addition can creep past 1 through rounding. The limit keeps the index computed
        // from it in ComputeFramePoints within the frame.
        position = std::min(x, 1.0f);
        x += step;
    }
}

juce::Rectangle<int> WTFrameVisualizer::GetCurveBounds() const
{
    return {0, 0, getWidth(), getHeight()};
}

void WTFrameVisualizer::ComputeFramePoints(std::vector<juce::Point<float>>& points)
{
    if (mPositionsDirty)
    {
        ComputeXPositions(mXPositions);
        mPositionsDirty = false;
    }
    points.clear();
    const std::size_t c = mFrames.size();
    // The smaller of the two lengths, so that neither the cached positions nor the frames are read
    // past their end.
    const std::size_t n = std::min(mXPositions.size(), mPointCount);
    if (c == 0 || n == 0)
        return;
    const float p = std::clamp(mPosition, 0.0f, 1.0f);
    std::vector<float> values(n, 0.0f);
    if (mMorph)
    {
        // Blend between neighbours: five frames at p = 0.6 give e = 2.4, which is 60 percent of
        // frame 2 and 40 percent of frame 3. At p = 1 the fraction is 0, and no frame after the
        // last is touched.
        const float e = static_cast<float>(c - 1) * p;
        const auto f = std::min(static_cast<std::size_t>(e), c - 1);
        const float fraction = e - static_cast<float>(f);
        for (std::size_t j = 0; j < n; ++j)
            values[j] = fraction > 0.0f && f + 1 < c ? (1.0f - fraction) * mFrames[f][j] + fraction * mFrames[f + 1][j]
                                                     : mFrames[f][j];
    }
    else
    {
        // Without morphing the position selects one frame out of c + 1 equal steps, and the top
        // steps share the last frame. With four frames, p = 0.5 gives frame 2, and both p = 0.7
        // and p = 1 give frame 3.
        const float e = std::trunc(static_cast<float>(c + 1) * p);
        const auto f = std::min(c - 1, static_cast<std::size_t>(std::clamp(e, 0.0f, static_cast<float>(c))));
        std::copy_n(mFrames[f].begin(), n, values.begin());
    }
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float m = static_cast<float>(n - 1) * mXPositions[i];
        const float u = std::floor(m);
        const auto a = std::min(static_cast<std::size_t>(std::max(u, 0.0f)), n - 1);
        // The modulo keeps the neighbour of the last value a valid index. m is at most n - 1, so
        // its fraction is 0 there and the wrapped value adds nothing.
        const std::size_t b = (a + 1) % n;
        // x is already in pixels, but y is still the sample value; BuildGeometry scales and
        // centres it.
        points.emplace_back(static_cast<float>(i), values[a] + (values[b] - values[a]) * (m - u));
    }
}

void WTFrameVisualizer::BuildGeometry()
{
    // Cleared before the early returns, so with no frames the outline is empty and Render draws
    // nothing.
    mOutlineVertices.clear();
    mFillPolygon.clear();
    if (mFrameCount == 0)
        return;
    std::vector<juce::Point<float>> points;
    ComputeFramePoints(points);
    if (points.empty())
        return;
    const float t = mCurveThickness * ScaleFactor();
    const juce::Rectangle<float> bounds = GetCurveBounds().toFloat();
    const float mid = bounds.getHeight() * 0.5f + bounds.getY();
    // The height is reduced by t so that a full-scale line stays inside: with height 100 and t = 4
    // a value of 1 lands at 98, and the stroke ends at 100.
    for (auto& point : points)
        point = {bounds.getX() + t * 0.5f + point.x, (bounds.getHeight() - t) * 0.5f * point.y + mid};
    OpenGLHelpers::BuildThickLineVertices(points, mOutlineVertices, t);
    const float base = mUnipolar ? 0.0f : mid;
    for (const auto& point : points)
        mFillPolygon.insert(mFillPolygon.end(), {point.x, point.y});
    const float left = bounds.getX() + t * 0.5f;
    // Closes the polygon along the base, the centre line or 0 in unipolar mode, and returns to the
    // first point.
    mFillPolygon.insert(mFillPolygon.end(), {points.back().x, base, left, base, left, points.front().y});
}

void WTFrameVisualizer::Render(ICanvas& canvas)
{
    if (mGeometryDirty)
    {
        BuildGeometry();
        mGeometryDirty = false;
    }
    if (mOutlineVertices.empty() || getWidth() < 1 || getHeight() < 1)
        return;
    // The projection matches the component's size, so the geometry can stay in its local pixels.
    canvas.SetProjection(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    const bool hovered = IsHovered();
    const juce::Colour curve = mCurveColour.GetCurrent(hovered);
    const juce::Colour fill = mFillColour.GetCurrent(hovered);
    // A fully transparent fill is skipped along with the mode that has none.
    if (mFillMode != kFillNone && fill.getAlpha() != 0)
    {
        const juce::Rectangle<float> bounds = GetCurveBounds().toFloat();
        canvas.DrawInsidePolygon(mFillPolygon, [&] {
            if (mFillMode == kFillPlain)
            {
                canvas.FillRectangle(bounds, fill);
                return;
            }
            using P = juce::Point<float>;
            const float x0 = bounds.getX();
            const float x1 = bounds.getRight();
            const float top = bounds.getY() + bounds.getHeight();
            const float base = mUnipolar ? 0.0f : bounds.getY() + bounds.getHeight() * 0.5f;
            // Same hue with zero alpha, so the gradient fades without shifting towards another
            // colour.
            const juce::Colour clear = fill.withAlpha(juce::uint8(0));
            // Full colour at the far edge, clear at the base. In unipolar mode the base is 0 and
            // this one quad covers the whole height; otherwise a second quad mirrors it on the
            // other side of the centre.
            canvas.FillGradientQuad({P(x0, top), P(x0, base), P(x1, base), P(x1, top)}, {fill, clear, clear, fill});
            if (!mUnipolar)
                canvas.FillGradientQuad({P(x0, bounds.getY()), P(x0, base), P(x1, base), P(x1, bounds.getY())},
                                        {fill, clear, clear, fill});
        });
    }
    // Drawn last, so that the outline lies on top of the fill.
    canvas.FillTriangleStrip(mOutlineVertices, curve);
}

void WTFrameVisualizer::PaintComponent(juce::Graphics& g)
{
    // Unless the render pass made its picture, the same picture is drawn in software.
    if (!DeclarativeUI::DrawsOpenGLPicture(*this, g))
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        Render(canvas);
    }
    MidiLearnHooks::PaintOverlay(*this, g, juce::Image(), getLocalBounds().toFloat());
}

void WTFrameVisualizer::PaintOpenGL()
{
    // With no scale context there is no canvas to draw on, and the pass leaves nothing behind.
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        Render(canvas);
        OpenGLHelpers::CheckGLError("kxcommon/src/gui/wavetable/WTFrameVisualizer", __LINE__);
    }
}

void WTFrameVisualizer::UpdateViewFromModel(std::int32_t paramId)
{
    // An unbound role also has the id -1, so without this return a -1 would match it in the
    // comparisons below.
    if (paramId == -1)
        return;
    float value = GetParamController(paramId).GetValue();
    // A value that is not finite would end up in the frame index, so it is read as 0.
    if (!std::isfinite(value))
        value = 0.0f;
    if (paramId == RoleId(kPosition))
    {
        if (value != mPosition)
        {
            mPosition = value;
            mGeometryDirty = true;
        }
    }
    else if (paramId == RoleId(kMorph))
    {
        if ((value > 0.5f) != mMorph)
        {
            mMorph = value > 0.5f;
            mGeometryDirty = true;
        }
    }
    // Looks at the flag, so a rebuild still pending from elsewhere gets its repaint too.
    if (mGeometryDirty)
        Repaint();
}

void WTFrameVisualizer::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        if (RoleId(kPositionControl) == -1 || MidiLearnHooks::PressTakenByParameter(*this, event))
            return;
        BeginDrag(event.getPosition().x, event.getPosition().y);
        // Lets the drag go on past the edge of the screen, which a range of 600 pixels can need.
        // mouseUp puts the pointer back.
        event.source.enableUnboundedMouseMovement(true);
    });
}

void WTFrameVisualizer::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { DragTo(event.getPosition().x, event.getPosition().y); });
}

void WTFrameVisualizer::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        if (RoleId(kPositionControl) == -1)
            return;
        EndDrag();
        RestoreMousePosition(event);
    });
}

void WTFrameVisualizer::BeginDrag(int x, int y)
{
    // Stores the anchor and nothing more. The edit opens with the first movement, so a click alone
    // does not begin one.
    mDragAnchor = {x, y};
}

void WTFrameVisualizer::DragTo(int x, int y)
{
    const std::int32_t id = RoleId(kPositionControl);
    if (id == -1)
        return;
    IParameterController& controller = GetParamController(id);
    // mEditing pairs one BeginEdit with one EndEdit, however many drag events arrive between them.
    if (!mEditing)
    {
        controller.BeginEdit();
        mEditing = true;
    }
    // Moving up raises the value: 60 pixels add 0.1. The change is added to the controller's
    // present value, not to the one at the start of the drag.
    const float value = controller.GetValue() + static_cast<float>(mDragAnchor.y - y) * kDragStep;
    if (std::isfinite(value))
        SetValueOf(id, std::clamp(value, 0.0f, 1.0f), true);
    // The anchor moves even when the value is held at a limit, so turning back takes effect at
    // once, with no overshoot to undo first.
    mDragAnchor = {x, y};
}

void WTFrameVisualizer::EndDrag()
{
    // Makes a second call harmless: both mouseUp and the destructor come here, whether or not a
    // drag has begun an edit.
    if (!mEditing)
        return;
    mEditing = false;
    if (RoleId(kPositionControl) != -1)
        GetParamController(RoleId(kPositionControl)).EndEdit();
}
} // namespace JuceVelmoraLib::KxCommon
