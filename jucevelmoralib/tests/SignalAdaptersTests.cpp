/*
 * Connects signals to slots by text and checks which values arrive and which lines are logged.
 * Board registers one signal and one slot for each signature in AllSignatures, named by tag, and
 * its slots record their arguments in mCalls. SignalConnector gets either a bare slot name or one
 * with an argument list in parentheses, which goes through an adapter. Emitted values depend only
 * on type and position, so expected calls can be worked out from kArgumentTypes. That table,
 * AllSignatures and the SignalType numbers must keep the same order.
 */
#include "testkit/CountingAllocator.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalsAdapter.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::AdapterCallable;
using JuceVelmoraLib::DeclarativeUI::Signal;
using JuceVelmoraLib::DeclarativeUI::SignalConnector;
using JuceVelmoraLib::DeclarativeUI::Signals;
using JuceVelmoraLib::DeclarativeUI::SignalType;
using JuceVelmoraLib::DeclarativeUI::SignalTypeName;
using JuceVelmoraLib::DeclarativeUI::Slots;

constexpr const char* kLogConf = "internal debug\ndescription debug\n";
// Sizes the table, the index sequences of Board and the loops over tags. A larger value than
// AllSignatures has entries doesn't compile; a smaller one would leave the last signatures
// untested.
constexpr size_t kSignatureCount = 13;

// The argument types of the thirteen signatures in tag order: int, float, double, string.
constexpr std::array<const char*, kSignatureCount> kArgumentTypes = {
    "", "i", "ii", "iii", "if", "s", "ss", "si", "sii", "d", "dd", "di", "sd",
};

using Value = std::variant<int32_t, float, double, std::string>;
using Call = std::vector<Value>;

// Positions count from 1, like the references in slot texts. Integers are 10, 20, 30, floats 1.1,
// 2.1, doubles 1.25, 2.25 and texts "text1", "text2", so two swapped arguments of one type are
// noticed.
template <typename T>
T Sample(size_t position)
{
    // The branches return unrelated types, so they must be decided at compile time: with a plain
    // if, the string branch would not compile for a number.
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(10 * position);
    else if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(position) + 0.1f;
    else if constexpr (std::is_same_v<T, double>)
        return static_cast<double>(position) + 0.25;
    else
        return "text" + std::to_string(position);
}

// What every signal emits at its argument of that type and position.
Value SampleValue(char type, size_t position)
{
    // The type letter is known only at run time, so the result is a variant. Letters other than i,
    // f and d are read as text, which for this table means 's'.
    switch (type)
    {
    case 'i': return Sample<int32_t>(position);
    case 'f': return Sample<float>(position);
    case 'd': return Sample<double>(position);
    default: return Sample<std::string>(position);
    }
}

// The constant token of each type and the value it stands for.
const char* ConstantToken(char type)
{
    // Must stay in step with ConstantValue. The text token has a comma inside its quotes, so the
    // tests that use it also prove that quoted commas don't split an argument list.
    switch (type)
    {
    case 'i': return "7";
    case 'f': return "0.5";
    case 'd': return "2.25";
    default: return "'c, d'";
    }
}

Value ConstantValue(char type)
{
    switch (type)
    {
    // Braces and suffixes fix the variant alternative: 0.5f is stored as float and 2.25 as double,
    // and variants holding different alternatives never compare equal, even for the same number.
    case 'i': return int32_t {7};
    case 'f': return 0.5f;
    case 'd': return 2.25;
    default: return std::string("c, d");
    }
}

// Left undefined, so that only function types matching the specialisation below can be used. The
// specialisation takes the argument list apart.
template <typename Signature>
struct Probe;

template <typename... Args>
struct Probe<void(Args...)>
{
    // The returned function refers to the caller's vector, which must therefore outlive every
    // connection that may still call it.
    static std::function<void(Args...)> Recorder(std::vector<Call>& calls)
    {
        // decay turns const std::string& into std::string, and in_place_type names the alternative
        // outright, so an argument is recorded under its own type. The values are copies and stay
        // valid after the emission.
        return
            [&calls](Args... args) { calls.push_back(Call {Value(std::in_place_type<std::decay_t<Args>>, args)...}); };
    }

    static void Emit(Signal<void(Args...)>& signal) { EmitSamples(signal, std::index_sequence_for<Args...> {}); }

    template <size_t... I>
    static void EmitSamples(Signal<void(Args...)>& signal, std::index_sequence<I...>)
    {
        // The index runs from 0 and positions from 1, hence I + 1. For (const std::string&,
        // int32_t) this emits "text1" and 20.
        signal(Sample<std::decay_t<Args>>(I + 1)...);
    }
};

// Makes two tuples from one list, so their order can't drift apart: the signal objects themselves,
// and empty tags for looking up a signature by index. The tags wrap the signatures in
// type_identity because a function type can't be a tuple member.
template <typename... Signatures>
struct SignatureList
{
    using SignalObjects = std::tuple<Signal<Signatures>...>;
    using Tuple = std::tuple<std::type_identity<Signatures>...>;
};

using AllSignatures =
    SignatureList<void(), void(int32_t), void(int32_t, int32_t), void(int32_t, int32_t, int32_t), void(int32_t, float),
                  void(const std::string&), void(const std::string&, const std::string&),
                  void(const std::string&, int32_t), void(const std::string&, int32_t, int32_t), void(double),
                  void(double, double), void(double, int32_t), void(const std::string&, double)>;

// A component with one signal "S<tag>" and one slot "T<tag>" of each signature; the slots record their calls.
class Board : public Signals, public Slots
{
public:
    Board() { RegisterAll(std::make_index_sequence<kSignatureCount> {}); }
    // Runs while mSignals still exists. The registry was given pointers to those objects, and
    // members are destroyed before the base classes, so disconnecting any later would come after
    // the signals are gone.
    ~Board() override { DisconnectAll(); }

    void Emit(size_t tag) { EmitOne(tag, std::make_index_sequence<kSignatureCount> {}); }

    // Public because some tests emit values of their own through std::get instead of the samples
    // from Emit.
    AllSignatures::SignalObjects mSignals;
    // Shared by all the recording slots of a board, so the order of calls is kept even across
    // slots.
    std::vector<Call> mCalls;

private:
    template <size_t... I>
    void RegisterAll(std::index_sequence<I...>)
    {
        (RegisterOne<I>(), ...);
    }

    template <size_t I>
    void RegisterOne()
    {
        using Signature = typename std::tuple_element_t<I, AllSignatures::Tuple>::type;
        // Ties the position in AllSignatures to the library's own type number. The tests cast a
        // tag to SignalType for the expected message, which would name the wrong type if the
        // orders differed.
        static_assert(static_cast<size_t>(JuceVelmoraLib::DeclarativeUI::SignatureType<Signature>::kType) == I);
        RegisterSignal("S" + std::to_string(I), &std::get<I>(mSignals));
        // The slot's signature can't be deduced from the name and the function object alone, so it
        // is given explicitly.
        RegisterSlot<Signature>("T" + std::to_string(I), Probe<Signature>::Recorder(mCalls));
    }

    // Turns a run-time tag into a compile-time index by comparing it with each index in turn; a
    // tag outside the table emits nothing. Emit returns void, so ", 0" gives both branches of the
    // conditional the type int.
    template <size_t... I>
    void EmitOne(size_t tag, std::index_sequence<I...>)
    {
        ((tag == I
              ? (Probe<typename std::tuple_element_t<I, AllSignatures::Tuple>::type>::Emit(std::get<I>(mSignals)), 0)
              : 0),
         ...);
    }
};

std::string Name(char prefix, size_t tag)
{
    return prefix + std::to_string(tag);
}

// "$1" to "$3".
std::string Reference(size_t position)
{
    std::string text = "$";
    // Yields a single digit, which is enough because no signature has more than three arguments.
    text += static_cast<char>('0' + position);
    return text;
}

std::string Join(const std::vector<std::string>& tokens)
{
    // No tokens give an empty text, so a slot without arguments is written "T0()" and still takes
    // the adapter road.
    std::string text;
    for (size_t i = 0; i < tokens.size(); ++i)
        text += (i == 0 ? "" : ", ") + tokens[i];
    return text;
}

// Calls visit with every (signal tag, slot tag) pair and their argument types.
void ForEachPair(const std::function<void(size_t, size_t, const std::string&, const std::string&)>& visit)
{
    // 13 signals by 13 slots make 169 pairs, the equal ones included.
    for (size_t signal = 0; signal < kSignatureCount; ++signal)
        for (size_t slot = 0; slot < kSignatureCount; ++slot)
            visit(signal, slot, kArgumentTypes[signal], kArgumentTypes[slot]);
}

// The constant tokens of every argument of the slot.
std::vector<std::string> ConstantTokens(size_t slotTag)
{
    std::vector<std::string> tokens;
    for (const char type : std::string(kArgumentTypes[slotTag]))
        tokens.push_back(ConstantToken(type));
    return tokens;
}

TEST(SignalAdaptersTests, DirectConnectionNeedsOneSignatureOnBothSides)
{
    testkit::LogCapture log(kLogConf);
    for (size_t signal = 0; signal < kSignatureCount; ++signal)
        for (size_t slot = 0; slot < kSignatureCount; ++slot)
        {
            SCOPED_TRACE(Name('S', signal) + " -> " + Name('T', slot));
            log.Clear();
            // New boards for each pair, so neither connections nor recorded calls carry over from
            // the one before.
            Board source;
            Board target;
            const bool connected = SignalConnector(source, target).Connect(Name('S', signal), Name('T', slot));
            // Emitted even when the connection was refused: a connection left half made would show
            // up as a recorded call.
            source.Emit(signal);
            if (signal == slot)
            {
                EXPECT_TRUE(connected);
                Call expected;
                for (size_t k = 0; k < std::string(kArgumentTypes[signal]).size(); ++k)
                    expected.push_back(SampleValue(kArgumentTypes[signal][k], k + 1));
                // S7, for example, has the types "si" and must deliver "text1" and 20 in exactly
                // one call.
                EXPECT_EQ(target.mCalls, std::vector<Call> {expected});
                EXPECT_TRUE(log.Lines().empty());
                continue;
            }
            EXPECT_FALSE(connected);
            EXPECT_TRUE(target.mCalls.empty());
            const std::string message = std::string("The signal type ") +
                                        SignalTypeName(static_cast<SignalType>(signal)) +
                                        " is not compatible with the slot type " +
                                        SignalTypeName(static_cast<SignalType>(slot));
            const auto lines = log.Lines();
            ASSERT_EQ(lines.size(), 1u);
            // The text is searched after "] " because the line starts with a prefix that is not
            // checked here.
            EXPECT_NE(lines[0].message.find("] " + message), std::string::npos) << lines[0].message;
            EXPECT_EQ(lines[0].category, "description");
            EXPECT_EQ(lines[0].level, "error");
        }
}

// Every slot argument takes a signal argument of its own type when the signal has one (the one at the same
// position when it fits, else the last that fits), else its constant.
TEST(SignalAdaptersTests, EveryPairConnectsThroughAnAdapterAndPassesTheChosenValues)
{
    testkit::LogCapture log(kLogConf);
    ForEachPair([&](size_t signal, size_t slot, const std::string& signalTypes, const std::string& slotTypes) {
        std::vector<std::string> tokens;
        Call expected;
        for (size_t i = 0; i < slotTypes.size(); ++i)
        {
            // 0 means that no signal argument fits, as positions start at 1.
            size_t chosen = 0;
            // A match at the slot argument's own position is never replaced, any other match gives
            // way to a later one. For S8 "sii" and T2 "ii", the first argument goes from $2 to $3,
            // while the second takes $2 and keeps it. The text is T2($3, $2) and the call receives
            // 30 and 20.
            for (size_t k = 1; k <= signalTypes.size(); ++k)
                if (signalTypes[k - 1] == slotTypes[i] && chosen != i + 1)
                    chosen = k;
            // Token and expected value come from the same choice, so they can't disagree about
            // where an argument is taken from.
            tokens.push_back(chosen == 0 ? ConstantToken(slotTypes[i]) : Reference(chosen));
            expected.push_back(chosen == 0 ? ConstantValue(slotTypes[i]) : SampleValue(slotTypes[i], chosen));
        }
        const std::string slotText = Name('T', slot) + "(" + Join(tokens) + ")";
        SCOPED_TRACE(Name('S', signal) + " -> " + slotText);
        log.Clear();
        Board source;
        Board target;
        EXPECT_TRUE(SignalConnector(source, target).Connect(Name('S', signal), slotText));
        source.Emit(signal);
        // The second emission shows that the stored constants survive the first one and are not
        // moved out of the adapter.
        source.Emit(signal);
        EXPECT_EQ(target.mCalls, (std::vector<Call> {expected, expected}));
        EXPECT_TRUE(log.Lines().empty());
    });
}

TEST(SignalAdaptersTests, ReferencesToMissingOrOtherTypedSignalArgumentsAreRefused)
{
    testkit::LogCapture log(kLogConf);
    ForEachPair([&](size_t signal, size_t slot, const std::string& signalTypes, const std::string& slotTypes) {
        for (size_t i = 0; i < slotTypes.size(); ++i)
            for (size_t k = 1; k <= 3; ++k)
            {
                // Evaluated first because signalTypes[k - 1] lies outside the text when the signal
                // has too few arguments; the condition below relies on the short circuit.
                const bool beyond = k > signalTypes.size();
                if (!beyond && signalTypes[k - 1] == slotTypes[i])
                    continue;
                // The other arguments are constants of the right type, so the one replaced token
                // is the only thing that can be refused.
                std::vector<std::string> tokens = ConstantTokens(slot);
                tokens[i] = Reference(k);
                const std::string slotText = Name('T', slot) + "(" + Join(tokens) + ")";
                SCOPED_TRACE(Name('S', signal) + " -> " + slotText);
                log.Clear();
                Board source;
                Board target;
                EXPECT_FALSE(SignalConnector(source, target).Connect(Name('S', signal), slotText));
                // S2 has two integers, so T2($3, 7) reads "Can't connect argument $3 of signal S2
                // to argument 1 of slot T2: signal has 2 arguments." Both numbers count from 1,
                // while i starts at 0.
                const std::string message = "Can't connect argument " + Reference(k) + " of signal " +
                                            Name('S', signal) + " to argument " + std::to_string(i + 1) + " of slot " +
                                            Name('T', slot) +
                                            (beyond
                                                 ? ": signal has " + std::to_string(signalTypes.size()) + " arguments."
                                                 : std::string(": not the same type"));
                // Only the refused token is reported: the later ones are not looked at.
                const auto lines = log.Lines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].message, message);
                EXPECT_EQ(lines[0].category, "description");
                EXPECT_EQ(lines[0].level, "error");
                // Checks the registry as well as the calls: a refused connection must not be
                // listed either.
                EXPECT_TRUE(source.GetConnections().empty());
                source.Emit(signal);
                EXPECT_TRUE(target.mCalls.empty());
            }
    });
}

TEST(SignalAdaptersTests, TokenCountMustMatchTheSlot)
{
    testkit::LogCapture log(kLogConf);
    for (size_t slot = 0; slot < kSignatureCount; ++slot)
    {
        const size_t arity = std::string(kArgumentTypes[slot]).size();
        // One token too many is tried for all slots, one too few only where the slot has
        // arguments, as 0 - 1 would wrap around to a huge count.
        std::vector<size_t> counts = {arity + 1};
        if (arity > 0)
            counts.push_back(arity - 1);
        for (const size_t count : counts)
        {
            // Quoted text is a well-formed token but the wrong type for numeric slots. The only
            // line logged is about the count, so the count is judged before any conversion.
            std::vector<std::string> tokens(count, "'1'");
            // The second form differs only for a count of 0, where blanks between the parentheses
            // must count as no argument, just like "()".
            for (const std::string& list : {Join(tokens), count == 0 ? std::string("  ") : Join(tokens)})
            {
                const std::string slotText = Name('T', slot) + "(" + list + ")";
                SCOPED_TRACE(slotText);
                log.Clear();
                Board board;
                EXPECT_FALSE(SignalConnector(board, board).Connect("S8", slotText));
                const auto lines = log.Lines();
                ASSERT_EQ(lines.size(), 1u);
                const std::string message = "[ParseAdapterArgs] Bad number of arguments for slot " + Name('T', slot) +
                                            ". Expected " + std::to_string(arity) + ", got " + std::to_string(count) +
                                            ".";
                // rfind with start 0 matches only at the very beginning, so this tests for a
                // prefix.
                EXPECT_EQ(lines[0].message.rfind("Signals.cpp:", 0), 0u) << lines[0].message;
                EXPECT_NE(lines[0].message.find(message), std::string::npos) << lines[0].message;
            }
        }
    }
}

TEST(SignalAdaptersTests, ConstantsAreReadOnceInTheSlotArgumentsType)
{
    struct Case
    {
        const char* slotText;
        Call received;
        // Null marks a case that connects; otherwise this is the full line expected.
        const char* message;
    };
    const int32_t smallest = std::numeric_limits<int32_t>::min();
    // Numbers are read as far as they go: "12abc" gives 12, "1.9" gives 1, and "0x1F" gives 0
    // because integers are read as decimal and stop at the x. Doubles do accept hex, so 0x1p4 is
    // 16. 1e39 is beyond float and 1e400 beyond double. Between quotes of one kind the other kind
    // is plain text, and so is "$1".
    const Case cases[] = {
        {"T1(12abc)", {int32_t {12}}, nullptr},
        {"T1(1.9)", {int32_t {1}}, nullptr},
        {"T1(0x1F)", {int32_t {0}}, nullptr},
        {"T1(+7)", {int32_t {7}}, nullptr},
        {"T1(-2147483648)", {smallest}, nullptr},
        {"T1(2147483648)",
         {},
         "Bad value '2147483648' for argument 1 of slot T1. Expected a int.\n(exception: stoi argument out of range)"},
        {"T1(abc)",
         {},
         "Bad value 'abc' for argument 1 of slot T1. Expected a int.\n(exception: invalid stoi argument)"},
        // Only "$1" to "$3" are references.
        {"T1($0)", {}, "Bad value '$0' for argument 1 of slot T1. Expected a int.\n(exception: invalid stoi argument)"},
        {"T1($4)", {}, "Bad value '$4' for argument 1 of slot T1. Expected a int.\n(exception: invalid stoi argument)"},
        {"T1($01)",
         {},
         "Bad value '$01' for argument 1 of slot T1. Expected a int.\n(exception: invalid stoi argument)"},
        {"T9(.5)", {0.5}, nullptr},
        {"T9(1e3)", {1000.0}, nullptr},
        {"T9(0x1p4)", {16.0}, nullptr},
        {"T9(1e400)",
         {},
         "Bad value '1e400' for argument 1 of slot T9. Expected a double.\n(exception: stod argument out of range)"},
        {"T9(x1)",
         {},
         "Bad value 'x1' for argument 1 of slot T9. Expected a double.\n(exception: invalid stod argument)"},
        {"T4(3, 0.1)", {int32_t {3}, 0.1f}, nullptr},
        {"T4(3, 1e39)",
         {},
         "Bad value '1e39' for argument 2 of slot T4. Expected a float.\n(exception: stof argument out of range)"},
        {"T4(3, -)",
         {},
         "Bad value '-' for argument 2 of slot T4. Expected a float.\n(exception: invalid stof argument)"},
        {"T5('')", {std::string()}, nullptr},
        {"T5(`it's`)", {std::string("it's")}, nullptr},
        {"T5('a`b')", {std::string("a`b")}, nullptr},
        {"T5('a, b')", {std::string("a, b")}, nullptr},
        {"T5('$1')", {std::string("$1")}, nullptr},
        {"T6('(x)', ' ')", {std::string("(x)"), std::string(" ")}, nullptr},
        {"T5(hello)",
         {},
         "Bad value hello for argument 1 of slot T5: Strings need to be between single quotes ' or back quotes `."},
        {"T5($0)",
         {},
         "Bad value $0 for argument 1 of slot T5: Strings need to be between single quotes ' or back quotes `."},
        {"T5(a')",
         {},
         "Bad value a' for argument 1 of slot T5: Strings need to be between single quotes ' or back quotes `."},
        {"T8('two words', 1, 2)", {std::string("two words"), int32_t {1}, int32_t {2}}, nullptr},
        // The first refusal ends the conversion: the second bad token is not reported.
        {"T7(x, y)",
         {},
         "Bad value x for argument 1 of slot T7: Strings need to be between single quotes ' or back quotes `."},
    };
    testkit::LogCapture log(kLogConf);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slotText);
        log.Clear();
        Board board;
        // S0 carries no arguments, so what the slot receives can come only from the text. A bad
        // constant makes this call fail, which means that constants are converted when connecting
        // and not on each emission.
        const bool connected = SignalConnector(board, board).Connect("S0", c.slotText);
        board.Emit(0);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(connected);
            EXPECT_EQ(board.mCalls, std::vector<Call> {c.received});
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        EXPECT_FALSE(connected);
        EXPECT_TRUE(board.mCalls.empty());
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // Compared as a whole, so these lines carry no source prefix, unlike the count and
        // tokenizer messages.
        EXPECT_EQ(lines[0].message, c.message);
        EXPECT_EQ(lines[0].category, "description");
    }
}

TEST(SignalAdaptersTests, ArgumentListsAreSplitIntoTokens)
{
    struct Case
    {
        const char* list;
        std::vector<std::string> tokens;
        // What follows the slot name at the end of the message; null means that the list splits
        // without error.
        const char* ending;
    };
    // Commas inside quotes don't separate, and a quote in the middle of a token such as a'b is an
    // ordinary character. Text right after a closing quote counts as a missing comma. The echoed
    // list keeps its leading blanks but loses the trailing ones: "  1 2  " is shown as "(  1 2)".
    const Case cases[] = {
        {"a,b", {"a", "b"}, nullptr},
        {"  a ,   b  ", {"a", "b"}, nullptr},
        {"'x, y' , z", {"'x, y'", "z"}, nullptr},
        {"`it's`", {"`it's`"}, nullptr},
        {"a'b", {"a'b"}, nullptr},
        {"", {}, nullptr},
        {"    ", {}, nullptr},
        // Only the space is a blank.
        {"a,\tb", {"a", "\tb"}, nullptr},
        {"a, ", {}, "(a,): missing argument after last comma"},
        {",a", {}, "(,a): missing argument before comma."},
        {"1,,2", {}, "(1,,2): missing argument before comma."},
        {"'abc", {}, "('abc): mismatched ' quote."},
        {"1, `abc", {}, "(1, `abc): mismatched ` quote."},
        {"  1 2  ", {}, "(  1 2): missing comma after 1"},
        {"'a'b", {}, "('a'b): missing comma after 'a'"},
    };
    testkit::LogCapture log(kLogConf);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("[") + c.list + "]");
        log.Clear();
        std::string_view list = c.list;
        // The tokens are views, not copies, so the text they were cut from must outlive them; here
        // it is a string literal.
        std::vector<std::string_view> tokens;
        const bool ok = SignalConnector::TokenizeAdapterArgs(list, tokens, "Set");
        EXPECT_EQ(ok, c.ending == nullptr);
        if (ok)
        {
            EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens);
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string message = std::string("] Bad argument list: Set") + c.ending;
        // Length minus position equals the message length only if the message closes the line, so
        // nothing may follow it.
        EXPECT_EQ(lines[0].message.size() - lines[0].message.find(message), message.size()) << lines[0].message;
        EXPECT_EQ(lines[0].message.rfind("SignalConnector.cpp:", 0), 0u);
    }
}

TEST(SignalAdaptersTests, SlotTextFormsOnTheAdapterRoad)
{
    struct Case
    {
        const char* slotText;
        bool connected;
        const char* message;
    };
    // The slot name runs up to the parenthesis, so "T1 (1)" looks for "T1 " with its blank.
    // Without a closing parenthesis the whole text is taken as a name. In "T1((1))" only the outer
    // pair is removed, and "(1)" is left as a token that is no number.
    const Case cases[] = {
        {"T0()", true, nullptr},
        {"T0(   )", true, nullptr},
        {"T1()", false, "Bad number of arguments for slot T1. Expected 1, got 0."},
        {"T1 (1)", false, "The slot T1  does not exist in this component"},
        {"T1(1", false, "The slot T1(1 does not exist in this component"},
        {"T1((1))", false, "Bad value '(1)' for argument 1 of slot T1. Expected a int."},
        {"T1(1 2)", false, "missing comma after 1"},
    };
    testkit::LogCapture log(kLogConf);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slotText);
        log.Clear();
        Board board;
        EXPECT_EQ(SignalConnector(board, board).Connect("S12", c.slotText), c.connected);
        if (c.message != nullptr)
        {
            EXPECT_FALSE(log.Containing(c.message).empty());
        }
    }
}

TEST(SignalAdaptersTests, AdaptedCallsReorderRepeatAndDropArguments)
{
    struct Case
    {
        size_t signal;
        const char* slotText;
        Call received;
    };
    // S2 emits 10 and 20, S3 also 30, S8 "text1", 20 and 30. So T1($3) on S8 receives 30, and
    // T3($1, 7, $1) on S3 receives 10, 7 and 10. Signal arguments that no token names are dropped.
    const Case cases[] = {
        {2, "T2($2, $1)", {int32_t {20}, int32_t {10}}},
        {2, "T2($1, $1)", {int32_t {10}, int32_t {10}}},
        {2, "T1($2)", {int32_t {20}}},
        {8, "T1($3)", {int32_t {30}}},
        {1, "T3($1, $1, 9)", {int32_t {10}, int32_t {10}, int32_t {9}}},
        {3, "T3($3, $2, $1)", {int32_t {30}, int32_t {20}, int32_t {10}}},
        {3, "T3($1, 7, $1)", {int32_t {10}, int32_t {7}, int32_t {10}}},
        {7, "T8($1, $2, 5)", {std::string("text1"), int32_t {20}, int32_t {5}}},
        {11, "T7('x', $2)", {std::string("x"), int32_t {20}}},
        {12, "T0()", {}},
        {9, "T1(7)", {int32_t {7}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slotText);
        Board source;
        Board target;
        // Stops at a refused connection, as an emission without one would only add a misleading
        // second failure.
        ASSERT_TRUE(SignalConnector(source, target).Connect(Name('S', c.signal), c.slotText));
        source.Emit(c.signal);
        EXPECT_EQ(target.mCalls, std::vector<Call> {c.received});
    }
}

TEST(SignalAdaptersTests, FloatArrivesBitForBit)
{
    Board board;
    float received = 0.0f;
    board.RegisterSlot<void(int32_t, float)>("Exact", [&](int32_t, float value) { received = value; });
    ASSERT_TRUE(SignalConnector(board, board).Connect("S4", "Exact($1, $2)"));
    // Emits directly, because Emit would send the sample values instead of 0.1f.
    std::get<4>(board.mSignals)(1, 0.1f);
    // 0.1 has no exact binary form, so a detour through shortened text or other arithmetic could
    // change its lowest bits. Comparing the bit patterns leaves no room for rounding.
    EXPECT_EQ(std::bit_cast<uint32_t>(received), std::bit_cast<uint32_t>(0.1f));
}

// A slot that keeps only where its text argument lies, so that it allocates nothing itself.
struct TextAddresses
{
    // Four places used in a ring: the fifth address overwrites the first.
    std::array<const std::string*, 4> seen {};
    // Counts all notes and is not wrapped, so it also tells how many texts arrived.
    size_t count = 0;
    void Note(const std::string& text) { seen[count++ % seen.size()] = &text; }
};

TEST(SignalAdaptersTests, EmissionThroughAnAdapterAllocatesNothingAndCopiesNoText)
{
    Board board;
    TextAddresses addresses;
    int32_t total = 0;
    board.RegisterSlot<void(const std::string&, const std::string&)>("Pair",
                                                                     [&](const std::string& a, const std::string& b) {
                                                                         addresses.Note(a);
                                                                         addresses.Note(b);
                                                                     });
    board.RegisterSlot<void(const std::string&, int32_t, int32_t)>("Mixed",
                                                                   [&](const std::string& a, int32_t x, int32_t y) {
                                                                       addresses.Note(a);
                                                                       total += x + y;
                                                                   });
    // Constants and emitted text are longer than a string can hold without heap memory, so copying
    // one of them would be counted as an allocation.
    ASSERT_TRUE(SignalConnector(board, board).Connect("S7", "Pair($1, 'a constant far too long for a short string')"));
    ASSERT_TRUE(
        SignalConnector(board, board).Connect("S7", "Mixed('another constant beyond the small buffer', $2, 3)"));
    auto& signal = std::get<7>(board.mSignals);
    const std::string emitted = "an emitted text longer than the small-string buffer";

    // Created only after connecting and building the text, since those steps may allocate; from
    // here on the two emissions have to do without.
    const testkit::ScopedAllocationCounter counter;
    signal(emitted, 4);
    // Saved between the emissions because the second overwrites places 0 and 1. One emission notes
    // three texts: both from Pair, then one from Mixed, as the slots run in the order they were
    // connected.
    const std::array<const std::string*, 4> first = addresses.seen;
    signal(emitted, 4);
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);

    // Two emissions of three texts each; the second one's went to places 3, 0 and 1.
    EXPECT_EQ(addresses.count, 6u);
    // A referenced argument is passed on as the caller's own object.
    EXPECT_EQ(first[0], &emitted);
    // Reading through the pointer after the emission works because the constant lives in the
    // connection and not in a temporary made for the call.
    EXPECT_EQ(*first[1], "a constant far too long for a short string");
    EXPECT_EQ(*first[2], "another constant beyond the small buffer");
    // The second emission got the very same objects.
    EXPECT_EQ(addresses.seen[3], first[0]);
    EXPECT_EQ(addresses.seen[0], first[1]);
    EXPECT_EQ(addresses.seen[1], first[2]);
    // Each emission adds 4 from the signal and the constant 3, so two give 14.
    EXPECT_EQ(total, 14);
}

TEST(SignalAdaptersTests, PositionThatNoSignalArgumentFitsPassesTheConstant)
{
    std::vector<Call> calls;
    // Refers to calls, which is declared first and therefore outlives it.
    const auto slot = Probe<void(int32_t, float)>::Recorder(calls);
    using Callable = AdapterCallable<void(const std::string&, int32_t), void(int32_t, float)>;
    // Position 1 is the signal's text and doesn't fit an integer, 0 means no reference, and 3, 5
    // and -1 lie outside the two arguments. All of them must fall back to 11 without reading past
    // the signal's arguments.
    for (const int32_t position : {0, 1, 3, -1, 5})
    {
        calls.clear();
        // The constants come first, then one position for each slot argument. Position 2 for the
        // float slot argument names an integer, so the float keeps its constant 1.5 and is not
        // converted from 4.
        const Callable callable(slot, {11, 1.5f}, {position, 2});
        callable("text", 4);
        EXPECT_EQ(calls, (std::vector<Call> {{int32_t {11}, 1.5f}})) << position;
    }
    const Callable bound(slot, {11, 1.5f}, {2, 0});
    bound("text", 4);
    // Position 2 is the signal's integer and fits the first slot argument, so 4 replaces the
    // constant 11.
    EXPECT_EQ(calls.back(), (Call {int32_t {4}, 1.5f}));
}

TEST(SignalAdaptersTests, AdaptedConnectionsToOneSlotAreIndependent)
{
    testkit::LogCapture log(kLogConf);
    Board source;
    Board target;
    SignalConnector connector(source, target);
    ASSERT_TRUE(connector.Connect("S0", "T5('from void')"));
    ASSERT_TRUE(connector.Connect("S9", "T5('from double')"));
    // One pair, one connection, whatever the argument list.
    EXPECT_FALSE(connector.Connect("S0", "T5('again')"));
    // A pair is known by its signal and slot names, so the third attempt is refused although its
    // constant differs.
    EXPECT_EQ(log.Starting("[SignalConnector::Connect] connection already exists S0").size(), 1u);

    // Takes the bare slot name without the argument list, which is enough because a pair can be
    // connected only once.
    ASSERT_TRUE(connector.Disconnect("S0", "T5"));
    source.Emit(0);
    source.Emit(9);
    // The remaining connection still passes its own constant, so removing the other one took
    // nothing from it.
    EXPECT_EQ(target.mCalls, (std::vector<Call> {{std::string("from double")}}));
}

TEST(SignalAdaptersTests, DecimalCommaLocaleChangesNoNumber)
{
    // Made on the fly when the system has no such locale installed.
    testkit::TempDir folder;
    const std::string name = "de_DE.UTF-8";
    // Tries the locale in an object of its own, without changing the locale of the process, and
    // frees it at once.
    if (const locale_t installed = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr)))
        freelocale(installed);
    else
    {
        // Builds the locale into the temporary folder under the name asked for later, which
        // LOCPATH then lets setlocale find.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder.Path() / name).string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "no de_DE locale and localedef failed";
        setenv("LOCPATH", folder.Path().c_str(), 1);
    }
    // A null name only queries. The result is copied because a later setlocale call may overwrite
    // the buffer it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    unsetenv("LOCPATH");
    if (!switched)
        GTEST_SKIP() << "de_DE locale not usable";
    // The host's reading really is different.
    const double hostReading = std::strtod("0.5", nullptr);

    Board board;
    // Connecting must happen while the locale is switched, since that is when the constants are
    // read.
    const bool connected = SignalConnector(board, board).Connect("S0", "T4(2, 0.25)") &&
                           SignalConnector(board, board).Connect("S1", "T10(1.5e1, 0x1.8p1)");
    board.Emit(0);
    board.Emit(1);
    // Restored before the first expectation, so a failing check can't leave later tests with a
    // decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_EQ(hostReading, 0.0);
    EXPECT_TRUE(connected);
    // 1.5e1 is 15, and 0x1.8p1 is 1.5 times 2, so 3. S1 emits an integer that T10 doesn't use.
    EXPECT_EQ(board.mCalls, (std::vector<Call> {{int32_t {2}, 0.25f}, {15.0, 3.0}}));
}
} // namespace
