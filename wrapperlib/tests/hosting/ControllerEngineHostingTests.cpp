// The engine hosting on its own: fake peers, the built engine library, and no controller.
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"

#include "testkit/LogCapture.h"
#include "wrapperlib/src/Params/HostEditFollowUps.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/tests/HostingTestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// A hosting whose one processor is the built engine, found by any name, or none when the library is missing.
struct HostingRig
{
    explicit HostingRig(bool findsLibrary = true)
        : hosting(host.mPeers, [findsLibrary](const std::string&, std::string& outPath) {
              outPath = findsLibrary ? ZORVEK_PROCESSOR_LIBRARY : "";
              return findsLibrary;
          })
    {
        ProcessorDescriptors::GetInstance()->TruncateTo(0);
        ProcessorDescriptors::GetInstance()->AddDescriptor("engine", "Zorvek", true);
    }
    ~HostingRig() { ProcessorDescriptors::GetInstance()->TruncateTo(0); }

    hostingtest::FakeHost host;
    ControllerEngineHosting hosting;
};
} // namespace

TEST(ControllerEngineHosting, StartsSlotZerosEngineAndHoldsTheSlotWhileItsHandlerIsGiven)
{
    HostingRig rig;
    ControllerEngineHosting::StartSettings settings;
    settings.mLoadReportId = MakeParamId(0, 3, true);
    settings.mFollowUps = std::make_unique<HostEditFollowUps>();
    std::vector<int32_t> heldWhileGiven;
    PlugInHandler* given = nullptr;
    ASSERT_TRUE(rig.hosting.Start(std::move(settings), [&](PlugInHandler& handler) {
        given = &handler;
        for (uint32_t slot = 0; slot < 3; ++slot)
            heldWhileGiven.push_back(rig.hosting.PlugIns().GetSlotLockValue(slot));
    }));

    PlugInsManager& plugIns = rig.hosting.PlugIns();
    ASSERT_EQ(plugIns.GetSlotCount(), 1u);
    ASSERT_NE(plugIns.GetSlotHandler(0), nullptr);
    EXPECT_EQ(given, plugIns.GetSlotHandler(0));
    EXPECT_TRUE(given->IsInitialized());
    ASSERT_EQ(heldWhileGiven.size(), 3u);
    EXPECT_NE(heldWhileGiven[0], 0) << "slot 0 is held for the control side while its handler is given";
    EXPECT_EQ(plugIns.GetSlotLockValue(0), 0) << "and released once the start is over";
    EXPECT_TRUE(rig.hosting.ProcessData().IsSetUp());
    EXPECT_EQ(rig.hosting.ProcessData().GetPlugInsManager(), &plugIns);
    EXPECT_EQ(rig.hosting.Mixer().mLoadReportId, MakeParamId(0, 3, true));
    EXPECT_EQ(&rig.hosting.Peers().mFeedback, static_cast<IEngineFeedback*>(&rig.host));
}

TEST(ControllerEngineHosting, WithoutTheEngineLibraryTheStartFailsWithALogLineAndGivesNoHandler)
{
    testkit::LogCapture log("init error\nprocess error\ninternal error\n");
    HostingRig rig(false);
    bool given = false;
    EXPECT_FALSE(rig.hosting.Start({}, [&](PlugInHandler&) { given = true; }));
    EXPECT_FALSE(given);
    const auto failed = log.Starting("mPlugInsManager->LoadPlugInsFactories() failed: ControllerEngineHosting.cpp:");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].message.find(" [ WrapperLib::ControllerEngineHosting::Start ] "), std::string::npos)
        << failed[0].message;
    EXPECT_EQ(rig.hosting.LatencySamples(), 0u);
    // The hosting still takes the host's calls that need no engine.
    rig.hosting.SetUpProcessing(48000.0f, std::nullopt);
    hostingtest::ParamChanges changes;
    changes.Add(MakeParamId(0, 0, false), 0, 0.5);
    rig.hosting.FlushParameters(&changes);
}
