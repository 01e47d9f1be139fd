/*
 * Keeps a registry of named signals and connects signals to slots whose arguments differ, using an
 * adapter built from a textual argument list. ConnectWithAdapter fetches copies of both entries,
 * turns their runtime types into compile-time signatures and passes them to SignalAdapter. That
 * splits the list into tokens, binds each token to a constant or a signal argument, and wraps the
 * slot's callable in a function with the signal's signature. Each step runs only if the one before
 * succeeded; a refusal gives false, and no connection is made.
 */
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalsAdapter.h"

#include "basictools/CLog.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <locale.h>

namespace JuceVelmoraLib::DeclarativeUI
{
// Orders keys by signal registry, signal name, slot registry and slot name, each compared only
// when those before it are equal. Two keys are equivalent only if all four parts agree, so one
// signal can have separate entries for several slots.
bool operator<(const ConnectionKey& a, const ConnectionKey& b)
{
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    const std::less<const void*> before;
    if (a.mSignals != b.mSignals)
        return before(a.mSignals, b.mSignals);
    if (a.mSignalName != b.mSignalName)
        return a.mSignalName < b.mSignalName;
    if (a.mSlots != b.mSlots)
        return before(a.mSlots, b.mSlots);
    return a.mSlotName < b.mSlotName;
}

Signals::~Signals() = default;

bool Signals::CreateSignal(const std::string& /*name*/)
{
    // Declines the name. An answer of true would promise that the name has been registered by
    // then, because FindEntry searches once more and reports NotRegistered otherwise.
    return false;
}

void Signals::Insert(std::string_view name, SignalType type, std::any holder)
{
    // On a repeated name the first entry stays and the new holder is dropped; the caller learns of
    // it only through the log.
    if (!InsertEntry(mEntries, name, type, std::move(holder)))
        LogRegisteredTwice(name);
}

void Signals::LogRegisteredTwice(std::string_view name)
{
    CLOG("internal", LogLevel::Warning, "[RegisterSignal] signal is registered for the second time : ", name);
}

// Looks only at what is registered and does not ask CreateSignal. The pointer refers into the map:
// it survives later insertions, but not the removal of its entry.
const SignalSlotEntry* Signals::RegisteredEntry(std::string_view name) const
{
    const auto found = mEntries.find(name);
    return found != mEntries.end() ? &found->second : nullptr;
}

void Signals::ForgetConnectionsOf(std::string_view name)
{
    // The iterator advances in one place per pass: erase already returns the next element, so ++it
    // belongs to the kept entries only.
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        // The registry is compared as well as the name, so a connection from another registry's
        // signal of the same name is kept.
        if (it->first.mSignals == this && it->first.mSignalName == name)
        {
            // Must come before the erase, which destroys the handle needed to disconnect.
            it->second.disconnect();
            it = mConnections.erase(it);
        }
        else
            ++it;
    }
}

bool Signals::GetSignal(const std::string& name, SignalSlotEntry& entry)
{
    // The entry is a copy, so the caller can keep it whatever happens to the registry; it is
    // filled only for Found.
    switch (FindEntry(mEntries, name, entry, [this](const std::string& wanted) { return CreateSignal(wanted); }))
    {
    case LookupResult::Found: return true;
    case LookupResult::Declined:
        CLOG_AT("internal", LogLevel::Warning, "this signal has not been created: ", name);
        return false;
    case LookupResult::NotRegistered: break;
    }
    CLOG_AT("internal", LogLevel::Error, "SHOULD NEVER HAPPEN - this signal is not registered: ", name);
    return false;
}

// Argument adapters: one token of an adapter's argument list becomes a reference to a signal argument or a
// constant of the slot argument's type, read once when the connection is made.
namespace
{
// Numbers are read in the "C" locale, whatever the host set for LC_NUMERIC.
locale_t NumericLocale()
{
    // Created on first use and kept for the life of the process. Under a host locale with a
    // decimal comma, plain strtod would stop at the point and read "0.5" as 0.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

template <typename T>
constexpr const char* kArgumentTypeName = "";
template <>
constexpr const char* kArgumentTypeName<int32_t> = "int";
template <>
constexpr const char* kArgumentTypeName<float> = "float";
template <>
constexpr const char* kArgumentTypeName<double> = "double";

// Reads the longest numeric prefix of the text as strtol, strtof or strtod do; null on success, else the
// reason.
const char* ReadNumber(const std::string& text, int32_t& value)
{
    // If no digits can be read, strtol sets end to the start of the text, which tells "abc" apart
    // from a real "0". Trailing text is accepted: "12abc" gives 12.
    char* end = nullptr;
    // Cleared because strtol sets errno on a range error but does not reset it on success.
    errno = 0;
    const long read = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return "invalid stoi argument";
    // Where long has 64 bits, 3000000000 is read without ERANGE, so the int32_t limits need their
    // own test before the cast.
    if (errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return "stoi argument out of range";
    value = static_cast<int32_t>(read);
    return nullptr;
}

const char* ReadNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    errno = 0;
    const float read = strtof_l(text.c_str(), &end, NumericLocale());
    if (end == text.c_str())
        return "invalid stof argument";
    // Judged by the range of float: "1e50" is refused here but accepted by the double version.
    if (errno == ERANGE)
        return "stof argument out of range";
    value = read;
    return nullptr;
}

const char* ReadNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double read = strtod_l(text.c_str(), &end, NumericLocale());
    if (end == text.c_str())
        return "invalid stod argument";
    if (errno == ERANGE)
        return "stod argument out of range";
    value = read;
    return nullptr;
}

bool IsQuote(char c)
{
    return c == '\'' || c == '`';
}

template <typename Values, typename T, size_t... I>
constexpr std::array<bool, sizeof...(I)> PositionsOfType(std::index_sequence<I...>)
{
    // Gives one flag per signal argument: for a signal (string, int) and T int the result is
    // {false, true}. The table is needed because the argument number is known only at run time,
    // while the types are known only at compile time.
    return {std::is_same_v<std::tuple_element_t<I, Values>, T>...};
}

// Binds one token to one slot argument of type T fed by a signal of SignalSignature: "$1" to "$3" name the
// signal's argument of exactly that type, any other token is a constant.
template <typename SignalSignature, typename T>
bool ConvertAdapterArgument(std::string_view token, T& constant, int32_t& sourcePosition, unsigned argumentNumber,
                            const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
{
    using Arguments = SignatureArguments<SignalSignature>;
    // Zero means "pass the constant", so it must stand until a "$" token has been fully accepted.
    sourcePosition = 0;
    // Only these three tokens name a signal argument. "$4" or "$12" falls through to the constant
    // branch, where it is refused as neither a number nor a quoted string.
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3')
    {
        const auto k = static_cast<size_t>(token[1] - '0');
        constexpr auto kSameType = PositionsOfType<typename Arguments::Values, T>(
            std::make_index_sequence<Arguments::kCount> {});
        // Must precede the type test, which would otherwise index past the table; for a signal
        // without arguments even "$1" stops here.
        if (k > Arguments::kCount)
        {
            CLOG("description", LogLevel::Error, "Can't connect argument ", token, " of signal ", signalEntry.mName,
                 " to argument ", argumentNumber, " of slot ", slotEntry.mName, ": signal has ", Arguments::kCount,
                 " arguments.");
            return false;
        }
        // No conversion is attempted: an int signal argument is refused for a double slot
        // argument.
        if (!kSameType[k - 1])
        {
            CLOG("description", LogLevel::Error, "Can't connect argument ", token, " of signal ", signalEntry.mName,
                 " to argument ", argumentNumber, " of slot ", slotEntry.mName, ": not the same type");
            return false;
        }
        sourcePosition = static_cast<int32_t>(k);
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>)
    {
        // The size test comes first because front and back need a nonempty token, and because a
        // lone quote would otherwise pass as both its opening and closing mark.
        if (token.size() < 2 || !IsQuote(token.front()) || token.back() != token.front())
        {
            CLOG("description", LogLevel::Error, "Bad value ", token, " for argument ", argumentNumber, " of slot ",
                 slotEntry.mName, ": Strings need to be between single quotes ' or back quotes `.");
            return false;
        }
        // Drops the two quotes: 'abc' has 5 characters, so 3 are taken from position 1. A token of
        // two quotes gives an empty string.
        constant = std::string(token.substr(1, token.size() - 2));
        return true;
    }
    else
    {
        T value {};
        // The token is copied into a std::string because it is a view without a terminating zero,
        // which the C parsing functions need.
        if (const char* reason = ReadNumber(std::string(token), value))
        {
            CLOG("description", LogLevel::Error, "Bad value '", token, "' for argument ", argumentNumber, " of slot ",
                 slotEntry.mName, ". Expected a ", kArgumentTypeName<T>, ".\n(exception: ", reason, ")");
            return false;
        }
        constant = value;
        return true;
    }
}

// What an adapter keeps for one slot argument: a constant of the argument's type, and the number (1 to 3) of
// the signal argument passed instead, 0 to pass the constant.
template <typename T>
struct ArgBinding
{
    // Keeps its default value when a signal argument is passed instead.
    T constant {};
    int32_t sourcePosition = 0;
};

// The adapters of one slot signature, for every signal signature.
template <typename SlotSignature>
struct SignalAdapter;

template <typename... SlotArgs>
struct SignalAdapter<void(SlotArgs...)>
{
    using SlotSignature = void(SlotArgs...);
    static constexpr size_t kArity = sizeof...(SlotArgs);

    template <typename SignalSignature>
    using Callable = AdapterCallable<SignalSignature, SlotSignature>;

    // One ArgBinding per slot argument, in slot order.
    using Bindings = std::tuple<ArgBinding<std::decay_t<SlotArgs>>...>;

    // The binding step: the token count, then each token in slot order, stopping at the first refusal.
    template <typename SignalSignature>
    static bool ParseAdapterArgs(Bindings& bindings, const std::vector<std::string_view>& tokens,
                                 const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
    {
        // Guards ConvertAll, which reads tokens[I] for every slot argument without a bound check.
        // A slot (string, int) given one token logs "Expected 2, got 1".
        if (tokens.size() != kArity)
        {
            CLOG_AT("description", LogLevel::Error, "Bad number of arguments for slot ", slotEntry.mName, ". Expected ",
                    kArity, ", got ", tokens.size(), ".");
            return false;
        }
        return ConvertAll<SignalSignature>(bindings, tokens, signalEntry, slotEntry,
                                           std::make_index_sequence<kArity> {});
    }

    // Builds the adapter from the argument list and connects it.
    template <typename SignalSignature>
    static bool ParseAdapterArgs(Signals& signals, Slots& slots, const SignalSlotEntry& signalEntry,
                                 const SignalSlotEntry& slotEntry, std::string_view arguments)
    {
        // The tokens are used while the text behind arguments is still alive; the bindings hold
        // their own copies of the constants, so the adapter does not depend on that text.
        std::vector<std::string_view> tokens;
        if (!SignalConnector::TokenizeAdapterArgs(arguments, tokens, slotEntry.mName))
            return false;
        const std::function<SlotSignature>* slot = slotEntry.GetSlotCallable<SlotSignature>();
        // Covers both a holder of another signature and an empty std::function, which would throw
        // when called.
        if (slot == nullptr || !*slot)
        {
            SignalConnector::LogMissingSlotCallable();
            return false;
        }
        Bindings bindings;
        if (!ParseAdapterArgs<SignalSignature>(bindings, tokens, signalEntry, slotEntry))
            return false;
        // Takes the signal's signature so that it can be connected like a direct slot. The text
        // constants are moved out of bindings here, so bindings must not be used for a second
        // adapter.
        std::function<SignalSignature> adapter(
            MakeCallable<SignalSignature>(*slot, bindings, std::make_index_sequence<kArity> {}));
        return SignalConnector::Connect<SignalSignature>(signals, slots, signalEntry, slotEntry, std::move(adapter));
    }

private:
    template <typename SignalSignature, size_t... I>
    static bool ConvertAll(Bindings& bindings, const std::vector<std::string_view>& tokens,
                           const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry,
                           std::index_sequence<I...>)
    {
        // The fold over && runs from left to right and stops at the first false, so only the first
        // bad token is logged. For a slot without arguments it is true. I + 1 makes the argument
        // numbers in messages start at 1.
        return (ConvertAdapterArgument<SignalSignature>(tokens[I], std::get<I>(bindings).constant,
                                                        std::get<I>(bindings).sourcePosition,
                                                        static_cast<unsigned>(I + 1), signalEntry, slotEntry) &&
                ...);
    }

    // The slot's function with the constants (texts moved) and the source positions of the bindings.
    template <typename SignalSignature, size_t... I>
    static Callable<SignalSignature> MakeCallable(const std::function<SlotSignature>& slot,
                                                  [[maybe_unused]] Bindings& bindings, std::index_sequence<I...>)
    {
        // Both packs expand in slot order, so constant and source position at the same index
        // belong to the same slot argument. Moving a constant leaves its sourcePosition readable.
        return Callable<SignalSignature>(
            slot, typename Callable<SignalSignature>::Constants {std::move(std::get<I>(bindings).constant)...},
            typename Callable<SignalSignature>::SourcePositions {std::get<I>(bindings).sourcePosition...});
    }
};
} // namespace

bool SignalConnector::ConnectWithAdapter(const std::string& signalName, const std::string& slotName,
                                         std::string_view arguments)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!FindBoth(signalName, slotName, signalEntry, slotEntry))
        return false;
    // The two nested calls select one ParseAdapterArgs instance for the pair of types. For a
    // signal (string, int), a slot (int) and arguments "$2", the single binding gets
    // sourcePosition 2 and the slot receives the signal's int; with "7" it gets position 0 and
    // constant 7.
    return CallWithSignature(signalEntry.mType, [&]<typename SignalSignature>(std::type_identity<SignalSignature>) {
        return CallWithSignature(slotEntry.mType, [&]<typename SlotSignature>(std::type_identity<SlotSignature>) {
            return SignalAdapter<SlotSignature>::template ParseAdapterArgs<SignalSignature>(
                mSignals, mSlots, signalEntry, slotEntry, arguments);
        });
    });
}
} // namespace JuceVelmoraLib::DeclarativeUI
