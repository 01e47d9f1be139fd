#pragma once

// The named slots of a GUI component or action: callables registered under a name, looked up by name (the
// connector joins them to signals), with a hook that may create a slot on first request.

#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include "basictools/CLog.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace JuceVelmoraLib::DeclarativeUI
{
// Names hashed and compared where they lie: a lookup copies nothing.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

using NamedMap = std::unordered_map<std::string, SignalSlotEntry, NameHash, std::equal_to<>>;

class Slots
{
public:
    virtual ~Slots();

    // On-demand hook, asked by GetSlot for a name it does not hold. An override that offers a slot of exactly
    // that name registers it under that name and answers true.
    virtual bool CreateSlot(const std::string& name);

    // Stores a copy of the callable under the name. A name registered before keeps its first callable and
    // the second registration is logged. The stored callable catches a standard exception thrown by the
    // body and logs it, so none reaches the toolkit callback that triggered the slot.
    template <UsableSignature Signature>
    void RegisterSlot(std::string_view name, const std::function<Signature>& callable);

    // Copies the entry of that name into entry (asking CreateSlot once when it is unknown); false, with
    // entry untouched, when there is none.
    bool GetSlot(const std::string& name, SignalSlotEntry& entry);

private:
    template <typename... Args>
    static std::function<void(Args...)> Guarded(std::string_view name, const std::function<void(Args...)>& callable);

    bool IsRegistered(std::string_view name) const;
    void LogDuplicate(std::string_view name) const;
    void Insert(std::string_view name, SignalType type, std::any holder);

    NamedMap mEntries;
};

template <typename... Args>
std::function<void(Args...)> Slots::Guarded(std::string_view name, const std::function<void(Args...)>& callable)
{
    return [name = std::string(name), callable](Args... args)
    {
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
    if (IsRegistered(name))
    {
        LogDuplicate(name);
        return;
    }
    Insert(name, SignatureType<Signature>::kType, std::any(std::move(copy)));
}
} // namespace JuceVelmoraLib::DeclarativeUI
