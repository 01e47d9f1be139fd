#pragma once

#include <optional>
#include <vector>

namespace JuceVelmoraLib
{
// Choice of the active group of the multi-part loader, over plain voice records so that the widget only
// feeds in its voices' group ids and "Single" toggle states.
class PresetMultiLoaderGroupSearch
{
public:
    struct Voice
    {
        int voiceIndex = -1;
        int groupId = -1;
        bool hasSingleButton = false;
        bool singleOn = false;

        // No "Single" button, or the button is on.
        bool IsEnabled() const { return !hasSingleButton || singleOn; }
    };
    using Table = std::vector<Voice>;
    using Iterator = Table::const_iterator;

    // Entry g: the first voice of group g, with the "Single" state of any later voice of the group that is
    // on. A voice whose group id does not fit the table is left out with a log line.
    static Table BuildGroupTable(const std::vector<Voice>& voices);
    static Iterator FindEnabledPartOfGroup(int groupId, const Table& table);
    static Iterator FindNextEnabledGroup(Iterator position, const Table& table);
    // The mirror image: backward from the group's last entry, then from the end back to it; the group's own
    // entry when no other qualifies.
    static Iterator FindPreviousEnabledGroup(int groupId, const Table& table);
    // The group that becomes active for a direction (0: the active group or the next enabled one,
    // positive: next, negative: previous); nothing when the active group stays.
    static std::optional<int> ChangeActiveGroup(const std::vector<Voice>& voices, int activeGroupId, int direction);
};
} // namespace JuceVelmoraLib
