/*
 * Picks which voice group becomes active when the user's choice moves on, moves back or has to be
 * checked again. ChangeActiveGroup condenses the voices into a table indexed by group id, and the
 * searches walk that table from the active group's entry, wrapping around once. Unused entries
 * keep group id -1 and would pass IsEnabled, so each search has to exclude them itself. The
 * iterators point into the table passed in and are valid only while it lives.
 */
#include "jucevelmoralib/src/Preset/PresetMultiLoaderGroupSearch.h"

#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoFreeGroup = "PresetMultiLoaderComponent : No free group - dont change the active one's";
}

PresetMultiLoaderGroupSearch::Table PresetMultiLoaderGroupSearch::BuildGroupTable(const std::vector<Voice>& voices)
{
    // One entry per voice: four voices in groups 0, 0, 2, 2 fill entries 0 and 2 and leave 1 and 3
    // at -1.
    Table table(voices.size());
    for (const Voice& voice : voices)
    {
        if (voice.groupId < 0)
            continue;
        if (static_cast<size_t>(voice.groupId) >= table.size())
        {
            CLOG("gui", LogLevel::Error, "PresetMultiLoaderComponent : voice ", voice.voiceIndex, " has group id ",
                 voice.groupId, " beyond the ", table.size(), " voices - left out");
            continue;
        }
        Voice& entry = table[static_cast<size_t>(voice.groupId)];
        if (entry.groupId == -1)
            entry = voice;
        else if (voice.hasSingleButton && voice.singleOn)
        {
            entry.hasSingleButton = true;
            entry.singleOn = true;
        }
    }
    return table;
}

PresetMultiLoaderGroupSearch::Iterator PresetMultiLoaderGroupSearch::FindEnabledPartOfGroup(int groupId,
                                                                                            const Table& table)
{
    const auto found = std::find_if(table.begin(), table.end(), [groupId](const Voice& entry) {
        return entry.groupId != -1 && entry.groupId == groupId && entry.IsEnabled();
    });
    if (found != table.end())
        return found;
    CLOG("gui", LogLevel::Notice,
         "PresetMultiLoaderComponent : No enabled voice with current group id - we have to change the active one's");
    // A disabled group still has an entry, so the search goes on from its place; an unknown group
    // gives end() and the search covers the whole table.
    const auto position = std::find_if(table.begin(), table.end(),
                                       [groupId](const Voice& entry) { return entry.groupId == groupId; });
    return FindNextEnabledGroup(position, table);
}

PresetMultiLoaderGroupSearch::Iterator PresetMultiLoaderGroupSearch::FindNextEnabledGroup(Iterator position,
                                                                                          const Table& table)
{
    const bool atEnd = position == table.end();
    const int own = atEnd ? -1 : position->groupId;
    auto candidate = [&](const Voice& entry) {
        return entry.IsEnabled() && entry.groupId != -1 && (atEnd || entry.groupId != own);
    };
    if (const auto found = std::find_if(position, table.end(), candidate); found != table.end())
        return found;
    // Wraps round to the entries before position. A miss returns position, not end(), hence the
    // comparison. With groups 0 and 2 enabled and 2 active, the first search fails and this one
    // finds 0.
    if (const auto found = std::find_if(table.begin(), position, candidate); found != position)
        return found;
    CLOG("gui", LogLevel::Notice, kNoFreeGroup);
    return table.end();
}

PresetMultiLoaderGroupSearch::Iterator PresetMultiLoaderGroupSearch::FindPreviousEnabledGroup(int groupId,
                                                                                              const Table& table)
{
    const auto last = std::find_if(table.rbegin(), table.rend(),
                                   [groupId](const Voice& entry) { return entry.groupId == groupId; });
    const bool atEnd = last == table.rend();
    auto candidate = [&](const Voice& entry) {
        return entry.IsEnabled() && entry.groupId != -1 && (atEnd || entry.groupId != groupId);
    };
    if (const auto found = std::find_if(last, table.rend(), candidate); found != table.rend())
        return std::prev(found.base());
    if (const auto found = std::find_if(table.rbegin(), last, candidate); found != last)
        return std::prev(found.base());
    // No other group qualifies: stepping back stays on the current group's own record.
    if (!atEnd)
        return std::prev(last.base());
    CLOG("gui", LogLevel::Notice, kNoFreeGroup);
    return table.end();
}

std::optional<int> PresetMultiLoaderGroupSearch::ChangeActiveGroup(const std::vector<Voice>& voices, int activeGroupId,
                                                                   int direction)
{
    const Table table = BuildGroupTable(voices);
    Iterator found = table.end();
    if (direction == 0)
        found = FindEnabledPartOfGroup(activeGroupId, table);
    else if (direction > 0)
        found = FindNextEnabledGroup(
            std::find_if(table.begin(), table.end(), [&](const Voice& e) { return e.groupId == activeGroupId; }),
            table);
    else
        found = FindPreviousEnabledGroup(activeGroupId, table);
    // With direction 0 an enabled active group returns its own id, as does going back when no
    // other group qualifies; going forward in that case returns nothing. An empty voice list does
    // too.
    if (found == table.end())
        return std::nullopt;
    return found->groupId;
}
} // namespace JuceVelmoraLib
