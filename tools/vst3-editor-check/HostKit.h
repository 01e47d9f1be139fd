#pragma once
// What the editor checks share as a host: the built bundle loaded into a component and its controller, the
// component handler that records every edit, the host frame that is also the run loop, the stored
// preferences for the run, and waits for a condition.

#include "platform/KnownFolders.h"
#include "platform/SharedLibrary.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hostkit
{
using namespace Steinberg;

// How long a condition may take on a machine busy with other builds and tests (a wait ends as soon as its
// condition holds).
constexpr int kPatienceMs = 30000;

// The component handler: every begin, perform and end edit, and the restart flags the plug-in asked for and
// the threads it asked on. A perform edit is also handed on to the host's own listener, if any.
class Handler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Record(id, "begin", 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        if (mOnPerform)
            mOnPerform(id, value);
        return Record(id, "perform", value);
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Record(id, "end", 0.0); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mRestarts.emplace_back(flags, std::this_thread::get_id());
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::vector<std::pair<int32, std::thread::id>> Restarts()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mRestarts;
    }
    struct Edit
    {
        Vst::ParamID id;
        std::string kind;
        Vst::ParamValue value;
    };
    std::vector<Edit> Edits()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mEdits;
    }
    // Set before the handler is given to the controller.
    void OnPerform(std::function<void(Vst::ParamID, Vst::ParamValue)> listener) { mOnPerform = std::move(listener); }

private:
    tresult Record(Vst::ParamID id, const char* kind, Vst::ParamValue value)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mEdits.push_back({id, kind, value});
        return kResultOk;
    }

    std::mutex mMutex;
    std::vector<std::pair<int32, std::thread::id>> mRestarts;
    std::vector<Edit> mEdits;
    std::function<void(Vst::ParamID, Vst::ParamValue)> mOnPerform;
};

// Waits without serving the run loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = kPatienceMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The host frame and run loop: descriptors and timers served by Pump on this thread.
class Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        mSizes.push_back(*newSize);
        if (mFollowSize)
            mFollowSize(newSize->getWidth(), newSize->getHeight());
        return view->onSize(newSize);
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        mHandlers.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::erase_if(mHandlers, [handler](const auto& h) { return h.first == handler; });
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        mTimers.push_back({handler, ms, Clock::now()});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        std::erase_if(mTimers, [handler](const Timer& t) { return t.handler == handler; });
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    void Pump(int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end)
        {
            std::vector<pollfd> fds;
            for (const auto& h : mHandlers)
                fds.push_back({h.second, POLLIN, 0});
            poll(fds.data(), fds.size(), 5);
            ServeOnce(fds);
        }
    }
    // Serves descriptors and timers for that long as a host's idle run loop does: asleep until a descriptor is
    // ready or the next timer is due.
    void Serve(int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (auto now = Clock::now(); now < end; now = Clock::now())
        {
            auto wake = end;
            for (const Timer& t : mTimers)
                wake = std::min(wake, t.last + std::chrono::milliseconds(t.interval));
            std::vector<pollfd> fds;
            for (const auto& h : mHandlers)
                fds.push_back({h.second, POLLIN, 0});
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration {}));
            poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
            ServeOnce(fds);
        }
    }
    // Pumps until the condition holds or the time is up; answers the condition's last value.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = kPatienceMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        while (!condition())
        {
            if (Clock::now() >= end)
                return false;
            Pump(10);
        }
        return true;
    }
    size_t HandlerCount() const { return mHandlers.size() + mTimers.size(); }
    // The sizes the view asked for, in order.
    std::vector<ViewRect> mSizes;
    // A host whose window follows the view: called with each size the view asks for, before the view gets it.
    std::function<void(int width, int height)> mFollowSize;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        Clock::time_point last;
    };
    // The ready descriptors' handlers, then the timers that are due.
    void ServeOnce(const std::vector<pollfd>& fds)
    {
        const auto handlers = mHandlers;
        for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0)
                handlers[i].first->onFDIsSet(handlers[i].second);
        const auto now = Clock::now();
        const auto timers = mTimers;
        for (const Timer& t : timers)
            if (now - t.last >= std::chrono::milliseconds(t.interval))
            {
                t.handler->onTimer();
                for (Timer& live : mTimers)
                    if (live.handler == t.handler)
                        live.last = now;
            }
    }
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> mHandlers;
    std::vector<Timer> mTimers;
};

// The file of the stored preferences the bundle's plug-in reads: in the user's data folder, never in the
// bundle, which an installation keeps unwritten.
inline std::filesystem::path PreferencesOf(const std::filesystem::path& /*bundle*/)
{
    return std::filesystem::path(platform::VendorDataFolder()) / "tmp" / "plugin.pref.xml";
}

// The stored preferences while a check runs, and afterwards those that were there before (none, or the
// user's own file), so that other users of the bundle open it at the size that fits their display: the
// tutorials' invitation already shown (it would take the first click), and the "GUI Size" when one is given.
class StoredPreferences
{
public:
    StoredPreferences(std::filesystem::path file, std::optional<double> guiSize) : mFile(std::move(file))
    {
        if (mFile.is_relative())
            return;
        std::error_code ignored;
        if (std::ifstream before(mFile, std::ios::binary); before)
            mBefore = std::string((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
        std::filesystem::create_directories(mFile.parent_path(), ignored);
        if (std::FILE* out = std::fopen(mFile.c_str(), "w"))
        {
            std::fprintf(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                              "\t<guiStr name=\"StartTutoOnLaunch\" value=\"0.000000\"/>\n"
                              "\t<guiStr name=\"StartNewsTuto\" value=\"1.000000\"/>\n");
            if (guiSize)
                std::fprintf(out, "\t<param name=\"GUI Size\" value=\"%f\"/>\n", *guiSize);
            std::fprintf(out, "</rootnode>\n");
            std::fclose(out);
            mWritten = true;
        }
    }
    ~StoredPreferences()
    {
        if (!mWritten)
            return;
        std::error_code ignored;
        if (!mBefore)
            std::filesystem::remove(mFile, ignored);
        else if (std::ofstream out(mFile, std::ios::binary | std::ios::trunc); out)
            out << *mBefore;
    }
    StoredPreferences(const StoredPreferences&) = delete;
    StoredPreferences& operator=(const StoredPreferences&) = delete;
    bool Written() const { return mWritten; }

private:
    std::filesystem::path mFile;
    std::optional<std::string> mBefore;
    bool mWritten = false;
};

// The "GUI Size" value of one of the editor's sizes by its name ("100%"; one item per resolution of the
// bundle's GUI, in order). None when the GUI has no such size.
inline std::optional<double> GuiSizeValue(const std::filesystem::path& bundle, const std::string& size)
{
    std::ifstream in(bundle / "Contents" / "resources" / "gui_xml" / "zorvek3-resolutions.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    for (size_t at = text.find("<r "); at != std::string::npos; at = text.find("<r ", at + 1))
    {
        const size_t name = text.find("name=\"", at);
        const size_t end = name == std::string::npos ? name : text.find('"', name + 6);
        if (end == std::string::npos)
            break;
        names.push_back(text.substr(name + 6, end - name - 6));
    }
    const auto found = std::find(names.begin(), names.end(), size);
    if (found == names.end() || names.size() < 2)
        return std::nullopt;
    return static_cast<double>(found - names.begin()) / static_cast<double>(names.size() - 1);
}

// The "GUI Size" value of the editor's 100 % size: the checks' places and pointer distances are those of
// that size.
inline std::optional<double> HundredPercentGuiSize(const std::filesystem::path& bundle)
{
    return GuiSizeValue(bundle, "100%");
}

// The bytes of a state, written and read back as a host keeps a project's, or read from a file.
class BytesStream : public IBStream
{
public:
    BytesStream() = default;
    explicit BytesStream(std::vector<char> bytes) : mBytes(std::move(bytes)) {}
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override
    {
        const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), mBytes.size() - mAt);
        std::memcpy(buffer, mBytes.data() + mAt, n);
        mAt += n;
        if (done != nullptr)
            *done = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override
    {
        const size_t n = static_cast<size_t>(std::max(count, 0));
        if (mAt + n > mBytes.size())
            mBytes.resize(mAt + n);
        std::memcpy(mBytes.data() + mAt, buffer, n);
        mAt += n;
        if (done != nullptr)
            *done = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 position, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet   ? 0
                           : mode == kIBSeekCur ? static_cast<int64>(mAt)
                                                : static_cast<int64>(mBytes.size());
        const int64 at = base + position;
        if (at < 0 || at > static_cast<int64>(mBytes.size()))
            return kResultFalse;
        mAt = static_cast<size_t>(at);
        if (result != nullptr)
            *result = at;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* position) override
    {
        if (position != nullptr)
            *position = static_cast<int64>(mAt);
        return kResultOk;
    }
    void Rewind() { mAt = 0; }
    size_t Size() const { return mBytes.size(); }

private:
    std::vector<char> mBytes;
    size_t mAt = 0;
};

// The bundle's module, its instrument's component and controller, both initialised with one host context.
class Plugin
{
public:
    Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin() { Unload(); }

    // Loads the bundle; on failure says why in Error().
    bool Load(const std::filesystem::path& bundle)
    {
        const std::filesystem::path library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
        if (!mModule.Open(std::filesystem::absolute(library).string()))
            return Fail("cannot load " + library.string() + ": " + mModule.ErrorText());
        using EntryFunction = bool (*)(void*);
        using FactoryFunction = IPluginFactory* (*)();
        auto moduleEntry = reinterpret_cast<EntryFunction>(mModule.FindSymbol("ModuleEntry"));
        mModuleExit = reinterpret_cast<bool (*)()>(mModule.FindSymbol("ModuleExit"));
        auto getFactory = reinterpret_cast<FactoryFunction>(mModule.FindSymbol("GetPluginFactory"));
        if (moduleEntry == nullptr || getFactory == nullptr || !moduleEntry(mModule.NativeHandle()))
            return Fail("the bundle has no usable entry points");
        // The module's toolkit may outlive its exit: it stays mapped.
        platform::KeepLoadedUntilExit(reinterpret_cast<const void*>(getFactory));
        mEntered = true;
        IPluginFactory* factory = getFactory();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses() && mComponent == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        }
        if (mComponent == nullptr || mComponent->initialize(&mHost) != kResultOk)
            return Fail("no instrument in the bundle");
        TUID controllerId {};
        if (mComponent->getControllerClassId(controllerId) == kResultOk)
            factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        else
            mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mController == nullptr)
            return Fail("no controller");
        const tresult initialized = mController->initialize(&mHost);
        if (initialized != kResultOk)
            std::printf("note: the controller's initialize answered %d\n", int(initialized));
        return true;
    }

    void Unload()
    {
        if (mController != nullptr)
        {
            mController->setComponentHandler(nullptr);
            mController->terminate();
            mController->release();
            mController = nullptr;
        }
        if (mComponent != nullptr)
        {
            mComponent->terminate();
            mComponent->release();
            mComponent = nullptr;
        }
        if (mEntered && mModuleExit != nullptr)
            mModuleExit();
        mEntered = false;
    }

    const platform::SharedLibrary& Module() const { return mModule; }
    Vst::IComponent* Component() const { return mComponent; }
    Vst::IEditController* Controller() const { return mController; }
    const std::string& Error() const { return mError; }

    // Every listed parameter's title by its id.
    std::map<Vst::ParamID, std::string> Titles() const
    {
        std::map<Vst::ParamID, std::string> titles;
        for (int32 i = 0; mController != nullptr && i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) != kResultOk)
                continue;
            std::string title;
            for (size_t c = 0; c < 128 && info.title[c] != 0; ++c)
                title += static_cast<char>(info.title[c] < 128 ? info.title[c] : '?');
            titles[info.id] = title;
        }
        return titles;
    }

private:
    bool Fail(std::string why)
    {
        mError = std::move(why);
        return false;
    }

    platform::SharedLibrary mModule;
    bool (*mModuleExit)() = nullptr;
    bool mEntered = false;
    Vst::HostApplication mHost;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    std::string mError;
};

} // namespace hostkit
