// Host edits through the built bundle: bursts from a host thread, and host calls made while edits wait.
#include "HostedPluginFixture.h"

namespace
{
using namespace Steinberg;

class HostEditTest : public ZorvekTests::HostedPluginTest
{
protected:
    struct Target
    {
        Vst::ParamID mId;
        int32 mSteps;
        juce::String mTitle;
    };

    std::vector<Target> Automatable()
    {
        std::vector<Target> targets;
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            mController->getParameterInfo(i, info);
            if ((info.flags & Vst::ParameterInfo::kCanAutomate) && !(info.flags & Vst::ParameterInfo::kIsReadOnly))
                targets.push_back({info.id, info.stepCount,
                                   juce::String(juce::CharPointer_UTF16(
                                       reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)))});
        }
        return targets;
    }

    // A value of its own for each parameter, another one in each round.
    static double ValueFor(const Target& target, int round, size_t index)
    {
        if (target.mSteps > 0)
            return double((round + index) % size_t(target.mSteps + 1)) / target.mSteps;
        return std::fmod(0.0173 * round + 0.37 * double(index), 1.0);
    }

    void ExpectValues(const std::vector<Target>& targets, const std::vector<double>& expected, const char* when)
    {
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_NEAR(mController->getParamNormalized(targets[i].mId), expected[i], 1e-6)
                << when << ", parameter " << targets[i].mId;
    }
};
} // namespace

TEST_F(HostEditTest, ABurstOfEditsEndsAtTheLatestValuesAndLetsTheHostDeactivate)
{
    const std::vector<Target> targets = Automatable();
    ASSERT_FALSE(targets.empty());
    constexpr int kRounds = 500;
    std::vector<double> latest(targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        latest[i] = ValueFor(targets[i], kRounds - 1, i);

    // The host's own thread edits every parameter again and again, then deactivates and sets up again.
    tresult deactivated = kResultFalse;
    tresult activated = kResultFalse;
    std::thread host([&] {
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < targets.size(); ++i)
                mController->setParamNormalized(targets[i].mId, ValueFor(targets[i], round, i));
        deactivated = mComponent->setActive(false);
        activated = mComponent->setActive(true);
    });
    host.join();
    EXPECT_EQ(deactivated, kResultOk);
    EXPECT_EQ(activated, kResultOk);

    // What the host reads back at once, and what the plug-in holds once it applied them.
    ExpectValues(targets, latest, "read back");
    Settle();
    ExpectValues(targets, latest, "applied");
}

TEST_F(HostEditTest, AValueSetBackWhileTheFirstEditWaitsIsKept)
{
    const std::vector<Target> targets = Automatable();
    const std::vector<double> before = Settle();
    const std::vector<Vst::ParamID> ids = Ids();
    std::vector<double> original;
    for (const Target& target : targets)
        original.push_back(before[size_t(std::find(ids.begin(), ids.end(), target.mId) - ids.begin())]);

    // From a host thread: every parameter moves, then goes back, before the message thread applies the moves.
    std::thread host([&] {
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const double moved = original[i] < 0.5 ? 1.0 : 0.0;
            mController->setParamNormalized(targets[i].mId, moved);
        }
        for (size_t i = 0; i < targets.size(); ++i)
            mController->setParamNormalized(targets[i].mId, original[i]);
    });
    host.join();
    Settle();
    ExpectValues(targets, original, "set back");
}

TEST_F(HostEditTest, AStateTakenRightAfterEditsHoldsThem)
{
    // A chosen effect type sets its slot's mix and switches the chain on, whenever the message thread applies
    // it among the other edits: the types stay as they are, so that every value the host set is its own.
    std::vector<Target> targets = Automatable();
    std::erase_if(targets, [](const Target& target) { return target.mTitle.endsWith("Effect Type"); });
    std::vector<double> edited(targets.size());
    std::string state;
    std::thread host([&] {
        for (size_t i = 0; i < targets.size(); ++i)
        {
            edited[i] = ValueFor(targets[i], 7, i);
            mController->setParamNormalized(targets[i].mId, edited[i]);
        }
        state = State();
    });
    host.join();

    Scramble(0.45);
    Settle();
    ZorvekTests::BytesStream stream(state);
    ASSERT_EQ(mComponent->setState(&stream), kResultOk);
    Settle();
    ExpectValues(targets, edited, "restored");
}
