#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/VelmoraProcessor/EngineBlockCalls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace WrapperLib
{
namespace
{
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first six fields of the description body.
void CopyBody(const Processor::Info& from, Processor::Info& to)
{
    to.mParameterNumber = from.mParameterNumber;
    to.mOutputNumber = from.mOutputNumber;
    to.mInputNumber = from.mInputNumber;
    to.mAuxOutputNumber = from.mAuxOutputNumber;
    to.mBufferSize = from.mBufferSize;
    to.mVersion = from.mVersion;
}

const std::shared_ptr<const PlugInHandler::ProcessorTables>& EmptyTables()
{
    static const auto empty = std::make_shared<const PlugInHandler::ProcessorTables>();
    return empty;
}

// The table sets in use: a set equal to one of them is shared instead of kept twice. A set is freed with its
// last handler; the list keeps only a weak reference.
std::shared_ptr<const PlugInHandler::ProcessorTables> ShareTables(PlugInHandler::ProcessorTables&& built)
{
    static std::mutex lock;
    static std::vector<std::weak_ptr<const PlugInHandler::ProcessorTables>> inUse;
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = inUse.begin(); it != inUse.end();)
    {
        std::shared_ptr<const PlugInHandler::ProcessorTables> held = it->lock();
        if (held == nullptr)
        {
            it = inUse.erase(it);
            continue;
        }
        if (*held == built)
            return held;
        ++it;
    }
    std::shared_ptr<const PlugInHandler::ProcessorTables> made(new PlugInHandler::ProcessorTables(std::move(built)));
    inUse.push_back(made);
    return made;
}
} // namespace

bool PlugInHandler::ProcessorTables::operator==(const ProcessorTables& other) const
{
    if (mNames != other.mNames || mParameters.size() != other.mParameters.size())
        return false;
    for (const auto& [id, info] : mParameters)
    {
        const auto found = other.mParameters.find(id);
        if (found == other.mParameters.end() || !(info == found->second))
            return false;
    }
    return true;
}

PlugInHandler::PlugInHandler(std::string name, int32_t processorNumber, Processor::IProcessorFactory* factory,
                             PerformanceRecorder* recorder)
    : mName(std::move(name)), mProcessorNumber(processorNumber), mRecorder(recorder),
      mAsyncLoadLabel(mName + ": async load duration"), mClock(&SteadyNanoseconds)
{
    mTables = EmptyTables();
    if (factory != nullptr)
        mProcessor.reset(factory->CreateProcessor());
}

PlugInHandler::~PlugInHandler()
{
    if (mInitialized)
    {
        PlugInHandler::Terminate();
        CLOG("process", LogLevel::Info, "Dtor (call terminate) for plugins ", mName, "...");
    }
    mTables.reset();
    mProcessor.reset();
}

void PlugInHandler::Log(const char* text, int32_t kind) noexcept
{
    const int level = kind == 1 ? LogLevel::Warning : kind == 2 ? LogLevel::Error : LogLevel::Notice;
    CLOG("external", level, text != nullptr ? text : "");
}

void PlugInHandler::DumpData(const void* data, std::size_t size) noexcept
{
    try
    {
        std::filesystem::path folder = mDumpFolder;
        if (folder.empty())
            folder = std::filesystem::path(platform::ProgramDataFolder()) / "tmp";
        std::error_code error;
        std::filesystem::create_directories(folder, error);

        const std::time_t now = std::time(nullptr);
        char timeText[64] = {};
        ctime_r(&now, timeText);
        std::string stem;
        for (const char* c = timeText; *c != '\0'; ++c)
            if (*c != ' ' && *c != '\n')
                stem += *c;
        // A second dump within the same second gets its own file.
        std::filesystem::path file = folder / (stem + ".dumplog");
        for (int n = 1; std::filesystem::exists(file, error); ++n)
            file = folder / (stem + "-" + std::to_string(n) + ".dumplog");

        const std::string fileName = file.string();
        CLOG("external", LogLevel::Notice, "Dump data in file ", fileName);
        const char* bytes = static_cast<const char*>(data);
        const std::size_t length = bytes != nullptr ? strnlen(bytes, size) : 0;
        if (!WriteFileAtomically(fileName, std::string(bytes != nullptr ? bytes : "", length)))
            CLOG("external", LogLevel::Error, "File failed to open", fileName);
    }
    catch (...)
    {
        CLOG("external", LogLevel::Error, "Dump data failed");
    }
}

void PlugInHandler::Reset()
{
    mRebufferizer.Reset();
}

bool PlugInHandler::Initialize(bool legacy)
{
    if (!mProcessor)
    {
        CLOG("process", LogLevel::Error, "Processor has not been initialized");
        return false;
    }
    return Init(*mProcessor, mRebufferizer, 0, legacy);
}

bool PlugInHandler::ReadDescriptionOnly(bool legacy)
{
    if (!mProcessor || mInitialized)
        return false;
    if (!mProcessor->Init(this))
    {
        CLOG("process", LogLevel::Error, "Processor init failed");
        return false;
    }
    ReadDescription(*mProcessor, legacy);
    return mProcessor->Terminate();
}

bool PlugInHandler::Init(Processor::IProcessor_V9& processor, Rebufferizer& rebufferizer, int32_t parameterIdOffset,
                         bool legacy)
{
    if (!processor.Init(this))
    {
        CLOG("process", LogLevel::Error, "Processor init failed");
        return false;
    }

    mTables = EmptyTables();
    ProcessorTables built;
    ParameterTable& parameterTable = built.mParameters;
    NameTable& nameTable = built.mNames;
    const Processor::Info* body = processor.GetInfo();
    const uint32_t count = body != nullptr ? body->mParameterNumber : 0;
    parameterTable.reserve(count);
    nameTable.reserve(count);

    mNoValueCounts = true;
    bool duplicateName = false;
    for (uint32_t index = 0; index < count; ++index)
    {
        Processor::ParameterInfo info = Processor::MakePresetParameterInfo();
        Processor::EngineParameterId rawId = 0xFFFFFFFFu;
        if (!processor.GetParameterInfo(index, &rawId, &info))
        {
            CLOG("process", LogLevel::Error, "ERROR : Processor Parameters info can not be accessed for idx ", index);
            mTables = ShareTables(std::move(built));
            return false;
        }
        if (info.mAttribute != 0)
            mNoValueCounts = false;
        const int32_t id = parameterIdOffset + static_cast<int32_t>(rawId);
        const std::string name(info.mName, strnlen(info.mName, sizeof(info.mName)));

        auto [namePosition, nameAdded] = nameTable.insert_or_assign(name, id);
        (void)namePosition;
        if (!nameAdded)
        {
            CLOG("process", LogLevel::Error, "Duplicate param name: ", name, ", idx: ", index, ", paramId:", id);
            duplicateName = true;
        }
        const ParameterEntry entry {!name.empty(),   info.mReserved1, info.mReserved2, info.mAttribute,
                                    info.mReserved3, info.mKind,      info.mDataSize};
        auto [idPosition, idAdded] = parameterTable.insert_or_assign(id, entry);
        (void)idPosition;
        if (!idAdded)
            CLOG("process", LogLevel::Error, "Duplicate param id: ", id, " for param: ", name, ", idx: ", index);
    }

    mTables = ShareTables(std::move(built));
    if (duplicateName)
        throw Velmora::CException("[PluginHandler] Duplicate param name found in processor during initialisation",
                                  "Velmora::WrapperLib::PlugInHandler::Init", __LINE__);

    if (count == 0)
        CLOG("process", LogLevel::Error, "Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\n",
             "in file : ", LogShortNameView(__FILE__, "/\\"), ':', __LINE__, '\n', LogShortNameView(__FILE__, "/\\"),
             ':', __LINE__, " [", LogShortNameView(__func__, ":"), "] ",
             "ERROR : inProcessor.GetInfo().mParameterNumber empty !");

    ReadDescription(processor, legacy);

    mFeedbackBlocks.resize(mInfo.mAuxOutputNumber);
    for (std::vector<float>& block : mFeedbackBlocks)
        block.resize(kFeedbackBlockSize, 0.0f);
    mFeedbackPointers.resize(mFeedbackBlocks.size());
    for (size_t i = 0; i < mFeedbackBlocks.size(); ++i)
        mFeedbackPointers[i] = mFeedbackBlocks[i].data();

    if (mInfo.mVersion >= 2)
    {
        rebufferizer.Configure(mInfo, parameterIdOffset);
        rebufferizer.Reset();
    }
    mInitialized = true;
    return true;
}

void PlugInHandler::ReadDescription(Processor::IProcessor_V9& processor, bool legacy)
{
    Processor::Info_V6 copy;
    const Processor::Info* body = processor.GetInfo();
    const uint32_t version = legacy ? 1 : (body != nullptr ? body->mVersion : 0);
    switch (version)
    {
    case 9:
        if (const Processor::Info_V6* record = processor.GetInfoRecord())
            copy = *record;
        else if (body != nullptr)
            CopyBody(*body, copy);
        break;
    case 6:
    case 7:
    case 8:
        if (const Processor::Info_V5* record = processor.GetInfoRecordV5())
            static_cast<Processor::Info_V5&>(copy) = *record;
        else if (body != nullptr)
            CopyBody(*body, copy);
        break;
    case 5:
        CopyBody(*body, copy);
        copy.mSideChainInputNumber = processor.mLegacyInfoV5.mSideChainInputNumber;
        copy.mMidiOutputInProcessData = processor.mLegacyInfoV5.mMidiOutputInProcessData;
        break;
    case 4:
        CopyBody(*body, copy);
        copy.mSideChainInputNumber = processor.mLegacyInfoV4.mSideChainInputNumber;
        break;
    case 2:
    case 3: CopyBody(*body, copy); break;
    default:
        if (body != nullptr)
        {
            copy.mParameterNumber = body->mParameterNumber;
            copy.mOutputNumber = body->mOutputNumber;
            copy.mInputNumber = body->mInputNumber;
        }
        break;
    }
    mInfo = copy;
}

void PlugInHandler::WriteDescriptionBack()
{
    Processor::IProcessor_V9& processor = *mProcessor;
    switch (mInfo.mVersion)
    {
    case 4:
        CopyBody(mInfo, processor.mLegacyInfoV4.mInfo);
        processor.mLegacyInfoV4.mSideChainInputNumber = mInfo.mSideChainInputNumber;
        break;
    case 5:
        CopyBody(mInfo, processor.mLegacyInfoV5.mInfo);
        processor.mLegacyInfoV5.mSideChainInputNumber = mInfo.mSideChainInputNumber;
        processor.mLegacyInfoV5.mMidiOutputInProcessData = mInfo.mMidiOutputInProcessData;
        break;
    case 6:
    case 7:
    case 8:
        if (Processor::Info_V5* record = processor.GetInfoRecordV5())
            *record = static_cast<const Processor::Info_V5&>(mInfo);
        break;
    case 9:
        if (Processor::Info_V6* record = processor.GetInfoRecord())
            *record = mInfo;
        break;
    default: break;
    }
}

const PlugInHandler::ParameterTable& PlugInHandler::GetParameterInfos(int32_t) const
{
    return Parameters();
}

bool PlugInHandler::Process(Processor::ProcessData& data)
{
    if (!mInitialized || !mProcessor)
        return false;
    const uint32_t version = mInfo.mVersion;
    if (version <= 1)
        return mProcessor->ProcessV1(&data);
    EngineEntryPoint entry {};
    if (!EngineEntryPointForVersion(version, entry))
        return false;
    return ProcessEngineBlocks(entry, mRebufferizer, data, mProcessor.get());
}

bool PlugInHandler::ProcessPreProcessor(Processor::ProcessData&)
{
    return false;
}

bool PlugInHandler::SetUpProcessing(const ProcessSetup& setup)
{
    if (!mInitialized)
    {
        CLOG("init", LogLevel::Error, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (mProcessor && mInfo.mVersion >= 2)
    {
        const uint32_t size = mProcessor->GetBufferSizeForSampleRate(setup.mSampleRate);
        if (mInfo.mVersion >= 4 && mInfo.mVersion <= 9)
        {
            mInfo.mBufferSize = size;
            WriteDescriptionBack();
        }
        if (size >= kMaxBlockSize)
        {
            CLOG("process", LogLevel::Error, "New buffer size (", size, ") is bigger than max allowed (", kMaxBlockSize,
                 ")");
            return false;
        }
        mRebufferizer.SetBlockSize(size);
        CLOG("process", LogLevel::Notice, "Changed rebufferized buffer size to ", size, " samples");
    }
    CLOG("process", LogLevel::Notice, "SetUpProcessing to audio engine, samplerate=", setup.mSampleRate);
    return mProcessor ? mProcessor->SetUpProcessing(&setup.mSampleRate) : false;
}

bool PlugInHandler::SetFixedBlockSize(std::optional<uint32_t> size)
{
    if (size && *size >= kMaxBlockSize)
    {
        mRebufferizer.SetFixedBlockSize(std::nullopt);
        return false;
    }
    mRebufferizer.SetFixedBlockSize(size);
    return true;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialized)
    {
        CLOG("process", LogLevel::Error, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    if (mProcessor && !mProcessor->Terminate())
        return false;
    mTables = EmptyTables();
    mInitialized = false;
    return true;
}

bool PlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->SetParameterValue(static_cast<uint32_t>(descriptor.mEngineParamIndex), value);
}

bool PlugInHandler::GetParameterValue(int32_t engineId, float* out)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->GetParameterValue(static_cast<uint32_t>(engineId), out);
}

bool PlugInHandler::SetParameterData(int32_t engineId, const void* data, uint32_t size)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->SetParameterData(static_cast<uint32_t>(engineId), data, &size);
}

bool PlugInHandler::GetParameterData(int32_t engineId, void* buffer, uint32_t* size)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->GetParameterData(static_cast<uint32_t>(engineId), buffer, size);
}

const Processor::Info_V6& PlugInHandler::GetInfo() const
{
    return mInfo;
}

bool PlugInHandler::IsPreProcessorParameter(int32_t) const
{
    return false;
}

bool PlugInHandler::SendParameterPacket(const ParameterPacket& packet)
{
    if (!mInitialized || !mProcessor)
        return false;
    mProcessor->SetParameterValue(static_cast<uint32_t>(packet.mId), packet.mValue);
    return TransitionTriggers(packet.mId);
}

void PlugInHandler::ApplyHeldParameters() noexcept
{
    if (!mInitialized || !mProcessor)
        return;
    const int32_t offset = mRebufferizer.GetParameterIdOffset();
    mRebufferizer.TakeHeldParameters([&](int32_t id, float value) {
        if (id >= offset)
            mProcessor->SetParameterValue(static_cast<uint32_t>(id - offset), value);
    });
}

std::optional<int32_t> PlugInHandler::FindPreProcessorParameterId(const std::string&) const
{
    return std::nullopt;
}

void PlugInHandler::SetSharedParameter(int32_t preProcessorId, int32_t processorId)
{
    mSharedParameters[preProcessorId] = processorId;
}

bool PlugInHandler::IsPreProcessorActive() const
{
    return false;
}

int PlugInHandler::GetPreProcessorValueCount(int32_t) const
{
    return 0;
}

void PlugInHandler::SetPreProcessorHandler(PrePlugInHandler*) {}

void PlugInHandler::SetPreProcessorActive(bool) {}

void PlugInHandler::AddPreProcessorPassThroughParameter(int32_t) {}

void PlugInHandler::AddTransitionTriggerParameter(int32_t engineId)
{
    mTransitionTriggers.insert(engineId);
}

const PlugInHandler::SharedParameterMap& PlugInHandler::GetSharedParameters() const
{
    return mSharedParameters;
}

std::optional<int32_t> PlugInHandler::FindParameterIdByName(const std::string& name) const
{
    const auto found = Names().find(name);
    if (found == Names().end())
        return std::nullopt;
    return found->second;
}

int PlugInHandler::GetProcessorValueCount(int32_t engineId) const
{
    if (mNoValueCounts)
        return 0;
    const auto found = Parameters().find(engineId);
    return found == Parameters().end() ? 0 : found->second.mAttribute;
}

bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& descriptor, float value, ParameterPacket& packet) const
{
    packet.mId = descriptor.mEngineParamIndex;
    packet.mSampleOffset = 0;
    packet.mValue = value;
    if (!mInitialized)
    {
        CLOG_AT("internal", LogLevel::Error, " The Pluginhandler is not initialized ");
        return false;
    }
    const ParameterTable& table = GetParameterInfos(descriptor.mTransmission);
    const auto found = table.find(descriptor.mEngineParamIndex);
    if (found == table.end())
    {
        CLOG_AT("internal", LogLevel::Error, "processor param id ", descriptor.mEngineParamIndex, " (",
                descriptor.mName, ") not found on audio engine (map size is ", table.size(), ") '", mName, "'");
        return false;
    }
    if (!found->second.mNamed)
    {
        CLOG_AT("process", LogLevel::Error, "error paramid unknown");
        return false;
    }
    if (!ScaleParamValueToIProcessor(descriptor, value, found->second.mAttribute, &packet.mValue))
        CLOG_AT("parameters", LogLevel::Error, "couldnot map");
    return true;
}

bool PlugInHandler::ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, float value, int processorValueCount,
                                                float* out)
{
    *out = value;
    if (!descriptor.mIsDiscrete)
        return true;
    const ItemList& items = descriptor.GetItemList();
    const int64_t n = static_cast<int64_t>(items.Size());
    int64_t e = 0;
    if (n != 0)
        e = std::clamp<int64_t>(static_cast<int64_t>(value * static_cast<float>(n)), 0, n - 1);
    if (!items.mValues.empty())
    {
        if (e >= static_cast<int64_t>(items.mValues.size()))
        {
            CLOG("parameters", LogLevel::Error, "wrong value to map\n[LOG] ## desc_value_mapped = ", e,
                 "\n[LOG] ## processor_values_size = ", items.mValues.size());
            return false;
        }
        e = items.mValues[static_cast<size_t>(e)];
    }
    const int64_t m = processorValueCount != 0 ? processorValueCount : n;
    if (e < m)
    {
        *out = m - 1 == 0 ? 0.0f : static_cast<float>(e) / static_cast<float>(m - 1);
        return true;
    }
    CLOG_AT("parameters", LogLevel::Error, "wrong value to map\n[LOG] ## desc.mName = ", descriptor.mName,
            "\n[LOG] ## desc_value_mapped = ", e, "\n[LOG] ## inProcessorValueNb = ", processorValueCount);
    return false;
}

float PlugInHandler::ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, float processorValue,
                                                 int processorValueCount)
{
    if (!descriptor.mIsDiscrete)
        return processorValue;
    const ItemList& items = descriptor.GetItemList();
    const int64_t n = static_cast<int64_t>(items.Size());
    const int64_t m = processorValueCount != 0 ? processorValueCount : n;
    int64_t k = 0;
    if (m != 0)
        k = std::clamp<int64_t>(static_cast<int64_t>(processorValue * static_cast<float>(m)), 0, m - 1);
    const auto found = std::find(items.mValues.begin(), items.mValues.end(), k);
    if (found != items.mValues.end())
    {
        const int64_t i = found - items.mValues.begin();
        return n - 1 == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    }
    CLOG_AT("parameters", LogLevel::Error, "wrong value to map\n[LOG] ## inDesc.mName = ", descriptor.mName,
            "\n[LOG] ## processor_values_size = ", items.mValues.size(), "\n[LOG] ## processor_int = ", k,
            "\n[LOG] ## inProcessorValueNb = ", processorValueCount);
    return 0.0f;
}

bool PlugInHandler::PollAsyncLoading()
{
    if (mInfo.mVersion < 7 || !mProcessor)
        return false;
    const bool loading = mProcessor->IsLoadingAsync();
    if (loading != mAsyncLoading)
    {
        const int64_t now = mClock();
        if (loading)
            mAsyncLoadStart = now;
        else
        {
            const int64_t milliseconds = (now - mAsyncLoadStart) / 1000000;
            CLOG("timing", LogLevel::Notice, mAsyncLoadLabel, ": ", milliseconds, " ms.");
            if (mRecorder != nullptr)
                mRecorder->SetDataPoint(mAsyncLoadLabel.c_str(), "ms", static_cast<float>(milliseconds));
        }
    }
    mAsyncLoading = loading;
    return loading;
}
} // namespace WrapperLib
