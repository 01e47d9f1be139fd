/*
 * Runs a voice group against fake managers that give a fixed answer about their oldest voice and
 * record how often they are asked and which voices they lose. Each table row builds its managers,
 * joins them to a group and calls for one steal. The group must ask every member once and take a
 * voice from the expected member alone, or from none.
 */
#include "engine/fx/VoiceManagerGroup.h"

#include <gtest/gtest.h>

#include <vector>

// Oldest-voice release of a voice-manager group.
namespace
{
class ScriptedManager : public engine::IVoiceManagerBase
{
public:
    ScriptedManager(uint32_t voice, uint64_t stamp) : mAnswer {voice, stamp} {}
    engine::OldestVoice FindOldestVoice() override
    {
        ++mAsked;
        return mAnswer;
    }
    void StealVoice(uint32_t voice) override { mStolen.push_back(voice); }
    uint32_t GetActiveNoteCount() override { return 1; }

    engine::OldestVoice mAnswer;
    int mAsked = 0;
    std::vector<uint32_t> mStolen;
};

TEST(VoiceManagerGroup, StealsTheOldestVoiceOfTheGroupOnce)
{
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        const char* label;
        // An index of 255 offers no voice whatever its stamp: {255, 0} loses to {3, 77}. Otherwise
        // the smallest stamp wins, so 900 goes before 2^51 + 3.
        std::vector<engine::OldestVoice> answers;
        int thief; // index of the member that loses a voice, -1 for none
        uint32_t voice;
    } cases[] = {
        {"empty group", {}, -1, 0},
        {"nobody offers a voice", {{255, 3}, {255, 1}}, -1, 0},
        {"only never-stamps", {{0, kNever}, {0, kNever}}, -1, 0},
        {"smallest stamp", {{4, 90}, {2, 12}, {7, 40}}, 1, 2},
        {"tie goes to the earlier member", {{5, 12}, {2, 12}}, 0, 5},
        {"a released voice beats an older held one", {{1, (uint64_t {1} << 51) + 3}, {6, 900}}, 1, 6},
        {"skips 255 before a real answer", {{255, 0}, {3, 77}}, 1, 3},
    };
    for (const Case& c : cases)
    {
        std::vector<ScriptedManager> managers;
        managers.reserve(c.answers.size());
        for (const engine::OldestVoice& answer : c.answers)
            managers.emplace_back(answer.mVoiceIndex, answer.mStamp);
        engine::VoiceManagerGroup group;
        group.mLimit = 2;
        // Members are joined after the vector is complete, because they refer to the managers in
        // it and a reallocation would move those.
        for (ScriptedManager& manager : managers)
            group.mMembers.emplace_back(manager);
        group.StealOldestVoice();
        for (size_t m = 0; m < managers.size(); ++m)
        {
            EXPECT_EQ(managers[m].mAsked, 1) << c.label;
            if (static_cast<int>(m) == c.thief)
                EXPECT_EQ(managers[m].mStolen, std::vector<uint32_t> {c.voice}) << c.label;
            else
                EXPECT_TRUE(managers[m].mStolen.empty()) << c.label << " member " << m;
        }
    }
}
} // namespace
