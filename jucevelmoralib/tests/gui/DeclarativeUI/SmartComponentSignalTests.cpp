/*
 * Checks the named signals and slots through which a SmartComponent can be connected and driven
 * without calling its methods directly. Lookups go through GetSignal and GetSlot, which fill a
 * type-erased entry that must then be opened with the exact signature. SignalJournal connects to
 * signals and records emissions in order, while CallSlot fetches a slot and invokes it. The tests
 * then compare the journal, the component's state and the captured log. The last test adds a
 * delegate that supplies its own signals and slots, and it must stay alive while the component
 * uses it.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::DeclarativeUI::CamelCaseToAttributeName;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::IRegisterSignalSlotListener;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// Connects to built-in signals by name and records their emissions as "<name>" or "<name>(<value>)".
class SignalJournal
{
public:
    // Keeps a reference, so the component has to outlive the journal; the tests declare it first.
    explicit SignalJournal(SmartComponent& component) : mComponent(component) {}

    // Tries the three signatures in turn, relying on GetSignalObject to give null for a mismatch.
    // A failed assertion leaves only this function, so the calling test runs on with the signal
    // unwatched.
    void Watch(const std::string& name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(mComponent.GetSignal(name, entry)) << name;
        // The handler captures the name by value, since the parameter is gone by the time the
        // signal fires, and the journal by pointer, which is why the connections are cut in the
        // destructor.
        if (auto* signal = GetSignalObject<void()>(entry))
            mConnections.push_back(signal->connect([this, name] { mLines.push_back(name); }));
        else if (auto* withInt = GetSignalObject<void(int32_t)>(entry))
            mConnections.push_back(
                withInt->connect([this, name](int32_t v) { mLines.push_back(name + "(" + std::to_string(v) + ")"); }));
        else if (auto* withText = GetSignalObject<void(const std::string&)>(entry))
            mConnections.push_back(
                withText->connect([this, name](const std::string& v) { mLines.push_back(name + "(" + v + ")"); }));
        else
            FAIL() << name << " has another signature";
    }

    ~SignalJournal()
    {
        // The component lives longer than the journal, and an emission after this point would
        // otherwise run a handler that points to a destroyed object.
        for (auto& connection : mConnections)
            connection.disconnect();
    }

    std::vector<std::string> mLines;

private:
    SmartComponent& mComponent;
    std::vector<boost::signals2::connection> mConnections;
};

// The signature is spelled out by the caller and has to match the registered one exactly. False
// means that the name gave no slot or that the slot has another signature. True means only that
// the slot was called, not that it changed anything: setting an unknown attribute through
// SetAttributeInt also returns true.
template <class Signature, class... Args>
bool CallSlot(SmartComponent& component, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    if (!component.GetSlot(name, entry))
        return false;
    const std::function<Signature>* callable = entry.GetSlotCallable<Signature>();
    if (callable == nullptr)
        return false;
    (*callable)(std::forward<Args>(args)...);
    return true;
}

using Text = const std::string&;
} // namespace

TEST(SmartComponentSignals, MouseAndVisibilitySignalsAreEmittedOnlyOnceCreated)
{
    SmartComponent component("Knob");
    component.setBounds(0, 0, 50, 50);
    SignalJournal journal(component);
    for (const char* name :
         {"MouseDown", "MouseDownVoid", "MouseClick", "MouseUpVoid", "MouseHover", "VisibilityChanged", "IsVisible",
          "IsNotVisible", "SwitchToVisible", "SwitchToNotVisible", "ComponentDraggedY"})
        journal.Watch(name);
    // Asked again, the registry holds the signal: the same object is used.
    SignalSlotEntry first;
    SignalSlotEntry second;
    ASSERT_TRUE(component.GetSignal("MouseClick", first));
    ASSERT_TRUE(component.GetSignal("MouseClick", second));
    EXPECT_EQ(GetSignalObject<void(int32_t)>(first), GetSignalObject<void(int32_t)>(second));
    // Creating a signal that already exists succeeds without replacing it. A new object here would
    // cut off the handlers connected earlier, so the pointers are compared again afterwards.
    EXPECT_TRUE(component.CreateSignal("MouseClick"));
    ASSERT_TRUE(component.GetSignal("MouseClick", second));
    EXPECT_EQ(GetSignalObject<void(int32_t)>(first), GetSignalObject<void(int32_t)>(second));

    gui::MouseEnter(component, {1, 1});
    gui::Click(component, {1, 2});
    gui::MouseExit(component, {1, 1});
    // One click emits MouseClick twice, with 1 on the press and 0 on the release, and the second
    // comes after MouseUpVoid. MouseHover uses the same 1 and 0 for entering and leaving.
    EXPECT_EQ(journal.mLines,
              (std::vector<std::string> {"MouseHover(1)", "MouseDown(Knob)", "MouseDownVoid", "MouseClick(1)",
                                         "MouseUpVoid", "MouseClick(0)", "MouseHover(0)"}));

    journal.mLines.clear();
    component.setVisible(true);
    // The repeated request changes nothing, so it adds "VisibilityChanged(1)" and "IsVisible" but
    // no second "SwitchToVisible". The Switch signals mark a real transition, the others each
    // request.
    component.setVisible(true);
    component.setVisible(false);
    EXPECT_EQ(journal.mLines,
              (std::vector<std::string> {"VisibilityChanged(1)", "IsVisible", "SwitchToVisible", "VisibilityChanged(1)",
                                         "IsVisible", "VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible"}));

    // A refusal keeps the component hidden; the signals still report the request.
    class Refuser : public JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
    public:
        Refuser() : ISmartComponentListener("refuser") {}
        // Returning false vetoes the change, whichever direction was requested.
        bool onVisibilityChangeRequested(SmartComponent*, bool) override { return false; }
    };
    Refuser refuser;
    component.AddListener(&refuser);
    journal.mLines.clear();
    component.setVisible(true);
    EXPECT_FALSE(component.isVisible());
    // The transition signal is sent too, although the component stayed hidden, so a handler that
    // needs the real state has to ask isVisible.
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"VisibilityChanged(1)", "IsVisible", "SwitchToVisible"}));
}

TEST(SmartComponentSignals, LayoutAndEnablementSignalsFireOnEveryChange)
{
    SmartComponent component("c");
    SignalJournal journal(component);
    journal.Watch("HeightChanged");
    journal.Watch("WidthChanged");
    journal.Watch("EnablementChanged");
    component.setSize(30, 20);
    // Nothing was resized here, yet the layout emits height and width again with the same values.
    // Handlers must therefore tolerate repeated sizes.
    component.LayoutChildren();
    component.setEnabled(false);
    EXPECT_EQ(journal.mLines, (std::vector<std::string> {"HeightChanged(20)", "WidthChanged(30)", "HeightChanged(20)",
                                                         "WidthChanged(30)", "EnablementChanged(0)"}));
    SignalSlotEntry unknown;
    // An unknown name gives false instead of creating a signal on demand.
    EXPECT_FALSE(component.GetSignal("NoSuchSignal", unknown));
}

TEST(SmartComponentSlots, BuiltInSlotsDriveVisibilitySizeEnablementAndSimulatedInput)
{
    SmartComponent component("c");
    component.setBounds(0, 0, 40, 40);
    EXPECT_TRUE(CallSlot<void()>(component, "OpenComponentVoid"));
    EXPECT_TRUE(component.isVisible());
    // The text argument only satisfies the slot's signature; its content has no effect on the
    // closing.
    EXPECT_TRUE(CallSlot<void(Text)>(component, "CloseComponent", std::string("ignored")));
    EXPECT_FALSE(component.isVisible());
    EXPECT_TRUE(CallSlot<void()>(component, "OpenOrCloseVoid"));
    EXPECT_TRUE(component.isVisible());
    // The same argument has opposite effects in the two slots: 1 hides the component through
    // CloseOrOpen and shows it through OpenOrClose below.
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "CloseOrOpen", 1));
    EXPECT_FALSE(component.isVisible());
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "OpenOrClose", 1));
    EXPECT_TRUE(component.isVisible());

    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetWidth", 70));
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetHeight", 15));
    // Each slot changes one dimension and keeps the other, so 40 by 40 becomes 70 by 15 at the
    // same position.
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(0, 0, 70, 15));

    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetDisabled", 1));
    EXPECT_FALSE(component.isEnabled());
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetDisabled", 0));
    EXPECT_TRUE(component.isEnabled());
    // The form without an argument disables outright, as "SetDisabled" does with 1.
    EXPECT_TRUE(CallSlot<void()>(component, "SetDisabledVoid"));
    EXPECT_FALSE(component.isEnabled());
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetEnabled", 1));
    EXPECT_TRUE(component.isEnabled());

    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetAlpha", 128));
    // The slot takes 0 to 255 while the component reports a fraction: 128 becomes about 0.502 and
    // is scaled back and rounded, which avoids comparing floating-point values exactly.
    EXPECT_EQ(juce::roundToInt(component.getAlpha() * 255.0f), 128);

    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetNotInterceptMouseClickAllowClickOnChildren", 1));
    // Both start at the opposite of the expected value, so the checks pass only if the query wrote
    // to them.
    bool self = true;
    bool children = false;
    component.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    // Created only now, so the journal holds nothing from the slot calls above.
    SignalJournal journal(component);
    journal.Watch("MouseClick");
    journal.Watch("MouseHover");
    EXPECT_TRUE(CallSlot<void()>(component, "SimulateMouseClick"));
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SimulateMouseHover", 1));
    EXPECT_TRUE(component.IsHovered());
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SimulateMouseHover", 0));
    EXPECT_FALSE(component.IsHovered());
    // The simulated click emits the same pair of 1 and 0 as a real one, and it does so without any
    // hover signal.
    EXPECT_EQ(journal.mLines,
              (std::vector<std::string> {"MouseClick(1)", "MouseClick(0)", "MouseHover(1)", "MouseHover(0)"}));

    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "TooltipDisplayOnlyParamName", 1));
    EXPECT_TRUE(component.mTooltipOnlyParamName);
    // No effects: no effect slots.
    EXPECT_FALSE(CallSlot<void(int32_t)>(component, "ActivateComponentFX_1", 1));
}

TEST(SmartComponentSlots, CamelCaseNamesMapToAttributeNames)
{
    // A run of capitals counts as one word up to the last capital before a small letter, so
    // "URLPath" splits into "url" and "path" rather than into single letters. A lone trailing
    // capital, as in "BgImageMarginX", forms its own word.
    const std::pair<const char*, const char*> cases[] = {
        {"BgImage", "bg-image"},
        {"TextDisableColor", "text-disable-color"},
        {"URLPath", "url-path"},
        {"X", "x"},
        {"BgImageMarginX", "bg-image-margin-x"},
        {"Title", "title"},
        {"TooltipDelayMs", "tooltip-delay-ms"},
        {"lower", "lower"},
    };
    for (const auto& [camel, attribute] : cases)
        EXPECT_EQ(CamelCaseToAttributeName(camel), attribute) << camel;
}

TEST(SmartComponentSlots, AttributeSlotsSetByNameAndLogRefusalsWithoutChangingAnything)
{
    testkit::LogCapture log("gui warning\n");
    SmartComponent component("Knob");
    component.setBounds(1, 2, 30, 40);

    // The slot is derived from its name: without "Set", "BgImageMarginX" becomes the attribute
    // "bg-image-margin-x". The value arrives as a double and is stored as a float; 2.5 is exact in
    // both, so plain equality works.
    EXPECT_TRUE(CallSlot<void(double)>(component, "SetBgImageMarginX", 2.5));
    EXPECT_EQ(component.mBackgroundImageMarginX, 2.5f);
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetX", 9));
    EXPECT_EQ(component.getX(), 9);
    EXPECT_TRUE(CallSlot<void(Text)>(component, "SetTitle", std::string("Renamed")));
    EXPECT_EQ(component.GetNameUtf8(), "Renamed");
    // The attribute is the reverse of visibility, so 1 hides the component.
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetHide", 1));
    EXPECT_FALSE(component.isVisible());

    // The generic slots take the attribute name as an argument, already in its lower-case form,
    // instead of deriving it from the slot's name.
    EXPECT_TRUE(CallSlot<void(Text, int32_t)>(component, "SetAttributeInt", std::string("y"), 12));
    EXPECT_EQ(component.getY(), 12);
    EXPECT_TRUE(CallSlot<void(Text, int32_t)>(component, "SetAttributeInt", std::string("hide"), 0));
    EXPECT_TRUE(component.isVisible());
    // A fraction of 0.5 does not count as a request to hide, although it is not zero.
    EXPECT_TRUE(CallSlot<void(Text, double)>(component, "SetAttributeDouble", std::string("hide"), 0.5));
    EXPECT_TRUE(component.isVisible());
    EXPECT_TRUE(CallSlot<void(Text, Text)>(component, "SetAttributeStr", std::string("tooltip"), std::string("tip")));
    EXPECT_EQ(component.mTooltipText, "tip");

    // "x" set to a text: logged, x unchanged, nothing thrown.
    EXPECT_NO_THROW(CallSlot<void(Text, Text)>(component, "SetAttributeStr", std::string("x"), std::string("abc")));
    // The value is still the 9 set through "SetX" above, so the failed conversion wrote nothing.
    EXPECT_EQ(component.getX(), 9);
    EXPECT_TRUE(log.Contains("Slot SetAttributeStr: std::string attribute 'abc' can't implicitly convert to int."));

    // The call itself succeeds because the generic slot exists whatever name it is given; the
    // unknown attribute shows up only in the log. The entry says "Renamed" since the title was
    // changed earlier in this test.
    EXPECT_TRUE(CallSlot<void(Text, int32_t)>(component, "SetAttributeInt", std::string("nope"), 1));
    EXPECT_TRUE(log.Contains("Slot SetAttributeInt: attribute 'nope' not found in component Renamed"));

    // Unknown "Set" names and "Set" alone make no slot.
    EXPECT_FALSE(CallSlot<void(int32_t)>(component, "SetNoSuchThing", 1));
    EXPECT_TRUE(log.Contains("Slot SetNoSuchThing: attribute 'no-such-thing' not found in component 'Renamed'"));
    EXPECT_FALSE(CallSlot<void(int32_t)>(component, "Set", 1));
}

TEST(SmartComponentSlots, ADelegateIsAskedForUnknownNamesBeforeTheAttributeSlots)
{
    class Delegate : public IRegisterSignalSlotListener
    {
    public:
        // Returning true promises that the signal is now registered under the requested name;
        // false leaves the name to the component's own handling.
        bool CreateSignal(SmartComponent& c, const std::string& name) override
        {
            if (name != "ParameterValueChanged")
                return false;
            // The component is handed a pointer to the delegate's member, so the delegate must
            // outlive any use of the signal. The slot below depends on it in the same way, through
            // the captured this.
            c.RegisterSignal<void(double)>(name, &mSignal);
            return true;
        }
        bool CreateSlot(SmartComponent& c, const std::string& name) override
        {
            if (name != "SetX")
                return false;
            c.RegisterSlot<void(int32_t)>(name, std::function<void(int32_t)>([this](int32_t v) { mX = v; }));
            return true;
        }
        JuceVelmoraLib::DeclarativeUI::Signal<void(double)> mSignal;
        int mX = 0;
    };
    Delegate delegate;
    SmartComponent component("c");
    component.SetSignalSlotDelegate(&delegate);
    SignalSlotEntry entry;
    EXPECT_TRUE(component.GetSignal("ParameterValueChanged", entry));
    // "SetX" would also work as an attribute slot, as the previous test shows. Here the 5 lands in
    // the delegate and the component's x stays 0, which proves that the delegate is asked first.
    EXPECT_TRUE(CallSlot<void(int32_t)>(component, "SetX", 5));
    EXPECT_EQ(delegate.mX, 5);
    EXPECT_EQ(component.getX(), 0);
    // Detaches the delegate while both objects are still alive, so the component is not left
    // holding a pointer to it.
    component.SetSignalSlotDelegate(nullptr);
}
