/*
 * Turns mouse drags into a zoom window within 0..1 and draws that window as a labelled scale. A
 * press stores the position and an anchor; each drag step passes its movement to
 * ZoomRulerRules::Drag, and the resulting window is sent out by EmitWindow and repainted. Slots
 * bring in a window or a maximum from outside, and NewZoom stores its window without emitting, so
 * connected views do not echo each other. Painting hands mWindow and a label width measured in the
 * current font to PlanTicks, which decides the tick positions and texts.
 */
#include "jucevelmoralib/src/Samples/ZoomRuler.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace JuceVelmoraLib
{
namespace ZoomRulerRules
{
// The axis with the larger movement decides. A tie goes to the zoom branch, where dy = 0 means a
// factor of 1.
bool Drag(Window& window, double anchor, int dx, int dy, int width, double minimumWidth)
{
    if (std::abs(dy) < std::abs(dx))
    {
        if (width > 0)
        {
            // Dragging across the full width moves by one window length: 50 of 200 pixels on
            // 0.2..0.6 shifts by 0.1 to 0.3..0.7. The limit is put on the shift, not on the two
            // ends, so the window stops at 0 or 1 with its length kept.
            double shift = static_cast<double>(dx) / width * (window.end - window.start);
            shift = std::max(std::min(shift, 1.0 - window.end), -window.start);
            window.start += shift;
            window.end += shift;
        }
        return true;
    }
    // Each pixel adds 0.01: dy = 100 gives 2, which halves the window. From dy = -100 downwards
    // the factor is zero or negative and cannot serve as a divisor.
    const double factor = dy * 0.01 + 1.0;
    if (!(factor > 0.0))
        return false;
    const double w = window.end - window.start;
    const double c = window.start + w * anchor;
    // Both sides of c shrink by the same factor, so c keeps its place on the ruler: 0..1 with
    // anchor 0.25 and factor 2 becomes 0.125..0.625, where 0.25 is still a quarter of the way
    // along. The minimum width is split in the same ratio. When 0 or 1 cuts off one side, c does
    // move on the ruler.
    const double start = std::max(0.0, c - std::max(w * anchor / factor, minimumWidth * anchor));
    const double end = std::min(1.0, c + std::max((window.end - c) / factor, minimumWidth * (1.0 - anchor)));
    window.start = start;
    window.end = end;
    return true;
}

std::string TickLabel(float value)
{
    char text[16];
    // Whole numbers and quarters are tested by exact equality: 3 gives "3", 2.5 gives "2.50" and
    // 0.125 gives "0.125". snprintf cuts longer text to 15 characters.
    if (value == std::floor(value))
        std::snprintf(text, sizeof(text), "%.f", static_cast<double>(value));
    else if (value * 4.0f == std::floor(value * 4.0f))
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(value));
    return text;
}

TickPlan PlanTicks(int width, int height, Window window, float maxValue, int labelWidth, std::size_t maxTicks)
{
    TickPlan plan;
    // Either case would make the divisor below zero.
    if (maxValue == 0.0f || window.start == window.end)
        return plan;
    const float f = static_cast<float>(width / ((window.end - window.start) * maxValue));
    plan.pixelsPerUnit = f;
    // Stops what the first test lets through, such as a ruler of zero width or a negative maximum.
    if (!std::isfinite(f) || !(f > 0.0f))
        return plan;
    const int g = height / 4;
    constexpr std::array<float, 10> kSteps {0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    plan.step = 1.0f;
    plan.labelStep = 1.0f;
    // Takes the smallest step of which two are wider than a label, and the next table entry as the
    // label distance. With 400 pixels, a maximum of 10, the full window and labels 50 wide, f is
    // 40; step 0.5 gives 40, step 1 gives 80, so step is 1 and labelStep 5.
    for (size_t i = 0; i < kSteps.size(); ++i)
        if (2.0f * f * kSteps[i] > static_cast<float>(labelWidth))
        {
            plan.step = kSteps[i];
            plan.labelStep = i + 1 < kSteps.size() ? kSteps[i + 1] : 1000.0f;
            break;
        }
    // True once a single step has room for a label. In the example 40 is less than 50, so only
    // multiples of 5 get one.
    plan.labelEveryTick = static_cast<float>(labelWidth) <= plan.step * f;
    const float begin = maxValue * static_cast<float>(window.start);
    const float end = maxValue * static_cast<float>(window.end);
    const float first = std::floor(begin);
    const float last = std::ceil(end);
    // Counted from the first tick, so a scale too fine for float steps still ends.
    for (std::size_t k = 0; plan.ticks.size() < maxTicks; ++k)
    {
        const float d = first + static_cast<float>(k) * plan.step;
        // The negated comparison also ends the loop on NaN. If d still equals first after the
        // first round, the step was lost in float rounding.
        if (!(d <= last) || (k > 0 && d == first))
            break;
        // Rounding outwards to whole numbers yields candidates outside the window; they are
        // skipped and do not count towards maxTicks.
        if (d < begin || d > end)
            continue;
        Tick tick;
        tick.x = static_cast<int>((d - begin) * f);
        const bool labelled = plan.labelEveryTick || std::fmod(d, plan.labelStep) == 0.0f;
        if (labelled)
        {
            tick.label = TickLabel(d);
            // On a ruler 40 high a labelled tick gets 10 pixels and an unlabelled one 6.
            tick.height = g;
        }
        else
            tick.height = static_cast<int>(static_cast<float>(g) * 0.6f);
        plan.ticks.push_back(std::move(tick));
    }
    return plan;
}
} // namespace ZoomRulerRules

ZoomRuler::ZoomRuler(const std::string& name) : SmartComponent(name)
{
    // The signal and NewZoom take width and start in the same order, so one ruler's signal can
    // feed another's slot directly.
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoom(); });
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) { NewZoom(width, start); });
    RegisterSlot<void(double)>("SetMaxValue", [this](double value) { SetMaxValue(value); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int value) { SetMaxValue(value); });
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

ZoomRuler* ZoomRuler::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    auto ruler = std::make_unique<ZoomRuler>(name);
    constexpr double kNoLimit = std::numeric_limits<double>::max();
    ruler->mMaxValue = static_cast<float>(
        XMLUtils::GetAttributeWithMax("max-value", element, style, 10.0, context.mDoubleConstants, kNoLimit));
    const double factor = XMLUtils::GetAttributeWithMax("max-zoom-factor", element, style, 512.0,
                                                        context.mDoubleConstants, kNoLimit);
    // A factor of 512 lets the window shrink to 1/512. Zero or less gives 1.0, which leaves no
    // room to zoom in.
    ruler->mMinimumWidth = factor > 0.0 ? 1.0 / factor : 1.0;
    ruler->mDisplayMouse = XMLUtils::GetOptionalBoolAttribute("display-mouse", element, style, false,
                                                              context.mDoubleConstants);
    return ruler.release();
}

void ZoomRuler::EmitWindow()
{
    // Receivers get values rounded to float, while mWindow keeps double precision.
    mZoomChanged(static_cast<float>(mWindow.end - mWindow.start), static_cast<float>(mWindow.start));
}

void ZoomRuler::ResetZoom()
{
    mWindow = {};
    mZoomChanged(1.0, 0.0);
    repaint();
}

void ZoomRuler::NewZoom(double width, double start)
{
    mWindow = {start, start + width};
    mAnchor = 0.0;
    repaint();
}

void ZoomRuler::SetMaxValue(double value)
{
    mMaxValue = static_cast<float>(value);
    repaint();
}

void ZoomRuler::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    ResetZoom();
}

void ZoomRuler::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Repeats the window that ResetZoom emitted earlier, for receivers connected since then.
    EmitWindow();
    repaint();
}

void ZoomRuler::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    repaint();
}

void ZoomRuler::mouseDown(const juce::MouseEvent& e)
{
    mLastX = juce::roundToInt(e.position.x);
    mLastY = juce::roundToInt(e.position.y);
    // Stays fixed until the next press or NewZoom, so the zoom steps of one drag share the same
    // anchor.
    mAnchor = getWidth() > 0 ? static_cast<double>(mLastX) / getWidth() : 0.0;
    // Pairs with mouseUp, which tests the same flag before restoring the pointer position. The
    // pointer service may be null.
    if (!mDisplayMouse)
        if (DeclarativeUI::IPointer* pointer = DeclarativeUI::GetGuiServices().mPointer)
            pointer->StartUnboundedMovement(e.source);
}

void ZoomRuler::mouseUp(const juce::MouseEvent& e)
{
    if (!mDisplayMouse)
        RestoreMousePosition(e);
}

void ZoomRuler::mouseDrag(const juce::MouseEvent& e)
{
    const int x = e.getPosition().x;
    const int y = e.getPosition().y;
    // dx is last minus current, so dragging right moves the window left and the scale follows the
    // pointer; dy is current minus last, so dragging down zooms in. The last position is stored
    // before Drag runs, so a refused step is not added to the next one.
    const int dx = mLastX - x;
    const int dy = y - mLastY;
    mLastX = x;
    mLastY = y;
    if (!ZoomRulerRules::Drag(mWindow, mAnchor, dx, dy, getWidth(), mMinimumWidth))
        return;
    EmitWindow();
    repaint();
}

void ZoomRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    ResetZoom();
}

int ZoomRuler::LabelWidth() const
{
    char text[64];
    // A maximum of 10 is measured as "10.250000", which leaves space around a label such as "10".
    // The largest float needs 39 digits, a point and six decimals, which fits the buffer.
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(mMaxValue) + 0.25);
    return static_cast<int>(std::ceil(TextElement().GetFont().getStringWidthFloat(text)));
}

void ZoomRuler::PaintComponent(juce::Graphics& g)
{
    g.fillAll(Background().GetColour());
    const int width = getWidth();
    const int height = getHeight();
    const int labelWidth = LabelWidth();
    const ZoomRulerRules::TickPlan plan = ZoomRulerRules::PlanTicks(width, height, mWindow, mMaxValue, labelWidth);
    if (plan.ticks.empty())
        return;
    const juce::Font font = TextElement().GetFont();
    const int top = height / 4;
    // Limited to the space below top, so the label box does not reach past the bottom edge.
    const int labelHeight = std::min(height - top, static_cast<int>(font.getHeight() * 1.5f));
    g.setColour(Foreground().GetColour());
    g.setFont(font);
    for (const ZoomRulerRules::Tick& tick : plan.ticks)
    {
        // Centres the box on its tick, using the same width by which PlanTicks spaced the labels.
        if (!tick.label.empty())
            g.drawText(tick.label, tick.x - labelWidth / 2, top, labelWidth, labelHeight, juce::Justification::centred,
                       true);
        if (tick.height > 0)
            g.fillRect(tick.x, 0, 1, tick.height);
    }
}
} // namespace JuceVelmoraLib
