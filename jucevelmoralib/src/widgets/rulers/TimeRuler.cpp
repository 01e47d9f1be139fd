/*
 * Lays out, paints and moves a horizontal time axis whose zoom is expressed through its own width
 * and x position. Gestures and slots lead to SetZoom and ScrollBy, which share mZoom, mBaseWidth
 * and an anchor pair: a fraction of the ruler's width and the parent pixel where that fraction
 * should stay. NotifyZoom publishes the result, while painting derives its scale from the current
 * width and the maximum. Loading has an order: attributes first, then UpdateAfterChildrenLoading,
 * which takes the base width that SetZoom multiplies, then InitAfterAllGUILoaded, which publishes
 * the window.
 */
#include "jucevelmoralib/src/widgets/rulers/TimeRuler.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// printf "%.Nf" without the locale.
std::string Fixed(double value, int decimals)
{
    // The largest float has 39 digits before the point, so with six decimals and a sign it still
    // fits. A double too long for the buffer gives an empty string.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(text, result.ptr);
}

// Converting an out-of-range double to int is undefined in C++, so the value is clamped first. The
// fraction is dropped towards zero: -2.7 gives -2.
int Trunc(double value)
{
    // NaN and both infinities give 0 instead of the nearest limit.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

TimeRuler::TimeRuler(const std::string& name, float maxValue, int rulerHeight, float defaultZoom)
    : SmartComponent(name), mMaxValue(maxValue), mRulerHeight(rulerHeight), mDefaultZoom(std::max(1.0f, defaultZoom))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal<void()>("AutoZoomReset", &mAutoZoomResetSignal);
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSlot<void(double)>(
        "AutoZoom", std::function<void(double)>([this](double d) {
            // d is the part of the ruler to show, widened by 5 percent: 0.5 gives a zoom of 1 /
            // 0.525, about 1.9. Zero is passed on as 0, which ResetZoomTo replaces by the default
            // zoom.
            Guarded("AutoZoom",
                    [&] { ResetZoomTo(d != 0.0 ? static_cast<float>(1.0 / (d * static_cast<double>(1.05f))) : 0.0f); });
        }));
    RegisterSlot<void()>("ResetZoom",
                         std::function<void()>([this] { Guarded("ResetZoom", [&] { ResetZoomTo(0.0f); }); }));
    RegisterSlot<void(double, double)>("NewZoom", std::function<void(double, double)>([this](double a, double b) {
                                           Guarded("NewZoom", [&] {
                                               // SetZoom multiplies the current zoom, so starting
                                               // from 1 makes its factor absolute: a visible part a
                                               // of 0.25 gives a zoom of 4.
                                               mZoom = 1.0f;
                                               if (a > 0.0)
                                                   SetZoom(1.0f / static_cast<float>(a));
                                               // With the position and anchor at zero, the ScrollBy
                                               // below sets an absolute offset: width 1600 and b =
                                               // 0.25 move the ruler to -400. This slot does not
                                               // call NotifyZoom, so an imposed window is not
                                               // echoed to its sender.
                                               setTopLeftPosition(0, getY());
                                               mAnchorFraction = 0.0f;
                                               mAnchorPixel = 0;
                                               ScrollBy(Trunc(-static_cast<double>(getWidth()) * b));
                                               repaint();
                                           });
                                       }));
    RegisterSlot<void(double)>("SetMaxValue", std::function<void(double)>([this](double v) {
                                   Guarded("SetMaxValue", [&] { SetMaxValue(static_cast<float>(v)); });
                               }));
    RegisterSlot<void(std::int32_t)>("SetMaxValueInt", std::function<void(std::int32_t)>([this](std::int32_t v) {
                                         Guarded("SetMaxValueInt", [&] { SetMaxValue(static_cast<float>(v)); });
                                     }));
}

TimeRuler::~TimeRuler() = default;

TimeRuler* TimeRuler::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    const auto* maxTime = XMLUtils::FindAttribute("max_time", element, style);
    if (maxTime == nullptr)
        throw Velmora::CException("Time Ruler - undefined max time value", __FILE__, __LINE__);
    const float maxValue = ReadFloat(maxTime->value());
    if (XMLUtils::FindAttribute("ruler_height", element, style) == nullptr)
        throw Velmora::CException("Time Ruler - undefined ruler height", __FILE__, __LINE__);
    const int rulerHeight = XMLUtils::GetRequiredAttributeWithMax<int>("ruler_height", element, style,
                                                                       context.mDoubleConstants, name, kMaxInt);
    const float defaultZoom = XMLUtils::GetOptionalAttributeWithMax<float>("default_zoom", element, style, 1.0f,
                                                                           context.mDoubleConstants, kMaxFloat);
    // ReadRulerAttributes can throw, so a unique_ptr holds the ruler until it is complete. The
    // release then hands ownership to the caller.
    auto ruler = std::make_unique<TimeRuler>(name, maxValue, rulerHeight, defaultZoom);
    ruler->ReadRulerAttributes(element, style, context);
    return ruler.release();
}

void TimeRuler::ReadRulerAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                    DeclarativeUI::SShared& context)
{
    const auto& constants = context.mDoubleConstants;
    // auto_zoom_reset is looked up only when zoom_reset is present. Without zoom_reset both flags
    // keep their default of false.
    if (XMLUtils::FindAttribute("zoom_reset", element, style) != nullptr)
    {
        mZoomReset = XMLUtils::GetOptionalBoolAttribute("zoom_reset", element, style, false, constants);
        mAutoZoomReset = XMLUtils::GetOptionalBoolAttribute("auto_zoom_reset", element, style, false, constants);
    }
    const bool hasMaxZoom = XMLUtils::FindAttribute("max-zoom-factor", element, style) != nullptr;
    const bool hasInterval = XMLUtils::FindAttribute("min-time-interval", element, style) != nullptr;
    // Both attributes set mMaxZoom, so one would silently override the other.
    if (hasMaxZoom && hasInterval)
        throw Velmora::CException("TimeRuler '" + GetNameUtf8() +
                                      "': max-zoom-factor and min-time-interval are mutually exclusive.",
                                  __FILE__, __LINE__);
    if (hasMaxZoom)
        mMaxZoom = XMLUtils::GetOptionalAttributeWithMax<int>("max-zoom-factor", element, style, 256, constants,
                                                              kMaxInt);
    if (hasInterval)
    {
        const float interval = XMLUtils::GetOptionalAttributeWithMax<float>("min-time-interval", element, style, -1.0f,
                                                                            constants, kMaxFloat);
        // A zero or negative interval would divide the maximum zoom by zero.
        if (!(interval > 0.0f))
            throw Velmora::CException("TimeRuler '" + GetNameUtf8() + "': min-time-interval must be above 0", __FILE__,
                                      __LINE__);
        // A positive value here also tells SetMaxValue to recompute the zoom limit whenever the
        // maximum changes.
        mMinTimeInterval = interval;
        // At the highest zoom the base width shows about one interval: a maximum of 60 with an
        // interval of 0.5 allows a zoom of 120. An interval longer than the maximum still leaves a
        // zoom of 1.
        mMaxZoom = std::max(1, Trunc(static_cast<double>(mMaxValue / interval)));
    }
    mDisplayMouse = XMLUtils::GetOptionalBoolAttribute("display-mouse", element, style, true, constants);
    mTrackpadScroll = XMLUtils::GetOptionalBoolAttribute("trackpad-scroll", element, style, false, constants);
    mTrackpadZoom = XMLUtils::GetOptionalBoolAttribute("trackpad-zoom", element, style, false, constants);
    if (const auto* levels = XMLUtils::FindAttribute("specific-zoom-levels", element, style))
    {
        // Accepts unsigned decimals separated by commas, with spaces allowed after a comma but not
        // before it. Text that does not match leaves the default intervals in place without an
        // error.
        static const std::regex pattern("([0-9]+(\\.[0-9]+)?,\\s*)*([0-9]+(\\.[0-9]+)?)");
        const std::string text = levels->value();
        if (std::regex_match(text, pattern))
        {
            std::vector<float> intervals;
            size_t start = 0;
            while (start <= text.size())
            {
                const size_t comma = text.find(',', start);
                const std::string piece = text.substr(start,
                                                      comma == std::string::npos ? std::string::npos : comma - start);
                intervals.push_back(ReadFloat(piece));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            // The order of the text is kept. ChooseIntervals takes the first entry that is wide
            // enough and the one after it for labels, so it relies on ascending values.
            mTickIntervals = std::move(intervals);
        }
    }
}

void TimeRuler::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                     BasicShared& context)
{
    // The base class reads its attributes first, because the text colour fetched next is the
    // fallback for both marker colours.
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const juce::Colour text = TextElement().GetTextColour();
    mMarkerTextColour = AColour::GetOptionalColourAttribute("marker-text-color", element, style, context, text);
    mMarkerLineColour = AColour::GetOptionalColourAttribute("marker-line-color", element, style, context, text);
}

// Multiplies the zoom by factor, limits it to 1 up to mMaxZoom, and resizes the ruler so that the
// anchored point keeps its place in the parent. It does not notify; callers do that when the
// window should be published.
void TimeRuler::SetZoom(float factor)
{
    mZoom = std::min(std::max(mZoom * factor, 1.0f), static_cast<float>(std::max(1, mMaxZoom)));
    // A NaN factor passes through min and max, because comparisons with it are false, and is
    // caught here. An infinite one has already been limited.
    if (!std::isfinite(mZoom))
        mZoom = 1.0f;
    // While this is set, LayoutChildren takes a change of width as zoom. Otherwise it would adopt
    // the zoomed width as the new base width.
    mInResize = true;
    const int newWidth = Trunc(static_cast<double>(mBaseWidth) * mZoom);
    // With a base width of 400, zoom 2, fraction 0.25 and anchor pixel 100, the new width is 800
    // and x is -(200 - 100) = -100. The anchored point is then at 200 - 100 = 100 again.
    int x = -Trunc(static_cast<double>(newWidth) * mAnchorFraction - mAnchorPixel);
    // Keeps the base width covered: the left edge may not move right of 0, nor the right edge left
    // of mBaseWidth. At zoom 1 this forces x to 0.
    x = std::max(std::min(x, 0), mBaseWidth - newWidth);
    setSize(newWidth, getHeight());
    setBounds(x, getY(), newWidth, getHeight());
    mInResize = false;
}

void TimeRuler::ScrollBy(int dx)
{
    // The same limits as in SetZoom, so scrolling cannot open a gap at either end.
    const int x = std::max(std::min(getX() + dx, 0), mBaseWidth - getWidth());
    setTopLeftPosition(x, getY());
    // The anchor moves by the requested dx, not the clamped one, so that it stays with the drag at
    // the ends.
    mAnchorPixel += dx;
}

void TimeRuler::NotifyZoom()
{
    // A listener may answer the signal through a slot that notifies again. The flag cuts that
    // recursion.
    if (mNotifying)
        return;
    mNotifying = true;
    // Both values are fractions of the whole ruler: zoom 4, width 1600 and x = -400 publish a
    // visible part of 0.25 starting at 0.25.
    const double start = getWidth() > 0 ? -static_cast<double>(getX()) / getWidth() : 0.0;
    mZoomChanged(1.0 / static_cast<double>(mZoom), start);
    mNotifying = false;
}

void TimeRuler::ResetZoomTo(float zoom)
{
    // Written as a negated test so that NaN selects the default zoom along with zero and negative
    // values.
    if (!(zoom > 0.0f))
        zoom = mDefaultZoom;
    mZoom = 1.0f;
    SetZoom(zoom);
    // SetZoom has placed the ruler by the old anchor, so the position is forced to the start and
    // the anchor cleared. Notifying comes last, so that the published window starts at 0.
    setTopLeftPosition(0, getY());
    mAnchorFraction = 0.0f;
    mAnchorPixel = 0;
    NotifyZoom();
}

void TimeRuler::SetMaxValue(float value)
{
    mMaxValue = value;
    if (mMinTimeInterval > 0.0f)
    {
        mMaxZoom = std::max(1, Trunc(static_cast<double>(value / mMinTimeInterval)));
        // The factor 1 merely applies the new limit. With an interval of 0.5, going from a maximum
        // of 60 to 10 lowers the limit from 120 to 20, and a zoom of 50 becomes 20.
        if (mZoom > static_cast<float>(mMaxZoom))
            SetZoom(1.0f);
    }
    repaint();
}

void TimeRuler::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The loaded size counts as zoom 1. It must be recorded before the reset below, since SetZoom
    // multiplies mBaseWidth.
    mBaseWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    // A zero height keeps the whole component as the band.
    mRulerRatio = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    ResetZoomTo(0.0f);
}

void TimeRuler::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Repeats the window that loading has already published, for listeners connected in the
    // meantime.
    NotifyZoom();
}

// Tells the ruler's own zooming from a resize by its surroundings. The first just records the
// width; the second makes the new width the base and applies the current zoom to it.
void TimeRuler::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (getHeight() == mLastHeight)
    {
        if (mInResize)
        {
            mLastWidth = getWidth();
            return;
        }
        if (getWidth() == mLastWidth)
            return;
    }
    // Uses the old base width, so it must run before the next line: an anchor at 100 of 400 moves
    // to 200 of 800.
    mAnchorPixel = mBaseWidth > 0 ? Trunc(static_cast<double>(getWidth()) * mAnchorPixel / mBaseWidth) : 0;
    mLastWidth = mBaseWidth = getWidth();
    // Must be updated before SetZoom: the nested layout then sees an unchanged height together
    // with mInResize and returns early, which ends the recursion.
    mLastHeight = getHeight();
    const float saved = mZoom;
    mZoom = 1.0f;
    SetZoom(saved);
}

int TimeRuler::GetRulerBandHeight() const
{
    // The band keeps its share of the height: 20 of 100 at loading becomes 40 when the component
    // grows to 200.
    return Trunc(static_cast<double>(getHeight()) * mRulerRatio);
}

bool TimeRuler::MeasureDrag(const juce::MouseEvent& e, int& x, int& y) const
{
    const juce::Point<int> screen = e.getScreenPosition();
    auto* display = DeclarativeUI::GetGuiServices().mDisplay;
    const auto area = display != nullptr ? display->GetUserAreaAt(screen) : std::nullopt;
    if (!area)
        return false;
    if (mDisplayMouse)
    {
        // Scrolling moves the component under the pointer, so a local x would shift with it; the
        // screen x does not. The ruler keeps its y while zooming and scrolling, so a local y is
        // steady enough.
        x = screen.x;
        y = juce::roundToInt(e.position.y);
    }
    else
    {
        x = std::clamp(screen.x - area->getX(), 0, area->getWidth());
        y = screen.y;
    }
    return true;
}

void TimeRuler::mouseDown(const juce::MouseEvent& e)
{
    // A return inside the lambda leaves just the lambda, so the base class still receives the
    // event. The other handlers here work the same way.
    Guarded("mouseDown", [&] {
        const int y = juce::roundToInt(e.position.y);
        const int x = juce::roundToInt(e.position.x);
        if (y >= GetRulerBandHeight())
            return;
        mDragging = true;
        // Anchors the zoom at the pressed point: at x = -100 and width 800, a press at 200 gives
        // the fraction 0.25 and the parent pixel 100.
        mAnchorFraction = getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
        mAnchorPixel = x + getX();
        int dragX = 0;
        int dragY = 0;
        if (!MeasureDrag(e, dragX, dragY))
            return;
        mLastDragX = dragX;
        mLastDragY = dragY;
        if (!mDisplayMouse)
            if (auto* pointer = DeclarativeUI::GetGuiServices().mPointer)
                pointer->StartUnboundedMovement(e.source);
    });
    SmartComponent::mouseDown(e);
}

void TimeRuler::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        int x = 0;
        int y = 0;
        if (!mDragging || !MeasureDrag(e, x, y))
            return;
        const int dx = x - mLastDragX;
        mLastDragX = x;
        const int dy = std::abs(y - mLastDragY);
        // The larger movement since the last reference decides between scroll and zoom; a tie goes
        // to zoom.
        if (dy < std::abs(dx))
        {
            ScrollBy(dx);
            mLastDragWasZoom = false;
        }
        else
        {
            // A dead zone for the first vertical movement: with a band of 20 pixels it takes 10 to
            // start. mLastDragY stays as it is on this path, so slow movements add up. A sideways
            // scroll also sets mZoomStarted and ends the dead zone for this press.
            if (!mZoomStarted && dy < GetRulerBandHeight() / 2)
            {
                NotifyZoom();
                return;
            }
            // The event that leaves the dead zone uses the factor 1, so the zoom does not jump.
            // After that each pixel counts 1 percent: 5 down give 1.05 and 5 up give 0.95.
            SetZoom(mZoomStarted ? 1.0f + 0.01f * static_cast<float>(y - mLastDragY) : 1.0f);
            mLastDragWasZoom = true;
        }
        mLastDragY = y;
        mZoomStarted = true;
        NotifyZoom();
    });
    SmartComponent::mouseDrag(e);
}

void TimeRuler::mouseUp(const juce::MouseEvent& e)
{
    mDragging = false;
    // Brings back the dead zone for the next press.
    mZoomStarted = false;
    if (!mDisplayMouse)
        RestoreMousePosition(e);
    SmartComponent::mouseUp(e);
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        if (!mZoomReset)
            return;
        // In automatic mode the zoom is left to whoever is connected to the signal, for example
        // through the AutoZoom slot. Otherwise the ruler returns to its default zoom itself.
        if (mAutoZoomReset)
            mAutoZoomResetSignal();
        else
            ResetZoomTo(0.0f);
        NotifyZoom();
    });
    SmartComponent::mouseDoubleClick(e);
}

void TimeRuler::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    Guarded("mouseWheelMove", [&] {
        if (!mTrackpadScroll)
            return;
        // The delta is scaled first: trackpad deltas are fractions of one.
        ScrollBy(Trunc(static_cast<double>(wheel.deltaX) * 300.0));
        NotifyZoom();
    });
    // The JUCE default passes the event on to the parent, whether or not the ruler has scrolled.
    juce::Component::mouseWheelMove(e, wheel);
}

void TimeRuler::mouseMagnify(const juce::MouseEvent& e, float scale)
{
    Guarded("mouseMagnify", [&] {
        if (!mTrackpadZoom)
            return;
        // The anchor is taken anew from the pointer at each event, because scale is a factor
        // relative to the previous one.
        mAnchorFraction = getWidth() > 0 ? e.position.x / static_cast<float>(getWidth()) : 0.0f;
        mAnchorPixel = getX() + juce::roundToInt(e.position.x);
        SetZoom(scale);
        NotifyZoom();
    });
    juce::Component::mouseMagnify(e, scale);
}

float TimeRuler::GetLabelWidth() const
{
    const juce::Font font = TextElement().GetFont();
    // Measures the maximum with six decimals, such as "60.250000" for 60, while tick labels have
    // three at most. The one width serves for spacing, clipping and the text boxes.
    return std::ceil(font.getStringWidthFloat(Fixed(static_cast<double>(mMaxValue) + 0.25, 6)));
}

TimeRuler::Intervals TimeRuler::ChooseIntervals(float px, float labelWidth) const
{
    Intervals chosen;
    for (size_t i = 0; i < mTickIntervals.size(); ++i)
    {
        const float l = mTickIntervals[i];
        // An interval fits once two of its steps are wider than a label. With 40 pixels per unit
        // and labels of 60, 0.5 gives 40 and fails, while 1 gives 80 and is taken; labels then go
        // to the next entry, 5, because one step of 40 is narrower than a label.
        if (l * px * 2.0f > labelWidth)
        {
            chosen.mMinor = l;
            chosen.mLabel = i + 1 < mTickIntervals.size() ? mTickIntervals[i + 1] : l;
            chosen.mLabelsOnlyAtMultiples = labelWidth > l * px;
            return chosen;
        }
    }
    // No entry fits, or the list is empty, so both intervals stay at 1.
    chosen.mLabelsOnlyAtMultiples = labelWidth > px;
    return chosen;
}

std::string TimeRuler::TickLabel(float t)
{
    std::string text;
    if (t == std::trunc(t))
        text = Fixed(t, 0);
    else if (t * 4.0f == std::trunc(t * 4.0f))
        text = Fixed(t, 2);
    else
        text = Fixed(t, 3);
    return text.substr(0, 15);
}

std::vector<TimeRuler::Tick> TimeRuler::ComputeTicks(float clipLeft, float clipWidth, float labelWidth) const
{
    std::vector<Tick> ticks;
    // The negated test also rejects NaN. Past this point px is a positive scale.
    if (!(mMaxValue > 0.0f) || getWidth() <= 0 || !std::isfinite(mMaxValue))
        return ticks;
    const float px = static_cast<float>(getWidth()) / mMaxValue;
    const Intervals intervals = ChooseIntervals(px, labelWidth);
    const float l = intervals.mMinor;
    const float m = intervals.mLabel;
    const int band = GetRulerBandHeight();
    const int q = band / 4;
    const int minorHeight = static_cast<int>(static_cast<float>(q) * 0.6f);

    // Starts one label width before the clip, since a label centred on a tick outside can still
    // reach into it.
    const float c = clipLeft - labelWidth;
    // Rounds down to a multiple of the label interval, on which the labelled test depends. With c
    // = 640, px = 40 and m = 5, c lies at time 16 and the ticks start at 15.
    float t = std::max(0.0f, std::floor(c / px / m) * m);
    const float w = clipWidth + 2.0f * labelWidth < 1.0f ? c / px : (c + clipWidth + 2.0f * labelWidth) / px;
    // Rounds the right end up past the next label multiple, but not beyond the maximum: w = 29 and
    // m = 5 give 30.
    const float end = std::min(w + m - std::fmod(w, m), mMaxValue);
    // Ticks denser than a pixel add nothing: the loop stops after as many as the stretch has pixels, and when
    // the step no longer moves a time this large.
    const double limit = static_cast<double>(clipWidth) + 2.0 * labelWidth + 2.0;
    for (double count = 0; t <= end && count <= limit; ++count)
    {
        const bool labelled = !intervals.mLabelsOnlyAtMultiples || std::fmod(t, m) == 0.0f;
        Tick tick;
        tick.mX = Trunc(static_cast<double>(t) * px);
        tick.mHeight = labelled ? q : minorHeight;
        if (labelled)
            tick.mLabel = TickLabel(t);
        ticks.push_back(std::move(tick));
        const float next = t + l;
        if (next == t)
            break;
        t = next;
    }
    return ticks;
}

void TimeRuler::PaintComponent(juce::Graphics& g)
{
    const int band = GetRulerBandHeight();
    g.setColour(Background().GetColour());
    g.fillRect(0, 0, getWidth(), band);
    // Without a maximum there is no scale, so the band stays plain.
    if (mMaxValue == 0.0f)
        return;
    const juce::Font font = TextElement().GetFont();
    g.setFont(font);
    const float labelWidth = GetLabelWidth();
    const int labelHeight = static_cast<int>(1.5f * font.getHeight());
    const int q = band / 4;
    // A zoomed ruler can be many times wider than its view, so ticks are computed for the clip
    // alone.
    const juce::Rectangle<int> clip = g.getClipBounds();
    for (const Tick& tick :
         ComputeTicks(static_cast<float>(clip.getX()), static_cast<float>(clip.getWidth()), labelWidth))
    {
        if (!tick.mLabel.empty())
        {
            g.setColour(mMarkerTextColour);
            // The text box is centred on the tick and starts below the quarter of the band that
            // the tick marks occupy.
            g.drawFittedText(tick.mLabel, Trunc(tick.mX - labelWidth / 2.0f), q, static_cast<int>(labelWidth),
                             std::min(band - q, labelHeight), juce::Justification::centred, 1);
        }
        // The height is zero for all ticks in a band under 4 pixels, and for minor ticks in one
        // under 8.
        if (tick.mHeight > 0)
        {
            g.setColour(mMarkerLineColour);
            g.fillRect(tick.mX, 0, 1, tick.mHeight);
        }
    }
}
} // namespace JuceVelmoraLib
