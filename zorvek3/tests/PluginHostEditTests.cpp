// Host edits through the built bundle: bursts from a host thread, and host calls made while edits wait.
#include "HostedPluginFixture.h"

#include <map>
#include <set>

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

    Target Titled(const juce::String& title)
    {
        for (const Target& target : Automatable())
            if (target.mTitle == title)
                return target;
        ADD_FAILURE() << "no parameter " << title;
        return {};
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
    // Effect types included: what a type sets of its slot comes after it, and the host edits those later.
    const std::vector<Target> targets = Automatable();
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

// Choosing an effect type sets its slot's mix and switches the effects on. The host's edits of those made after
// the type in the same burst win, also when they set the value the parameter had before; an edit made before
// the type gives way to it. The host reads back its own values at once, and a state taken right after holds
// what the plug-in then applies.
TEST_F(HostEditTest, EditsMadeAfterAnEffectTypeOutlastWhatTheTypeSets)
{
    const Target effectsOn = Titled("Effects On");
    std::vector<Target> types;
    std::vector<Target> mixes;
    for (int slot = 1; slot <= 4; ++slot)
    {
        types.push_back(Titled("FX" + juce::String(slot) + " Effect Type"));
        mixes.push_back(Titled("FX" + juce::String(slot) + " Mix"));
    }
    for (size_t i = 0; i < types.size(); ++i)
    {
        mController->setParamNormalized(types[i].mId, 0.0);
        mController->setParamNormalized(mixes[i].mId, 0.0);
    }
    mController->setParamNormalized(effectsOn.mId, 0.0);
    Settle();

    struct Case
    {
        int mTypeItem;     // its mix level: Reverb and Delay 0.3, Chorus 0.5, Compressor 1
        double mMixBefore; // -1: none
        double mMixAfter;  // -1: none
        double mMix;
    };
    const Case cases[] = {
        {1, -1.0, 0.0, 0.0}, // back to the mix it had
        {5, -1.0, 0.8, 0.8},
        {9, 0.2, 0.65, 0.65},
        {2, 0.9, -1.0, 0.3}, // set before the type only
    };
    std::vector<double> readBack(types.size() * 2 + 1);
    std::string state;
    std::thread host([&] {
        for (size_t i = 0; i < types.size(); ++i)
        {
            if (cases[i].mMixBefore >= 0.0)
                mController->setParamNormalized(mixes[i].mId, cases[i].mMixBefore);
            mController->setParamNormalized(types[i].mId, double(cases[i].mTypeItem) / types[i].mSteps);
            if (cases[i].mMixAfter >= 0.0)
                mController->setParamNormalized(mixes[i].mId, cases[i].mMixAfter);
        }
        mController->setParamNormalized(effectsOn.mId, 0.0);
        for (size_t i = 0; i < types.size(); ++i)
        {
            readBack[2 * i] = mController->getParamNormalized(types[i].mId);
            readBack[2 * i + 1] = mController->getParamNormalized(mixes[i].mId);
        }
        readBack.back() = mController->getParamNormalized(effectsOn.mId);
        state = State();
    });
    host.join();

    std::vector<Target> targets {effectsOn};
    std::vector<double> expected {0.0};
    for (size_t i = 0; i < types.size(); ++i)
    {
        const double type = double(cases[i].mTypeItem) / types[i].mSteps;
        EXPECT_NEAR(readBack[2 * i], type, 1e-6) << "read back, type " << i + 1;
        if (cases[i].mMixAfter >= 0.0)
        {
            EXPECT_NEAR(readBack[2 * i + 1], cases[i].mMixAfter, 1e-6) << "read back, mix " << i + 1;
        }
        targets.insert(targets.end(), {types[i], mixes[i]});
        expected.insert(expected.end(), {type, cases[i].mMix});
    }
    EXPECT_NEAR(readBack.back(), 0.0, 1e-6) << "read back, effects on";
    Settle();
    ExpectValues(targets, expected, "applied");

    for (const Target& target : targets)
        mController->setParamNormalized(target.mId, 0.5);
    Settle();
    ZorvekTests::BytesStream stream(state);
    ASSERT_EQ(mComponent->setState(&stream), kResultOk);
    Settle();
    ExpectValues(targets, expected, "restored");
}

// A host's edit of any parameter, made as the toolkit's host makes it, while it plays: what the plug-in changes of
// other parameters in answer (an effect type's mix and switches, whatever the actions file ties together) reaches
// the host as edits of the plug-in's own, so that the host shows, plays and saves the values the plug-in holds.
TEST_F(HostEditTest, WhatAHostEditChangesOfOtherParametersReachesTheHost)
{
    std::map<Vst::ParamID, juce::AudioProcessorParameter*> hosted;
    for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            hosted[Vst::ParamID(withId->getParameterID().getLargeIntValue())] = parameter;
    const std::vector<Vst::ParamID> ids = Ids();
    auto disagreeing = [&](const std::set<Vst::ParamID>& which, const juce::String& edited) {
        std::vector<juce::String> titles;
        for (const Vst::ParamID id : which)
            if (hosted.count(id) != 0 && std::abs(hosted[id]->getValue() - mController->getParamNormalized(id)) > 1e-6)
                titles.push_back(hosted[id]->getName(64) + " after " + edited);
        return titles;
    };

    juce::AudioBuffer<float> block(std::max(2, mPlugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    // The parameters that moved with another one's edit, by the edited one.
    std::map<juce::String, std::set<Vst::ParamID>> movedBy;
    for (const Target& target : Automatable())
    {
        Vst::ParameterInfo info {};
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
            if (mController->getParameterInfo(i, info) == kResultTrue && info.id == target.mId)
                break;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) || hosted.count(target.mId) == 0)
            continue;
        // Another item of a list, another value of a knob.
        const double now = mController->getParamNormalized(target.mId);
        const double value = target.mSteps > 0
                                 ? std::fmod(std::round(now * target.mSteps) + 1.0, target.mSteps + 1.0) / target.mSteps
                                 : (now < 0.5 ? now + 0.37 : now - 0.37);
        const std::vector<double> before = Values();
        hosted[target.mId]->setValueNotifyingHost(float(value));
        // The engine takes the edit with the block and sets what answers it there; a state read then applies the
        // host's edit and hands on what the engine set before it returns.
        mPlugin->processBlock(block, midi);
        (void)State();
        const std::vector<double> after = Values();
        std::set<Vst::ParamID>& moved = movedBy[target.mTitle];
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] != target.mId && before[i] != after[i])
                moved.insert(ids[i]);
        // The host holds what the actions of the actions file moved: they watch the effect types. (Other edits
        // move values the engine gives back in its own time, such as a sequencer's steps.)
        if (target.mTitle.endsWith("Effect Type"))
            for (const juce::String& title : disagreeing(moved, target.mTitle))
                ADD_FAILURE() << "the host holds another value of " << title;
    }
    // The effect types of the four slots set their slot's mix and switches.
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_FALSE(movedBy["FX" + juce::String(slot) + " Effect Type"].empty()) << slot;
}
