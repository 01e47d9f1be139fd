/*
 * Presents a VST3 component, its edit controller and its audio processor to a VST2 host as one
 * AudioEffectX effect. The static create gathers the three interfaces from the factory, hands the
 * class details to the new wrapper and then runs init, which publishes counts, latency and an
 * editor; an effect that fails on the way is never returned. After that, host calls are translated
 * here or forwarded to BaseWrapper, whose changes come back through the On... hooks and
 * SendOutputEvents. Vst2EditorWrapper does the same for the window: it is the frame of the VST3
 * view and passes resize requests to the host through the wrapper.
 */
#include "wrapperlib/src/VST3/Vst2Wrapper.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Steinberg::Vst
{
using namespace Vst2Abi;

namespace
{
constexpr const char* kNksHostCanDo = "NIMKPIVendorSpecificCallbacks";
// Request mask for GetHostTimeInfo. The host marks in the flags of the returned record which of
// the requested fields it really filled in, so asking for a field does not make it valid.
constexpr VstInt32 kAllTimeInfo = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                  kVstCyclePosValid | kVstTimeSigValid | kVstSmpteValid | kVstClockValid;

// Copies at most maxChars bytes of UTF-8 text, never splitting a character, and ends it with a zero.
void CopyText(char* dst, const std::string& text, size_t maxChars)
{
    if (dst == nullptr)
        return;
    size_t n = std::min(text.size(), maxChars);
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // lies inside a character, so the cut moves back to that character's lead byte. With "abé" (4
    // bytes) and maxChars 3, text[3] is a continuation byte, n drops to 2, and the result is "ab".
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(dst, text.data(), n);
    // The terminator comes on top of maxChars, so dst needs room for maxChars + 1 bytes. This is
    // why callers that fill fixed arrays inside a record pass the array length minus one.
    dst[n] = 0;
}

bool ContainsNoCase(const std::string& text, const char* part)
{
    return juce::String(text).containsIgnoreCase(juce::String(part));
}

// Sub-category list "A|B|C" contains the entry exactly.
bool HasSubCategory(const std::string& subCategories, const char* name)
{
    // Whole entries are compared, with case, so a name that is merely part of a longer entry does
    // not match. An empty list yields no match.
    juce::StringArray parts;
    parts.addTokens(juce::String(subCategories), "|", "");
    return parts.contains(juce::String(name));
}

// Packs up to four dotted numbers into one integer, one byte each, with the first in the top byte.
// "1.2.3" gives 0x01020300, or 16909056. Missing parts and parts without leading digits count as
// 0, and parts after the fourth are ignored.
VstInt32 ParseVersion(const std::string& text)
{
    uint32 parts[4] = {0, 0, 0, 0};
    juce::StringArray tokens;
    tokens.addTokens(juce::String(text), ".", "");
    for (int i = 0; i < 4 && i < tokens.size(); ++i)
        parts[i] = static_cast<uint32>(tokens[i].trim().getLargeIntValue() & 0xFFFFFFFF);
    // Each part is cut to its low 8 bits so that it cannot spill into its neighbour; for the first
    // part the 32-bit shift does this. A second part of 300 is therefore stored as 44.
    const uint32 version = (parts[0] << 24) + ((parts[1] & 0xFF) << 16) + ((parts[2] & 0xFF) << 8) + (parts[3] & 0xFF);
    return static_cast<VstInt32>(version);
}

struct ArrangementEntry
{
    VstInt32 vst2;
    SpeakerArrangement vst3;
};
// The one table for both directions of translation. Layouts that are not listed are refused by
// ToVst3Arrangement and reported as user defined by ToVst2Arrangement, so a new layout needs just
// one new row.
constexpr ArrangementEntry kArrangements[] = {
    {kSpeakerArrEmpty, SpeakerArr::kEmpty},   {kSpeakerArrMono, SpeakerArr::kMono},
    {kSpeakerArrStereo, SpeakerArr::kStereo}, {kSpeakerArr50, SpeakerArr::k50},
    {kSpeakerArr51, SpeakerArr::k51},
};

bool ToVst3Arrangement(VstInt32 type, SpeakerArrangement& out)
{
    for (const ArrangementEntry& e : kArrangements)
        if (e.vst2 == type)
        {
            // out is written only on a match; on failure the caller's value stays as it was.
            out = e.vst3;
            return true;
        }
    return false;
}

VstInt32 ToVst2Arrangement(SpeakerArrangement arrangement)
{
    for (const ArrangementEntry& e : kArrangements)
        if (e.vst3 == arrangement)
            return e.vst2;
    // GetPinProperties relies on this fallback value to decide whether the pin may claim a known
    // speaker layout.
    return kSpeakerArrUserDefined;
}

// Converts host text to the 16-bit units that VST3 strings use. The result is a std::u16string, so
// its data() is zero-terminated and can be passed on as a TChar pointer.
std::u16string ToUtf16(const char* text)
{
    const juce::String s = juce::String::fromUTF8(text);
    std::u16string out;
    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        // Code points above 0xFFFF do not fit one unit and become a surrogate pair. For U+1F600
        // the remainder is 0xF600: its upper bits give 0xD83D and its low ten bits give 0xDE00.
        if (c >= 0x10000)
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
Vst2EditorWrapper::Vst2EditorWrapper(Vst2Wrapper& wrapper) : mWrapper(wrapper) {}

Vst2EditorWrapper::~Vst2EditorWrapper()
{
    // A view that is still attached must be told to leave the parent window and forget this frame
    // before the frame object disappears.
    close();
}

// ERect holds 16-bit coordinates while ViewRect holds 32-bit ones. Clamping keeps an oversized
// value at the limit, so 40000 becomes 32767 instead of wrapping to a negative number.
void Vst2EditorWrapper::StoreRect(const ViewRect& rect)
{
    auto clip = [](int32 v) { return static_cast<VstInt16>(std::clamp<int32>(v, -32768, 32767)); };
    mRect.top = clip(rect.top);
    mRect.left = clip(rect.left);
    mRect.bottom = clip(rect.bottom);
    mRect.right = clip(rect.right);
}

bool Vst2EditorWrapper::getRect(ERect** rect)
{
    if (rect == nullptr)
        return false;
    // A host may ask for the size before it opens the editor. In that case a temporary view is
    // created just to be measured; it is never attached or stored in mView, and the local pointer
    // releases it on return.
    IPtr<IPlugView> view = mView;
    if (!view)
    {
        IEditController* controller = mWrapper.GetController();
        if (controller == nullptr)
            return false;
        view = owned(controller->createView(ViewType::kEditor));
        if (!view)
            return false;
    }
    ViewRect size {};
    if (view->getSize(&size) != kResultOk)
        return false;
    StoreRect(size);
    *rect = &mRect;
    // The host receives a pointer to mRect, not a copy. It lives as long as this editor object,
    // and its contents change with the next StoreRect.
    return true;
}

bool Vst2EditorWrapper::open(void* parentWindow)
{
    // Opening twice keeps the existing view and reports success; the new parent window is then not
    // looked at.
    if (mView)
        return true;
    IEditController* controller = mWrapper.GetController();
    if (controller == nullptr || parentWindow == nullptr)
        return false;
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    if (!view || view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return false;
    // The frame is set before attaching so that the view already knows whom to ask for a resize.
    // It is taken back if attaching fails, because the view must not keep a pointer to a frame
    // that does not use it.
    view->setFrame(this);
    if (view->attached(parentWindow, kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->setFrame(nullptr);
        return false;
    }
    ViewRect size {};
    if (view->getSize(&size) == kResultOk)
        StoreRect(size);
    // mView is set only after attaching has succeeded, so a non-null mView means an attached view.
    // It also means that a resizeView call made from within attached() is answered with
    // kInvalidArgument.
    mView = view;
    return true;
}

void Vst2EditorWrapper::close()
{
    if (!mView)
        return;
    // The local reference keeps the view alive through the two calls below. Clearing mView first
    // makes a nested close() return at once and makes resizeView refuse requests that the view
    // sends while it is being removed.
    IPtr<IPlugView> view = mView;
    mView = nullptr;
    view->removed();
    view->setFrame(nullptr);
}

bool Vst2EditorWrapper::onWheel(float distance)
{
    return mView && mView->onWheel(distance) == kResultTrue;
}

tresult PLUGIN_API Vst2EditorWrapper::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Only the view that is currently open may resize the window; late or foreign requests are
    // turned down.
    if (view == nullptr || newSize == nullptr || view != mView.get())
        return kInvalidArgument;
    // The host window is asked to change first and the view is told its new size second. The new
    // rectangle is stored whatever onSize returns, so getRect's record follows the request; the
    // caller still gets the view's own result.
    mWrapper.sizeWindow(newSize->getWidth(), newSize->getHeight());
    const tresult result = view->onSize(newSize);
    StoreRect(*newSize);
    return result;
}

tresult PLUGIN_API Vst2EditorWrapper::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // No reference is added for the caller. The editor's lifetime is governed by the unique_ptr
    // given to setEditor, not by reference counting.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
    {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------------------------------------
AudioEffectX* Vst2Wrapper::create(IPluginFactory* factory, const TUID vst3ComponentID, VstInt32 vst2ID,
                                  audioMasterCallback audioMaster)
{
    if (factory == nullptr || vst3ComponentID == nullptr)
        return nullptr;

    SVST3Config config;
    config.factory = factory;
    std::memcpy(config.classId, vst3ComponentID, sizeof(TUID));

    IComponent* component = nullptr;
    if (factory->createInstance(vst3ComponentID, IComponent::iid, reinterpret_cast<void**>(&component)) != kResultOk ||
        component == nullptr)
    {
        LogError("internal", "[VST2 wrapper] could not create the plug-in component");
        return nullptr;
    }
    // createInstance and queryInterface hand over a reference that already belongs to the caller.
    // owned() takes it over without adding another, so each early return below releases it through
    // config.
    config.component = owned(component);

    // A plug-in may implement component and controller in one object, which the query finds.
    // Otherwise the component names a separate controller class, and the factory creates that one.
    IEditController* controller = nullptr;
    if (component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)) != kResultOk ||
        controller == nullptr)
    {
        controller = nullptr;
        TUID controllerId {};
        if (component->getControllerClassId(controllerId) == kResultOk)
            if (factory->createInstance(controllerId, IEditController::iid, reinterpret_cast<void**>(&controller)) !=
                kResultOk)
                controller = nullptr;
    }
    if (controller == nullptr)
    {
        LogError("internal", "[VST2 wrapper] the plug-in has no edit controller");
        return nullptr;
    }
    config.controller = owned(controller);

    IAudioProcessor* processor = nullptr;
    if (component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk ||
        processor == nullptr)
    {
        LogError("internal", "[VST2 wrapper] the plug-in has no audio processor");
        return nullptr;
    }
    config.processor = owned(processor);

    auto* wrapper = new Vst2Wrapper(config, audioMaster, vst2ID);

    // The factory's vendor is the default. A vendor stored with the class itself replaces it
    // further down, but only if it is not empty.
    std::string vendor;
    PFactoryInfo factoryInfo {};
    // The info records hold fixed-size character arrays. strnlen bounds the read to the array even
    // if the text fills it without a terminating zero.
    if (factory->getFactoryInfo(&factoryInfo) == kResultOk)
        vendor.assign(factoryInfo.vendor, strnlen(factoryInfo.vendor, PFactoryInfo::kNameSize));
    std::string name;
    std::string subCategories;
    std::string version;
    IPtr<IPluginFactory2> factory2;
    {
        IPluginFactory2* f2 = nullptr;
        if (factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2)) == kResultOk && f2)
            factory2 = owned(f2);
    }
    const int32 classes = factory->countClasses();
    for (int32 i = 0; i < classes; ++i)
    {
        // With the newer factory interface only getClassInfo2 is consulted, as it also supplies
        // sub-categories, vendor and version. Through the older interface just the name is found,
        // so the category becomes unknown and the version 0.
        if (factory2)
        {
            PClassInfo2 info {};
            if (factory2->getClassInfo2(i, &info) != kResultOk || !FUnknownPrivate::iidEqual(info.cid, vst3ComponentID))
                continue;
            name.assign(info.name, strnlen(info.name, PClassInfo::kNameSize));
            subCategories.assign(info.subCategories, strnlen(info.subCategories, PClassInfo2::kSubCategoriesSize));
            if (info.vendor[0] != 0)
                vendor.assign(info.vendor, strnlen(info.vendor, PClassInfo2::kVendorSize));
            version.assign(info.version, strnlen(info.version, PClassInfo2::kVersionSize));
            break;
        }
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) == kResultOk && FUnknownPrivate::iidEqual(info.cid, vst3ComponentID))
        {
            name.assign(info.name, strnlen(info.name, PClassInfo::kNameSize));
            break;
        }
    }
    // Must come before init(), which reads the sub-categories to decide whether the effect is a
    // synth.
    wrapper->SetClassInfo(name, vendor, subCategories, version);

    bool ok = false;
    // An exception thrown during initialisation must not travel into the host, so it counts as an
    // ordinary failure and the wrapper is deleted below.
    try
    {
        ok = wrapper->init();
    }
    catch (...)
    {
        ok = false;
    }
    if (!ok)
    {
        LogError("internal", "[VST2 wrapper] the plug-in failed to initialise");
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

// Parameter, program and channel counts start at zero here. init() fills in the real numbers once
// BaseWrapper::init has succeeded.
Vst2Wrapper::Vst2Wrapper(SVST3Config& config, audioMasterCallback audioMaster, VstInt32 vst2ID)
    : BaseWrapper(config), AudioEffectX(audioMaster, 0, 0)
{
    setUniqueID(vst2ID);
    canProcessReplacing(true);
    programsAreChunks(true);
    setNumInputs(0);
    setNumOutputs(0);
    std::memcpy(mClassId, config.classId, sizeof(TUID));
    mHasClassId = true;
}

Vst2Wrapper::~Vst2Wrapper()
{
    // Teardown runs while this object is still complete, since base class destructors follow this
    // body. The editor holds a reference to the wrapper and closes its view when destroyed, so it
    // goes first; afterwards the notifier is made to drop its pointers to this effect and the host
    // callback.
    DetachFromController();
    setEditor(nullptr);
    if (mNksNotifier != nullptr)
        mNksNotifier->SetVst2Channel(nullptr, nullptr);
}

void Vst2Wrapper::SetClassInfo(const std::string& name, const std::string& vendor, const std::string& subCategories,
                               const std::string& version)
{
    mEffectName = name;
    mVendor = vendor;
    mSubCategories = subCategories;
    mVendorVersion = ParseVersion(version);
    setVersion(mVendorVersion);
}

// Copies the 16-byte class id into id. On false, id is left untouched.
bool Vst2Wrapper::GetClassId(TUID id) const
{
    if (!mHasClassId)
        return false;
    std::memcpy(id, mClassId, sizeof(TUID));
    return true;
}

// Second stage of construction, called once by create. The synth flag is set before the base
// initialisation; the figures published to the host are read after it. On false the wrapper must
// not be used, and create deletes it.
bool Vst2Wrapper::init()
{
    isSynth(HasSubCategory(mSubCategories, "Instrument"));
    if (!BaseWrapper::init())
        return false;

    // The notifier is optional: it is present only if the controller offers this interface. Later
    // code therefore tests mNksNotifier for null before each use.
    if (FUnknownPtr<WrapperLib::INKSHostNotifierOwner> owner(mController); owner)
    {
        mNksNotifier = owner->GetNKSHostNotifier();
        if (mNksNotifier != nullptr)
            mNksNotifier->SetVst2Channel(getAeffect(), GetHostCallback());
    }
    setNumParams(GetParameterCount());
    // The host is told of at least one program, even if the plug-in has none.
    setNumPrograms(std::max(ProgramCount(), 1));
    UpdateChannelCounts();
    setInitialDelay(static_cast<VstInt32>(mProcessor->getLatencySamples()));

    // For a host that claims this capability, a view is created once as a test and released again,
    // and the editor is offered only if that worked. For other hosts the editor is set without a
    // test, and a missing view shows up later when getRect or open returns false.
    if (canHostDo(kNksHostCanDo))
    {
        IPtr<IPlugView> view = owned(mController->createView(ViewType::kEditor));
        if (view)
            setEditor(std::make_unique<Vst2EditorWrapper>(*this));
    }
    else
        setEditor(std::make_unique<Vst2EditorWrapper>(*this));

    char product[256] = {};
    if (getHostProductString(product))
    {
        // Guarantees a terminator even if the host filled the whole buffer.
        product[sizeof(product) - 1] = 0;
        mHostProduct = product;
    }

    // Event buffers are allocated once here so that SendOutputEvents can reuse them for each block
    // without allocating. Without an event output the storage stays empty, which is what
    // SendOutputEvents tests to return early.
    if (HasEventBus(kOutput))
    {
        mOutMidi.assign(kMaxOutputEvents, VstMidiEvent {});
        mOutSysex.assign(kMaxOutputEvents, VstMidiSysexEvent {});
        // The record's two event slots plus the rest.
        const size_t words = sizeof(VstEvents) / sizeof(VstIntPtr) + kMaxOutputEvents;
        // VstEvents is declared with two pointers at its end but used as a longer list, so it
        // lives in a block of pointer-sized words. This keeps it aligned and leaves room for
        // kMaxOutputEvents slots.
        mOutEventsStorage.assign(words, 0);
    }
    return true;
}

tresult PLUGIN_API Vst2Wrapper::queryInterface(const TUID iid, void** obj)
{
    if (obj != nullptr && FUnknownPrivate::iidEqual(iid, IVst3ToVst2Wrapper::iid))
    {
        *obj = static_cast<IVst3ToVst2Wrapper*>(this);
        // Unlike the editor's version, this object is reference counted towards the caller, so a
        // reference is added here for the interface that is handed out.
        addRef();
        return kResultOk;
    }
    return BaseWrapper::queryInterface(iid, obj);
}

void Vst2Wrapper::UpdateChannelCounts()
{
    // Only channels of active buses count, which matches how GetPinProperties numbers the pins.
    // Call this after each change of bus activation or arrangement, before telling the host.
    setNumInputs(ActiveChannelCount(kInput));
    setNumOutputs(ActiveChannelCount(kOutput));
}

bool Vst2Wrapper::IsNksHost() const
{
    return mNksNotifier != nullptr && mNksNotifier->IsNksHost();
}

// Processing -----------------------------------------------------------------------------------------------
void Vst2Wrapper::suspend()
{
    _suspend();
}

void Vst2Wrapper::resume()
{
    // The request for events goes out on each resume, before processing is switched on. Effects
    // that are not synths ask only if the host says it can deliver MIDI.
    if (IsSynth() || canHostDo("receiveVstMidiEvent"))
        wantEvents();
    _resume();
}

VstInt32 Vst2Wrapper::startProcess()
{
    _startProcess();
    return 0;
}

VstInt32 Vst2Wrapper::stopProcess()
{
    _stopProcess();
    return 0;
}

void Vst2Wrapper::setSampleRate(float sampleRate)
{
    _setSampleRate(sampleRate);
}

void Vst2Wrapper::setBlockSize(VstInt32 blockSize)
{
    _setBlockSize(blockSize);
}

void Vst2Wrapper::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    _processReplacing(inputs, outputs, sampleFrames);
}

void Vst2Wrapper::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    _processReplacing(inputs, outputs, sampleFrames);
}

VstInt32 Vst2Wrapper::processEvents(VstEvents* events)
{
    return _processEvents(events);
}

bool Vst2Wrapper::setProcessPrecision(VstInt32 precision)
{
    if (precision != kVstProcessPrecision32 && precision != kVstProcessPrecision64)
        return false;
    // Unknown precision codes have been refused above, so anything that is not 64-bit here is
    // 32-bit.
    return _setProcessPrecision(precision == kVstProcessPrecision64 ? kSample64 : kSample32);
}

VstInt32 Vst2Wrapper::getTailSize()
{
    return static_cast<VstInt32>(mProcessor->getTailSamples());
}

// Parameters -----------------------------------------------------------------------------------------------
void Vst2Wrapper::setParameter(VstInt32 index, float value)
{
    _setParameter(index, value);
}

float Vst2Wrapper::getParameter(VstInt32 index)
{
    return _getParameter(index);
}

void Vst2Wrapper::getParameterName(VstInt32 index, char* text)
{
    ParamID id = 0;
    ParameterInfo info {};
    if (!GetParameterInfo(index, id, info))
        return;
    // Chooses the most informative name that fits into 32 bytes of UTF-8: unit path plus title,
    // then the title alone, then the short title, cut if necessary. For an unknown index the
    // function has already returned, leaving the host's buffer as it was.
    const std::string title = ToUtf8(info.title);
    std::string path;
    if (mUnitInfo && info.unitId != kRootUnitId)
    {
        // Unit names from the outermost unit below the root down to the parameter's unit.
        UnitID unitId = info.unitId;
        const int32 units = mUnitInfo->getUnitCount();
        // Climbs from the parameter's unit towards the root and puts each name in front. For a
        // unit "Osc" inside "Synth" the path grows from "Osc." to "Synth.Osc.", and a title "Tune"
        // ends up as "Synth.Osc.Tune". The limit of 16 levels ends the climb even if units name
        // each other as parents.
        for (int32 depth = 0; depth < 16 && unitId != kRootUnitId && unitId != kNoParentUnitId; ++depth)
        {
            bool found = false;
            for (int32 i = 0; i < units; ++i)
            {
                UnitInfo unit {};
                if (mUnitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == unitId)
                {
                    path = ToUtf8(unit.name) + "." + path;
                    unitId = unit.parentUnitId;
                    found = true;
                    break;
                }
            }
            // A parent id that no unit carries ends the search; the part of the path found so far
            // is still used.
            if (!found)
                break;
        }
    }
    constexpr size_t kMax = 32;
    if (!path.empty() && path.size() + title.size() <= kMax)
        CopyText(text, path + title, kMax);
    else if (title.size() <= kMax)
        CopyText(text, title, kMax);
    else
        CopyText(text, ToUtf8(info.shortTitle), kMax);
}

void Vst2Wrapper::getParameterLabel(VstInt32 index, char* label)
{
    ParameterInfo info {};
    ParamID id = 0;
    if (!GetParameterInfo(index, id, info))
        return;
    std::string units = ToUtf8(info.units);
    // Any unit text containing "semitone", such as "Semitones", is shortened to "semi", but only
    // for an NKS host.
    if (ContainsNoCase(units, "semitone") && IsNksHost())
        units = "semi";
    CopyText(label, units, kVstMaxParamStrLen);
}

void Vst2Wrapper::getParameterDisplay(VstInt32 index, char* text)
{
    ParamID id = 0;
    if (!GetParameterId(index, id))
        return;
    // The controller formats the value passed in, so the text follows NewestValue(index) and not
    // whatever value the controller holds at that moment.
    String128 display {};
    if (mController->getParamStringByValue(id, NewestValue(index), display) != kResultOk)
        return;
    CopyText(text, ToUtf8(display), kVstMaxParamStrLen);
}

bool Vst2Wrapper::canParameterBeAutomated(VstInt32 index)
{
    ParameterInfo info {};
    ParamID id = 0;
    if (!GetParameterInfo(index, id, info))
        return false;
    return (info.flags & ParameterInfo::kCanAutomate) != 0;
}

bool Vst2Wrapper::string2parameter(VstInt32 index, char* text)
{
    ParamID id = 0;
    if (text == nullptr || !GetParameterId(index, id))
        return false;
    std::u16string wide = ToUtf16(text);
    ParamValue value = 0.0;
    if (mController->getParamValueByString(id, reinterpret_cast<TChar*>(wide.data()), value) == kResultOk)
        setParameterAutomated(index, static_cast<float>(value));
    return false;
}

bool Vst2Wrapper::getParameterProperties(VstInt32 index, VstParameterProperties* p)
{
    ParameterInfo info {};
    ParamID id = 0;
    if (p == nullptr || !GetParameterInfo(index, id, info))
        return false;
    std::memset(p, 0, sizeof(*p));
    CopyText(p->label, ToUtf8(info.title), kVstMaxLabelLen - 1);
    CopyText(p->shortLabel, ToUtf8(info.shortTitle), kVstMaxShortLabelLen - 1);
    // A step count of 0 means continuous and 1 means on/off. Larger counts give an integer range
    // that includes both ends: a step count of 3 becomes 0 to 3, which is four states.
    if (info.stepCount == 0)
        p->flags |= kVstParameterCanRamp;
    else if (info.stepCount == 1)
        p->flags |= kVstParameterIsSwitch;
    else
    {
        p->flags |= kVstParameterUsesIntegerMinMax;
        p->minInteger = 0;
        p->maxInteger = info.stepCount;
    }
    return true;
}

bool Vst2Wrapper::setBypass(bool onOff)
{
    // mBypassId holds kNoParamId when there is no bypass parameter; canDo("bypass") uses the same
    // test, so both answers agree.
    if (mBypassId == kNoParamId)
        return false;
    return QueueValue(mBypassId, onOff ? 1.0 : 0.0);
}

// Programs and chunks --------------------------------------------------------------------------------------
void Vst2Wrapper::setProgram(VstInt32 program)
{
    _setProgram(program);
}

void Vst2Wrapper::getProgramName(char* name)
{
    std::string text;
    GetProgramNameOf(mProgram, text);
    CopyText(name, text, kVstMaxProgNameLen);
}

bool Vst2Wrapper::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* name)
{
    std::string text;
    if (!GetProgramNameOf(index, text))
        return false;
    CopyText(name, text, kVstMaxProgNameLen);
    return true;
}

VstInt32 Vst2Wrapper::getChunk(void** data, bool /*isPreset*/)
{
    // The preset flag is ignored in both directions, so requests for a single program and for the
    // whole bank work on the same data. The constructor announced this chunk format with
    // programsAreChunks.
    return _getChunk(data);
}

VstInt32 Vst2Wrapper::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    return _setChunk(data, byteSize);
}

// Buses ----------------------------------------------------------------------------------------------------
bool Vst2Wrapper::GetPinProperties(BusDirection dir, VstInt32 index, VstPinProperties* p)
{
    if (p == nullptr || index < 0)
        return false;
    // Turns a flat pin number into a bus and a channel within it; first is the pin number at which
    // the current bus starts. With an active stereo bus followed by an active mono bus, pin 1 is
    // channel 2 of the first. Pin 2 lies beyond 0 + 2, so first becomes 2 and the mono bus
    // matches.
    int32 first = 0;
    for (int32 b = 0; b < AudioBusCount(dir); ++b)
    {
        const BusInfo* bus = AudioBus(dir, b);
        // Inactive buses take no host channels.
        if (bus == nullptr || !IsAudioBusActive(dir, b))
            continue;
        SpeakerArrangement arrangement = 0;
        mProcessor->getBusArrangement(dir, b, arrangement);
        if (index < first + bus->channelCount)
        {
            std::memset(p, 0, sizeof(*p));
            std::string label = ToUtf8(bus->name);
            // Pins of a bus with several channels are numbered from 1, so the second pin of a bus
            // "Main" is labelled "Main 2". A mono bus keeps its plain name.
            if (bus->channelCount > 1)
                label.append(1, ' ').append(std::to_string(index - first + 1));
            CopyText(p->label, label, kVstMaxLabelLen - 1);
            CopyText(p->shortLabel, label, kVstMaxShortLabelLen - 1);
            p->flags = kVstPinIsActive;
            // Only the left pin of a pair carries the stereo flag; it tells the host that the
            // following pin belongs to it.
            if (bus->channelCount == 2 && index == first)
                p->flags |= kVstPinIsStereo;
            p->arrangementType = ToVst2Arrangement(arrangement);
            if (p->arrangementType != kSpeakerArrUserDefined)
                p->flags |= kVstPinUseSpeaker;
            return true;
        }
        first += bus->channelCount;
    }
    return false;
}

bool Vst2Wrapper::getInputProperties(VstInt32 index, VstPinProperties* p)
{
    return index < ActiveChannelCount(kInput) && GetPinProperties(kInput, index, p);
}

bool Vst2Wrapper::getOutputProperties(VstInt32 index, VstPinProperties* p)
{
    return index < ActiveChannelCount(kOutput) && GetPinProperties(kOutput, index, p);
}

bool Vst2Wrapper::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    // Both directions are translated before anything is applied, so an unsupported type on one
    // side leaves the plug-in unchanged. A null pointer means that this side was not specified,
    // which the bool arguments pass on, because the value 0 alone would look like an empty
    // arrangement.
    SpeakerArrangement in = 0;
    SpeakerArrangement out = 0;
    if (input != nullptr && !ToVst3Arrangement(input->type, in))
        return false;
    if (output != nullptr && !ToVst3Arrangement(output->type, out))
        return false;
    if (!ApplySpeakerArrangements(in, input != nullptr, out, output != nullptr))
        return false;
    UpdateChannelCounts();
    return true;
}

bool Vst2Wrapper::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    // Describes the first bus of one direction. Without any bus the record says empty with zero
    // channels.
    auto fill = [this](BusDirection dir, VstSpeakerArrangement& record) {
        std::memset(&record, 0, sizeof(record));
        SpeakerArrangement arrangement = 0;
        if (AudioBusCount(dir) > 0)
            mProcessor->getBusArrangement(dir, 0, arrangement);
        record.type = AudioBusCount(dir) > 0 ? ToVst2Arrangement(arrangement) : kSpeakerArrEmpty;
        // The record has room for eight speakers, so larger arrangements are reported with eight
        // channels.
        record.numChannels = std::min(SpeakerArr::getChannelCount(arrangement), 8);
        for (int32 c = 0; c < record.numChannels; ++c)
            record.speakers[c].type = kSpeakerUndefined;
    };
    fill(kInput, mInputArrangement);
    fill(kOutput, mOutputArrangement);
    // The host gets pointers to members of this wrapper. They stay valid as long as it exists and
    // are overwritten by the next call.
    if (input != nullptr)
        *input = &mInputArrangement;
    if (output != nullptr)
        *output = &mOutputArrangement;
    return true;
}

// Identity -------------------------------------------------------------------------------------------------
bool Vst2Wrapper::getEffectName(char* name)
{
    CopyText(name, mEffectName, kVstMaxEffectNameLen);
    return !mEffectName.empty();
}

bool Vst2Wrapper::getVendorString(char* text)
{
    CopyText(text, mVendor, kVstMaxVendorStrLen);
    return !mVendor.empty();
}

bool Vst2Wrapper::getProductString(char* text)
{
    CopyText(text, mEffectName, kVstMaxProductStrLen);
    return !mEffectName.empty();
}

VstInt32 Vst2Wrapper::getPlugCategory()
{
    struct Entry
    {
        const char* name;
        VstInt32 category;
    };
    // The first row that matches wins, so specific names stand before general ones. "Fx|Delay" is
    // reported as a room effect because "Delay" is tested before "Fx"; moving "Fx" up would hide
    // the entries below it.
    static constexpr Entry kTable[] = {
        {"Analyzer", kPlugCategAnalysis},   {"Delay", kPlugCategRoomFx},        {"Reverb", kPlugCategRoomFx},
        {"Dynamics", kPlugCategMastering},  {"Mastering", kPlugCategMastering}, {"Restoration", kPlugCategRestoration},
        {"Generator", kPlugCategGenerator}, {"Spatial", kPlugCategSpacializer}, {"Fx", kPlugCategEffect},
        {"Instrument", kPlugCategSynth},
    };
    for (const Entry& e : kTable)
        if (HasSubCategory(mSubCategories, e.name))
            return e.category;
    return kPlugCategUnknown;
}

// Answers follow the VST2 convention: 1 is yes, -1 is no and 0 is don't know. The first query is
// matched with exact case, the others without regard to case.
VstInt32 Vst2Wrapper::canDo(char* text)
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "NKSCallbacks") == 0)
        return mNksNotifier != nullptr ? 1 : 0;
    const juce::String what(text);
    auto is = [&what](const char* name) { return what.equalsIgnoreCase(name); };
    if (is("sendVstEvents") || is("receiveVstEvents"))
        return -1;
    if (is("sendVstMidiEvent"))
        return HasEventBus(kOutput) ? 1 : -1;
    if (is("receiveVstMidiEvent"))
        return HasEventBus(kInput) ? 1 : -1;
    if (is("receiveVstTimeInfo"))
        return 1;
    if (is("offline"))
    {
        // While processing is running the question is left open; only when stopped does it look at
        // the current mode or ask through _canDoOffline.
        if (mProcessing)
            return 0;
        if (mSetup.processMode == kOffline)
            return 1;
        return _canDoOffline() ? 1 : -1;
    }
    // Yes requires that the plug-in assigns a unit to channel 0 of its first event input.
    // MidiProgramList follows the same route for each channel.
    if (is("midiProgramNames"))
    {
        UnitID unitId = kNoParentUnitId;
        const bool hasUnit = mUnitInfo && HasEventBus(kInput) &&
                             mUnitInfo->getUnitByBus(kEvent, kInput, 0, 0, unitId) == kResultOk &&
                             unitId != kNoParentUnitId;
        return hasUnit ? 1 : -1;
    }
    if (is("bypass"))
        return mBypassId != kNoParamId ? 1 : -1;
    return 0;
}

VstIntPtr Vst2Wrapper::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == FourCC('s', 't', 'C', 'A') || index == FourCC('s', 't', 'C', 'a'))
    {
        // Request for the VST3 class id, by which a host can match this effect to its VST3
        // counterpart. ptr must have room for 16 bytes.
        if (value == FourCC('F', 'U', 'I', 'D') && ptr != nullptr)
        {
            TUID id {};
            if (!GetClassId(id))
                return 0;
            std::memcpy(ptr, id, sizeof(TUID));
            return 1;
        }
        // Mouse wheel for the open editor, with the distance in opt. The answer 1 means an open
        // editor received it, even if the view made no use of it.
        if (value == FourCC('W', 'h', 'e', 'e'))
        {
            AEffEditor* editor = getEditor();
            if (editor != nullptr && editor->isOpen())
            {
                editor->onWheel(opt);
                return 1;
            }
            return 0;
        }
    }
    // Anything not answered above, including other values under the two codes, goes to the
    // notifier.
    if (mNksNotifier != nullptr)
        return mNksNotifier->HandleHostMessage(index, value, ptr);
    return 0;
}

// MIDI programs --------------------------------------------------------------------------------------------
bool Vst2Wrapper::MidiProgramList(VstInt32 channel, ProgramListID& listId, int32& count)
{
    // Finds the program list of a MIDI channel in three steps: the channel on the first event
    // input gives a unit, the unit gives a list id, and the list gives its length. The outputs are
    // meant for use only when the result is true, since listId may already be set when the last
    // step fails.
    listId = kNoProgramListId;
    count = 0;
    if (!mUnitInfo || !HasEventBus(kInput) || channel < 0 || channel > 15)
        return false;
    UnitID unitId = kNoParentUnitId;
    if (mUnitInfo->getUnitByBus(kEvent, kInput, 0, channel, unitId) != kResultOk)
        return false;
    const int32 units = mUnitInfo->getUnitCount();
    for (int32 i = 0; i < units; ++i)
    {
        UnitInfo unit {};
        if (mUnitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == unitId)
        {
            listId = unit.programListId;
            break;
        }
    }
    if (listId == kNoProgramListId)
        return false;
    const int32 lists = mUnitInfo->getProgramListCount();
    for (int32 i = 0; i < lists; ++i)
    {
        ProgramListInfo list {};
        if (mUnitInfo->getProgramListInfo(i, list) == kResultOk && list.id == listId)
        {
            // A negative count is raised to 0, because ProgramCategories uses it as a vector size.
            count = std::max(list.programCount, 0);
            return true;
        }
    }
    return false;
}

namespace
{
// The distinct "MusicalInstrument" attributes of a program list, in order of first use, and each
// program's category index.
void ProgramCategories(IUnitInfo& unitInfo, ProgramListID listId, int32 count, std::vector<std::string>& names,
                       std::vector<int32>* programCategory)
{
    names.clear();
    // Programs without the attribute keep -1, meaning no category. For the attributes "Piano",
    // "Bass", "Piano" the names become {Piano, Bass} and the indices 0, 1, 0.
    if (programCategory)
        programCategory->assign(static_cast<size_t>(count), -1);
    for (int32 i = 0; i < count; ++i)
    {
        String128 value {};
        if (unitInfo.getProgramInfo(listId, i, "MusicalInstrument", value) != kResultOk)
            continue;
        const std::string name = juce::String(juce::CharPointer_UTF16(
                                                  reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(value)))
                                     .toStdString();
        if (name.empty())
            continue;
        // An insertion can move the vector's storage, so the iterator is replaced by the one
        // insert returns before the index is computed from it.
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            it = names.insert(names.end(), name);
        if (programCategory)
            (*programCategory)[static_cast<size_t>(i)] = static_cast<int32>(it - names.begin());
    }
}
} // namespace

VstInt32 Vst2Wrapper::getMidiProgramName(VstInt32 channel, MidiProgramName* name)
{
    ProgramListID listId = kNoProgramListId;
    int32 count = 0;
    if (name == nullptr || !MidiProgramList(channel, listId, count))
        return 0;
    // thisProgramIndex is filled in by the host and selects the program. Even if it is out of
    // range the list length is returned, so the host can learn the count from any call; the record
    // is then left alone.
    const int32 index = name->thisProgramIndex;
    if (index < 0 || index >= count)
        return count;
    String128 text {};
    mUnitInfo->getProgramName(listId, index, text);
    CopyText(name->name, ToUtf8(text), kVstMaxNameLen - 1);
    // A MIDI program number reaches only to 127. Program 200 of a long list is therefore given -1,
    // as are the two bank bytes, which are never assigned here.
    name->midiProgram = static_cast<char>(index < 128 ? index : -1);
    name->midiBankMsb = -1;
    name->midiBankLsb = -1;
    name->reserved = 0;
    std::vector<std::string> categories;
    std::vector<int32> programCategory;
    ProgramCategories(*mUnitInfo, listId, count, categories, &programCategory);
    // The index is in range here: it was checked against count, and ProgramCategories sized the
    // vector to the same count.
    name->parentCategoryIndex = programCategory[static_cast<size_t>(index)];
    name->flags = 0;
    return count;
}

VstInt32 Vst2Wrapper::getCurrentMidiProgram(VstInt32 channel, MidiProgramName* name)
{
    ProgramListID listId = kNoProgramListId;
    int32 count = 0;
    // The wrapper keeps one current program, mProgram, so each channel that has a list gets the
    // same answer. It is -1 if that program lies outside the channel's list.
    if (!MidiProgramList(channel, listId, count) || mProgram < 0 || mProgram >= count)
        return -1;
    if (name != nullptr)
    {
        // Must be set before the call, which reads the index from the record to know which program
        // to describe.
        name->thisProgramIndex = mProgram;
        getMidiProgramName(channel, name);
    }
    return mProgram;
}

VstInt32 Vst2Wrapper::getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category)
{
    ProgramListID listId = kNoProgramListId;
    int32 count = 0;
    if (category == nullptr || !MidiProgramList(channel, listId, count))
        return 0;
    std::vector<std::string> names;
    ProgramCategories(*mUnitInfo, listId, count, names, nullptr);
    const int32 index = category->thisCategoryIndex;
    // As with program names, an index out of range leaves the record alone while the number of
    // categories is still returned. Categories form a flat list, hence the parent index of -1.
    if (index >= 0 && index < static_cast<int32>(names.size()))
    {
        CopyText(category->name, names[static_cast<size_t>(index)], kVstMaxNameLen - 1);
        category->parentCategoryIndex = -1;
        category->flags = 0;
    }
    return static_cast<VstInt32>(names.size());
}

bool Vst2Wrapper::getMidiKeyName(VstInt32 channel, MidiKeyName* name)
{
    ProgramListID listId = kNoProgramListId;
    int32 count = 0;
    if (name == nullptr || !MidiProgramList(channel, listId, count))
        return false;
    const int32 program = name->thisProgramIndex;
    const int32 key = name->thisKeyNumber;
    if (program < 0 || program >= count || key < 0 || key > 127)
        return false;
    // Names per key are optional for each program, so the plug-in is asked whether it has them
    // before a name is fetched.
    if (mUnitInfo->hasProgramPitchNames(listId, program) != kResultTrue)
        return false;
    String128 text {};
    if (mUnitInfo->getProgramPitchName(listId, program, static_cast<int16>(key), text) != kResultOk)
        return false;
    CopyText(name->keyName, ToUtf8(text), kVstMaxNameLen - 1);
    return true;
}

void Vst2Wrapper::editIdle()
{
    // The host's regular idle call is used to hand over the controller transfers, before the base
    // class does its own idle work.
    DeliverControllerTransfers();
    AudioEffectX::editIdle();
}

// Hooks ----------------------------------------------------------------------------------------------------
bool Vst2Wrapper::HostAnswersProductString()
{
    char product[256] = {};
    // Only the host's yes or no matters here; the text is thrown away. init() keeps its own copy
    // of the product name.
    return getHostProductString(product);
}

void Vst2Wrapper::OnBeginEdit(int32 index)
{
    AudioEffectX::beginEdit(index);
}

void Vst2Wrapper::OnPerformEdit(int32 index, float value)
{
    // Reports the value straight to the host and makes no setParameter call here, as the edit came
    // from the plug-in side.
    CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

void Vst2Wrapper::OnEndEdit(int32 index)
{
    AudioEffectX::endEdit(index);
}

void Vst2Wrapper::OnLatencyChanged(int32 latency)
{
    // The new delay is stored in the effect before ioChanged makes the host look at it again; in
    // the reverse order the host could read the old figure.
    setInitialDelay(latency);
    ioChanged();
}

void Vst2Wrapper::OnIoChanged()
{
    // Same order as for latency: the counts first, then the notice.
    UpdateChannelCounts();
    ioChanged();
}

void Vst2Wrapper::OnDisplayChanged()
{
    // Live refreshes parameter texts only after an automation gesture; end on the unchanged value.
    ParamID first = 0;
    if (mHostProduct.find("Live") != std::string::npos && GetParameterId(0, first))
    {
        // With a value of 0.25 the host sees 0.75 and then 0.25, wrapped in one begin and end. The
        // calls go to the host only, so the plug-in's own parameter is not moved.
        const float v = static_cast<float>(mController->getParamNormalized(first));
        AudioEffectX::beginEdit(0);
        CallHost(audioMasterAutomate, 0, 0, nullptr, 1.0f - v);
        CallHost(audioMasterAutomate, 0, 0, nullptr, v);
        AudioEffectX::endEdit(0);
    }
    updateDisplay();
}

const VstTimeInfo* Vst2Wrapper::GetHostTimeInfo()
{
    return getTimeInfo(kAllTimeInfo);
}

void Vst2Wrapper::SendOutputEvents(IEventList& events, int32 sampleShift)
{
    if (mOutEventsStorage.empty())
        return;
    // The slots run past the two that VstEvents declares, into the extra words reserved in init().
    // Taking at most kMaxOutputEvents events keeps the writes inside that block; events beyond
    // this number are not sent.
    auto* list = reinterpret_cast<VstEvents*>(mOutEventsStorage.data());
    VstEvent** slots = list->events;
    const int32 count = std::min<int32>(events.getEventCount(), kMaxOutputEvents);
    // Counts the events really written and indexes the MIDI records, the SysEx records and the
    // slots alike. Events that cannot be read leave no gap. Since it never exceeds i, it stays
    // within each of these buffers.
    int32 used = 0;
    for (int32 i = 0; i < count; ++i)
    {
        Event e {};
        if (events.getEvent(i, e) != kResultOk)
            continue;
        // sampleShift moves an event's position within the block: offset 10 with a shift of 64 is
        // sent as 74.
        const VstInt32 delta = e.sampleOffset + sampleShift;
        if (e.type == Event::kDataEvent && e.data.type == DataEvent::kMidiSysEx)
        {
            VstMidiSysexEvent& out = mOutSysex[static_cast<size_t>(used)];
            out = VstMidiSysexEvent {};
            out.type = kVstSysExType;
            out.byteSize = sizeof(VstMidiSysexEvent);
            out.deltaFrames = delta;
            out.dumpBytes = static_cast<VstInt32>(e.data.size);
            // The bytes are not copied; the record points into the data of the event list. That
            // data must stay alive until sendVstEventsToHost has returned.
            out.sysexDump = reinterpret_cast<char*>(const_cast<uint8*>(e.data.bytes));
            slots[used++] = reinterpret_cast<VstEvent*>(&out);
            continue;
        }
        VstMidiEvent& out = mOutMidi[static_cast<size_t>(used)];
        out = VstMidiEvent {};
        out.type = kVstMidiType;
        out.byteSize = sizeof(VstMidiEvent);
        out.deltaFrames = delta;
        if (e.type == Event::kNoteOnEvent)
        {
            // Velocity 0.5 gives 63.5 and is rounded to 64. A very soft note such as 0.003 is
            // rounded to 0, and because a MIDI note-on with velocity 0 means note-off, it is sent
            // with the explicit note-off status 0x80. A normal note on channel 2 gets status 0x92.
            const int velocity = static_cast<int>(std::lround(std::clamp(e.noteOn.velocity, 0.0f, 1.0f) * 127.0f));
            const int channel = e.noteOn.channel & 0x0F;
            out.midiData[0] = static_cast<char>((velocity == 0 ? 0x80 : 0x90) | channel);
            out.midiData[1] = static_cast<char>(e.noteOn.pitch & 0x7F);
            out.midiData[2] = static_cast<char>(velocity);
        }
        else if (e.type == Event::kNoteOffEvent)
        {
            const int velocity = static_cast<int>(std::lround(std::clamp(e.noteOff.velocity, 0.0f, 1.0f) * 127.0f));
            out.midiData[0] = static_cast<char>(0x80 | (e.noteOff.channel & 0x0F));
            out.midiData[1] = static_cast<char>(e.noteOff.pitch & 0x7F);
            out.midiData[2] = static_cast<char>(velocity);
        }
        slots[used++] = reinterpret_cast<VstEvent*>(&out);
    }
    if (used == 0)
        return;
    list->numEvents = used;
    list->reserved = 0;
    // Sent once for the whole list. The records and slots are members that the next call
    // overwrites.
    sendVstEventsToHost(list);
}
} // namespace Steinberg::Vst
