#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleAdapters.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/BitCrusher.h"
#include "engine/distortion/BypassModules.h"
#include "engine/distortion/DistoContainer.h"
#include "engine/distortion/FadingModuleVariant.h"
#include "engine/fx/Chorus.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/Delay.h"
#include "engine/fx/Flanger.h"
#include "engine/fx/FlangerBelLite.h"
#include "engine/fx/Juno6Chorus.h"
#include "engine/fx/MultibandCompressor.h"
#include "engine/fx/MultiModeFilterPresetOchreFX.h"
#include "engine/fx/OctaverDelay.h"
#include "engine/fx/ParamEq.h"
#include "engine/fx/Phaser.h"
#include "engine/fx/Reverb.h"
#include "engine/fx/SpaceEchoLite.h"
#include "engine/fx/StereoPan.h"
#include "engine/fx/SuperUnison.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Processor
{
// One slot of the effect chain: empty or one of seventeen effects, all held at once, with the bypass
// and fades of the variant, a dry/wet amount that reaches every effect's wet control, a send routing
// for the reverb and delay types (with a send level on the input), tempo-sync rate types and the
// slot's ranges for the effects' knobs.
//
// The echo and reverb types' delay lines take most of an engine's memory, so the slot holds line memory
// only for the types that can run: the active one, the requested one and a type change waiting for its
// memory. While the slot does not render (before its first block after Init) a type change builds the
// memory at once, on the caller's thread. While it renders, a type change leaves "ModuleType" as it is,
// asks the worker for the memory and takes the change in the first block after the memory arrives; memory no
// type needs any more goes back to the worker to be freed. Meanwhile the slot keeps its input (up to
// kCatchUpSeconds), and the new type plays it through before its first block, so that from then on it sounds
// as if it had come at the change (without a fade on the type change; later or faded, as if set then). The
// rendering thread hands memory over through single-entry atomic slots and allocates, frees and locks
// nothing.
//
// Inputs: 0/1 audio, 2-106 the effects' modulation inputs (each effect its own block), 107 "SendLevel"
// modulation. Outputs: 0/1 audio. Parameters: the effects' 515 in type order, then 17 of its own.
class FXVariant : public engine::FadingModuleVariant<
                      2, 2, BypassedModule, dsp::Reverb, dsp::Delay, dsp::SpaceEchoLite, dsp::OctaverDelay, dsp::Chorus,
                      dsp::Juno6Chorus, dsp::Flanger, dsp::Phaser, dsp::Compressor, dsp::MultibandCompressor,
                      engine::IOSubset<dsp::BitCrusher, 10, 2>, dsp::MultiModeFilterPresetOchreFX, dsp::ParamEq<5>,
                      dsp::StereoPan, DistoContainer<DistoDefaultFilterModes>, dsp::FlangerBelLite, dsp::SuperUnison>
{
public:
    using Base = engine::FadingModuleVariant<
        2, 2, BypassedModule, dsp::Reverb, dsp::Delay, dsp::SpaceEchoLite, dsp::OctaverDelay, dsp::Chorus,
        dsp::Juno6Chorus, dsp::Flanger, dsp::Phaser, dsp::Compressor, dsp::MultibandCompressor,
        engine::IOSubset<dsp::BitCrusher, 10, 2>, dsp::MultiModeFilterPresetOchreFX, dsp::ParamEq<5>, dsp::StereoPan,
        DistoContainer<DistoDefaultFilterModes>, dsp::FlangerBelLite, dsp::SuperUnison>;

    enum EffectType : uint32_t
    {
        kNone = 0,
        kReverb,
        kDelay,
        kTapeEcho,
        kOctaverDelay,
        kChorus,
        kJuno6Chorus,
        kFlanger,
        kPhaser,
        kCompressor,
        kMultibandCompressor,
        kBitCrusher,
        kFilter,
        kParamEq,
        kStereoPan,
        kDistortion,
        kFlangerBelLite,
        kSuperUnison,
        kEffectTypeCount,
    };

    // Own parameters, in the slot's numbering.
    enum ParameterIndex : uint32_t
    {
        kModuleTypeIndex = kChildParameterCount,
        kBypassIndex,
        kCopyOnBypassIndex,
        kCrossfadeOnBypassIndex,
        kFadeOnModuleChangeIndex,
        kDryWetIndex,
        kStereoPanRateTypeIndex,
        kOctaverDelayRateTypeIndex,
        kJuno6ChorusRateTypeIndex,
        kDelayRateTypeIndex,
        kPhaserRateTypeIndex,
        kFlangerBelLiteRateTypeIndex,
        kFlangerRateTypeIndex,
        kTranceGateRateTypeIndex,
        kRoutingModeIndex,
        kSendLevelIndex,
        kDryWetInternalIndex,
    };
    static constexpr uint32_t kParameterCount = kDryWetInternalIndex + 1;

    static constexpr uint32_t kDeclaredInputCount = 108;
    static constexpr uint32_t kUsedInputCount = 107;
    static constexpr uint32_t kSendLevelInput = 107;

    // First slot index of each effect type's parameters.
    static constexpr std::array<uint32_t, kEffectTypeCount> kTypeOffset = {
        kChildOffsets[0],  kChildOffsets[1],  kChildOffsets[2],  kChildOffsets[3],  kChildOffsets[4],
        kChildOffsets[5],  kChildOffsets[6],  kChildOffsets[7],  kChildOffsets[8],  kChildOffsets[9],
        kChildOffsets[10], kChildOffsets[11], kChildOffsets[12], kChildOffsets[13], kChildOffsets[14],
        kChildOffsets[15], kChildOffsets[16], kChildOffsets[17]};

    // The compressor's gain-reduction meter, cleared when the slot becomes fully bypassed.
    static constexpr uint32_t kCompressorOutGainReductionIndex = kTypeOffset[kCompressor] +
                                                                 dsp::Compressor::kOutGainReduction;

    // The parameters that "Dry_Wet_Internal" drives, in order.
    static constexpr std::array<uint32_t, 17> kDryWetTargets = {
        kTypeOffset[kReverb] + dsp::Reverb::kWet,
        kTypeOffset[kDelay] + dsp::Delay::kWet,
        kTypeOffset[kOctaverDelay] + dsp::OctaverDelay::kDryWet,
        kTypeOffset[kTapeEcho] + dsp::SpaceEchoLite::kDryWet,
        kTypeOffset[kChorus] + dsp::Chorus::kDryWet,
        kTypeOffset[kJuno6Chorus] + dsp::Juno6Chorus::kWetMix,
        kTypeOffset[kFlanger] + dsp::Chorus::kDryWet,
        kTypeOffset[kPhaser] + dsp::Phaser::kGain,
        kTypeOffset[kCompressor] + dsp::Compressor::kWet,
        kTypeOffset[kMultibandCompressor] + dsp::MultibandCompressor::kAmount,
        kTypeOffset[kBitCrusher] + dsp::BitCrusher::kWet,
        kTypeOffset[kFilter] + dsp::MultiModeFilterPresetOchreFX::kWet,
        kTypeOffset[kParamEq] + dsp::ParamEq<5>::kScale,
        kTypeOffset[kStereoPan] + dsp::StereoPan::kAmount,
        kTypeOffset[kDistortion] + DistoContainer<DistoDefaultFilterModes>::kDryWet,
        kTypeOffset[kFlangerBelLite] + dsp::FlangerBelLite::kMixWet,
        kTypeOffset[kSuperUnison] + dsp::SuperUnison::kWet};
    // Stored states and the plug-in's parameter list bind to these positions.
    static_assert(kCompressorOutGainReductionIndex == 209);
    static_assert(kDryWetTargets == std::array<uint32_t, 17> {16, 21, 80, 36, 93, 135, 146, 189, 197, 303, 310, 338,
                                                              345, 402, 464, 497, 511});

    explicit FXVariant(std::string name);
    ~FXVariant() override;

    bool SetParameter(uint32_t index, float normalizedValue) override;
    // "ModuleType" set as a plain value takes the same way as SetParameter.
    bool SetParameterPlain(uint32_t index, float plainValue) override;
    // "ModuleType" reads back a type change that waits for its memory.
    float GetParameter(uint32_t index) override;
    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // True when the current effect runs as a send (types 1 to 4 with "RoutingMode" 1) and is heard.
    bool IsSendActive();
    // The normalised value of the current effect's main control; 0 for an empty slot.
    float GetMainControlValue();
    // The input gain of this block: 1 in insert mode, the send level in send mode.
    float GetSendGain(const dsp::ProcessContext& context);

    // The engine's worker, which builds and frees line memory while the slot renders. Without one (a slot
    // on its own) memory is built wherever the type is set. The worker must stop before the slot goes.
    void SetLineMemoryWorker(dsp::EngineResourceManager* worker) { mWorker = worker; }
    // Worker thread: frees the memory the slot gave back, then builds the memory it asked for.
    void ServeLineMemory();
    // Rendering thread, or while the slot does not render: whether the type's lines have memory (types
    // without lent lines always have), and the floats of line memory the slot holds.
    bool HasLineMemory(uint32_t type);
    std::size_t GetLineMemoryFloats() const;
    // A type change waits for its memory.
    bool IsTypeChangePending() const { return mTypePending; }
    // The slot that takes this one's output as its input, or null. A type that waited plays the input it missed
    // into the kept input of the next slot down the chain that waits too, past empty slots.
    void SetNextInChain(FXVariant* next) { mNext = next; }
    // The slot whose output is this one's input, or null. While a type change waits there, a type change here
    // waits as well (at most until either slot has kept all the input it can), so that it plays through what
    // that slot now plays.
    void SetPreviousInChain(FXVariant* previous) { mPrevious = previous; }
    // Off the rendering thread while the slot does not render (the end of a preset load): a type change
    // that waits for its memory goes ahead now, with memory built here, so that the type changes at the
    // block after the load whenever the worker is done. Allocates.
    void SettlePendingType();
    // Rendering thread, first thing in each block the slot runs, and in each block the chain passes it by:
    // takes the memory the worker built, goes ahead with a waiting type change and gives back memory no
    // type wants. Allocates, frees and locks nothing. Offline (a render the host does not pace) a waiting
    // type change waits here for the worker, at most 2 s, so that it lands in this block whatever the
    // worker's pace and a seeded render repeats.
    void ExchangeLineMemory(bool offline = false);

protected:
    // While a type change waits, a reset that is no program's (the end of a load) leaves the type that plays
    // on until then alone, as where the change went ahead at once.
    void ResetActiveAlternative(uint64_t alternative, bool resetParameters) override;

private:
    dsp::ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kChildParameterCount); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kChildParameterCount); }
    bool IsSendType(uint64_t type) const { return type >= kReverb && type <= kOctaverDelay; }
    bool RoutingIsSend();
    bool BypassFadeAtZero() const;
    float SendLevelGain(const dsp::ProcessContext& context);
    void SnapGain(float value);
    void SetGainTarget(float target);
    void ApplyTypeSetup();

    // Line memory of one effect type.
    struct LineBlock
    {
        uint32_t mType = 0;
        std::size_t mFloats = 0;
        std::unique_ptr<float[]> mData;
        // The next block given back (the list the worker frees).
        LineBlock* mNext = nullptr;
    };
    static constexpr uint32_t kNoType = ~0u;
    // Allocates (not on the rendering thread): zeroed memory for the type.
    static LineBlock* BuildLineBlock(uint32_t type, std::size_t floats);
    static uint32_t TypeOfPlain(float plain);
    uint32_t TypeOfValue(float value, bool plain);
    std::size_t LineFloatsOf(uint32_t type);
    void LendLineBlock(LineBlock* block);
    LineBlock* WithdrawLineBlock(uint32_t type);
    bool IsTypeWanted(uint32_t type);
    // A type change waits in a slot before this one in the chain, with the input it missed kept.
    bool WaitsUpstream() const;
    // Sets "ModuleType" through the variant (as a plain or a normalised value), or keeps the change
    // waiting when its memory is missing while the slot renders.
    bool SetType(float value, bool plain);
    void ApplyType(float value, bool plain);
    uint32_t PendingType() { return TypeOfValue(mPendingTypeValue, mPendingTypePlain); }
    // Not rendering: frees what no type wants or what the last Init resized, builds what is missing, and
    // after Init lends the kept memory to the lines again.
    void PrepareLineMemory(bool linesResized);
    void AskWorker();
    // Offline rendering thread: asks the worker for the waiting type's memory and sleeps until it is lent.
    void AwaitPendingTypeMemory();
    static constexpr std::chrono::seconds kOfflineMemoryWait {2};
    // Rendering thread: hands the block to the worker to be freed. Allocates and frees nothing.
    void RetireLineBlock(LineBlock* block);
    // Frees every block the slot holds or that waits in its hand-over slots (worker stopped).
    void DropLineMemory();
    // Rendering thread: keeps the block's input while a type change waits; forgets what was kept.
    void KeepMissedInput(const dsp::ProcessContext& context);
    void ForgetMissedInput();
    // Rendering thread, in the first block of a type that waited: plays the input kept since the change
    // through it, its output dropped.
    void CatchUp(const dsp::ProcessContext& context);

    dsp::SmootherInterpLPF mGainSmoother {0.02, 1};
    dsp::AlignedFloatVector mStorage;
    float* mGainRamp = nullptr;
    float* mScaled[2] = {};
    uint32_t mBlockSize = 0;
    bool mSendActive = false;
    bool mFullyBypassed = false;
    std::array<float*, kUsedInputCount> mInputTable {};

    std::array<LineBlock*, kEffectTypeCount> mLent {};
    dsp::EngineResourceManager* mWorker = nullptr;
    bool mInitialised = false;
    bool mRendering = false;
    bool mTypePending = false;
    float mPendingTypeValue = 0.0f;
    bool mPendingTypePlain = false;
    uint32_t mAskedType = kNoType;
    // Rendering thread to worker: the type and float count asked for ((type + 1) << 48 | floats), 0 when none.
    std::atomic<uint64_t> mLineRequest {0};
    // Worker to rendering thread: built memory; rendering thread to worker: the blocks to free, a list.
    std::atomic<LineBlock*> mLineReady {nullptr};
    std::atomic<LineBlock*> mLineRetired {nullptr};
    // A service task is in the worker's ring.
    std::atomic<bool> mServiceQueued {false};

    // The slot's input since a type change began to wait, block by block.
    static constexpr double kCatchUpSeconds = 0.1;
    static constexpr uint32_t kMaxMissedBlocks = 1024;
    dsp::AlignedFloatVector mMissedStorage;
    float* mMissed[2] = {};
    uint32_t mMissedCapacity = 0;
    uint32_t mMissedSamples = 0;
    uint32_t mMissedBlockCount = 0;
    std::array<uint16_t, kMaxMissedBlocks> mMissedBlocks {};
    // More came than the slot keeps: the change sounds as if set when it arrives.
    bool mMissedLost = false;
    // The type that waited was taken in this block's update.
    bool mCatchUpDue = false;
    // The blocks the slot played, and the one it began to keep its input in.
    uint64_t mBlocksPlayed = 0;
    uint64_t mMissedFrom = 0;
    // The block from which the slot has passed its input on unchanged, up to its last block; kNeverPassing when
    // it did not in its last block.
    static constexpr uint64_t kNeverPassing = ~uint64_t {0};
    uint64_t mPassingFrom = kNeverPassing;
    FXVariant* mNext = nullptr;
    FXVariant* mPrevious = nullptr;
    // The random state the type that played on while a change waited had at the change, given back when the
    // change arrives: a type that draws while it plays would otherwise start its next turn further on.
    uint64_t mHeldRandomType = kNoType;
    uint32_t mHeldRandomState = 0;
    dsp::AlignedFloatVector mCatchUpStorage;
    float* mCatchUpOut[2] = {};
    std::array<float*, kUsedInputCount> mCatchUpInputs {};
};
} // namespace Processor
