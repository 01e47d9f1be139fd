#pragma once
// What a host hands the product controller's process call: a stereo output bus of 512 samples, its events and
// its parameter changes; `mForwarded` counts the plug-in's reported edits already sent with a block.
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <cstddef>
#include <vector>

namespace producttest
{
struct HostBlocks
{
    HostBlocks()
    {
        for (auto& channel : mOut)
            channel.assign(512, 0.0f);
        mPointers[0] = mOut[0].data();
        mPointers[1] = mOut[1].data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.processMode = Steinberg::Vst::kRealtime;
        mData.symbolicSampleSize = Steinberg::Vst::kSample32;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = &mEvents;
        mData.inputParameterChanges = &mChanges;
        mData.numSamples = 512;
    }
    HostBlocks(const HostBlocks&) = delete;
    HostBlocks& operator=(const HostBlocks&) = delete;

    // Blocks as a host renders them: the edits the plug-in reported since the last block (and the host's own,
    // added to mChanges) go with the next one, and its events once; the engine's answers are drained and the
    // messages left for the message thread run after each. The left channel of the blocks is returned.
    template <class Controller, class Edits>
    std::vector<float> RenderBlocks(Controller& controller, const Edits& edits, int blocks)
    {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            for (; mForwarded < edits.size(); ++mForwarded)
                mChanges.Add(edits[mForwarded].id, 0, edits[mForwarded].value);
            EXPECT_EQ(controller.process(mData), Steinberg::kResultOk);
            mChanges.Clear();
            mEvents.Clear();
            left.insert(left.end(), mOut[0].begin(), mOut[0].end());
            controller.GetProcessDataManager()->timerCallback();
            ctltest::PumpMessages();
        }
        return left;
    }

    std::array<std::vector<float>, 2> mOut;
    float* mPointers[2] {};
    Steinberg::Vst::AudioBusBuffers mBus {};
    Steinberg::Vst::ProcessData mData {};
    ctltest::FixedEventList mEvents;
    hostingtest::ParamChanges mChanges;
    size_t mForwarded = 0;
};
} // namespace producttest
