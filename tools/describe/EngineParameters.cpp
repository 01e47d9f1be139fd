/*
 * Loads a DSP library and reads its parameter list with default values from two fresh processors.
 * ReadParameters compares the two right after Init to find unstable values; then both play one
 * note and the defaults of the start preset parameters are read again. Lifetimes are nested:
 * processors end before the handler and the factories, and the factories before the library.
 */
#include "tools/describe/EngineParameters.h"

#include "basictools/CException.h"
#include "basictools/DynamicLibrary.h"
#include "processorsdk/IProcessor.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace describe
{
namespace
{
// Engine messages are not part of the description; they are dropped.
class SilentHandler final : public Processor::IProcessorHandler
{
public:
    void Log(const char*, int32_t) noexcept override {}
    void DumpData(const void*, std::size_t) noexcept override {}
};

// Terminate must come before the delete. unique_ptr does not call this for a null pointer, so no
// check is needed.
struct ProcessorDeleter
{
    void operator()(Processor::IProcessor_V9* processor) const
    {
        processor->Terminate();
        delete processor;
    }
};
using ProcessorPtr = std::unique_ptr<Processor::IProcessor_V9, ProcessorDeleter>;

ProcessorPtr CreateInitialised(Processor::IProcessorFactory& factory, Processor::IProcessorHandler& handler,
                               const std::string& libraryPath)
{
    // Owned from the start, so the throw after a failed Init still terminates and deletes the
    // processor.
    ProcessorPtr processor(factory.CreateProcessor());
    if (!processor)
        THROW_CEXCEPTION("the processor factory of " + libraryPath + " made no processor");
    if (!processor->Init(&handler))
        THROW_CEXCEPTION("the processor of " + libraryPath + " failed to initialise");
    return processor;
}

// The distortion section applies its start preset (drive model, range, gains, equalisers) in its first
// update, which runs with the voice: a plug-in session starts from the section's values after it.
void PlayFirstNote(Processor::IProcessor_V9& processor, const std::string& libraryPath)
{
    // Passed by address and used again for the block below, which therefore carries whatever rate
    // SetUpProcessing leaves here.
    float rate = 44100.0f;
    if (!processor.SetUpProcessing(&rate))
        THROW_CEXCEPTION("the processor of " + libraryPath + " refused 44100 Hz");
    const uint32_t samples = processor.GetInfo()->mBufferSize;
    std::vector<float> left(samples), right(samples);
    float* outputs[2] = {left.data(), right.data()};
    Processor::ProcessData block {};
    block.mOutputs = outputs;
    block.mOutputCount = 2;
    block.mNumSamples = samples;
    block.mTempo = 120.0f;
    block.mSampleRate = rate;
    // A MIDI note-on on the first channel: note 45, velocity 100. It is pushed before Process so
    // that the block already runs with a voice.
    const Processor::MIDIPacket noteOn {0x90, 45, 100, 0, 0, 3};
    processor.PushMidiEvent(&noteOn);
    processor.Process(&block);
    processor.ClearInputEvents();
}

bool IsStartPresetParameter(std::string_view name)
{
    // 11 is the length of "Distortion_". substr shortens the count for shorter names, which then
    // compare unequal.
    return name.substr(0, 11) == "Distortion_";
}

std::vector<EngineParameter> ReadParameters(Processor::IProcessor_V9& processor, Processor::IProcessor_V9& second)
{
    const uint32_t count = processor.GetParameterCount();
    // The same index is read from both processors below, which makes sense only if their lists
    // have the same length.
    if (second.GetParameterCount() != count)
        THROW_CEXCEPTION("two processors of one library report different parameter counts");
    std::vector<EngineParameter> parameters;
    parameters.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        Processor::ParameterInfo info = Processor::MakePresetParameterInfo();
        Processor::EngineParameterId id = 0;
        if (!processor.GetParameterInfo(index, &id, &info))
            THROW_CEXCEPTION("no information for engine parameter " + std::to_string(index));
        EngineParameter parameter;
        parameter.mIndex = index;
        // strnlen stops at the end of the array, so a name that fills it without a terminating
        // zero is still read within bounds.
        parameter.mName.assign(info.mName, strnlen(info.mName, sizeof info.mName));
        parameter.mIsData = info.mKind == Processor::ParameterInfo::kKindData;
        parameter.mDataSize = parameter.mIsData ? info.mDataSize : 0;
        if (!parameter.mIsData)
        {
            float value = 0.0f;
            float other = 0.0f;
            const bool read = processor.GetParameterValue(index, &value);
            const bool readOther = second.GetParameterValue(index, &other);
            parameter.mDefaultValue = read ? value : 0.0f;
            // Stable means both reads gave the same value exactly, or both failed, in which case
            // the default is 0. Reads of 0.31 and 0.72 are unstable, as is a value just one
            // processor can report.
            parameter.mDefaultStable = read == readOther && (!read || value == other);
        }
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}
} // namespace

std::vector<EngineParameter> ReadEngineParameters(const std::string& libraryPath)
{
    // Declared first so that it is destroyed last: the code of the factories and processors lives
    // in this library.
    Velmora::DynamicLibrary library;
    WrapperLib::ProcessorFactories factories = WrapperLib::LoadProcessorLibrary(library, libraryPath);
    if (!factories.mProcessorFactory)
        THROW_CEXCEPTION("cannot load the processor library " + libraryPath + " " + library.GetLastError());

    SilentHandler handler;
    std::vector<EngineParameter> parameters;
    {
        ProcessorPtr first = CreateInitialised(*factories.mProcessorFactory, handler, libraryPath);
        ProcessorPtr second = CreateInitialised(*factories.mProcessorFactory, handler, libraryPath);
        // Must run before the notes, so that parameters outside the start preset keep their values
        // from right after Init.
        parameters = ReadParameters(*first, *second);
        PlayFirstNote(*first, libraryPath);
        PlayFirstNote(*second, libraryPath);
        for (EngineParameter& parameter : parameters)
        {
            float value = 0.0f;
            float other = 0.0f;
            // Data parameters, other names, failed reads and values that differ between the
            // processors keep what ReadParameters stored.
            if (parameter.mIsData || !IsStartPresetParameter(parameter.mName) ||
                !first->GetParameterValue(parameter.mIndex, &value) ||
                !second->GetParameterValue(parameter.mIndex, &other) || value != other)
                continue;
            parameter.mDefaultValue = value;
        }
    }
    // The factories go before the library that made them.
    factories = {};
    return parameters;
}
} // namespace describe
