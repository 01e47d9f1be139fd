/*
 * Runs four effect slots in a row or as two parallel pairs, with a gain put on the input and taken
 * off again at the output. UpdateParameters turns the chain's own parameters into gains, smoother
 * targets and a routing mode; Process then fills an input table per slot in mSlotInputs, links the
 * slots as neighbours and runs them. In series the base class drives the run through ProcessSlot,
 * while the paired routing calls RunSlot directly. Both routes share the scratch buffers mBusA and
 * mBusB, which InitImpl must have sized before a block can be played.
 */
#include "engine/distortion/FX9Container.h"

#include "engine/distortion/DistortionHelpers.h"

#include "basictools/PotardMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace Processor
{
namespace
{
// These pin the parameter layout: four slots of 532 give 2128, where the chain's own five begin. A
// parameter added to an effect shifts the indexes behind it and stops the build here.
static_assert(FX9Container::kChildParameterCount == 4 * 532);
static_assert(FX9Container::kRouting == 2128);
static_assert(FX9Container::kParameterCount == 2133);

constexpr uint32_t kNoEntry = UINT32_MAX;

// How a slot's effect type takes the slot's two modulation signals: the entries of the slot's input
// list that receive them and the entries that are disconnected.
struct ModulationWiring
{
    uint32_t mSignal1;
    uint32_t mSignal2;
    // Seven places fit the longest list in kWiring, that of type 4. A longer list would index past
    // the array, which the compiler rejects because the table is evaluated as a constant.
    std::array<uint32_t, 7> mCleared;
};

constexpr ModulationWiring Wiring(uint32_t signal1, uint32_t signal2, std::initializer_list<uint32_t> cleared)
{
    // Unused places need kNoEntry and not the zero a plain initialiser would leave, since 0 is a
    // real entry: WireModulation would then cut off the left audio input.
    ModulationWiring wiring {signal1, signal2, {kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry}};
    uint32_t i = 0;
    for (uint32_t entry : cleared)
        wiring.mCleared[i++] = entry;
    return wiring;
}

// By effect type; the Delay (type 2) is completed by the construction flag.
constexpr std::array<ModulationWiring, FXVariant::kEffectTypeCount> kWiring = {
    Wiring(kNoEntry, kNoEntry, {}),
    Wiring(3, 6, {4, 5, 7, 8, 9, 11}),
    Wiring(12, kNoEntry, {14, 15, 16, 17, 18}),
    Wiring(20, 21, {22, 23, 24, 25}),
    Wiring(28, 29, {30, 31, 32, 33, 34, 35, 36}),
    Wiring(37, 39, {38}),
    Wiring(40, 41, {}),
    Wiring(42, 43, {44}),
    Wiring(45, 46, {47, 48}),
    Wiring(49, 52, {50, 51}),
    Wiring(55, 57, {56, 58, 59, 60, 61, 62}),
    Wiring(63, 64, {65}),
    Wiring(71, 72, {73}),
    Wiring(74, 75, {76, 77, 78, 79}),
    Wiring(91, 90, {}),
    Wiring(93, 94, {95, 96, 97, 98}),
    Wiring(99, 100, {}),
    Wiring(101, 104, {102, 103, 105, 106}),
};

// The order must follow the ParameterIndex enum, because Own() finds a parameter by subtracting
// kChildParameterCount: kBus1Volume is 2131, and 2131 - 2128 = 3 picks the fourth entry.
std::vector<dsp::ModuleParameter> MakeOwnParameters()
{
    std::vector<dsp::ModuleParameter> parameters;
    parameters.reserve(5);
    parameters.emplace_back("FX_Routing", 2u, 0.0f, 1.0f);
    parameters.emplace_back("FX_Enable", 2u, 0.0f, 1.0f);
    parameters.emplace_back("__FX_InGainCompensated", MappingTools::kMappingLinear, -40.0f, 40.0f, 1.0f);
    parameters.emplace_back("FX_Bus1_Volume", MappingTools::kMappingExp, -80.0f, 24.0f, -3.0f);
    parameters.emplace_back("FX_Bus2_Volume", MappingTools::kMappingExp, -80.0f, 24.0f, -3.0f);
    // The defaults of the gains are plain values; their normalised values follow when first read.
    for (uint32_t i = 2; i < 5; ++i)
        parameters[i].StorePlain(0.0f);
    return parameters;
}

void AddBlock(uint32_t n, float* dst, const float* src)
{
    for (uint32_t i = 0; i < n; ++i)
        dst[i] += src[i];
}

void CopyBlock(uint32_t n, float* dst, const float* src)
{
    // In-place processing can pass the same buffer twice, which memcpy does not permit. A missing
    // source counts as silence, so the destination is still written.
    if (dst == src || dst == nullptr)
        return;
    if (src == nullptr)
        dsp::FillBlock(dst, n, 0.0f);
    else
        std::memcpy(dst, src, n * sizeof(float));
}
} // namespace

FX9Container::FX9Container(bool delaySignal2AtEntry19)
    : Base(std::string(), static_cast<int32_t>(kInputCount), 2, MakeOwnParameters(),
           std::make_tuple(std::string("FX1")), std::make_tuple(std::string("FX2")),
           std::make_tuple(std::string("FX3")), std::make_tuple(std::string("FX4"))),
      mDelaySignal2AtEntry19(delaySignal2AtEntry19)
{
}

FX9Container::~FX9Container() = default;

FXVariant& FX9Container::Slot(uint32_t index)
{
    // Child takes its index as a template argument, so a run-time index needs this switch. An
    // index above 3 ends up at the last slot.
    switch (index)
    {
    case 0: return Child<0>();
    case 1: return Child<1>();
    case 2: return Child<2>();
    default: return Child<3>();
    }
}

void FX9Container::SetLineMemoryWorker(dsp::EngineResourceManager* worker)
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        Slot(slot).SetLineMemoryWorker(worker);
}

void FX9Container::SettlePendingTypes()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        Slot(slot).SettlePendingType();
}

void FX9Container::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // Process compares each block with this size and plays nothing larger; a negative maximum
    // becomes 0 and so cannot wrap to a huge unsigned value.
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mBusA, mBusB, mCompensated, mBus1Ramp, mBus2Ramp);
    for (dsp::SmootherLPF* level : {&mBus1Level, &mBus2Level})
    {
        level->SetSampleRate(sampleRate);
        level->SetSamplesPerStep(1);
        level->UpdateCoefficients();
    }
    Base::InitImpl(sampleRate, maximumBlockSize);
}

// Converts decibels to a factor, halves it because two buses are summed, and takes the input gain
// off again. With a volume of 0 dB and an input gain of 20 dB this gives 1 * 0.5 * 0.1 = 0.05. It
// reads the parameters directly, so ResetImpl does not depend on mInverseGain being up to date.
float FX9Container::BusLevel(uint32_t volumeIndex)
{
    const float inverse = std::pow(10.0f, -Own(kInGainCompensated).GetPlain() * 0.05f);
    return std::pow(10.0f, Own(volumeIndex).GetPlain() * 0.05f) * 0.5f * inverse;
}

void FX9Container::ResetImpl(bool resetParameters)
{
    mBus1Level.Jump(BusLevel(kBus1Volume));
    mBus2Level.Jump(BusLevel(kBus2Volume));
    Base::ResetImpl(resetParameters);
}

bool FX9Container::UpdateParameters(const dsp::ProcessContext& context)
{
    if (OwnDirty(kRouting))
    {
        const float plain = Own(kRouting).GetPlain();
        mRoutingMode = plain > 0.0f ? static_cast<int32_t>(plain) : 0;
    }
    // Switching the chain off clears its state once, on the block where the parameter changes, so
    // that old tails do not sound when it is switched on again.
    if (OwnDirty(kEnable) && !IsEnabled())
        Reset(false);
    // Slots that do not run this block still take their line memory and type changes.
    if (!IsEnabled())
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            Slot(slot).ExchangeLineMemory(context.mOffline == 1);
    // Handled before the volumes, because their targets use mInverseGain. A new input gain also
    // moves both bus levels, even if neither volume changed.
    if (OwnDirty(kInGainCompensated))
    {
        const float gain = std::pow(10.0f, Own(kInGainCompensated).GetPlain() * 0.05f);
        for (uint32_t i = 0; i < 4; ++i)
        {
            mGain[i] = gain;
            mInverseGain[i] = 1.0f / gain;
        }
        mBus1Level.SetTarget(std::pow(10.0f, Own(kBus1Volume).GetPlain() * 0.05f) * 0.5f * mInverseGain[0]);
        mBus2Level.SetTarget(std::pow(10.0f, Own(kBus2Volume).GetPlain() * 0.05f) * 0.5f * mInverseGain[0]);
    }
    if (OwnDirty(kBus1Volume))
        mBus1Level.SetTarget(std::pow(10.0f, Own(kBus1Volume).GetPlain() * 0.05f) * 0.5f * mInverseGain[0]);
    if (OwnDirty(kBus2Volume))
        mBus2Level.SetTarget(std::pow(10.0f, Own(kBus2Volume).GetPlain() * 0.05f) * 0.5f * mInverseGain[0]);
    return true;
}

// Connects the two modulation inputs of a slot to the entries its current type reads. Slot 2, for
// example, takes inputs 4 and 8; if it holds type 5, these go to entries 37 and 39 and entry 38 is
// emptied. The type is refreshed first so that the table matches the effect about to run. An empty
// slot has nothing to wire.
void FX9Container::WireModulation(uint32_t slot, const dsp::ProcessContext& context)
{
    auto& list = mSlotInputs[slot];
    const uint64_t type = Slot(slot).UpdateActiveType();
    if (type == FXVariant::kNone || type >= FXVariant::kEffectTypeCount)
        return;
    float* signal1 = const_cast<float*>(dsp::InputOrNull(context, 2 + slot));
    float* signal2 = const_cast<float*>(dsp::InputOrNull(context, 6 + slot));
    const ModulationWiring& wiring = kWiring[type];
    for (uint32_t entry : wiring.mCleared)
        if (entry != kNoEntry)
            list[entry] = nullptr;
    list[wiring.mSignal1] = signal1;
    // The table holds kNoEntry as the second entry of the Delay, so this type must not reach the
    // general branch, where that value would index far outside the list. The entry that is not
    // chosen is emptied.
    if (type == FXVariant::kDelay)
    {
        list[mDelaySignal2AtEntry19 ? 19 : 13] = signal2;
        list[mDelaySignal2AtEntry19 ? 13 : 19] = nullptr;
    }
    else
    {
        list[wiring.mSignal2] = signal2;
    }
}

// Works on a copy of the context, so the caller's inputs and outputs stay as they are while block
// size and the other fields carry over. The slot sees its full table from mSlotInputs, which must
// be wired before this call.
void FX9Container::RunSlot(uint32_t slot, const dsp::ProcessContext& context, float* outL, float* outR)
{
    float* outputs[2] = {outL, outR};
    dsp::ProcessContext child = context;
    child.mInputs = mSlotInputs[slot].data();
    child.mInputCount = FXVariant::kDeclaredInputCount;
    child.mOutputs = outputs;
    child.mOutputCount = 2;
    dsp::RunModule(Slot(slot), child);
}

void FX9Container::ProcessSlot(const dsp::ProcessContext& context, uint32_t slot, const std::array<float*, 2>& inputs,
                               const std::array<float*, 2>& outputs)
{
    auto& list = mSlotInputs[slot];
    // The first slot of a run keeps the compensated input that Process put into its table; later
    // slots read what the slot before them wrote.
    if (!mFirstSlot)
    {
        list[0] = inputs[0];
        list[1] = inputs[1];
    }
    mFirstSlot = false;
    const uint32_t n = context.mBlockSize & ~3u;
    // A slot in send mode plays into mBusA, and its untouched input goes on down the chain. The
    // effect signal is added to mBusB, so several send slots can pile up there until Process mixes
    // them in at the end.
    if (Slot(slot).IsSendActive())
    {
        RunSlot(slot, context, mBusA[0], mBusA[1]);
        CopyBlock(n, outputs[0], list[0]);
        CopyBlock(n, outputs[1], list[1]);
        AddBlock(n, mBusB[0], mBusA[0]);
        AddBlock(n, mBusB[1], mBusA[1]);
        return;
    }
    RunSlot(slot, context, outputs[0], outputs[1]);
}

bool FX9Container::Process(const dsp::ProcessContext& context)
{
    // Rounds down to a multiple of 4, so 130 samples become 128.
    const uint32_t n = context.mBlockSize & ~3u;
    float* outL = dsp::OutputOrNull(context, 0);
    float* outR = dsp::OutputOrNull(context, 1);
    const float* inL = dsp::InputOrNull(context, 0);
    const float* inR = dsp::InputOrNull(context, 1);
    if (outL == nullptr || outR == nullptr || n > mBlockSize || mBusA[0] == nullptr)
        return true;

    if (!IsEnabled())
    {
        CopyBlock(context.mBlockSize, outL, inL);
        CopyBlock(context.mBlockSize, outR, inR);
        return true;
    }

    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = c == 0 ? inL : inR;
        if (in == nullptr)
            dsp::FillBlock(mCompensated[c], n, 0.0f);
        else
            dsp::ScaleBlock(n, mCompensated[c], in, mGain[0]);
    }

    // In series: all four, or two buses of two.
    Slot(0).SetNextInChain(&Slot(1));
    // Links are renewed on each block because the routing can change between blocks. With two
    // buses the second pair has no neighbour in the first, so a type change waiting in FX1 or FX2
    // does not hold up FX3 or FX4.
    Slot(1).SetNextInChain(mRoutingMode == 0 ? &Slot(2) : nullptr);
    Slot(2).SetNextInChain(&Slot(3));
    Slot(3).SetNextInChain(nullptr);
    Slot(0).SetPreviousInChain(nullptr);
    Slot(1).SetPreviousInChain(&Slot(0));
    Slot(2).SetPreviousInChain(mRoutingMode == 0 ? &Slot(1) : nullptr);
    Slot(3).SetPreviousInChain(&Slot(2));
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        auto& list = mSlotInputs[slot];
        list[0] = mCompensated[0];
        list[1] = mCompensated[1];
        list[FXVariant::kSendLevelInput] = const_cast<float*>(dsp::InputOrNull(context, 2 + slot));
        WireModulation(slot, context);
    }

    if (mRoutingMode == 0)
    {
        mFirstSlot = true;
        dsp::FillBlock(mBusB[0], n, 0.0f);
        dsp::FillBlock(mBusB[1], n, 0.0f);
        float* inputs[2] = {mCompensated[0], mCompensated[1]};
        dsp::ProcessContext bus = context;
        bus.mInputs = inputs;
        bus.mInputCount = 2;
        Base::Process(bus);
        // mBusB already holds the sum of the send slots, so it is added once, at the first slot
        // found in send mode. This comes before the inverse gain because the sends were fed with
        // the raised input too.
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            if (Slot(slot).IsSendActive())
            {
                AddBlock(n, outL, mBusB[0]);
                AddBlock(n, outR, mBusB[1]);
                break;
            }
        }
        dsp::ScaleBlock(n, outL, outL, mInverseGain[0]);
        dsp::ScaleBlock(n, outR, outR, mInverseGain[0]);
        return true;
    }

    // Two buses: FX1 into FX2 and FX3 into FX4, both from the compensated input.
    RunSlot(0, context, mBusA[0], mBusA[1]);
    mSlotInputs[1][0] = mBusA[0];
    mSlotInputs[1][1] = mBusA[1];
    RunSlot(1, context, outL, outR);
    engine::CrossfadeGainState<dsp::SmootherLPF> bus1;
    bus1.Prepare(mBus1Level, &mBus1Ramp);
    engine::ApplyCrossfadeGain(n, outL, outR, bus1);

    RunSlot(2, context, mBusB[0], mBusB[1]);
    mSlotInputs[3][0] = mBusB[0];
    mSlotInputs[3][1] = mBusB[1];
    // mBusA can be reused, because slot 1 has finished reading it and its result is in the
    // outputs.
    RunSlot(3, context, mBusA[0], mBusA[1]);
    // A settled level needs no ramp, and at exactly 0 the mix is skipped. The second bus is added
    // to the outputs, so the first must have been written and scaled before.
    if (mBus2Level.IsSettled())
    {
        const float level = static_cast<float>(mBus2Level.GetCurrent());
        if (level != 0.0f)
            for (uint32_t c = 0; c < 2; ++c)
            {
                float* out = c == 0 ? outL : outR;
                for (uint32_t i = 0; i < n; ++i)
                    out[i] += mBusA[c][i] * level;
            }
    }
    else
    {
        mBus2Level.ProcessBlock(mBus2Ramp, n);
        for (uint32_t c = 0; c < 2; ++c)
        {
            float* out = c == 0 ? outL : outR;
            for (uint32_t i = 0; i < n; ++i)
                out[i] += mBusA[c][i] * mBus2Ramp[i];
        }
    }
    return true;
}
} // namespace Processor
