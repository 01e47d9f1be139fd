#include "fennick/src/Fennick_Parameters.h"

#include "basictools/CLog.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/PluginDiscovery.h"
#include "fennick/src/WrapperConfig.h"
#include "platform/aax/AaxAssert.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

namespace
{
constexpr const char* kCat = "parameters";

void LogBundleInfo(const std::string& extension)
{
    const char* line = "########################################";
    CLOG("fakehost", LogLevel::Notice, line);
    CLOG("fakehost", LogLevel::Notice, "###########   Bundle Info   ############");
    CLOG("fakehost", LogLevel::Notice, line);
    CLOG("fakehost", LogLevel::Notice, "## Bundle id           : ", cWrapper_BundleID);
    CLOG("fakehost", LogLevel::Notice, "## AAX Wrapper Version : ", cWrapper_Version);
    CLOG("fakehost", LogLevel::Notice, "## VST Plugin          : ", VST_PLUGIN_NAME);
    CLOG("fakehost", LogLevel::Notice, "## File extension      : ", extension);
    CLOG("fakehost", LogLevel::Notice, "## AAX Unique ID       : ", cWrapper_ProductID);
    CLOG("fakehost", LogLevel::Notice, "## Git Revision        : ", cWrapper_GitRevision);
    CLOG("fakehost", LogLevel::Notice, line);
}

std::string IdText(int32_t index)
{
    return std::to_string(index);
}

struct HostedParameter
{
    std::string name;
    float value = 0.0f;
    bool automatable = false;
};

// The hosted parameter at index, when the back-end offers it.
std::optional<HostedParameter> ReadHosted(IFakeHost& host, int32_t index)
{
    HostedParameter p;
    if (!host.GetParameterInfo(index, p.name, p.value, p.automatable))
        return std::nullopt;
    return p;
}

bool ParseIndex(const char* id, int32_t& out)
{
    const char* end = id + std::strlen(id);
    const auto result = std::from_chars(id, end, out);
    return result.ec == std::errc() && result.ptr == end;
}
} // namespace

Fennick_Parameters::Fennick_Parameters()
{
    try
    {
        fennick::ConfigureLogging("fakehost");
        const std::string extension = std::strcmp(file_extension, "vst") == 0 ? "dll" : file_extension;
        LogBundleInfo(extension);
        const std::string path = fennick::ChoosePluginFile(fennick::PluginCandidates());
        std::unique_ptr<IFakeHost> backend = fennick::MakeBackend(file_extension, this, path);
        if (!backend)
        {
            CLOG("fakehost", LogLevel::Error, "Extension not well defined ", "\n[LOG] ## ", "VST_PLUGIN_NAME", " = ",
                 VST_PLUGIN_NAME, "\n[LOG] ## ", "file_extension", " = ", extension);
            CLOG("fakehost", LogLevel::Error, "Fakehost null.");
            return;
        }
        AttachBackend(std::move(backend));
    }
    catch (const std::exception& e)
    {
        CLOG("fakehost", LogLevel::Error, "Loading the plug-in failed: ", e.what());
        mFakeHost.reset();
    }
}

Fennick_Parameters::Fennick_Parameters(const BackendFactory& factory)
{
    try
    {
        AttachBackend(factory ? factory(this) : nullptr);
    }
    catch (const std::exception& e)
    {
        CLOG("fakehost", LogLevel::Error, "Loading the plug-in failed: ", e.what());
        mFakeHost.reset();
    }
}

void Fennick_Parameters::AttachBackend(std::unique_ptr<IFakeHost> backend)
{
    if (!backend)
    {
        CLOG("fakehost", LogLevel::Error, "Fakehost null.");
        return;
    }
    std::string vendor = backend->GetVendorName();
    const int32_t uniqueId = backend->GetUniqueID();
    CLOG("fakehost", LogLevel::Notice, "###########   Plugins Info   ###########");
    CLOG("fakehost", LogLevel::Notice, "## Vendor   : ", vendor);
    CLOG("fakehost", LogLevel::Notice, "## Version  : ", backend->GetVersionString());
    CLOG("fakehost", LogLevel::Notice, "## Unique ID: ", uniqueId);
    CLOG("fakehost", LogLevel::Notice, "########################################");
    for (char& c : vendor)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Keeps other makers' plug-ins out of this product; not a protection against planted files.
    if (vendor != "velmora")
    {
        CLOG("fakehost", LogLevel::Error, "WARNING !!! Plugins not enabled, coming from ", vendor);
        return;
    }
    if (uniqueId != 0 && uniqueId != static_cast<int32_t>(cWrapper_ProductID))
    {
        CLOG("fakehost", LogLevel::Error, "WARNING !!! AAX Plugins product ID different of VST unique id ",
             "\n[LOG] ## ", "VSTUniqueID", " = ", uniqueId, "\n[LOG] ## ", "cWrapper_ProductID", " = ",
             cWrapper_ProductID);
        return;
    }
    backend->Init();
    mFakeHost = std::move(backend);
}

Fennick_Parameters::~Fennick_Parameters()
{
    try
    {
        ControlScope hold(*this);
        CLOG_AT(kCat, LogLevel::Info, "");
        if (mFakeHost)
        {
            mFakeHost->Quit();
            CLOG_AT(kCat, LogLevel::Info, " QUIT OK");
            mFakeHost.reset();
            CLOG_AT(kCat, LogLevel::Info, " DELETE  OK");
            CLOG_AT(kCat, LogLevel::Info, " NULL  OK");
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Closing the plug-in failed: ", e.what());
    }
    // The process logger goes with the last instance only; others still log through it.
    if (LiveInstances() == 1)
        CSingleton<CLog>::Destroy();
}

AAX_CEffectParameters* Fennick_Parameters::Create()
{
    try
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::Create");
        return new Fennick_Parameters();
    }
    catch (...)
    {
        return nullptr;
    }
}

bool Fennick_Parameters::TryEnterRender()
{
    int expected = 0;
    if (!mGuard.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    mGuardThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void Fennick_Parameters::LeaveRender()
{
    mGuardThread.store(std::thread::id(), std::memory_order_relaxed);
    mGuard.store(0, std::memory_order_release);
}

bool Fennick_Parameters::IsRenderingThread() const
{
    return mGuard.load(std::memory_order_acquire) == 1 &&
           mGuardThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

Fennick_Parameters::ControlScope::ControlScope(const Fennick_Parameters& model) : mModel(model)
{
    if (mModel.mGuard.load(std::memory_order_acquire) == 2 &&
        mModel.mGuardThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        mNested = true;
        return;
    }
    for (;;)
    {
        int expected = 0;
        if (mModel.mGuard.compare_exchange_weak(expected, 2, std::memory_order_acquire, std::memory_order_relaxed))
        {
            mModel.mGuardThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Fennick_Parameters::ControlScope::~ControlScope()
{
    if (mNested)
        return;
    mModel.mGuardThread.store(std::thread::id(), std::memory_order_relaxed);
    mModel.mGuard.store(0, std::memory_order_release);
}

AAX_Result Fennick_Parameters::EffectInit()
{
    try
    {
        auto bypass = std::make_unique<AAX_CParameter>(
            cMasterBypassID, "Master Bypass", 0.0, std::make_unique<AAX_CBinaryTaperDelegate>(),
            std::make_unique<AAX_CBinaryDisplayDelegate>("bypass", "on"), true);
        bypass->SetType(AAX_EParameterType::Discrete);
        bypass->SetNumberOfSteps(2);
        mParameterManager.AddParameter(std::move(bypass));
        mPacketDispatcher.RegisterPacket(cMasterBypassID, 0);
        if (!mFakeHost)
            return AAX_SUCCESS;
        const int32_t count = mFakeHost->GetParameterCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const auto hosted = ReadHosted(*mFakeHost, i);
            if (!hosted)
                continue;
            const auto& [name, value, automatable] = *hosted;
            const std::string id = IdText(i);
            auto parameter = std::make_unique<AAX_CParameter>(
                id, name, value, std::make_unique<AAX_CLinearTaperDelegate>(0.0, 1.0, 0.0),
                std::make_unique<AAX_CNumberDisplayDelegate>(2, false), automatable);
            parameter->SetNumberOfSteps(50);
            mParameterManager.AddParameter(std::move(parameter));
            CLOG(kCat, LogLevel::Debug, "Fennick_Parameters::EffectInit", " Add Parameter id:", id, " name:", name,
                 " value:", value, " uid=", id);
        }
        mFakeHost->Setup();
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::EffectInit failed: ", e.what());
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::Initialize(AAX_IController* controller)
{
    AAX_CEffectParameters::Initialize(controller);
    try
    {
        int32_t input = AAX_StemFormat::Stereo, output = AAX_StemFormat::Stereo;
        if (controller && mFakeHost && controller->GetInputStemFormat(&input) == AAX_SUCCESS &&
            controller->GetOutputStemFormat(&output) == AAX_SUCCESS && input == AAX_StemFormat::Mono)
        {
            ControlScope hold(*this);
            mFakeHost->ArrangeMonoInput(output);
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::Initialize failed: ", e.what());
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size)
{
    try
    {
        if ((type == AAX_eNotificationEvent_EnteringOfflineMode || type == AAX_eNotificationEvent_ExitingOfflineMode) &&
            mFakeHost)
        {
            ControlScope hold(*this);
            mFakeHost->SetOfflineMode(type == AAX_eNotificationEvent_EnteringOfflineMode);
        }
        else if (type == AAX_eNotificationEvent_SideChainBeingConnected_PreviewState &&
                 mParameterManager.GetParameterByID("PreviewID") && data && size >= sizeof(int32_t))
        {
            int32_t on = 0;
            std::memcpy(&on, data, sizeof on);
            SetParameterNormalizedValue("PreviewID", on != 0 ? 1.0 : 0.0);
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::NotificationReceived failed: ", e.what());
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::UpdateParameterNormalizedValue(const char* id, double value, AAX_EUpdateSource source)
{
    if (!id)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    try
    {
        const bool isMasterBypass = std::strcmp(id, cMasterBypassID) == 0;
        if (mFakeHost && !isMasterBypass)
        {
            if (!mForwardToPlugin.load())
            {
                CLOG(kCat, LogLevel::Debug, "Fennick_Parameters::UpdateParameterNormalizedValue", " Parameter ", id,
                     " was changed from GUI: no need to process it.");
            }
            else
            {
                int32_t index = -1;
                std::string name;
                float current = 0.0f;
                bool automatable = false;
                if (ParseIndex(id, index) && mFakeHost->GetParameterInfo(index, name, current, automatable) &&
                    std::fabs(value - current) > 1e-6 && current != -1.0f)
                {
                    CLOG(kCat, LogLevel::Debug, "Fennick_Parameters::UpdateParameterNormalizedValue",
                         " Update parameter ", name, " from ", current, " to ", value);
                    mFakeHost->SetParameterNormalized(index, value);
                    mFakeHost->AddInputChangeForProcessing(index, value);
                }
            }
        }
        if (mFakeHost)
        {
            const int32_t bypassId = mFakeHost->GetBypassParameterID();
            if (bypassId != -1)
            {
                if (!isMasterBypass && mFakeHost->GetBypassParameterIDText() == id)
                    SetParameterNormalizedValue(cMasterBypassID, value);
                else if (isMasterBypass)
                {
                    mFakeHost->SetParameterNormalized(bypassId, value);
                    mFakeHost->AddInputChangeForProcessing(bypassId, value);
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::UpdateParameterNormalizedValue failed: ", e.what());
    }
    const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    AAX_ASSERT_OK(result, "result == 0");
    return result;
}

AAX_Result Fennick_Parameters::SetParameterAutomatable()
{
    if (!mFakeHost)
        return AAX_SUCCESS;
    try
    {
        const int32_t count = mFakeHost->GetParameterCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const auto hosted = ReadHosted(*mFakeHost, i);
            if (!hosted)
                continue;
            const auto& [name, value, automatable] = *hosted;
            AAX_CParameter* parameter = mParameterManager.GetParameterByID(IdText(i));
            if (!parameter)
                continue;
            if (parameter->Name() != name)
                parameter->SetName(name);
            if (parameter->Automatable() != automatable)
                CLOG(kCat, LogLevel::Error, "Can't change status of parameter ", name, " from ",
                     parameter->Automatable() ? "automatable" : "non automatable", " to ",
                     automatable ? "automatable" : "non automatable");
        }
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::SetParameterAutomatable failed: ", e.what());
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    CLOG(kCat, LogLevel::Info, "Fennick_Parameters::ResetFieldData");
    if (!data)
        return AAX_SUCCESS;
    std::memset(data, 0, size);
    if (field == FennickField::PrivateData)
    {
        if (size != sizeof(Fennick_PrivateData))
            aax::ReportAssert(__FILE__, __LINE__, "iDataSize == sizeof(Fennick_PrivateData)");
        // A block too small for the pointer stays zero: the render callback then skips the instance.
        if (size >= sizeof(Fennick_PrivateData))
        {
            Fennick_PrivateData privateData {const_cast<Fennick_Parameters*>(this)};
            std::memcpy(data, &privateData, sizeof privateData);
        }
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::GetNumberOfChunks(int32_t* outCount) const
{
    if (!outCount)
        return AAX_ERROR_NULL_OBJECT;
    *outCount = 2;
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* outID) const
{
    if (!outID)
        return AAX_ERROR_NULL_OBJECT;
    if (index == 1)
    {
        *outID = cHostedStateChunkID;
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex(index, outID);
}

AAX_Result Fennick_Parameters::GetChunkSize(AAX_CTypeID id, uint32_t* outSize) const
{
    if (!outSize)
        return AAX_ERROR_NULL_OBJECT;
    if (id != cHostedStateChunkID)
        return AAX_CEffectParameters::GetChunkSize(id, outSize);
    *outSize = 0;
    try
    {
        int32_t size = 0;
        if (mFakeHost && mFakeHost->GetState(&size, nullptr) && size > 0)
            *outSize = static_cast<uint32_t>(size);
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::GetChunkSize failed: ", e.what());
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    CLOG(kCat, LogLevel::Info, "Fennick_Parameters::GetChunk", " IN ", id, " size = ", chunk->fSize);
    if (id != cHostedStateChunkID)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!mFakeHost)
        return AAX_SUCCESS;
    try
    {
        int32_t size = chunk->fSize;
        if (size < 0 || !mFakeHost->GetState(&size, chunk->fData))
        {
            CLOG("fakehost", LogLevel::Error, "The plug-in state does not fit the chunk of ", chunk->fSize, " bytes");
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        chunk->fSize = size;
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::GetChunk failed: ", e.what());
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    CLOG(kCat, LogLevel::Info, "Fennick_Parameters::GetChunk", " OUT ", id, " size = ", chunk->fSize);
    return AAX_SUCCESS;
}

AAX_Result Fennick_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    try
    {
        ControlScope hold(*this);
        mRestoringState.store(true, std::memory_order_release);
        CLOG(kCat, LogLevel::Info, "Fennick_Parameters::SetChunk", " IN ", id, " size = ", chunk->fSize);
        if (id == cHostedStateChunkID)
        {
            if (mFakeHost)
            {
                if (!mFakeHost->SetState(chunk->fSize, chunk->fData))
                {
                    CLOG("fakehost", LogLevel::Error, "Refused a plug-in state chunk of ", chunk->fSize, " bytes");
                    result = AAX_ERROR_INCORRECT_CHUNK_SIZE;
                }
                CLOG(kCat, LogLevel::Info, "Fennick_Parameters::SetChunk", " OUT ", id, " size = ", chunk->fSize);
            }
        }
        else
            result = AAX_CEffectParameters::SetChunk(id, chunk);
    }
    catch (const std::exception& e)
    {
        CLOG(kCat, LogLevel::Error, "Fennick_Parameters::SetChunk failed: ", e.what());
        result = AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    mRestoringState.store(false, std::memory_order_release);
    return result;
}
