/*
 * Stores callables by name, lets the on-demand hook add a missing one during a lookup, and keeps a
 * handle of each tracked connection so that all of them can be cut together.
 */
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <algorithm>

namespace JuceVelmoraLib::DeclarativeUI
{
Slots::~Slots()
{
    // Destroying the handles would not be enough, since a plain boost connection object does not
    // disconnect when it goes.
    DisconnectAll();
}

bool Slots::CreateSlot(const std::string& /*name*/)
{
    return false;
}

void Slots::Insert(std::string_view name, SignalType type, std::any holder)
{
    if (!InsertEntry(mEntries, name, type, std::move(holder)))
        CLOG("internal", LogLevel::Warning, "[RegisterSlot] slot is registered for the second time : ", name);
}

bool Slots::GetSlot(const std::string& name, SignalSlotEntry& entry)
{
    switch (FindEntry(mEntries, name, entry, [this](const std::string& wanted) { return CreateSlot(wanted); }))
    {
    case LookupResult::Found: return true;
    case LookupResult::Declined:
        CLOG_AT("internal", LogLevel::Warning, "this slot has not been created: ", name);
        return false;
    case LookupResult::NotRegistered: break;
    }
    CLOG_AT("internal", LogLevel::Error, "SHOULD NEVER HAPPEN - this slot is not registered: ", name);
    return false;
}

bool Slots::HasSlot(const std::string& name)
{
    SignalSlotEntry entry;
    // The copied entry is thrown away; a declined name and one that the hook claims but never
    // registered both answer false.
    return FindEntry(mEntries, name, entry, [this](const std::string& wanted) { return CreateSlot(wanted); }) ==
           LookupResult::Found;
}

void Slots::DisconnectAll()
{
    // Moved out first: nothing released with a cut connection can change the list while it is walked.
    std::vector<boost::signals2::connection> incoming;
    incoming.swap(mIncoming);
    for (auto& connection : incoming)
        connection.disconnect();
}

void Slots::TrackConnection(const boost::signals2::connection& connection)
{
    // Connections cut from the signal's side leave dead handles here. Dropping them at each
    // addition keeps the list from growing with every reconnection.
    std::erase_if(mIncoming, [](const boost::signals2::connection& held) { return !held.connected(); });
    mIncoming.push_back(connection);
}
} // namespace JuceVelmoraLib::DeclarativeUI
