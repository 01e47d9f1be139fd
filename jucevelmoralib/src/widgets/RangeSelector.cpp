/*
 * Lays two draggable boundaries over a child component and stores each in a bound parameter
 * between 0 and 1. BoundaryX turns a parameter into a position over the child and ValueAt turns a
 * position back, so painting, hit testing and dragging share one scale. The child's mouse events
 * arrive through a listener: mouseDown picks a boundary, mouseDrag writes it through WriteBoundary
 * and mouseUp ends the drag. Index 0 of the bound parameters is the start and index 1 the stop
 * throughout, with optional split parameters behind them whose changes are copied onto the
 * boundaries.
 */
#include "jucevelmoralib/src/widgets/RangeSelector.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IDrawableComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Replaces NaN and infinity with 0. std::clamp would let NaN through, and converting it to an int
// pixel position is undefined.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

RangeSelector* RangeSelector::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto find = [&](const char* name) { return XMLUtils::FindAttribute(name, node, style); };
    bool internal = false;
    if (const auto* attribute = find("internal"))
        internal = DeclarativeUI::LeadingInteger(attribute->value()) > 0;
    // Dereferences the attribute without a test, so each caller checks with find first.
    const auto resolve = [&](const char* attribute) {
        const std::string name = XMLUtils::ResolveConstants(context, find(attribute)->value());
        return DeclarativeUI::ResolveParamId(title, context, name, internal);
    };
    std::vector<std::int32_t> ids;
    // The order matters: start and stop must come first, because the rest of the class addresses
    // them as index 0 and 1.
    for (const char* required : {"param-id-start", "param-id-stop"})
    {
        if (find(required) == nullptr)
            THROW_CEXCEPTION(std::string("Attribute (") + required + ") required not defined");
        ids.push_back(resolve(required));
    }
    std::vector<juce::Image> images;
    for (const char* attribute : {"selector-img-path1", "selector-img-path2"})
        if (find(attribute) != nullptr)
        {
            const std::string path = XMLUtils::ResolveConstants(context, find(attribute)->value());
            VelmoraImageManager& manager = *VelmoraImageManager::GetInstance();
            juce::Image image = manager.FindImage(path);
            // An image not registered yet is loaded; a failure is logged and draws nothing.
            if (!image.isValid())
                image = manager.LoadImage(path);
            images.push_back(image);
        }
    std::optional<std::int32_t> splitStop;
    std::optional<std::int32_t> splitStart;
    if (find("split-param-stop") != nullptr)
    {
        splitStop = resolve("split-param-stop");
        // The split parameters join the bound ones, and their ids are also kept apart so that
        // UpdateViewFromModel can tell them from the boundaries.
        ids.push_back(*splitStop);
    }
    if (find("split-param-start") != nullptr)
    {
        splitStart = resolve("split-param-start");
        ids.push_back(*splitStart);
    }
    DeclarativeUI::IParameterControllerGenerator* generator = context.mParamControllerGenerator;
    auto selector = std::make_unique<RangeSelector>(title, generator, ids, std::move(images));
    selector->mSplitStopParam = splitStop;
    selector->mSplitStartParam = splitStart;
    if (const auto* colour = find("selector-color"))
        selector->mSelectorColour = AColour::GetColourFromAttribute(colour, context);
    return selector.release();
}

// Needs at least two parameter ids, start and stop. Values out of order or out of range are only
// logged and not corrected.
RangeSelector::RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& paramIds, std::vector<juce::Image> selectorImages)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mSelectorImages(std::move(selectorImages))
{
    // Values saved by a host or a preset may be anything: the selector still builds.
    const float start = GetParamControllerAt(0).GetValue();
    const float stop = GetParamControllerAt(1).GetValue();
    if (stop < start)
        CLOG_AT("gui", LogLevel::Warning,
                "Value param " + std::to_string(GetParamIdFromIdx(1)) + " is lower than value param " +
                    std::to_string(GetParamIdFromIdx(0)));
    for (const float value : {start, stop})
        if (!(value >= 0.0f && value <= 1.0f))
            CLOG_AT("gui", LogLevel::Warning, "Param Value should be normalized " + std::to_string(value));
}

// The child keeps a plain pointer to its listener, so the selector has to sign off before it goes.
// mChild is already null if the child went first.
RangeSelector::~RangeSelector()
{
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = GetNameUtf8();
    SmartComponent* child = FindChild(name + "_Child", false);
    if (child == nullptr)
        THROW_CEXCEPTION("Midi Zone should have a keyboard child name " + name + "_Child");
    // On a repeated call the previous child is released first, so it does not go on sending events
    // here.
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
    mChild = child;
    // The second argument also brings in events from components nested inside the child, such as
    // single keys.
    child->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // The width at this moment is the reference for the grab tolerance, which LayoutChildren
    // scales from here on.
    mReferenceWidth = getWidth();
    mGrabTolerance = 10.0f;
}

void RangeSelector::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Keeps the grab area in proportion to the width: a selector loaded at 400 pixels and widened
    // to 800 gets a tolerance of 20 instead of 10. A zero reference width is skipped to avoid the
    // division.
    if (mReferenceWidth > 0)
        mGrabTolerance = static_cast<float>(getWidth()) * 10.0f / static_cast<float>(mReferenceWidth);
}

float RangeSelector::Value(int index)
{
    return Finite(GetParamControllerAt(index).GetValue());
}

// The last pixel of the child stands for 1, hence the width minus 1. A child at x 20 with a width
// of 101 puts the value 0.5 at 100 * 0.5 + 20 = 70.
float RangeSelector::BoundaryX(int index)
{
    if (mChild == nullptr)
        return 0.0f;
    const float span = std::max(static_cast<float>(mChild->getWidth() - 1), 0.0f);
    return span * Value(index) + static_cast<float>(mChild->getX());
}

// The inverse of BoundaryX: x 70 over the same child gives 50 / 100 = 0.5. Positions beside the
// child are clamped to 0 or 1, and a child of one pixel or less gives 0 because the divisor would
// not be positive.
float RangeSelector::ValueAt(float x) const
{
    if (mChild == nullptr || mChild->getWidth() <= 1)
        return 0.0f;
    const float v = (x - static_cast<float>(mChild->getX())) / static_cast<float>(mChild->getWidth() - 1);
    return std::clamp(Finite(v), 0.0f, 1.0f);
}

void RangeSelector::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    if (mChild == nullptr)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int x0 = static_cast<int>(BoundaryX(0));
    const int x1 = static_cast<int>(BoundaryX(1));
    g.setColour(juce::Colour(0xFF555555u).withAlpha(static_cast<juce::uint8>(juce::roundToInt(127.5f))));
    // The half-transparent grey covers what lies outside the range, left of the start and right of
    // the stop.
    g.fillRect(0, 0, x0, h);
    g.fillRect(x1, 0, w - x1, h);
    for (int i = 0; i < 2; ++i)
    {
        int m = i == 0 ? x0 : x1;
        if (static_cast<size_t>(i) < mSelectorImages.size())
        {
            const juce::Image& image = mSelectorImages[static_cast<size_t>(i)];
            // An image that is present but invalid draws nothing; the triangle appears only when
            // there is no image entry for this boundary.
            if (!image.isValid())
                continue;
            // The start image begins at its boundary and the stop image ends at it, so both lie
            // inside the range. With a width of 400 and an image of 12, a stop at 395 is drawn at
            // x 383.
            if (i == 1)
                m -= image.getWidth();
            const int x = std::clamp(m, 0, std::max(w - image.getWidth(), 0));
            g.drawImage(image, x, 0, image.getWidth(), h, 0, 0, image.getWidth(), image.getHeight());
            continue;
        }
        g.setColour(mSelectorColour);
        juce::Path triangle;
        triangle.addTriangle(static_cast<float>(m - 7), 0.0f, static_cast<float>(m + 7), 0.0f, static_cast<float>(m),
                             10.0f);
        g.fillPath(triangle);
        if (h > 0)
            g.fillRect(m, 0, 1, h);
    }
}

void RangeSelector::mouseDown(const juce::MouseEvent& event)
{
    // Events may come from the child or its children, so the position is converted to the
    // selector's own coordinates first.
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    mDragging = false;
    Guarded("mouseDown", [&] {
        for (int i = 0; i < 2; ++i)
            if (std::fabs(e.position.x - BoundaryX(i)) < mGrabTolerance && e.position.y <= 10.0f)
            {
                mDraggedParam = GetParamIdFromIdx(i);
                mDragging = true;
                if (auto* drawable = dynamic_cast<IDrawableComponent*>(mChild.getComponent()))
                    drawable->mDrawable = false;
                return;
            }
    });
}

// Each write is a complete edit of its own, with the value set between BeginEdit and EndEdit, so
// one drag produces many short edits.
void RangeSelector::WriteBoundary(std::int32_t paramId, float value)
{
    CLOG_AT("gui", LogLevel::Notice,
            "Drag (" + GetNameUtf8() + ": val = " + std::to_string(value) + " for param " + std::to_string(paramId));
    IParameterController& controller = GetParamController(paramId);
    controller.BeginEdit();
    SetValueOf(paramId, value, false);
    controller.EndEdit();
}

void RangeSelector::mouseDrag(const juce::MouseEvent& event)
{
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    Guarded("mouseDrag", [&] {
        if (!mDragging)
            return;
        const float v = ValueAt(e.position.x);
        const std::int32_t start = GetParamIdFromIdx(0);
        const std::int32_t stop = GetParamIdFromIdx(1);
        // The boundaries never cross: the handle passes to the other one.
        if (mDraggedParam == start && v > Value(1))
            mDraggedParam = stop;
        else if (mDraggedParam == stop && v < Value(0))
            mDraggedParam = start;
        WriteBoundary(mDraggedParam, v);
    });
    repaint();
}

void RangeSelector::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    // Runs on every release, even if no boundary was grabbed, so the flag does not stay off after
    // a drag.
    if (auto* drawable = dynamic_cast<IDrawableComponent*>(mChild.getComponent()))
        drawable->mDrawable = true;
}

// A change of a split parameter is copied onto its boundary, stop to stop and start to start.
// Changes of the boundaries themselves just repaint, since the positions are read from the
// parameters while painting.
void RangeSelector::UpdateViewFromModel(std::int32_t paramId)
{
    if (mSplitStopParam && paramId == *mSplitStopParam)
    {
        mDraggedParam = GetParamIdFromIdx(1);
        WriteBoundary(mDraggedParam, GetParamController(paramId).GetValue());
    }
    if (mSplitStartParam && paramId == *mSplitStartParam)
    {
        mDraggedParam = GetParamIdFromIdx(0);
        WriteBoundary(mDraggedParam, GetParamController(paramId).GetValue());
    }
    repaint();
}
} // namespace JuceVelmoraLib
