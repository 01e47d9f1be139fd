/*
 * Exercises the model that presents a hosted plug-in's parameters as AAX parameters. Each test
 * builds a rig around a fake backend, drives the model through its public calls and then reads
 * what the backend recorded. Covered are the parameter list, the forwarding of changes, the
 * coupling of the two bypass controls, the choice of which plug-ins to keep, offline notifications
 * and the log lines written on closing.
 */
#include "fennick/tests/ModelRig.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FennickDataModel, PresentsMasterBypassAndOneParameterPerUsableIndex)
{
    // Hidden is left out, so the count of 3 is the master bypass, Cutoff and Drive.
    ModelRig rig({{"Cutoff", 0.25f}, {"Hidden", 0.1f, true, false}, {"Drive", 0.75f, false}});
    ASSERT_NE(rig.backend, nullptr);
    EXPECT_TRUE(rig.backend->initialised);
    EXPECT_EQ(rig.backend->setups, 1);
    const auto& parameters = rig.model->Parameters();
    ASSERT_EQ(parameters.NumParameters(), 3);
    const AAX_CParameter* bypass = parameters.GetParameterByID("MasterBypassID");
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(bypass->Name(), "Master Bypass");
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2);
    EXPECT_EQ(bypass->GetValueString(), "bypass");
    // A parameter's id is its hosted index as text, and a hidden one leaves a gap: "1" is missing
    // and Drive stays "2" instead of moving up.
    EXPECT_EQ(parameters.GetParameterByID("1"), nullptr);
    const AAX_CParameter* drive = parameters.GetParameterByID("2");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->Name(), "Drive");
    EXPECT_FALSE(drive->Automatable());
    EXPECT_EQ(drive->GetNumberOfSteps(), 50);
    EXPECT_EQ(drive->GetValueString(), "0.75");
}

TEST(FennickDataModel, ForwardsOnlyRealChangesAndNotWhileThePluginEdits)
{
    ModelRig rig;
    // The update is accepted with 0 but nothing is queued: so small a step does not count as a
    // change.
    ASSERT_EQ(rig.model->UpdateParameterNormalizedValue("0", 0.25 + 1e-7, AAX_EUpdateSource::Parameter), 0);
    EXPECT_TRUE(rig.backend->queued.empty());
    rig.model->UpdateParameterNormalizedValue("0", 0.6, AAX_EUpdateSource::Parameter);
    // A forwarded change takes two routes, to the controller and to the queue, and has to appear
    // once in each.
    EXPECT_EQ(rig.backend->controllerSets, (std::vector<std::pair<int32_t, double>> {{0, 0.6}}));
    EXPECT_EQ(rig.backend->queued, (std::vector<std::pair<int32_t, double>> {{0, 0.6}}));

    // With forwarding off the model still takes the new value, while the queue keeps just the
    // entry from the step before.
    rig.model->SetForwardToPlugin(false);
    rig.model->UpdateParameterNormalizedValue("1", 0.9, AAX_EUpdateSource::Parameter);
    EXPECT_EQ(rig.backend->queued.size(), 1u);
    EXPECT_EQ(rig.Value("1"), 0.9);

    EXPECT_EQ(rig.model->UpdateParameterNormalizedValue("7", 0.9, AAX_EUpdateSource::Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST(FennickDataModel, MasterBypassAndTheHostedBypassFollowEachOther)
{
    ModelRig rig({{"Cutoff", 0.25f}, {"Bypass", 0.0f}});
    // Set after the rig has built its model, so the model has to look these up later than its
    // construction. The number and the text must name the same parameter.
    rig.backend->bypassId = 1;
    rig.backend->bypassIdText = "1";
    rig.model->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_EUpdateSource::Parameter);
    EXPECT_EQ(rig.backend->queued.back(), (std::pair<int32_t, double> {1, 1.0}));

    // Both go back to a state where the last check means something: without this reset the master
    // bypass would still be 1.0 from the first half.
    rig.model->UpdateParameterNormalizedValue("MasterBypassID", 0.0, AAX_EUpdateSource::Parameter);
    rig.model->UpdateParameterNormalizedValue("1", 1.0, AAX_EUpdateSource::Parameter);
    EXPECT_EQ(rig.Value("MasterBypassID"), 1.0);
}

TEST(FennickDataModel, KeepsOnlyThisMakersPlugins)
{
    struct Case
    {
        const char* vendor;
        int32_t uniqueId;
        bool kept;
    };
    // The vendor match ignores case, while an empty vendor fails. A unique id of -1 is refused
    // even when the vendor matches.
    for (const Case& c : {Case {"Velmora", 0, true}, Case {"VELMORA", 1412640819, true}, Case {"Other", 0, false},
                          Case {"Velmora", -1, false}, Case {"", 0, false}})
    {
        SCOPED_TRACE(std::string(c.vendor) + " " + std::to_string(c.uniqueId));
        ModelRig rig({{"Cutoff", 0.25f}}, c.vendor, c.uniqueId);
        EXPECT_EQ(rig.model->FakeHost() != nullptr, c.kept);
        // A kept plug-in gives the master bypass plus Cutoff; a refused one leaves the master
        // bypass alone.
        EXPECT_EQ(rig.model->Parameters().NumParameters(), c.kept ? 2 : 1);
    }
}

TEST(FennickDataModel, OfflineNotificationsReachTheBackend)
{
    ModelRig rig;
    // Both offline notifications act on their id alone, with null data and size 0. The one further
    // down carries an int32 and is checked only for its return code.
    rig.model->NotificationReceived(AAX_FourCC("AXof"), nullptr, 0);
    EXPECT_TRUE(rig.backend->offline);
    rig.model->NotificationReceived(AAX_FourCC("AXox"), nullptr, 0);
    EXPECT_FALSE(rig.backend->offline);
    const int32_t on = 1;
    EXPECT_EQ(rig.model->NotificationReceived(AAX_FourCC("ASPv"), &on, sizeof on), AAX_SUCCESS);
}

// Closing an instance logs its steps as located lines, and the logger outlives it while another instance lives.
TEST(FennickDataModel, ClosingLogsLocatedStepsAndKeepsTheSharedLogger)
{
    // Declared ahead of the rigs so that it is already capturing when they log and is destroyed
    // after them.
    testkit::LogCapture log("parameters debug\n");
    // Held by pointer so that it can be closed in mid-test while second stays open.
    auto first = std::make_unique<ModelRig>();
    ModelRig second;
    ASSERT_NE(first->backend, nullptr);
    first.reset();
    const auto steps = log.Containing("[~Fennick_Parameters]");
    // Asserted, not just expected, because the loop below uses the step number to index the four
    // texts.
    ASSERT_EQ(steps.size(), 4u);
    const char* const texts[] = {"", " QUIT OK", " DELETE  OK", " NULL  OK"};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // comparison further down tests the end of the line, exact spacing included.
        EXPECT_EQ(steps[i].message.rfind("Fennick_Parameters.cpp:", 0), 0u) << steps[i].message;
        const std::string tail = std::string("[~Fennick_Parameters] ") + texts[i];
        EXPECT_EQ(steps[i].message.substr(steps[i].message.size() - tail.size()), tail) << steps[i].message;
    }
    // Drops the closing lines, so the search that follows sees only what is logged after the first
    // instance has gone.
    log.Clear();
    CLOG("parameters", LogLevel::Info, "still here");
    EXPECT_TRUE(log.Contains("still here"));
}
