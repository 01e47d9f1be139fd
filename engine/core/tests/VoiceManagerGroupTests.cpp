/*
 * Checks which voice a group of voice managers gives up, first with scripted answers and a direct
 * call, then by playing notes on managers that share a group. The group holds its members by
 * reference and asks them for their oldest voice; the one with the smallest stamp loses it. In the
 * second part, a log shared by the managers shows the order of starts and kills across them.
 */
#include "engine/core/VoiceManagerGroup.h"

#include <gtest/gtest.h>

#include <string>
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
    // Voice 255 means that a member has nothing to offer, whatever its stamp, and the largest
    // stamp is never chosen either. In the case of the released voice, bit 51 lifts the held
    // voice's stamp of 3 far above 900, so the released voice goes first although it is younger.
    struct Case
    {
        const char* label;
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
        // References are taken only once the vector is complete, since growing it would move the
        // managers and leave the references dangling.
        for (ScriptedManager& manager : managers)
            group.mMembers.emplace_back(manager);
        group.StealOldestVoice();
        for (size_t m = 0; m < managers.size(); ++m)
        {
            // The group asks each member exactly once, even when an early one has already given a
            // usable answer.
            EXPECT_EQ(managers[m].mAsked, 1) << c.label;
            if (static_cast<int>(m) == c.thief)
                EXPECT_EQ(managers[m].mStolen, std::vector<uint32_t> {c.voice}) << c.label;
            else
                EXPECT_TRUE(managers[m].mStolen.empty()) << c.label << " member " << m;
        }
    }
}

// A voice manager that logs its starts and kills.
template <uint32_t VoiceCount>
class LoggingVoices : public engine::IVoiceManager<VoiceCount>
{
public:
    LoggingVoices(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log)
    {
        this->SetMonophonic(VoiceCount == 1);
    }
    void OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool) override
    {
        mLog.push_back(mName + " start " + std::to_string(voice) + " " + std::to_string(note.mNote));
    }
    // Notes never end by themselves here, so a started voice stays active until it is killed.
    bool IsVoiceFinished(uint32_t) override { return false; }
    void OnVoiceRelease(uint32_t) override {}
    void OnVoiceKill(uint32_t voice) override { mLog.push_back(mName + " kill " + std::to_string(voice)); }
    void Play(uint8_t note) { this->HandleMidiEvent(dsp::MIDIEvent {0, 0x90, note, 100, 0}); }

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

// A note-on that takes a free voice while the group's members hold its limit gives up the group's
// oldest voice first, wherever it is.
TEST(VoiceManagerGroup, ANoteOnAtTheGroupLimitGivesUpTheOldestVoiceOfTheGroup)
{
    // A limit of 0 means no limit. With 5, the fifth note finds four held and fits. With 4, it
    // first costs a's note 60. With 3, the fourth note already costs note 60 and the fifth then
    // costs b's note 62. The kill is logged before the start it makes room for.
    struct Case
    {
        uint32_t limit;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"a start 0 60", "b start 0 62", "a start 1 64", "b start 1 65", "m start 0 67"}},
        {5, {"a start 0 60", "b start 0 62", "a start 1 64", "b start 1 65", "m start 0 67"}},
        {4, {"a start 0 60", "b start 0 62", "a start 1 64", "b start 1 65", "a kill 0", "m start 0 67"}},
        {3, {"a start 0 60", "b start 0 62", "a start 1 64", "a kill 0", "b start 1 65", "b kill 0", "m start 0 67"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        LoggingVoices<3> a("a", log);
        LoggingVoices<3> b("b", log);
        LoggingVoices<1> mono("m", log);
        engine::VoiceManagerGroup group;
        group.mLimit = c.limit;
        // The link is needed in both directions: the group searches its members, and a manager
        // reaches the group through SetGroup when a note arrives.
        group.mMembers = {a, b, mono};
        for (engine::IVoiceManagerBase* member :
             {static_cast<engine::IVoiceManagerBase*>(&a), static_cast<engine::IVoiceManagerBase*>(&b),
              static_cast<engine::IVoiceManagerBase*>(&mono)})
            member->SetGroup(&group);
        // Moving to a new block between notes gives them different ages. The managers advance
        // together so that their stamps can be compared across the group.
        const auto nextBlock = [&] {
            a.AdvanceBlockCounter();
            b.AdvanceBlockCounter();
            mono.AdvanceBlockCounter();
        };
        a.Play(60);
        nextBlock();
        b.Play(62);
        nextBlock();
        a.Play(64);
        nextBlock();
        b.Play(65);
        nextBlock();
        // The mono manager's single voice is free, so a kill here comes from the group's limit and
        // not from its own.
        mono.Play(67);
        EXPECT_EQ(log, c.expected) << "limit " << c.limit;
    }
}
} // namespace
