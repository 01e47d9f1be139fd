#pragma once

// The named signals of a GUI component or action: signal objects (members of the component) registered under
// a name, with a hook that may create a signal on first request, and the table of the connections made from
// them through the connector.

#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <any>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace JuceVelmoraLib::DeclarativeUI
{
class SignalConnector;
class Signals;
class Slots;

// The signal object of a signature, with the library's default combiner, groups and mutex.
template <UsableSignature Signature>
using Signal = boost::signals2::signal<Signature>;

// The signal object an entry of a signal registry points at, when it is one of exactly that signature; null
// otherwise.
template <UsableSignature Signature>
Signal<Signature>* GetSignalObject(const SignalSlotEntry& entry)
{
    if (entry.mType != SignatureType<Signature>::kType)
        return nullptr;
    Signal<Signature>* const* held = std::any_cast<Signal<Signature>*>(&entry.mHolder);
    return held != nullptr ? *held : nullptr;
}

// One connection: the signal registry and the signal's name, the slot registry and the slot's name. The
// registries are compared by identity.
struct ConnectionKey
{
    const Signals* mSignals = nullptr;
    std::string mSignalName;
    const Slots* mSlots = nullptr;
    std::string mSlotName;

    friend bool operator<(const ConnectionKey& a, const ConnectionKey& b);
};

// The handles do not cut their connections when they are destroyed.
using ConnectionTable = std::map<ConnectionKey, boost::signals2::connection>;

class Signals
{
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    // Forgets the connection table; the signal objects, destroyed with their component, cut their connections.
    virtual ~Signals();

    // On-demand hook, asked by GetSignal for a name it does not hold. An override that offers a signal of
    // exactly that name registers it under that name and answers true.
    virtual bool CreateSignal(const std::string& name);

    // Registers the address of the signal object under the name (the registry does not own the object). A
    // name registered before keeps its first signal and the second registration is logged.
    template <UsableSignature Signature>
    void RegisterSignal(std::string_view name, Signal<Signature>* signal);

    // Makes the signal of that name in signal (the caller owns it) and registers it, for a hook that creates
    // its signals on demand. Made again under a name that already stands for that very object, the entry and
    // the object stay, so nothing holding its address dangles, and its connections are cut and forgotten: it
    // comes back as new. A name that stands for another object keeps it and its connections (logged as a
    // second registration), and signal is left as it was. True when the name stands for signal's object.
    template <UsableSignature Signature>
    bool MakeSignal(std::string_view name, std::unique_ptr<Signal<Signature>>& signal);

    // Copies the entry of that name into entry (asking CreateSignal once when it is unknown); false, with
    // entry untouched, when there is none.
    bool GetSignal(const std::string& name, SignalSlotEntry& entry);

    // The connections made from these signals through the connector, read only.
    const ConnectionTable& GetConnections() const { return mConnections; }

private:
    friend class SignalConnector;

    void Insert(std::string_view name, SignalType type, std::any holder);
    // The entry of that name; null when there is none. The hook is not asked.
    const SignalSlotEntry* RegisteredEntry(std::string_view name) const;
    // Cuts the connections recorded for that signal name and forgets them.
    void ForgetConnectionsOf(std::string_view name);
    static void LogRegisteredTwice(std::string_view name);

    NamedMap mEntries;
    ConnectionTable mConnections;
};

template <UsableSignature Signature>
void Signals::RegisterSignal(std::string_view name, Signal<Signature>* signal)
{
    Insert(name, SignatureType<Signature>::kType, std::any(signal));
}

template <UsableSignature Signature>
bool Signals::MakeSignal(std::string_view name, std::unique_ptr<Signal<Signature>>& signal)
{
    if (const SignalSlotEntry* entry = RegisteredEntry(name))
    {
        if (signal == nullptr || GetSignalObject<Signature>(*entry) != signal.get())
        {
            LogRegisteredTwice(name);
            return false;
        }
        ForgetConnectionsOf(name);
        // Also the connections made on the object directly, outside the connector.
        signal->disconnect_all_slots();
        return true;
    }
    if (signal == nullptr)
        signal = std::make_unique<Signal<Signature>>();
    RegisterSignal<Signature>(name, signal.get());
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
