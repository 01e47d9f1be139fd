/*
 * Runs a mono signal through gain, equaliser, drive, gain and equaliser, then mixes it with the
 * input. The setters mark each index they write; UpdateParameters turns a changed preset into
 * parameter writes that spare the marked ones, converts the gains and clears the marks. Process
 * needs the buffers carved by InitImpl: it scales the input into mGained, lets the three children
 * work in mWet and mixes by mMix. mChainResting and mWarmUpLeft carry over between blocks and
 * decide whether the children run and whether they are heard.
 */
#include "engine/distortion/DistortionModule.h"

#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/LeafParameter.h"
#include "engine/core/FastSinCos.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace Processor
{
namespace
{
// Maps a mix of 0 to 1 onto a quarter turn: the sine weighs the wet signal, the cosine the dry
// one, and their squares add up to 1.
constexpr float kHalfPi = 1.57079632679489661923f;

// One equaliser band of a preset, in plain parameter values. With mOn false the other fields are
// never written to the equaliser.
struct Band
{
    bool mOn;
    float mMode;
    float mGain;
    float mCutoff;
    float mQ;
};

struct Equaliser
{
    bool mOn;
    std::array<Band, 3> mBands;
};

// One row of the preset table. The two range limits count only when mRangeIndex is not negative;
// both gains are in dB and go to the parameters as plain values.
struct Preset
{
    int mDriveSetting;
    int mRangeIndex; // section index of the drive parameter to re-range, -1 for none
    float mRangeMinimum;
    float mRangeMaximum;
    float mInputGain;
    float mOutputGain;
    Equaliser mPre;
    Equaliser mPost;
};

constexpr Band kBandOff = {false, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr Equaliser kEqOff = {false, {kBandOff, kBandOff, kBandOff}};

// Keeps the table rows short; the arguments are in the order mode, gain in dB, cutoff in Hz, Q.
// Mode 4 is the bell that EQVariant names kBellMode.
constexpr Band On(float mode, float gain, float cutoff, float q)
{
    return {true, mode, gain, cutoff, q};
}

constexpr int kNoRange = -1;
// These are indices of the whole section, not of the drive selector, because SetLinearRange is
// called on the section. They are int so that kNoRange fits the same field.
constexpr auto kMultiDrive = static_cast<int>(DistortionModule::kDistoOffset + MainDistoVariant::kMultiDistDrive);
constexpr auto kPlateGain = static_cast<int>(DistortionModule::kDistoOffset + MainDistoVariant::kPlateGain);
constexpr auto kTransistorGain = static_cast<int>(DistortionModule::kDistoOffset + MainDistoVariant::kTransistorGain);
constexpr auto kRampartOverdrive = static_cast<int>(DistortionModule::kDistoOffset +
                                                    MainDistoVariant::kRampartOverdriveGain);
constexpr auto kTapeDrive = static_cast<int>(DistortionModule::kDistoOffset + MainDistoVariant::kTapeDrive);

// Preset 5 selects the germanium type and re-ranges nothing: the preamp keeps its 0 to 60 dB "Gain".
constexpr std::array<Preset, DistortionModule::kPresetCount> kPresets = {{
    {26,
     kRampartOverdrive,
     -25.0f,
     30.0f,
     6.0f,
     -6.0f,
     {true, {On(4, -6, 1000, 0.7f), On(5, -20, 3000, 2.8f), kBandOff}},
     {true, {On(4, 6, 1000, 0.7f), On(5, 6, 3000, 0.7f), kBandOff}}},
    {7, kMultiDrive, -12.0f, 48.0f, 0.0f, -6.0f, kEqOff, kEqOff},
    {9,
     kMultiDrive,
     -12.0f,
     30.0f,
     12.0f,
     -12.0f,
     {true, {On(4, -9, 250, 0.707f), kBandOff, kBandOff}},
     {true, {On(4, 9, 250, 0.707f), kBandOff, kBandOff}}},
    {5,
     kMultiDrive,
     -12.0f,
     30.0f,
     8.0f,
     -8.0f,
     {true, {On(3, -3, 135, 0.7f), On(4, 3, 3000, 0.7f), kBandOff}},
     kEqOff},
    {22,
     kTransistorGain,
     0.0f,
     24.0f,
     12.0f,
     -12.0f,
     {true, {On(4, 12, 500, 0.7f), On(5, 6, 2000, 0.7f), kBandOff}},
     {true, {On(4, -6, 500, 2.0f), kBandOff, kBandOff}}},
    {21, kNoRange, 0.0f, 0.0f, 0.0f, 0.0f, kEqOff, kEqOff},
    {22,
     kTransistorGain,
     0.0f,
     30.0f,
     12.0f,
     -12.0f,
     {true, {On(3, 6, 250, 0.7f), On(4, -15, 1000, 2.3f), On(5, 6, 2000, 0.7f)}},
     {true, {On(4, -6, 1000, 0.7f), On(5, 3, 2000, 0.78f), kBandOff}}},
    {26, kRampartOverdrive, -25.0f, 52.0f, 12.0f, -12.0f, {true, {On(3, -6, 90, 0.7f), kBandOff, kBandOff}}, kEqOff},
    {4, kMultiDrive, -12.0f, 36.0f, 6.0f, -8.0f, kEqOff, kEqOff},
    {27, kTapeDrive, 0.0f, 30.0f, 4.8f, -4.8f, kEqOff, kEqOff},
    {0, kPlateGain, 18.0f, 60.0f, 2.0f, -4.0f, kEqOff, kEqOff},
    {12, kMultiDrive, 0.0f, 36.0f, 13.0f, -13.0f, kEqOff, kEqOff},
    {22, kTransistorGain, 0.0f, 60.0f, 9.0f, -9.0f, kEqOff, kEqOff},
    {25, kNoRange, 0.0f, 0.0f, -3.0f, 3.0f, kEqOff, kEqOff},
}};

// The order must match OwnParameterIndex: each parameter is reached by its position here, counted
// after the children's parameters.
std::vector<dsp::ModuleParameter> OwnParameters()
{
    std::vector<dsp::ModuleParameter> parameters;
    parameters.emplace_back("DryWet");
    parameters.emplace_back("ConfInputGain");
    parameters.emplace_back("ConfOutputGain");
    parameters.emplace_back("Preset", static_cast<uint32_t>(DistortionModule::kPresetCount), 0.0f, 1.0f);
    return parameters;
}

// Returns null for an input that is not connected, which callers read as silence or as no
// modulation.
float* InputPointer(const dsp::ProcessContext& context, uint32_t i)
{
    return i < context.mInputCount && context.mInputs != nullptr ? context.mInputs[i] : nullptr;
}

float DbToLinear(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

// NaN fails the first comparison and gives 0, so a bad modulation value ends as dry only.
float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

// Both gains start at the value for -50 dB, about 0.00316, and hold it until UpdateParameters
// finds the gain parameters dirty.
DistortionModule::DistortionModule(std::string name)
    : dsp::ModuleContainer<EQVariant, MainDistoVariant, EQVariant>(
          std::move(name), 3, 1, OwnParameters(), std::make_tuple(std::string("PreEQ")), std::tuple<>(),
          std::make_tuple(std::string("PostEQ"))),
      mInputGain(DbToLinear(kGainMinimumDb)), mOutputGain(DbToLinear(kGainMinimumDb))
{
    SetLinearRange(*this, kConfInputGain, kGainMinimumDb, kGainMaximumDb);
    SetLinearRange(*this, kConfOutputGain, kGainMinimumDb, kGainMaximumDb);
}

DistortionModule::~DistortionModule() = default;

bool DistortionModule::SetParameter(uint32_t index, float normalizedValue)
{
    // Indices past the end are not marked, since std::bitset::set throws on them; the container
    // still gets the call and gives the result.
    if (index < kParameterCount)
        mSetFromOutside.set(index);
    return Container::SetParameter(index, normalizedValue);
}

bool DistortionModule::SetParameterPlain(uint32_t index, float plainValue)
{
    if (index < kParameterCount)
        mSetFromOutside.set(index);
    return Container::SetParameterPlain(index, plainValue);
}

void DistortionModule::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    const uint32_t size = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(size, mBufferStorage, mMix, mGained, mWet);
    // The buffers are carved in whole groups of four, so a maximum of 510 gives room for 512
    // samples.
    mCapacity = size > 0 ? dsp::RoundUpToMultipleOf4(size) : 0u;
    mDryWet.SetSamplesPerStep(1);
    mDryWet.SetSampleRate(sampleRate);
    mDryWet.UpdateCoefficients();
    // 5 ms of samples, rounded down: 220 at 44.1 kHz.
    mWarmUpSamples = static_cast<uint32_t>(0.005f * sampleRate);
}

// Reads only the first modulation sample, so the target is fixed for the block and the smoother
// supplies the movement. A knob at 0.8 with modulation 0.5 is held to 1.
float DistortionModule::DryWetTarget(const dsp::ProcessContext& context)
{
    float target = OwnParameter(kDryWetOwn).GetNormalized();
    if (const float* modulation = context.ActiveInput(1))
        target += modulation[0];
    return Clamp01(target);
}

// Calls the container's setter directly: this class's own override would mark the index as set
// from outside, and later writes of the same preset would then skip it.
void DistortionModule::PresetPlain(uint32_t index, float plain)
{
    if (!mSetFromOutside.test(index))
        Container::SetParameterPlain(index, plain);
}

void DistortionModule::PresetEqualiser(uint32_t offset, int preset, bool post)
{
    const Preset& entry = kPresets[static_cast<size_t>(preset)];
    const Equaliser& eq = post ? entry.mPost : entry.mPre;
    if (!eq.mOn)
    {
        // Selecting the bypass is enough; the band settings stay as they were.
        PresetPlain(offset + EQVariant::kModuleTypeIndex, 0.0f);
        return;
    }
    PresetPlain(offset + EQVariant::kModuleTypeIndex, 1.0f);
    for (uint32_t band = 0; band < EQVariant::kBandCount; ++band)
    {
        const Band& b = eq.mBands[band];
        PresetPlain(offset + EQVariant::OnIndex(band), b.mOn ? 1.0f : 0.0f);
        // A band that is off keeps its old mode, gain, cutoff and Q, so the zeros of kBandOff
        // never reach the parameters.
        if (!b.mOn)
            continue;
        PresetPlain(offset + EQVariant::ModeIndex(band), b.mMode);
        PresetPlain(offset + EQVariant::GainIndex(band), b.mGain);
        PresetPlain(offset + EQVariant::CutoffIndex(band), b.mCutoff);
        PresetPlain(offset + EQVariant::QIndex(band), b.mQ);
    }
}

// The order matters: knob positions are read first, then the drive setting and range change, and
// the saved positions are written back last. preset must be a valid table index, which
// UpdateParameters checks.
void DistortionModule::ApplyPreset(int preset)
{
    const Preset& entry = kPresets[static_cast<size_t>(preset)];
    MainDistoVariant& disto = Disto();

    // Drive parameters set from outside keep their knob position through the range changes and the
    // shared knob's write below.
    std::array<float, MainDistoVariant::kDriveTypeCount> keptDrive {};
    for (uint32_t t = 0; t < MainDistoVariant::kDriveTypeCount; ++t)
        keptDrive[t] = Container::GetParameter(kDistoOffset + MainDistoVariant::kDriveTargets[t]);

    // Translates the marks from section indices to the drive selector's own, which start at 0.
    MainDistoVariant::KeepMask keep;
    for (uint32_t i = 0; i < MainDistoVariant::kParameterCount; ++i)
        keep.set(i, mSetFromOutside.test(kDistoOffset + i));

    const float drive = disto.GetParameter(MainDistoVariant::kDriveIndex);
    disto.ApplyDriveSetting(entry.mDriveSetting, keep);
    // A kept knob holds its position, not its dB value: at 0.5, the range -12 to 48 gives 18 dB,
    // and -12 to 30 gives 9 dB.
    if (entry.mRangeIndex >= 0)
        SetLinearRange(*this, static_cast<uint32_t>(entry.mRangeIndex), entry.mRangeMinimum, entry.mRangeMaximum);
    PresetPlain(kConfInputGain, entry.mInputGain);
    PresetPlain(kConfOutputGain, entry.mOutputGain);
    PresetEqualiser(kPreEqOffset, preset, false);
    PresetEqualiser(kPostEqOffset, preset, true);

    // Goes straight to the child, so the shared knob is not marked as set from outside. The loop
    // after it must stay last, or this write could replace the kept drive values.
    disto.SetParameter(MainDistoVariant::kDriveIndex, drive);
    for (uint32_t t = 0; t < MainDistoVariant::kDriveTypeCount; ++t)
    {
        const uint32_t index = kDistoOffset + MainDistoVariant::kDriveTargets[t];
        if (mSetFromOutside.test(index))
            Container::SetParameter(index, keptDrive[t]);
    }
}

bool DistortionModule::UpdateParameters(const dsp::ProcessContext& context)
{
    // Starts the mix at its target instead of fading from an old value.
    if (mNeedsUpdate)
        mDryWet.Jump(DryWetTarget(context));

    if (IsOwnDirty(kPresetOwn))
    {
        // The comparisons below also reject NaN; a fraction is cut off, so 3.7 selects preset 3.
        const float plain = OwnParameter(kPresetOwn).GetPlain();
        // A plain value set outside the table is ignored.
        if (plain >= 0.0f && plain < static_cast<float>(kPresetCount))
        {
            const int preset = static_cast<int>(plain);
            // Setting the same preset again does nothing, so edits made since it was applied
            // survive.
            if (preset != mAppliedPreset)
            {
                ApplyPreset(preset);
                mAppliedPreset = preset;
            }
        }
    }
    // Both gains are checked after the preset, which may just have written them.
    if (IsOwnDirty(kConfOutputGainOwn))
        mOutputGain = DbToLinear(OwnParameter(kConfOutputGainOwn).GetPlain());
    if (IsOwnDirty(kConfInputGainOwn))
        mInputGain = DbToLinear(OwnParameter(kConfInputGainOwn).GetPlain());
    // Cleared even if no preset was applied: a mark protects a value only up to the next update.
    // Clearing it earlier would let the preset overwrite those values.
    mSetFromOutside.reset();
    return true;
}

bool DistortionModule::Process(const dsp::ProcessContext& context)
{
    // Whole groups of four, limited to the buffers: a block of 510 is processed as 508, and the
    // last two output samples are not written.
    const uint32_t n = (context.mBlockSize & ~3u) < mCapacity ? (context.mBlockSize & ~3u) : mCapacity;
    if (n == 0 || mMix == nullptr)
        return true;
    const float* in = InputPointer(context, 0);
    float* out = context.mOutputCount > 0 && context.mOutputs != nullptr ? context.mOutputs[0] : nullptr;

    const float target = DryWetTarget(context);
    const bool fast = dsp::cpu::UseFastArithmetic();
    if (mChainResting)
    {
        // Resting needs a target of exactly 0; the smallest modulation above it wakes the chain.
        // If output and input are the same buffer, the dry signal is already in place.
        if (fast && target == 0.0f)
        {
            if (out != nullptr && out != in)
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = in != nullptr ? in[i] : 0.0f;
            return true;
        }
        // Waking: the chain starts from a reset and runs on the voice while the mix holds at 0 for a few
        // milliseconds, so that its start is never heard; then the mix fades it in.
        PreEQ().Reset(false);
        Disto().Reset(false);
        PostEQ().Reset(false);
        mChainResting = false;
        mWarmUpLeft = mWarmUpSamples;
    }
    // Checked before the count goes down, so the silence lasts whole blocks: with 220 samples and
    // blocks of 128, two blocks are held at 0 and the third takes the real target.
    mDryWet.SetTarget(mWarmUpLeft > 0 ? 0.0f : target);
    // The minimum keeps the unsigned count from wrapping below zero.
    mWarmUpLeft -= std::min(mWarmUpLeft, n);
    // A settled smoother fills the block with one value, so the mix law is evaluated once.
    const bool steadyMix = mDryWet.IsSettled();
    // Comes after the IsSettled query: a smoother that settles during this block has still written
    // a ramp, which needs the per-sample mix.
    mDryWet.ProcessBlock(mMix, n);

    // Scaled into a separate buffer, because the mix at the end still needs the untouched input.
    if (in != nullptr)
        dsp::ScaleBlock(n, mGained, in, mInputGain);
    else
        dsp::FillBlock(mGained, n, 0.0f);

    // The copy passes on the rest of the context, while block size, inputs and outputs are
    // replaced for the children.
    dsp::ProcessContext child = context;
    child.mBlockSize = n;

    float* preInputs[1] = {mGained};
    float* wet[1] = {mWet};
    child.mInputs = preInputs;
    child.mInputCount = 1;
    child.mOutputs = wet;
    child.mOutputCount = 1;
    dsp::RunModule(PreEQ(), child);

    // Slots without a signal stay null. Input 2 is shared by pointer, so all the drive modulation
    // slots read the same buffer.
    std::array<float*, kDistoInputCount> distoInputs {};
    distoInputs[0] = mWet;
    if (float* modulation = InputPointer(context, 2))
        for (uint32_t input : MainDistoVariant::kDriveModulationInputs)
            distoInputs[input] = modulation;
    child.mInputs = distoInputs.data();
    child.mInputCount = kDistoInputCount;
    // The output is still mWet, so the drive works in place, as does the post-equaliser below.
    dsp::RunModule(Disto(), child);

    dsp::ScaleBlock(n, mWet, mWet, mOutputGain);

    child.mInputs = wet;
    child.mInputCount = 1;
    dsp::RunModule(PostEQ(), child);

    // Without an output the children have still run, so their state moves on with the signal.
    if (out == nullptr)
        return true;
    // One sine and cosine serve the whole block; a mix of 0.5 gives about 0.707 for both. The
    // resting test below also looks at target, because in the last warm-up block the count is
    // already 0 and the mix still silent, though the chain is about to be heard.
    if (steadyMix)
    {
        float s;
        float c;
        dsp::SinCosPoly(kHalfPi * mMix[0], s, c);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = s * mWet[i] + c * (in != nullptr ? in[i] : 0.0f);
        // Dry only: the chain's output is multiplied by zero, so it rests from the next block on.
        mChainResting = fast && s == 0.0f && c == 1.0f && target == 0.0f && mWarmUpLeft == 0;
        return true;
    }
    // The mix is moving, so each sample gets its own weights. Four dry samples are read before any
    // of them is written, as out may be the input buffer; n is a multiple of four, so none is left
    // over.
    for (uint32_t i = 0; i < n; i += 4)
    {
        float dry[4];
        for (uint32_t k = 0; k < 4; ++k)
            dry[k] = in != nullptr ? in[i + k] : 0.0f;
        for (uint32_t k = 0; k < 4; ++k)
        {
            float s;
            float c;
            dsp::SinCosPoly(kHalfPi * mMix[i + k], s, c);
            out[i + k] = s * mWet[i + k] + c * dry[k];
        }
    }
    return true;
}
} // namespace Processor
