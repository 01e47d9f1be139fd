/*
 * Holds one effect slot that can become any of its effect types while audio runs, including types
 * whose delay lines need memory too large to allocate during a block. A type change without memory
 * stays pending: ExchangeLineMemory posts a request, ServeLineMemory builds the block on the
 * worker, and a later ExchangeLineMemory lends it to the lines and applies the type. Meanwhile the
 * old type plays on and Process stores the input, which CatchUp then runs through the new type.
 * Blocks pass between the threads through the atomics mLineRequest, mLineReady and mLineRetired.
 * UpdateParameters must come before Process in each block, as it settles the type and the send
 * mode.
 */
#include "engine/distortion/FXVariant.h"

#include "engine/distortion/DistortionHelpers.h"

#include "basictools/PotardMapping.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <tuple>
#include <vector>

namespace Processor
{
namespace
{
using MappingTools::kMappingBipolarExp;
using MappingTools::kMappingExp;
using MappingTools::kMappingLinear;
using MappingTools::kMappingReverse;

constexpr uint32_t kRateTypeCount = 7;

// Per rate type (521..527): the sync switch and the synced type it drives.
struct RateTypeTargets
{
    // Both are indexes within the whole slot, as in ApplyTypeSetup, and not within the effect they
    // belong to.
    uint32_t mSyncSwitch;
    uint32_t mSyncedType;
};
constexpr std::array<RateTypeTargets, kRateTypeCount> kRateTypeTargets = {{
    {373, 377}, // StereoPan LFO "MidiSync", "RateSyncedType"
    {89, 90},   // OctaverDelay "MidiSync", "RateSyncedType"
    {137, 114}, // Juno6Chorus "MidiSync", LFO "RateSyncedType"
    {27, 28},   // Delay "MidiSync", "RateSyncedType"
    {165, 169}, // Phaser LFO "MidiSync", "RateSyncedType"
    {501, 477}, // FlangerBelLite "AutoSync", LFO "RateSyncedType"
    {155, 156}, // Flanger chorus "MidiSync", "RateSyncedType"
}};

// Tempo-sync tables in whole notes.
const std::vector<float> kSlotSyncTable = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
// Has one longer step in front of the values of kSlotSyncTable, so the same position means
// different lengths: position 2 is 2.0 here and 1.0 there.
const std::vector<float> kDefaultSyncTable = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

// Negative values and NaN fail the comparison and give 0; converting them to an unsigned integer
// directly would be undefined.
uint32_t Truncated(float plain)
{
    return plain > 0.0f ? static_cast<uint32_t>(plain) : 0u;
}

// A memory request is packed into one 64-bit atomic: the float count in the low 48 bits, the type
// plus one above. The added one keeps a request for type 0 from looking like 0, which means that
// nothing is asked. Type 2 with 96000 floats is (3 << 48) | 96000.
constexpr uint64_t kFloatMask = (uint64_t {1} << 48) - 1;

// f(memory) for each DelayLineMemory of the slot's alternative of that type; nothing for a type whose
// lines hold their own memory.
// The random state of the slot's alternative of that type, for those that draw while they play; 0 for the others.
template <typename Slot>
uint32_t RandomStateOf(Slot& slot, uint64_t type)
{
    uint32_t state = 0;
    uint64_t index = 0;
    slot.ForEachChild([&](auto& child) {
        // Chosen at compile time: alternatives without a random state skip the branch, and the
        // result stays 0. Callers therefore take 0 as nothing to restore.
        if constexpr (requires { child.SetRandomState(child.GetRandomState()); })
            if (index == type)
                state = child.GetRandomState();
        ++index;
    });
    return state;
}

template <typename Slot>
void SetRandomStateOf(Slot& slot, uint64_t type, uint32_t state)
{
    uint64_t index = 0;
    slot.ForEachChild([&](auto& child) {
        if constexpr (requires { child.SetRandomState(child.GetRandomState()); })
            if (index == type)
                child.SetRandomState(state);
        ++index;
    });
}

// Relies on the children being visited in type order. Since the lines of a type also come in the
// same order on each visit, LineFloatsOf can add up their sizes and LendLineBlock can cut one
// block into matching pieces.
template <typename Slot, typename F>
void ForTypeLineMemory(Slot& slot, uint32_t type, F&& f)
{
    uint32_t index = 0;
    slot.ForEachChild([&](auto& child) {
        if (index++ != type)
            return;
        if constexpr (requires { child.ForEachLineMemory(f); })
            child.ForEachLineMemory(f);
    });
}
} // namespace

// ApplyTypeSetup, GetMainControlValue and kRateTypeTargets use bare parameter numbers that count
// on these offsets. If an effect gains or loses a parameter, the build stops here and those
// numbers have to be moved along.
static_assert(FXVariant::kTypeOffset[FXVariant::kReverb] == 1);
static_assert(FXVariant::kTypeOffset[FXVariant::kDelay] == 19);
static_assert(FXVariant::kTypeOffset[FXVariant::kTapeEcho] == 32);
static_assert(FXVariant::kTypeOffset[FXVariant::kOctaverDelay] == 46);
static_assert(FXVariant::kTypeOffset[FXVariant::kChorus] == 93);
static_assert(FXVariant::kTypeOffset[FXVariant::kJuno6Chorus] == 109);
static_assert(FXVariant::kTypeOffset[FXVariant::kFlanger] == 146);
static_assert(FXVariant::kTypeOffset[FXVariant::kPhaser] == 164);
static_assert(FXVariant::kTypeOffset[FXVariant::kCompressor] == 196);
static_assert(FXVariant::kTypeOffset[FXVariant::kMultibandCompressor] == 219);
static_assert(FXVariant::kTypeOffset[FXVariant::kBitCrusher] == 310);
static_assert(FXVariant::kTypeOffset[FXVariant::kFilter] == 326);
static_assert(FXVariant::kTypeOffset[FXVariant::kParamEq] == 344);
static_assert(FXVariant::kTypeOffset[FXVariant::kStereoPan] == 372);
static_assert(FXVariant::kTypeOffset[FXVariant::kDistortion] == 408);
static_assert(FXVariant::kTypeOffset[FXVariant::kFlangerBelLite] == 472);
static_assert(FXVariant::kTypeOffset[FXVariant::kSuperUnison] == 506);
static_assert(FXVariant::kChildParameterCount == 515);
static_assert(FXVariant::kParameterCount == 532);

FXVariant::FXVariant(std::string name)
    : Base(std::move(name), kDeclaredInputCount - kUsedInputCount, std::tuple<>(),
           std::make_tuple(std::string("Reverb")), std::make_tuple(std::string("Delay")),
           std::make_tuple(std::string("TapeEcho")), std::make_tuple(std::string("OctaverDelay")),
           std::make_tuple(std::string("Chorus")), std::make_tuple(true, 512u), std::tuple<>(), std::tuple<>(),
           std::make_tuple(std::string("Compressor")), std::make_tuple(std::string("MultibandCompressor")),
           std::make_tuple(std::string("BitCrusher")), std::make_tuple(std::string("MultiModeFilter")),
           std::make_tuple(std::string("ParamEq")), std::make_tuple(std::string("StereoPan")),
           std::make_tuple(std::string("Distortion"), std::string(), std::string("Filter")),
           std::make_tuple(std::string("FlangerBelLite")), std::make_tuple(std::string("SuperUnison")))
{
    AddOwnParameter(dsp::ModuleParameter("Dry_Wet"));
    for (const char* rateType :
         {"StereoPan_LFOSimple_RateType", "OctaverDelay_RateType", "Juno6Chorus_RateType", "Delay_RateType",
          "Phaser_RateType", "FlangerBelLite_RateType", "Flanger_RateType", "TranceGate_RateType"})
        AddOwnParameter(dsp::ModuleParameter(rateType, 4u, 0.0f, 1.0f));
    AddOwnParameter(dsp::ModuleParameter("RoutingMode", 2u, 0.0f, 1.0f));
    AddOwnParameter(dsp::ModuleParameter("SendLevel", kMappingExp, -70.0f, 0.0f, -1.5f));
    // Separate from "Dry_Wet" so that send mode can force the effects to full wet without
    // overwriting the value the user set. The link passes it on to the dry/wet parameter of the
    // effects in kDryWetTargets.
    const uint32_t dryWetInternal = AddOwnParameter(dsp::ModuleParameter("Dry_Wet_Internal"));

    SetParameter(kCopyOnBypassIndex, 1.0f);
    SetParameter(kCrossfadeOnBypassIndex, 1.0f);
    for (uint32_t target : kDryWetTargets)
        LinkOwnParameter(dryWetInternal, target);
    ApplyTypeSetup();
    // From here on the lines get their storage from this slot through Lend and do not hold their
    // own, so a type that is not in use costs no line memory.
    for (uint32_t type = 0; type < kEffectTypeCount; ++type)
        ForTypeLineMemory(*this, type, [](dsp::DelayLineMemory& memory) { memory.SetLent(true); });
}

FXVariant::~FXVariant()
{
    DropLineMemory();
}

// A block can be in three places, and each is emptied: lent to a type, ready to be taken, or on
// the retired list. Deleting the null result for a type without a block does nothing.
void FXVariant::DropLineMemory()
{
    for (uint32_t type = 0; type < kEffectTypeCount; ++type)
        delete WithdrawLineBlock(type);
    delete mLineReady.exchange(nullptr, std::memory_order_acq_rel);
    LineBlock* retired = mLineRetired.exchange(nullptr, std::memory_order_acq_rel);
    while (retired != nullptr)
    {
        LineBlock* next = retired->mNext;
        delete retired;
        retired = next;
    }
}

// ---- line memory

FXVariant::LineBlock* FXVariant::BuildLineBlock(uint32_t type, std::size_t floats)
{
    auto* block = new LineBlock;
    block->mType = type;
    block->mFloats = floats;
    try
    {
        // make_unique sets the floats to zero, so a new effect starts with silent delay lines.
        block->mData = std::make_unique<float[]>(floats);
    }
    catch (...)
    {
        // The block is still a bare pointer here, so it has to be freed by hand before the failure
        // goes on to the caller.
        delete block;
        throw;
    }
    return block;
}

// Maps a plain value to a type: 2.7 gives 2, while zero, negatives and NaN give 0. A value beyond
// the last type gives kNoType, which HasLineMemory treats as needing nothing, so no change waits
// for memory that cannot exist.
uint32_t FXVariant::TypeOfPlain(float plain)
{
    if (!(plain > 0.0f))
        return 0;
    return plain < static_cast<float>(kEffectTypeCount) ? static_cast<uint32_t>(plain) : kNoType;
}

uint32_t FXVariant::TypeOfValue(float value, bool plain)
{
    return TypeOfPlain(plain ? value : Own(kModuleTypeIndex).NormalizedToPlain(value));
}

// The sizes come from the lines themselves, so the result can change when Init sizes them for
// another sample rate. That is why a finished block is compared with it again before it is lent.
std::size_t FXVariant::LineFloatsOf(uint32_t type)
{
    std::size_t floats = 0;
    ForTypeLineMemory(*this, type, [&](dsp::DelayLineMemory& memory) { floats += memory.GetFloatCount(); });
    return floats;
}

bool FXVariant::HasLineMemory(uint32_t type)
{
    if (type >= kEffectTypeCount)
        return true;
    // Types whose lines add up to 0 floats count as supplied, so changing to them needs no block.
    return mLent[type] != nullptr || LineFloatsOf(type) == 0;
}

std::size_t FXVariant::GetLineMemoryFloats() const
{
    std::size_t floats = 0;
    for (const LineBlock* block : mLent)
        if (block != nullptr)
            floats += block->mFloats;
    return floats;
}

// Cuts the block into consecutive pieces, one per line: with lines of 100 and 60 floats the second
// starts at offset 100. The block must be as large as LineFloatsOf says, and the type must not
// hold another one, whose pointer would be lost. Ownership moves to mLent.
void FXVariant::LendLineBlock(LineBlock* block)
{
    mLent[block->mType] = block;
    float* next = block->mData.get();
    ForTypeLineMemory(*this, block->mType, [&](dsp::DelayLineMemory& memory) {
        memory.Lend(next);
        next += memory.GetFloatCount();
    });
}

FXVariant::LineBlock* FXVariant::WithdrawLineBlock(uint32_t type)
{
    if (type >= kEffectTypeCount || mLent[type] == nullptr)
        return nullptr;
    // The lines let go of the memory before the block is handed out, because the caller now owns
    // it and may delete it at once.
    ForTypeLineMemory(*this, type, [](dsp::DelayLineMemory& memory) { memory.Withdraw(); });
    LineBlock* block = mLent[type];
    mLent[type] = nullptr;
    return block;
}

// During a fade the active type is still the old one while the requested type is the new one, so
// both keep their memory. A pending type is included so that its block is not retired before the
// change is applied.
bool FXVariant::IsTypeWanted(uint32_t type)
{
    return type == GetActiveType() || type == GetRequestedType() || (mTypePending && type == PendingType());
}

// Goes straight to the base class. The slot's own setters would lead back to SetType and could put
// the change off again.
void FXVariant::ApplyType(float value, bool plain)
{
    if (plain)
        Base::SetParameterPlain(kModuleTypeIndex, value);
    else
        Base::SetParameter(kModuleTypeIndex, value);
}

// Looks for an earlier slot whose type change is pending, because the input stored here will be
// corrected by that slot's catch-up. A slot that has lost its stored input will not catch up, so
// it is not waited for.
bool FXVariant::WaitsUpstream() const
{
    for (const FXVariant* slot = mPrevious; slot != nullptr; slot = slot->mPrevious)
        if (slot->mTypePending && !slot->mMissedLost)
            return true;
    return false;
}

// Takes a type change at once if it can and otherwise records it for a later block. It waits only
// while rendering with a worker, and only if memory is missing or an earlier slot is still
// waiting. The return value is true in both cases, and GetParameter already reports the recorded
// value.
bool FXVariant::SetType(float value, bool plain)
{
    const uint32_t type = TypeOfValue(value, plain);
    if (mRendering && mWorker != nullptr && (!HasLineMemory(type) || (type != GetActiveType() && WaitsUpstream())))
    {
        // Taken by the first block that has the memory and no slot before it waiting; what the slot plays
        // meanwhile is kept from here.
        if (!mTypePending || PendingType() != TypeOfValue(value, plain))
            ForgetMissedInput();
        // Taken at the first change only. If a second change replaces a waiting one, the state
        // must still be that of the moment the playing type was first meant to stop.
        if (!mTypePending)
        {
            mHeldRandomType = GetActiveType();
            mHeldRandomState = RandomStateOf(*this, mHeldRandomType);
        }
        mTypePending = true;
        mPendingTypeValue = value;
        mPendingTypePlain = plain;
        return true;
    }
    if (mTypePending)
    {
        ForgetMissedInput();
        // The type that played on while the change waited stops now, with the random state it had at the change.
        if (type != mHeldRandomType && mHeldRandomState != 0 && Own(kFadeOnModuleChangeIndex).GetPlain() <= 0.5f)
            SetRandomStateOf(*this, mHeldRandomType, mHeldRandomState);
    }
    mTypePending = false;
    mHeldRandomType = kNoType;
    ApplyType(value, plain);
    // Outside rendering, or with no worker to ask, the memory is allocated right here on the
    // calling thread. Before Init the lines have no final size, so it is left to InitImpl.
    if (mInitialised && (!mRendering || mWorker == nullptr))
        PrepareLineMemory(false);
    return true;
}

// Builds the missing memory on the calling thread and applies the change without a catch-up, since
// the chain is not playing. A block the worker delivers later for the same type finds the place
// taken and is retired by ExchangeLineMemory.
void FXVariant::SettlePendingType()
{
    if (!mTypePending)
        return;
    const uint32_t type = PendingType();
    if (!HasLineMemory(type))
    {
        try
        {
            LendLineBlock(BuildLineBlock(type, LineFloatsOf(type)));
        }
        catch (...)
        {
            // Without memory the change waits for the worker, as in a block.
            return;
        }
    }
    mTypePending = false;
    ForgetMissedInput();
    ApplyType(mPendingTypeValue, mPendingTypePlain);
}

// Pushes a block onto a lock-free list, so the audio thread neither frees memory nor waits. When
// the exchange fails it writes the current head into mNext, which is why the loop body is empty.
// The reader takes the whole list at once, so no single node is popped under another thread's
// feet.
void FXVariant::RetireLineBlock(LineBlock* block)
{
    block->mNext = mLineRetired.load(std::memory_order_relaxed);
    while (
        !mLineRetired.compare_exchange_weak(block->mNext, block, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

// Brings the lent memory in line with the wanted types by allocating and freeing directly, so it
// belongs outside rendering or to a slot without a worker. A finished block is taken in without a
// size check, because the loop below throws out blocks of the wrong size. Resetting mAskedType
// lets a later block ask afresh.
void FXVariant::PrepareLineMemory(bool linesResized)
{
    if (LineBlock* ready = mLineReady.exchange(nullptr, std::memory_order_acq_rel))
    {
        if (ready->mType < kEffectTypeCount && mLent[ready->mType] == nullptr)
            LendLineBlock(ready);
        else
            delete ready;
    }
    mLineRequest.store(0, std::memory_order_release);
    mAskedType = kNoType;
    for (uint32_t type = 0; type < kEffectTypeCount; ++type)
    {
        LineBlock* block = mLent[type];
        if (block == nullptr)
            continue;
        const std::size_t floats = LineFloatsOf(type);
        if (!IsTypeWanted(type) || block->mFloats != floats || floats == 0)
        {
            delete WithdrawLineBlock(type);
        }
        else if (linesResized)
        {
            // Init sized the lines again without memory: they get the same block back, blank.
            mLent[type] = nullptr;
            LendLineBlock(block);
        }
    }
    for (uint32_t type = 0; type < kEffectTypeCount; ++type)
        if (IsTypeWanted(type) && !HasLineMemory(type))
            LendLineBlock(BuildLineBlock(type, LineFloatsOf(type)));
}

// Offline rendering can afford to block, so the change lands in the block where it was set. The
// wait ends when the memory is there or after kOfflineMemoryWait; then the change simply stays
// pending. The caller has made sure that mWorker is not null.
void FXVariant::AwaitPendingTypeMemory()
{
    // Without a running worker nothing would come.
    if (!mWorker->IsWorkerRunning())
        return;
    const uint32_t type = PendingType();
    const auto deadline = std::chrono::steady_clock::now() + kOfflineMemoryWait;
    while (!HasLineMemory(type))
    {
        if (LineBlock* ready = mLineReady.exchange(nullptr, std::memory_order_acq_rel))
        {
            if (ready->mType == mAskedType)
                mAskedType = kNoType;
            // A block of another type, or one sized before the lines changed, cannot be used. It
            // is retired, and clearing mAskedType makes the next round ask again with the current
            // size.
            if (ready->mType == type && mLent[type] == nullptr && ready->mFloats == LineFloatsOf(type))
                LendLineBlock(ready);
            else
                RetireLineBlock(ready);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        if (type != mAskedType)
        {
            mLineRequest.store((static_cast<uint64_t>(type + 1) << 48) | (LineFloatsOf(type) & kFloatMask),
                               std::memory_order_release);
            mAskedType = type;
        }
        // Repeated each round, because the worker leaves a request alone while a finished block is
        // still waiting to be collected.
        AskWorker();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Runs at the start of each block, through UpdateParameters or directly from the chain when that
// is switched off. It collects a finished block, applies a pending type if possible, asks for what
// is missing and lets go of what is no longer wanted. Setting mRendering makes SetType defer
// changes from now on.
void FXVariant::ExchangeLineMemory(bool offline)
{
    mRendering = true;
    if (mWorker == nullptr)
    {
        // A slot on its own frees the memory of the type it left here.
        for (uint32_t type = 0; type < kEffectTypeCount; ++type)
            if (mLent[type] != nullptr && !IsTypeWanted(type))
                delete WithdrawLineBlock(type);
        return;
    }
    // Only this thread empties the slot, so a plain load tells whether there is a block to take.
    LineBlock* ready = mLineReady.load(std::memory_order_relaxed) != nullptr
                           ? mLineReady.exchange(nullptr, std::memory_order_acq_rel)
                           : nullptr;
    if (ready != nullptr)
    {
        // The request has been answered, whether or not the block is still usable, so the same
        // type may be asked for again.
        if (ready->mType == mAskedType)
            mAskedType = kNoType;
        const uint32_t type = ready->mType;
        if (type < kEffectTypeCount && mLent[type] == nullptr && IsTypeWanted(type) &&
            ready->mFloats == LineFloatsOf(type))
            LendLineBlock(ready);
        else
            RetireLineBlock(ready);
    }
    if (mTypePending && offline)
        AwaitPendingTypeMemory();
    if (mTypePending)
    {
        const uint32_t type = PendingType();
        // Memory alone is not enough: an earlier slot may still have to correct the input stored
        // here. Once that input is lost there is nothing to correct, and the change goes ahead.
        if (HasLineMemory(type) && (mMissedLost || !WaitsUpstream()))
        {
            mTypePending = false;
            ApplyType(mPendingTypeValue, mPendingTypePlain);
            mCatchUpDue = mMissedBlockCount != 0 && !mMissedLost;
            // The old type played on while the change waited and used up random numbers. Without a
            // fade it should have stopped at the change, so its state is put back to that point.
            if (mHeldRandomState != 0 && Own(kFadeOnModuleChangeIndex).GetPlain() <= 0.5f)
                SetRandomStateOf(*this, mHeldRandomType, mHeldRandomState);
            mHeldRandomType = kNoType;
        }
        else if (type != mAskedType)
        {
            mLineRequest.store((static_cast<uint64_t>(type + 1) << 48) | (LineFloatsOf(type) & kFloatMask),
                               std::memory_order_release);
            mAskedType = type;
        }
    }
    // Comes after the pending type has been applied, so that the memory of the type just left can
    // go in the same block. With a fade the old type is still active and keeps its memory until a
    // later block.
    for (uint32_t type = 0; type < kEffectTypeCount; ++type)
        if (mLent[type] != nullptr && !IsTypeWanted(type))
            RetireLineBlock(WithdrawLineBlock(type));
    if (mLineRequest.load(std::memory_order_relaxed) != 0 || mLineRetired.load(std::memory_order_relaxed) != nullptr)
        AskWorker();
}

// Only counters and flags are reset; old samples stay in the buffers but are not read again.
// Clearing mMissedLost allows a new record to begin.
void FXVariant::ForgetMissedInput()
{
    mMissedSamples = 0;
    mMissedBlockCount = 0;
    mMissedLost = false;
    mCatchUpDue = false;
}

// Appends the audio input of one block to the record while a type change waits. Sizes are kept as
// well, so that CatchUp can play the same blocks again. If something does not fit, the whole
// record is given up, since a gap would put the new type out of step.
void FXVariant::KeepMissedInput(const dsp::ProcessContext& context)
{
    const uint32_t size = context.mBlockSize;
    if (mMissedLost || size == 0)
        return;
    // Sizes are stored in 16 bits, and CatchUp writes into a buffer of mBlockSize samples, so
    // larger blocks are refused. The subtraction cannot wrap, because mMissedSamples stays within
    // the capacity.
    if (mMissedBlockCount == kMaxMissedBlocks || size > mMissedCapacity - mMissedSamples || size > mBlockSize ||
        size > UINT16_MAX)
    {
        mMissedLost = true;
        return;
    }
    if (mMissedBlockCount == 0)
        mMissedFrom = mBlocksPlayed;
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* kept = mMissed[c] + mMissedSamples;
        if (const float* in = context.mInputs[c])
            std::memcpy(kept, in, size * sizeof(float));
        else
            dsp::FillBlock(kept, size, 0.0f);
    }
    mMissedBlocks[mMissedBlockCount++] = static_cast<uint16_t>(size);
    mMissedSamples += size;
}

// Plays the stored input through the new type, so that its delay lines and other state are as if
// the change had not waited. The result is not heard; it serves to correct the record of the next
// waiting slot. The stored samples are scaled in place by the current send gain, because
// KeepMissedInput saw them before that gain.
void FXVariant::CatchUp(const dsp::ProcessContext& context)
{
    const uint64_t type = GetActiveType();
    // A faded change plays the new type later, a bypassed slot plays none: they play on as if set now.
    if (type == GetRequestedType() && Own(kBypassIndex).GetNormalized() <= 0.5f && mCatchUpOut[0] != nullptr)
    {
        dsp::ProcessContext ahead = context;
        mCatchUpInputs.fill(nullptr);
        ahead.mInputs = mCatchUpInputs.data();
        ahead.mInputCount = kUsedInputCount;
        ahead.mOutputs = mCatchUpOut;
        ahead.mOutputCount = 2;
        const float gain = mSendActive ? SendLevelGain(context) : 1.0f;
        // The next waiting slot down the chain, past slots that passed their input on unchanged all along, kept
        // what this one played meanwhile from the block it began to keep on; it gets what this one now played
        // instead. Block numbers are alike in every slot of a chain.
        FXVariant* next = mNext;
        while (next != nullptr && !next->mTypePending && !next->mCatchUpDue && next->mPassingFrom <= mMissedFrom)
            next = next->mNext;
        // In send mode the chain passes this slot's input on and not its effect, so the next slot
        // has stored the right signal already.
        if (next == nullptr || mSendActive || !(next->mTypePending || next->mCatchUpDue) || next->mMissedLost)
            next = nullptr;
        uint32_t offset = 0;
        uint32_t nextIndex = 0;
        uint32_t nextOffset = 0;
        for (uint32_t b = 0; b < mMissedBlockCount; ++b)
        {
            const uint32_t size = mMissedBlocks[b];
            for (uint32_t c = 0; c < 2; ++c)
            {
                float* in = mMissed[c] + offset;
                if (gain != 1.0f)
                    dsp::ScaleBlock(size, in, in, gain);
                mCatchUpInputs[c] = in;
            }
            ahead.mBlockSize = size;
            RunAlternative(type, ahead);
            if (next != nullptr && mMissedFrom + b >= next->mMissedFrom)
            {
                // The next slot's block of the same number, its blocks before it passed over.
                const uint64_t wanted = mMissedFrom + b - next->mMissedFrom;
                while (nextIndex < next->mMissedBlockCount && nextIndex < wanted)
                    nextOffset += next->mMissedBlocks[nextIndex++];
                if (nextIndex == wanted && nextIndex < next->mMissedBlockCount &&
                    next->mMissedBlocks[nextIndex] == size)
                    for (uint32_t c = 0; c < 2; ++c)
                        std::memcpy(next->mMissed[c] + nextOffset, mCatchUpOut[c], size * sizeof(float));
            }
            offset += size;
        }
    }
    ForgetMissedInput();
}

// mServiceQueued keeps one task in the queue at a time, however many blocks pass before the worker
// gets to it. If posting fails the flag is cleared, so a later block can try again.
void FXVariant::AskWorker()
{
    if (mServiceQueued.load(std::memory_order_acquire))
        return;
    mServiceQueued.store(true, std::memory_order_release);
    dsp::EngineResourceManager::Task task([this](bool discard) {
        if (!discard)
            ServeLineMemory();
    });
    if (!mWorker->PostToWorker(std::move(task)))
        mServiceQueued.store(false, std::memory_order_release);
}

void FXVariant::ServeLineMemory()
{
    // Cleared before the work starts: a request that arrives during the work can then queue
    // another task and is not missed.
    mServiceQueued.store(false, std::memory_order_release);
    LineBlock* retired = mLineRetired.exchange(nullptr, std::memory_order_acq_rel);
    while (retired != nullptr)
    {
        LineBlock* next = retired->mNext;
        delete retired;
        retired = next;
    }
    // There is room for one finished block. The request is left in place, and the audio thread
    // asks again after it has taken the block.
    if (mLineReady.load(std::memory_order_acquire) != nullptr)
        return;
    const uint64_t request = mLineRequest.exchange(0, std::memory_order_acq_rel);
    if (request == 0)
        return;
    try
    {
        mLineReady.store(BuildLineBlock(static_cast<uint32_t>((request >> 48) - 1), request & kFloatMask),
                         std::memory_order_release);
    }
    catch (const std::bad_alloc&)
    {
        // The type change keeps waiting; the next change of the type asks again.
    }
}

// Gives the parameters the ranges and start values they have inside a slot, which replace those
// the effects were built with. Indexes count through the whole slot: 190 is number 26 of the
// Phaser, whose offset is 164.
void FXVariant::ApplyTypeSetup()
{
    const auto map = [this](uint32_t index, uint32_t type, float minimum, float maximum, float curve = 1.0f) {
        SetParameterMapping(index, type, minimum, maximum, curve, 0.5f, false);
    };
    const auto plain = [this](uint32_t index, float value) { SetParameterPlain(index, value); };
    const auto normalised = [this](uint32_t index, float value) { SetParameter(index, value); };

    // Reverb.
    map(1, kMappingExp, 0.0f, 0.2f, 3.0f);
    map(14, kMappingExp, 100.0f, 20000.0f, 6.0f);
    map(15, kMappingExp, 30.0f, 10000.0f, 6.0f);
    map(11, kMappingLinear, 0.1f, 1.5f);
    map(4, kMappingLinear, 0.0f, 0.925f);
    map(16, kMappingBipolarExp, 0.0f, 1.0f, -3.0f);
    plain(8, 0.45f);

    // Phaser.
    map(190, kMappingExp, 30.0f, 15000.0f, 6.0f);
    map(192, kMappingLinear, 0.0f, 0.99f);
    map(193, kMappingExp, 0.0f, 1.0f, 2.6f);
    map(194, kMappingLinear, 0.0f, 180.0f);
    map(166, kMappingExp, 0.05f, 10.0f, 6.0f);
    Child<kPhaser>().GetLFO().SetSyncRateTable(kSlotSyncTable, {});

    // Delay.
    map(19, kMappingExp, 2.0f, 2000.0f, 3.0f);
    map(22, kMappingExp, 20.0f, 10000.0f, 6.0f);
    map(23, kMappingExp, 250.0f, 20000.0f, 6.0f);
    map(24, kMappingLinear, 0.0f, 0.2f);
    plain(31, 15.0f);

    // Octaver delay: its own delay time (and the linked ones), then each pitch-shift delay's.
    map(81, kMappingExp, 2.0f, 2000.0f, 3.0f);
    map(47, kMappingExp, 2.0f, 2000.0f, 3.0f);
    map(63, kMappingExp, 2.0f, 2000.0f, 3.0f);

    // Chorus.
    map(94, kMappingLinear, 0.6f, 20.0f);
    map(95, kMappingLinear, 0.0f, 10.0f);
    map(96, kMappingExp, 0.1f, 5.0f, 1.0f);
    map(97, kMappingLinear, 0.0f, 0.9f);
    map(105, kMappingLinear, 20.0f, 20000.0f);
    SetParameterDiscreteRange(100, 3, 1.0f, 1.0f);
    normalised(107, 1.0f);
    normalised(108, 0.0f);
    // Set after the range of the same parameter above, so that 10000 is taken within 20 to 20000.
    plain(105, 10000.0f);

    // Ensemble chorus.
    normalised(142, 1.0f);
    plain(134, 3.0f);
    Child<kJuno6Chorus>().GetLFO().SetSyncRateTable(kSlotSyncTable, {});
    SetParameterDiscreteRange(138, 8, 0.0f, 1.0f);

    // Flanger.
    map(162, kMappingLinear, 0.001f, 10.0f);
    map(163, kMappingLinear, 0.0f, 10.0f);
    map(150, kMappingExp, 0.0f, 0.99f, -1.0f);
    map(149, kMappingExp, 0.005f, 10.0f, 3.0f);
    map(158, kMappingExp, 1000.0f, 20000.0f, 4.0f);
    map(159, kMappingExp, 30.0f, 800.0f, 4.0f);
    normalised(160, 1.0f);
    normalised(161, 1.0f);

    // Bit crusher.
    map(311, kMappingReverse, 1.5f, 16.0f);
    map(312, kMappingExp, 1.0f, 80.0f, 3.0f);

    // Compressor.
    map(203, kMappingLinear, -60.0f, 20.0f);
    map(204, kMappingExp, 1.0f, 100.0f, 9.0f);
    map(201, kMappingExp, 0.01f, 1000.0f, 10.0f);
    map(202, kMappingExp, 1.0f, 2000.0f, 3.0f);
    map(200, kMappingBipolarExp, -36.0f, 36.0f, 2.0f);

    // Effect filter.
    map(340, kMappingExp, 20.0f, 20000.0f, 6.0f);
    map(343, kMappingExp, 20.0f, 2000.0f, 6.0f);
    map(341, kMappingExp, 0.5f, 15.0f, 5.0f);
    SetParameterDiscreteRange(342, 3, 12.0f, 12.0f);

    // Parametric equaliser: low shelf, three bells, high shelf.
    plain(352, 3.0f);
    plain(353, 4.0f);
    plain(354, 4.0f);
    plain(355, 4.0f);
    plain(356, 5.0f);
    map(362, kMappingExp, 50.0f, 500.0f, 6.0f);
    map(357, kMappingLinear, -15.0f, 15.0f);
    map(367, kMappingLinear, 0.1f, 2.0f);
    map(366, kMappingExp, 1000.0f, 10000.0f, 6.0f);
    map(361, kMappingLinear, -15.0f, 15.0f);
    map(371, kMappingLinear, 0.1f, 2.0f);
    normalised(344, 1.0f);
    // Band parameters lie in groups of five, one per band, with the shelves at both ends. The loop
    // covers the three in the middle: band 1 uses 364, 359, 369 and 349, and the shelves are set
    // outside it.
    for (uint32_t band = 0; band < 3; ++band)
    {
        map(363 + band, kMappingExp, 40.0f, 20000.0f, 6.0f);
        map(358 + band, kMappingLinear, -15.0f, 15.0f);
        map(368 + band, kMappingExp, 0.1f, 15.0f, 5.0f);
        normalised(348 + band, 1.0f);
    }
    normalised(347, 1.0f);
    normalised(351, 1.0f);

    // Auto-pan.
    map(374, kMappingExp, 0.1f, 20.0f, 6.0f);

    // Multiband compressor.
    plain(298, 1.0f);

    // Bucket-brigade flanger.
    Child<kFlangerBelLite>().GetLFO().SetSyncRateTable(kDefaultSyncTable, {});
    // The count comes from the table, nine at present, so the range follows when an entry is
    // added.
    SetParameterDiscreteRange(500, static_cast<uint32_t>(kDefaultSyncTable.size()), 0.0f, 1.0f);

    // Input gain compensation.
    plain(471, -18.0f);
    // Like the other three numbers here, this is the last parameter of its effect: 325 comes just
    // before the Filter at 326.
    plain(325, -6.0f);
    plain(309, -13.5f);
    plain(45, -24.3f);

    // The distortion's multi-curve drive: no oversampling, anti-aliasing on.
    normalised(442, 0.0f);
    normalised(441, 1.0f);
}

bool FXVariant::SetParameter(uint32_t index, float normalizedValue)
{
    if (index == kModuleTypeIndex)
        return SetType(normalizedValue, false);
    if (index >= kStereoPanRateTypeIndex && index <= kFlangerRateTypeIndex)
    {
        const float scaled = 3.0f * normalizedValue;
        const uint32_t v = scaled > 0.0f ? (scaled < 3.0f ? static_cast<uint32_t>(scaled) : 3u) : 0u;
        const RateTypeTargets& targets = kRateTypeTargets[index - kStereoPanRateTypeIndex];
        SetParameterPlain(targets.mSyncSwitch, v != 0 ? 1.0f : 0.0f);
        SetParameterPlain(targets.mSyncedType, v != 0 ? static_cast<float>(v - 1) : 0.0f);
    }
    return Base::SetParameter(index, normalizedValue);
}

void FXVariant::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mGainRamp, mScaled);
    mGainSmoother.SetSampleRate(sampleRate);
    mGainSmoother.SetSamplesPerStep(1);
    mGainSmoother.UpdateCoefficients();
    mGainSmoother.SetRampLength(mBlockSize);
    // Rounded up twice, first to whole samples and then to a multiple of 4, so the record holds at
    // least kCatchUpSeconds.
    mMissedCapacity = dsp::RoundUpToMultipleOf4(static_cast<uint32_t>(std::ceil(kCatchUpSeconds * sampleRate)));
    dsp::AllocateChannelBuffers(mMissedCapacity, mMissedStorage, mMissed);
    dsp::AllocateChannelBuffers(mBlockSize, mCatchUpStorage, mCatchUpOut);
    ForgetMissedInput();
    // Nothing is playing, so a waiting type is taken now, before the base class initialises.
    // ApplyType is used because SetType could defer it again.
    if (mTypePending)
    {
        mTypePending = false;
        ApplyType(mPendingTypeValue, mPendingTypePlain);
    }
    Base::InitImpl(sampleRate, maximumBlockSize);
    // The alternatives' Init sized their lines again, without memory.
    mInitialised = true;
    mRendering = false;
    // Must follow the base Init, which decides how many floats the lines need, and the clearing of
    // mRendering.
    PrepareLineMemory(true);
}

bool FXVariant::SetParameterPlain(uint32_t index, float plainValue)
{
    if (index == kModuleTypeIndex)
        return SetType(plainValue, true);
    return Base::SetParameterPlain(index, plainValue);
}

float FXVariant::GetParameter(uint32_t index)
{
    // Returns the value that was set even though the old type still plays, so a caller reading it
    // back does not see the change as refused. The pending value may be plain and is then
    // converted.
    if (index == kModuleTypeIndex && mTypePending)
        return mPendingTypePlain ? Own(kModuleTypeIndex).PlainToNormalized(mPendingTypeValue) : mPendingTypeValue;
    return Base::GetParameter(index);
}

// While a change waits, the type still playing is left alone by a plain reset; one that also
// resets parameters goes through.
void FXVariant::ResetActiveAlternative(uint64_t alternative, bool resetParameters)
{
    if (mTypePending && !resetParameters)
        return;
    ResetModule(alternative, resetParameters);
}

void FXVariant::ResetImpl(bool resetParameters)
{
    // A waiting type would have been reset here too: it plays what comes from now.
    if (mTypePending)
        ForgetMissedInput();
    Base::ResetImpl(resetParameters);
}

bool FXVariant::RoutingIsSend()
{
    return Truncated(Own(kRoutingModeIndex).GetPlain()) == 1;
}

bool FXVariant::BypassFadeAtZero() const
{
    const dsp::SmootherSRL& fade = GetBypassGain();
    // Both conditions are needed: a fade that is just starting can also be at 0 but is not
    // settled.
    return fade.GetCurrent() == 0.0f && fade.IsSettled();
}

// Decibels to a factor, with modulation included: -20 dB gives 0.1.
float FXVariant::SendLevelGain(const dsp::ProcessContext& context)
{
    const float level = Own(kSendLevelIndex).GetModulatedPlain(context, kSendLevelInput);
    return std::pow(10.0f, 0.05f * level);
}

// Gives the gain for the slot's input. In send mode this is the send level, also while a bypass
// fade still runs; once bypass is complete it is 1, so the signal passes at full level. Outside
// send mode it is 1 as well.
float FXVariant::GetSendGain(const dsp::ProcessContext& context)
{
    if (!mSendActive)
        return 1.0f;
    if (Own(kBypassIndex).GetNormalized() <= 0.5f)
        return SendLevelGain(context);
    if (Own(kCrossfadeOnBypassIndex).GetNormalized() <= 0.5f || BypassFadeAtZero())
        return 1.0f;
    return SendLevelGain(context);
}

// Tells the chain whether this slot's output belongs on the send bus. It works from the parameters
// and not from mSendActive, because the chain asks before the slot has updated itself for the
// block.
bool FXVariant::IsSendActive()
{
    if (!IsSendType(UpdateActiveType()) || !RoutingIsSend())
        return false;
    if (Own(kBypassIndex).GetNormalized() <= 0.5f)
        return true;
    return Own(kCrossfadeOnBypassIndex).GetNormalized() > 0.5f && !BypassFadeAtZero();
}

void FXVariant::SnapGain(float value)
{
    mGainSmoother.Jump(value);
}

// Process comes here on each block that ramps, so a target is set only if it differs; otherwise
// the same ramp could be started over and over.
void FXVariant::SetGainTarget(float target)
{
    if (static_cast<double>(target) != mGainSmoother.GetRampValue())
        mGainSmoother.SetTarget(target);
}

bool FXVariant::UpdateParameters(const dsp::ProcessContext& context)
{
    // Has to come first, since it may apply a pending type, and everything below depends on the
    // type.
    ExchangeLineMemory(context.mOffline == 1);
    const uint64_t type = UpdateActiveType();
    const bool sendType = IsSendType(type);

    if (NeedsUpdate())
    {
        mSendActive = sendType && RoutingIsSend();
        // There is no earlier gain to glide from, so the value is taken at once.
        SnapGain(GetSendGain(context));
    }

    const bool fullyBypassed = Own(kBypassIndex).GetNormalized() > 0.5f &&
                               (Own(kCrossfadeOnBypassIndex).GetNormalized() <= 0.5f || BypassFadeAtZero());
    const bool bypassChanged = fullyBypassed != mFullyBypassed;
    if (bypassChanged)
    {
        SnapGain(GetSendGain(context));
        mFullyBypassed = fullyBypassed;
    }

    if (OwnDirty(kModuleTypeIndex) || OwnDirty(kRoutingModeIndex) || OwnDirty(kDryWetIndex) ||
        OwnDirty(kSendLevelIndex))
    {
        const bool newSend = sendType && RoutingIsSend();
        // On entering send mode the effect starts empty, because what it holds was fed at insert
        // level. The gain jumps to the send level so that the first samples are already right.
        if (newSend && !mSendActive)
        {
            ResetModule(type, false);
            ResetImpl(false);
            SetNeedsUpdate(true);
            SnapGain(SendLevelGain(context));
        }
        mSendActive = newSend;
        SetGainTarget(GetSendGain(context));
        // In send mode the chain carries the dry signal itself, so the effect must return only its
        // wet part or the dry signal would sound twice.
        const float wet = mSendActive ? 1.0f : Own(kDryWetIndex).GetPlain();
        SetParameterPlain(kDryWetInternalIndex, wet);
    }

    Base::UpdateParameters(context);

    // A compressor that no longer runs would leave its last gain reduction standing, so it is set
    // to 0 once when bypass is complete.
    if (bypassChanged && fullyBypassed)
        SetParameterPlain(kCompressorOutGainReductionIndex, 0.0f);
    return true;
}

bool FXVariant::Process(const dsp::ProcessContext& context)
{
    if (context.mInputCount < kUsedInputCount || context.mInputs == nullptr)
        return false;
    // The record is played before the current block, so the new type receives the samples in their
    // right order. While a change is pending, the current block is stored as it came in, without
    // the send gain, and the old type still plays it below.
    if (mCatchUpDue)
        CatchUp(context);
    if (mTypePending)
        KeepMissedInput(context);
    // An empty slot that plays in full, without a fade or a gain of its own, passes its input on unchanged.
    const bool passing = !mTypePending && !mCatchUpDue && GetActiveType() == kNone && GetRequestedType() == kNone &&
                         Own(kBypassIndex).GetNormalized() <= 0.5f && GetBypassGain().IsSettled() &&
                         Own(kFadeOnModuleChangeIndex).GetPlain() <= 0.5f && !mSendActive && mGainSmoother.IsSettled();
    if (!passing)
        mPassingFrom = kNeverPassing;
    else if (mPassingFrom == kNeverPassing)
        mPassingFrom = mBlocksPlayed;
    ++mBlocksPlayed;
    dsp::ProcessContext variant = context;
    variant.mInputCount = kUsedInputCount;
    // Outside send mode the target gain is 1, so once the smoother rests the input can be used
    // directly, without a copy.
    if (!mSendActive && mGainSmoother.IsSettled())
        return Base::Process(variant);

    const uint32_t n = context.mBlockSize & ~3u;
    if (n == 0 || n > mBlockSize || mGainRamp == nullptr)
        return false;
    // Asked for again on each block, because modulation can move the send level without the
    // parameter itself changing.
    SetGainTarget(GetSendGain(context));
    mGainSmoother.ProcessBlock(mGainRamp, n);
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = context.mInputs[c];
        if (in == nullptr)
            dsp::FillBlock(mScaled[c], n, 0.0f);
        else
            dsp::MultiplyBlock(n, mScaled[c], in, mGainRamp);
        mInputTable[c] = mScaled[c];
    }
    // Modulation inputs keep their pointers; just the two audio inputs are replaced by the scaled
    // copies.
    for (uint32_t i = 2; i < kUsedInputCount; ++i)
        mInputTable[i] = context.mInputs[i];
    variant.mInputs = mInputTable.data();
    return Base::Process(variant);
}

// Returns the normalised value of the one control that stands for the current effect. Where an
// effect has a tempo sync switch, that switch decides: for the Delay, 27 at 0.5 or more reads 29,
// otherwise 19. It goes by the active type, so during a pending change it still describes the
// effect that is heard. An empty slot gives 0.
float FXVariant::GetMainControlValue()
{
    const auto read = [this](uint32_t index) { return GetParameter(index); };
    const auto either = [&](uint32_t switchIndex, uint32_t onIndex, uint32_t offIndex) {
        return read(switchIndex) >= 0.5f ? read(onIndex) : read(offIndex);
    };
    switch (GetActiveType())
    {
    case kReverb: return read(4);
    case kDelay: return either(27, 29, 19);
    case kTapeEcho: return read(37) != 0.0f ? read(38) : read(33);
    case kOctaverDelay: return either(89, 82, 81);
    case kChorus: return read(97);
    case kJuno6Chorus: return read(139);
    case kFlanger: return either(155, 157, 149);
    case kPhaser: return either(165, 167, 166);
    case kCompressor: return read(204);
    case kMultibandCompressor: return read(306);
    case kBitCrusher: return read(311);
    case kFilter: return GetParameterPlain(339) > 2.0f ? read(343) : read(340);
    case kParamEq: return read(362);
    case kStereoPan: return either(373, 375, 374);
    case kDistortion: return read(kTypeOffset[kDistortion] + DistoVariant::kDriveIndex);
    case kFlangerBelLite: return read(503);
    case kSuperUnison: return read(510);
    default: return 0.0f;
    }
}
} // namespace Processor
