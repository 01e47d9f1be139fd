#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <array>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
constexpr std::array<const char*, kSignalTypeCount> kSignalTypeNames = {
    "e_void_void",           "e_void_int",           "e_void_int_int",        "e_void_int_int_int",
    "e_void_int_float",      "e_void_string",        "e_void_string_string",  "e_void_string_int",
    "e_void_string_int_int", "e_void_double",        "e_void_double_double",  "e_void_double_int",
    "e_void_string_double",  "e_void_bytes",
};
} // namespace

const char* SignalTypeName(SignalType type)
{
    const auto index = static_cast<size_t>(type);
    return index < kSignalTypeNames.size() ? kSignalTypeNames[index] : "";
}

Slots::~Slots() = default;

bool Slots::CreateSlot(const std::string& /*name*/)
{
    return false;
}

bool Slots::IsRegistered(std::string_view name) const
{
    return mEntries.find(name) != mEntries.end();
}

void Slots::LogDuplicate(std::string_view name) const
{
    CLOG("internal", LogLevel::Warning, "[RegisterSlot] slot is registered for the second time : ", name);
}

void Slots::Insert(std::string_view name, SignalType type, std::any holder)
{
    SignalSlotEntry entry;
    entry.mName = std::string(name);
    entry.mType = type;
    entry.mHolder = std::move(holder);
    mEntries.emplace(std::string(name), std::move(entry));
}

bool Slots::GetSlot(const std::string& name, SignalSlotEntry& entry)
{
    if (const auto found = mEntries.find(name); found != mEntries.end())
    {
        entry = found->second;
        return true;
    }
    if (!CreateSlot(name))
    {
        CLOG_AT("internal", LogLevel::Warning, "this slot has not been created: ", name);
        return false;
    }
    if (const auto found = mEntries.find(name); found != mEntries.end())
    {
        entry = found->second;
        return true;
    }
    CLOG_AT("internal", LogLevel::Error, "SHOULD NEVER HAPPEN - this slot is not registered: ", name);
    return false;
}
} // namespace JuceVelmoraLib::DeclarativeUI
