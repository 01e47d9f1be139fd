/*
 * Provides the plug-in factory and the callback that creates controllers. GetPluginFactory obtains
 * a shared factory, with BuildFactory as its maker, which registers the instrument and the
 * compatibility class. The controller's creation goes through a replaceable function pointer, so
 * SetControllerCreator must have run before a host asks for an instance.
 */
#include "wrapperlib/src/VST3/PluginFactoryEntry.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/CPluginFactory.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VST3/IPluginCompatibility.h"
#include "wrapperlib/src/VST3/PluginClasses.h"
#include "wrapperlib/src/VST3/PluginCompatibility.h"

#include <atomic>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
std::atomic<ControllerCreator> gControllerCreator {nullptr};

// Both class records differ only in class id and category.
PClassInfo2 MakeClassInfo(const TUID cid, const char* category)
{
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, kPluginName, 0, kPluginSubCategories, "",
                       kPluginVersion, kPluginSdkVersion);
}

// Built on first use and kept until the program ends, so the address given to registerClass stays
// valid.
const PClassInfo2& InstrumentClassInfo()
{
    static const PClassInfo2 info = MakeClassInfo(kInstrumentClassId, kInstrumentCategory);
    return info;
}

const PClassInfo2& CompatibilityClassInfo()
{
    static const PClassInfo2 info = MakeClassInfo(IPluginCompatibility_iid, kCompatibilityCategory);
    return info;
}

CPluginFactory* BuildFactory()
{
    static const PFactoryInfo factoryInfo(kFactoryVendor, kFactoryUrl, kFactoryEmail, PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory(factoryInfo);
    factory->registerClass(&InstrumentClassInfo(), &createControllerInstance);
    factory->registerClass(&CompatibilityClassInfo(), &createCompatibilityInstance);
    return factory;
}
} // namespace

// Returns the previous creator, so a caller can put it back later.
ControllerCreator SetControllerCreator(ControllerCreator creator)
{
    return gControllerCreator.exchange(creator);
}

FUnknown* createControllerInstance(void* /*context*/)
{
    try
    {
        // Loaded once, so the pointer tested is the one called even if another thread swaps it. A
        // missing creator, a null result and an exception all end in the same log line and null.
        if (ControllerCreator create = gControllerCreator.load())
            if (FUnknown* controller = create())
                return controller;
    }
    catch (...)
    {
    }
    LogError("internal", "could not create instance of controller\n");
    return nullptr;
}

IPluginFactory* GetPluginFactory()
{
    try
    {
        return CPluginFactory::AcquireShared(&BuildFactory);
    }
    catch (...)
    {
        LogEntryPointException(__FILE__, __LINE__);
        return nullptr;
    }
}
} // namespace WrapperLib
