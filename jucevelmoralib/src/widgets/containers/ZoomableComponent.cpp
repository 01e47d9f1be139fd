/*
 * Shows one attached child inside a viewport and lets the user scroll, drag and zoom it. After
 * loading, the attached component moves from the container into the viewport, and from then on
 * zooming means changing its bounds. Each scroll updates mScrollProportion, which LayoutChildren
 * uses to return to the same relative place after a resize. In the adapting modes the container
 * also takes its height or width from the content through FitToAttachedComponent. Headers are laid
 * over the viewport, listen to its visible area and place themselves so that they stay at one
 * edge.
 */
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// A quotient that is 0 where the divisor is 0 or the result not finite.
float SafeRatio(float numerator, float denominator)
{
    if (denominator == 0.0f)
        return 0.0f;
    const float r = numerator / denominator;
    return std::isfinite(r) ? r : 0.0f;
}

// Cuts towards zero, so -2.7 becomes -2. The clamp comes before the cast because casting a double
// outside the int range is undefined; NaN and infinity give 0.
int Truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

ZoomableComponent::ZoomableComponent(const std::string& name, const std::string& attachedName, bool zooming,
                                     bool stretchWidth, bool buttonCombos, bool useKeyboard)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mZooming(zooming), mStretchWidth(stretchWidth),
      mButtonCombos(buttonCombos), mUseKeyboard(useKeyboard), mViewport(name + "Viewport"), mAttachedName(attachedName)
{
    addAndMakeVisible(mViewport);
    mViewport.AddListener(this);
    mViewport.setWantsKeyboardFocus(useKeyboard);
    RegisterSignal<void(std::int32_t)>("IsScrolling", &mIsScrollingSignal);
    RegisterSlot<void(std::int32_t)>("ChildDraggedY",
                                     std::function<void(std::int32_t)>([this](std::int32_t y) { ChildDraggedY(y); }));
    RegisterSlot<void()>("ScrollToTopLeft", std::function<void()>([this] { mViewport.setViewPosition(0, 0); }));
    RegisterSlot<void()>("ScrollToBottomRight",
                         std::function<void()>([this] { SetViewPositionProportionately(1.0, 1.0); }));
    // Proportions outside 0 to 1 are clamped here; a NaN passes through the clamp and becomes 0 in
    // SetViewPositionProportionately.
    RegisterSlot<void(double, double)>(
        "ScrollToProportion", std::function<void(double, double)>([this](double x, double y) {
            SetViewPositionProportionately(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
        }));
}

ZoomableComponent::~ZoomableComponent()
{
    // Signals and timers are shut off first, so no slot or tick runs while the members below are
    // taken apart.
    DisconnectAll();
    stopTimer(kScrollQuietTimer);
    stopTimer(kAutoScrollTimer);
    mViewport.RemoveListener(this);
    // The headers outlive the viewport (the named children go after it): they forget this container now.
    for (ZoomableHeader* header : mHeaders)
    {
        mViewport.RemoveListener(header);
        header->ForgetZoomable();
    }
    mHeaders.clear();
    // The attached component belongs to the named children; the viewport only shows it.
    if (mAttached != nullptr && mViewport.getViewedComponent() == mAttached)
        mViewport.setViewedComponent(nullptr, false);
}

ZoomableComponent* ZoomableComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    // The predefined style node is handed to each lookup along with the element itself.
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, style, fallback, context.mDoubleConstants);
    };
    const std::string attached = XMLUtils::GetRequiredStringAttribute(context, "attached_comp", element, style, name);
    if (!XMLUtils::GetOptionalStringAttribute(context, "controller_comp", element, style, "").empty())
        throw Velmora::CException("Zoomable " + name + " uses deprecated attribute controller_comp", __FILE__,
                                  __LINE__);
    const bool zooming = flag("zooming", true);
    const bool stretch = flag("stretch-width", false);
    // Each adapting mode derives one side of the container from the content, and
    // FitToAttachedComponent handles one of them per call, so the pair is rejected before anything
    // is built.
    if (flag("adapt-to-children-height", false) && flag("adapt-to-children-width", false))
        throw Velmora::CException(name + " : A zoomable comp can't adapt to children both width and height.", __FILE__,
                                  __LINE__);
    const bool combos = flag("button-combos", true);
    const bool keyboard = flag("use-keyboard", true);
    auto zoomable = std::make_unique<ZoomableComponent>(name, attached, zooming, stretch, combos, keyboard);
    zoomable->InitFromXML(element, context, style);
    return zoomable.release();
}

void ZoomableComponent::InitFromXML(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                                    const rapidxml::xml_node<char>* style)
{
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, style, fallback, context.mDoubleConstants);
    };
    const auto number = [&](const char* attribute) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(attribute, element, style, 0, context.mDoubleConstants,
                                                          INT_MAX);
    };
    // Must be read before the scrollbar setup below, which uses it to decide whether horizontal
    // scrolling works without a bar.
    mScrollXOnDrag = flag("scroll-x-on-drag", mScrollXOnDrag);
    bool showV = true;
    bool showH = true;
    // The attribute takes the words "vertical" and "horizontal", which leave just that bar, or a
    // boolean for both. Without it both bars are enabled.
    if (XMLUtils::FindAttribute("show-scrollbar", element, style) != nullptr)
    {
        const std::string shown = XMLUtils::GetOptionalStringAttribute(context, "show-scrollbar", element, style, "");
        if (shown == "vertical")
            showH = false;
        else if (shown == "horizontal")
            showV = false;
        else
            showV = showH = flag("show-scrollbar", true);
    }
    const bool withoutBar = flag("scroll-without-bar", true);
    mViewport.SetScrollBarsShown(showV, showH, withoutBar, withoutBar && mScrollXOnDrag);
    mViewport.getVerticalScrollBar().setAutoHide(flag("v-scrollbar-autohide", true));
    mViewport.getHorizontalScrollBar().setAutoHide(flag("h-scrollbar-autohide", true));
    SetScrollbarWidth(number("scrollbar-width"));
    mAdaptToChildrenHeight = flag("adapt-to-children-height", false);
    mMaxHeight = number("max-height");
    mAdaptToChildrenWidth = flag("adapt-to-children-width", false);
    mMaxWidth = number("max-width");
    const juce::Colour thumb = AColour::GetOptionalColourAttribute("scrollbar-color", element, style, context,
                                                                   juce::Colour(0xFF6B6B6Fu));
    const juce::Colour background = AColour::GetOptionalColourAttribute("scrollbar-bg-color", element, style, context,
                                                                        juce::Colour(kUnsetColour));
    for (juce::ScrollBar* bar : {&mViewport.getVerticalScrollBar(), &mViewport.getHorizontalScrollBar()})
    {
        bar->setColour(juce::ScrollBar::thumbColourId, thumb);
        bar->setColour(juce::ScrollBar::backgroundColourId, background);
    }
    // Stored for InitAfterAllGUILoaded, since no content is attached to the viewport yet.
    mDefaultScroll = {number("default-scroll-x"), number("default-scroll-y")};
    mForceScrollToEnd = flag("force-scroll-to-end", mForceScrollToEnd);
    mResizeOnlyOnScaleChange = flag("resize-comp-only-on-scale-factor-changed", mResizeOnlyOnScaleChange);
}

const AttributeTable& ZoomableComponent::GetAttributeTable() const
{
    using Z = ZoomableComponent;
    // The table is built on the first call and shared by all instances. The captured pointer
    // serves to fetch the base table during that call; the accessors must work on the object
    // passed to them and not on the one that happened to build the table.
    static const AttributeTable table = [this] {
        AttributeTable t("zoomablecomponent", SmartComponent::GetAttributeTable());
        t.AddAccessors<Z, int>("scrollbar-width", &Z::GetScrollbarWidth, &Z::SetScrollbarWidth, 5);
        t.AddAccessors<Z, juce::Colour>(
            "scrollbar-color",
            [](const Z& z) {
                // JUCE's scrollbar getter is not const, hence the cast. The vertical bar answers
                // for both, which holds as long as the setter writes both.
                return const_cast<Z&>(z).mViewport.getVerticalScrollBar().findColour(juce::ScrollBar::thumbColourId);
            },
            [](Z& z, juce::Colour c) {
                z.mViewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
                z.mViewport.getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, c);
            },
            juce::Colour(0xFF6B6B6Fu));
        t.AddAccessors<Z, juce::Colour>(
            "scrollbar-bg-color",
            [](const Z& z) {
                return const_cast<Z&>(z).mViewport.getVerticalScrollBar().findColour(
                    juce::ScrollBar::backgroundColourId);
            },
            [](Z& z, juce::Colour c) {
                z.mViewport.getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, c);
                z.mViewport.getHorizontalScrollBar().setColour(juce::ScrollBar::backgroundColourId, c);
            },
            juce::Colour(kUnsetColour));
        t.AddMember("zooming", &Z::mZooming, true);
        t.AddMember("stretch-width", &Z::mStretchWidth, false);
        t.AddMember("adapt-to-children-height", &Z::mAdaptToChildrenHeight, false);
        t.AddMember("adapt-to-children-width", &Z::mAdaptToChildrenWidth, false);
        t.AddMember("scroll-x-on-drag", &Z::mScrollXOnDrag, true);
        return t;
    }();
    return table;
}

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The attached component is a required child; a name that matches none stops the loading with
    // an exception.
    mAttached = FindChild(mAttachedName, false);
    if (mAttached == nullptr)
        throw Velmora::CException("ZoomableComponent " + GetNameUtf8() + " : undefined attached_comp " + mAttachedName,
                                  "Velmora::JuceVelmoraLib::ZoomableComponent::UpdateAfterChildrenLoading", 58);
    // The viewport takes over the attached component's place in the z-order. The index is read
    // before the removal, and it drops by one if the viewport sat lower: with the viewport at 0
    // and the component at 3, the viewport goes back in at 2.
    int index = getIndexOfChildComponent(mAttached);
    removeChildComponent(mAttached);
    const int viewportIndex = getIndexOfChildComponent(&mViewport);
    if (viewportIndex >= 0 && viewportIndex < index)
        --index;
    removeChildComponent(&mViewport);
    // The container places the attached component no more: the viewport shows it where the user scrolled.
    mAttached->SetLayoutMode(LayoutFixed);
    // The false argument tells the viewport not to delete the component, which still belongs to
    // the named children.
    mViewport.setViewedComponent(mAttached, false);
    mViewport.setVisible(true);
    addChildComponent(mViewport, index);
    mViewport.setBounds(getLocalBounds());
    // Both zoom buttons are optional: a name that is missing or is not a Button leaves its pointer
    // untouched.
    for (const auto& [name, button] : {std::pair<const char*, Button**>("h_zoom_in", &mZoomInButton),
                                       std::pair<const char*, Button**>("h_zoom_out", &mZoomOutButton)})
        if (auto* found = dynamic_cast<Button*>(FindChild(name, false)))
        {
            *button = found;
            found->AddListener(this);
        }
    // Listening to the content is what brings its size changes to onComponentResized and so to the
    // adapting modes.
    mAttached->AddListener(this);
}

void ZoomableComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // JUCE limits the view position to the size of the content, so the default scroll has to wait
    // until the GUI is loaded.
    mViewport.setViewPosition(mDefaultScroll);
}

void ZoomableComponent::SetViewPositionProportionately(double x, double y)
{
    mViewport.setViewPositionProportionately(std::isfinite(x) ? x : 0.0, std::isfinite(y) ? y : 0.0);
}

void ZoomableComponent::ApplyScrollbarThickness(int thickness)
{
    const int before = mViewport.getScrollBarThickness();
    mViewport.setScrollBarThickness(std::max(thickness, 0));
    // The viewport is laid out again just when the thickness really changed, which spares a layout
    // on the many calls from LayoutChildren.
    if (mViewport.getScrollBarThickness() != before)
        mViewport.resized();
}

// Takes a width in scaled pixels and stores it unscaled, so that it follows later scale changes. A
// width of 12 at scale 1.5 is stored as 8 and gives 16 at scale 2. With a scale of 0 the width is
// stored as it is.
void ZoomableComponent::SetScrollbarWidth(int width)
{
    ApplyScrollbarThickness(width);
    const float s = GetScaleFactor();
    mScrollbarWidth = s != 0.0f ? width / static_cast<double>(s) : static_cast<double>(width);
}

int ZoomableComponent::GetScrollbarWidth() const
{
    return Truncated(GetScaleFactor() * mScrollbarWidth);
}

void ZoomableComponent::LayoutChildren()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    const float s = GetScaleFactor();
    // With mResizeOnlyOnScaleChange set, the base layout is left out as long as the scale is the
    // same as at the last pass; the viewport and the content are still handled below.
    if (!(mResizeOnlyOnScaleChange && s == mLastScale))
        SmartComponent::LayoutChildren();
    // The base layout can run handlers that delete this component, so no member may be touched
    // before this check.
    if (self == nullptr)
        return;
    mLastScale = s;
    UpdateDrawableBounds();
    mViewport.setBounds(0, 0, getWidth(), getHeight());
    ApplyScrollbarThickness(Truncated(s * mScrollbarWidth));
    // Comes after the viewport's new bounds, because a proportion means another pixel position at
    // another size. The stored proportions are zero or negative for scrolled content, see
    // UpdateScrollProportion, hence the minus signs.
    if (mForceScrollToEnd)
        SetViewPositionProportionately(1.0, 1.0);
    else
        SetViewPositionProportionately(-mScrollProportion.x, -mScrollProportion.y);
    for (ZoomableHeader* header : mHeaders)
    {
        // A header shortens the scrollbar that runs along its fixed direction, so the two do not
        // overlap. A left header 40 wide in a viewport 200 wide leaves the horizontal bar the span
        // from 40 to 200.
        const int w = header->getWidth();
        const int h = header->getHeight();
        switch (header->GetFixedEdge())
        {
        case ZoomableHeader::Left: mViewport.SetScrollbarSpan(1, w, mViewport.getWidth() - w); break;
        case ZoomableHeader::Right: mViewport.SetScrollbarSpan(1, 0, mViewport.getWidth() - w); break;
        case ZoomableHeader::Top: mViewport.SetScrollbarSpan(0, h, mViewport.getHeight() - h); break;
        case ZoomableHeader::Bottom: mViewport.SetScrollbarSpan(0, 0, mViewport.getHeight() - h); break;
        default: break;
        }
    }
    if (mAttached == nullptr)
        return;
    if (mStretchWidth)
    {
        float r = SafeRatio(static_cast<float>(mAttached->getWidth()), static_cast<float>(mAttached->getHeight()));
        if (r <= 0.0f)
            r = 1.0f;
        // The ratio is adopted again only if the content's shape differs from what the last pass
        // left behind, which keeps rounding from adding up. Content of 300 by 200 has ratio 1.5;
        // at width 100 the height is cut to 66, a ratio of about 1.515. That value is remembered
        // in mLastAspectRatio, so the next pass still computes with 1.5 and gets 200 back at width
        // 300.
        if (mLastAspectRatio == -1.0 || mLastAspectRatio != r)
            mAspectRatio = mLastAspectRatio = r;
        const bool both = mViewport.getVerticalScrollBar().isVisible() &&
                          mViewport.getHorizontalScrollBar().isVisible();
        // The thickness is taken off the width when both bars are showing; otherwise the content
        // gets the full width.
        const int v = both ? mViewport.getScrollBarThickness() : 0;
        const int w = getWidth() - v;
        int h = Truncated(w / mAspectRatio);
        // A height within two pixels of the container's is set equal to it, so a small rounding
        // difference does not make the content scrollable. For a container 200 high, 198 to 202
        // all become 200.
        if (const int near = h - getHeight() + 2; near >= 0 && near <= 4)
            h = getHeight();
        mAttached->setBounds(mAttached->getX(), mAttached->getY(), w, h);
        // The content has a new height now, so the end lies elsewhere than at the first scroll
        // above.
        if (mForceScrollToEnd)
            SetViewPositionProportionately(1.0, 1.0);
        const float after = SafeRatio(static_cast<float>(mAttached->getWidth()),
                                      static_cast<float>(mAttached->getHeight()));
        // Records the shape after the integer rounding, which is what the comparison in the next
        // pass will see.
        mLastAspectRatio = after > 0.0f ? after : 1.0;
    }
    if (mStretchWidth || mAdaptToChildrenHeight || mAdaptToChildrenWidth)
        FitToAttachedComponent();
}

void ZoomableComponent::FitToAttachedComponent()
{
    if (mAttached == nullptr)
        return;
    const float s = GetScaleFactor();
    // Passes the new size to the nearest SmartComponent among the ancestors, skipping plain JUCE
    // components in between. It is called before setSize, so that ancestor has the new bounds by
    // the time the resize takes effect.
    const auto record = [this](int w, int h) {
        for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* smart = dynamic_cast<SmartComponent*>(p))
            {
                smart->SetChildRelativeBounds(this, getX(), getY(), w, h);
                return;
            }
    };
    if (mAdaptToChildrenHeight)
    {
        // The content's height counts up to the scaled maximum: a maximum of 300 at scale 1.5
        // allows 450, so content of 500 gives 450 and content of 200 gives 200.
        const int h = std::min(Truncated(s * mMaxHeight), mAttached->getHeight());
        // Doing nothing at an equal size ends the cycle in which setSize leads to a layout and the
        // layout back to this method.
        if (h != getHeight())
        {
            record(getWidth(), h);
            setSize(getWidth(), h);
        }
    }
    else if (mAdaptToChildrenWidth)
    {
        const int w = std::min(Truncated(s * mMaxWidth), mAttached->getWidth());
        if (w != getWidth())
        {
            record(w, getHeight());
            setSize(w, getHeight());
        }
    }
}

void ZoomableComponent::setVisible(bool shouldBeVisible)
{
    // Handlers run by the base call may delete this component; the pointer tells whether it still
    // exists before the size is adapted.
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::setVisible(shouldBeVisible);
    if (self != nullptr)
        FitToAttachedComponent();
}

void ZoomableComponent::ShowingChanged(bool showing)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::ShowingChanged(showing);
    // Content may have changed size while the container was hidden, so the fit is repeated on
    // showing and left out on hiding.
    if (self != nullptr && showing)
        FitToAttachedComponent();
}

void ZoomableComponent::NewOpenGLContextCreated()
{
    SmartComponent::NewOpenGLContextCreated();
    if (mAttached != nullptr)
        mAttached->NewOpenGLContextCreated();
}

// The attached component sits inside the viewport, out of reach of the broadcast over the children.
void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mAttached != nullptr)
        mAttached->OpenGLContextClosing();
}

void ZoomableComponent::UpdateAfterScaleChange()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::UpdateAfterScaleChange();
    if (self != nullptr)
        FitToAttachedComponent();
}

void ZoomableComponent::RenderOpenGL(juce::Point<int> offset)
{
    ScaleContext* context = FindScaleContext();
    if (context == nullptr || mSnapshotActive)
        return;
    const int rootHeight = context->mOwner != nullptr ? context->mOwner->getHeight() : getHeight();
    // The clip rectangle counts y from the bottom of the root, as OpenGL does, while the offset
    // counts from the top. A component 200 high at offset 100 in a root 600 high starts at 600 -
    // 200 - 100 = 300.
    ScaleContext::Rect clip(offset.x, rootHeight - getHeight() - offset.y, getWidth(), getHeight());
    context->PushClipRect(clip);
    // The attached component is drawn by hand because it is no longer among the container's direct
    // children. It goes first, so the other children appear on top of it. Its own position already
    // includes the scrolling, and the viewport sits at the container's origin.
    if (mAttached != nullptr && mAttached->isVisible())
        mAttached->RenderOpenGL(offset + mAttached->getPosition());
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
            smart->RenderOpenGL(offset + child->getPosition());
    // Each push needs this pop, or the components drawn later would stay clipped to this
    // container.
    context->PopClipRect();
}

// Widens the content while the point under anchorX stays in place. With x -100, anchor 200 and
// factor 1.1, the anchor lies 300 into the content, so x moves by 30 to -130 and the point, now at
// 330, is still at 200. The width does not fall below the container's, and the height is
// unchanged.
void ZoomableComponent::ApplyZoom(float factor, int anchorX)
{
    if (mAttached == nullptr || !std::isfinite(factor))
        return;
    const int x = mAttached->getX();
    const int newX = x - Truncated((anchorX - x) * (factor - 1.0f));
    const int width = std::max(Truncated(mAttached->getWidth() * factor), getWidth());
    mAttached->setBounds(newX, mAttached->getY(), width, mAttached->getHeight());
}

// Axis 1 is horizontal and axis 0 vertical, with the same anchor rule and the container's size as
// the lower limit. Other axis values do nothing.
void ZoomableComponent::ZoomAroundPoint(int axis, float factor, juce::Point<int> anchor)
{
    if (mAttached == nullptr || !std::isfinite(factor))
        return;
    if (axis == 1)
        ApplyZoom(factor, anchor.x);
    else if (axis == 0)
    {
        const int y = mAttached->getY();
        const int newY = y - Truncated((anchor.y - y) * (factor - 1.0f));
        const int height = std::max(Truncated(mAttached->getHeight() * factor), getHeight());
        mAttached->setBounds(mAttached->getX(), newY, mAttached->getWidth(), height);
    }
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    const float desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Stored without the desktop's global scale; mouseUp multiplies it in again before it moves
    // the pointer. A scale of 0 is replaced by 1 to avoid dividing by it.
    mMouseDownScreenPos = e.source.getScreenPosition() / (desktopScale != 0.0f ? desktopScale : 1.0f);
    mLastDragPos = e.getScreenPosition();
    // With button combos a zoom drag needs Ctrl; without them a plain drag zooms. Unbounded
    // movement lets the drag go on past the edge of the screen.
    if (mZooming && (!mButtonCombos || e.mods.isCtrlDown()))
    {
        e.source.enableUnboundedMouseMovement(true, false);
        mZoomDragging = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDrag(e);
    if (self == nullptr)
        return;
    const juce::Point<int> screen = e.getScreenPosition();
    const float dy = static_cast<float>(screen.y - mLastDragPos.y);
    const bool shift = e.mods.isShiftDown();
    // The vertical movement since the last event becomes the factor: 20 pixels down in a container
    // 400 high give 1.05, and moving up shrinks the content. With combos on, Shift switches to
    // vertical zoom, measured against the content's own height.
    if (mZoomDragging && mAttached != nullptr)
    {
        if (mButtonCombos && shift)
            ZoomAroundPoint(0, 1.0f + SafeRatio(dy, static_cast<float>(mAttached->getHeight())),
                            e.getMouseDownPosition());
        else
            ApplyZoom(1.0f + SafeRatio(dy, static_cast<float>(getHeight())), e.getMouseDownPosition().x);
    }
    // With combos on, a drag either zooms or scrolls; with combos off it may do both at once.
    // Shift suppresses the scrolling in either case.
    if (mScrollXOnDrag && (!mButtonCombos || !mZoomDragging) && !shift)
    {
        const juce::Point<int> view = mViewport.getViewPosition();
        // The view moves against the pointer, so the content follows the hand.
        mViewport.setViewPosition(view.x + mLastDragPos.x - screen.x, view.y);
    }
    // Updated last, because both the zoom and the scroll step measure from the previous event.
    mLastDragPos = screen;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& e)
{
    if (mZoomDragging)
    {
        if (DeclarativeUI::IPointer* pointer = DeclarativeUI::GetGuiServices().mPointer)
        {
            // The unbounded mode must end before the pointer is put back to where the button went
            // down. Without a pointer service both steps are left out, but the drag still ends.
            pointer->EndUnboundedMovement(e.source);
            pointer->MoveTo(mMouseDownScreenPos * juce::Desktop::getInstance().getGlobalScaleFactor());
        }
        mZoomDragging = false;
    }
    stopTimer(kAutoScrollTimer);
    SmartComponent::mouseUp(e);
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDoubleClick(e);
    // Ctrl with a double click undoes zoom and scroll together by giving the content the
    // container's exact area.
    if (self != nullptr && e.mods.isCtrlDown() && mZooming && mAttached != nullptr)
        mAttached->setBounds(0, 0, getWidth(), getHeight());
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The null test matters because an absent zoom button is a null pointer too and would
    // otherwise match a null component.
    if (component == nullptr || (component != mZoomInButton && component != mZoomOutButton))
        return;
    // The two factors are not inverse: one step in and one step out leave 0.99 of the width,
    // unless the container's width limits it.
    const float factor = component == mZoomInButton ? 1.1f : 0.9f;
    ApplyZoom(factor, juce::roundToInt(e.getMouseDownPosition().toFloat().x));
}

void ZoomableComponent::onComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == mAttached)
        FitToAttachedComponent();
}

void ZoomableComponent::UpdateScrollProportion()
{
    if (mAttached == nullptr)
        return;
    // Divides the content's position by the range it can scroll, with 0 for no range. Content 300
    // wide at x -50 in a view 200 wide gives -50 / 100 = -0.5, which LayoutChildren turns into the
    // proportion 0.5.
    mScrollProportion = {SafeRatio(static_cast<float>(mAttached->getX()),
                                   static_cast<float>(mAttached->getWidth() - mViewport.getViewWidth())),
                         SafeRatio(static_cast<float>(mAttached->getY()),
                                   static_cast<float>(mAttached->getHeight() - mViewport.getViewHeight()))};
}

void ZoomableComponent::OnVisibleAreaChanged(const juce::Rectangle<int>& area)
{
    // An area as large as the whole container changes neither the proportion nor the scrolling
    // state.
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    UpdateScrollProportion();
    // Each change starts the quiet timer afresh, so IsScrolling goes to 0 once no change has come
    // for kScrollQuietMs. The value 1 is sent on every change, not just on the first.
    startTimer(kScrollQuietTimer, kScrollQuietMs);
    mScrolling = true;
    mIsScrollingSignal(1);
}

void ZoomableComponent::ChildDraggedY(int y)
{
    if (mAutoScrollMode == 0)
    {
        stopTimer(kAutoScrollTimer);
        // In mode 0 mAutoScrollStep holds the dragged y in the content's coordinates and not a
        // step; timerCallback reads it that way.
        mAutoScrollStep = y;
        startTimer(kAutoScrollTimer, kAutoScrollPeriodMs);
        return;
    }
    // In the other modes the outer ten pixels at the top and bottom start a scroll of ten pixels
    // per tick, after a longer first wait. In a container 300 high, y 5 gives -10 and y 295 gives
    // 10.
    if (y < 10 && mAutoScrollStep == 0)
    {
        mAutoScrollStep = -10;
        startTimer(kAutoScrollTimer, kAutoScrollDelayMs);
    }
    else if (y > getHeight() - 10 && mAutoScrollStep == 0)
    {
        mAutoScrollStep = 10;
        startTimer(kAutoScrollTimer, kAutoScrollDelayMs);
    }
    else if (mAutoScrollStep != 0)
    {
        mAutoScrollStep = 0;
        stopTimer(kAutoScrollTimer);
    }
}

void ZoomableComponent::timerCallback(int timerId)
{
    if (timerId == kScrollQuietTimer)
    {
        if (mScrolling)
        {
            mScrolling = false;
            mIsScrollingSignal(0);
        }
        stopTimer(kScrollQuietTimer);
        return;
    }
    if (timerId != kAutoScrollTimer)
        return;
    const juce::Point<int> before = mViewport.getViewPosition();
    if (mAutoScrollMode == 0)
    {
        // Subtracting the view position turns the stored y into viewport coordinates: 500 with the
        // view at 300 is 200. Half the width as x keeps the call away from the side borders, so
        // that the scroll is vertical in all but very narrow containers.
        mViewport.autoScroll(getWidth() / 2, mAutoScrollStep - before.y, 10, 100);
        const juce::Point<int> after = mViewport.getViewPosition();
        if (after == before)
            stopTimer(kAutoScrollTimer);
        else
            mAutoScrollStep += after.y - before.y;
        return;
    }
    // Stopped and started anew because the first tick came after the delay while later ones use
    // the regular period. At the end of the content the position no longer changes, and the timer
    // stays off.
    stopTimer(kAutoScrollTimer);
    mViewport.setViewPosition(before.x, before.y + mAutoScrollStep);
    if (mViewport.getViewPosition() != before)
        startTimer(kAutoScrollTimer, kAutoScrollPeriodMs);
}

// Moves the content itself, with positive values leading towards its start. For content larger
// than the container the limits are its two ends: 500 high in a container of 200, from -280 by
// -50, stops at -300.
void ZoomableComponent::ScrollBy(int axis, int delta)
{
    if (mAttached == nullptr)
        return;
    if (axis == 0)
        mAttached->setTopLeftPosition(
            mAttached->getX(), std::max(std::min(mAttached->getY() + delta, 0), getHeight() - mAttached->getHeight()));
    else if (axis == 1)
        mAttached->setTopLeftPosition(
            std::max(std::min(mAttached->getX() + delta, 0), getWidth() - mAttached->getWidth()), mAttached->getY());
    // Keeps the stored proportion current, so the next layout returns to this place.
    UpdateScrollProportion();
}

void ZoomableComponent::AutoScroll(int x, int y, int border, int speed)
{
    const juce::Point<int> view = mViewport.getViewPosition();
    // The viewport expects coordinates relative to its visible area, so the scroll offset is taken
    // off the content position.
    mViewport.autoScroll(x - view.x, y - view.y, border, speed);
}

// Keeps a plain pointer without owning it; the header takes itself out through RemoveHeader in its
// destructor.
void ZoomableComponent::AddHeader(ZoomableHeader* header)
{
    if (header == nullptr)
        return;
    mHeaders.push_back(header);
    mViewport.AddListener(header);
}

void ZoomableComponent::RemoveHeader(ZoomableHeader* header)
{
    mHeaders.erase(std::remove(mHeaders.begin(), mHeaders.end(), header), mHeaders.end());
    mViewport.RemoveListener(header);
}

// ---- Header ----

ZoomableHeader::ZoomableHeader(const std::string& name) : SmartComponent(name) {}

ZoomableHeader::~ZoomableHeader()
{
    if (mZoomable != nullptr)
        mZoomable->RemoveHeader(this);
}

ZoomableHeader* ZoomableHeader::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    // The edge is mandatory: a missing attribute and an unknown word both throw, so a header that
    // is created has one of the four edges.
    if (XMLUtils::FindAttribute("fixed-edge", element, nullptr) == nullptr)
        throw Velmora::CException(name + " : A zoomable header must have fixed-edge attribute.", __FILE__, __LINE__);
    const std::string edge = XMLUtils::GetOptionalStringAttribute(context, "fixed-edge", element, nullptr, "");
    auto header = std::make_unique<ZoomableHeader>(name);
    if (edge == "top")
        header->mFixedEdge = Top;
    else if (edge == "bottom")
        header->mFixedEdge = Bottom;
    else if (edge == "left")
        header->mFixedEdge = Left;
    else if (edge == "right")
        header->mFixedEdge = Right;
    else
        throw Velmora::CException(name + " : zoomable header fixed-edge attribute should be one of \"top\", "
                                         "\"bottom\", \"left\", \"right\".",
                                  __FILE__, __LINE__);
    return header.release();
}

void ZoomableHeader::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // The parent has to be checked before the header moves into the viewport below, after which
    // its parent is no longer the container. mZoomable keeps the link from then on.
    auto* zoomable = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (zoomable == nullptr)
        throw std::runtime_error("Parent of ZoomableHeader should be a ZoomableComponent");
    mZoomable = zoomable;
    const float s = GetScaleFactor() != 0.0f ? GetScaleFactor() : 1.0f;
    // Position and size are stored without the scale, so that OnVisibleAreaChanged can compute
    // them for the scale of the moment. An x of 30 at scale 1.5 is kept as 20.
    mDesignedPosition = {Truncated(getX() / s), Truncated(getY() / s)};
    mDesignedSize = {Truncated(getWidth() / s), Truncated(getHeight() / s)};
    // Placed by the visible area from now on, on top of the content.
    SetLayoutMode(LayoutFixed);
    setVisible(true);
    zoomable->GetViewport().addAndMakeVisible(this);
    zoomable->AddHeader(this);
}

void ZoomableHeader::OnVisibleAreaChanged(const juce::Rectangle<int>&)
{
    if (mZoomable == nullptr)
        return;
    VelmoraViewport& viewport = mZoomable->GetViewport();
    const float s = GetScaleFactor();
    // The scroll offset is read from the scrollbars' ranges.
    const int vx = Truncated(viewport.getHorizontalScrollBar().getCurrentRangeStart());
    const int vy = Truncated(viewport.getVerticalScrollBar().getCurrentRangeStart());
    const int thickness = viewport.getScrollBarThickness();
    const bool vBar = viewport.getVerticalScrollBar().isVisible();
    const bool hBar = viewport.getHorizontalScrollBar().isVisible();
    const int x0 = Truncated(mDesignedPosition.x * s);
    const int y0 = Truncated(mDesignedPosition.y * s);
    int x = x0;
    int y = y0;
    // A header stands still across its edge and scrolls along it. At scale 1 a top header designed
    // at x 20 goes to -30 when the view is scrolled by 50, while its y stays. A visible scrollbar
    // on the same edge pushes the header aside by its thickness.
    switch (mFixedEdge)
    {
    case Left:
        x = vBar && !viewport.isVerticalScrollbarOnTheRight() ? thickness : x0;
        y = y0 - vy;
        break;
    case Right:
        x = x0 - (vBar && viewport.isVerticalScrollbarOnTheRight() ? thickness : 0);
        y = y0 - vy;
        break;
    case Top:
        x = x0 - vx;
        y = hBar && !viewport.isHorizontalScrollbarAtBottom() ? thickness : y0;
        break;
    case Bottom:
        x = x0 - vx;
        y = y0 - (hBar && viewport.isHorizontalScrollbarAtBottom() ? thickness : 0);
        break;
    default: break;
    }
    setBounds(x, y, Truncated(mDesignedSize.x * s), Truncated(mDesignedSize.y * s));
}

void ZoomableComponent::ForwardWheel(ZoomableComponent* container, juce::Component& overlay,
                                     const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel goes to the content under the overlay when there is one, otherwise to the
    // overlay's parent. The event is converted in both cases, since the receiver reads positions
    // in its own coordinates.
    if (container != nullptr && container->GetAttached() != nullptr)
    {
        SmartComponent* attached = container->GetAttached();
        attached->mouseWheelMove(event.getEventRelativeTo(attached), wheel);
        return;
    }
    if (juce::Component* parent = overlay.getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
}
} // namespace JuceVelmoraLib
