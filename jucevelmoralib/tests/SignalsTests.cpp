/*
 * Checks that signals registered by name can be looked up, made on demand, connected to slots by
 * name and cut again, and that refused requests are logged and connect nothing. A lookup goes to
 * the registry first and to the CreateSignal hook when the name is unknown; SignalConnector then
 * joins a source's signal to a target's slot, and the source keeps the record that GetConnections
 * returns. Widgets write the calls their slots receive into a vector owned by the test, so it must
 * be declared before them. Tests raise the signals directly and compare that vector with the
 * expected text.
 */
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::ConnectionKey;
using JuceVelmoraLib::DeclarativeUI::Signal;
using JuceVelmoraLib::DeclarativeUI::SignalConnector;
using JuceVelmoraLib::DeclarativeUI::Signals;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SignalType;
using JuceVelmoraLib::DeclarativeUI::Slots;

// One category and its level per line. The registry messages whose category is checked below all
// come under "internal".
constexpr const char* kLogConf = "internal debug\ndescription debug\n";

// A component with an int signal "Changed", a double signal "Moved", an int slot "Set" and a double slot
// "SetValue" that record what they receive; "Lazy" is offered through the hook, "Liar" accepted without being
// registered.
class Widget : public Signals, public Slots
{
public:
    // The vector is held by reference and must outlive the widget. The registry receives the
    // addresses of the member signals, so those entries are good only as long as this object
    // exists.
    explicit Widget(std::vector<std::string>& calls, std::string name = "w") : mCalls(calls), mName(std::move(name))
    {
        RegisterSignal("Changed", &mChanged);
        RegisterSignal("Moved", &mMoved);
        RegisterSlot<void(int32_t)>("Set",
                                    [this](int32_t v) { mCalls.push_back(mName + ".Set " + std::to_string(v)); });
        // std::to_string prints a double with six decimals, so 0.5 would be recorded as
        // "w.SetValue 0.500000".
        RegisterSlot<void(double)>("SetValue",
                                   [this](double v) { mCalls.push_back(mName + ".SetValue " + std::to_string(v)); });
    }
    // Must run here: the member signals are destroyed after this body but before the Signals base,
    // so cutting connections in the base destructor would come after the signals are gone.
    ~Widget() override { DisconnectAll(); }

    bool CreateSignal(const std::string& name) override
    {
        // Noted before the name is judged, so a test can count how often the hook was asked,
        // whatever it answered.
        mAsked.push_back(name);
        if (name == "Lazy")
        {
            // Returning true is not enough for a lookup to succeed; the hook must also have
            // registered the name. "Liar" below takes the other path, true without a registration,
            // which the lookup reports as an error.
            RegisterSignal("Lazy", &mLazy);
            return true;
        }
        return name == "Liar";
    }

    Signal<void(int32_t)> mChanged;
    Signal<void(double)> mMoved;
    Signal<void()> mLazy;
    std::vector<std::string> mAsked;

private:
    std::vector<std::string>& mCalls;
    std::string mName;
};

TEST(SignalsTests, RegisteredSignalIsFoundWithItsTypeAndObject)
{
    std::vector<std::string> calls;
    Widget widget(calls);
    SignalSlotEntry entry;
    ASSERT_TRUE(widget.GetSignal("Moved", entry));
    EXPECT_EQ(entry.mName, "Moved");
    EXPECT_EQ(entry.mType, SignalType::e_void_double);
    EXPECT_EQ(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(double)>(entry), &widget.mMoved);
    // Asking with a signature other than the stored one gives null, not a wrongly typed pointer.
    // ObjectOf below relies on this to try one signature after the other.
    EXPECT_EQ(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry), nullptr);

    // A signal and a slot may share a name: each registry finds its own.
    widget.RegisterSignal("Set", &widget.mLazy);
    SignalSlotEntry slot;
    ASSERT_TRUE(widget.GetSignal("Set", entry));
    ASSERT_TRUE(widget.GetSlot("Set", slot));
    // The same entry held "Moved" with e_void_double before; a successful lookup overwrites it,
    // here with the void() signal mLazy.
    EXPECT_EQ(entry.mType, SignalType::e_void_void);
    EXPECT_EQ(slot.mType, SignalType::e_void_int);
}

TEST(SignalsTests, SecondRegistrationIsLoggedAndKeepsTheFirst)
{
    testkit::LogCapture log(kLogConf);
    std::vector<std::string> calls;
    Widget widget(calls);
    Signal<void(int32_t)> other;
    // Same name and same signature as the signal from the constructor, so only the address
    // compared at the end can tell which of the two was kept.
    widget.RegisterSignal("Changed", &other);

    const auto warnings = log.Starting("[RegisterSignal] signal is registered for the second time : ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "[RegisterSignal] signal is registered for the second time : Changed");
    EXPECT_EQ(warnings[0].category, "internal");
    EXPECT_EQ(warnings[0].level, "warning");
    SignalSlotEntry entry;
    ASSERT_TRUE(widget.GetSignal("Changed", entry));
    EXPECT_EQ(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry), &widget.mChanged);
}

// The object an int or double entry points at.
const void* ObjectOf(const SignalSlotEntry& entry)
{
    // At most one of the two signatures matches. For an entry of any other signature both lookups
    // miss and the result is null.
    if (const void* object = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry))
        return object;
    return JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(double)>(entry);
}

// A hook's make, by what the registry and the hook's pointer already hold: "Made" was made before (into the
// pointer, connected to b's slot and directly) when held is set; "Changed" and "Moved" are other objects.
TEST(SignalsTests, MakeSignalCreatesReusesOrLeavesTheEntryOfItsName)
{
    struct Case
    {
        const char* what;
        const char* name;
        // Whether a signal "Made" already sits in the registry and in the pointer when the call
        // under test runs.
        bool held;
        bool result;
        size_t warnings;
        // What is recorded when mChanged is raised with 1 and then the signal in the pointer, if
        // there is one, with 2.
        std::vector<std::string> calls;
    };
    // In the second row the make succeeds and keeps the object but drops its connections, so
    // raising it with 2 reaches nobody. In the fourth the make is refused, the pointer still holds
    // the connected "Made" signal, and 2 arrives both at b's slot and at the direct listener.
    const Case cases[] = {
        {"first make", "Made", false, true, 0, {"b.Set 1"}},
        {"made again: same object, no connection left", "Made", true, true, 0, {"b.Set 1"}},
        {"another object's name", "Changed", false, false, 1, {"b.Set 1"}},
        {"another object's name, pointer held", "Changed", true, false, 1, {"b.Set 1", "b.Set 2", "direct"}},
        {"another signature's name", "Moved", false, false, 1, {"b.Set 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log(kLogConf);
        std::vector<std::string> calls;
        Widget a(calls, "a");
        Widget b(calls, "b");
        SignalConnector connector(a, b);
        // An unrelated connection on the same source. It puts "b.Set 1" in every row, which shows
        // that making a signal leaves other signals' connections alone.
        ASSERT_TRUE(connector.Connect("Changed", "Set"));
        std::unique_ptr<Signal<void(int32_t)>> made;
        SignalSlotEntry copied;
        if (c.held)
        {
            ASSERT_TRUE(a.MakeSignal("Made", made));
            ASSERT_TRUE(connector.Connect("Made", "Set"));
            // Connected on the signal itself, past the connector, so GetConnections has no record
            // of it. A second make has to drop this listener as well.
            made->connect([&](int32_t) { calls.push_back("direct"); });
            ASSERT_TRUE(a.GetSignal("Made", copied));
        }
        // Null unless the row is held.
        const Signal<void(int32_t)>* before = made.get();
        // The objects a refused make must leave registered. The null for "Made" is not consulted,
        // since the rows with that name all succeed.
        const std::map<std::string, const void*> owners = {
            {"Made", nullptr}, {"Changed", &a.mChanged}, {"Moved", &a.mMoved}};

        EXPECT_EQ(a.MakeSignal(c.name, made), c.result);

        EXPECT_EQ(log.Starting("[RegisterSignal] signal is registered for the second time : ").size(), c.warnings);
        // Only a first make may change the pointer. A refused make leaves it as it was: null when
        // nothing was held, the earlier object otherwise.
        if (c.held || !c.result)
        {
            EXPECT_EQ(made.get(), before);
        }
        SignalSlotEntry entry;
        ASSERT_TRUE(a.GetSignal(c.name, entry));
        // After a successful make the registry and the pointer must name the same object; after a
        // refusal the name still belongs to the widget's own member.
        EXPECT_EQ(ObjectOf(entry), c.result ? made.get() : owners.at(c.name));
        // Whoever copied the entry before still reaches a live object.
        if (c.held)
        {
            EXPECT_EQ(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(copied), made.get());
        }

        a.mChanged(1);
        if (made != nullptr)
            (*made)(2);
        EXPECT_EQ(calls, c.calls);
        size_t recorded = 0;
        // Counted by signal name because the "Changed" connection is recorded too. The record of
        // "Made" survives only in the held row whose make was refused.
        for (const auto& [key, connection] : a.GetConnections())
            recorded += key.mSignalName == "Made" ? 1 : 0;
        EXPECT_EQ(recorded, c.held && !c.result ? 1u : 0u);

        // A made signal connects as new.
        if (c.result)
        {
            // Connect refuses a pair that is already recorded, so its success in the held row also
            // proves that the old record is gone. The call with 3 must then arrive exactly once.
            calls.clear();
            EXPECT_TRUE(connector.Connect(c.name, "Set"));
            (*made)(3);
            EXPECT_EQ(calls, (std::vector<std::string> {"b.Set 3"}));
        }
    }
}

TEST(SignalsTests, HookCreatesAnUnknownSignalOnceAndFailuresLeaveTheEntry)
{
    testkit::LogCapture log(kLogConf);
    std::vector<std::string> calls;
    Widget widget(calls);
    SignalSlotEntry entry;
    EXPECT_TRUE(widget.GetSignal("Lazy", entry));
    EXPECT_TRUE(widget.GetSignal("Lazy", entry));
    // One question for two lookups: the first made the hook register the signal, the second found
    // it in the registry.
    EXPECT_EQ(widget.mAsked, (std::vector<std::string> {"Lazy"}));

    struct Case
    {
        const char* name;
        const char* level;
        const char* message;
    };
    const Case cases[] = {
        {"Missing", "warning", "this signal has not been created: Missing"},
        {"Liar", "error", "SHOULD NEVER HAPPEN - this signal is not registered: Liar"},
        // Nothing is trimmed or folded.
        {"changed", "warning", "this signal has not been created: changed"},
        {"Changed ", "warning", "this signal has not been created: Changed "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capture and the widget are shared by all rows, so lines from the row before have to
        // go before counting.
        log.Clear();
        SignalSlotEntry kept;
        // A marker that must survive: a failed lookup does not write to the caller's entry.
        kept.mName = "kept";
        EXPECT_FALSE(widget.GetSignal(c.name, kept));
        EXPECT_EQ(kept.mName, "kept");
        const auto lines = log.Containing(c.message);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "internal");
        EXPECT_EQ(lines[0].level, c.level);
        // rfind with position 0 is a prefix test. The source location comes first, which is why
        // the message itself is searched for anywhere in the line.
        EXPECT_EQ(lines[0].message.rfind("Signals.cpp:", 0), 0u);
    }
}

TEST(SignalsTests, DirectConnectionCallsTheSlotAndIsMadeOncePerPair)
{
    testkit::LogCapture log(kLogConf);
    std::vector<std::string> calls;
    Widget a(calls, "a");
    Widget b(calls, "b");
    SignalConnector connector(a, b);

    EXPECT_TRUE(connector.Connect("Changed", "Set"));
    EXPECT_FALSE(connector.Connect("Changed", "Set"));
    // The adapter text is not part of the pair.
    EXPECT_FALSE(connector.Connect("Changed", "Set($1)"));
    // Two refusals, two lines: the repeated "Set" and "Set($1)", which counts as the same pair.
    EXPECT_EQ(log.Starting("[SignalConnector::Connect] connection already exists Changed").size(), 2u);
    // A second connection behind the refusals would show up here as a second "b.Set 4".
    a.mChanged(4);
    EXPECT_EQ(calls, (std::vector<std::string> {"b.Set 4"}));

    // The key is the source, the signal name, the target and the slot name without its argument
    // text.
    const ConnectionKey key {&a, "Changed", &b, "Set"};
    ASSERT_EQ(a.GetConnections().size(), 1u);
    EXPECT_EQ(a.GetConnections().count(key), 1u);

    // Cut with any argument list, then made again.
    EXPECT_TRUE(connector.Disconnect("Changed", "Set(7)"));
    EXPECT_TRUE(a.GetConnections().empty());
    a.mChanged(5);
    // Still only the 4 from before; the 5 reached nobody once the pair was cut.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(connector.Disconnect("Changed", "Set"));
    EXPECT_EQ(log.Starting("[SignalConnector::Disconnect] connection does not exist Changed").size(), 1u);
    EXPECT_TRUE(connector.Connect("Changed", "Set"));
    a.mChanged(6);
    EXPECT_EQ(calls.back(), "b.Set 6");
}

TEST(SignalsTests, PairsAreIndependentAndCalledInConnectionOrder)
{
    std::vector<std::string> calls;
    Widget a(calls, "a");
    Widget b(calls, "b");
    Widget c(calls, "c");
    // c is connected first although it is built last, so the expected order c, b, a can only come
    // from the order of connecting. The connectors are temporaries; the connections outlive them.
    EXPECT_TRUE(SignalConnector(a, c).Connect("Changed", "Set"));
    EXPECT_TRUE(SignalConnector(a, b).Connect("Changed", "Set"));
    // A component may feed its own slot; the same signal name on another source is another pair.
    EXPECT_TRUE(SignalConnector(a, a).Connect("Changed", "Set"));
    EXPECT_TRUE(SignalConnector(b, c).Connect("Changed", "Set"));

    a.mChanged(1);
    EXPECT_EQ(calls, (std::vector<std::string> {"c.Set 1", "b.Set 1", "a.Set 1"}));
    calls.clear();
    // Cuts one pair out of four. The 2 from a still reaches c and a in their old order, and the 3
    // from b still reaches c.
    EXPECT_TRUE(SignalConnector(a, b).Disconnect("Changed", "Set"));
    a.mChanged(2);
    b.mChanged(3);
    EXPECT_EQ(calls, (std::vector<std::string> {"c.Set 2", "a.Set 2", "c.Set 3"}));
}

TEST(SignalsTests, DirectConnectionFailuresAreLoggedAndConnectNothing)
{
    struct Case
    {
        const char* signal;
        const char* slot;
        // Each of these texts must be logged exactly once; a missing name is reported by the
        // registry and again by the connector.
        std::vector<const char*> messages;
    };
    // Whether a slot text has arguments is decided by its last character. "Set 1)" ends in ")"
    // without a "(" and is malformed, while "Set) " ends in a space and is looked up whole, hence
    // the two spaces in its message.
    const Case cases[] = {
        {"Changed", "SetValue", {"The signal type e_void_int is not compatible with the slot type e_void_double"}},
        {"Gone", "Set", {"this signal has not been created: Gone", "The signal Gone does not exist in this component"}},
        {"Changed", "Gone", {"this slot has not been created: Gone", "The slot Gone does not exist in this component"}},
        // "(" without the final ")" is a bare name.
        {"Changed", "Set(1", {"The slot Set(1 does not exist in this component"}},
        {"Changed", "Set 1)", {" Bad slot name 'Set 1)' : Missing parenthesis."}},
        {"Changed", "Set) ", {"The slot Set)  does not exist in this component"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.signal) + " -> " + c.slot);
        testkit::LogCapture log(kLogConf);
        std::vector<std::string> calls;
        Widget a(calls, "a");
        Widget b(calls, "b");
        EXPECT_FALSE(SignalConnector(a, b).Connect(c.signal, c.slot));
        for (const char* message : c.messages)
            EXPECT_EQ(log.Containing(message).size(), 1u) << message;
        EXPECT_TRUE(a.GetConnections().empty());
        // The signal still works after the refusal; raising it shows that no half-made connection
        // was left behind.
        a.mChanged(1);
        EXPECT_TRUE(calls.empty());
    }
}

TEST(SignalsTests, DestroyedSlotOwnerIsNeverCalled)
{
    std::vector<std::string> calls;
    Widget source(calls, "source");
    auto target = std::make_unique<Widget>(calls, "target");
    auto other = std::make_unique<Widget>(calls, "other");
    ASSERT_TRUE(SignalConnector(source, *target).Connect("Changed", "Set"));
    // A connection with argument text, next to the direct one, so both kinds are tried after their
    // target is gone.
    ASSERT_TRUE(SignalConnector(source, *target).Connect("Moved", "SetValue(0.5)"));
    ASSERT_TRUE(SignalConnector(source, *other).Connect("Changed", "Set"));

    // Raising both signals now would run lambdas of a destroyed widget if the connections were
    // still live. Only the entry for "other" may be recorded.
    target.reset();
    source.mChanged(1);
    source.mMoved(2.0);
    EXPECT_EQ(calls, (std::vector<std::string> {"other.Set 1"}));
    // The signal side keeps its entries and still answers for them.
    EXPECT_EQ(source.GetConnections().size(), 3u);

    // The other order: slots that outlive their signal owner.
    auto early = std::make_unique<Widget>(calls, "early");
    ASSERT_TRUE(SignalConnector(*early, *other).Connect("Changed", "Set"));
    early.reset();
    // The source is destroyed last, at the end of the test, and calls DisconnectAll when both of
    // its targets are already gone.
    other.reset();
}

TEST(SignalsTests, RegistryWithoutSignalObjectOrCallableIsRefused)
{
    testkit::LogCapture log(kLogConf);
    std::vector<std::string> calls;
    Widget a(calls, "a");
    Widget b(calls, "b");
    // The signature must be written out, as nullptr gives nothing to deduce it from. The name is
    // registered, so the refusal has to come from Connect and not from the lookup.
    a.RegisterSignal<void(int32_t)>("Null", nullptr);
    b.RegisterSlot<void(int32_t)>("Empty", std::function<void(int32_t)> {});

    EXPECT_FALSE(SignalConnector(a, b).Connect("Null", "Set"));
    EXPECT_EQ(log.Starting("[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ").size(), 1u);
    EXPECT_TRUE(a.GetConnections().empty());
    EXPECT_FALSE(SignalConnector(a, b).Connect("Changed", "Empty"));
    // The argument text takes the other way of connecting, from a void() signal made by the hook,
    // and meets the same refusal. Together with the direct attempt this makes two log lines.
    EXPECT_FALSE(SignalConnector(a, b).Connect("Lazy", "Empty(1)"));
    EXPECT_EQ(log.Starting("[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ").size(), 2u);
    EXPECT_TRUE(a.GetConnections().empty());
}

TEST(SignalsTests, UnknownSignalTypeIsRefused)
{
    testkit::LogCapture log(kLogConf);
    bool called = false;
    // The assignment's value, true, is the operation's result, so a true from CallWithSignature
    // means the operation ran. std::type_identity carries the signature as a type without needing
    // a value of it.
    const auto operation = [&]<typename Signature>(std::type_identity<Signature>) { return called = true; };
    // e_void_bytes is a named type, yet it is refused just like the value -1.
    EXPECT_FALSE(SignalConnector::CallWithSignature(SignalType::e_void_bytes, operation));
    EXPECT_FALSE(SignalConnector::CallWithSignature(static_cast<SignalType>(-1), operation));
    // Must be checked before the last call, which is accepted and sets the flag.
    EXPECT_FALSE(called);
    EXPECT_EQ(log.Containing("This signal type does not exist").size(), 2u);
    EXPECT_TRUE(SignalConnector::CallWithSignature(SignalType::e_void_string_double, operation));
}
} // namespace
