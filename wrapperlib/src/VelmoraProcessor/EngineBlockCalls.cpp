/*
 * Runs a host block through a processor that works in engine blocks. ProcessEngineBlocks sends the
 * data parameters once, lets the rebufferizer call back into EngineBlockCall for the engine
 * blocks, then collects data and MIDI output into the host record. RunBlock feeds parameters and
 * MIDI first, calls the entry point chosen by interface version, and copies the output parameter
 * changes back. Ids are shifted by the same offset throughout: subtracted on the way to the
 * processor, added on the way back.
 */
#include "wrapperlib/src/VelmoraProcessor/EngineBlockCalls.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VelmoraProcessor/DenormalMode.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

namespace WrapperLib
{
namespace
{
constexpr uint32_t kOutputParameterCapacity = ProcessDataWithBuffers::kOutputParameterChangeCapacity;
constexpr uint32_t kMidiOutputCapacity = ProcessDataWithBuffers::kMidiOutputCapacity;
} // namespace

bool EngineEntryPointForVersion(uint32_t version, EngineEntryPoint& outEntry)
{
    switch (version)
    {
    case 2: outEntry = EngineEntryPoint::ProcessV2; return true;
    case 3: outEntry = EngineEntryPoint::ProcessV3; return true;
    case 4:
    case 5: outEntry = EngineEntryPoint::ProcessV4; return true;
    case 6:
    case 7: outEntry = EngineEntryPoint::ProcessV6; return true;
    case 8:
    case 9: outEntry = EngineEntryPoint::Process; return true;
    // outEntry stays untouched here, so the caller must test the result before using it.
    default: return false;
    }
}

EngineBlockCall::EngineBlockCall(Processor::IProcessor_V9& processor, EngineEntryPoint entry, int32_t parameterIdOffset)
    : mProcessor(processor), mEntry(entry), mOffset(parameterIdOffset)
{
}

bool EngineBlockCall::CallEntryPoint(Processor::ProcessData& engineRecord)
{
    switch (mEntry)
    {
    case EngineEntryPoint::ProcessV2: return mProcessor.ProcessV2(&engineRecord);
    case EngineEntryPoint::ProcessV3: return mProcessor.ProcessV3(&engineRecord);
    case EngineEntryPoint::ProcessV4: return mProcessor.ProcessV4(&engineRecord);
    case EngineEntryPoint::ProcessV6: return mProcessor.ProcessV6(&engineRecord);
    case EngineEntryPoint::Process: return mProcessor.Process(&engineRecord);
    }
    // Reached only with a value outside the enumeration; without a default label the compiler can
    // warn when a new enumerator isn't handled.
    return false;
}

bool EngineBlockCall::RunBlock(Processor::ProcessData& engineRecord)
{
    // Lives to the end of the function, so the parameter and MIDI calls run in this mode too.
    // Afterwards flushing is off, and a caller that wants it must set it again.
    const ScopedDenormalFlush flush;
    // Has to come before the pushes below, or it would drop this block's own events.
    mProcessor.ClearInputEvents();

    for (uint32_t i = 0; i < engineRecord.mParameterChangeCount && engineRecord.mParameterChanges != nullptr; ++i)
    {
        const ParameterPacket& packet = engineRecord.mParameterChanges[i];
        // Tested ahead of the offset check, which would skip -1 without a log entry whenever the
        // offset is 0 or more.
        if (packet.mId == -1)
        {
            CLOG("process", LogLevel::Error, "Trying to send param id -1 to engine");
            continue;
        }
        // With offset 1000, id 1003 reaches the processor as 3. Id 999 would turn into a huge
        // unsigned number, so it is skipped.
        if (packet.mId < mOffset)
            continue;
        mProcessor.SetParameterValue(static_cast<uint32_t>(packet.mId - mOffset), packet.mValue);
    }
    mProcessor.EndParameterChanges();

    for (uint32_t i = 0; i < engineRecord.mMidiEventCount && engineRecord.mMidiEvents != nullptr; ++i)
        mProcessor.PushMidiEvent(&engineRecord.mMidiEvents[i]);

    // The result is only kept for the return: output changes are collected even when the call
    // fails.
    const bool result = CallEntryPoint(engineRecord);

    // Cleared first, so a block without output changes doesn't show the count of an earlier one.
    engineRecord.mOutputParameterChangeCount = 0;
    const Processor::ParameterChange* changes = nullptr;
    int32_t count = 0;
    if (mProcessor.GetOutputParameterChanges(&changes, &count) && engineRecord.mOutputParameterChanges != nullptr &&
        changes != nullptr && count > 0)
    {
        const uint32_t total = static_cast<uint32_t>(count);
        const uint32_t copied = std::min(total, kOutputParameterCapacity);
        for (uint32_t i = 0; i < copied; ++i)
        {
            // Changed in a copy, so the offset isn't added to the processor's own record.
            Processor::ParameterChange change = changes[i];
            change.mId += mOffset;
            engineRecord.mOutputParameterChanges[i] = change;
        }
        engineRecord.mOutputParameterChangeCount = copied;
        if (copied < total)
            CLOG("", LogLevel::Error, "Failed to push parameters from engine, queue is full. ", total - copied,
                 " packets lost.");
    }
    return result;
}

float EngineBlockCall::ReadEngineValue(int32_t engineId)
{
    float value = 0.0f;
    // An id below the offset or unknown to the processor reads as 0, which the caller can't tell
    // from a real 0.
    if (engineId < mOffset || !mProcessor.GetParameterValue(static_cast<uint32_t>(engineId - mOffset), &value))
        return 0.0f;
    return value;
}

bool ProcessEngineBlocks(EngineEntryPoint entry, Rebufferizer& rebufferizer, Processor::ProcessData& host,
                         Processor::IProcessor_V9* processor)
{
    if (processor == nullptr)
        return false;
    const std::optional<uint32_t> fixedSize = rebufferizer.GetFixedBlockSize();
    // Checked before anything is sent, so a block of the wrong size leaves the processor
    // untouched.
    if (fixedSize && host.mNumSamples != *fixedSize)
    {
        CLOG("process", LogLevel::Error, "Standalone error: called setUpProcessing with a buffer size of ", *fixedSize,
             ", but called process with a buffer size of ", host.mNumSamples, ".");
        return false;
    }

    const int32_t offset = rebufferizer.GetParameterIdOffset();
    for (uint32_t i = 0; i < host.mDataParameterChangeCount && host.mDataParameterChanges != nullptr; ++i)
    {
        const DataMessage& message = host.mDataParameterChanges[i];
        if (message.mId < offset)
            continue;
        // The call takes the size by pointer; a local copy keeps the host's message from being
        // changed through it.
        uint32_t size = static_cast<uint32_t>(message.mSize);
        processor->SetParameterData(static_cast<uint32_t>(message.mId - offset), message.mData, &size);
    }

    EngineBlockCall blockCall(*processor, entry, offset);
    const bool result = rebufferizer.Process(host, blockCall);

    const Processor::DataParameterChange* data = nullptr;
    int32_t dataCount = 0;
    if (processor->GetOutputParameterData(&data, &dataCount))
    {
        host.mOutputData = data;
        // A negative count becomes 0 instead of a huge unsigned one. The data itself isn't copied,
        // so the host record points into the processor's memory.
        host.mOutputDataCount = dataCount > 0 ? static_cast<uint32_t>(dataCount) : 0;
        // The records stay the processor's; only the ids move into the handler's range.
        if (offset != 0 && data != nullptr)
            for (uint32_t i = 0; i < host.mOutputDataCount; ++i)
                const_cast<Processor::DataParameterChange&>(data[i]).mId += offset;
    }

    // With this flag the MIDI output is already in the host record, and the reset below would wipe
    // its count.
    if (rebufferizer.GetDescription().mMidiOutputInProcessData)
        return result;

    host.mMidiOutputCount = 0;
    const Processor::MIDIPacket* events = nullptr;
    int32_t eventCount = 0;
    if (processor->GetOutputMidiEvents(&events, &eventCount) && host.mMidiOutput != nullptr && events != nullptr &&
        eventCount > 0)
    {
        const uint32_t total = static_cast<uint32_t>(eventCount);
        // The earliest packets are kept; what exceeds the capacity is lost and logged.
        const uint32_t copied = std::min(total, kMidiOutputCapacity);
        MidiPacket* target = const_cast<MidiPacket*>(host.mMidiOutput);
        for (uint32_t i = 0; i < copied; ++i)
            target[i] = events[i];
        host.mMidiOutputCount = copied;
        if (copied < total)
            CLOG("", LogLevel::Error, "Failed to push Midi Output from engine, queue is full. ", total - copied,
                 " packets lost.");
    }
    return result;
}
} // namespace WrapperLib
