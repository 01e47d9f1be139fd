#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <functional>
#include <vector>

namespace WrapperLib
{
// The plug-in's class factory: a list of class records, each with the callback that creates its object.
// One factory may be shared by the whole process (AcquireShared); it forgets itself when its last
// reference goes.
class CPluginFactory : public Steinberg::IPluginFactory3
{
public:
    // Creates one object of a class, or answers null; the context is the one given at registration.
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit CPluginFactory(const Steinberg::PFactoryInfo& info);
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // Adds a class; false for a null record or callback.
    bool registerClass(const Steinberg::PClassInfo2* info, CreateFunction create, void* context = nullptr);

    // The process-wide factory with a reference added for the caller; build makes it when there is none.
    static CPluginFactory* AcquireShared(const std::function<CPluginFactory*()>& build);

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    virtual ~CPluginFactory() = default;

    struct ClassEntry
    {
        Steinberg::PClassInfo2 info8;
        Steinberg::PClassInfoW info16;
        CreateFunction create = nullptr;
        void* context = nullptr;
    };

    const ClassEntry* Entry(Steinberg::int32 index) const;

    Steinberg::PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    std::atomic<Steinberg::uint32> mRefCount {1};
};
} // namespace WrapperLib
