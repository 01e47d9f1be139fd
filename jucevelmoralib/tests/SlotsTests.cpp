/*
 * Checks the slot registry on its own, without signals: storing callables by exact name and
 * signature, finding them, and asking the CreateSlot hook for unknown names. Most tests go through
 * Trigger, which looks a void() slot up and calls it, and then compare what the slot bodies
 * recorded. Failures are checked by their log lines and by the caller's entry, which must stay
 * untouched.
 */
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SignalType;
using JuceVelmoraLib::DeclarativeUI::SignalTypeName;
using JuceVelmoraLib::DeclarativeUI::Slots;

// "internal" carries the registry's own messages, "gui" the exceptions thrown by slot bodies; both
// are checked below.
constexpr const char* kLogConf = "internal debug\ngui debug\n";

// Calls the void() slot of that name; false when it is missing or of another signature.
bool Trigger(Slots& slots, const std::string& name)
{
    SignalSlotEntry entry;
    // The lookup may run the CreateSlot hook, so triggering an unknown name can register it.
    if (!slots.GetSlot(name, entry))
        return false;
    const auto* callable = entry.GetSlotCallable<void()>();
    if (callable == nullptr)
        return false;
    (*callable)();
    // Means that the slot was called, not that its body succeeded: an exception from the body is
    // logged and does not arrive here.
    return true;
}

// Offers "Lazy" through the hook; "Liar" is accepted without being registered.
class LazySlots : public Slots
{
public:
    bool CreateSlot(const std::string& name) override
    {
        // Recorded for each question, so the tests can tell a slot found in the registry from one
        // the hook was asked for.
        mAsked.push_back(name);
        if (name == "Lazy")
        {
            // The registration is what lets the lookup succeed after the hook returns; true alone,
            // as for "Liar", ends in an error.
            RegisterSlot<void()>("Lazy", [this] { ++mLazyCalls; });
            return true;
        }
        return name == "Liar";
    }

    std::vector<std::string> mAsked;
    int mLazyCalls = 0;
};

TEST(SlotsTests, RegisteredSlotIsFoundAndCalledWithItsSignature)
{
    Slots slots;
    std::vector<std::string> calls;
    slots.RegisterSlot<void()>("Open", [&] { calls.push_back("open"); });
    slots.RegisterSlot<void(const std::string&, int32_t)>(
        "SetText", [&](const std::string& text, int32_t index) { calls.push_back(text + std::to_string(index)); });

    EXPECT_TRUE(Trigger(slots, "Open"));

    SignalSlotEntry entry;
    ASSERT_TRUE(slots.GetSlot("SetText", entry));
    EXPECT_EQ(entry.mName, "SetText");
    EXPECT_EQ(entry.mType, SignalType::e_void_string_int);
    // Read back only as the signature it was stored with.
    EXPECT_EQ(entry.GetSlotCallable<void()>(), nullptr);
    // Sharing the first parameter is not enough; the whole signature has to match.
    EXPECT_EQ(entry.GetSlotCallable<void(const std::string&)>(), nullptr);
    const auto* callable = entry.GetSlotCallable<void(const std::string&, int32_t)>();
    ASSERT_NE(callable, nullptr);
    (*callable)("item", 3);

    EXPECT_EQ(calls, (std::vector<std::string> {"open", "item3"}));
}

TEST(SlotsTests, SecondRegistrationIsLoggedAndKeepsTheFirst)
{
    testkit::LogCapture log(kLogConf);
    Slots slots;
    std::string called;
    // Each body writes its own word, so the one call at the end shows which registration was kept.
    slots.RegisterSlot<void()>("Zoom", [&] { called = "first"; });
    slots.RegisterSlot<void()>("Zoom", [&] { called = "second"; });
    // Another signature under the same name is a duplicate too.
    slots.RegisterSlot<void(int32_t)>("Zoom", [&](int32_t) { called = "third"; });

    const auto warnings = log.Starting("[RegisterSlot] slot is registered for the second time : ");
    // One warning for each of the two later registrations, the one with the other signature
    // included.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message, "[RegisterSlot] slot is registered for the second time : Zoom");
    EXPECT_EQ(warnings[0].category, "internal");
    EXPECT_EQ(warnings[0].level, "warning");

    EXPECT_TRUE(Trigger(slots, "Zoom"));
    EXPECT_EQ(called, "first");
}

TEST(SlotsTests, NamesAreComparedExactly)
{
    Slots slots;
    std::vector<std::string> calls;
    // Case and a trailing space make different names, and the empty name is accepted too. The name
    // is captured by value because the loop variable is gone by the time the slot runs.
    for (const std::string name : {"Zoom", "zoom", "Zoom ", ""})
        slots.RegisterSlot<void()>(name, [&calls, name] { calls.push_back("[" + name + "]"); });

    // Looked up in the reverse order, so the expected list can only come about if each name finds
    // its own slot.
    for (const std::string name : {"", "Zoom ", "zoom", "Zoom"})
        EXPECT_TRUE(Trigger(slots, name)) << "[" << name << "]";
    EXPECT_EQ(calls, (std::vector<std::string> {"[]", "[Zoom ]", "[zoom]", "[Zoom]"}));
}

TEST(SlotsTests, HookCreatesAnUnknownSlotOnceAndLaterLookupsFindIt)
{
    testkit::LogCapture log(kLogConf);
    LazySlots slots;

    EXPECT_TRUE(Trigger(slots, "Lazy"));
    EXPECT_TRUE(Trigger(slots, "Lazy"));

    EXPECT_EQ(slots.mAsked, (std::vector<std::string> {"Lazy"}));
    EXPECT_EQ(slots.mLazyCalls, 2);
    // The messages for a missing or unregistered slot both contain "not", so this shows that
    // neither was logged.
    EXPECT_TRUE(log.Containing("not").empty());
}

TEST(SlotsTests, UnknownSlotFailsWithItsLogLineAndLeavesTheEntry)
{
    struct Case
    {
        const char* name;
        const char* level;
        const char* message;
    };
    const Case cases[] = {
        {"Missing", "warning", "this slot has not been created: Missing"},
        {"Liar", "error", "SHOULD NEVER HAPPEN - this slot is not registered: Liar"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture and a new registry for each row, so both the line count and the hook count
        // start at zero.
        testkit::LogCapture log(kLogConf);
        LazySlots slots;
        SignalSlotEntry entry;
        entry.mName = "kept";

        EXPECT_FALSE(slots.GetSlot(c.name, entry));
        EXPECT_EQ(entry.mName, "kept");
        EXPECT_FALSE(entry.mHolder.has_value());

        // Read before the second lookup below, which logs the same message again and would make it
        // two lines.
        const auto lines = log.Containing(c.message);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "internal");
        EXPECT_EQ(lines[0].level, c.level);
        // Located: the source position comes first.
        EXPECT_NE(lines[0].message.find("Slots.cpp:"), std::string::npos);
        // Nothing was added: the hook is asked again.
        EXPECT_FALSE(slots.GetSlot(c.name, entry));
        // Asked twice even for "Liar": the hook's true is not remembered as long as nothing is
        // registered.
        EXPECT_EQ(slots.mAsked.size(), 2u);
    }
}

TEST(SlotsTests, ExceptionFromASlotBodyIsLoggedAndStopsThere)
{
    testkit::LogCapture log(kLogConf);
    Slots slots;
    slots.RegisterSlot<void()>("Broken", [] { throw std::runtime_error("no builder"); });

    // The exception is caught between the registered body and its caller, which adds the slot's
    // name to the logged text.
    EXPECT_NO_THROW(Trigger(slots, "Broken"));
    const auto lines = log.Starting("Slot Broken: no builder");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "gui");
    EXPECT_EQ(lines[0].level, "error");
}

TEST(SlotsTests, SignalTypeNamesFollowTheFixedNumbering)
{
    EXPECT_STREQ(SignalTypeName(SignalType::e_void_void), "e_void_void");
    EXPECT_STREQ(SignalTypeName(SignalType::e_void_double_int), "e_void_double_int");
    EXPECT_STREQ(SignalTypeName(SignalType::e_void_string_double), "e_void_string_double");
    EXPECT_STREQ(SignalTypeName(SignalType::e_void_bytes), "e_void_bytes");
    // A value without a name gives an empty string and not null; EXPECT_STREQ treats the two as
    // different.
    EXPECT_STREQ(SignalTypeName(static_cast<SignalType>(14)), "");
}
} // namespace
