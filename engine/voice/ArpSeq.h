#pragma once

#include "engine/core/ArpSeqStepOrder.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/voice/ArpNoteList.h"
#include "engine/voice/ArpSeqPhaseHelper.h"
#include "engine/voice/ScaleQuantizer.h"
#include "engine/voice/SequencerListener.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Processor
{
// The pattern engine of the step sequencer: the held keys, a pattern of StepCount steps split into
// eight lanes with lengths and clock dividers of their own, a scale quantiser and a step clock.
// Every block it reads the block's MIDI notes, advances its lanes on the clock's ticks and writes
// note-on and note-off events into the context's output list. Mode 1 arpeggiates the held keys,
// mode 2 transposes the pattern by the latest key, mode 0 passes the keys through.
//
// Inputs: 0 modulates the clock rate; while 1 is active every block refreshes the pitch caches.
template <uint32_t StepCount>
class ArpSeq : public dsp::ModuleContainer<ArpSeqPhaseHelper>
{
public:
    static constexpr uint32_t kStepCount = StepCount;
    static constexpr uint32_t kLaneCount = 8;
    static constexpr uint32_t kClockParameterCount = ArpSeqPhaseHelper::kParameterCount;

    // Parameter indices in the core's numbering (the clock's 0..13 come first).
    static constexpr uint32_t kArpSeqMode = 14;
    static constexpr uint32_t kArpMode = 15;
    static constexpr uint32_t kPlayMode = 16;
    static constexpr uint32_t kPlaybackMode = 17;
    static constexpr uint32_t kAllowDuplicatedNotes = 18;
    static constexpr uint32_t kGateClockOut = 19;
    static constexpr uint32_t kGateStartOut = 20;
    static constexpr uint32_t kHold = 21;
    static constexpr uint32_t kPitchScale = 22;
    static constexpr uint32_t kPitchScaleTranspose = 23;
    static constexpr uint32_t kUserScale = 24;
    static constexpr uint32_t kUserScaleWeight1 = 25; // 12 entries
    static constexpr uint32_t kVelocityAmount = 37;
    static constexpr uint32_t kPolyRhythm = 38;
    static constexpr uint32_t kRealign = 39;
    static constexpr uint32_t kRealignFeedback = 40;
    static constexpr uint32_t kSeqLength1 = 41; // 8 lanes
    static constexpr uint32_t kUpdateGUI1 = 49; // 8 lanes
    static constexpr uint32_t kRandomizeRate = 57;
    static constexpr uint32_t kRandomizeMode = 58;
    static constexpr uint32_t kRandomFeedback = 59;
    static constexpr uint32_t kClockDivider1 = 60; // 8 lanes
    static constexpr uint32_t kCurrentStep1 = 68;  // 8 lanes
    static constexpr uint32_t kPitch1 = 76;
    static constexpr uint32_t kPitchDev1 = kPitch1 + StepCount;
    static constexpr uint32_t kOctave1 = kPitchDev1 + StepCount;
    static constexpr uint32_t kOctaveDev1 = kOctave1 + StepCount;
    static constexpr uint32_t kVelocity1 = kOctaveDev1 + StepCount;
    static constexpr uint32_t kVelocityDev1 = kVelocity1 + StepCount;
    static constexpr uint32_t kTrigProba1 = kVelocityDev1 + StepCount;
    static constexpr uint32_t kTrigProbaDev1 = kTrigProba1 + StepCount;
    static constexpr uint32_t kGateLength1 = kTrigProbaDev1 + StepCount;
    static constexpr uint32_t kGateLengthDev1 = kGateLength1 + StepCount;
    static constexpr uint32_t kSlide1 = kGateLengthDev1 + StepCount;
    static constexpr uint32_t kSlideDev1 = kSlide1 + StepCount;
    static constexpr uint32_t kOctaveRepeat = kSlideDev1 + StepCount;
    static constexpr uint32_t kColumnLocked1 = kOctaveRepeat + 1;
    static constexpr uint32_t kChord1 = kColumnLocked1 + StepCount;
    static constexpr uint32_t kState1 = kChord1 + StepCount;
    static constexpr uint32_t kDensity = kState1 + StepCount;
    static constexpr uint32_t kSpread = kDensity + 1;
    static constexpr uint32_t kVibrato1 = kSpread + 1;
    static constexpr uint32_t kTransposeUp = kVibrato1 + StepCount;
    static constexpr uint32_t kTransposeDown = kTransposeUp + 1;
    static constexpr uint32_t kClearSeq = kTransposeDown + 1;
    static constexpr uint32_t kGenerate = kClearSeq + 1;
    static constexpr uint32_t kRandomizePitch = kGenerate + 1;
    static constexpr uint32_t kRandomizeOctave = kRandomizePitch + 1;
    static constexpr uint32_t kRandomizeSlide = kRandomizeOctave + 1;
    static constexpr uint32_t kRandomizeAccent = kRandomizeSlide + 1;
    static constexpr uint32_t kRandomizeVibrato = kRandomizeAccent + 1;
    static constexpr uint32_t kRandomizeOctaveAmount = kRandomizeVibrato + 1;
    static constexpr uint32_t kRandomizeSlideAmount = kRandomizeOctaveAmount + 1;
    static constexpr uint32_t kRandomizeAccentAmount = kRandomizeSlideAmount + 1;
    static constexpr uint32_t kRandomizeVibratoAmount = kRandomizeAccentAmount + 1;
    static constexpr uint32_t kParameterCount = kRandomizeVibratoAmount + 1;

    // Generator modes of GeneratePattern.
    enum GeneratorMode : int
    {
        kGenerateAll = 0,
        kGeneratePitch = 1,
        kGenerateOctave = 2,
        kGenerateSlide = 3,
        kGenerateAccent = 4,
        kGenerateVibrato = 5,
    };

    // Seeds the random source from the microsecond clock.
    explicit ArpSeq(std::string name = "ArpSeq");
    ArpSeq(std::string name, uint32_t seed);
    ~ArpSeq() override;

    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    ArpSeqPhaseHelper& Clock() { return Child<0>(); }
    const ArpSeqPhaseHelper& Clock() const { return Child<0>(); }

    // Ranks the steps for the density control; the engine calls it when a preset load ends.
    void UpdateStepOrder();
    // Writes the share of active steps into "Density" without marking it dirty.
    void UpdateGateDensity();

    // Set by the engine while a preset (or a sequence) loads: no step parameter is rewritten.
    void SetLoading(bool loading) { mLoading = loading; }
    bool IsLoading() const { return mLoading; }
    void SetSequencerListener(SequencerListener* listener) { mListener = listener; }
    void SetRandomState(uint32_t state) { mRandomState = state != 0 ? state : 1u; }
    uint32_t GetRandomState() const { return mRandomState; }

    // A step value as the core plays it: the plain value after clamping the normalised value.
    float GetStepValue(uint32_t index) { return ClampedPlain(index); }

    // What the owner reads after a block.
    uint32_t GetTicksInBlock() const { return mTicksInBlock; }
    // Phase within the current step at the block's last sample.
    float GetPhase() const { return mPhase; }
    // Gate length of the last note started.
    float GetLastGate() const { return mLastGate; }
    // Lane positions (lane 0..7), kept inside 0..StepCount-1.
    uint32_t GetLanePosition(uint32_t lane) const { return StepIndex(mLanes[lane].mPosition); }
    uint32_t GetLanePreviousPosition(uint32_t lane) const { return StepIndex(mLanes[lane].mPrevious); }
    bool HasSoundingNotes() const { return !mSounding.Empty(); }
    uint32_t GetLatchedCount() const { return mLatched.Count(); }
    int GetMode() const { return mMode; }
    // Step caches.
    float GetPlayedPitch(uint32_t step) const { return mPlayedPitch[step]; }
    float GetOctaveCache(uint32_t step) const { return mOctaveCache[step]; }
    float GetGateCache(uint32_t step) const { return mGateCache[step]; }
    // Density ranking: the position of a step in (0, 1] and the step at a rank.
    float GetRank(uint32_t step) const { return mStepOrdering.mStepPositions[step]; }
    uint32_t GetStepOrder(uint32_t rank) const { return mStepOrdering.mStepOrder[rank]; }

private:
    struct Lane
    {
        int64_t mPosition = 0;
        int64_t mPrevious = 0;
        int64_t mTickCounter = 0;
        bool mForward = true;
        bool mBounce = true;
    };

    static std::vector<dsp::ModuleParameter> BuildParameters();
    static uint32_t StepIndex(int64_t position)
    {
        return position <= 0 ? 0u : (position >= StepCount ? StepCount - 1 : static_cast<uint32_t>(position));
    }

    // Parameter access in the core's numbering.
    float Plain(uint32_t index) { return GetParameterPlain(index); }
    float Normalized(uint32_t index) { return GetParameter(index); }
    bool Dirty(uint32_t index) const
    {
        return index < kClockParameterCount ? Clock().IsDirty(index) : IsOwnDirty(index - kClockParameterCount);
    }
    // Writes a plain value without marking the parameter dirty.
    void StorePlainQuietly(uint32_t index, float plain)
    {
        OwnParameter(index - kClockParameterCount).StorePlain(plain);
    }
    // Plain value after clamping the normalised value into 0..1.
    float ClampedPlain(uint32_t index);
    // Plain value as an integer kept inside [low, high]; NaN gives low.
    int32_t PlainInt(uint32_t index, int32_t low, int32_t high);
    bool Suppressed() const { return mLoading || NeedsUpdate(); }
    void Announce(uint32_t step, uint32_t base)
    {
        if (mListener != nullptr)
            mListener->StepChanged(step, base);
    }

    bool PolyRhythmOn() { return Plain(kPolyRhythm) >= 0.5f; }
    // Length parameter of a lane (1..StepCount), lane 0..7.
    int64_t LaneLength(uint32_t lane);
    // Length of lane 0 in arpeggiator mode.
    int64_t ArpLength();
    int64_t Divider(uint32_t lane) { return PlainInt(kClockDivider1 + lane, 1, 16); }
    // Sequence length "SeqLength"k as used by the pattern operations (0..StepCount).
    uint32_t SequenceLength(uint32_t lane) { return static_cast<uint32_t>(PlainInt(kSeqLength1 + lane, 0, StepCount)); }

    // Playback.
    void ResetPositions();
    void HandleKeyEvents(const dsp::ProcessContext& context);
    void NoteOn(uint8_t note, uint8_t velocity, uint8_t channel, dsp::MIDIEventQueue* out);
    void NoteOff(uint8_t note, uint8_t channel, dsp::MIDIEventQueue* out);
    void RebuildPool();
    void AdvanceLanes(uint32_t ticks, bool realign, bool& lane4Triggered);
    void PlayStep(dsp::MIDIEventQueue* out);
    const ArpNote* ArpNoteAt(int64_t index);
    void SortPool(bool descending);
    void EndSoundingNote(uint32_t index, dsp::MIDIEventQueue* out);
    void PublishIdleSteps();
    void RunClock(const dsp::ProcessContext& context);
    float LaneValue(uint32_t cacheBase, const std::array<float, StepCount>& cache, uint32_t step);

    // Caches.
    void RefreshPitchCache(uint32_t step, bool scaleHandled);
    void RefreshValueCache(uint32_t base, std::array<float, StepCount>& cache, uint32_t step)
    {
        cache[step] = ClampedPlain(base + step);
    }
    void RefreshAllCaches();

    // Scale choice and weights.
    void HandleScaleParameters(bool& scaleHandled);
    std::array<int32_t, 12> ScaleWeights(uint32_t scale) const;

    // Pattern generation and transforms.
    void GeneratePattern(int mode, bool fromClear);
    void FillRandomPitches(bool inactiveOnly);
    void BuildDistribution();
    void PickRandomPitch(uint32_t step);
    void ApplyDensity(bool forced);
    void ClearSequence();
    void Transpose(bool up);
    float RandomValue() { return dsp::RandomUnit(mRandomState); }
    void RandomizeLaneStep(int mode, uint32_t step);

    ScaleQuantizer mQuantizer;
    std::array<float, StepCount> mRawPitch {};
    std::array<float, StepCount> mPitchPosition {};
    std::array<float, StepCount> mPlayedPitch {};
    std::array<float, StepCount> mOctaveCache {};
    std::array<float, StepCount> mVelocityCache {};
    std::array<float, StepCount> mGateCache {};
    std::array<float, StepCount> mSlideCache {};
    std::array<int32_t, 12> mUserWeights {};
    bool mWeightsChanged = false;

    std::array<Lane, kLaneCount> mLanes {};
    ArpNoteList mPhysical;
    ArpNoteList mLatched;
    ArpNoteList mPool;
    ArpNoteList mSounding;
    // Pool indices ordered by note number, for the sorted arpeggiator orders.
    std::array<uint8_t, ArpNoteList::kCapacity> mSortIndex {};

    uint32_t mRandomState = 1;
    uint32_t mKeyOrderCounter = 0;
    int mMode = 0;
    int mArpMode = 0;
    int mPlayMode = 0;
    bool mLatching = false;
    bool mJustSwitchedOn = false;
    bool mJustSwitchedOffWithKeys = false;
    bool mReleaseLatched = false;
    bool mReleaseSounding = false;
    bool mResetPending = false;
    bool mRealignPending = false;
    bool mStartPending = false;
    bool mStartInBlock = false;
    bool mLoading = false;
    bool mLane4DividerIsOne = true;
    bool mLastPlaying = false;
    uint32_t mRealignPeriod = 0;
    uint32_t mRealignCounter = 0;
    uint32_t mRefreshPeriod = 0;
    uint32_t mRefreshCounter = 0;
    uint32_t mTicksInBlock = 0;
    int64_t mTotalTicks = 0;
    float mPhase = 0.0f;
    float mLastGate = 0.0f;

    // Density control.
    static_assert(StepCount == ArpSeqStepOrder::kStepCount, "the ranking covers every step");
    ArpSeqStepOrder mStepOrdering;
    std::array<uint32_t, 12> mNoteWeights {};
    std::array<float, 12> mWorkingWeights {};
    std::array<float, 12> mDistribution {};
    float mLastAppliedDensity = -1.0f;
    bool mFillPending = false;
    bool mSkipDensity = false;

    SequencerListener* mListener = nullptr;
};

extern template class ArpSeq<64>;
} // namespace Processor
