/*
 * Keeps the list of plug-in classes a VST3 host may ask for and creates their objects on request.
 * Classes are first registered into a vector; the host then reads their records by index and asks
 * for an instance by class id, which runs the callback stored with that class. The factory counts
 * its own references, and one instance may be published process-wide through a pointer guarded by
 * a mutex. The class list itself has no lock, so registration has to be over before other threads
 * read it.
 */
#include "wrapperlib/src/VST3/CPluginFactory.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include <cstring>
#include <mutex>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// Guards the shared factory pointer together with the reference count reaching zero, so that a factory
// being deleted is never handed out again.
std::mutex& SharedMutex()
{
    // A function-local static is built on first use, so the mutex is ready even if a factory is
    // wanted during static initialisation.
    static std::mutex mutex;
    return mutex;
}

CPluginFactory* gSharedFactory = nullptr;
} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction create, void* context)
{
    if (!info || !create)
        return false;
    ClassEntry entry;
    entry.info8 = *info;
    // The UTF-16 record is made once here, so getClassInfoUnicode only has to copy it.
    entry.info16.fromAscii(*info);
    entry.create = create;
    entry.context = context;
    // Growing the vector may move its entries: a pointer obtained from Entry holds only until the
    // next registration.
    mClasses.push_back(entry);
    return true;
}

CPluginFactory* CPluginFactory::AcquireShared(const std::function<CPluginFactory*()>& build)
{
    // The lock stays held while build runs, so two first callers cannot make two factories. The
    // mutex is not recursive: build must neither call AcquireShared nor release a CPluginFactory,
    // since both would lock it again.
    std::lock_guard<std::mutex> lock(SharedMutex());
    if (gSharedFactory)
    {
        gSharedFactory->addRef();
        return gSharedFactory;
    }
    // No addRef here: a new factory starts with a count of one, and that reference is the
    // caller's. If build answers null, null is returned and the next call builds again.
    gSharedFactory = build();
    return gSharedFactory;
}

const CPluginFactory::ClassEntry* CPluginFactory::Entry(int32 index) const
{
    // With two classes registered, indexes 0 and 1 pass, while 2 and -1 give null, which the
    // callers turn into kInvalidArgument.
    if (index < 0 || static_cast<size_t>(index) >= mClasses.size())
        return nullptr;
    return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* entry = Entry(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = PClassInfo();
    // The older record is a separate, shorter struct, so its fields are copied one by one from the
    // 8-bit record.
    std::memcpy(info->cid, entry->info8.cid, sizeof(TUID));
    info->cardinality = entry->info8.cardinality;
    std::memcpy(info->category, entry->info8.category, sizeof(info->category));
    std::memcpy(info->name, entry->info8.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = Entry(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = Entry(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info16;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    try
    {
        for (const ClassEntry& entry : mClasses)
        {
            // The first entry with this id decides the outcome; a second class registered under
            // the same id is never reached.
            if (!FUnknownPrivate::iidEqual(entry.info8.cid, cid))
                continue;
            FUnknown* instance = entry.create(entry.context);
            if (!instance)
                return kResultFalse;
            // A host that asks for the component alone may only look at its buses before it asks for more.
            if (FUnknownPrivate::iidEqual(iid, Vst::IComponent::iid))
                if (auto* controller = dynamic_cast<BaseController*>(instance))
                    controller->AllowStartWithBusesOnly();
            // The asked face takes its own reference; the creation reference is dropped either way.
            const tresult result = instance->queryInterface(iid, obj);
            if (result != kResultOk)
                *obj = nullptr;
            instance->release();
            // Whatever error the object's queryInterface gives, the host sees kNoInterface;
            // kResultFalse is kept for a callback that made nothing or an exception.
            return result == kResultOk ? kResultOk : kNoInterface;
        }
        return kNoInterface;
    }
    catch (...)
    {
        *obj = nullptr;
        // Exceptions end here because they must not cross the binary interface into the host.
        LogEntryPointException(__FILE__, __LINE__);
        return kResultFalse;
    }
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* /*context*/)
{
    // Nothing in the plug-in asks the host through the factory.
    return kNotImplemented;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // A null iid skips the comparisons and ends as kNoInterface with obj cleared.
    if (iid &&
        (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory_iid) ||
         FUnknownPrivate::iidEqual(iid, IPluginFactory2_iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3_iid)))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API CPluginFactory::release()
{
    uint32 left;
    {
        // The count drops and the shared pointer is cleared under one lock. Otherwise
        // AcquireShared could add a reference between the two steps, to a factory already on its
        // way to deletion.
        std::lock_guard<std::mutex> lock(SharedMutex());
        left = --mRefCount;
        if (left == 0 && gSharedFactory == this)
            gSharedFactory = nullptr;
    }
    // Deletion happens after the lock is released, and the result comes from the local copy
    // because the members are gone by then.
    if (left == 0)
        delete this;
    return left;
}
} // namespace WrapperLib
