#pragma once

// Joins a named signal of one component to a named slot of another (or of the same) component, from text: a
// bare slot name connects directly (both sides of one signature), a slot name followed by an argument list in
// parentheses connects through an argument adapter. A connector lives on the caller's stack; every lasting
// effect is in the signal registry's connection table.

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SignalConnector
{
public:
    SignalConnector(Signals& signals, Slots& slots) : mSignals(signals), mSlots(slots) {}
    virtual ~SignalConnector();

    // True when a new connection now exists. Failures are logged; nothing is thrown.
    bool Connect(const std::string& signalName, const std::string& slotText);
    // True when the connection of the pair was found, cut and forgotten; an argument list after the slot name
    // is ignored.
    bool Disconnect(const std::string& signalName, const std::string& slotText);
    // Both exist (the entries are filled) and have the same signature.
    bool CheckConnection(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signalEntry,
                         SignalSlotEntry& slotEntry);
    // Connects through an adapter built from the argument list (the text between the parentheses).
    bool ConnectWithAdapter(const std::string& signalName, const std::string& slotName, std::string_view arguments);

    // Splits an argument list into token views (quoted tokens keep their quotes); the list is shortened to
    // end at its last non-blank character. False, after a log line naming the slot, when it is malformed.
    static bool TokenizeAdapterArgs(std::string_view& arguments, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

    // Calls operation(std::type_identity<Signature>{}) with the signature the type stands for; any other
    // value is logged and answers false.
    template <typename Operation>
    static bool CallWithSignature(SignalType type, Operation&& operation);

    // Cuts and forgets the connection of the resolved pair.
    static bool Disconnect(Signals& signals, Slots& slots, const SignalSlotEntry& signalEntry,
                           const SignalSlotEntry& slotEntry);

    // Connects the function to the entry's signal unless the pair is connected already, and records the
    // connection on both sides.
    template <UsableSignature Signature>
    static bool Connect(Signals& signals, Slots& slots, const SignalSlotEntry& signalEntry,
                        const SignalSlotEntry& slotEntry, std::function<Signature> function);

    // "The slot's callable is empty", shared with the adapters.
    static void LogMissingSlotCallable();

private:
    static void LogUnknownSignalType();
    static void LogMissingSignalObject();
    static void LogExistingConnection(const std::string& signalName);
    // Looks both names up, logging a missing one.
    bool FindBoth(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signalEntry,
                  SignalSlotEntry& slotEntry);

    Signals& mSignals;
    Slots& mSlots;
};

template <typename Operation>
bool SignalConnector::CallWithSignature(SignalType type, Operation&& operation)
{
    using S = std::string;
    switch (type)
    {
    case SignalType::e_void_void: return operation(std::type_identity<void()> {});
    case SignalType::e_void_int: return operation(std::type_identity<void(int32_t)> {});
    case SignalType::e_void_int_int: return operation(std::type_identity<void(int32_t, int32_t)> {});
    case SignalType::e_void_int_int_int: return operation(std::type_identity<void(int32_t, int32_t, int32_t)> {});
    case SignalType::e_void_int_float: return operation(std::type_identity<void(int32_t, float)> {});
    case SignalType::e_void_string: return operation(std::type_identity<void(const S&)> {});
    case SignalType::e_void_string_string: return operation(std::type_identity<void(const S&, const S&)> {});
    case SignalType::e_void_string_int: return operation(std::type_identity<void(const S&, int32_t)> {});
    case SignalType::e_void_string_int_int: return operation(std::type_identity<void(const S&, int32_t, int32_t)> {});
    case SignalType::e_void_double: return operation(std::type_identity<void(double)> {});
    case SignalType::e_void_double_double: return operation(std::type_identity<void(double, double)> {});
    case SignalType::e_void_double_int: return operation(std::type_identity<void(double, int32_t)> {});
    case SignalType::e_void_string_double: return operation(std::type_identity<void(const S&, double)> {});
    case SignalType::e_void_bytes: break;
    }
    LogUnknownSignalType();
    return false;
}

template <UsableSignature Signature>
bool SignalConnector::Connect(Signals& signals, Slots& slots, const SignalSlotEntry& signalEntry,
                              const SignalSlotEntry& slotEntry, std::function<Signature> function)
{
    Signal<Signature>* const signal = GetSignalObject<Signature>(signalEntry);
    if (signal == nullptr)
    {
        LogMissingSignalObject();
        return false;
    }
    boost::signals2::connection& held =
        signals.mConnections[ConnectionKey {&signals, signalEntry.mName, &slots, slotEntry.mName}];
    if (held.connected())
    {
        LogExistingConnection(signalEntry.mName);
        return false;
    }
    held = signal->connect(typename Signal<Signature>::slot_type(std::move(function)));
    slots.TrackConnection(held);
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
