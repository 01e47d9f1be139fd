/*
 * Tables of voice layouts pin down which group ChangeActiveGroup picks for a step forward, a step
 * back or no step. The Voices helper turns (group, on) pairs into voices that have a button. The
 * second test builds its voices by hand, because it needs one without a button.
 */
#include "jucevelmoralib/src/Preset/PresetMultiLoaderGroupSearch.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
using Search = PresetMultiLoaderGroupSearch;

namespace
{
std::vector<Search::Voice> Voices(const std::vector<std::pair<int, bool>>& groupsAndOn)
{
    std::vector<Search::Voice> voices;
    // size() is read before the push, so voices are numbered 0, 1, 2 in list order.
    for (const auto& [group, on] : groupsAndOn)
        voices.push_back({static_cast<int>(voices.size()), group, true, on});
    return voices;
}
} // namespace

TEST(PresetGroupSearch, NextAndPreviousGroups)
{
    struct Case
    {
        std::vector<std::pair<int, bool>> voices;
        int active;
        int direction;
        std::optional<int> result;
    };
    // Stepping forward from the last group wraps: 3 goes to 0. With direction 0, group 2 is kept
    // while one of its voices is on, but gives way to 3 when both are off.
    const std::vector<Case> cases {
        {{{0, true}, {2, true}, {3, true}, {3, true}}, 2, 1, 3},
        {{{0, true}, {2, true}, {3, true}, {3, true}}, 2, -1, 0},
        {{{0, true}, {2, true}, {3, true}, {3, true}}, 3, 1, 0},
        {{{0, false}, {2, true}, {2, true}, {3, false}}, 2, 1, std::nullopt},
        {{{0, false}, {2, true}, {2, true}, {3, false}}, 2, -1, 2},
        {{{0, true}, {1, false}, {1, false}, {3, true}}, 0, 1, 3},
        {{{0, true}, {1, true}, {3, true}, {3, true}}, -1, 0, 3},
        {{{0, true}, {1, true}, {2, true}}, -1, 0, 0},
        {{{0, true}, {2, false}, {2, true}, {3, true}}, 2, 0, 2},
        {{{0, true}, {2, false}, {2, false}, {3, true}}, 2, 0, 3},
        {{{0, true}, {2, false}, {9, true}}, 0, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search::ChangeActiveGroup(Voices(c.voices), c.active, c.direction), c.result)
            << c.active << " " << c.direction;
}

TEST(PresetGroupSearch, VoiceWithoutButtonCountsAsEnabled)
{
    std::vector<Search::Voice> voices {{0, 0, true, true}, {1, 1, false, false}};
    EXPECT_EQ(Search::ChangeActiveGroup(voices, 0, 1), 1);
}
