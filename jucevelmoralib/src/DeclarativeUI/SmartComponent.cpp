/*
 * Joins a JUCE component to a drawable look, an attribute table, built-in signals and a list of
 * named children that it owns. Attribute setters and JUCE callbacks meet in the same methods: a
 * new size reaches LayoutChildren, which places each child from the fractions or unscaled numbers
 * in its record, and input goes out as signals and listener calls. Handlers and listeners may
 * delete the component, so a SafePointer or the result of NotifyListeners is tested before members
 * are used again. A record owns its child, so a child that leaves or dies elsewhere must first be
 * released from it.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"

#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/WaitingBuilds.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// v cut toward zero, kept inside the int range (a NaN gives 0).
int TruncatedToInt(double v)
{
    // Only a NaN differs from itself, and converting one to int is undefined behaviour.
    if (!(v == v))
        return 0;
    // Both limits are exact in a double, so after the clamp the cast cannot overflow. With a
    // 32-bit int, 3e9 gives 2147483647, and -2.7 gives -2.
    constexpr double kLow = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(v, kLow, kHigh));
}

// v + 0.5 cut toward zero.
int RoundedHalfUp(double v)
{
    // 2.4 gives 2 and 2.5 gives 3. A negative value is cut toward zero after the addition, so -1.6
    // becomes -1.1 and then -1.
    return TruncatedToInt(v + 0.5);
}

constexpr float kDegreesToRadians = 0.017453294f;

// Whether the component takes clicks itself, and whether its children may.
std::pair<bool, bool> InterceptFlags(const juce::Component& component)
{
    bool self = false;
    bool children = false;
    component.getInterceptsMouseClicks(self, children);
    return {self, children};
}
} // namespace

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String::fromUTF8(name.c_str())), ADrawable(name)
{
    // JUCE's repaint on mouse activity stays off until an attribute such as hover-color turns it
    // on.
    setRepaintsOnMouseActivity(false);
    // From here on, a change to the drawable part can ask this component for a repaint; the
    // destructor withdraws the handler before the members go.
    ADrawable::SetRepaintHandler(this);
}

// Creates the look at its first use, so a component that never needs a hover or disabled look
// holds none. The method is const because attribute getters use it too: merely reading hover-color
// creates the drawable, and its parent is set at once so that it is never handed out unattached.
ADrawable& SmartComponent::LookMadeOnDemand(std::unique_ptr<ADrawable>& look) const
{
    if (look == nullptr)
    {
        look = std::make_unique<ADrawable>();
        look->SetParent(const_cast<SmartComponent*>(this));
    }
    return *look;
}

// The order of the steps matters. Outside holders of the component let go first, then the
// listeners are told while its members and children still exist, then the parent gives up its
// record, and the signals and children go last.
SmartComponent::~SmartComponent()
{
    WaitingBuilds::Forget(*this);
    if (IsOpenGLRendered())
        ForgetOpenGLPicture(*this);
    // Comes before the members are taken apart, so a signal of another component can no longer
    // enter a slot here during the destruction.
    DisconnectAll();
    // A copy is walked because a callback may remove listeners, which would invalidate an iterator
    // into mListeners.
    const std::vector<ISmartComponentListener*> listeners(mListeners.begin(), mListeners.end());
    for (ISmartComponentListener* listener : listeners)
    {
        // An earlier callback removed this listener, and it may be destroyed by now, so the copied
        // pointer must not be used.
        if (mListeners.count(listener) == 0)
            continue;
        // An exception that left the destructor would end the program, so it is logged and the
        // next listener still gets its call.
        try
        {
            listener->onComponentBeingDeleted(this);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "onComponentBeingDeleted of component ", GetNameUtf8(), ": ", e.what());
        }
        // Undoes the StartWatching of AddListener, also when the callback has thrown.
        listener->StopWatching(this);
    }
    mListeners.clear();

    // JUCE expects that no component uses a look-and-feel when it is destroyed, so the owned one
    // is taken off before the member goes. getLookAndFeel can also answer with one inherited from
    // a parent or the default, and then nothing needs to be taken off.
    if (mOwnLookAndFeel != nullptr && &getLookAndFeel() == mOwnLookAndFeel.get())
        setLookAndFeel(nullptr);

    // A parent that still holds a record of this component must not delete it again.
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->ForgetDeletedChild(this);
    mSignalSlotDelegate = nullptr;
    // Drawables changed from now on ask nobody for a repaint.
    ADrawable::SetRepaintHandler(nullptr);
    // Destroying a signal cuts its connections, so nothing is connected to the built-in signals
    // any more when the children are destroyed below.
    for (auto signal = mBuiltInSignals.rbegin(); signal != mBuiltInSignals.rend(); ++signal)
        signal->reset();
    ClearNamedChildren();
}

// The table is built at the first call and shared by all instances. Its accessors therefore take
// the component as a parameter and must never capture one. The language runs the initialisation of
// a local static once, even when several threads arrive together.
const AttributeTable& SmartComponent::GetAttributeTable() const
{
    static const AttributeTable table = [] {
        using S = SmartComponent;
        AttributeTable t("smartcomponent", ADrawable::Table());
        // Names with this prefix act on the hover drawable instead of the component, through the
        // same drawable table, so drawable attributes need no second list here. The disable-
        // prefix below works alike.
        t.AddSubTable(
            "hover-",
            [](AttributesHolder& holder) -> AttributesHolder& {
                return AttributeHolderAs<S>(holder).GetHoverDrawable();
            },
            ADrawable::Table());
        t.AddSubTable(
            "disable-",
            [](AttributesHolder& holder) -> AttributesHolder& {
                return AttributeHolderAs<S>(holder).GetDisableDrawable();
            },
            ADrawable::Table());
        // One value feeds both the title and JUCE's component name, which keeps the two in step.
        t.AddAccessors<S, std::string>(
            "title", [](const S& c) { return c.GetTitle(); },
            [](S& c, const std::string& title) {
                c.SetTitle(title);
                c.setName(juce::String::fromUTF8(title.c_str()));
            },
            "");
        t["title"].mFlags = AttributeFlags::NotCopied;
        // Each of the four geometry attributes replaces one number and passes on the other three
        // as they stand, so they can be applied in any order. A changed value runs the usual JUCE
        // moved or resized callbacks.
        t.AddAccessors<S, int>(
            "x", [](const S& c) { return c.getX(); },
            [](S& c, int x) { c.setBounds(x, c.getY(), c.getWidth(), c.getHeight()); }, 0);
        t.AddAccessors<S, int>(
            "y", [](const S& c) { return c.getY(); },
            [](S& c, int y) { c.setBounds(c.getX(), y, c.getWidth(), c.getHeight()); }, 0);
        t.AddAccessors<S, int>(
            "w", [](const S& c) { return c.getWidth(); }, &S::SetWidth, 0);
        t.AddAccessors<S, int>(
            "h", [](const S& c) { return c.getHeight(); }, &S::SetHeight, 0);
        t.AddImageAttribute<S>("bg-image");
        t.AddImageAttribute<S>("bg-image-hover");
        t.AddImageAttribute<S>("disable-bg-image");
        t.AddMember("bg-image-margin-x", &S::mBackgroundImageMarginX, 0.0f);
        t.AddMember("bg-image-margin-y", &S::mBackgroundImageMarginY, 0.0f);
        t.AddMember("bg-image-corners", &S::mClipBackgroundImageToShape, false);
        // JUCE's isEnabled also looks at the parents, so the attribute reads true for a component
        // that is disabled only through its parent.
        t.AddAccessors<S, bool>(
            "disable", [](const S& c) { return !c.isEnabled(); }, [](S& c, bool disable) { c.setEnabled(!disable); },
            false);
        // kUnsetColour means no hover colour: it clears the background and stops the repaint on
        // mouse activity. Another colour turns that repaint on, without which entering the
        // component would not by itself show the colour.
        t.AddAccessors<S, juce::Colour>(
            "hover-color", [](const S& c) { return c.LookMadeOnDemand(c.mHoverDrawable).Background().GetColour(); },
            [](S& c, juce::Colour colour) {
                if (colour.getARGB() == kUnsetColour)
                {
                    c.LookMadeOnDemand(c.mHoverDrawable).Background().ClearColour();
                    c.SetRepaintsOnMouseActivity(false);
                }
                else
                {
                    c.LookMadeOnDemand(c.mHoverDrawable).SetBgColour(colour);
                    c.SetRepaintsOnMouseActivity(true);
                }
                c.RepaintPaintingBounds();
            },
            juce::Colour(kUnsetColour));
        t.AddMember("tooltip", &S::mTooltipText);
        t.AddMember("react-to-mouse-when-disabled", &S::mReactToMouseWhenDisabled, false);
        t.AddAccessors<S, std::string>("url", &S::GetUrl, &S::SetUrl, "");
        t.AddMember("tooltip-delay-ms", &S::mTooltipDelayMs, 350);
        t.AddMember("check-bounds", &S::mCheckBounds, true);
        t.AddAccessors<S, bool>("should-save-bounds", &S::GetShouldSaveBounds, &S::SetShouldSaveBounds, true);
        // The attribute and mAlphaHitTest are opposites: on = true stores false, and the getter
        // turns the value back. Setting the value it already has returns early and saves the
        // repaint.
        t.AddAccessors<S, bool>(
            "alpha-hit-test", [](const S& c) { return !c.mAlphaHitTest; },
            [](S& c, bool on) {
                if (c.mAlphaHitTest == !on)
                    return;
                c.mAlphaHitTest = !on;
                c.repaint();
            },
            true);
        t.AddMember("alpha-hit-test-threshold", &S::mAlphaHitTestThreshold, 64.0f / 255.0f);
        // JUCE sets both click flags in one call, so this setter and the next read the present
        // pair, change their own half and pass the other back.
        t.AddAccessors<S, bool>(
            "intercept-mouse", [](const S& c) { return InterceptFlags(c).first; },
            [](S& c, bool intercept) { c.setInterceptsMouseClicks(intercept, InterceptFlags(c).second); }, true);
        t.AddAccessors<S, bool>(
            "allow-click-on-children", [](const S& c) { return InterceptFlags(c).second; },
            [](S& c, bool allow) { c.setInterceptsMouseClicks(InterceptFlags(c).first, allow); }, false);
        // The empty setter only fills the place; it is replaced just below by one that gets the
        // raw attribute value. HideIfPositive then hides for 1 and above and shows for 0 and
        // below.
        t.AddAccessors<S, bool>(
            "hide", [](const S& c) { return !c.isVisible(); }, [](S& c, bool) {}, false);
        // Read as an int, so 0.5 shows the component.
        t["hide"].mSetter = [](AttributesHolder& holder, const AttributeValue& value) {
            AttributeHolderAs<S>(holder).HideIfPositive(value.GetInt());
        };
        // This attribute and the two scale attributes below share mLayoutMode, so the order in
        // which they are applied counts. True here selects the proportional mode even when a scale
        // mode was set before, and false selects the fixed one. The scale attributes can only
        // switch their mode on: false leaves the mode as it is.
        t.AddAccessors<S, bool>(
            "is-resizing", [](const S& c) { return c.mLayoutMode != LayoutFixed; },
            [](S& c, bool resizing) { c.mLayoutMode = resizing ? LayoutProportional : LayoutFixed; }, true);
        t.AddAccessors<S, bool>(
            "using-scale", [](const S& c) { return c.mLayoutMode == LayoutUsingScale; },
            [](S& c, bool on) {
                if (on)
                    c.mLayoutMode = LayoutUsingScale;
            },
            false);
        t.AddAccessors<S, bool>(
            "using-desktop-scale", [](const S& c) { return c.mLayoutMode == LayoutUsingDesktopScale; },
            [](S& c, bool on) {
                if (on)
                    c.mLayoutMode = LayoutUsingDesktopScale;
            },
            false);
        t.AddAccessors<S, bool>(
            "save-buffer-to-image", [](const S& c) { return c.getCachedComponentImage() != nullptr; },
            [](S& c, bool on) { c.setBufferedToImage(on); }, false);
        t.AddAccessors<S, bool>(
            "is-opaque", [](const S& c) { return c.isOpaque(); }, [](S& c, bool on) { c.setOpaque(on); }, false);
        // Fitting the height and fitting the width exclude each other. Turning one on turns the
        // other off, while turning one off leaves the other alone.
        t.AddAccessors<S, bool>(
            "fit-height-to-text", [](const S& c) { return c.mFitHeightToText; },
            [](S& c, bool on) {
                c.mFitHeightToText = on;
                if (on)
                    c.mFitWidthToText = false;
            },
            false);
        t.AddAccessors<S, bool>(
            "fit-width-to-text", [](const S& c) { return c.mFitWidthToText; },
            [](S& c, bool on) {
                c.mFitWidthToText = on;
                if (on)
                    c.mFitHeightToText = false;
            },
            false);
        t.AddMember("padding-for-fit-to-text", &S::mFitToTextPadding, 0);
        // Each row gives an attribute name, the FlexItem member behind it and the fallback. The
        // loop below makes one getter and setter pair per row, so another int member needs just
        // another row.
        struct FlexField
        {
            const char* name;
            int FlexItem::*field;
            int fallback;
        };
        static constexpr FlexField kFlexFields[] = {
            {"flex", &FlexItem::mGrow, -1},
            {"flex-order", &FlexItem::mOrder, 0},
            {"flex-margin-left", &FlexItem::mMarginLeft, 0},
            {"flex-margin-right", &FlexItem::mMarginRight, 0},
            {"flex-margin-top", &FlexItem::mMarginTop, 0},
            {"flex-margin-bottom", &FlexItem::mMarginBottom, 0},
            {"min-width", &FlexItem::mMinWidth, 0},
            {"max-width", &FlexItem::mMaxWidth, -1},
            {"min-height", &FlexItem::mMinHeight, 0},
            {"max-height", &FlexItem::mMaxHeight, -1},
            {"align-self", &FlexItem::mAlignSelf, 0},
        };
        for (const FlexField& flex : kFlexFields)
        {
            // The lambdas stay in the table after the loop, so they capture the member pointer by
            // value and not the reference to the row.
            const auto field = flex.field;
            t.AddAccessors<S, int>(
                flex.name, [field](const S& c) { return c.mFlexItem.*field; },
                [field](S& c, int value) { c.mFlexItem.*field = value; }, flex.fallback);
        }
        t.AddAccessors<S, bool>(
            "force-scale-resize", [](const S& c) { return c.mFlexItem.mForceScaleResize; },
            [](S& c, bool on) { c.mFlexItem.mForceScaleResize = on; }, true);
        t.AddAccessors<S, bool>(
            "bring-to-front-on-click", [](const S& c) { return c.isBroughtToFrontOnMouseClick(); },
            [](S& c, bool on) { c.setBroughtToFrontOnMouseClick(on); }, false);
        t.AddAccessors<S, juce::Colour>(
            "bg-disable-color",
            [](const S& c) { return c.LookMadeOnDemand(c.mDisableDrawable).Background().GetColour(); },
            [](S& c, juce::Colour colour) { c.LookMadeOnDemand(c.mDisableDrawable).SetBgColour(colour); },
            juce::Colour(kUnsetColour));
        t.AddAccessors<S, juce::Colour>(
            "text-disable-color", [](const S& c) { return c.LookMadeOnDemand(c.mDisableDrawable).GetTextColour(); },
            [](S& c, juce::Colour colour) { c.LookMadeOnDemand(c.mDisableDrawable).SetTextColour(colour); },
            juce::Colour(kUnsetColour));
        t.AddAccessors<S, juce::Colour>(
            "border-disable-color",
            [](const S& c) { return c.LookMadeOnDemand(c.mDisableDrawable).BorderStroke().GetColour(); },
            [](S& c, juce::Colour colour) { c.LookMadeOnDemand(c.mDisableDrawable).SetBorderColour(colour); },
            juce::Colour(kUnsetColour));
        t.AddAccessors<S, bool>(
            "juceRepaintOnMouseActivity", [](const S& c) { return c.mRepaintsOnMouseActivity; },
            [](S& c, bool on) { c.SetRepaintsOnMouseActivity(on); }, false);
        return t;
    }();
    return table;
}

// ---- Build phases ----

void SmartComponent::UpdateAfterChildrenLoading() {}
void SmartComponent::InitAfterAllGUILoaded(BasicShared&) {}
void SmartComponent::InitAsynchronouslyAtTheEnd() {}
void SmartComponent::ReadWidgetAttributes(const rapidxml::xml_node<char>*, const rapidxml::xml_node<char>*,
                                          BasicShared&)
{
}

// ---- Visibility, alpha, enablement ----

void SmartComponent::setVisible(bool shouldBeVisible)
{
    // Read before anything changes, so that EmitVisibilitySignals gets the old state beside the
    // requested one.
    const bool wasVisible = isVisible();
    mRequestedVisible = shouldBeVisible;
    // A single refusal keeps the component as it is. The call stands left of &&, so later
    // listeners are still asked: answers of true, false and true give false after three calls.
    bool agreed = true;
    // A false result is treated like a deleted component here and in the callbacks below: the
    // method leaves without touching another member.
    if (!NotifyListeners([&](ISmartComponentListener& l) {
            agreed = l.onVisibilityChangeRequested(this, shouldBeVisible) && agreed;
        }))
        return;
    if (agreed)
    {
        // The qualified call reaches JUCE's own method; an unqualified one would enter this
        // override again.
        juce::Component::setVisible(shouldBeVisible);
        const juce::Component::SafePointer<SmartComponent> self(this);
        if (shouldBeVisible)
        {
            // This runs code outside the class that may delete the component, hence the test that
            // follows.
            WaitingBuilds::Shown(*this);
            if (self == nullptr)
                return;
        }
        // isShowing and not the requested flag is passed on, since a visible component inside a
        // hidden parent is still not on the screen.
        ShowingChanged(isShowing());
        if (self == nullptr)
            return;
        // JUCE calls visibilityChanged only on the component whose own flag was set, so the named
        // children are told by hand.
        for (NamedChild& record : mNamedChildren)
            if (record.mChild != nullptr)
                record.mChild->visibilityChanged();
    }
    // Runs after a refusal too, so the signals follow the request and not only a change that took
    // place.
    EmitVisibilitySignals(shouldBeVisible, wasVisible);
}

// Tells this component's listeners first, then the children, and emits IsShown last, so the
// signals come from the innermost components outward. A child whose own flag is off is left out
// with everything below it, because it is not on the screen whatever its parents do.
void SmartComponent::ShowingChanged(bool showing)
{
    if (!NotifyListeners([&](ISmartComponentListener& l) { l.onShowingChanged(this, showing); }))
        return;
    for (NamedChild& record : mNamedChildren)
        if (record.mChild != nullptr && record.mChild->isVisible())
            record.mChild->ShowingChanged(showing);
    EmitInt(BuiltInSignal::IsShown, showing ? 1 : 0);
}

void SmartComponent::Show()
{
    setVisible(true);
}
void SmartComponent::Hide()
{
    setVisible(false);
}

void SmartComponent::ShowIfPositive(int value)
{
    if (value < 1)
        Hide();
    else
        Show();
}

void SmartComponent::HideIfPositive(int value)
{
    if (value < 1)
        Show();
    else
        Hide();
}

void SmartComponent::SetAlpha(float alpha, bool children)
{
    // Alpha is compared in steps of 1/255, so a change too small to alter the step sets nothing.
    // 0.5 gives 127.5, rounds to 128 and is stored as 128/255; values outside 0 to 1 end at 0 or
    // 255.
    const int byte = std::clamp(static_cast<int>(std::lround(alpha * 255.0f)), 0, 255);
    if (byte != juce::roundToInt(getAlpha() * 255.0f))
        setAlpha(static_cast<float>(byte) / 255.0f);
    if (!children)
        return;
    // Reached even when this component already had the value, because a child may still have
    // another one.
    for (NamedChild& record : mNamedChildren)
        if (record.mChild != nullptr)
            record.mChild->SetAlpha(alpha, true);
}

void SmartComponent::enablementChanged()
{
    Guarded("enablementChanged", [&] {
        // The pointer turns null when the component is deleted, which a handler of the signal may
        // do. The callbacks below use the same pattern, and no member may be used after such a
        // deletion.
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitInt(BuiltInSignal::EnablementChanged, isEnabled() ? 1 : 0);
        if (self != nullptr)
            repaint();
    });
}

bool SmartComponent::IsEnabledForMouse() const
{
    return isEnabled() || mReactToMouseWhenDisabled;
}

// ---- Size, scale, rotation ----

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}
void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}
void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

// Without a display service, or when it knows no area at this position, the answer is the largest
// int, which stands for no limit. With an area 1040 high and a y of 100 the result is 940.
int SmartComponent::GetAvailableHeight()
{
    IDisplayQuery* displays = GetGuiServices().mDisplay;
    const std::optional<juce::Rectangle<int>> area = displays != nullptr ? displays->GetUserAreaAt(getScreenPosition())
                                                                         : std::nullopt;
    if (!area)
        return std::numeric_limits<int>::max();
    return area->getHeight() - getY();
}

// The nearest context wins: the component's own, or that of the first SmartComponent up the parent
// chain that has one. Plain JUCE components in between are stepped over. The qualified IDrawable
// call bypasses this method, which would otherwise start a new search up the chain at every step.
ScaleContext* SmartComponent::FindScaleContext() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (const auto* smart = dynamic_cast<const SmartComponent*>(c))
            if (ScaleContext* context = smart->IDrawable::FindScaleContext())
                return context;
    return nullptr;
}

// The component's own drawable part and the extra drawables must share one context, or parts of
// one component would be drawn at different scales. The cached look may stem from the old scale
// and is dropped last.
void SmartComponent::SetScaleContext(ScaleContext* context)
{
    ADrawable::SetScaleContext(context);
    for (auto& drawable : mExtraDrawables)
        drawable->SetScaleContext(context);
    DropLookCache();
}

// The nearest SmartComponent above decides alone: the search ends there, and a null from it
// replaces a context set here earlier. Without such a parent nothing changes.
void SmartComponent::SetScaleContextFromParent()
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(parent))
        {
            SetScaleContext(smart->IDrawable::FindScaleContext());
            MarkOpenGLInScaleContext();
            return;
        }
}

// The flag is only raised here, never lowered, so one component rendered by OpenGL is enough to
// mark a context shared by many.
void SmartComponent::MarkOpenGLInScaleContext()
{
    if (ScaleContext* context = IDrawable::FindScaleContext(); context != nullptr && IsOpenGLRendered())
        context->mNeedsOpenGL = true;
}

// A hidden child is left out with its whole subtree. The visibility of the component itself is not
// tested; that is up to the caller.
bool SmartComponent::NeedsOpenGL() const
{
    if (IsOpenGLRendered())
        return true;
    for (const NamedChild& record : mNamedChildren)
        if (record.mChild != nullptr && record.mChild->isVisible() && record.mChild->NeedsOpenGL())
            return true;
    return false;
}

bool SmartComponent::IsOpenGLRendered() const
{
    return mOpenGLRendered;
}
void SmartComponent::PaintOpenGL() {}

// Walks JUCE's child list and not the named records, so a SmartComponent child that was added
// without a record hears of the context too.
void SmartComponent::NewOpenGLContextCreated()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->NewOpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    // Its frame buffer goes while the closing context is current.
    ForgetOpenGLPicture(*this);
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->OpenGLContextClosing();
}

float SmartComponent::GetScaleFactor() const
{
    const ScaleContext* context = FindScaleContext();
    return context != nullptr ? context->mScaleFactor : 1.0f;
}

// The scale applies to the position as well as the size: at a factor of 1.5, bounds of 10, 20, 100
// x 40 become 15, 30, 150 x 60.
juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds().transformedBy(juce::AffineTransform::scale(GetScaleFactor()));
}

void SmartComponent::UpdateAfterScaleChange()
{
    for (NamedChild& record : mNamedChildren)
        if (record.mChild != nullptr)
            record.mChild->UpdateAfterScaleChange();
}

void SmartComponent::SetRotation(float degrees)
{
    mRotation = degrees;
    ApplyRotation();
}

// Turns the component about its centre. JUCE applies a transform in the parent's coordinates, so
// the pivot includes x and y, and it goes stale when the size changes; LayoutChildren therefore
// calls this again. The integer division puts the pivot 50 pixels from the left edge for a width
// of 101.
void SmartComponent::ApplyRotation()
{
    if (mRotation == 0.0f)
    {
        // Going back to the identity only when a transform is set spares JUCE an update for
        // components that were never rotated.
        if (isTransformed())
            setTransform(juce::AffineTransform());
        return;
    }
    const int pivotX = getX() + getWidth() / 2;
    const int pivotY = getY() + getHeight() / 2;
    setTransform(juce::AffineTransform::rotation(mRotation * kDegreesToRadians, static_cast<float>(pivotX),
                                                 static_cast<float>(pivotY)));
}

// ---- Link, misc ----

void SmartComponent::SetUrl(const std::string& url)
{
    mUrl = url;
    // The hand cursor shows that a press opens the link, which mouseDown does.
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

bool SmartComponent::GetShouldSaveBounds() const
{
    return mShouldSaveBounds;
}
void SmartComponent::SetShouldSaveBounds(bool shouldSave)
{
    mShouldSaveBounds = shouldSave;
}
void SmartComponent::SetReturnKeyClicks(bool clicks)
{
    mReturnKeyClicks = clicks;
}

// juce::Image compares by the pixel data it shares, not by content. The same image may have been
// painted on since the last call, so the cached look is dropped even when the assignment is
// skipped.
void SmartComponent::SetPaintImage(const juce::Image& image, bool /*clear*/)
{
    if (image != mPaintImage)
        mPaintImage = image;
    DropLookCache();
}

juce::Point<int> SmartComponent::GetPopupPosition() const
{
    return mPopupPosition;
}
void SmartComponent::UpdateOnColorChanged() {}

// JUCE has no getter for this flag, so a copy is kept for the attribute and for ClickFromKeyboard.
void SmartComponent::SetRepaintsOnMouseActivity(bool repaints)
{
    mRepaintsOnMouseActivity = repaints;
    setRepaintsOnMouseActivity(repaints);
}

// Gives a component without a size or scale context those of the source before the attributes are
// copied, so that these are applied to one that already has both. Having no extent in one
// direction is enough to take both numbers: 0 x 30 becomes the full size of the source.
void SmartComponent::CopyAppearanceFrom(SmartComponent& source)
{
    if (getWidth() < 1 || getHeight() < 1)
        setBounds(getX(), getY(), source.getWidth(), source.getHeight());
    if (IDrawable::FindScaleContext() == nullptr)
        SetScaleContext(source.FindScaleContext());
    CopyAttributesFrom(source);
    if (source.mEffects != nullptr)
        source.mEffects->CopyTo(mEffects, *this);
}

// ---- Listeners and input ----

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    // Null is refused here, so the set never holds one and the loops over the listeners need no
    // test.
    if (listener == nullptr)
        return;
    CLOG("gui", LogLevel::Debug, "Add Listeners for widget ", GetNameUtf8(), " : ", listener->GetListenerName());
    listener->StartWatching(this);
    mListeners.insert(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    // The name is read for the log only when the pointer was in the set. For any other pointer
    // nothing is logged.
    if (mListeners.erase(listener) != 0)
        CLOG("gui", LogLevel::Debug, "Remove Listeners for widget ", GetNameUtf8(), " : ", listener->GetListenerName());
    // Also done for a listener that was not in the set, so that no link to this component stays on
    // its side.
    if (listener != nullptr)
        listener->StopWatching(this);
}

// False leaves the children out: the pointer over a child does not count as over this component.
// mForcedHover lets a keyboard click count as hovered without the pointer.
bool SmartComponent::IsHovered() const
{
    return isMouseOver(false) || mForcedHover;
}

void SmartComponent::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                           const std::string& help, bool notify)
{
    setTitle(juce::String::fromUTF8(title.c_str()));
    setDescription(juce::String::fromUTF8(description.c_str()));
    setHelpText(juce::String::fromUTF8(help.c_str()));
    // JUCE gives no handler for a component that is not accessible or not in a window, and then
    // there is nobody to notify.
    if (notify)
        if (juce::AccessibilityHandler* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

void SmartComponent::RestoreMousePosition(const juce::MouseEvent& e, std::optional<juce::Point<int>> screenPoint)
{
    IPointer* pointer = GetGuiServices().mPointer;
    if (pointer == nullptr)
        return;
    // Unbounded movement detaches the pointer from its real position, so it is ended before the
    // pointer is placed.
    pointer->EndUnboundedMovement(e.source);
    juce::Point<float> target;
    // An explicit screen point comes first, then the place where the button went down, converted
    // from the event component to the screen. An event without a component, such as a synthetic
    // one, has nothing to convert from, so its position is used as it is.
    if (screenPoint)
        target = screenPoint->toFloat();
    else if (e.eventComponent != nullptr)
        target = e.eventComponent->localPointToGlobal(e.getMouseDownPosition()).toFloat();
    else
        target = e.getMouseDownPosition().toFloat();
    pointer->MoveTo(target);
}

// Stands in for the mouse when a click comes from the keyboard. It has position 0, 0, no
// modifiers, a click count of 0 and null for both components, so a listener that receives it must
// not dereference eventComponent.
juce::MouseEvent SmartComponent::MakeSyntheticMouseEvent()
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, nullptr,
                            nullptr, juce::Time(0), {}, juce::Time(0), 0, false);
}

std::string SmartComponent::DescribePosition(int x, int y) const
{
    std::string text = "Component " + GetNameUtf8() + " (x:" + std::to_string(x) + ",y:" + std::to_string(y) +
                       ")(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (const juce::Component* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

void SmartComponent::LogGuiEvent(const char* eventName, const juce::MouseEvent& e) const
{
    CLog* log = CLog::GetInstance();
    // Tested before the text is put together, because moves and drags come through here at a high
    // rate.
    if (!log->IsEnabled("gui_event", LogLevel::Info))
        return;
    log->Log("gui_event", LogLevel::Info, eventName, " ", DescribePosition(e.x, e.y), " on component ", GetNameUtf8());
}

// Takes a SafePointer because the callback may have deleted the component before it threw; the
// name is then replaced by a fixed text.
void SmartComponent::LogCallbackFailure(const juce::Component::SafePointer<SmartComponent>& self, const char* callback,
                                        const char* what) noexcept
{
    // Building or writing the message can throw as well, and an exception leaving a noexcept
    // function ends the program. Such a second failure is dropped.
    try
    {
        CLOG("gui", LogLevel::Error, callback, " of component ",
             self != nullptr ? self->GetNameUtf8() : std::string("(deleted)"), ": ", what);
    }
    catch (...)
    {
    }
}

// The signals go out before the enabled test, so a disabled component still emits them, while the
// link and the listeners need IsEnabledForMouse. When mClickOnMouseDown is set, the click is
// reported here, ahead of onMouseDown; otherwise mouseUp reports it, so one press and release
// gives one click.
void SmartComponent::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitString(BuiltInSignal::MouseDown, GetNameUtf8());
        EmitVoid(BuiltInSignal::MouseDownVoid);
        // The signal carries 1 for the press, and mouseUp sends 0 for the release.
        EmitInt(BuiltInSignal::MouseClick, 1);
        if (self == nullptr)
            return;
        CLog* log = CLog::GetInstance();
        // Bit 0 raises the entry for a press from Info to Notice. With the same bit set, mouseMove
        // writes the position into the name of the top-level component.
        if ((mDebugFlags & 1) != 0)
        {
            if (log->IsEnabled("gui_event", LogLevel::Notice))
                log->Log("gui_event", LogLevel::Notice, "Down ", DescribePosition(e.x, e.y), " on component ",
                         GetNameUtf8());
        }
        else
        {
            LogGuiEvent("Down", e);
        }
        if (!IsEnabledForMouse())
            return;
        if (!mUrl.empty())
            OpenLink(mUrl);
        if (mClickOnMouseDown &&
            !NotifyListeners([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, e); }))
            return;
        NotifyListeners([&](ISmartComponentListener& l) { l.onMouseDown(this, e); });
    });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitVoid(BuiltInSignal::MouseUpVoid);
        EmitInt(BuiltInSignal::MouseClick, 0);
        if (self == nullptr)
            return;
        LogGuiEvent("Up", e);
        if (!IsEnabledForMouse())
            return;
        // JUCE sends the release to the component that received the press, so the click is
        // reported even when the pointer has left it in between.
        if (!mClickOnMouseDown &&
            !NotifyListeners([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, e); }))
            return;
        NotifyListeners([&](ISmartComponentListener& l) { l.onMouseUp(this, e); });
    });
}

void SmartComponent::mouseMove(const juce::MouseEvent& e)
{
    Guarded("mouseMove", [&] {
        LogGuiEvent("Move", e);
        // A disabled component skips the listeners but still goes on to the debug step; only a
        // failed notification leaves early.
        if (IsEnabledForMouse() && !NotifyListeners([&](ISmartComponentListener& l) { l.onMouseMove(this, e); }))
            return;
        if ((mDebugFlags & 1) != 0)
            if (juce::Component* top = getTopLevelComponent())
                top->setName(juce::String::fromUTF8(DescribePosition(e.x, e.y).c_str()));
    });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        LogGuiEvent("Drag", e);
        if (IsEnabledForMouse() && !NotifyListeners([&](ISmartComponentListener& l) { l.onMouseDrag(this, e); }))
            return;
        // Comes after the listeners, unlike the signals for press and release, and is also sent by
        // a disabled component. The y is relative to this component, so a drag can take it below 0
        // or past the height.
        EmitInt(BuiltInSignal::ComponentDraggedY, e.y);
    });
}

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
    Guarded("mouseEnter", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        // MouseHover carries 1 on entry and 0 on exit. Neither callback tests for enablement, so a
        // disabled component reports hovering too.
        EmitInt(BuiltInSignal::MouseHover, 1);
        if (self == nullptr)
            return;
        LogGuiEvent("Enter", e);
        NotifyListeners([&](ISmartComponentListener& l) { l.onMouseEnter(this, e); });
    });
}

void SmartComponent::mouseExit(const juce::MouseEvent& e)
{
    Guarded("mouseExit", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitInt(BuiltInSignal::MouseHover, 0);
        if (self == nullptr)
            return;
        LogGuiEvent("Exit", e);
        NotifyListeners([&](ISmartComponentListener& l) { l.onMouseExit(this, e); });
    });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("mouseDoubleClick", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitVoid(BuiltInSignal::MouseDoubleClickVoid);
        if (self == nullptr)
            return;
        LogGuiEvent("Double Click", e);
        NotifyListeners([&](ISmartComponentListener& l) { l.onMouseDoubleClick(this, e); });
    });
}

// Plays a press and a release through the mouse callbacks, so a click from the keyboard or an
// accessibility tool reaches the same signals, link and listeners as one from the mouse. Either
// half may delete the component, hence a test after each. IsHovered answers true during the
// release because of the forced flag.
void SmartComponent::ClickFromKeyboard()
{
    const juce::MouseEvent e = MakeSyntheticMouseEvent();
    const juce::Component::SafePointer<SmartComponent> self(this);
    mouseDown(e);
    if (self == nullptr)
        return;
    mForcedHover = true;
    if (mRepaintsOnMouseActivity)
        repaint();
    mouseUp(e);
    if (self == nullptr)
        return;
    mForcedHover = false;
    if (mRepaintsOnMouseActivity)
        repaint();
}

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    // This becomes the answer to JUCE: true ends the handling of the key, false offers it to the
    // parent component.
    bool consumed = false;
    Guarded("keyPressed", [&] {
        // Tab and the shortcuts of the keyboard-navigation layers come first.
        if (mAccessibilityLayer != nullptr && HandleAccessibilityKey(*this, key))
        {
            consumed = true;
            return;
        }
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const bool up = code == juce::KeyPress::upKey;
            // The call stands left of ||, so each listener sees the key even when an earlier one
            // has used it.
            NotifyListeners([&](ISmartComponentListener& l) { consumed = l.onArrowKey(this, up) || consumed; });
        }
        else if (code == juce::KeyPress::escapeKey)
        {
            NotifyListeners([&](ISmartComponentListener& l) { consumed = l.onEscapeKey(this) || consumed; });
        }
        else if (code == juce::KeyPress::returnKey)
        {
            if (!mReturnKeyClicks)
            {
                // onReturnKey gives no answer, so the key stays unconsumed and JUCE offers it to
                // the parent as well.
                NotifyListeners([&](ISmartComponentListener& l) { l.onReturnKey(this); });
                return;
            }
            // A local of the outer function, so it can still be returned when the click deletes
            // the component.
            consumed = true;
            ClickFromKeyboard();
        }
    });
    return consumed;
}

void SmartComponent::focusGained(FocusChangeType)
{
    Guarded("focusGained", [&] { NotifyListeners([&](ISmartComponentListener& l) { l.onFocusGained(this); }); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    Guarded("focusLost", [&] { NotifyListeners([&](ISmartComponentListener& l) { l.onFocusLost(this); }); });
}

SmartComponent::SmartComponentAH::SmartComponentAH(SmartComponent& component)
    : SmartComponentAH(component, juce::AccessibilityRole::unspecified)
{
}

// The press action captures this handler, and the handler keeps a reference to the component. JUCE
// has the component own its handler, so both stay valid for as long as the action can run.
SmartComponent::SmartComponentAH::SmartComponentAH(SmartComponent& component, juce::AccessibilityRole role)
    : juce::AccessibilityHandler(
          component, role,
          juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [this] { Press(); })),
      mComponent(component)
{
}

// Goes through the return key and so follows its rules: it clicks when mReturnKeyClicks is set and
// otherwise only calls onReturnKey on the listeners.
void SmartComponent::SmartComponentAH::Press()
{
    mComponent.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
}

std::unique_ptr<juce::AccessibilityHandler> SmartComponent::createAccessibilityHandler()
{
    return std::make_unique<SmartComponentAH>(*this);
}

// ---- Named children and layout ----

void SmartComponent::AddNamedChild(SmartComponent* child)
{
    // Takes ownership of the child and notes its present bounds in its record. JUCE's own child
    // list is not touched, so making the child part of the component tree is a separate step.
    if (child == nullptr)
        return;
    NamedChild record;
    record.mName = child->GetNameUtf8();
    const juce::Rectangle<int> b = child->getBounds();
    const int w = getWidth();
    const int h = getHeight();
    if (w > 0 && h > 0)
    {
        // Bounds are kept as fractions of this component's size. A child at x = 50 in a width of
        // 200 gets 0.25, and LayoutChildren puts it at 100 when the width becomes 400.
        const float inverseW = 1.0f / static_cast<float>(w);
        const float inverseH = 1.0f / static_cast<float>(h);
        record.mRelative = {static_cast<double>(static_cast<float>(b.getX()) * inverseW),
                            static_cast<double>(static_cast<float>(b.getY()) * inverseH),
                            static_cast<double>(static_cast<float>(b.getWidth()) * inverseW),
                            static_cast<double>(static_cast<float>(b.getHeight()) * inverseH)};
    }
    else
    {
        // Without a size there is nothing to divide by. In proportional mode LayoutChildren then
        // leaves the child where it is until SetChildRelativeBounds supplies fractions.
        record.mPlaced = false;
    }
    // Taken over without dividing by the scale factor, so the bounds at the time of adding count
    // as the numbers for a scale of 1.
    record.mUnscaled = {static_cast<double>(b.getX()), static_cast<double>(b.getY()), static_cast<double>(b.getWidth()),
                        static_cast<double>(b.getHeight())};
    record.mChild.reset(child);
    mLastNamedChild = record.mName;
    // Names are not checked for duplicates; a search by name finds the record added first.
    mNamedChildren.push_back(std::move(record));
}

// A null argument would match a record whose pointer is empty, so the callers below refuse null as
// well.
std::vector<SmartComponent::NamedChild>::iterator SmartComponent::FindRecord(const SmartComponent* child)
{
    return std::find_if(mNamedChildren.begin(), mNamedChildren.end(),
                        [child](const NamedChild& record) { return record.mChild.get() == child; });
}

// Gives up ownership without deleting: from here on the caller must see to the child. It is
// released before the erase, which would otherwise delete it along with the record. The child
// stays in JUCE's child list if it is there.
void SmartComponent::RemoveNamedChild(SmartComponent* child)
{
    const auto found = FindRecord(child);
    if (found == mNamedChildren.end() || child == nullptr)
        return;
    static_cast<void>(found->mChild.release());
    mNamedChildren.erase(found);
}

SmartComponent* SmartComponent::RemoveNamedChildByName(const std::string& name)
{
    const auto found = std::find_if(mNamedChildren.begin(), mNamedChildren.end(),
                                    [&](const NamedChild& record) { return record.mName == name; });
    if (found == mNamedChildren.end())
        return nullptr;
    SmartComponent* child = found->mChild.release();
    mNamedChildren.erase(found);
    return child;
}

void SmartComponent::DeleteNamedChild(SmartComponent* child)
{
    const auto found = FindRecord(child);
    if (found == mNamedChildren.end() || child == nullptr)
        return;
    // The record goes first, so the child's destructor finds nothing to forget.
    std::unique_ptr<SmartComponent> owned = std::move(found->mChild);
    mNamedChildren.erase(found);
}

// The records are moved out before they are destroyed. Each child's destructor calls
// ForgetDeletedChild on its parent, which then searches an empty list and not the one being taken
// apart.
void SmartComponent::ClearNamedChildren()
{
    std::vector<NamedChild> records;
    records.swap(mNamedChildren);
    records.clear();
}

// Called from the child's destructor, when its derived parts are already gone, so the pointer is
// only compared and released and nothing is called on the child.
void SmartComponent::ForgetDeletedChild(SmartComponent* child)
{
    const auto found = FindRecord(child);
    if (found == mNamedChildren.end() || child == nullptr)
        return;
    static_cast<void>(found->mChild.release());
    mNamedChildren.erase(found);
}

// Looks through the own records first and then goes into the children in order, so a direct child
// wins over a deeper one of the same name. owner receives the component whose list holds the
// record, which TakeNamedChild needs for the erase. The result points into that list and is valid
// only until the list changes.
SmartComponent::NamedChild* SmartComponent::SearchRecord(const std::string& name, bool recursive, int depth,
                                                         SmartComponent*& owner)
{
    for (NamedChild& record : mNamedChildren)
        if (record.mName == name)
        {
            owner = this;
            return &record;
        }
    if (recursive)
        for (NamedChild& record : mNamedChildren)
        {
            if (record.mChild != nullptr)
                if (NamedChild* found = record.mChild->SearchRecord(name, true, depth, owner))
                    return found;
            ++depth;
        }
    if (depth == 0)
        CLOG("gui", LogLevel::Info, "Child ", name, " not found for component ", GetNameUtf8(),
             " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive, int depth)
{
    SmartComponent* owner = nullptr;
    NamedChild* record = SearchRecord(name, recursive, depth, owner);
    return record != nullptr ? record->mChild.get() : nullptr;
}

std::unique_ptr<SmartComponent> SmartComponent::TakeNamedChild(const std::string& name, bool recursive, int depth)
{
    SmartComponent* owner = nullptr;
    NamedChild* record = SearchRecord(name, recursive, depth, owner);
    if (record == nullptr || owner == nullptr)
        return nullptr;
    // Ownership leaves the record before it is erased, so the child survives. The erase needs an
    // iterator, which is made from the record's distance to the start of the owner's list; owner
    // may be a component deeper down than this one.
    std::unique_ptr<SmartComponent> child = std::move(record->mChild);
    owner->mNamedChildren.erase(owner->mNamedChildren.begin() + (record - owner->mNamedChildren.data()));
    // Unlike RemoveNamedChild, this also takes the child out of JUCE's child list, so the caller
    // gets one without a parent that can be added elsewhere.
    if (child != nullptr)
        if (juce::Component* parent = child->getParentComponent())
            parent->removeChildComponent(child.get());
    return child;
}

// Throws instead of returning null, so the caller can use the result without a test. An empty
// message is replaced by a text that names the child.
SmartComponent* SmartComponent::GetRequiredChild(const std::string& name, bool recursive, const std::string& message)
{
    if (SmartComponent* child = FindChild(name, recursive, 0))
        return child;
    throw Velmora::CException(message.empty() ? "[SmartComponent] Mandatory child " + name + " not found" : message,
                              "Velmora::JuceVelmoraLib::DeclarativeUI::SmartComponent::GetRequiredChild", 991);
}

SmartComponent* SmartComponent::GetNamedChildAt(size_t index) const
{
    return index < mNamedChildren.size() ? mNamedChildren[index].mChild.get() : nullptr;
}

void SmartComponent::GetNamedChildComponents(std::vector<juce::Component*>& components) const
{
    for (const NamedChild& record : mNamedChildren)
        if (record.mChild != nullptr)
            components.push_back(record.mChild.get());
}

// Takes bounds in pixels at the current scale and stores them in both forms; the child itself does
// not move until the next layout. With a reference width of 400 and a scale of 2, an x of 100 is
// stored as the fraction 0.25 and the unscaled value 50.
void SmartComponent::SetChildRelativeBounds(SmartComponent* child, double x, double y, double width, double height)
{
    const double scale = GetScaleFactor();
    const juce::Rectangle<float> reference = GetReferenceSize();
    const double refW = reference.getWidth();
    const double refH = reference.getHeight();
    for (NamedChild& record : mNamedChildren)
    {
        if (record.mChild.get() != child)
            continue;
        // A reference without extent would mean dividing by zero. The record is then marked as not
        // placed, and its fractions are cleared.
        record.mPlaced = refW > 0.0 && refH > 0.0;
        if (record.mPlaced)
            record.mRelative = {x / refW, y / refH, width / refW, height / refH};
        else
            record.mRelative = {};
        // A scale of 0 counts as 1, which keeps infinities out of the stored numbers.
        const double inverseScale = scale != 0.0 ? 1.0 / scale : 1.0;
        record.mUnscaled = {inverseScale * x, inverseScale * y, inverseScale * width, inverseScale * height};
    }
}

void SmartComponent::StoreBoundsInParent()
{
    StoreBoundsInParentAs(getBounds());
}

// This size is what SetChildRelativeBounds divides by through GetReferenceSize, so it must be
// renewed before children report their bounds after a resize.
void SmartComponent::UpdateDrawableBounds()
{
    const DrawableRect reference(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    SetReferenceSize(reference);
    for (auto& drawable : mExtraDrawables)
        drawable->SetReferenceSize(reference);
}

void SmartComponent::LayoutChildren()
{
    const double w = getWidth();
    const double h = getHeight();
    const juce::Component::SafePointer<SmartComponent> self(this);
    // A child that resizes itself while it is placed stores its bounds relative to this size, not the last one.
    UpdateDrawableBounds();
    // Walked by index, with the size read anew at each turn, because a child's resize may add or
    // remove records and so invalidate an iterator.
    for (size_t i = 0; i < mNamedChildren.size(); ++i)
    {
        NamedChild& record = mNamedChildren[i];
        SmartComponent* child = record.mChild.get();
        if (child == nullptr)
            continue;
        switch (child->mLayoutMode)
        {
        case LayoutProportional:
            if (record.mPlaced)
                child->setBounds(RoundedHalfUp(record.mRelative[0] * w), RoundedHalfUp(record.mRelative[1] * h),
                                 RoundedHalfUp(record.mRelative[2] * w), RoundedHalfUp(record.mRelative[3] * h));
            break;
        case LayoutUsingScale:
        {
            // Depends on the scale and not on this component's size: an unscaled 15 at a scale of
            // 1.5 is 22.5 and is placed at 23.
            const double s = GetScaleFactor();
            child->setBounds(RoundedHalfUp(s * record.mUnscaled[0]), RoundedHalfUp(s * record.mUnscaled[1]),
                             RoundedHalfUp(s * record.mUnscaled[2]), RoundedHalfUp(s * record.mUnscaled[3]));
            break;
        }
        case LayoutUsingDesktopScale:
        {
            const ScaleContext* context = FindScaleContext();
            const double r = context != nullptr ? context->mDisplayScale : 1.0;
            // Equals half of r * v, rounded half up. With r = 2 a value of 15 gives 15.5, cut to
            // 15, so 2 leaves the numbers unchanged; with r = 3 it gives 23.
            const auto place = [r](double v) { return TruncatedToInt((r * v + 1.0) * 0.5); };
            child->setBounds(place(record.mUnscaled[0]), place(record.mUnscaled[1]), place(record.mUnscaled[2]),
                             place(record.mUnscaled[3]));
            break;
        }
        // A child in fixed mode keeps the bounds it has.
        default: break;
        }
        // A child's resize may have changed this component.
        if (self == nullptr)
            return;
    }
    // Repeated because the children's callbacks may have changed this component since the first
    // call.
    UpdateDrawableBounds();
    ApplyRotation();
    if (auto* lookAndFeel = dynamic_cast<BaseLookAndFeel*>(mOwnLookAndFeel.get()))
        lookAndFeel->ScaleDefaultFont(GetScaleFactor());
    // Emitted at the end, when children, rotation and font already fit the new size. The handlers
    // may delete the component, so it is tested before the width follows.
    EmitInt(BuiltInSignal::HeightChanged, getHeight());
    if (self == nullptr)
        return;
    EmitInt(BuiltInSignal::WidthChanged, getWidth());
}

void SmartComponent::resized()
{
    Guarded("resized", [&] {
        const juce::Component::SafePointer<SmartComponent> self(this);
        LayoutChildren();
        // Listeners hear of the new size only after the layout, so they find the children in
        // place.
        if (self != nullptr)
            NotifyListeners([&](ISmartComponentListener& l) { l.onComponentResized(this); });
    });
}

void SmartComponent::moved()
{
    Guarded("moved", [&] { NotifyListeners([&](ISmartComponentListener& l) { l.onComponentMoved(this); }); });
}

// ---- Image roles ----

bool SmartComponent::SetImagePath(const std::string& role, const std::string& name, bool warn)
{
    // In the failing cases of this method the role keeps the image it had before.
    if (name.empty())
        return false;
    // Stored without being resolved. HasImage then answers true while GetImage gives a null image,
    // so a disabled look set this way shows no background image instead of falling back to
    // bg-image.
    if (name == kNoImage)
    {
        mImageRoles[role] = name;
        return true;
    }
    IImageSource* images = GetGuiServices().mImages;
    std::string resolved;
    if (images == nullptr || !images->ResolveImageFile(name, resolved, false, warn))
        return false;
    mImageRoles[role] = resolved;
    return true;
}

bool SmartComponent::SetImagePathAndLoad(const std::string& role, const std::string& name)
{
    if (name.empty())
        return false;
    IImageSource* images = GetGuiServices().mImages;
    std::string resolved;
    if (images == nullptr || !images->ResolveImageFile(name, resolved, true, true))
        return false;
    images->ReloadImageStrip(resolved);
    mImageRoles[role] = resolved;
    return true;
}

bool SmartComponent::SetBackgroundImages(const std::string& name)
{
    // The hover role is set only after the plain one succeeded, so a name that cannot be resolved
    // changes neither.
    return SetImagePath("bg-image", name, true) && SetImagePath("bg-image-hover", name, true);
}

void SmartComponent::RemoveImage(const std::string& role)
{
    mImageRoles.erase(role);
}

bool SmartComponent::HasImage(const std::string& role) const
{
    return mImageRoles.count(role) != 0;
}

std::string SmartComponent::GetImagePath(const std::string& role) const
{
    const auto found = mImageRoles.find(role);
    return found == mImageRoles.end() ? std::string() : found->second;
}

juce::Image SmartComponent::GetImage(const std::string& role) const
{
    const auto found = mImageRoles.find(role);
    IImageSource* images = GetGuiServices().mImages;
    if (found == mImageRoles.end() || found->second == kNoImage || images == nullptr)
        return {};
    juce::Image image = images->FindImage(found->second);
    // The image is not held by the source at the moment, so it is loaded and looked up once more.
    // If that fails too, the caller gets a null image.
    if (image.isNull())
    {
        images->ReloadImage(found->second);
        image = images->FindImage(found->second);
    }
    return image;
}

bool SmartComponent::GetImageSize(const std::string& role, int& width, int& height) const
{
    const auto found = mImageRoles.find(role);
    IImageSource* images = GetGuiServices().mImages;
    if (found == mImageRoles.end() || found->second == kNoImage || images == nullptr)
        return false;
    return images->GetImageSize(images->GetImagePath(found->second), width, height);
}

bool SmartComponent::GetImageStripFrameSize(const std::string& role, int frameCount, int& width, int& height) const
{
    const auto found = mImageRoles.find(role);
    IImageSource* images = GetGuiServices().mImages;
    if (found == mImageRoles.end() || found->second == kNoImage || images == nullptr)
        return false;
    return images->GetImageStripFrameSize(found->second, frameCount, width, height);
}

juce::Image SmartComponent::GetImageFromStrip(const std::string& role, int frameIndex) const
{
    const auto found = mImageRoles.find(role);
    IImageSource* images = GetGuiServices().mImages;
    if (found == mImageRoles.end() || found->second == kNoImage || images == nullptr)
        return {};
    return images->GetImageFromStrip(found->second, frameIndex);
}

// The disabled image comes before the hover image, and each is chosen only when its role is set.
// The plain role is returned without such a test, so its image may be null.
std::string SmartComponent::GetBackgroundImageRole() const
{
    if (!isEnabled() && HasImage("disable-bg-image"))
        return "disable-bg-image";
    if (IsHovered() && HasImage("bg-image-hover"))
        return "bg-image-hover";
    return "bg-image";
}

void SmartComponent::SetSizeFromImage(const std::string& role)
{
    int width = 0;
    int height = 0;
    if (!GetImageSize(role, width, height))
        return;
    // Only a missing extent is filled in: a component of 120 x 0 with an image of 64 x 32 becomes
    // 120 x 32.
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}
} // namespace JuceVelmoraLib::DeclarativeUI
