/*
 * Runs an engine of fixed block size under a host whose blocks have other lengths. Process cuts a
 * host block into chunks that fill the current engine block; each chunk brings in audio,
 * parameters and MIDI and, at the same position, takes out what the previous engine block
 * produced, which delays the sound by one engine block. mFill is the cursor for both directions,
 * so old output must be read before the engine overwrites it. Direct mode avoids the delay for a
 * fixed host size that is a multiple of the engine block. Parameter values reached after the last
 * framing are carried into the next call.
 */
#include "wrapperlib/src/VelmoraProcessor/Rebufferizer.h"

#include "basictools/CLog.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <type_traits>

namespace WrapperLib
{
namespace
{
constexpr float kMinutesPerSecond = 0.016666668f;
constexpr uint32_t kHostMidiOutputCapacity = ProcessDataWithBuffers::kMidiOutputCapacity;
constexpr uint32_t kHostOutputParameterCapacity = ProcessDataWithBuffers::kOutputParameterChangeCapacity;
constexpr uint32_t kSlotCapacity = ProcessDataWithBuffers::kSlotMidiOutputCapacity;

// The release store makes packets written before it visible to a reader that loads the count with
// acquire, so it has to come after the packets.
void PublishCount(uint32_t& count, uint32_t value)
{
    std::atomic_ref<uint32_t>(count).store(value, std::memory_order_release);
}

// Moves the records of source below m into target (offset + p, up to capacity); when removing, the
// rest stays in source, shifted by m. Returns the new source count.
template <typename Record>
uint32_t MoveRecords(Record* source, uint32_t sourceCount, Record* target, uint32_t& targetCount, uint32_t capacity,
                     uint32_t p, uint32_t m, bool remove)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < sourceCount; ++i)
    {
        Record record = source[i];
        if (record.mSampleOffset < static_cast<int32_t>(m))
        {
            // A record that is due but finds no target or a full one is dropped, and with remove
            // set it leaves the source all the same. For m 16 and p 32, offset 5 arrives at 37,
            // while offset 20 stays behind as 4, ready for the next chunk.
            if (target != nullptr && targetCount < capacity)
            {
                record.mSampleOffset += static_cast<int32_t>(p);
                target[targetCount++] = record;
            }
        }
        else if (remove)
        {
            record.mSampleOffset -= static_cast<int32_t>(m);
            // kept never exceeds i, so compacting in place overwrites only records that were
            // already read.
            source[kept++] = record;
        }
    }
    return remove ? kept : sourceCount;
}
} // namespace

void Rebufferizer::ChannelSet::Resize(uint32_t count)
{
    // Each channel gets the full capacity in one flat array, so a later change of the block size
    // needs no allocation. Pointers taken before this call may dangle afterwards.
    mSamples.assign(static_cast<size_t>(count) * kChannelCapacity, 0.0f);
    mPointers.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        mPointers[i] = mSamples.data() + static_cast<size_t>(i) * kChannelCapacity;
}

void Rebufferizer::ChannelSet::Zero()
{
    std::fill(mSamples.begin(), mSamples.end(), 0.0f);
}

Rebufferizer::Rebufferizer()
{
    // Zero bytes are valid carried values; fresh pages of the system are used as they are.
    static_assert(std::is_trivially_default_constructible_v<CarriedValue> &&
                  std::is_trivially_destructible_v<CarriedValue>);
    void* pages = platform::AllocateZeroedPages(sizeof(CarriedValue) * kCarriedValueCapacity);
    if (pages == nullptr)
        throw std::bad_alloc();
    // The array has a fixed capacity, so adding an entry never moves the others.
    mCarried.reset(static_cast<CarriedValue*>(pages));
}

void Rebufferizer::FreeCarried::operator()(CarriedValue* values) const
{
    platform::FreeZeroedPages(values, sizeof(CarriedValue) * kCarriedValueCapacity);
}

Rebufferizer::~Rebufferizer() = default;

void Rebufferizer::Configure(const Processor::Info_V6& description, int32_t parameterIdOffset)
{
    mDescription = description;
    mInputs.Resize(description.mInputNumber);
    mSideChain.Resize(description.mSideChainInputNumber);
    mOutputs.Resize(description.mOutputNumber);
    mFeedback.Resize(description.mAuxOutputNumber);
    // Both records share the audio buffers and differ in their event lists: mEngine collects what
    // the current block receives and produces, mOutput keeps the events of the finished block
    // until the host takes them. The pointers are taken after the Resize calls, which may move
    // them.
    for (ProcessDataWithBuffers* record : {&mEngine, &mOutput})
    {
        record->mOutputs = mOutputs.mPointers.data();
        record->mOutputCount = description.mOutputNumber;
        record->mAuxOutputs = mFeedback.mPointers.data();
        record->mAuxOutputCount = description.mAuxOutputNumber;
        if (description.mMidiOutputPortNumber > 0)
            record->SetSlotMidiOutputCount(description.mMidiOutputPortNumber);
    }
    mEngine.mInputs = mInputs.mPointers.data();
    mEngine.mInputCount = description.mInputNumber;
    mEngine.mSideChainInputs = mSideChain.mPointers.data();
    mEngine.mSideChainInputCount = description.mSideChainInputNumber;
    mEngine.mNumSamples = description.mBufferSize;
    mOutput.mNumSamples = description.mBufferSize;
    mParameterIdOffset = parameterIdOffset;
    Reset();
}

void Rebufferizer::SetBlockSize(uint32_t blockSize)
{
    // Staying below the channel capacity keeps the fill position inside the buffers. The input
    // gathered so far is given up below, because a fill counted against the old size could exceed
    // the new one and make the unsigned blockSize - mFill wrap.
    mDescription.mBufferSize = std::min(blockSize, kChannelCapacity - 1);
    mEngine.mNumSamples = mDescription.mBufferSize;
    mOutput.mNumSamples = mDescription.mBufferSize;
    mFill = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    mBlockPlaying = false;
}

void Rebufferizer::SetFixedBlockSize(std::optional<uint32_t> size)
{
    mFixedBlockSize = size;
    // Direct mode returns output within the same host block, so it has to start with an empty
    // engine block.
    if (size)
        mFill = 0;
}

void Rebufferizer::Reset()
{
    // The first host samples after a reset are answered from these buffers before the engine has
    // run, so they must hold silence.
    mOutputs.Zero();
    mFeedback.Zero();
    mFill = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    mBlockPlaying = false;
}

uint32_t Rebufferizer::GetLatency(uint32_t hostBlockSize) const
{
    const uint32_t blockSize = mDescription.mBufferSize;
    // This is the test Process uses for direct mode, so the reported delay matches what happens.
    // With engine blocks of 64, a fixed host size of 256 gives 0 and one of 100 gives 64.
    const bool direct = mFixedBlockSize && hostBlockSize == *mFixedBlockSize && blockSize != 0 &&
                        hostBlockSize % blockSize == 0;
    return direct ? 0 : blockSize;
}

bool Rebufferizer::CheckChannels(const Processor::ProcessData& host)
{
    const std::array<uint32_t, 3> counts {host.mInputCount, host.mOutputCount, host.mAuxOutputCount};
    // Fewer inputs or outputs than configured are accepted, as CopyHeader passes the host's counts
    // on; more would index past the channel pointers. Auxiliary outputs must match exactly. Side
    // chain inputs are not tested because CopyHeader clamps them.
    const bool fits = host.mInputCount <= mDescription.mInputNumber &&
                      host.mOutputCount <= mDescription.mOutputNumber &&
                      host.mAuxOutputCount == mDescription.mAuxOutputNumber;
    if (fits)
    {
        mRefusalLogged = false;
        return true;
    }
    // A refused block repeats every block: log once per change of the counts.
    if (mRefusalLogged && counts == mRefusedCounts)
        return false;
    mRefusalLogged = true;
    mRefusedCounts = counts;
    if (host.mInputCount > mDescription.mInputNumber)
        CLOG("process", LogLevel::Error, "Data input (", host.mInputCount, ") bigger than rebufferizer init (",
             mDescription.mInputNumber, ")");
    else if (host.mOutputCount > mDescription.mOutputNumber)
        CLOG("process", LogLevel::Error, "Data output (", host.mOutputCount, ") bigger than rebufferizer init (",
             mDescription.mOutputNumber, ")");
    else
        CLOG("process", LogLevel::Error, "Data feedback (", host.mAuxOutputCount, ") not equal to rebufferizer init (",
             mDescription.mAuxOutputNumber, ")");
    return false;
}

void Rebufferizer::CopyHeader(const Processor::ProcessData& host, ProcessDataWithBuffers& target) const
{
    const uint32_t version = mDescription.mVersion;
    target.mLegacyOffline = host.mLegacyOffline;
    target.mLegacySampleRate = host.mLegacySampleRate;
    target.mLegacyTempo = host.mLegacyTempo;
    target.mLegacyPlaying = host.mLegacyPlaying;
    // mOutput is never given to the engine and just carries results, so its input counts are zero.
    target.mInputCount = &target == &mEngine ? host.mInputCount : 0;
    target.mOutputCount = host.mOutputCount;
    target.mAuxOutputCount = host.mAuxOutputCount;
    // The description's version decides what an engine sees: one of version 3 gets the newer
    // transport fields below but zero side chain inputs and zero MIDI ports.
    target.mSideChainInputCount = (&target == &mEngine && version >= 4)
                                      ? std::min(mDescription.mSideChainInputNumber, host.mSideChainInputCount)
                                      : 0;
    target.mMidiPortOutputCount = version >= 6 ? std::min(host.mMidiPortOutputCount,
                                                          ProcessDataWithBuffers::kSlotMidiOutputListCount)
                                               : 0;
    if (version >= 3)
    {
        target.mOffline = host.mOffline;
        target.mSampleRate = host.mSampleRate;
        target.mTempo = host.mTempo;
        target.mPlaying = host.mPlaying;
        target.mSongPosition = host.mSongPosition;
    }
}

Rebufferizer::Group Rebufferizer::NextGroup(const Processor::ProcessData& host, uint32_t begin) const
{
    const int32_t id = host.mParameterChanges[begin].mId;
    // A group is a run of neighbouring points, so the ids 7, 7, 9, 7 make three groups, not two.
    uint32_t end = begin + 1;
    while (end < host.mParameterChangeCount && host.mParameterChanges[end].mId == id)
        ++end;
    return {id, begin, end};
}

bool Rebufferizer::HostChanges(const Processor::ProcessData& host, int32_t id) const
{
    if (host.mParameterChanges == nullptr)
        return false;
    for (uint32_t i = 0; i < host.mParameterChangeCount; ++i)
        if (host.mParameterChanges[i].mId == id)
            return true;
    return false;
}

Rebufferizer::CarriedValue* Rebufferizer::FindCarried(int32_t id)
{
    for (CarriedValue& entry : Carried())
        if (entry.mId == id)
            return &entry;
    return nullptr;
}

Rebufferizer::CarriedValue* Rebufferizer::FindOrAddCarried(int32_t id)
{
    if (CarriedValue* entry = FindCarried(id))
        return entry;
    // With the list full, a new id gets null: AppendParameter then sends the value without
    // remembering it, and CarryValues carries nothing for it.
    if (mCarriedCount >= kCarriedValueCapacity)
        return nullptr;
    CarriedValue& entry = mCarried.get()[mCarriedCount++];
    entry = {id, 0.0f, 0.0f, false, false, false, false};
    return &entry;
}

// The host's curve of one group at host position a: the value to send, or nothing when the group has
// nothing new there. Points lie at host positions; a reference from before the host block lies before 0.
std::optional<float> Rebufferizer::Evaluate(const Processor::ProcessData& host, const Group& group, int64_t a,
                                            int64_t b, bool smallBlocks, IEngine& engine)
{
    const ParameterPacket* points = host.mParameterChanges;
    int64_t referenceOffset = 0;
    float referenceValue = 0.0f;
    int64_t referenceIndex = -1; // index of the reference point inside the group, -1 when outside
    // The last match wins, so of several points at one offset the final one becomes the reference.
    for (uint32_t i = group.mBegin; i < group.mEnd; ++i)
        if (points[i].mSampleOffset <= a)
            referenceIndex = i;
    if (referenceIndex >= 0)
    {
        referenceOffset = points[referenceIndex].mSampleOffset;
        referenceValue = points[referenceIndex].mValue;
    }
    else if (const CarriedValue* carried = FindCarried(group.mId); carried != nullptr && carried->mHasValue)
    {
        // The carried value belongs to the last sample of the previous host block, which is
        // position -1 here. With 0.2 carried and the next point 0.8 at 31, position 15 lies 16 of
        // 32 samples along and gives 0.5.
        referenceOffset = -1;
        referenceValue = carried->mValue;
    }
    else
    {
        bool found = false;
        // Earlier short host blocks may have left values in the unfinished engine block, and the
        // newest of them starts the ramp. Its engine offset less mFill is its host position:
        // offset 32 with mFill 48 lies at -16.
        if (smallBlocks)
        {
            for (uint32_t i = mEngine.mParameterChangeCount; i-- > 0;)
            {
                const ParameterPacket& sent = mEngine.mParameterChanges[i];
                if (sent.mId == group.mId)
                {
                    referenceOffset = static_cast<int64_t>(sent.mSampleOffset) - mFill;
                    referenceValue = sent.mValue;
                    found = true;
                    break;
                }
            }
        }
        // With no earlier value at hand, the ramp starts from the engine's current one, placed at
        // host position 0.
        if (!found)
            referenceValue = engine.ReadEngineValue(group.mId);
    }

    const ParameterPacket& last = points[group.mEnd - 1];
    const int64_t lastOffset = last.mSampleOffset;
    if (a == lastOffset)
        return last.mValue;
    if (a == referenceOffset)
        return referenceValue;
    if (lastOffset > a)
    {
        const ParameterPacket& next = points[referenceIndex >= 0 ? referenceIndex + 1 : group.mBegin];
        // Equal offsets would make the divisor below zero.
        if (next.mSampleOffset == referenceOffset)
            return next.mValue;
        const float fraction = static_cast<float>(a - referenceOffset) /
                               static_cast<float>(next.mSampleOffset - referenceOffset);
        return referenceValue + (next.mValue - referenceValue) * fraction;
    }
    // The curve ended less than b samples before a, so its final value is still due. With engine
    // blocks of 64, a point at 100 is sent at 128. A point at 64 was sent at 64 itself, and at 128
    // the strict comparison gives nothing.
    if (a - b < lastOffset && lastOffset < a)
        return last.mValue;
    return std::nullopt;
}

void Rebufferizer::AppendParameter(int32_t id, int32_t offset, float value)
{
    // A full list drops the change and leaves the carried entry unmarked, so CarryValues can still
    // see the value as unsent.
    if (mEngine.mParameterChangeCount >= ProcessDataWithBuffers::kParameterChangeCapacity)
        return;
    mEngine.ParameterChangeStorage()[mEngine.mParameterChangeCount++] = {id, offset, value};
    if (CarriedValue* entry = FindOrAddCarried(id))
    {
        entry->mLastSent = value;
        entry->mHasSent = true;
    }
}

void Rebufferizer::FrameParameters(const Processor::ProcessData& host, uint32_t hostPosition, uint32_t space,
                                   bool smallBlocks, IEngine& engine)
{
    if (host.mParameterChanges == nullptr)
        return;
    // The values of this chunk sit at its first sample in the engine block, so each group gives at
    // most one value here, apart from the case below.
    const int32_t engineOffset = static_cast<int32_t>(mFill);
    for (uint32_t begin = 0; begin < host.mParameterChangeCount;)
    {
        const Group group = NextGroup(host, begin);
        begin = group.mEnd;
        const ParameterPacket* points = host.mParameterChanges;
        // Several points that all lie at offset 0 are a sequence, of which Evaluate would keep
        // just the last, so each is sent in order. The position test prevents repeats in a long
        // host block: with engine blocks of 64 and nothing waiting, it holds at position 0 and
        // fails at 64.
        if (group.mEnd - group.mBegin > 1 && hostPosition < space && points[group.mBegin].mSampleOffset == 0 &&
            points[group.mEnd - 1].mSampleOffset == 0)
        {
            for (uint32_t i = group.mBegin; i < group.mEnd; ++i)
                AppendParameter(group.mId, engineOffset, points[i].mValue);
            continue;
        }
        if (const std::optional<float> value = Evaluate(host, group, hostPosition, space, smallBlocks, engine))
            AppendParameter(group.mId, engineOffset, *value);
    }
}

void Rebufferizer::ReleaseCarriedValues(const Processor::ProcessData& host, bool hostCurvesFramed)
{
    // Values the host's curve reached after the engine block was framed; a curve the host goes on
    // changing is framed from its own points when this chunk is framed.
    const int32_t offset = mFill > 0 ? static_cast<int32_t>(mFill) - 1 : 0;
    for (CarriedValue& entry : Carried())
    {
        if (!entry.mPending || (hostCurvesFramed && HostChanges(host, entry.mId)))
            continue;
        // AppendParameter looks up the same id and finds this entry, so the list does not grow
        // while it is walked.
        entry.mPending = false;
        AppendParameter(entry.mId, offset, entry.mValue);
    }
}

void Rebufferizer::CarryValues(const Processor::ProcessData& host, IEngine& engine)
{
    const int64_t end = static_cast<int64_t>(host.mNumSamples) - 1;
    // A distance this large makes Evaluate return the final value of a curve however early in the
    // host block it ended.
    constexpr int64_t kAnyDistance = std::numeric_limits<int32_t>::max();
    if (host.mParameterChanges != nullptr)
    {
        for (uint32_t begin = 0; begin < host.mParameterChangeCount;)
        {
            const Group group = NextGroup(host, begin);
            begin = group.mEnd;
            const std::optional<float> value = Evaluate(host, group, end, kAnyDistance, false, engine);
            CarriedValue* entry = FindOrAddCarried(group.mId);
            if (!value || entry == nullptr)
                continue;
            entry->mValue = *value;
            entry->mHasValue = true;
            // A value is owed only if the engine did not get it last. A ramp from 0 at offset 0 to
            // 1 at 255, last framed at 192, has sent about 0.75, so the 1 is pending; a curve
            // already resting at 1 when framed owes nothing.
            entry->mPending = !(entry->mHasSent && entry->mLastSent == *value);
            entry->mHasSent = false;
            entry->mFresh = true;
        }
    }
    // What the host no longer changes has been released; only this block's curves carry on.
    const std::span<CarriedValue> carried = Carried();
    const auto kept = std::remove_if(carried.begin(), carried.end(),
                                     [](const CarriedValue& entry) { return !entry.mFresh; });
    mCarriedCount = static_cast<uint32_t>(kept - carried.begin());
    for (CarriedValue& entry : Carried())
    {
        // Both marks describe a single host block and must be clear before the next one.
        entry.mFresh = false;
        entry.mHasSent = false;
    }
}

void Rebufferizer::MoveMidiEvents(const Processor::ProcessData& host, uint32_t p, uint32_t n)
{
    if (host.mMidiEvents == nullptr)
        return;
    // Every event of the host block is looked at: those of this chunk may lie anywhere in its list.
    const bool reachesEnd = p + n == host.mNumSamples;
    MidiPacket* target = mEngine.MidiEventStorage();
    for (uint32_t i = 0;
         i < host.mMidiEventCount && mEngine.mMidiEventCount < ProcessDataWithBuffers::kMidiInputCapacity; ++i)
    {
        MidiPacket event = host.mMidiEvents[i];
        const int64_t t = event.mSampleOffset;
        // The offset moves from host to engine block: with p 0 and mFill 48, an event at 10 lands
        // at 58. Negative offsets match neither branch and are skipped.
        if (t >= p && t < static_cast<int64_t>(p) + n)
            event.mSampleOffset = static_cast<int32_t>(t - p + mFill);
        else if (t >= host.mNumSamples && reachesEnd)
            event.mSampleOffset = static_cast<int32_t>(mFill + n - 1);
        else
            continue;
        target[mEngine.mMidiEventCount++] = event;
    }
}

void Rebufferizer::HandOver(ProcessDataWithBuffers& source, Processor::ProcessData& host, uint32_t p, uint32_t m,
                            bool remove)
{
    // Audio is read at mFill, so callers must move the cursor after this call, and mFill + m may
    // not pass the end of the engine block. The source record supplies only the event lists, since
    // both records share the audio buffers.
    const size_t bytes = sizeof(float) * m;
    if (host.mOutputs != nullptr)
        for (uint32_t ch = 0; ch < host.mOutputCount; ++ch)
            if (host.mOutputs[ch] != nullptr)
                std::memcpy(host.mOutputs[ch] + p, mOutputs.mPointers[ch] + mFill, bytes);
    if (host.mAuxOutputs != nullptr)
        for (uint32_t ch = 0; ch < host.mAuxOutputCount; ++ch)
            if (host.mAuxOutputs[ch] != nullptr)
                std::memcpy(host.mAuxOutputs[ch] + p, mFeedback.mPointers[ch] + mFill, bytes);

    // The lists the host hands in are writable storage of the caller's record.
    if (source.mMidiOutput != nullptr)
        source.mMidiOutputCount = MoveRecords(const_cast<MidiPacket*>(source.mMidiOutput), source.mMidiOutputCount,
                                              const_cast<MidiPacket*>(host.mMidiOutput), host.mMidiOutputCount,
                                              kHostMidiOutputCapacity, p, m, remove);
    // A slot is served only where both sides have it; packets of further source slots are not
    // moved.
    const uint32_t slots = std::min(source.mMidiPortOutputCount, host.mMidiPortOutputCount);
    for (uint32_t i = 0; i < slots && source.mMidiPortOutputs != nullptr && host.mMidiPortOutputs != nullptr; ++i)
    {
        Processor::MidiPortOutput* from = source.mMidiPortOutputs[i];
        Processor::MidiPortOutput* to = host.mMidiPortOutputs[i];
        if (from == nullptr || from->mPackets == nullptr || to == nullptr)
            continue;
        uint32_t count = to->mCount;
        from->mCount = MoveRecords(const_cast<MidiPacket*>(from->mPackets), from->mCount,
                                   const_cast<MidiPacket*>(to->mPackets), count, kSlotCapacity, p, m, remove);
        PublishCount(to->mCount, count);
    }
    if (source.mOutputParameterChanges != nullptr)
        source.mOutputParameterChangeCount = MoveRecords(
            source.mOutputParameterChanges, source.mOutputParameterChangeCount, host.mOutputParameterChanges,
            host.mOutputParameterChangeCount, kHostOutputParameterCapacity, p, m, remove);
}

void Rebufferizer::KeepOutputOfEngineBlock()
{
    // The engine may have put lists of its own into the record, so their content is copied before
    // another run can change it. Offsets stay relative to the start of the engine block, which is
    // where the next hand over begins reading once mFill is 0.
    if (mEngine.mMidiOutput != nullptr)
    {
        MidiPacket* target = mOutput.MidiOutputStorage();
        for (uint32_t i = 0; i < mEngine.mMidiOutputCount && mOutput.mMidiOutputCount < kHostMidiOutputCapacity; ++i)
            target[mOutput.mMidiOutputCount++] = mEngine.mMidiOutput[i];
    }
    for (uint32_t i = 0; i < mEngine.mMidiPortOutputCount; ++i)
    {
        const Processor::MidiPortOutput* from = mEngine.mMidiPortOutputs[i];
        if (from == nullptr || from->mPackets == nullptr)
            continue;
        const auto to = mOutput.GetSlotMidiOutputList(i);
        if (!to)
            continue;
        MidiPacket* packets = mOutput.SlotMidiOutputStorage(i);
        // Packets go to the own array of mOutput, and those beyond its capacity are dropped.
        for (uint32_t k = 0; k < from->mCount && to->first->mCount < to->second; ++k)
            packets[to->first->mCount++] = from->mPackets[k];
    }
    // The engine sets this count, so it is limited to the target's capacity before copying.
    const uint32_t changes = std::min(mEngine.mOutputParameterChangeCount, kHostOutputParameterCapacity);
    std::copy_n(mEngine.mOutputParameterChanges, changes, mOutput.OutputParameterChangeStorage());
    mOutput.mOutputParameterChangeCount = changes;
}

bool Rebufferizer::Process(Processor::ProcessData& host, IEngine& engine)
{
    // Cleared ahead of the checks, so a refused call reports no engine blocks.
    mEngineBlockCount = 0;
    if (!CheckChannels(host))
        return false;
    const uint32_t blockSize = mDescription.mBufferSize;
    if (blockSize == 0)
        return false;
    const uint32_t version = mDescription.mVersion;
    const uint32_t total = host.mNumSamples;
    const bool direct = mFixedBlockSize && total == *mFixedBlockSize && total % blockSize == 0;

    CopyHeader(host, mEngine);
    CopyHeader(host, mOutput);
    const uint32_t sideChain = mEngine.mSideChainInputCount;

    float tempo = host.mLegacyTempo;
    bool playing = (host.mLegacyPlaying & 0xFF) != 0;
    float songPosition = 0.0f;
    float beatsPerSample = 0.0f;
    if (version >= 3)
    {
        tempo = host.mTempo;
        playing = (host.mPlaying & 0xFF) != 0;
        songPosition = host.mSongPosition;
        // This is the song movement per sample: tempo 120 at a rate of 48000 gives 1/24000. A rate
        // of zero gives no movement instead of a division by zero.
        beatsPerSample = host.mSampleRate > 0.0f ? kMinutesPerSecond / host.mSampleRate * tempo : 0.0f;
    }

    const bool smallBlocks = total < blockSize;
    uint32_t p = 0;
    uint32_t r = total;
    while (r > 0)
    {
        const bool firstChunk = r == total;
        // The transport values of an engine block describe its first sample, so they are taken
        // when it begins. With engine blocks of 64 and a host block of 100 starting on an empty
        // fill, the second engine block gets the song position moved on by 64 samples.
        if (mFill == 0)
        {
            mBlockTempo = tempo;
            mBlockPosition = playing ? static_cast<float>(p) * beatsPerSample + songPosition : 0.0f;
            mBlockPlaying = playing;
        }
        const uint32_t space = blockSize - mFill;
        const uint32_t n = std::min(r, space);
        const bool completes = r >= space;
        // In long host blocks, parameters are framed when an engine block begins; one begun in an
        // earlier call already has its values. Shorter host blocks are framed at every chunk,
        // otherwise an engine block of 64 fed by four host blocks of 16 would miss the changes of
        // three of them.
        const bool frame = completes ? (mFill == 0 || smallBlocks)
                                     : (mEngine.mParameterChangeCount == 0 || smallBlocks);
        // Carried values go in ahead of this block's own, so offset mFill - 1 precedes mFill and
        // the list stays in time order.
        if (firstChunk)
            ReleaseCarriedValues(host, frame);

        const size_t bytes = sizeof(float) * n;
        if (host.mInputs != nullptr)
            for (uint32_t ch = 0; ch < host.mInputCount; ++ch)
                if (host.mInputs[ch] != nullptr)
                    std::memcpy(mInputs.mPointers[ch] + mFill, host.mInputs[ch] + p, bytes);
        if (host.mSideChainInputs != nullptr)
            for (uint32_t ch = 0; ch < sideChain; ++ch)
                if (host.mSideChainInputs[ch] != nullptr)
                    std::memcpy(mSideChain.mPointers[ch] + mFill, host.mSideChainInputs[ch] + p, bytes);

        if (frame)
            FrameParameters(host, p, space, smallBlocks, engine);
        MoveMidiEvents(host, p, n);

        if (!completes)
        {
            // The hand over reads at the old fill position, so it comes before the cursor moves.
            HandOver(mOutput, host, p, n, true);
            mFill += n;
            p += n;
            r = 0;
            break;
        }

        // The engine is about to write into the same output buffers, so the rest of its previous
        // block has to leave first. In direct mode the output follows after the run instead.
        if (!direct)
            HandOver(mOutput, host, p, space, true);
        if (version >= 3)
        {
            mEngine.mTempo = mBlockTempo;
            mEngine.mSongPosition = mBlockPosition;
            mEngine.mPlaying = mBlockPlaying ? 1 : 0;
        }
        mEngine.mLegacyTempo = mBlockTempo;
        mEngine.mLegacyPlaying = mBlockPlaying ? 1 : 0;
        // An engine block begun in an earlier call is completed here, and the host may have jumped
        // since. At tempo 120 and rate 48000, a block begun at 4.0 with 48 samples waiting expects
        // 4.002; a host reporting 8.0 gives offset 48 and rebased position 8.0. The tolerance
        // absorbs float rounding.
        if (playing && mFill != 0 && firstChunk &&
            std::fabs(static_cast<float>(mFill) * beatsPerSample + mBlockPosition - songPosition) >= 1e-5f)
        {
            mEngine.mPositionOffset = static_cast<int32_t>(mFill);
            mEngine.mRebasedPosition = songPosition;
        }
        else
        {
            mEngine.mPositionOffset = 0;
            mEngine.mRebasedPosition = mBlockPosition;
        }

        mEngine.RestoreOutputLists();
        // RestoreOutputLists leaves this count alone, so it is cleared separately.
        mEngine.mOutputParameterChangeCount = 0;
        engine.RunBlock(mEngine);
        ++mEngineBlockCount;
        // These lists were delivered with the finished block; keeping them would send the same
        // changes and events again with the next one.
        mEngine.mParameterChangeCount = 0;
        mEngine.mMidiEventCount = 0;

        if (direct)
        {
            // Fresh output starts at sample 0 while HandOver reads at mFill, so the cursor is 0
            // for this call. Nothing is removed from the engine's lists, as the next run resets
            // them.
            const uint32_t fill = mFill;
            mFill = 0;
            HandOver(mEngine, host, p, space, false);
            mFill = fill;
        }
        else
        {
            KeepOutputOfEngineBlock();
        }
        r -= space;
        p += space;
        mFill = 0;
    }
    // This has to follow the loop: only then does mLastSent show what the engine received, and so
    // which final values are still owed.
    CarryValues(host, engine);
    return true;
}
} // namespace WrapperLib
