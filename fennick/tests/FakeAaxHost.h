/*
 * Opens a module in the constructor and runs its ACFStartup; Describe then hands over nested
 * descriptor objects that store what the module writes into them. Collection holds Effect and
 * Effect holds Component by value, so the pointers given out last as long as the host. Instantiate
 * builds a data model through the module's class factory. Check Loaded before Describe or
 * Instantiate, and drop every model before the host, whose destructor closes the module that holds
 * the model's code.
 */
#pragma once
// A small AAX host: loads fennick.so by its path, registers it and records what it describes.
#include "platform/aax/AaxEffectParameters.h"
#include "platform/SharedLibrary.h"
#include "platform/aax/AaxEntry.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeAaxHost
{
public:
    struct Field
    {
        std::string kind;
        int32_t a = 0;
        uint32_t b = 0;
        std::string name;
    };
    struct Component : AAX_IComponentDescriptor, AAX_IPropertyMap
    {
        AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return Add(f, {"audio in", 0, 0, ""}); }
        AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return Add(f, {"audio out", 0, 0, ""}); }
        AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return Add(f, {"buffer length", 0, 0, ""}); }
        AAX_Result AddSampleRate(AAX_CFieldIndex f) override { return Add(f, {"sample rate", 0, 0, ""}); }
        AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t size, int32_t type) override
        {
            // For a data port a holds the type and b the size; for private data a holds the size
            // and b the options.
            return Add(f, {"data in", type, size, ""});
        }
        AAX_Result AddPrivateData(AAX_CFieldIndex f, int32_t size, uint32_t options) override
        {
            return Add(f, {"private", size, options, ""});
        }
        AAX_Result AddMIDINode(AAX_CFieldIndex f, int32_t type, const char* name, uint32_t mask) override
        {
            // The name becomes a std::string, so it must not be null.
            return Add(f, {"midi", type, mask, name});
        }
        // The component serves as its own property map, so what is added to the map lands in
        // properties of this same object.
        AAX_IPropertyMap* NewPropertyMap() override { return this; }
        AAX_Result AddProcessProc_Native(AAX_CProcessProc p, AAX_IPropertyMap*, void*, void*, AAX_CTypeID*) override
        {
            proc = p;
            return AAX_SUCCESS;
        }
        AAX_Result AddProperty(AAX_CTypeID property, int32_t value) override
        {
            properties.emplace_back(property, value);
            return AAX_SUCCESS;
        }
        AAX_Result Add(AAX_CFieldIndex f, Field field)
        {
            // A field index added twice keeps its last record here but appears twice in order, so
            // comparing the two sizes reveals a duplicate.
            fields[f] = std::move(field);
            order.push_back(f);
            return AAX_SUCCESS;
        }
        std::map<AAX_CFieldIndex, Field> fields;
        std::vector<AAX_CFieldIndex> order;
        std::vector<std::pair<AAX_CTypeID, int32_t>> properties;
        AAX_CProcessProc proc = nullptr;
    };
    struct Effect : AAX_IEffectDescriptor
    {
        // With givesComponent cleared the describing code gets null, as from a host that cannot
        // supply a component.
        AAX_IComponentDescriptor* NewComponentDescriptor() override { return givesComponent ? &component : nullptr; }
        AAX_Result AddName(const char* n) override { return name = n, AAX_SUCCESS; }
        AAX_Result AddCategory(uint32_t c) override { return category = c, AAX_SUCCESS; }
        AAX_Result AddComponent(AAX_IComponentDescriptor*) override { return AAX_SUCCESS; }
        AAX_Result AddProcPtr(void* p, AAX_CProcPtrID id) override { return procs[id] = p, AAX_SUCCESS; }
        Component component;
        bool givesComponent = true;
        std::string name;
        uint32_t category = 0;
        std::map<AAX_CProcPtrID, void*> procs;
    };
    struct Collection : AAX_ICollection
    {
        // givesEffect does the same one level higher, for the effect descriptor.
        AAX_IEffectDescriptor* NewDescriptor() override { return givesEffect ? &effect : nullptr; }
        AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor*) override { return effectId = id, AAX_SUCCESS; }
        AAX_Result SetManufacturerName(const char* n) override { return manufacturer = n, AAX_SUCCESS; }
        AAX_Result AddPackageName(const char* n) override { return package = n, AAX_SUCCESS; }
        AAX_Result SetPackageVersion(uint32_t v) override { return version = v, AAX_SUCCESS; }
        Effect effect;
        bool givesEffect = true;
        std::string effectId, manufacturer, package;
        uint32_t version = 0;
    };
    struct Services : AAX_IHostServices
    {
        AAX_Result HandleAssertFailure(const char*, int32_t, const char* note) override
        {
            asserts.emplace_back(note);
            return AAX_SUCCESS;
        }
        std::vector<std::string> asserts;
    };

    explicit FakeAaxHost(const std::string& modulePath)
    {
        // A module that fails to open leaves a host whose Loaded is false and whose destructor
        // does nothing.
        if (!mModule.Open(modulePath))
            return;
        if (auto startup = Entry<ACFStartupProc>("ACFStartup"))
            startup(&services);
    }
    ~FakeAaxHost()
    {
        if (!mModule.IsOpen())
            return;
        // The shutdown entry point is code inside the module, so it must run before Close.
        if (auto shutdown = Entry<ACFShutdownProc>("ACFShutdown"))
            shutdown();
        mModule.Close();
    }
    // A copy would shut down and close the same module a second time.
    FakeAaxHost(const FakeAaxHost&) = delete;
    FakeAaxHost& operator=(const FakeAaxHost&) = delete;

    bool Loaded() const { return mModule.IsOpen(); }
    void* Symbol(const char* name) const { return mModule.FindSymbol(name); }
    template <typename Proc>
    Proc Entry(const char* name) const
    {
        // The cast is unchecked: Proc must match the real signature of the named symbol, and a
        // null symbol stays a null pointer.
        return reinterpret_cast<Proc>(Symbol(name));
    }

    AAX_Result Describe() { return Entry<ACFRegisterPluginProc>("ACFRegisterPlugin")(&collection); }

    // A data model from proc pointer 0, initialised with the given controller.
    std::unique_ptr<AAX_CEffectParameters> Instantiate(AAX_IController* controller)
    {
        void* factory = nullptr;
        // A non-zero result means there is no factory to call, and the caller gets null.
        if (Entry<ACFGetClassFactoryProc>("ACFGetClassFactory")(kAAX_ProcPtrID_Create_EffectParameters, &factory) != 0)
            return nullptr;
        std::unique_ptr<AAX_CEffectParameters> model(reinterpret_cast<AAX_CreateEffectParametersProc>(factory)());
        if (model)
            model->Initialize(controller);
        return model;
    }

    Collection collection;
    Services services;

private:
    platform::SharedLibrary mModule;
};
