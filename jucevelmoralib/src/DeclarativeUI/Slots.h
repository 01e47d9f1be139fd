#pragma once

// The named slots of a GUI component or action: callables registered under a name, looked up by name (the
// connector joins them to signals), with a hook that may create a slot on first request. The registry also
// keeps a handle of every connection made to its slots and cuts them all when it goes away.

#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include "basictools/CLog.h"

#include <boost/signals2/connection.hpp>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SignalConnector;

class Slots
{
public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    // Cuts every connection still made to these slots.
    virtual ~Slots();

    // On-demand hook, asked by GetSlot for a name it does not hold. An override that offers a slot of exactly
    // that name registers it under that name and answers true.
    virtual bool CreateSlot(const std::string& name);

    // Stores a copy of the callable under the name. A name registered before keeps its first callable and
    // the second registration is logged. The stored callable catches a standard exception thrown by the
    // body and logs it, so none reaches the toolkit callback that triggered the slot. An empty callable is
    // stored empty, and the connector refuses it.
    template <UsableSignature Signature>
    void RegisterSlot(std::string_view name, const std::function<Signature>& callable);

    // Copies the entry of that name into entry (asking CreateSlot once when it is unknown); false, with
    // entry untouched, when there is none.
    bool GetSlot(const std::string& name, SignalSlotEntry& entry);
    // Whether a slot of exactly that name is registered or the hook creates it; logs nothing.
    bool HasSlot(const std::string& name);

    // Cuts every connection made to these slots. The owner of the slots calls it first thing in its
    // destructor, before the objects its callables use are gone; the destructor of the registry does it again.
    void DisconnectAll();

private:
    friend class SignalConnector;

    template <typename... Args>
    static std::function<void(Args...)> Guarded(std::string_view name, const std::function<void(Args...)>& callable);

    void Insert(std::string_view name, SignalType type, std::any holder);
    // Remembers a connection made to one of these slots (handles of cut connections are dropped meanwhile).
    void TrackConnection(const boost::signals2::connection& connection);

    NamedMap mEntries;
    std::vector<boost::signals2::connection> mIncoming;
};

template <typename... Args>
std::function<void(Args...)> Slots::Guarded(std::string_view name, const std::function<void(Args...)>& callable)
{
    if (!callable)
        return {};
    return [name = std::string(name), callable](Args... args) {
        try
        {
            callable(args...);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "Slot ", name, ": ", e.what());
        }
    };
}

template <UsableSignature Signature>
void Slots::RegisterSlot(std::string_view name, const std::function<Signature>& callable)
{
    std::function<Signature> copy = Guarded(name, callable);
    Insert(name, SignatureType<Signature>::kType, std::any(std::move(copy)));
}
} // namespace JuceVelmoraLib::DeclarativeUI
