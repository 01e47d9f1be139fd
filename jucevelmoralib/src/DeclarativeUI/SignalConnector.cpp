/*
 * Connects and disconnects signal and slot pairs that are named by text. The slot text decides the
 * route: a bare name needs equal signatures on both sides, while a name with parentheses goes to
 * the adapter, whose argument list is split by the tokenizer here. Each connection is stored in
 * the signal side's table under both registries and both names, and disconnecting rebuilds that
 * key to find it. Problems are logged and answered with false.
 */
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"

#include "basictools/CLog.h"

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Only the space counts as blank; a tab is an ordinary token character.
bool IsBlank(char c)
{
    return c == ' ';
}

// A double quote is not in this set and is read as part of a bare token.
bool IsQuote(char c)
{
    return c == '\'' || c == '`';
}

// The adapter form: the text ends with ")" (an empty text is a bare name).
bool EndsWithParenthesis(const std::string& slotText)
{
    return !slotText.empty() && slotText.back() == ')';
}
} // namespace

SignalConnector::~SignalConnector() = default;

// Reached for the byte signal type, which has no signature in CallWithSignature, and for values
// outside the enumeration.
void SignalConnector::LogUnknownSignalType()
{
    CLOG_AT("description", LogLevel::Error, "This signal type does not exist");
}

void SignalConnector::LogMissingSignalObject()
{
    CLOG("internal", LogLevel::Error, "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
}

void SignalConnector::LogMissingSlotCallable()
{
    CLOG("internal", LogLevel::Error, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
}

void SignalConnector::LogExistingConnection(const std::string& signalName)
{
    CLOG("internal", LogLevel::Error, "[SignalConnector::Connect] connection already exists ", signalName);
}

// The signal is looked up first, so when both names are unknown only the signal is logged. After a
// false result the signal entry may already be filled.
bool SignalConnector::FindBoth(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signalEntry,
                               SignalSlotEntry& slotEntry)
{
    if (!mSignals.GetSignal(signalName, signalEntry))
    {
        CLOG_AT("description", LogLevel::Error, "The signal ", signalName, " does not exist in this component");
        return false;
    }
    if (!mSlots.GetSlot(slotName, slotEntry))
    {
        CLOG_AT("description", LogLevel::Error, "The slot ", slotName, " does not exist in this component");
        return false;
    }
    return true;
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotText)
{
    if (EndsWithParenthesis(slotText))
    {
        // The first "(" and the final ")" bound the list, so parentheses inside an argument
        // survive. For "SetValue(1, 'a')" the first is at 8 and the size is 16, so 16 - 8 - 2 = 6
        // characters remain: "1, 'a'". "Reset()" gives an empty list.
        const size_t open = slotText.find('(');
        if (open == std::string::npos)
        {
            CLOG("description", LogLevel::Error, " Bad slot name '", slotText, "' : Missing parenthesis.");
            return false;
        }
        // A view into slotText, valid only while the caller's string lives.
        const std::string_view arguments = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);
        return ConnectWithAdapter(signalName, slotText.substr(0, open), arguments);
    }
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotText, signalEntry, slotEntry))
        return false;
    // The types were found equal above, so the signal's type selects the signature for both sides.
    return CallWithSignature(signalEntry.mType, [&]<typename Signature>(std::type_identity<Signature>) {
        const std::function<Signature>* callable = slotEntry.GetSlotCallable<Signature>();
        // An empty std::function would connect without complaint and throw only when the signal
        // fires, so it is refused here.
        if (callable == nullptr || !*callable)
        {
            LogMissingSlotCallable();
            return false;
        }
        // The callable is passed by value, so the connection does not depend on the local slot
        // entry.
        return Connect<Signature>(mSignals, mSlots, signalEntry, slotEntry, *callable);
    });
}

bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName,
                                      SignalSlotEntry& signalEntry, SignalSlotEntry& slotEntry)
{
    if (!FindBoth(signalName, slotName, signalEntry, slotEntry))
        return false;
    // Types must match exactly; an int signal is not converted to reach a double slot on this
    // route.
    if (signalEntry.mType != slotEntry.mType)
    {
        CLOG_AT("description", LogLevel::Error, "The signal type ", SignalTypeName(signalEntry.mType),
                " is not compatible with the slot type ", SignalTypeName(slotEntry.mType));
        return false;
    }
    return true;
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotText)
{
    std::string slotName = slotText;
    // Cuts at the first "(" as Connect does, so "SetValue(3)" looks for the connection of
    // "SetValue" whatever arguments it was made with.
    if (EndsWithParenthesis(slotText))
        slotName = slotText.substr(0, slotText.find('('));
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    // Signatures are not compared, because an adapter may have joined two different ones.
    if (!FindBoth(signalName, slotName, signalEntry, slotEntry))
        return false;
    return Disconnect(mSignals, mSlots, signalEntry, slotEntry);
}

bool SignalConnector::Disconnect(Signals& signals, Slots& slots, const SignalSlotEntry& signalEntry,
                                 const SignalSlotEntry& slotEntry)
{
    const auto found = signals.mConnections.find(ConnectionKey {&signals, signalEntry.mName, &slots, slotEntry.mName});
    if (found == signals.mConnections.end())
    {
        CLOG("internal", LogLevel::Error, "[SignalConnector::Disconnect] connection does not exist ",
             signalEntry.mName);
        return false;
    }
    // Must come before the erase: destroying a boost connection object does not cut the
    // connection, so the slot would keep being called with no entry left to find it by.
    found->second.disconnect();
    signals.mConnections.erase(found);
    return true;
}

// Tokens are appended without clearing the vector, and those found before an error stay in it.
// They are views into the caller's text, which must outlive them.
bool SignalConnector::TokenizeAdapterArgs(std::string_view& arguments, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    const size_t last = arguments.find_last_not_of(' ');
    // A blank list is valid and adds no tokens, which is how a slot with empty parentheses passes.
    if (last == std::string_view::npos)
        return true;
    arguments = arguments.substr(0, last + 1);
    const auto fail = [&](const auto&... ending) {
        CLOG_AT("description", LogLevel::Error, "Bad argument list: ", slotName, "(", arguments, ")", ending...);
        return false;
    };
    // Checked after the trim, so "1, " is caught as well. It also means that something follows
    // each comma the loop steps over.
    if (arguments.back() == ',')
        return fail(": missing argument after last comma");

    const size_t end = arguments.size();
    size_t position = 0;
    const auto skipBlanks = [&] {
        while (position < end && IsBlank(arguments[position]))
            ++position;
    };
    while (true)
    {
        skipBlanks();
        if (position == end)
            return true;
        const char first = arguments[position];
        // Catches a leading comma, as in ",1", and a doubled one, as in "1,,2".
        if (first == ',')
            return fail(": missing argument before comma.");
        if (IsQuote(first))
        {
            // Only the same quote character closes the token, so the other kind, commas and blanks
            // can stand inside. There is no escape character. In "'a, b', 3" the closing quote is
            // at 5, giving a token of 6 characters, and reading goes on at the comma at 6.
            const size_t closing = arguments.find(first, position + 1);
            if (closing == std::string_view::npos)
                return fail(": mismatched ", first, " quote.");
            tokens.push_back(arguments.substr(position, closing + 1 - position));
            position = closing + 1;
        }
        else
        {
            // The first character is neither blank nor comma, so the token is never empty and the
            // loop moves forward. A quote further in, as in "it's", is plain text.
            size_t stop = position;
            while (stop < end && !IsBlank(arguments[stop]) && arguments[stop] != ',')
                ++stop;
            tokens.push_back(arguments.substr(position, stop - position));
            position = stop;
        }
        skipBlanks();
        if (position == end)
            return true;
        // Two tokens need a comma between them: "1 2" fails after "1", and "'a'b" fails after the
        // closing quote.
        if (arguments[position] != ',')
            return fail(": missing comma after ", tokens.back());
        ++position;
    }
}
} // namespace JuceVelmoraLib::DeclarativeUI
