#pragma once
// What a host hands the product controller's process call: a stereo output bus of 512 samples, its events and
// its parameter changes; `mForwarded` counts the plug-in's reported edits already sent with a block.
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"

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

    std::array<std::vector<float>, 2> mOut;
    float* mPointers[2] {};
    Steinberg::Vst::AudioBusBuffers mBus {};
    Steinberg::Vst::ProcessData mData {};
    ctltest::FixedEventList mEvents;
    hostingtest::ParamChanges mChanges;
    size_t mForwarded = 0;
};
} // namespace producttest
