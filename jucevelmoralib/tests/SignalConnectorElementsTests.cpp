#include "testkit/ExceptionMessage.h"
#include "testkit/XmlDocument.h"
#include "jucevelmoralib/src/DeclarativeUI/Converters.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnectorElements.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::ConnectDiscreteConverter;
using JuceVelmoraLib::DeclarativeUI::ConnectElement;
using JuceVelmoraLib::DeclarativeUI::IConnectionTargets;
using JuceVelmoraLib::DeclarativeUI::IDiscreteConverterConnections;
using JuceVelmoraLib::DeclarativeUI::IsMainViewOnlyComponent;
using JuceVelmoraLib::DeclarativeUI::MultiConnectElement;
using JuceVelmoraLib::DeclarativeUI::Signal;
using JuceVelmoraLib::DeclarativeUI::Signals;
using JuceVelmoraLib::DeclarativeUI::Slots;
using testkit::MessageOf;

// An int signal "Changed" and, unless told otherwise, an int slot "Set" that records its calls.
class Widget : public Signals, public Slots
{
public:
    // The slot copies the name but keeps a reference to the call list, so the list must outlive
    // the widget. Without withSlot the widget still has its signal and can serve as a source, but
    // a link to "Set" on it fails.
    Widget(const std::string& name, std::vector<std::string>& calls, bool withSlot)
    {
        RegisterSignal("Changed", &mChanged);
        if (withSlot)
            RegisterSlot<void(int32_t)>("Set",
                                        [name, &calls](int32_t v) { calls.push_back(name + " " + std::to_string(v)); });
    }
    // Runs while mChanged still exists, because members are destroyed after the destructor body.
    // The registry holds a pointer to that member.
    ~Widget() override { DisconnectAll(); }

    Signal<void(int32_t)> mChanged;
};

// The component and action tables of a builder, in a fixed order, and its context.
class Targets : public IConnectionTargets, public JuceVelmoraLib::BasicShared
{
public:
    using Table = std::vector<std::pair<std::string, std::unique_ptr<Widget>>>;

    Widget& AddComponent(const std::string& name, bool withSlot = true) { return Add(mComponents, name, withSlot); }
    Widget& AddAction(const std::string& name, bool withSlot = true) { return Add(mActions, name, withSlot); }

    // The object is its own context, so a string constant added to it is visible when attribute
    // values are resolved.
    BasicShared& GetContext() override { return *this; }
    bool IsSlotBuilder() const override { return mSlotBuilder; }
    void ForEachComponent(const Visit& visit) override { Walk(mComponents, visit); }
    void ForEachAction(const Visit& visit) override { Walk(mActions, visit); }
    // An unknown name gives null here, which leaves the error text to the caller. GetSlotsOf
    // throws instead, so a missing source and a missing destination produce differently worded
    // messages.
    Signals* FindSignals(const std::string& name) override { return Find(name); }
    Signals* GetSignalsOf(const std::string& name) override { return Find(name); }
    Slots* GetSlotsOf(const std::string& name) override
    {
        Widget* widget = Find(name);
        if (widget == nullptr)
            THROW_CEXCEPTION("Component " + name + " not found");
        return widget;
    }

    bool mSlotBuilder = false;
    // One list is shared by all widgets of this object, so it shows the order of calls across
    // them. It is declared before the tables and is therefore destroyed after the widgets that
    // refer to it.
    std::vector<std::string> mCalls;

private:
    // Each widget lives on the heap, so the returned reference stays valid when later additions
    // make the vector reallocate. Names are not checked for duplicates; a lookup returns the first
    // match.
    Widget& Add(Table& table, const std::string& name, bool withSlot)
    {
        table.emplace_back(name, std::make_unique<Widget>(name, mCalls, withSlot));
        return *table.back().second;
    }
    // Visits in insertion order. The tests depend on this, since it decides which links exist
    // before a failing entry is reached.
    static void Walk(Table& table, const Visit& visit)
    {
        for (auto& [name, widget] : table)
            visit(name, widget.get());
    }
    // Components are searched before actions, so a component hides an action of the same name.
    // Returns null when neither table has the name.
    Widget* Find(const std::string& name)
    {
        for (Table* table : {&mComponents, &mActions})
            for (auto& [entry, widget] : *table)
                if (entry == name)
                    return widget.get();
        return nullptr;
    }

    Table mActions;
    Table mComponents;
};

// Returns the exception text, or "<no exception>". The check for a true result applies only when
// the call returns; a throw leaves the lambda before it is evaluated.
std::string Connect(Targets& targets, const std::string& xml)
{
    const testkit::XmlDocument document(xml);
    return MessageOf([&] { EXPECT_TRUE(ConnectElement(targets, document.First())); });
}

std::string MultiConnect(Targets& targets, const std::string& xml)
{
    const testkit::XmlDocument document(xml);
    return MessageOf([&] { EXPECT_TRUE(MultiConnectElement(targets, document.First())); });
}

TEST(SignalConnectorElementsTests, ConnectJoinsOneSignalToOneSlot)
{
    Targets targets;
    Widget& knob = targets.AddComponent("knob");
    targets.AddComponent("label");
    targets.AddStringConstant("TARGET", "label", false);

    // TARGET resolves to "label" through the string constant, and $1 passes on the signal's
    // argument, so firing 3 records "label 3". The second element spells the same pair as plain
    // "Set" and "label" and is still refused, so the comparison does not depend on how the
    // attributes are written.
    EXPECT_EQ(Connect(targets, R"x(<connect signal="Changed" src="knob" slot="Set($1)" dest="TARGET"/>)x"),
              "<no exception>");
    knob.mChanged(3);
    EXPECT_EQ(targets.mCalls, (std::vector<std::string> {"label 3"}));
    // A pair is connected once.
    EXPECT_EQ(Connect(targets, R"x(<connect signal="Changed" src="knob" slot="Set" dest="label"/>)x"),
              "Cannot connect signal Changed from component  (knob) to slot Set for component (label)");
}

TEST(SignalConnectorElementsTests, ConnectFailuresThrow)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The texts are matched exactly, including the two spaces before "(knob)". An unknown slot and
    // an unknown signal share one wording, while an unknown destination reports the text thrown by
    // GetSlotsOf.
    const Case cases[] = {
        {R"x(<connect signal="Changed" src="knob" slot="Nope" dest="label"/>)x",
         "Cannot connect signal Changed from component  (knob) to slot Nope for component (label)"},
        {R"x(<connect signal="Gone" src="knob" slot="Set" dest="label"/>)x",
         "Cannot connect signal Gone from component  (knob) to slot Set for component (label)"},
        {R"x(<connect signal="Changed" src="knob" slot="Set" dest="nobody"/>)x", "Component nobody not found"},
        {R"x(<connect signal="Changed" slot="Set" dest="label"/>)x",
         "connect: can't have attribute signal without attribute src."},
        {R"x(<connect slot="Set" dest="label"/>)x", "[connect] Missing attributes signal and src"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // Fresh tables for each case keep a link made by one case from being refused as a
        // duplicate in the next.
        Targets targets;
        targets.AddComponent("knob");
        targets.AddComponent("label");
        EXPECT_EQ(Connect(targets, c.xml), c.message);
    }
}

TEST(SignalConnectorElementsTests, ConnectToEveryComponentStopsAtTheFirstThatLacksTheSlot)
{
    Targets targets;
    Widget& knob = targets.AddComponent("knob");
    targets.AddComponent("first");
    targets.AddComponent("plain", false);
    targets.AddComponent("last");
    targets.AddAction("listener");

    // The walk links knob to itself, then to first, and throws at plain, so last and the listener
    // action are never reached. Links made before the throw stay in place: firing 1 still records
    // "knob 1" and "first 1".
    EXPECT_EQ(Connect(targets, R"x(<connect signal="Changed" src="knob" slot="Set" dest="*"/>)x"),
              "Cannot connect signal Changed from component  (knob) to slot Set for component (plain)");
    knob.mChanged(1);
    EXPECT_EQ(targets.mCalls, (std::vector<std::string> {"knob 1", "first 1"}));
}

TEST(SignalConnectorElementsTests, ConnectToEveryMatchingName)
{
    Targets targets;
    Widget& knob = targets.AddComponent("knob");
    targets.AddComponent("label_a");
    targets.AddComponent("plain", false);
    targets.AddComponent("label_b");
    targets.AddAction("label_listener");
    targets.AddAction("label_silent", false);
    targets.AddAction("other");

    // With subname, dest is matched against part of the name, so plain is not selected and its
    // missing slot does no harm. The action label_silent is selected but lacks the slot and is
    // passed over without an error, unlike a component. Components are linked before actions,
    // which gives the order of the calls.
    EXPECT_EQ(Connect(targets, R"x(<connect signal="Changed" src="knob" slot="Set" dest="label" subname="true"/>)x"),
              "<no exception>");
    knob.mChanged(2);
    EXPECT_EQ(targets.mCalls, (std::vector<std::string> {"label_a 2", "label_b 2", "label_listener 2"}));

    // "*" reaches every action that offers the slot, and nothing twice.
    Targets all;
    // The source itself counts among the destinations of "*", hence "knob 4" in the result.
    Widget& source = all.AddComponent("knob");
    all.AddAction("listener");
    all.AddAction("silent", false);
    EXPECT_EQ(Connect(all, R"x(<connect signal="Changed" src="knob" slot="Set" dest="*"/>)x"), "<no exception>");
    source.mChanged(4);
    EXPECT_EQ(all.mCalls, (std::vector<std::string> {"knob 4", "listener 4"}));
}

TEST(SignalConnectorElementsTests, MultiConnectJoinsEverySourceToEveryDestination)
{
    // The name b is both a source and a destination, which makes the pair b to b the one that
    // self_connection decides on. The destination d is an action, so destinations may come from
    // either table.
    const std::string children = R"x(<src name="a"/><src name="b"/><dest name="b"/><dest name="c"/><dest name="d"/>)x";
    for (const bool self : {true, false})
    {
        SCOPED_TRACE(self);
        Targets targets;
        Widget& a = targets.AddComponent("a");
        Widget& b = targets.AddComponent("b");
        targets.AddComponent("c");
        targets.AddAction("d");
        // Both "1" and "false" are used as values here, so the attribute accepts a numeric form as
        // well as a word.
        const std::string xml = std::string(R"x(<multi_connect signal="Changed" slot="Set" self_connection=")x") +
                                (self ? "1" : "false") + "\">" + children + "</multi_connect>";
        EXPECT_EQ(MultiConnect(targets, xml), "<no exception>");
        a.mChanged(1);
        b.mChanged(2);
        // Two sources times three destinations give six calls. Index 3 is "b 2", the call from b
        // to itself, and it is the only one that disappears when self connection is off.
        std::vector<std::string> expected = {"b 1", "c 1", "d 1", "b 2", "c 2", "d 2"};
        if (!self)
            expected.erase(expected.begin() + 3);
        EXPECT_EQ(targets.mCalls, expected);
    }
}

TEST(SignalConnectorElementsTests, MultiConnectFailuresThrow)
{
    struct Case
    {
        const char* children;
        const char* message;
    };
    // Most texts carry the "[multi_connect]" prefix, but an unknown destination surfaces as the
    // bare text from GetSlotsOf. A src without a name and an unknown tag share one message.
    const Case cases[] = {
        {R"x(<src/><dest name="b"/>)x", "[multi_connect] Unknown node src, or missing name attribute"},
        {R"x(<src name="a"/><target name="b"/>)x", "[multi_connect] Unknown node target, or missing name attribute"},
        {R"x(<src name="a"/>)x", "[multi_connect] Missing sources or destinations"},
        {R"x(<src name="ghost"/><dest name="b"/>)x",
         "[multi_connect] Connector src (ghost) not found on component or listener"},
        {R"x(<src name="a"/><dest name="b"/><dest name="plain"/>)x",
         "[multi_connect] Cannot connect signal Changed from component  (a) to slot Set for component (plain)"},
        {R"x(<src name="a"/><dest name="nobody"/>)x", "Component nobody not found"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.children);
        Targets targets;
        targets.AddComponent("a");
        targets.AddComponent("b");
        targets.AddComponent("plain", false);
        EXPECT_EQ(MultiConnect(targets, std::string(R"x(<multi_connect signal="Changed" slot="Set">)x") + c.children +
                                            "</multi_connect>"),
                  c.message);
    }
}

TEST(SignalConnectorElementsTests, SlotBuilderSkipsConnectionsFromMainViewComponents)
{
    for (const char* name :
         {"Smart_preset_browser", "Toolbar_Preset_Lib", "Toolbar_MidiConfig_AssignOn", "Tutorial", "ProjectSavePopup"})
        EXPECT_TRUE(IsMainViewOnlyComponent(name)) << name;
    // The match is exact: a different case or a trailing space makes it an ordinary name.
    EXPECT_FALSE(IsMainViewOnlyComponent("tutorial"));
    EXPECT_FALSE(IsMainViewOnlyComponent("Tutorial "));

    // No widget called Tutorial is added to either table, so mSlotBuilder alone decides whether
    // that source is an error or is skipped.
    Targets targets;
    Widget& a = targets.AddComponent("a");
    targets.AddComponent("b");
    const std::string connect = R"x(<connect signal="Changed" src="Tutorial" slot="Set" dest="b"/>)x";
    const std::string multi =
        R"x(<multi_connect signal="Changed" slot="Set">)x"
        R"x(<src name="a"/><src name="Tutorial"/><src name="a"/><dest name="b"/></multi_connect>)x";
    EXPECT_EQ(Connect(targets, connect), "connect: Connector src (Tutorial) not found on component or listener");
    EXPECT_EQ(MultiConnect(targets, multi),
              "[multi_connect] Connector src (Tutorial) not found on component or listener");

    targets.mSlotBuilder = true;
    EXPECT_EQ(Connect(targets, connect), "<no exception>");
    // A new object is needed because the failed multi_connect above already linked a to b in the
    // first one.
    Targets slotView;
    slotView.mSlotBuilder = true;
    Widget& first = slotView.AddComponent("a");
    slotView.AddComponent("b");
    EXPECT_EQ(MultiConnect(slotView, multi), "<no exception>");
    first.mChanged(5);
    // The pairs after the main-view source are left out.
    EXPECT_EQ(slotView.mCalls, (std::vector<std::string> {"b 5"}));
    // The single "b 6" shows that the first source was linked before Tutorial threw and that the
    // link was kept. It also shows that the skipped connect element added nothing.
    a.mChanged(6);
    EXPECT_EQ(targets.mCalls, (std::vector<std::string> {"b 6"}));
}

// Records the converter operations it is asked for and answers as told.
class FakeConverter : public IDiscreteConverterConnections
{
public:
    // The call is recorded before the answer is given, so a refused request still appears in the
    // list. The registry argument is ignored and no real link is made.
    bool ConnectSignal(Signals&, const std::string& signalName) override
    {
        mCalls.push_back("signal " + signalName);
        return mAnswer;
    }
    bool ConnectSlot(Slots&, const std::string& slotText) override
    {
        mCalls.push_back("slot " + slotText);
        return mAnswer;
    }

    // One answer serves both operations, so a test cannot accept the input and refuse the output
    // in the same run.
    bool mAnswer = true;
    std::vector<std::string> mCalls;
};

TEST(SignalConnectorElementsTests, DiscreteConverterConnectsItsInputThenItsOutput)
{
    struct Case
    {
        const char* xml;
        bool answer;
        std::vector<std::string> calls;
        const char* message;
    };
    // Either side may be absent, and an element with neither is accepted without any request. The
    // slot text reaches the converter unparsed, as "Set(1)". When the input is refused the output
    // is not attempted, so only "signal Changed" is recorded.
    const Case cases[] = {
        {R"x(<discrete_signal_converter title="conv"/>)x", true, {}, "<no exception>"},
        {R"x(<discrete_signal_converter signal="Changed" src="knob" slot="Set(1)" dest="label"/>)x",
         true,
         {"signal Changed", "slot Set(1)"},
         "<no exception>"},
        {R"x(<discrete_signal_converter slot="Set" dest="label"/>)x", true, {"slot Set"}, "<no exception>"},
        {R"x(<discrete_signal_converter signal="Changed" src="knob" slot="Set" dest="label"/>)x",
         false,
         {"signal Changed"},
         "Cannot connect signal Changed from component (knob) to discrete converter (conv)"},
        {R"x(<discrete_signal_converter slot="Set" dest="label"/>)x",
         false,
         {"slot Set"},
         "Cannot connect discrete converter (conv) to slot Set for component (label)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Targets targets;
        targets.AddComponent("knob");
        targets.AddComponent("label");
        FakeConverter converter;
        converter.mAnswer = c.answer;
        const testkit::XmlDocument document(c.xml);
        // The failing cases have no title attribute, so the "conv" in their messages comes from
        // this argument.
        EXPECT_EQ(MessageOf([&] { ConnectDiscreteConverter(targets, document.First(), "conv", converter); }),
                  c.message);
        // Checked after failures too, which pins down how far the function got before it threw.
        EXPECT_EQ(converter.mCalls, c.calls);
    }
}
} // namespace

namespace
{
using JuceVelmoraLib::DeclarativeUI::BuildContextTargets;
using JuceVelmoraLib::DeclarativeUI::SShared;

// A component of the builder's table with a signal "Changed" and a slot "Set".
class SmartWidget : public JuceVelmoraLib::DeclarativeUI::SmartComponent
{
public:
    SmartWidget(const std::string& name, std::vector<std::string>& calls) : SmartComponent(name)
    {
        RegisterSignal("Changed", &mChanged);
        RegisterSlot<void(int32_t)>("Set",
                                    [name, &calls](int32_t v) { calls.push_back(name + " " + std::to_string(v)); });
    }
    // Disconnects before mChanged is destroyed, as in Widget.
    ~SmartWidget() override { DisconnectAll(); }

    Signal<void(int32_t)> mChanged;
};

TEST(SignalConnectorElementsTests, BuildContextGivesTheRegistriesOfItsComponents)
{
    // Declared first so that it outlives the widgets whose slots write to it. The context stores
    // plain pointers, so the widgets are likewise declared before it.
    std::vector<std::string> calls;
    SmartWidget knob("knob", calls);
    SmartWidget label("label", calls);
    JuceVelmoraLib::DeclarativeUI::SmartComponent plain("plain");
    SShared context;
    context.mComponents = {{"knob", &knob}, {"label", &label}};
    BuildContextTargets targets(context);

    const testkit::XmlDocument every(R"x(<connect signal="Changed" src="knob" slot="Set" dest="*"/>)x");
    EXPECT_EQ(MessageOf([&] { ConnectElement(targets, every.First()); }), "<no exception>");
    knob.mChanged(1);
    // Two calls: knob to itself and knob to label. Only the number is compared, so the test does
    // not depend on the order in which the context is walked.
    EXPECT_EQ(calls.size(), 2u);

    // A component without the slot or the signal fails.
    context.mComponents.emplace("plain", &plain);
    // Label is the source because the pairs from knob are already taken and would be refused as
    // duplicates. Its own pairs with knob and label are new, so plain is the entry that fails.
    // Plain was added after the adapter was built, so the adapter reads the context at call time.
    const testkit::XmlDocument fromLabel(R"x(<connect signal="Changed" src="label" slot="Set" dest="*"/>)x");
    EXPECT_EQ(MessageOf([&] { ConnectElement(targets, fromLabel.First()); }),
              "Cannot connect signal Changed from component  (label) to slot Set for component (plain)");
    // The source plain is found in the context but has no "Changed" signal, so the text is about
    // the link and not about a missing connector.
    const testkit::XmlDocument multi(
        R"x(<multi_connect signal="Changed" slot="Set"><src name="plain"/><dest name="knob"/></multi_connect>)x");
    EXPECT_EQ(MessageOf([&] { MultiConnectElement(targets, multi.First()); }),
              "[multi_connect] Cannot connect signal Changed from component  (plain) to slot Set for component (knob)");

    // The answer follows mBuilderIndex at the moment of the call: the untouched index gives false
    // and 1 gives true on the same adapter.
    EXPECT_FALSE(targets.IsSlotBuilder());
    context.mBuilderIndex = 1;
    EXPECT_TRUE(targets.IsSlotBuilder());
}
} // namespace
