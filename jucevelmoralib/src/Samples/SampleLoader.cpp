/*
 * Checks a sound file's length, hands its path to the samples manager for one parameter, and
 * reports the outcome by signals, log and repaint. Paths come in through slots: the checked slot
 * opens and measures the file first, the plain one goes straight to LoadSample, and the clearing
 * slots compare a deleted or moved path with the stored one and then load an empty path. The base
 * class holds the manager pointer, the limits and the popup; the derived class knows the
 * parameters and writes the short name. The manager pointer can become null while the loader
 * lives, so code that uses it tests it first. Attributes must be read before
 * InitAfterAllGUILoaded, which looks up the popup only if they ask for one.
 */
#include "jucevelmoralib/src/Samples/SampleLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoManager = "[SAMPLE LOADER] Unable to find samples manager";

// Gives the path helpers a single separator to deal with: "Kits\Kick.wav" becomes "Kits/Kick.wav".
std::string ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The leading decimal digits as an unsigned number, saturating; 0 for text that is no number.
std::uint64_t LeadingUnsigned(const std::string& text)
{
    // Reading stops at the first character that is no digit, so "1500ms" gives 1500, while "-5"
    // and "" give 0.
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, because an unsigned overflow would wrap to a small
        // number and turn a huge limit into a tiny one.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

// Whether text holds part at a position where part begins and ends on path-component boundaries.
bool HoldsComponents(const std::string& text, const std::string& part)
{
    // A hit inside a longer component does not end the search. For "kits/abc/a" and "a", the hit
    // at 5 fails because 'b' follows it, and the one at 9 succeeds. The part must not be empty,
    // since front() and back() are read below; PathsMatch sees to that.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        const size_t end = at + part.size();
        const bool startsClean = at == 0 || text[at - 1] == '/' || part.front() == '/';
        const bool endsClean = end == text.size() || text[end] == '/' || part.back() == '/';
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

std::string WithoutTrailingSlashes(std::string text)
{
    // Stops at one character so that the root "/" stays "/" instead of becoming an empty path,
    // which PathsMatch would refuse.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
} // namespace

// ---- ISampleLoader ----

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* manager)
    : Button(name, false), mSamplesManager(manager)
{
    if (manager == nullptr)
        throw Velmora::CException(kNoManager, __FILE__, __LINE__);
    // Registered only after the null check. From here on the destructor or a manager replacement
    // has to take the listener off again.
    manager->AddListener(this);
    RegisterSignal<void()>("SampleLoaded", &mSampleLoaded);
    RegisterSlot<void(const std::string&)>(
        "FileSelected", [this](const std::string& path) { Guarded("FileSelected", [&] { LoadSample(path); }); });
    RegisterSlot<void(const std::string&)>("FileSelectedChecked", [this](const std::string& path) {
        Guarded("FileSelectedChecked", [&] { CheckAndLoadSample(path); });
    });
    // A deleted file is handled as a load of the empty path, the same way ClearIfMatch empties a
    // parameter.
    RegisterSlot<void()>("FileDeleted", [this] { Guarded("FileDeleted", [&] { LoadSample(std::string()); }); });
}

ISampleLoader::~ISampleLoader()
{
    // The manager outlives the GUI: it must not call a destroyed loader.
    if (mSamplesManager != nullptr)
        mSamplesManager->RemoveListener(this);
    // An exception that leaves a destructor ends the program, so a failure while closing the file
    // is swallowed here.
    try
    {
        mSoundFile.close();
    }
    catch (const std::exception&)
    {
    }
}

// Limits are whole milliseconds. An attribute found on neither the element nor its style leaves
// the member's default, 0 or the largest 64-bit number, so that side refuses nothing.
void ISampleLoader::ReadLoaderAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    mShowMessagePopup = XMLUtils::GetOptionalBoolAttribute("show-message-popup", element, style, true);
    if (const auto* max = XMLUtils::FindAttribute("max-duration", element, style))
        mMaxDuration = LeadingUnsigned(max->value());
    if (const auto* min = XMLUtils::FindAttribute("min-duration", element, style))
        mMinDuration = LeadingUnsigned(min->value());
}

// Runs once the whole GUI exists, because the popup is a component of its own and is found by
// name. With "show-message-popup" off the pointer stays null and ShowError does nothing, but files
// outside the limits are still refused.
void ISampleLoader::InitAfterAllGUILoaded(BasicShared& context)
{
    Button::InitAfterAllGUILoaded(context);
    if (!mShowMessagePopup)
        return;
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    DeclarativeUI::SmartComponent* component = shared->GetRequiredComponent(MessagePopup::kComponentName,
                                                                            "SAMPLE LOADER", GetNameUtf8());
    mMessagePopup = dynamic_cast<MessagePopup*>(component);
    if (mMessagePopup == nullptr)
        throw Velmora::CException(std::string("[SAMPLE LOADER] Mandatory component ") + MessagePopup::kComponentName +
                                      " has wrong type.",
                                  __FILE__, __LINE__);
}

// Turns 1500 into "1.5" and 2000 into "2". The zeros go first and stop at the decimal point, then
// the point goes; with one combined loop, "10.000" would shrink to "1" instead of "10".
std::string ISampleLoader::SecondsText(std::uint64_t milliseconds)
{
    const float seconds = static_cast<float>(milliseconds) * 0.001f;
    std::string text = XMLUtils::FixedText(static_cast<double>(seconds));
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The message is set and the popup fitted to it before Show, so that it appears with its final
// text and size.
void ISampleLoader::ShowError(const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    mMessagePopup->Show();
}

void ISampleLoader::CheckAndLoadSample(const std::string& path)
{
    // An empty path would measure the previous file again.
    if (path.empty())
        return;
    constexpr const char* kOpenError = "An error happened while opening the sample. ";
    try
    {
        // A file without frames or without a sample rate counts as unreadable. This also keeps the
        // division below from dividing by zero and the cast of the frame count from seeing a
        // negative number.
        if (!mSoundFile.open(path) || !mSoundFile.IsOpen() || mSoundFile.GetInfo().frames < 1 ||
            mSoundFile.GetInfo().samplerate < 1)
        {
            ShowError(kOpenError + std::string(SndfileWrapper::strerror()));
            return;
        }
    }
    catch (const std::exception& e)
    {
        ShowError(kOpenError + std::string(e.what()));
        return;
    }
    const SF_INFO& info = mSoundFile.GetInfo();
    // The duration in milliseconds is frames * 1000 / sample rate, rounded down: 66150 frames at
    // 44100 Hz give 1500. The product is taken in 128 bits because a large frame count times 1000
    // can exceed 64 bits.
    const unsigned __int128 product = static_cast<unsigned __int128>(static_cast<std::uint64_t>(info.frames)) * 1000u;
    const std::uint64_t duration = static_cast<std::uint64_t>(product / static_cast<std::uint64_t>(info.samplerate));
    // Both limits are inclusive, so a file of exactly the minimum or maximum length is loaded.
    if (mMinDuration <= duration && duration <= mMaxDuration)
    {
        LoadSample(path);
        return;
    }
    // Only durations outside the range get here, so one that is not above the maximum must be
    // below the minimum.
    if (duration > mMaxDuration)
        ShowError("Sample is longer than " + std::to_string(mMaxDuration / 1000) + " seconds ");
    else
        ShowError("Sample is shorter than " + SecondsText(mMinDuration) + " seconds ");
}

// An empty sample is an ordinary state and is not logged. The repaint happens for success and
// failure alike.
void ISampleLoader::ShowLoadResult(SampleStatus code, const std::string&)
{
    if (code != eSample_Success && code != eSample_EmptySample)
        CLOG("internal", LogLevel::Error, "[SAMPLE LOADER] Error loading sample: ", SampleStatusText(code));
    repaint();
}

// Only forgets the pointer and makes no call on the manager, which is going away. Loads and clears
// then return early until SamplesManagerReplaced supplies another manager.
void ISampleLoader::SamplesManagerDeleted(ISamplesManager* manager)
{
    if (manager == mSamplesManager)
        mSamplesManager = nullptr;
}

void ISampleLoader::SamplesManagerReplaced(ISamplesManager* manager)
{
    // The old manager is left before the pointer is overwritten, since afterwards nothing here
    // could reach it to unregister.
    if (mSamplesManager != nullptr && mSamplesManager != manager)
        mSamplesManager->RemoveListener(this);
    mSamplesManager = manager;
    if (manager == nullptr)
    {
        // A listener hook throws nothing: the loader goes on without a manager.
        CLOG("gui", LogLevel::Error, GetNameUtf8(), ": ", kNoManager);
        return;
    }
    manager->AddListener(this);
}

// ---- SampleLoader ----

SampleLoader::SampleLoader(const std::string& name, ISamplesManager* manager,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : ISampleLoader(name, manager),
      IViewControlledWithParamList(generator, this, 2, {"sample-object", "sample-short-name"}, paramIds, paramNames)
{
    RegisterSignal<void(const std::string&)>("SampleNameLoaded", &mSampleNameLoaded);
    RegisterSignal<void(const std::string&)>("SampleNameLoadedNoExt", &mSampleNameLoadedNoExt);
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrent", [this](const std::string& path) {
        Guarded("ClearIfMatchCurrent", [&] { ClearIfMatch(path, false, GetSampleParamId()); });
    });
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrentFolder", [this](const std::string& path) {
        Guarded("ClearIfMatchCurrentFolder", [&] { ClearIfMatch(path, true, GetSampleParamId()); });
    });
    // Compares the path with each sample parameter the manager knows, not just this loader's own.
    // The two slots below capture the lambda by value, so it outlives the constructor.
    const auto any = [this](const std::string& path, bool folder) {
        if (mSamplesManager == nullptr)
            return;
        // Copied: a clear may reach the manager's listeners.
        const std::vector<ParamId> ids = mSamplesManager->GetSampleParams();
        for (const ParamId id : ids)
            ClearIfMatch(path, folder, static_cast<std::int32_t>(id));
    };
    RegisterSlot<void(const std::string&)>("ClearIfMatchAny", [this, any](const std::string& path) {
        Guarded("ClearIfMatchAny", [&] { any(path, false); });
    });
    RegisterSlot<void(const std::string&)>("ClearIfMatchAnyFolder", [this, any](const std::string& path) {
        Guarded("ClearIfMatchAnyFolder", [&] { any(path, true); });
    });
    // The base class is fully constructed by now, so when this throws its destructor still runs
    // and takes the listener off the manager.
    if (GetSampleParamId() < 0)
        throw Velmora::CException(name + " : parameter sample-object required", __FILE__, __LINE__);
}

// Brings the attributes into the order the loader relies on: the sample parameter at index 0 and
// the short-name parameter, if there is one, at index 1. The caller owns the returned object;
// until release() the unique_ptr frees it if reading an attribute throws.
SampleLoader* SampleLoader::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    std::vector<std::string> names = record.mParamNames;
    if (record.mParamId >= 0 && (ids.empty() || ids.front() != record.mParamId))
    {
        // Ids and names are parallel lists, so both get a new front entry. A main parameter 7 with
        // the list {9} gives {7, 9}, and 9 becomes the short-name parameter.
        ids.insert(ids.begin(), record.mParamId);
        names.insert(names.begin(), "sample-object");
    }
    else if (!names.empty() && ids.front() == record.mParamId)
        names.front() = "sample-object";
    auto loader = std::make_unique<SampleLoader>(name, context.mSamplesManager, record.mGenerator, ids, names);
    ToggleAttributes toggle = GetToggleAttribute(element, context);
    // Whatever the element says about toggling, a loader stays a push button.
    toggle.mIsToggle = false;
    loader->SetToggleAttributes(toggle);
    if (ReadsIcon(element, context, "icon-button"))
        loader->ApplyIconAttributes(GetIconAttribute(element, context));
    loader->ReadLoaderAttributes(element, context);
    return loader.release();
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    if (mSamplesManager == nullptr)
        return;
    Button::UpdateAfterChildrenLoading();
    const ISamplesManager::AudioSample sample = mSamplesManager->GetAudioSample(
        static_cast<ParamId>(GetSampleParamId()));
    // A parameter without a file has nothing to resolve or report.
    if (sample.mPath.ToString().empty())
        return;
    std::string resolved;
    const SampleStatus code = mSamplesManager->ResolveSample(sample, resolved);
    ShowLoadResult(code, resolved);
}

void SampleLoader::LoadSample(const std::string& path)
{
    LoadSampleIntoParam(path, GetSampleParamId());
}

// The manager takes the path first, then the signals go out, whatever the status. The short name
// is written only after a successful load. An empty path empties the parameter and publishes empty
// names.
void SampleLoader::LoadSampleIntoParam(const std::string& path, std::int32_t paramId)
{
    if (mSamplesManager == nullptr || paramId < 0)
        return;
    const SampleStatus code = mSamplesManager->SetSamplePath(path, static_cast<ParamId>(paramId), true);
    // The signals carry only the last component: "Kits/Kick.v2.wav" is published as "Kick.v2.wav"
    // and, without its extension, as "Kick.v2".
    const std::string fileName = ForwardSlashes(std::filesystem::path(path).filename().string());
    mSampleNameLoaded(fileName);
    mSampleNameLoadedNoExt(std::filesystem::path(fileName).stem().string());
    mSampleLoaded();
    if (GetShortNameParamId() >= 0 && code == eSample_Success)
        SetShortNameFromPath(path);
    ShowLoadResult(code, path);
}

void SampleLoader::SampleChanged(ParamId sampleParam, SampleStatus status, const std::string& path)
{
    Guarded("SampleChanged", [&] {
        // The manager reports changes of other sample parameters too; those are ignored here.
        if (static_cast<std::int32_t>(sampleParam) != GetSampleParamId())
            return;
        ShowLoadResult(status, path);
        if (GetShortNameParamId() >= 0)
            SetShortNameFromPath(path);
    });
}

// Writes the file's bare name into the short-name parameter: trailing separators, folders and the
// last extension are cut, so "Kits/Kick.wav" becomes "Kick". Both kinds of slash are accepted. An
// empty path gives a name of zero bytes only, which wipes the old one.
void SampleLoader::SetShortNameFromPath(const std::string& path)
{
    const std::int32_t id = GetShortNameParamId();
    if (id < 0)
        return;
    std::string name = path;
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name = name.substr(separator + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    std::size_t length = 0;
    // Called only for the size of the parameter's data. The name is then cut or padded with zero
    // bytes to exactly that size: with 8 bytes, "Kick" gets four zeros, while a name of 8 or more
    // characters fills the data with no zero at the end.
    GetParamController(id).GetData(length);
    name.resize(length, '\0');
    SetDataOf(id, name.data(), name.size(), false);
}

std::string SampleLoader::ParentOf(const std::string& name)
{
    const std::string text = WithoutTrailingSlashes(ForwardSlashes(name));
    const size_t separator = text.find_last_of('/');
    return separator == std::string::npos ? std::string() : text.substr(0, separator);
}

bool SampleLoader::PathsMatch(const std::string& given, const std::string& stored)
{
    const std::string a = WithoutTrailingSlashes(ForwardSlashes(given));
    const std::string b = WithoutTrailingSlashes(ForwardSlashes(stored));
    // An empty side never matches. Otherwise a parameter without a file, or a stored name without
    // a folder, would count as hit by whatever path was deleted.
    if (a.empty() || b.empty())
        return false;
    // Tried both ways because either side may be the longer one. A full path
    // "/Samples/Kits/Kick.wav" holds the stored "Kits/Kick.wav", and the stored full path holds
    // the deleted folder "/Samples/Kits". "its/Kick.wav" matches neither, as it starts inside a
    // component.
    return HoldsComponents(a, b) || HoldsComponents(b, a);
}

void SampleLoader::ClearIfMatch(const std::string& path, bool folder, std::int32_t paramId)
{
    if (mSamplesManager == nullptr || paramId < 0)
        return;
    const std::string name = mSamplesManager->GetAudioSample(static_cast<ParamId>(paramId)).mPath.ToString();
    // In folder mode the path is compared with the folder of the stored file: for "Kits/Kick.wav"
    // that is "Kits".
    const std::string stored = folder ? ParentOf(name) : name;
    if (PathsMatch(path, stored))
        LoadSampleIntoParam(std::string(), paramId);
}
} // namespace JuceVelmoraLib
