/*
 * Opens a VST3 module, picks one class from its factory and answers the wrapper's host calls
 * through the loader object built around that class. The constructor gets as far as mFactory and
 * mClassId; Init needs both to fill mLoader, and Setup has an effect only after that. Parameters,
 * processing and state then go through mLoader or its controller, and while it is empty the
 * methods return defaults or do nothing. The editor is held beside it in mView and mFrame, and
 * TimerWakeup services the frame. Teardown runs backwards: editor, loader, factory, module.
 */
#include "fennick/src/vst3/CFakeHostVST3.h"

#include "basictools/CLog.h"
#include "basictools/CheckAssertion.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/HostedStateBlob.h"
#include "fennick/src/vst3/CPlugFrame.h"
#include "fennick/src/vst3/CVST3Loader.h"
#include "platform/aax/AaxInterfaces.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/common/memorystream.h>
#include <utf8.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace
{
constexpr const char* kCat = "fakehost";
constexpr int32_t kFlagReadOnly = 2;
constexpr int32_t kFlagHidden = 0x400;

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// Converts a fixed VST3 string to UTF-8. The bound of 128 matters for a text that fills the array
// without a terminator. utf16to8 throws on an unpaired surrogate; GetParameterInfo calls this
// inside Shielded.
std::string Narrow(const Vst::String128 text)
{
    std::u16string wide;
    for (size_t i = 0; i < 128 && text[i] != 0; ++i)
        wide.push_back(static_cast<char16_t>(text[i]));
    std::string out;
    utf8::utf16to8(wide.begin(), wide.end(), std::back_inserter(out));
    return out;
}
} // namespace

CFakeHostVST3::CFakeHostVST3(Fennick_Parameters* model, const std::string& path) : IFakeHost(model)
{
    CLOG(kCat, LogLevel::Info, "CFakeHostVST3.cpp:", __LINE__, " [CFakeHostVST3::CFakeHostVST3] ");
    CLOG("bundle", LogLevel::Info, "Load Bundle ", path);
    if (!path.empty() && path.front() == '/' && mModule.Open(path))
        CLOG("process", LogLevel::Notice, "Loaded.");
    else
        CLOG("process", LogLevel::Notice, "Library not found - Path = ", path,
             mModule.ErrorText().empty() ? "" : " (" + mModule.ErrorText() + ")");
    GetFactoryProc getFactory = nullptr;
    if (mModule.IsOpen())
    {
        // ModuleEntry is the entry point of a VST3 module on Linux and has to run before the
        // factory is asked for. A module without it is still tried.
        if (auto entry = reinterpret_cast<ModuleEntryProc>(mModule.FindSymbol("ModuleEntry")))
            entry(mModule.NativeHandle());
        getFactory = reinterpret_cast<GetFactoryProc>(mModule.FindSymbol("GetPluginFactory"));
    }
    mFactory = getFactory ? getFactory() : nullptr;
    if (!mFactory)
    {
        CLOG("bundle", LogLevel::Error, "CFakeHostVST3.cpp:", __LINE__, " [CFakeHostVST3::CFakeHostVST3] ",
             "Invalid Module ", path);
        return;
    }
    PFactoryInfo factoryInfo {};
    if (mFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        mVendor = factoryInfo.vendor;
    const int32 count = mFactory->countClasses();
    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo info {};
        if (mFactory->getClassInfo(i, &info) != kResultOk)
            continue;
        // The id is copied before the category test, so the first audio effect class ends the loop
        // with its id in place. With a controller class first and two audio effect classes after
        // it, the second class is taken; with no audio effect class the last readable one remains.
        std::memcpy(mClassId, info.cid, sizeof mClassId);
        mHasClass = true;
        if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
            break;
    }
    IPluginFactory2* factory2 = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) != kResultOk || !factory2)
        CLOG(kCat, LogLevel::Info, "VST3 cast to IPluginFactory2 failed...");
    else if (mHasClass)
    {
        // PClassInfo carries no version, so the class chosen above is found again by its 16-byte
        // id in the extended list.
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo2 info {};
            if (factory2->getClassInfo2(i, &info) == kResultOk && std::memcmp(info.cid, mClassId, 16) == 0)
                mVersion = info.version;
        }
        factory2->release();
    }
}

CFakeHostVST3::~CFakeHostVST3()
{
    CLOG(kCat, LogLevel::Info, "CFakeHostVST3.cpp:", __LINE__, " [CFakeHostVST3::~CFakeHostVST3] ");
    // The order is binding: view, controller and factory are objects whose code lies in the
    // module, so they have to go before ModuleExit runs and the library is closed.
    CloseGUI();
    mLoader.reset();
    if (mFactory)
        mFactory->release();
    if (mModule.IsOpen())
    {
        if (auto exitProc = reinterpret_cast<ModuleExitProc>(mModule.FindSymbol("ModuleExit")))
            exitProc();
        mModule.Close();
    }
}

void CFakeHostVST3::Init()
{
    if (!mFactory || !mHasClass)
        return;
    Shielded("CFakeHostVST3::Init", [this] {
        Vst::IComponent* component = nullptr;
        const bool created = mFactory->createInstance(mClassId, Vst::IComponent::iid,
                                                      reinterpret_cast<void**>(&component)) == kResultOk &&
                             component != nullptr;
        CheckAssertion(created, "mVst3Loader!=0", "bundle", __FILE__, __LINE__,
                       "The plug-in's audio class could not be created");
        // After a failed creation mLoader stays empty, and the later calls take their no-loader
        // paths.
        if (!created)
            return;
        mLoader = std::make_unique<fennick::vst3::CVST3Loader>(mDataModel, component, mFactory);
        IndexParametersById();
    });
}

// Builds the reverse of the controller's list: mPositionById[id] is the position, or -1 where no
// parameter has that id. A list with the ids 2, 0, 1 gives {1, 2, 0}. The table is as long as the
// list, so an id at or above the count gets no slot, and of two parameters with the same id the
// later one wins.
void CFakeHostVST3::IndexParametersById()
{
    mPositionById.clear();
    if (!mLoader || !mLoader->Controller())
        return;
    Vst::IEditController* controller = mLoader->Controller();
    const int32 count = controller->getParameterCount();
    mPositionById.assign(static_cast<size_t>(std::max<int32>(count, 0)), -1);
    for (int32 position = 0; position < count; ++position)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo(position, info) != kResultOk)
            continue;
        if (info.id < mPositionById.size())
            mPositionById[info.id] = position;
    }
}

// Falls back to the id itself when the table has no entry. That position may hold a different
// parameter, which is why GetParameterInfo compares the id it gets back with the one it asked for.
int32_t CFakeHostVST3::ListPositionOf(int32_t id) const
{
    if (id >= 0 && static_cast<size_t>(id) < mPositionById.size() && mPositionById[static_cast<size_t>(id)] >= 0)
        return mPositionById[static_cast<size_t>(id)];
    return id;
}

void CFakeHostVST3::Setup()
{
    if (!mLoader)
        return;
    mLoader->SetupProcessing(HostSampleRate("CFakeHostVST3.cpp:" + std::to_string(__LINE__)), mOffline);
}

// Drops the editor and the loader but keeps module, factory and class id, so Init can build a new
// loader afterwards. The editor goes first because it came from the loader's controller.
void CFakeHostVST3::Quit()
{
    CLOG(kCat, LogLevel::Info, "CFakeHostVST3.cpp:", __LINE__, " [CFakeHostVST3::Quit] ");
    CloseGUI();
    mLoader.reset();
    mPositionById.clear();
}

std::string CFakeHostVST3::GetVendorName()
{
    return mVendor;
}

std::string CFakeHostVST3::GetVersionString()
{
    return mVersion;
}

int32_t CFakeHostVST3::GetParameterCount()
{
    return mLoader && mLoader->Controller() ? mLoader->Controller()->getParameterCount() : -1;
}

// index is a parameter id and is translated to a list position first. The outputs are filled
// before the final test, so they can be set even when the result is false, as for a read-only or
// hidden parameter or an id mismatch.
bool CFakeHostVST3::GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable)
{
    if (!mLoader || !mLoader->Controller())
        return false;
    return Shielded("CFakeHostVST3::GetParameterInfo", false, [&] {
        Vst::ParameterInfo info {};
        if (mLoader->Controller()->getParameterInfo(ListPositionOf(index), info) != kResultOk)
            return false;
        outValue = static_cast<float>(mLoader->Controller()->getParamNormalized(info.id));
        outName = Narrow(info.title);
        outAutomatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        const bool matches = static_cast<int32_t>(info.id) == index;
        CheckAssertion(matches, "inParamIndex == (int)info.id", kCat, __FILE__, __LINE__,
                       "Bad access to parameters info\n[LOG] ## inParamIndex = ", index,
                       "\n[LOG] ## info.id = ", info.id, "\n[LOG] ## outName = ", outName);
        return matches && (info.flags & (kFlagReadOnly | kFlagHidden)) == 0;
    });
}

void CFakeHostVST3::Process(Fennick_AlgorithmContext* context)
{
    if (mLoader)
        mLoader->Process(context);
}

// The mode reaches the loader only through SetupProcessing, so a change runs Setup again. Before
// Init only the flag is stored, and the first Setup after Init passes it on.
void CFakeHostVST3::SetOfflineMode(bool offline)
{
    mOffline = offline;
    Setup();
}

void CFakeHostVST3::AddInputChangeForProcessing(int32_t id, double value)
{
    // A negative id must not reach the cast: -1 would become 4294967295.
    if (mLoader && id >= 0)
        mLoader->QueueInputChange(static_cast<uint32_t>(id), value);
}

void CFakeHostVST3::SetParameterNormalized(int32_t id, double value)
{
    if (mLoader && mLoader->Controller() && id >= 0)
        mLoader->Controller()->setParamNormalized(static_cast<Vst::ParamID>(id), value);
}

int32_t CFakeHostVST3::TimerWakeup()
{
    if (mFrame)
        mFrame->Service();
    if (!mLoader)
        return 0;
    mLoader->ForwardMidiEcho();
    const auto now = mClock();
    // With the last run at 0 ms and ticks every 30 ms, OnTimer runs at 60 and 120 ms: the tick at
    // 30 is too early, and the one at 90 comes only 30 ms after the last run.
    if (now - mLastLoaderTimer >= std::chrono::milliseconds(50))
    {
        mLastLoaderTimer = now;
        mLoader->OnTimer();
    }
    return 0;
}

void CFakeHostVST3::CreateGUI(AAX_IViewContainer* container)
{
    mViewContainer = container;
    const char* platformType = nullptr;
    switch (const int32_t type = container ? container->GetType() : 0)
    {
    case 3: // the platform's native window
        platformType = kPlatformTypeX11EmbedWindowID;
        CLOG("gui", LogLevel::Debug, "CFakeHostVST3::CreateGUI: native window view container");
        break;
    case 1:
        platformType = kPlatformTypeNSView;
        CLOG("gui", LogLevel::Debug, "CFakeHostVST3::CreateGUI: NSView view container");
        break;
    case 2:
        platformType = kPlatformTypeHIView;
        CLOG("gui", LogLevel::Debug, "CFakeHostVST3::CreateGUI: HIView view container");
        CLOG(kCat, LogLevel::Error, "CFakeHostVST3::CreateGUI: HIView is not supported");
        break;
    case 0: CLOG("gui", LogLevel::Error, "CFakeHostVST3::CreateGUI: the view container has no type"); break;
    default: CLOG(kCat, LogLevel::Error, "CFakeHostVST3::CreateGUI: unknown view container type ", type); break;
    }
    if (!mView && mLoader && mLoader->Controller())
        mView = mLoader->Controller()->createView(Vst::ViewType::kEditor);
    void* parent = container ? container->GetPtr() : nullptr;
    if (!mView || !parent)
    {
        CLOG("gui", LogLevel::Error, "Standard View not created by Controller");
        return;
    }
    // The frame first: on Linux the editor takes its run loop from the frame when it is attached.
    if (!mFrame)
        mFrame = new fennick::vst3::CPlugFrame(container, mClock);
    mView->setFrame(mFrame);
    if (mView->attached(parent, platformType) != kResultOk)
        CLOG("gui", LogLevel::Error, "The plug-in's editor refused its parent window");
    // Only an editor that also implements AAXHostNotifier gets the pointer back to this host,
    // typed as IAAXHost, whose NotifyParameterMouseEvent passes clicks on to the container. For
    // other editors the cast gives null.
    if (auto* notifier = dynamic_cast<AAXHostNotifier*>(mView))
        notifier->mAAXHost = this;
}

// Without a view, or when it gives no size, the outputs keep the caller's values.
void CFakeHostVST3::GetViewSize(float& outWidth, float& outHeight)
{
    ViewRect rect {};
    if (mView && mView->getSize(&rect) == kResultOk)
    {
        outWidth = static_cast<float>(rect.right - rect.left);
        outHeight = static_cast<float>(rect.bottom - rect.top);
    }
}

void CFakeHostVST3::CloseGUI()
{
    // View and frame are forgotten whatever the plug-in or the release check does.
    Shielded("CFakeHostVST3::CloseGUI", [this] {
        if (mView)
        {
            // The view is told to let go of the frame and its parent window before either
            // reference is dropped, so it is not left with a pointer to a deleted frame.
            mView->setFrame(nullptr);
            mView->removed();
            if (mFrame)
                mFrame->release();
            const uint32 ret = mView->release();
            CheckAssertion(ret == 0, "ret == 0", kCat, __FILE__, __LINE__, " mView not released");
        }
        else if (mFrame)
            mFrame->release();
    });
    mView = nullptr;
    mFrame = nullptr;
}

void CFakeHostVST3::NotifyParameterMouseEvent(int32_t parameterId, int32_t kind)
{
    if (!mViewContainer)
        return;
    uint32_t modifiers = 0;
    mViewContainer->GetModifiers(&modifiers);
    const std::string id = std::to_string(parameterId);
    switch (kind)
    {
    case kMouseDown: mViewContainer->HandleParameterMouseDown(id.c_str(), modifiers); break;
    case kMouseUp: mViewContainer->HandleParameterMouseUp(id.c_str(), modifiers); break;
    case kMouseDrag: mViewContainer->HandleParameterMouseDrag(id.c_str(), modifiers); break;
    default: break;
    }
}

// Serves a read in two steps: a call with null data returns the needed size, the next one fills
// the buffer. If the size query read 1000 state bytes, the copy writes these same 1000, even if
// the plug-in would now give 1200. A copy without a preceding query reads the state afresh.
bool CFakeHostVST3::GetState(int32_t* ioSize, void* data)
{
    if (!ioSize)
        return false;
    if (!mLoader || !mLoader->Controller())
    {
        // An empty state: a given chunk gets the zero length, so that a later restore reads it as empty.
        if (!data)
        {
            *ioSize = fennick::kHostedStateOverhead;
            return true;
        }
        return fennick::WriteHostedState(data, *ioSize, nullptr, 0, ioSize);
    }
    CLOG(kCat, LogLevel::Debug, "GetState ", "\n[LOG] ## outpData = ", data);
    std::vector<unsigned char> bytes;
    if (data && mSizedState)
        bytes = std::move(*mSizedState);
    else
    {
        MemoryStream stream;
        if (mLoader->Controller()->getState(&stream) != kResultOk)
            CLOG(kCat, LogLevel::Error, "The plug-in did not write its state");
        const auto* first = reinterpret_cast<const unsigned char*>(stream.getData());
        bytes.assign(first, first + stream.getSize());
    }
    // A moved-from optional still counts as filled, so it is emptied explicitly. This also drops
    // the bytes of an earlier query that no copy followed.
    mSizedState.reset();
    CLOG(kCat, LogLevel::Debug, "GetState ", "\n[LOG] ## controller_size = ", bytes.size());
    if (!data)
    {
        // When HostedStateSize gives no value, the query reports 0 and fails, and nothing is kept
        // for a copy.
        const auto size = fennick::HostedStateSize(bytes.size());
        *ioSize = size ? *size : 0;
        if (size)
            mSizedState = std::move(bytes);
        return size.has_value();
    }
    return fennick::WriteHostedState(data, *ioSize, bytes.data(), static_cast<uint32_t>(bytes.size()), ioSize);
}

bool CFakeHostVST3::SetState(int32_t size, const void* data)
{
    CLOG(kCat, LogLevel::Debug, "SetState ", "\n[LOG] ## inSize = ", size, "\n[LOG] ## inpData = ", data);
    // A chunk whose length can't be read fails before the plug-in sees it, while a readable one
    // with no controller to take it is accepted and ignored.
    const auto length = fennick::ReadHostedStateLength(size, data);
    if (!length)
        return false;
    if (!mLoader || !mLoader->Controller())
        return true;
    mLoader->MarkStateRestored();
    // The plug-in's bytes start behind the 4-byte length. The const_cast is needed because
    // MemoryStream takes a non-const pointer.
    MemoryStream stream(const_cast<char*>(static_cast<const char*>(data) + sizeof(uint32_t)), *length);
    if (mLoader->Controller()->setState(&stream) != kResultOk)
        CLOG(kCat, LogLevel::Error, "The plug-in refused its state of ", *length, " bytes");
    CLOG(kCat, LogLevel::Debug, "SetState ", "\n[LOG] ## controller_size = ", *length);
    return true;
}

int32_t CFakeHostVST3::GetChannelLayout()
{
    return mLoader ? mLoader->ChannelLayout() : 1;
}

int32_t CFakeHostVST3::GetBypassParameterID()
{
    return mLoader ? mLoader->BypassID() : -1;
}

// Returns a reference, so the case without a loader needs a member to refer to; a temporary would
// dangle.
const std::string& CFakeHostVST3::GetBypassParameterIDText()
{
    return mLoader ? mLoader->BypassIDText() : mEmptyID;
}

// Formats other than mono and stereo leave the buses as they are. The loader gets true for stereo
// and false for mono.
void CFakeHostVST3::ArrangeMonoInput(int32_t outputStemFormat)
{
    if (outputStemFormat != AAX_StemFormat::Mono && outputStemFormat != AAX_StemFormat::Stereo)
        return;
    if (mLoader)
        mLoader->ArrangeMonoInput(outputStemFormat == AAX_StemFormat::Stereo);
}
