/*
 * Runs the entry points in the order a host would, with stubs in place of the host's collection,
 * descriptor and services. This module's own GetEffectDescriptions registers one factory and
 * raises one assertion, and the test checks that both arrive: the factory through
 * ACFGetClassFactory, the assertion text in the recording services.
 */
#include "platform/aax/AaxAssert.h"
#include "platform/aax/AaxEffectParameters.h"
#include "platform/aax/AaxEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
AAX_CEffectParameters* CreateModel()
{
    return new AAX_CEffectParameters();
}

struct StubEffect : AAX_IEffectDescriptor
{
    AAX_IComponentDescriptor* NewComponentDescriptor() override { return nullptr; }
    AAX_Result AddName(const char*) override { return AAX_SUCCESS; }
    AAX_Result AddCategory(uint32_t) override { return AAX_SUCCESS; }
    AAX_Result AddComponent(AAX_IComponentDescriptor*) override { return AAX_SUCCESS; }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override
    {
        procs.emplace_back(id, proc);
        return AAX_SUCCESS;
    }
    std::vector<std::pair<AAX_CProcPtrID, void*>> procs;
};

struct StubCollection : AAX_ICollection
{
    AAX_IEffectDescriptor* NewDescriptor() override { return &effect; }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* descriptor) override
    {
        addedId = id;
        added = descriptor;
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char*) override { return AAX_SUCCESS; }
    AAX_Result AddPackageName(const char*) override { return AAX_SUCCESS; }
    AAX_Result SetPackageVersion(uint32_t) override { return AAX_SUCCESS; }
    StubEffect effect;
    std::string addedId;
    AAX_IEffectDescriptor* added = nullptr;
};

struct RecordingServices : AAX_IHostServices
{
    AAX_Result HandleAssertFailure(const char*, int32_t, const char* note) override
    {
        notes.emplace_back(note);
        return AAX_SUCCESS;
    }
    std::vector<std::string> notes;
};
} // namespace

// The description this test module gives.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    // Only id 0 is registered, which leaves the slot of id 1 empty for the test to probe. The
    // function pointer travels as void* and is cast back to its own type before the call.
    effect->AddProcPtr(reinterpret_cast<void*>(&CreateModel), kAAX_ProcPtrID_Create_EffectParameters);
    // Fed an error code on purpose, so that the assertion report fires and leaves its text in the
    // services set by ACFStartup.
    AAX_ASSERT_OK(AAX_ERROR_NULL_OBJECT, "err == AAX_SUCCESS");
    return collection->AddEffect("com.example.test", effect);
}

TEST(AaxEntry, RegistersThroughTheHostCollectionAndHandsOutFactories)
{
    RecordingServices services;
    ASSERT_EQ(ACFStartup(&services), AAX_SUCCESS);
    StubCollection host;
    ASSERT_EQ(ACFRegisterPlugin(&host), AAX_SUCCESS);
    EXPECT_EQ(host.addedId, "com.example.test");
    EXPECT_EQ(host.added, &host.effect); // the host gets its own descriptor back
    EXPECT_EQ(services.notes, std::vector<std::string> {"err == AAX_SUCCESS"});

    void* factory = nullptr;
    ASSERT_EQ(ACFGetClassFactory(0, &factory), AAX_SUCCESS);
    // Id 1 is in range but empty and id 7 is out of range. Both failures set factory to null, so
    // it has to be fetched again below before it is called.
    EXPECT_EQ(ACFGetClassFactory(1, &factory), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(ACFGetClassFactory(7, &factory), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(ACFGetClassFactory(0, &factory), AAX_SUCCESS);

    EXPECT_EQ(ACFCanUnloadNow(), 1);
    AAX_CEffectParameters* model = reinterpret_cast<AAX_CreateEffectParametersProc>(factory)();
    EXPECT_EQ(ACFCanUnloadNow(), 0);
    delete model;
    EXPECT_EQ(ACFCanUnloadNow(), 1);
    // The services object is local, so the module has to drop its pointer before the test returns.
    ACFShutdown();
}
