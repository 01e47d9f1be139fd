#pragma once
// What an AAX host hands one instance's render call: a MIDI input node of packets and the context record
// with its buffers, for tests and benchmarks of the AAX wrapper.
#include "fennick/src/Fennick_AlgorithmContext.h"

#include <vector>

namespace testkit
{
class AaxMidiNode : public AAX_IMIDINode
{
public:
    AAX_CMidiStream* GetNodeBuffer() override
    {
        mStream = {static_cast<uint32_t>(packets.size()), packets.data()};
        return &mStream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket*) override { return AAX_SUCCESS; }
    AAX_ITransport* GetTransport() override { return nullptr; }
    std::vector<AAX_CMidiPacket> packets;

private:
    AAX_CMidiStream mStream {};
};

// Two silent inputs, two outputs and the MIDI node; the private data is given by the caller.
struct AaxInstanceContext
{
    explicit AaxInstanceContext(int32_t blockLength, float sampleRate = 44100.0f)
        : in(static_cast<size_t>(blockLength), 0.0f), left(static_cast<size_t>(blockLength)),
          right(static_cast<size_t>(blockLength)), length(blockLength), rate(sampleRate)
    {
        inputs[0] = inputs[1] = in.data();
        outputs[0] = left.data();
        outputs[1] = right.data();
        context.mBypassPacket = &bypass;
        context.mSampleRate = &rate;
        context.mMIDIInput = &midi;
        context.mInputs = inputs;
        context.mOutputs = outputs;
        context.mBufferLength = &length;
        context.mPrivateData = &privateData;
    }
    AaxInstanceContext(const AaxInstanceContext&) = delete;
    AaxInstanceContext& operator=(const AaxInstanceContext&) = delete;

    void Render()
    {
        void* contexts[] = {&context};
        Fennick_AlgorithmProcessFunction(contexts, contexts + 1);
    }

    std::vector<float> in, left, right;
    float* inputs[2] = {};
    float* outputs[2] = {};
    int32_t bypass = 0;
    int32_t length;
    float rate;
    AaxMidiNode midi;
    Fennick_PrivateData privateData {};
    Fennick_AlgorithmContext context {};
};
} // namespace testkit
