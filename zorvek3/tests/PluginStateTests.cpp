// The plug-in's state through the built bundle: what getState writes, setState restores.
#include "HostedPluginFixture.h"

#include <fstream>
#include <map>
#include <sstream>

namespace
{
using namespace Steinberg;
using ZorvekTests::BytesStream;

class PluginStateTest : public ZorvekTests::HostedPluginTest
{
protected:
    // Loads fixtures/<name>.state and expects every listed parameter at its value in <name>-values.txt; with a
    // tolerance of 0, bit for bit as a float.
    void ExpectKeptStateLoads(const std::string& name, double tolerance)
    {
        std::ifstream stateFile(std::string(ZORVEK3_TEST_FIXTURES "/") + name + ".state", std::ios::binary);
        std::stringstream state;
        state << stateFile.rdbuf();
        ASSERT_FALSE(state.str().empty());
        std::ifstream valuesFile(std::string(ZORVEK3_TEST_FIXTURES "/") + name + "-values.txt");
        std::map<Vst::ParamID, double> expected;
        Vst::ParamID id = 0;
        double value = 0.0;
        while (valuesFile >> id >> value)
            expected[id] = value;
        const std::vector<Vst::ParamID> ids = Ids();
        ASSERT_EQ(expected.size(), ids.size());

        BytesStream stream(state.str());
        ASSERT_EQ(mComponent->setState(&stream), kResultOk);
        Settle();
        for (const Vst::ParamID listed : ids)
        {
            ASSERT_EQ(expected.count(listed), 1u) << "parameter " << listed;
            const double loaded = mController->getParamNormalized(listed);
            if (tolerance == 0.0) // the values are kept as the floats they are, to 9 digits
                EXPECT_EQ(static_cast<float>(loaded), static_cast<float>(expected[listed])) << "parameter " << listed;
            else
                EXPECT_NEAR(loaded, expected[listed], tolerance) << "parameter " << listed;
        }
    }
};
} // namespace

TEST_F(PluginStateTest, ARestoredStateGivesBackEveryParameter)
{
    Scramble(0.3);
    const std::vector<double> saved = Settle();
    const std::string state = State();
    ASSERT_FALSE(state.empty());

    Scramble(0.7);
    const std::vector<double> scrambled = Settle();
    ASSERT_NE(scrambled, saved);
    BytesStream stream(state);
    ASSERT_EQ(mComponent->setState(&stream), kResultOk);
    const std::vector<double> restored = Settle();
    const std::vector<Vst::ParamID> ids = Ids();
    ASSERT_EQ(restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR(restored[i], saved[i], 1e-6) << "parameter " << ids[i];
}

// A state an earlier version saved, with every seventh parameter away from its default (those hosts automate
// and those they do not), gives back the values that version read from it, under the same ids.
TEST_F(PluginStateTest, AStateOfAnEarlierVersionLoadsTheSameValues)
{
    ExpectKeptStateLoads("earlier", 1e-6);
}

// A kept state that holds only the values away from their defaults (every seventh parameter moved) gives back
// exactly the values it was saved with: the others at their defaults. A changed default of a saved parameter
// changes what such states load, and fails here.
TEST_F(PluginStateTest, AStateWithoutItsDefaultValuesLoadsTheValuesItWasSavedWith)
{
    ExpectKeptStateLoads("defaults-left-out", 0.0);
}

TEST_F(PluginStateTest, EmptyAndTruncatedStatesChangeNothing)
{
    Scramble(0.3);
    const std::string state = State();
    Scramble(0.6);
    const std::vector<double> before = Settle();

    EXPECT_EQ(mComponent->getState(nullptr), kResultFalse);
    EXPECT_EQ(mComponent->setState(nullptr), kResultOk); // "Empty state": nothing to apply
    BytesStream empty;
    EXPECT_EQ(mComponent->setState(&empty), kResultOk);
    BytesStream truncated(state.substr(0, state.size() / 2));
    EXPECT_EQ(mComponent->setState(&truncated), kResultFalse);
    EXPECT_EQ(Settle(), before);
}

TEST_F(PluginStateTest, HostThreadsReadAndSetUpWhileTheMessageThreadApplies)
{
    // A host reads values and states on one thread and edits and sets up on another, while the plug-in's
    // own message thread applies the edits and swaps engines.
    std::atomic<bool> stop {false};
    std::vector<std::string> states;
    const std::vector<Vst::ParamID> ids = Ids();
    std::thread reader([&] {
        while (!stop.load())
        {
            states.push_back(State());
            for (const Vst::ParamID id : ids)
                (void)mController->getParamNormalized(id);
        }
    });
    for (int round = 0; round < 4; ++round)
    {
        Scramble(0.2 + 0.15 * round);
        mPlugin->prepareToPlay(round % 2 == 0 ? 48000.0 : 44100.0, 512);
    }
    Scramble(0.9);
    const std::vector<double> concurrent = Settle();
    stop.store(true);
    reader.join();

    // The same edits made quietly end in the same values.
    Scramble(0.1);
    Settle();
    Scramble(0.9);
    EXPECT_EQ(Settle(), concurrent);

    // Every state read meanwhile is whole.
    ASSERT_FALSE(states.empty());
    for (const std::string& state : {states.front(), states[states.size() / 2], states.back()})
    {
        BytesStream stream(state);
        EXPECT_EQ(mComponent->setState(&stream), kResultOk);
    }
}
