/*
 * Implements the module's exported C functions on top of process-wide state: two factory slots
 * indexed by proc pointer id. While GetEffectDescriptions runs, the host's collection is replaced
 * by a wrapper whose descriptors forward to the host and also copy the factories they see into
 * those slots. ACFGetClassFactory reads the slots afterwards, so registration has to come before a
 * lookup. The wrappers live only as long as the ACFRegisterPlugin call, while the recorded
 * pointers outlast it.
 */
#include "platform/aax/AaxEntry.h"

#include "platform/aax/AaxAssert.h"
#include "platform/aax/AaxEffectParameters.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
std::mutex gFactoryMutex;
// Registering the same id again replaces the earlier pointer, so with several effects the last one
// wins.
std::array<void*, 2> gFactories {};

// Passes the host's descriptor through and keeps the factories it is given.
class RecordingEffectDescriptor final : public AAX_IEffectDescriptor
{
public:
    explicit RecordingEffectDescriptor(AAX_IEffectDescriptor* inner) : mInner(inner) {}
    AAX_IEffectDescriptor* Inner() const { return mInner; }

    AAX_IComponentDescriptor* NewComponentDescriptor() override { return mInner->NewComponentDescriptor(); }
    AAX_Result AddName(const char* name) override { return mInner->AddName(name); }
    AAX_Result AddCategory(uint32_t category) override { return mInner->AddCategory(category); }
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override { return mInner->AddComponent(component); }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID procID) override
    {
        // An id outside 0..1 has no slot: 7, say, is forwarded but not recorded. The lock ends
        // with this block, so the host is called without the mutex held.
        if (procID >= 0 && procID < static_cast<AAX_CProcPtrID>(gFactories.size()))
        {
            std::lock_guard lock(gFactoryMutex);
            gFactories[static_cast<size_t>(procID)] = proc;
        }
        return mInner->AddProcPtr(proc, procID);
    }

private:
    AAX_IEffectDescriptor* mInner;
};

class WrappingCollection final : public AAX_ICollection
{
public:
    explicit WrappingCollection(AAX_ICollection* host) : mHost(host) {}

    AAX_IEffectDescriptor* NewDescriptor() override
    {
        AAX_IEffectDescriptor* inner = mHost->NewDescriptor();
        if (!inner)
            return nullptr;
        // Held by pointer so that the address handed out stays valid when the vector grows.
        mDescriptors.push_back(std::make_unique<RecordingEffectDescriptor>(inner));
        return mDescriptors.back().get();
    }
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override
    {
        // The host must get back the descriptor it created, not the wrapper around it. A pointer
        // that matches no wrapper goes through unchanged.
        for (const auto& wrapped : mDescriptors)
            if (wrapped.get() == descriptor)
                return mHost->AddEffect(effectID, wrapped->Inner());
        return mHost->AddEffect(effectID, descriptor);
    }
    AAX_Result SetManufacturerName(const char* name) override { return mHost->SetManufacturerName(name); }
    AAX_Result AddPackageName(const char* name) override { return mHost->AddPackageName(name); }
    AAX_Result SetPackageVersion(uint32_t version) override { return mHost->SetPackageVersion(version); }

private:
    AAX_ICollection* mHost;
    std::vector<std::unique_ptr<RecordingEffectDescriptor>> mDescriptors;
};
} // namespace

AAX_Result ACFStartup(AAX_IHostServices* hostServices)
{
    aax::SetHostServices(hostServices);
    return AAX_SUCCESS;
}

AAX_Result ACFShutdown()
{
    aax::SetHostServices(nullptr);
    return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(AAX_ICollection* hostCollection)
{
    if (!hostCollection)
        return AAX_ERROR_NULL_OBJECT;
    // An exception must not travel through the extern "C" boundary into the host, so it becomes an
    // error code here.
    try
    {
        WrappingCollection collection(hostCollection);
        return GetEffectDescriptions(&collection);
    }
    catch (...)
    {
        aax::ReportAssert(__FILE__, __LINE__, "GetEffectDescriptions threw");
        return AAX_ERROR_NULL_OBJECT;
    }
}

AAX_Result ACFRegisterComponent(AAX_ICollection*)
{
    return AAX_SUCCESS;
}

AAX_Result ACFGetClassFactory(AAX_CProcPtrID procID, void** outFactory)
{
    if (!outFactory)
        return AAX_ERROR_NULL_OBJECT;
    *outFactory = nullptr;
    if (procID < 0 || procID >= static_cast<AAX_CProcPtrID>(gFactories.size()))
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard lock(gFactoryMutex);
    *outFactory = gFactories[static_cast<size_t>(procID)];
    return *outFactory ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

int32_t ACFCanUnloadNow()
{
    return AAX_CEffectParameters::LiveInstances() == 0 ? 1 : 0;
}

AAX_Result ACFGetSDKVersion(uint64_t* outVersion)
{
    if (!outVersion)
        return AAX_ERROR_NULL_OBJECT;
    *outVersion = AAX_kLayerVersion;
    return AAX_SUCCESS;
}
