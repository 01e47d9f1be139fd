/*
 * Keeps a two-state button, its optional parameter and its signals in step. Clicks, slots and
 * parameter updates all end in SetToggleState, which stores the state, writes the parameter unless
 * the change came from it, emits the signals, tells the listeners and repaints. Slots may delete
 * the button at any emission, so code that continues afterwards checks a SafePointer or a returned
 * bool first. ReadWidgetAttributes sets the two parameter values, looks, images and effect flags
 * that the painting and hit testing methods then choose from by state.
 */
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/DeclarativeUI/IComponentFX.h"

#include "basictools/CException.h"

#include <limits>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

// An empty id list leaves the button unbound: it toggles and signals but writes no parameter.
IButton::IButton(const std::string& name) : IButton(name, nullptr, std::vector<std::int32_t> {}) {}

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : IButton(name, generator, std::vector<std::int32_t> {paramId})
{
}

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds)
    : ButtonBase(name), IViewControlled(generator, paramIds, this)
{
    // The looks form a chain: the hover and disabled variants have the active look as parent, and
    // the active look has the button itself, which is the drawable of the off state.
    mActiveDrawable.SetParent(this);
    mHoverActiveDrawable.SetParent(&mActiveDrawable);
    mDisableActiveDrawable.SetParent(&mActiveDrawable);
}

IButton::~IButton()
{
    // Done here because the signals are members, and members are destroyed before the base class
    // destructors run.
    DisconnectAll();
}

const AttributeTable& IButton::GetAttributeTable() const
{
    // Built once, on the first call, and shared by all buttons. That works because the entries are
    // member pointers and not addresses inside one instance.
    static const AttributeTable table = [this] {
        AttributeTable t("ibutton", SmartComponent::GetAttributeTable());
        t.AddSubTable("active-", &IButton::mActiveDrawable, ADrawable::Table());
        t.AddSubTable("hover-active-", &IButton::mHoverActiveDrawable, ADrawable::Table());
        t.AddSubTable("disable-active-", &IButton::mDisableActiveDrawable, ADrawable::Table());
        t.AddMember("monostable", &IButton::mMonostable, false);
        t.AddImageAttribute<IButton>("active-bg-image");
        t.AddImageAttribute<IButton>("hover-active-bg-image");
        t.AddImageAttribute<IButton>("disable-active-bg-image");
        t.AddMember("trig-on-mouse-down", &IButton::mTrigOnMouseDown, false);
        return t;
    }();
    return table;
}

// Inversion swaps the two values: on gives mActiveValue normally and mInactiveValue when mInvert
// is set.
float IButton::GetValueForState(bool on) const
{
    return on == mInvert ? mInactiveValue : mActiveValue;
}

// Only an exact match with mActiveValue counts as active; every other value is treated as
// inactive. With 1 as the active value, 0.5 shows off, or on when inverted.
bool IButton::GetStateFromParam(std::int32_t paramId)
{
    return GetParamController(paramId).GetValue() == mActiveValue ? !mInvert : mInvert;
}

bool IButton::EmitStateSignals()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Read once, so that both signals report the same state even if a slot of the first one
    // toggles the button.
    const bool on = mToggleState;
    // Null until CreateSignal has been asked for the signal, so a signal nobody requested costs
    // nothing here.
    if (const auto changed = mToggleStateChanged)
    {
        (*changed)(on ? 1 : 0);
        if (self == nullptr)
            return false;
    }
    if (const auto signal = on ? mToggledOn : mToggledOff)
        (*signal)();
    return self != nullptr;
}

void IButton::SetToggleState(bool on)
{
    // Ends feedback loops: an update that reports the state already shown does nothing further.
    if (on == mToggleState)
        return;
    // Stored before the parameter is written, so that an update arriving during the write already
    // finds the new state and stops at the check above.
    mToggleState = on;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // A change that came from the parameter is not written back. Besides the loop, that would
    // replace an in-between value such as 0.5 with the inactive value.
    if (IsBound() && !mUpdatingFromModel)
    {
        SetActiveParamsValue(GetValueForState(on), true);
        if (self == nullptr)
            return;
    }
    if (!EmitStateSignals())
        return;
    if (!NotifyListeners([this](DeclarativeUI::ISmartComponentListener& l) { l.onToggleStateChanged(this); }))
        return;
    repaint();
}

// Raises mUpdatingFromModel around SetToggleState, so the state follows the parameter with signals
// and repaint but without a write.
void IButton::UpdateViewFromModel(std::int32_t paramId)
{
    if (!IsBound())
        return;
    mUpdatingFromModel = true;
    try
    {
        SetToggleState(GetStateFromParam(paramId));
    }
    catch (...)
    {
        // Left set, the flag would stop later clicks from reaching the parameter.
        mUpdatingFromModel = false;
        throw;
    }
    mUpdatingFromModel = false;
}

void IButton::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // SetToggleState emits on changes only, so connected slots learn the initial state from this
    // one emission.
    EmitStateSignals();
}

void IButton::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                   BasicShared& context)
{
    const auto& constants = context.mDoubleConstants;
    // Without the attribute the present value stays, whereas trig-on-mouse-down falls back to
    // false on each read.
    mMonostable = XMLUtils::GetOptionalBoolAttribute("monostable", element, style, mMonostable, constants);
    mTrigOnMouseDown = XMLUtils::GetOptionalBoolAttribute("trig-on-mouse-down", element, style, false, constants);
    if (IsBound())
    {
        mInvert = XMLUtils::GetOptionalBoolAttribute("invert", element, style, mInvert, constants);
        if (IsParamDiscrete(-1))
        {
            // Discrete values are given as indexes and normalised by the last one. With 5 items,
            // last is 4, so index 4 becomes 1.0 and index 1 becomes 0.25. Without attributes the
            // last item is active and the first inactive.
            const int last = GetParamItemCount(-1) - 1;
            constexpr int kMax = std::numeric_limits<int>::max();
            const int active = XMLUtils::GetOptionalAttributeWithMax<int>("active-discrete-value", element, style, last,
                                                                          constants, kMax);
            const int inactive = XMLUtils::GetOptionalAttributeWithMax<int>("inactive-discrete-value", element, style,
                                                                            0, constants, kMax);
            if (active < 0 || inactive < 0)
                THROW_CEXCEPTION("[IButton] " + GetNameUtf8() + ": discrete values cannot be negative.");
            // A parameter with a single item has last 0; both values become 0 instead of dividing
            // by zero, and the equality check below then rejects them.
            mActiveValue = last > 0 ? static_cast<float>(active) / static_cast<float>(last) : 0.0f;
            mInactiveValue = last > 0 ? static_cast<float>(inactive) / static_cast<float>(last) : 0.0f;
        }
        else
        {
            constexpr float kMax = std::numeric_limits<float>::max();
            mActiveValue = XMLUtils::GetOptionalAttributeWithMax<float>("active-value", element, style, mActiveValue,
                                                                        constants, kMax);
            mInactiveValue = XMLUtils::GetOptionalAttributeWithMax<float>("inactive-value", element, style,
                                                                          mInactiveValue, constants, kMax);
        }
        // With equal values GetStateFromParam could not tell the two states apart.
        if (mActiveValue == mInactiveValue)
            THROW_CEXCEPTION("[IButton] " + GetNameUtf8() + ": active-value and inactive-value cannot be the same.");
    }

    const struct
    {
        const char* prefix;
        ADrawable* drawable;
    } looks[] = {{"active-", &mActiveDrawable},
                 {"hover-active-", &mHoverActiveDrawable},
                 {"disable-active-", &mDisableActiveDrawable}};
    for (const auto& look : looks)
        if (XMLUtils::HasAttributeWithPrefix(look.prefix, element, style))
            look.drawable->InitFromXML(element, style, context, look.prefix, false);

    for (const char* role : {"active-bg-image", "disable-active-bg-image", "hover-active-bg-image"})
    {
        const std::string path = XMLUtils::GetOptionalStringAttribute(context, role, element, style, "");
        if (!path.empty() && !SetImagePath(role, path, true))
            THROW_CEXCEPTION("Can't find image " + path + " for component " + GetNameUtf8());
    }

    // Alpha hit testing needs an image of the on state (the member is kept inverted).
    if (!mAlphaHitTest && !HasImage("active-bg-image"))
        mAlphaHitTest = true;

    // Cleared first because the flags are appended, and a second read would otherwise double them.
    mInactiveEffectFlags.clear();
    mActiveEffectFlags.clear();
    if (mEffects != nullptr)
    {
        const auto& effects = mEffects->GetEffects();
        for (size_t i = 0; i < effects.size(); ++i)
        {
            // The effect's own setting serves the off state and is the default for the on state.
            // Attribute names count from 1, so effects[0] is ruled by "active-fx1-on".
            const bool off = effects[i]->IsEnabled();
            const std::string name = "active-fx" + std::to_string(i + 1) + "-on";
            mInactiveEffectFlags.push_back(off);
            mActiveEffectFlags.push_back(XMLUtils::GetOptionalBoolAttribute(name, element, style, off, constants));
        }
    }
}

void IButton::mouseEnter(const juce::MouseEvent& e)
{
    if (IsEnabledForMouse())
        SmartComponent::mouseEnter(e);
}

void IButton::mouseExit(const juce::MouseEvent& e)
{
    if (IsEnabledForMouse())
        SmartComponent::mouseExit(e);
}

// The mode decides which half of a click acts. A monostable button goes on here and off at
// release, one with mTrigOnMouseDown toggles here, and any other toggles at release. Monostable
// wins when both are set.
void IButton::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    // Reset at each accepted press, since mouseUp relies on it to ignore the release of a press
    // that the parameter took.
    mClickTakenByParam = false;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDown", [&] { mClickTakenByParam = IsBound() && MidiLearnHooks::PressTakenByParameter(*this, e); });
    if (self == nullptr || mClickTakenByParam)
        return;
    Guarded("mouseDown", [&] {
        if (mMonostable)
            SetToggleState(true);
        else if (mTrigOnMouseDown)
            SetToggleState(!mToggleState);
    });
    // The base handler runs last and only if the button still exists, because the state change may
    // have run a slot that deleted it.
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

// Mirrors mouseDown: exactly one of the two handlers toggles a button that is not monostable.
void IButton::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse() || mClickTakenByParam)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseUp", [&] {
        if (mMonostable)
            SetToggleState(false);
        else if (!mTrigOnMouseDown)
            SetToggleState(!mToggleState);
    });
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void IButton::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // The overlay belongs to a parameter, so an unbound button never shows it, nor does one that
    // ignores the mouse.
    if (!IsBound() || !IsEnabledForMouse())
        return;
    const juce::Path shape = GetShapePath().ToPath();
    MidiLearnHooks::PaintOverlay(*this, g, GetImage(GetBackgroundImageRole()), getLocalBounds().toFloat(), &shape);
}

// In the on state, disabled outranks hovered, which outranks the plain active look. The off state
// is left to the base class.
const ADrawable& IButton::GetCurrentDrawable() const
{
    if (!mToggleState)
        return SmartComponent::GetCurrentDrawable();
    if (!isEnabled())
        return mDisableActiveDrawable;
    if (IsHovered())
        return mHoverActiveDrawable;
    return mActiveDrawable;
}

// Follows the same ranking as GetCurrentDrawable but skips a role that has no image. A disabled
// button that is on and has only "active-bg-image" shows that one; with none of the three, the
// base class chooses as for the off state.
std::string IButton::GetBackgroundImageRole() const
{
    if (mToggleState)
    {
        if (!isEnabled() && HasImage("disable-active-bg-image"))
            return "disable-active-bg-image";
        if (IsHovered() && HasImage("hover-active-bg-image"))
            return "hover-active-bg-image";
        if (HasImage("active-bg-image"))
            return "active-bg-image";
    }
    return SmartComponent::GetBackgroundImageRole();
}

bool IButton::hitTest(int x, int y)
{
    const bool inside = juce::Component::hitTest(x, y);
    // The flag is inverted: true means that the plain component bounds decide and the image is not
    // looked at.
    if (mAlphaHitTest || !inside)
        return inside;
    const bool enabled = isEnabled();
    // Hover plays no part in this choice, so the clickable area does not change as the pointer
    // enters. A state without its own image falls back to "bg-image".
    std::string role = "bg-image";
    const ADrawable* drawable = this;
    if (mToggleState)
    {
        const char* wanted = enabled ? "active-bg-image" : "disable-active-bg-image";
        if (HasImage(wanted))
            role = wanted;
        drawable = enabled ? &mActiveDrawable : &mDisableActiveDrawable;
    }
    else if (!enabled)
    {
        if (HasImage("disable-bg-image"))
            role = "disable-bg-image";
        drawable = &GetDisableDrawable();
    }
    const juce::Image image = GetImage(role);
    if (image.isValid())
    {
        const int w = image.getWidth();
        const int h = image.getHeight();
        const int width = getWidth();
        const int height = getHeight();
        int alpha = 0;
        // Guards the divisions below. With no size, alpha stays 0.
        if (width > 0 && height > 0)
        {
            // Scales the point from component to image size: x 50 in a component 100 wide reads
            // column 100 of an image 200 wide.
            const int px = static_cast<int>(static_cast<float>(w * x) / static_cast<float>(width));
            const int py = static_cast<int>(static_cast<float>(h * y) / static_cast<float>(height));
            if (px >= 0 && py >= 0 && px < w && py < h)
                alpha = image.getPixelAt(px, py).getAlpha();
        }
        // Brings alpha from 0..255 to 0..1 before comparing, so 128 counts as about 0.5.
        return static_cast<float>(alpha) * 0.003921569f >= mAlphaHitTestThreshold;
    }
    // Without an image the background colour decides for the whole area: any alpha above 0 is a
    // hit, and the threshold is not used.
    return drawable->Background().GetColour().getAlpha() != 0;
}

void IButton::PreparePaint()
{
    SmartComponent::PreparePaint();
    if (mEffects == nullptr)
        return;
    const auto& flags = mToggleState ? mActiveEffectFlags : mInactiveEffectFlags;
    const auto& effects = mEffects->GetEffects();
    // Bounded by both sizes, because the flags are empty until ReadWidgetAttributes has filled
    // them from the effects.
    for (size_t i = 0; i < flags.size() && i < effects.size(); ++i)
    {
        // The cache is dropped only when an effect goes from off to on, and this must be tested
        // before SetEnabled overwrites the old setting.
        if (flags[i] != effects[i]->IsEnabled() && flags[i])
            effects[i]->DropCache();
        effects[i]->SetEnabled(flags[i]);
    }
}

void IButton::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const DrawableRect reference = FindReferenceSize();
    // All three on-state looks get the same reference size, looked up after the base class has
    // done its layout.
    mActiveDrawable.SetReferenceSize(reference);
    mHoverActiveDrawable.SetReferenceSize(reference);
    mDisableActiveDrawable.SetReferenceSize(reference);
}

bool IButton::CreateSignal(const std::string& name)
{
    if (name == "ToggledOn" || name == "ToggledOff")
    {
        // A reference, so that the signal created below lands in the member. An existing signal is
        // registered again and not replaced, which keeps its connections.
        auto& signal = name == "ToggledOn" ? mToggledOn : mToggledOff;
        if (signal == nullptr)
            signal = std::make_shared<DeclarativeUI::Signal<void()>>();
        RegisterSignal<void()>(name, signal.get());
        return true;
    }
    if (name == "ToggleStateChanged")
    {
        if (mToggleStateChanged == nullptr)
            mToggleStateChanged = std::make_shared<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, mToggleStateChanged.get());
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

// The slots go through SetToggleState and so write the parameter and emit signals just as a click
// does.
bool IButton::CreateSlot(const std::string& name)
{
    if (name == "SwitchOn")
        RegisterSlot<void()>(name, [this] { SetToggleState(true); });
    else if (name == "SwitchOff")
        RegisterSlot<void()>(name, [this] { SetToggleState(false); });
    else if (name == "SetToggleState")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t value) { SetToggleState(value > 0); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}
} // namespace JuceVelmoraLib
