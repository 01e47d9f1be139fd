/*
 * Tests a handler that puts a main processor and a pre-processor behind one range of parameter
 * ids. The main processor's ids come first and the pre-processor's follow, so each call is routed
 * by id and shifted to the pre-processor's own index. Several handlers can share one
 * pre-processor, but a handler that is not active on it holds its values and sends them when
 * activated. The fake processors record what arrives, which the tests read through the rig.
 */
#include "wrapperlib/src/VelmoraProcessor/MultiPlugInHandler.h"
#include "wrapperlib/tests/HandlerTestProcessor.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

using namespace WrapperLib;
using handlertest::Config;
using handlertest::Factory;
using handlertest::Named;

namespace
{
// The optional "PresetLoading" parameter takes the index after the named ones, so Params(9, "q",
// true) has ten parameters with that one at index 9.
Config Params(uint32_t count, const std::string& prefix, bool presetLoading = false)
{
    Config config;
    config.params = Named(count, prefix);
    if (presetLoading)
        config.params.push_back({count, "PresetLoading", 0});
    return config;
}

// A main processor with 100 parameters and a pre-processor with 10 (the last one "PresetLoading").
struct Rig
{
    // main and pre just supply configurations. Handlers are created from the factories built here,
    // so the last processor made has to be read through Main() and Pre().
    Rig() : main(Params(100, "m")), pre(Params(9, "q", true))
    {
        factories.mProcessorFactory = std::make_unique<Factory>(main.mConfig);
        factories.mPreProcessorFactory = std::make_unique<Factory>(pre.mConfig);
    }
    Factory& Main() { return static_cast<Factory&>(*factories.mProcessorFactory); }
    Factory& Pre() { return static_cast<Factory&>(*factories.mPreProcessorFactory); }
    // Every call passes the same holder: the first fills it, later ones find the pre-processor
    // there. The cast relies on the rig having a pre-processor factory, as without one a different
    // handler type is created.
    std::unique_ptr<MultiPlugInHandler> Make()
    {
        auto handler = CreatePlugInHandler("Zorvek", 0, factories, holder, nullptr);
        return std::unique_ptr<MultiPlugInHandler>(static_cast<MultiPlugInHandler*>(handler.release()));
    }
    Factory main;
    Factory pre;
    ProcessorFactories factories;
    // Owns the shared pre-processor. Tests declare their handlers after the rig, so these are
    // destroyed before it.
    std::unique_ptr<PrePlugInHandler> holder;
};

ParamDescriptor Descriptor(int32_t engineId, int32_t transmission, std::optional<int32_t> preId = std::nullopt)
{
    ParamDescriptor descriptor;
    descriptor.mEngineParamIndex = engineId;
    descriptor.mTransmission = transmission;
    descriptor.mPreProcessorParamIndex = preId;
    return descriptor;
}
} // namespace

TEST(MultiPlugInHandler, CreationSharesOnePreProcessorBetweenSlots)
{
    Rig rig;
    ProcessorFactories plain;
    plain.mProcessorFactory = std::make_unique<Factory>(Params(3, "p"));
    std::unique_ptr<PrePlugInHandler> unused;
    auto handler = CreatePlugInHandler("P", 0, plain, unused, nullptr);
    // Without a pre-processor factory a plain handler results and the holder stays empty.
    EXPECT_EQ(dynamic_cast<MultiPlugInHandler*>(handler.get()), nullptr);
    EXPECT_FALSE(unused);

    auto first = rig.Make();
    ASSERT_TRUE(rig.holder);
    EXPECT_TRUE(first->IsPreProcessorActive());
    EXPECT_EQ(first->GetPreProcessorHandler(), rig.holder.get());
    auto second = rig.Make();
    // Sharing the pre-processor does not make the second handler active; the first keeps that
    // role.
    EXPECT_FALSE(second->IsPreProcessorActive());
    EXPECT_EQ(second->GetPreProcessorHandler(), rig.holder.get());
}

TEST(MultiPlugInHandler, PreProcessorIdsFollowTheMainProcessors)
{
    Rig rig;
    auto handler = rig.Make();
    ASSERT_TRUE(handler->Initialize(false));
    // The main processor uses ids 0 to 99, so the pre-processor's start at 100 and its
    // "PresetLoading" at index 9 becomes 109.
    EXPECT_EQ(rig.holder->GetParameterIdOffset(), 100);
    EXPECT_EQ(rig.holder->GetPresetLoadingId(), 109);
    EXPECT_EQ(handler->GetParameterInfos(1).size(), 10u);
    EXPECT_EQ(handler->GetParameterInfos(1).count(105), 1u);
    EXPECT_EQ(handler->GetParameterInfos(0).size(), 100u);
    EXPECT_EQ(handler->FindPreProcessorParameterId("q5"), 105);
    EXPECT_TRUE(handler->IsPreProcessorParameter(100));
    EXPECT_FALSE(handler->IsPreProcessorParameter(99));

    handler->AddTransitionTriggerParameter(105);
    handler->AddTransitionTriggerParameter(7);
    // The result tells whether the id was registered as a transition trigger: 105 and 7 were, 8
    // was not.
    EXPECT_TRUE(handler->SendParameterPacket({105, 0, 0.25f}));
    EXPECT_TRUE(handler->SendParameterPacket({7, 0, 0.5f}));
    EXPECT_FALSE(handler->SendParameterPacket({8, 0, 0.5f}));
    float value = 0.0f;
    // The processor sees its own index, 105 - 100 = 5, while callers keep using 105.
    ASSERT_TRUE(rig.Pre().mLast->LastSent(5, value));
    EXPECT_EQ(value, 0.25f);
    ASSERT_TRUE(rig.Main().mLast->LastSent(7, value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_TRUE(handler->GetParameterValue(105, &value));
    EXPECT_EQ(value, 0.25f);

    // Data and set-up reach the pre-processor as well.
    EXPECT_TRUE(handler->SetParameterData(103, "xyz", 3));
    EXPECT_EQ(rig.Pre().mLast->mDataIndex, 3u);
    ASSERT_TRUE(handler->SetUpProcessing({48000.0f}));
    EXPECT_EQ(rig.Pre().mLast->mSetUpRate, 48000.0f);
    EXPECT_EQ(rig.Main().mLast->mSetUpRate, 48000.0f);
    EXPECT_TRUE(handler->Terminate());
}

TEST(MultiPlugInHandler, HeldValuesAreSentOnActivationFramedByPresetLoading)
{
    Rig rig;
    auto owner = rig.Make();
    ASSERT_TRUE(owner->Initialize(false));
    auto shared = rig.Make();
    ASSERT_TRUE(shared->Initialize(false));
    ASSERT_FALSE(shared->IsPreProcessorActive());
    handlertest::Processor& pre = *rig.Pre().mLast;
    // Cleared so that anything sent during set-up is left out of the counts below.
    pre.mSentCount = 0;

    // A second value for the same id replaces the held one, so activation sends 0.2 once and never
    // 0.1.
    EXPECT_TRUE(shared->SetParameterValue(Descriptor(104, Transmission::ToPreProcessor), 0.1f));
    EXPECT_TRUE(shared->SetParameterValue(Descriptor(104, Transmission::ToPreProcessor), 0.2f));
    // Held as well, although the result is false because 102 is no transition trigger.
    EXPECT_FALSE(shared->SendParameterPacket({102, 0, 0.3f}));
    EXPECT_TRUE(shared->SetParameterData(106, "held", 4));
    EXPECT_EQ(pre.mSentCount, 0u);
    // Still the value from before any data call, so the data was held and not delivered.
    EXPECT_EQ(pre.mDataIndex, 0xFFFFFFFFu);

    // Pass-through ids reach the inactive pre-processor at once and cancel a held value.
    shared->AddPreProcessorPassThroughParameter(102);
    EXPECT_FALSE(shared->SendParameterPacket({102, 0, 0.4f}));
    ASSERT_EQ(pre.mSentCount, 1u);
    EXPECT_EQ(pre.mSent[0].index, 2u);
    EXPECT_EQ(pre.mSent[0].value, 0.4f);
    ParamDescriptor passing = Descriptor(107, Transmission::ToPreProcessor);
    // This descriptor flag opens the same direct path for a single call, without registering the
    // id.
    passing.mSendToPreProDuringTransition = true;
    EXPECT_TRUE(shared->SetParameterValue(passing, 0.7f));
    ASSERT_EQ(pre.mSentCount, 2u);
    EXPECT_EQ(pre.mSent[1].index, 7u);

    pre.mSentCount = 0;
    // Activation sends index 9 at 1, the one value still held, then index 9 at 0. Id 102 is absent
    // because its direct send dropped the held 0.3.
    shared->SetPreProcessorActive(true);
    ASSERT_EQ(pre.mSentCount, 3u);
    EXPECT_EQ(pre.mSent[0].index, 9u);
    EXPECT_EQ(pre.mSent[0].value, 1.0f);
    EXPECT_EQ(pre.mSent[1].index, 4u);
    EXPECT_EQ(pre.mSent[1].value, 0.2f);
    EXPECT_EQ(pre.mSent[2].index, 9u);
    EXPECT_EQ(pre.mSent[2].value, 0.0f);
    // Held data is delivered too, with 106 shifted to index 6.
    EXPECT_EQ(pre.mDataIndex, 6u);
    EXPECT_EQ(pre.mData, "held");

    // Nothing is held twice.
    pre.mSentCount = 0;
    shared->SetPreProcessorActive(false);
    shared->SetPreProcessorActive(true);
    // Just the two "PresetLoading" sends remain, as the held values were used up by the first
    // activation.
    EXPECT_EQ(pre.mSentCount, 2u);
}

TEST(MultiPlugInHandler, TransmissionRoutesToOneOrBothProcessors)
{
    Rig rig;
    auto handler = rig.Make();
    ASSERT_TRUE(handler->Initialize(false));
    handlertest::Processor& main = *rig.Main().mLast;
    handlertest::Processor& pre = *rig.Pre().mLast;
    float value = 0.0f;

    // Both: main first, then the pre-processor's id of the shared parameter.
    EXPECT_TRUE(handler->SetParameterValue(Descriptor(3, Transmission::Shared, 101), 0.6f));
    ASSERT_TRUE(main.LastSent(3, value));
    EXPECT_EQ(value, 0.6f);
    ASSERT_TRUE(pre.LastSent(1, value));
    EXPECT_EQ(value, 0.6f);
    // A shared parameter without a pre-processor id: the main part is sent, the call fails.
    EXPECT_FALSE(handler->SetParameterValue(Descriptor(4, Transmission::Shared), 0.6f));
    ASSERT_TRUE(main.LastSent(4, value));
    // The pre-processor part fails when the pre-processor is terminated.
    EXPECT_TRUE(handler->SetParameterValue(Descriptor(105, Transmission::ToPreProcessor), 0.9f));
    ASSERT_TRUE(pre.LastSent(5, value));
    EXPECT_EQ(value, 0.9f);
    // A pre-processor id alone does not cause a send there; the transmission kind decides, and
    // here the main processor gets the value.
    const size_t mainSent = main.mSentCount;
    EXPECT_TRUE(handler->SetParameterValue(Descriptor(5, Transmission::ToProcessor, 105), 0.1f));
    EXPECT_EQ(main.mSentCount, mainSent + 1);
    // Terminates the pre-processor behind the handler's back, so the shared send can no longer
    // reach both sides.
    ASSERT_TRUE(rig.holder->Terminate());
    EXPECT_FALSE(handler->SetParameterValue(Descriptor(3, Transmission::Shared, 101), 0.6f));
}

TEST(MultiPlugInHandler, TerminateNeedsAnActivePreProcessor)
{
    Rig rig;
    auto owner = rig.Make();
    auto shared = rig.Make();
    ASSERT_TRUE(owner->Initialize(false));
    ASSERT_TRUE(shared->Initialize(false));
    // The call reports false because this handler is not active on the pre-processor, yet its own
    // part is shut down. The pre-processor keeps running until the owner terminates.
    EXPECT_FALSE(shared->Terminate());
    EXPECT_FALSE(shared->IsInitialized());
    EXPECT_TRUE(rig.holder->IsInitialized());
    EXPECT_TRUE(owner->Terminate());
    EXPECT_FALSE(rig.holder->IsInitialized());
}

TEST(MultiPlugInHandler, IdsOutsideThePreProcessorAreNotHeld)
{
    testkit::LogCapture log("process debug\n");
    Rig rig;
    auto owner = rig.Make();
    auto shared = rig.Make();
    ASSERT_TRUE(owner->Initialize(false));
    ASSERT_TRUE(shared->Initialize(false));
    // The last valid id is 109, so 500 has no place to be held and must not turn up on activation.
    EXPECT_FALSE(shared->SendParameterPacket({500, 0, 0.5f}));
    EXPECT_EQ(log.Starting("Pre-processor parameter id 500 cannot be held").size(), 1u);
    rig.Pre().mLast->mSentCount = 0;
    shared->SetPreProcessorActive(true);
    EXPECT_EQ(rig.Pre().mLast->mSentCount, 2u); // only the "PresetLoading" frame
}
