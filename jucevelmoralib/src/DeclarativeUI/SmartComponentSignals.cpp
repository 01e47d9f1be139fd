// The built-in signals and slots of a smart component, created on first request, and its attribute slots.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"

#include <cctype>
#include <cstdint>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using VoidSignal = Signal<void()>;
using IntSignal = Signal<void(int32_t)>;
using StringSignal = Signal<void(const std::string&)>;

// The signature a built-in signal is created with. The Emit functions cast the stored object back
// without a check, so each may only be given signals whose table row carries the matching kind.
enum class Argument
{
    None,
    Int,
    Text
};

// One row per built-in signal. The row's index is also the BuiltInSignal value and the position in
// mBuiltInSignals, so CreateSignal stores an object exactly where the Emit functions look for it.
struct BuiltInSignalInfo
{
    const char* name;
    Argument argument;
};

// In the order of the enumeration, which is the order names are tested in.
constexpr BuiltInSignalInfo kBuiltInSignals[] = {
    {"ComponentChanged", Argument::Text},   {"MouseDown", Argument::Text},
    {"MouseDownVoid", Argument::None},      {"MouseUpVoid", Argument::None},
    {"MouseClick", Argument::Int},          {"MouseDoubleClickVoid", Argument::None},
    {"MouseHover", Argument::Int},          {"IsVisible", Argument::None},
    {"IsNotVisible", Argument::None},       {"SwitchToVisible", Argument::None},
    {"SwitchToNotVisible", Argument::None}, {"HeightChanged", Argument::Int},
    {"WidthChanged", Argument::Int},        {"ComponentDraggedY", Argument::Int},
    {"TextChanged", Argument::Text},        {"TextChangedVoid", Argument::None},
    {"VisibilityChanged", Argument::Int},   {"IsShown", Argument::Int},
    {"EnablementChanged", Argument::Int},   {"NewTooltipMessage", Argument::Text},
};
// Compares only the number of rows, not their order: a value inserted in the middle of the
// enumeration needs its row at the same position here.
static_assert(std::size(kBuiltInSignals) == static_cast<size_t>(SmartComponent::BuiltInSignal::Count));

// ASCII only and independent of the locale. Digits, hyphens and bytes above 127 count as not upper
// case, which decides where CamelCaseToAttributeName breaks words.
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
char Lower(char c)
{
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

// Lowers the name and puts a hyphen before each capital that starts a word, keeping runs of
// capitals together: "BgImageHover" gives "bg-image-hover" and "URLPath" gives "url-path". The
// first character never gets a hyphen, and an empty name stays empty.
std::string CamelCaseToAttributeName(std::string_view camel)
{
    std::string name;
    name.reserve(camel.size() + 4);
    for (size_t i = 0; i < camel.size(); ++i)
    {
        const char c = camel[i];
        if (i > 0 && IsUpper(c))
        {
            const bool previousUpper = IsUpper(camel[i - 1]);
            // The last capital of a run belongs to the next word when something other than a
            // capital follows it. In "URLPath" the P is followed by "a" and gets the hyphen; in
            // "MinDB" the B ends the name and gets none. A digit counts as such a follower too, so
            // "ABC1" becomes "ab-c1".
            const bool nextLower = i + 1 < camel.size() && !IsUpper(camel[i + 1]);
            if (!previousUpper || nextLower)
                name.push_back('-');
        }
        name.push_back(Lower(c));
    }
    return name;
}

// Answers whether the name can be connected to afterwards. Built-in names are tested first, so the
// delegate is asked only about names that are not in the table.
bool SmartComponent::CreateSignal(const std::string& name)
{
    for (size_t i = 0; i < std::size(kBuiltInSignals); ++i)
    {
        if (name != kBuiltInSignals[i].name)
            continue;
        // The registry keeps the first object registered under a name, so an existing one stays.
        if (mBuiltInSignals[i] != nullptr)
            return true;
        switch (kBuiltInSignals[i].argument)
        {
        case Argument::None:
        {
            auto signal = std::make_unique<VoidSignal>();
            // The registry gets the raw pointer while mBuiltInSignals owns the object. Moving the
            // unique_ptr afterwards leaves the object's address unchanged, so the registered
            // pointer stays good.
            RegisterSignal<void()>(name, signal.get());
            mBuiltInSignals[i] = std::move(signal);
            break;
        }
        case Argument::Int:
        {
            auto signal = std::make_unique<IntSignal>();
            RegisterSignal<void(int32_t)>(name, signal.get());
            mBuiltInSignals[i] = std::move(signal);
            break;
        }
        case Argument::Text:
        {
            auto signal = std::make_unique<StringSignal>();
            RegisterSignal<void(const std::string&)>(name, signal.get());
            mBuiltInSignals[i] = std::move(signal);
            break;
        }
        }
        return true;
    }
    return mSignalSlotDelegate != nullptr && mSignalSlotDelegate->CreateSignal(*this, name);
}

// A signal nobody has requested is still null in mBuiltInSignals, so emitting it does nothing. The
// same holds for EmitInt and EmitString.
void SmartComponent::EmitVoid(BuiltInSignal signal)
{
    if (auto* object = static_cast<VoidSignal*>(mBuiltInSignals[static_cast<size_t>(signal)].get()))
        (*object)();
}

void SmartComponent::EmitInt(BuiltInSignal signal, int value)
{
    if (auto* object = static_cast<IntSignal*>(mBuiltInSignals[static_cast<size_t>(signal)].get()))
        (*object)(value);
}

void SmartComponent::EmitString(BuiltInSignal signal, const std::string& value)
{
    if (auto* object = static_cast<StringSignal*>(mBuiltInSignals[static_cast<size_t>(signal)].get()))
        (*object)(value);
}

// Emits up to three signals, from general to specific. Going from hidden to shown sends
// VisibilityChanged with 1, then IsVisible, then SwitchToVisible; showing an already visible
// component stops after IsVisible.
void SmartComponent::EmitVisibilitySignals(bool visible, bool wasVisible)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    EmitInt(BuiltInSignal::VisibilityChanged, visible ? 1 : 0);
    // A connected slot may delete this component, so the pointer is tested after each emission
    // that is followed by more work on members.
    if (self == nullptr)
        return;
    EmitVoid(visible ? BuiltInSignal::IsVisible : BuiltInSignal::IsNotVisible);
    if (self == nullptr || visible == wasVisible)
        return;
    EmitVoid(visible ? BuiltInSignal::SwitchToVisible : BuiltInSignal::SwitchToNotVisible);
}

// The first match wins: built-in slots, effects, the tooltip switch, the delegate, then
// attributes. A built-in name such as "SetText" therefore never reaches the attribute table, even
// if an attribute "text" exists.
bool SmartComponent::CreateSlot(const std::string& name)
{
    if (CreateBuiltInSlot(name))
        return true;
    if (mEffects != nullptr)
    {
        const auto& effects = mEffects->GetEffects();
        // Names count from 1 while the vector counts from 0, so "ActivateComponentFX_1" drives
        // effects[0]. Only effects present now get a slot: with two effects,
        // "ActivateComponentFX_3" falls through to the delegate.
        for (size_t n = 1; n <= effects.size(); ++n)
        {
            if (name != "ActivateComponentFX_" + std::to_string(n))
                continue;
            // Looked up at each call: the stack may be replaced later.
            RegisterSlot<void(int32_t)>(name, [this, n](int32_t value) {
                if (mEffects == nullptr || n > mEffects->GetEffects().size())
                    return;
                IComponentFX& effect = *mEffects->GetEffects()[n - 1];
                // Only a switch from off to on drops the cache, so the effect does not come back
                // with what it held before. An effect that is already on keeps its cache.
                if (value > 0 && !effect.IsEnabled())
                    effect.DropCache();
                effect.SetEnabled(value > 0);
                repaint();
            });
            return true;
        }
    }
    if (name == "TooltipDisplayOnlyParamName")
    {
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) { mTooltipOnlyParamName = value > 0; });
        return true;
    }
    // Asked before the attribute lookup, so a delegate can claim a "Set..." name for itself and
    // spare it the missing-attribute warning.
    if (mSignalSlotDelegate != nullptr && mSignalSlotDelegate->CreateSlot(*this, name))
        return true;
    return CreateAttributeSlot(name);
}

// Registers the slot for a fixed name and answers false when none matches. The name alone decides
// the signature. The bodies capture this, so they may run only while the component exists.
bool SmartComponent::CreateBuiltInSlot(const std::string& name)
{
    using Text = const std::string&;
    // The three helpers take name by reference because they register at once. Whatever a body
    // needs later has to be captured by value in the body itself.
    const auto text = [&](std::function<void(Text)> body) {
        RegisterSlot<void(Text)>(name, body);
        return true;
    };
    const auto number = [&](std::function<void(int32_t)> body) {
        RegisterSlot<void(int32_t)>(name, body);
        return true;
    };
    const auto none = [&](std::function<void()> body) {
        RegisterSlot<void()>(name, body);
        return true;
    };
    const auto repaintOnHoverChange = [this] {
        if (GetRepaintsOnMouseActivity())
            repaint();
    };

    if (name == "SetImage")
        return text([this](Text value) { SetImagePathAndLoad("image", value); });
    if (name == "SetBackgroundImage" || name == "SetBackgroundImageHover")
    {
        // Worked out once at creation and copied into the body, so both slot names share the code
        // below. An empty text removes the image of that role.
        const std::string role = name == "SetBackgroundImage" ? "bg-image" : "bg-image-hover";
        return text([this, role](Text value) {
            if (value.empty())
                RemoveImage(role);
            else
                SetImagePath(role, value, true);
            repaint();
        });
    }
    if (name == "SetBackgroundAndHoverImages")
        return text([this](Text value) {
            if (!value.empty())
            {
                SetBackgroundImages(value);
                return;
            }
            RemoveImage("bg-image");
            RemoveImage("bg-image-hover");
        });
    if (name == "UpdateOnColorChanged")
        return none([this] { UpdateOnColorChanged(); });
    if (name == "SetText")
        return text([this](Text value) { SetText(value); });
    if (name == "SetTextUpperCase")
        return text([this](Text value) {
            std::string upper = value;
            // Changes only the bytes a to z, so multi-byte UTF-8 characters pass through
            // unaltered.
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            SetText(upper);
        });
    if (name == "SetTextColor")
        return text([this](Text value) {
            SetTextColour(AColour::FromHexString(value));
            RepaintPaintingBounds();
        });
    if (name == "SetTextDisableColor")
        return text([this](Text value) {
            GetDisableDrawable().SetTextColour(AColour::FromHexString(value));
            RepaintPaintingBounds();
        });
    if (name == "SetBackgroundColor")
        return text([this](Text value) {
            SetBgColour(AColour::FromHexString(value));
            RepaintPaintingBounds();
        });
    if (name == "SetBorderColor")
        return text([this](Text value) {
            SetBorderColour(AColour::FromHexString(value));
            RepaintPaintingBounds();
        });
    if (name == "DisplayBorder")
        return number([this](int32_t value) {
            SetBorder(value > 0);
            RepaintPaintingBounds();
        });
    if (name == "SetForegroundColor")
        return text([this](Text value) {
            Foreground().SetColour(AColour::FromHexString(value));
            RepaintPaintingBounds();
        });
    // The text is ignored; the parameter only gives the slot the signature of a text signal. The
    // Void forms below do the same without an argument.
    if (name == "OpenComponent")
        return text([this](Text) { Show(); });
    if (name == "CloseComponent")
        return text([this](Text) { Hide(); });
    if (name == "OpenComponentVoid")
        return none([this] { Show(); });
    if (name == "CloseComponentVoid")
        return none([this] { Hide(); });
    // Turns the current visibility into the 1 or 0 that CloseOrOpen would receive, so both slots
    // share HideIfPositive.
    if (name == "OpenOrCloseVoid")
        return none([this] { HideIfPositive(isVisible() ? 1 : 0); });
    if (name == "OpenOrClose")
        return number([this](int32_t value) { ShowIfPositive(value); });
    if (name == "CloseOrOpen")
        return number([this](int32_t value) { HideIfPositive(value); });
    if (name == "SetHeight")
        return number([this](int32_t value) { SetHeight(value); });
    if (name == "SetWidth")
        return number([this](int32_t value) { SetWidth(value); });
    if (name == "SimulateMouseClick")
        return none([this] {
            const juce::MouseEvent e = MakeSyntheticMouseEvent();
            const juce::Component::SafePointer<SmartComponent> self(this);
            mouseDown(e);
            // The press may have deleted the component; the release is then skipped. Both handlers
            // get the same event, built before the press.
            if (self != nullptr)
                mouseUp(e);
        });
    if (name == "SimulateMouseDown")
        return none([this] { mouseDown(MakeSyntheticMouseEvent()); });
    if (name == "SimulateMouseUp")
        return none([this] { mouseUp(MakeSyntheticMouseEvent()); });
    if (name == "SimulateMouseHover")
        return number([this, repaintOnHoverChange](int32_t value) {
            const juce::Component::SafePointer<SmartComponent> self(this);
            if (value > 0)
                mouseEnter(MakeSyntheticMouseEvent());
            else
                mouseExit(MakeSyntheticMouseEvent());
            if (self == nullptr)
                return;
            // Set after the enter or exit handler, which therefore still runs under the previous
            // forced state, and only if that handler left the component alive.
            SetForcedHover(value > 0);
            repaintOnHoverChange();
        });
    if (name == "SetEnabled")
        return number([this](int32_t value) { setEnabled(value > 0); });
    // The inverse of SetEnabled: zero and negative values enable the component.
    if (name == "SetDisabled")
        return number([this](int32_t value) { setEnabled(value <= 0); });
    if (name == "SetEnabledVoid")
        return none([this] { setEnabled(true); });
    if (name == "SetDisabledVoid")
        return none([this] { setEnabled(false); });
    // Scales an alpha of 0 to 255 to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2.
    if (name == "SetAlpha")
        return number([this](int32_t value) { SetAlpha(static_cast<float>(value) / 255.0f, false); });
    // The first flag is for the component itself, the second for its children. Here 0 lets clicks
    // through both, while the two slots below keep the children clickable whatever the value.
    if (name == "SetInterceptMouseClick")
        return number([this](int32_t value) { setInterceptsMouseClicks(value > 0, value > 0); });
    if (name == "SetInterceptMouseClickAllowClickOnChildren")
        return number([this](int32_t value) { setInterceptsMouseClicks(value > 0, true); });
    if (name == "SetNotInterceptMouseClickAllowClickOnChildren")
        return number([this](int32_t value) { setInterceptsMouseClicks(value == 0, true); });
    if (name == "SetUnderlined")
        return number([this](int32_t value) {
            TextElement().SetUnderline(value > 0);
            RepaintPaintingBounds();
        });
    return false;
}

// Serves the slots that receive the attribute's name with each call, so the lookup happens at call
// time. An unknown or read-only attribute is logged and the value dropped.
void SmartComponent::SetAttributeFromSlot(const std::string& slot, const std::string& attribute,
                                          const AttributeValue& value)
{
    const AttributeDescription* entry = GetAttributeTable().FindAttribute(attribute);
    if (entry == nullptr)
    {
        CLOG("gui", LogLevel::Error, "Slot ", slot, ": attribute '", attribute, "' not found in component ",
             GetNameUtf8());
        return;
    }
    if (entry->IsReadOnly())
    {
        CLOG("gui", LogLevel::Error, "Slot ", slot, ": attribute '", attribute, "' is read only in component ",
             GetNameUtf8());
        return;
    }
    entry->mSetter(*this, value);
}

// Offers two kinds of slot: four general ones that take the attribute's name as first argument,
// and "Set" plus a camel-case name, bound to one attribute when the slot is created.
bool SmartComponent::CreateAttributeSlot(const std::string& name)
{
    using Text = const std::string&;
    if (name == "SetAttributeInt")
    {
        RegisterSlot<void(Text, int32_t)>(name, [this, name](Text attribute, int32_t value) {
            SetAttributeFromSlot(name, attribute, AttributeValue(value));
        });
        return true;
    }
    if (name == "SetAttributeDouble")
    {
        RegisterSlot<void(Text, double)>(name, [this, name](Text attribute, double value) {
            SetAttributeFromSlot(name, attribute, AttributeValue(value));
        });
        return true;
    }
    if (name == "SetAttributeStr")
    {
        RegisterSlot<void(Text, Text)>(name, [this, name](Text attribute, Text value) {
            SetAttributeFromSlot(name, attribute, AttributeValue::RefTo(value));
        });
        return true;
    }
    if (name == "SetAttributeColor")
    {
        RegisterSlot<void(Text, Text)>(name, [this, name](Text attribute, Text value) {
            SetAttributeFromSlot(name, attribute, AttributeValue(AColour::FromHexString(value)));
        });
        return true;
    }
    // At least one character must follow the prefix, so a bare "Set" is refused without a log
    // entry.
    if (name.size() <= 3 || name.compare(0, 3, "Set") != 0)
        return false;

    // "SetBorderWidth" loses its prefix and becomes "border-width", the form the attribute table
    // is searched with.
    const std::string attribute = CamelCaseToAttributeName(std::string_view(name).substr(3));
    const AttributeDescription* entry = GetAttributeTable().FindAttribute(attribute);
    if (entry == nullptr)
    {
        CLOG("gui", LogLevel::Warning, "Slot ", name, ": attribute '", attribute, "' not found in component '",
             GetNameUtf8(), "'");
        return false;
    }
    if (entry->IsReadOnly())
    {
        CLOG("gui", LogLevel::Error, "Slot ", name, ": attribute '", attribute, "' is read only in component '",
             GetNameUtf8(), "'");
        return false;
    }
    // The attribute's type fixes the signature of the slot. The bodies keep the entry pointer
    // instead of searching again, so the table's entry must stay in place as long as the slot can
    // be called.
    switch (entry->mType)
    {
    case AttributeType::Double:
        RegisterSlot<void(double)>(name, [this, entry](double value) { entry->mSetter(*this, AttributeValue(value)); });
        break;
    case AttributeType::String:
        RegisterSlot<void(Text)>(name,
                                 [this, entry](Text value) { entry->mSetter(*this, AttributeValue::RefTo(value)); });
        break;
    case AttributeType::Colour:
        RegisterSlot<void(Text)>(
            name, [this, entry](Text value) { entry->mSetter(*this, AttributeValue(AColour::FromHexString(value))); });
        break;
    // Every type not listed above is set through an int32_t.
    default:
        RegisterSlot<void(int32_t)>(name,
                                    [this, entry](int32_t value) { entry->mSetter(*this, AttributeValue(value)); });
        break;
    }
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
