// Signal dispatchers built from small elements: what each mode sends to which child, the stored values and
// "Reemit", muting, the And and Or results, the reindex table, the source connection through an adapter, and
// the errors of a malformed element.
#include "jucevelmoralib/src/actions/SignalDispatcher.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using JuceVelmoraLib::SignalDispatcher;
using namespace actiontest;

namespace
{
using Text = const std::string&;

// The titles a, b and c in the test XML name the three recorders added here. Each recorder writes
// the calls it gets into one shared journal as "name.Slot arguments", for example "b.Int 7", so
// the journal shows who was called, with what and in which order.
class SignalDispatchers : public ActionFixture
{
protected:
    SignalDispatchers()
    {
        // The order matters: tests that bypass the XML reach a as recorders[0] and c as
        // recorders[2].
        AddRecorder("a");
        AddRecorder("b");
        AddRecorder("c");
    }

    // The default name "disp" is part of the error texts and log lines that the tests compare, so
    // changing it breaks those expectations.
    std::unique_ptr<SignalDispatcher> Make(const std::string& xml, const std::string& name = "disp")
    {
        return SignalDispatcher::Create(Parse(xml), name, context);
    }

    // Returns the text of the exception that Make throws. A dispatcher that is built after all is
    // destroyed at once, and the text "<no exception>" then fails the comparison.
    std::string Failure(const std::string& xml)
    {
        return testkit::MessageOf([&] { Make(xml); });
    }
};

// Declared before the struct is defined so that GoogleTest can find it by argument-dependent
// lookup wherever it prints a row. The "struct" keyword in the parameter also introduces ModeCase
// into this namespace.
void PrintTo(const struct ModeCase& row, std::ostream* out);

// Calls the dispatcher's slot of that name and signature.
template <class Signature, class... Args>
void Hit(SignalDispatcher& dispatcher, const std::string& name, Args&&... args)
{
    // The signature is spelled out by the caller because it cannot be deduced: an argument of type
    // std::string has to reach a slot declared with const std::string&.
    SignalSlotEntry entry;
    // A missing name and a slot of another signature both end in a null callable.
    const auto* callable = dispatcher.GetSlot(name, entry) ? entry.GetSlotCallable<Signature>() : nullptr;
    // The failure is non-fatal and returns before the call, so the remaining calls of the row
    // still run and its journal is still compared.
    if (callable == nullptr)
        return ADD_FAILURE() << "no slot " << name;
    (*callable)(std::forward<Args>(args)...);
}

// One row of the mode table. The rows run in isolation, since GoogleTest builds a new fixture, and
// so new recorders and an empty journal, for each of them.
struct ModeCase
{
    // Used as the test name suffix as well as the printed value, so it must be unique in the table
    // and a valid identifier.
    const char* label;
    const char* xml;
    // Drives the dispatcher and may hold expectations of its own, as the rows that look up signals
    // and slots do.
    std::function<void(SignalDispatcher&)> calls;
    // The complete journal in call order; an empty list means that no child may be called.
    std::vector<std::string> expected;
};

// Each row builds one dispatcher and checks the whole journal of its calls.
class SignalDispatcherModes : public SignalDispatchers, public testing::WithParamInterface<ModeCase>
{
public:
    void Run()
    {
        auto dispatcher = Make(GetParam().xml);
        GetParam().calls(*dispatcher);
        // Comparing the whole journal also catches surplus calls and a wrong order, which a search
        // for single entries would miss.
        EXPECT_EQ(TakeJournal(), GetParam().expected);
    }
};

using D = SignalDispatcherModes;
using I = std::int32_t;

// The raw strings use the delimiter X because an adapter such as slot="IntInt(7,2)" contains a
// bracket followed by a quote, which would end a plain raw string early.
const ModeCase kModes[] = {
    {"TransferIntReachesOnlyTheIndexedChild",
     R"X(<signal_dispatcher slot_transfered="TransfertIntToChildren"><target title="a" slot="Int"/>
        <target title="b" slot="Int"/><target title="c" slot="Int"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The first argument is the value and the second the child index. Index 1 is b, so only
         // "b.Int 7" is recorded; 3 lies past the last child, 2, and -1 before the first, and both
         // are dropped.
         Hit<void(I, I)>(d, "TransfertIntToChildren", 7, 1);
         Hit<void(I, I)>(d, "TransfertIntToChildren", 7, 3);
         Hit<void(I, I)>(d, "TransfertIntToChildren", 7, -1);
     },
     {"b.Int 7"}},
    {"PlaceholderShiftsIndices",
     R"X(<signal_dispatcher slot_transfered="TransfertVoidToChildren"><target title="a" slot="Void"/><target/>
        <target title="b" slot="Void"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The empty target occupies index 1, so this call reaches nobody and b answers to index
         // 2.
         Hit<void(I)>(d, "TransfertVoidToChildren", 1);
         Hit<void(I)>(d, "TransfertVoidToChildren", 2);
         SignalSlotEntry entry;
         // Signals are named by child position, placeholders included: three targets give "__2" as
         // the last name, and "__3" does not exist.
         EXPECT_TRUE(d.GetSignal("__2", entry));
         EXPECT_FALSE(d.GetSignal("__3", entry));
     },
     {"b.Void"}},
    {"TransferString",
     R"X(<signal_dispatcher slot_transfered="TransfertStringToChildren"><target title="a" slot="Str"/>
        <target title="b" slot="Str"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(Text, I)>(d, "TransfertStringToChildren", std::string("x"), 0); },
     {"a.Str x"}},
    {"SignalAllIntStoresAndReemits",
     R"X(<signal_dispatcher slot_transfered="SignalAllInt"><target title="a" slot="Int"/>
        <target title="b" slot="Int"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // Nothing has been stored yet, so this call sends nothing. After the 5 the second one
         // repeats it to both children, which makes four journal entries and not six.
         Hit<void()>(d, "Reemit");
         Hit<void(I)>(d, "SignalAllInt", 5);
         Hit<void()>(d, "Reemit");
     },
     {"a.Int 5", "b.Int 5", "a.Int 5", "b.Int 5"}},
    {"EnableMutesButStillStores",
     R"X(<signal_dispatcher slot_transfered="SignalAllInt"><target title="a" slot="Int"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // While muted, the 4 is stored but not sent, and Reemit is held back too. Enabling sends
         // nothing by itself; only the last Reemit delivers the stored 4, hence the single entry.
         Hit<void(I)>(d, "Enable", 0);
         Hit<void(I)>(d, "SignalAllInt", 4);
         Hit<void()>(d, "Reemit");
         Hit<void(I)>(d, "Enable", 1);
         Hit<void()>(d, "Reemit");
     },
     {"a.Int 4"}},
    {"SignalAllVoidStringPairsAndDoubles",
     R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="a" slot="Void"/>
        <target title="c" slot="Void"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void()>(d, "SignalAllVoid"); },
     {"a.Void", "c.Void"}},
    {"SignalAllStringInt",
     R"X(<signal_dispatcher slot_transfered="SignalAllStringInt"><target title="a" slot="StrInt"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // Both arguments are stored together, so Reemit repeats the pair "k 3".
         Hit<void(Text, I)>(d, "SignalAllStringInt", std::string("k"), 3);
         Hit<void()>(d, "Reemit");
     },
     {"a.StrInt k 3", "a.StrInt k 3"}},
    {"SignalAllDoubleDouble",
     R"X(<signal_dispatcher slot_transfered="SignalAllDoubleDouble"><target title="a" slot="DblDbl"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(double, double)>(d, "SignalAllDoubleDouble", 0.5, 2.0); },
     {"a.DblDbl 0.5 2"}},
    {"SignalAllString",
     R"X(<signal_dispatcher slot_transfered="SignalAllString"><target title="a" slot="Str"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The string passed in is a temporary that is gone by the time of Reemit, so the second
         // entry shows that the dispatcher holds its own text.
         Hit<void(Text)>(d, "SignalAllString", std::string("hi"));
         Hit<void()>(d, "Reemit");
     },
     {"a.Str hi", "a.Str hi"}},
    {"SignalAllDouble",
     R"X(<signal_dispatcher slot_transfered="SignalAllDouble"><target title="a" slot="Dbl"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(double)>(d, "SignalAllDouble", 0.25); },
     {"a.Dbl 0.25"}},
    {"VoidAddIdxAppendsItsIndex",
     R"X(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="1+2"><target title="a" slot="Int"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The slot count is an expression: "1+2" gives three slots with the suffixes 0 to 2. The
         // suffix is the value sent, so Void_AddIdx_2 delivers 2 to a slot that takes an int.
         Hit<void()>(d, "Void_AddIdx_2");
         Hit<void()>(d, "Void_AddIdx_0");
         SignalSlotEntry entry;
         // The suffix equal to the count is the first one without a slot.
         EXPECT_FALSE(d.GetSlot("Void_AddIdx_3", entry));
     },
     {"a.Int 2", "a.Int 0"}},
    {"StringAndDoubleAddIdx",
     R"X(<signal_dispatcher slot_transfered="String_AddIdx" nb-generated-slots="2"><target title="a" slot="StrInt"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(Text)>(d, "String_AddIdx_1", std::string("s")); },
     {"a.StrInt s 1"}},
    {"DoubleAddIdx",
     R"X(<signal_dispatcher slot_transfered="Double_AddIdx" nb-generated-slots="2"><target title="a" slot="DblInt"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(double)>(d, "Double_AddIdx_1", 1.5); },
     {"a.DblInt 1.5 1"}},
    {"AddIdxWithoutChildDoesNothing",
     R"X(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="1"/>)X",
     [](SignalDispatcher& d) { Hit<void()>(d, "Void_AddIdx_0"); },
     {}},
    {"DropFamilyCallsTheArgumentLessSlot",
     R"X(<signal_dispatcher slot_transfered="DropStringInt" arguments="1"><target title="a" slot="Void"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(Text, I)>(d, "DropStringInt", std::string("x"), 4); },
     {"a.Void"}},
    {"DropInt",
     R"X(<signal_dispatcher slot_transfered="DropInt"><target title="a" slot="Void"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The 4 is discarded and the child's argument-less slot is called. The second DropInt
         // comes after Enable 0 and is muted, so only one entry remains.
         Hit<void(I)>(d, "DropInt", 4);
         Hit<void(I)>(d, "Enable", 0);
         Hit<void(I)>(d, "DropInt", 4);
     },
     {"a.Void"}},
    {"DropIntIntAndDropString",
     R"X(<signal_dispatcher slot_transfered="DropIntInt"><target title="b" slot="Void"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(I, I)>(d, "DropIntInt", 1, 2); },
     {"b.Void"}},
    {"ReindexVoidTranslatesAndSkipsUnderscore",
     R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="4,_,9"><target title="a" slot="Int"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The table is 4, "_", 9. Index 0 gives 4 and index 2 gives 9; index 1 hits the
         // underscore and sends nothing, and 3 and -1 lie outside the table and send nothing
         // either.
         for (I index : {0, 1, 2, 3, -1})
             Hit<void(I)>(d, "ReindexVoid", index);
     },
     {"a.Int 4", "a.Int 9"}},
    {"ReindexInt1PutsTheEntryFirst",
     R"X(<signal_dispatcher slot_transfered="ReindexInt1" arguments="10,20"><target title="a" slot="IntInt"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(I, I)>(d, "ReindexInt1", 1, 5); },
     {"a.IntInt 20 5"}},
    {"ReindexInt2PutsTheEntrySecond",
     R"X(<signal_dispatcher slot_transfered="ReindexInt2" arguments="10,20"><target title="a" slot="IntInt"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(I, I)>(d, "ReindexInt2", 5, 0); },
     {"a.IntInt 5 10"}},
    {"ReindexString",
     R"X(<signal_dispatcher slot_transfered="ReindexString" arguments="2147483647"><target title="a" slot="StrInt"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(Text, I)>(d, "ReindexString", std::string("t"), 0); },
     {"a.StrInt t 2147483647"}},
    {"OrSignalsOnlyChanges",
     R"X(<signal_dispatcher slot_transfered="Or" nb-generated-slots="2"><target title="a" slot="Int"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The result is sent only when it changes. The first call turns it to 1; the second
         // leaves it at 1; clearing input 0 still leaves input 1 set; clearing input 1 turns it to
         // 0. Four calls therefore give two entries.
         Hit<void(I)>(d, "Or_0", 1);
         Hit<void(I)>(d, "Or_1", 1);
         Hit<void(I)>(d, "Or_0", 0);
         Hit<void(I)>(d, "Or_1", 0);
     },
     {"a.Int 1", "a.Int 0"}},
    {"OrAlwaysEvaluating",
     R"X(<signal_dispatcher slot_transfered="Or" nb-generated-slots="2" always-evaluate-and-signal="true">
        <target title="a" slot="Int"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The same four calls as in the row before, but now each of them sends its result,
         // changed or not: 1, 1, 1, 0.
         Hit<void(I)>(d, "Or_0", 1);
         Hit<void(I)>(d, "Or_1", 1);
         Hit<void(I)>(d, "Or_0", 0);
         Hit<void(I)>(d, "Or_1", 0);
     },
     {"a.Int 1", "a.Int 1", "a.Int 1", "a.Int 0"}},
    {"AndNegatedInputTrueAtOnce",
     R"X(<signal_dispatcher slot_transfered="And" nb-generated-slots="1"><target title="a" slot="Int"/>
        <target title="b" slot="Int"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void(I)>(d, "AndNot_0", 0); },
     {"a.Int 1", "b.Int 1"}},
    {"AndNeedsEveryInput",
     R"X(<signal_dispatcher slot_transfered="And" nb-generated-slots="2"><target title="a" slot="Int"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The first result is sent even though it is 0, because input 1 is not set yet. Any
         // non-zero value counts as true, so 3 on And_1 completes the condition, while the same 3
         // on AndNot_1 is negated to false and brings the result back to 0.
         Hit<void(I)>(d, "And_0", 1);
         Hit<void(I)>(d, "And_1", 3);
         Hit<void(I)>(d, "AndNot_1", 3);
     },
     {"a.Int 0", "a.Int 1", "a.Int 0"}},
    {"AndVoidCallsOnlyOnTrue",
     R"X(<signal_dispatcher slot_transfered="AndVoid" nb-generated-slots="1"><target title="a" slot="Void"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // The child has no argument to carry the result, so it is called when the result turns
         // true and not when it turns false. The two zeros are silent, and the final 1 is a new
         // change to true.
         Hit<void(I)>(d, "And_0", 1);
         Hit<void(I)>(d, "And_0", 0);
         Hit<void(I)>(d, "And_0", 0);
         Hit<void(I)>(d, "And_0", 1);
     },
     {"a.Void", "a.Void"}},
    {"OrVoid",
     R"X(<signal_dispatcher slot_transfered="OrVoid" nb-generated-slots="2"><target title="a" slot="Void"/>
        </signal_dispatcher>)X",
     [](SignalDispatcher& d) {
         // OrNot_1 negates its 1 to false, so the result is false and nothing is called. Or_0 then
         // makes it true and gives the one entry.
         Hit<void(I)>(d, "OrNot_1", 1);
         Hit<void(I)>(d, "Or_0", 1);
     },
     {"a.Void"}},
    {"ChildSlotThroughAnAdapter",
     R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="a" slot="IntInt(7,2)"/></signal_dispatcher>)X",
     [](SignalDispatcher& d) { Hit<void()>(d, "SignalAllVoid"); },
     {"a.IntInt 7 2"}},
};

void PrintTo(const ModeCase& row, std::ostream* out)
{
    *out << row.label;
}

TEST_P(SignalDispatcherModes, EmitsTheExpectedSlots)
{
    Run();
}

// The generator turns a row's label into the last part of the test name, so a single mode can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Modes, SignalDispatcherModes, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });
} // namespace

TEST_F(SignalDispatchers, OutOfRangeCallsLogTheirLines)
{
    // The capture is created before the calls, since the lines it is asked about are written while
    // they run.
    testkit::LogCapture log("gui debug\n");
    auto transfer = Make(R"X(<signal_dispatcher slot_transfered="TransfertIntToChildren"><target title="a" slot="Int"/>
                            </signal_dispatcher>)X");
    // Sends the value 1 to child 3 of a dispatcher whose only child is 0. A bad index does not
    // throw; it leaves a log line that names the dispatcher and the index.
    Call<void(std::int32_t, std::int32_t)>(*transfer, "TransfertIntToChildren", 1, 3);
    EXPECT_TRUE(log.Contains("The SignalDispatcher disp doesnt have children index 3"));
    auto reindex = Make(
        R"X(<signal_dispatcher slot_transfered="ReindexInt1" arguments="1"><target title="a" slot="IntInt"/>
                           </signal_dispatcher>)X");
    // In this mode the table index comes first, so 3 is looked up in a table of one entry. The log
    // line uses the mode's own name, Reindex_IdxFirst, and not the slot name ReindexInt1.
    Call<void(std::int32_t, std::int32_t)>(*reindex, "ReindexInt1", 3, 0);
    EXPECT_TRUE(log.Contains("Index 3 out of range for SignalDispatcher disp in Reindex_IdxFirst mode."));
    // A reindexing dispatcher may be built without any child. Index 0 does exist in its table, but
    // with nobody to call the same kind of out-of-range line is logged.
    auto bare = Make(R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1"/>)X");
    Call<void(std::int32_t)>(*bare, "ReindexVoid", 0);
    EXPECT_TRUE(log.Contains("Index 0 out of range for SignalDispatcher disp in Reindex mode."));
    // None of the three calls may reach a recorder.
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(SignalDispatchers, SourceConnectionUsesTheWholeSlotText)
{
    // The slot text has two uses: the part before the bracket selects the mode, and the whole
    // text, adapter included, is used to connect the signal OutStr of c.
    auto dispatcher = Make(R"X(<signal_dispatcher slot_transfered="SignalAllInt(3)" signal="OutStr" src="c">
                              <target title="a" slot="Int"/></signal_dispatcher>)X");
    EXPECT_EQ(dispatcher->GetMode(), "SignalAllInt");
    // The adapter replaces the signal's string by its constant, so a receives 3 whatever text c
    // emits.
    recorders[2]->mOutStr("ignored");
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Int 3"});
}

TEST_F(SignalDispatchers, ComponentsAndConstantsNameTargets)
{
    // The title WHO goes through the string constants first and becomes "knob", which is then
    // found among the components and not among the actions.
    context.AddStringConstant("WHO", "knob", false);
    SmartComponent knob("knob");
    std::vector<std::string> calls;
    // The component notes its calls in a local list because it is no recorder and does not write
    // to the journal.
    knob.RegisterSlot<void(std::int32_t)>("Set", [&](std::int32_t v) { calls.push_back(std::to_string(v)); });
    context.mComponents["knob"] = &knob;
    auto dispatcher = Make(R"X(<signal_dispatcher slot_transfered="SignalAllInt"><target title="WHO" slot="Set"/>
                              </signal_dispatcher>)X");
    Call<void(std::int32_t)>(*dispatcher, "SignalAllInt", 2);
    EXPECT_EQ(calls, std::vector<std::string> {"2"});
    // The dispatcher is ended here, while the component it is connected to is still alive.
    dispatcher.reset();
}

TEST_F(SignalDispatchers, ThrowingTargetIsLoggedAndOthersStillCalled)
{
    testkit::LogCapture log("gui debug\n");
    // The throwing child is listed first, so an exception that left the loop over the children
    // would keep b from being called.
    auto dispatcher = Make(R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="a" slot="Throw"/>
                              <target title="b" slot="Void"/></signal_dispatcher>)X");
    Call<void()>(*dispatcher, "SignalAllVoid");
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"b.Void"});
    EXPECT_TRUE(log.Contains("target failed"));
}

TEST_F(SignalDispatchers, CodeBuiltDispatchersEmitDirectly)
{
    // Built without XML: the mode name and the children are given by hand. The child is added
    // before GenerateSlots, as a description would have its targets read before the slots exist.
    SignalDispatcher dispatcher("made", "SignalAllString", 0, {});
    dispatcher.mChildren.push_back({recorders[0].get(), "a", "Str"});
    dispatcher.GenerateSlots();
    // EmitToAll picks the children by argument type. The string matches the slot Str; the int that
    // follows matches no child and is ignored without an error.
    dispatcher.EmitToAll(std::string("direct"));
    dispatcher.EmitToAll(3); // no child of that signature
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Str direct"});
}

TEST_F(SignalDispatchers, MalformedElementsFailWithTheirTexts)
{
    // Pairs of an element and the exact text it must fail with. In "arguments" the entries are not
    // trimmed, so "1, 2" complains about " 2" with its space; signs and empty entries are refused
    // as well. 2147483648 is one more than a 32-bit int can hold, while the mode table accepts
    // 2147483647. A negative slot count gives the same text as a missing one.
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<signal_dispatcher/>)X", "Attribute (slot_transfered) required not defined"},
        {R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><child/></signal_dispatcher>)X",
         "[SIGNAL DISPATCHER] Unknown node child"},
        {R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target slot="Void"/></signal_dispatcher>)X",
         "SignalDispatcher : a child with no title can't have any attributes"},
        {R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="zz" slot="Void"/></signal_dispatcher>)X",
         "The SignalDispatcher target component \"zz\" has not been found."},
        {R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="a"/></signal_dispatcher>)X",
         "Attribute (slot) required not defined"},
        {R"X(<signal_dispatcher slot_transfered="SignalAllVoid" arguments="1"/>)X",
         "SignalDispatcher disp: \"arguments\" are useless for slot SignalAllVoid"},
        {R"X(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="3"><target title="a" slot="Int"/>
            <target title="b" slot="Int"/></signal_dispatcher>)X",
         "The SignalDispatcher disp cannot have more than one child for slot Void_AddIdx"},
        {R"X(<signal_dispatcher slot_transfered="And"><target title="a" slot="Int"/></signal_dispatcher>)X",
         "SignalDispatcher disp: slot And requires a 'nb-generated-slots' attribute"},
        {R"X(<signal_dispatcher slot_transfered="And" nb-generated-slots="-4"><target title="a" slot="Int"/>
            </signal_dispatcher>)X",
         "SignalDispatcher disp: slot And requires a 'nb-generated-slots' attribute"},
        {R"X(<signal_dispatcher slot_transfered="Or" nb-generated-slots="1"/>)X",
         "The SignalDispatcher disp must have at least one child for slot Or"},
        {R"X(<signal_dispatcher slot_transfered="ReindexVoid"/>)X",
         "SignalDispatcher disp: must have an \"arguments\" attribute for slot ReindexVoid"},
        {R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1, 2"/>)X",
         "SignalDispatcher disp: bad argument \" 2\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1,,2"/>)X",
         "SignalDispatcher disp: bad argument \"\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="-1"/>)X",
         "SignalDispatcher disp: bad argument \"-1\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"X(<signal_dispatcher slot_transfered="ReindexVoid" arguments="2147483648"/>)X",
         "SignalDispatcher disp: bad argument \"2147483648\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"X(<signal_dispatcher slot_transfered="DropInt"/>)X",
         "The SignalDispatcher disp must have exactly one child for slot DropInt"},
        {R"X(<signal_dispatcher slot_transfered="DropInt" nb-generated-slots="2"><target title="a" slot="Void"/>
            </signal_dispatcher>)X",
         "SignalDispatcher disp: slot DropInt doesn't use 'nb-generated-slots' attribute."},
        {R"X(<signal_dispatcher slot_transfered="Bogus"/>)X", "The SignalDispatcher disp cannot handle slot Bogus"},
        {R"X(<signal_dispatcher slot_transfered="SignalAllInt"><target title="a" slot="Str"/></signal_dispatcher>)X",
         "SignalDispatcher disp: failed to connect to children slots."},
    };
    // The element is added to the failure output because several rows expect the same text.
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(Failure(xml), message) << xml;
}

TEST_F(SignalDispatchers, ActionWithoutSlotsIsRefused)
{
    // This listener is registered as an action, so the title is found, but it offers no slots. The
    // message must differ from the one for an unknown title.
    JuceVelmoraLib::DeclarativeUI::ISmartComponentListener bare("bare");
    context.mActions["bare"] = &bare;
    EXPECT_EQ(Failure(R"X(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="bare" slot="Void"/>
                         </signal_dispatcher>)X"),
              "The SignalDispatcher target component \"bare\" has no slots.");
}

TEST_F(SignalDispatchers, MismatchedChildIsLoggedBeforeTheFailure)
{
    // The capture covers the description lines too, because the mismatch is detected while the
    // element is being read.
    testkit::LogCapture log("gui debug\ndescription debug\n");
    // The text of the exception is checked in the table of malformed elements. It says only that
    // connecting failed; the log line is what names the slot and the component at fault.
    Failure(
        R"X(<signal_dispatcher slot_transfered="SignalAllInt"><target title="a" slot="Str"/></signal_dispatcher>)X");
    EXPECT_TRUE(log.Contains("SignalDispatcher disp: Can't connect SignalAllInt to slot Str of component a"));
}
