/*
 * Holds the current preset and moves it between the parameter wrapper, preset files, the preset
 * database and the browser. LoadPresetData ends in AssignCurrentPreset, which replaces the whole
 * preset or merges one part into it and then posts a notification. A save takes the values from
 * the wrapper and the identity from the caller, and SavePresetFileAndUpdatePresetList checks the
 * names, writes the file and refreshes the browser. The selected part decides whether the edit
 * methods work on the whole preset or on one of its parts. Posted notifications are delivered on
 * the message thread, or at once when no message manager exists. The wrapper has to be set before
 * values are built or applied, because RequirePresetParamWrapper throws without it.
 */
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"

#include "basictools/ScopeExit.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/IPresetDatabase.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <boost/container/small_vector.hpp>
#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>
#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoWrapperText = "You need to define a mPresetParamWrapper to use this function ";
constexpr const char* kNoBrowserText = "The preset Browser Controller hasn't been created yet";
constexpr int32_t kCatalogueSize = 105;
// Counted in code points and including the number suffix that MakeUniquePackName adds.
constexpr size_t kPackNameLimit = 24;

// Saving, the existence check and the path derived for an empty one go through this function, so
// they agree on the folder of an instrument.
std::string CatalogueFolder(int32_t instrumentId)
{
    return PresetCatalog::GetDisplayName(instrumentId, true);
}

// Writes the value with decimals chosen from its magnitude.
std::string FloatText(float value)
{
    // The sign plays no part in the choice, so -7.5 gets as many decimals as 7.5.
    const float magnitude = std::fabs(value);
    // Stays 0 for magnitudes of 100 and more, and for NaN, which fails each comparison below.
    int precision = 0;
    // Examples of the steps: 0.0003 prints as 0.00, 0.25 as 0.250, 7.5 as 7.50, 42.42 as 42.4 and
    // 250 as 250.
    if (magnitude < 0.0005f)
        precision = 2;
    else if (magnitude < 1.0f)
        precision = 3;
    else if (magnitude < 10.0f)
        precision = 2;
    else if (magnitude < 100.0f)
        precision = 1;
    // The largest float has 39 digits before the point and prints without decimals, so 64
    // characters hold it with its sign.
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark stays a point whatever locale the host has
    // set.
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                       std::chars_format::fixed, precision);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
}

// The database's name check, then the file-name rules: a device name before an extension ("con.txt") is
// reserved where the name becomes a file (4), and a name the sanitiser would change is not allowed (6).
int CheckName(const std::string& name)
{
    if (const int code = ValidateName(name); code != 0)
        return code;
    // For a name without a dot, find gives npos and substr returns the whole name, which has
    // passed the test above already.
    if (ValidateName(name.substr(0, name.find('.'))) == 4)
        return 4;
    return SanitizePathComponent(name) == name ? 0 : 6;
}

std::string ToLower(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 from turning negative, which std::tolower
    // does not accept.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The name without a trailing "_" + digits (only the last "_" counts).
std::string StripNumberSuffix(const std::string& name)
{
    const size_t underscore = name.rfind('_');
    // A name that ends in "_" has no digits to strip and is kept whole, like one without "_".
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return name;
    // One character that is not a digit keeps the name: "Pad_2" gives "Pad", but "Pad_2b" stays.
    for (size_t i = underscore + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return name;
    // One suffix goes per call, so "Pad_1_2" gives "Pad_1".
    return name.substr(0, underscore);
}

// The first count code points of a UTF-8 text (invalid bytes count as one each).
std::string CutCodePoints(const std::string& text, size_t count)
{
    // Counting code points keeps the cut from falling inside a character of valid text: three code
    // points of "Été1" take five bytes and give "Été".
    auto it = text.begin();
    for (size_t n = 0; n < count && it != text.end(); ++n)
    {
        try
        {
            utf8::next(it, text.end());
        }
        catch (const utf8::exception&)
        {
            // next throws on a malformed or cut-short sequence without moving on, so this step
            // passes one byte and the loop can continue.
            ++it;
        }
    }
    return std::string(text.begin(), it);
}

// Calls one listener, keeping its exception from the caller.
template <class Call>
void CallListener(IPresetManager::IListener* listener, const char* what, Call&& call)
{
    // Each call has its own try block, so a listener that throws does not keep the later ones in
    // the caller's loop from being called.
    try
    {
        call(listener);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "preset listener failed in ", what, " : ", error.what());
    }
    catch (...)
    {
        CLOG_AT("preset", LogLevel::Error, "preset listener failed in ", what);
    }
}

// Strips the part's key prefix: the part's values under the plain parameter names.
void StripPartPrefix(PresetData& preset, unsigned part)
{
    // For part 1 the key "_Slot1_Gain" becomes "Gain". Keys without this prefix, such as those of
    // the other part, are dropped.
    const std::string prefix = "_Slot" + std::to_string(part) + "_";
    std::map<std::string, float> params;
    for (const auto& [key, value] : preset.mParamValues)
        if (key.compare(0, prefix.size(), prefix) == 0)
            params.emplace(key.substr(prefix.size()), value);
    std::map<std::string, std::string> strings;
    for (const auto& [key, value] : preset.mStringValues)
        if (key.compare(0, prefix.size(), prefix) == 0)
            strings.emplace(key.substr(prefix.size()), value);
    preset.mParamValues = std::move(params);
    preset.mStringValues = std::move(strings);
}
} // namespace

// For these ids a selected part means an entry of mChildren, with its own children in
// mChildrenOfChildren. For other ids GetEditedPartIdentity stays on the whole preset.
bool IsMultiInstrumentId(int32_t instrumentId)
{
    return instrumentId == 1 || instrumentId == 50 || instrumentId == 60;
}

// ---- messages of the message thread ----
class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    // Carries one notification code to the message thread; JUCE's message queue takes over the
    // object and frees it after delivery.
    class Message : public juce::Message
    {
    public:
        explicit Message(int code) : mCode(code) {}
        const int mCode;
    };

    explicit IPresetManagerMessageListener(IPresetManager* manager) : mManager(manager) {}
    // From here on handleMessage returns before it touches the manager.
    void Detach() { mManager = nullptr; }

    void handleMessage(const juce::Message& message) override
    {
        const auto* own = dynamic_cast<const Message*>(&message);
        if (own == nullptr || mManager == nullptr)
            return;
        // Codes outside 0 to 2 are dropped, so a new notification needs this range widened as well
        // as a case in DeliverNotification.
        if (own->mCode < 0 || own->mCode > 2)
            return;
        mManager->DeliverNotification(own->mCode);
    }

private:
    IPresetManager* mManager = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// The parameter wrapper's composite operations.
bool IPresetParamWrapper::ApplyPresetData(PresetData& preset, unsigned part, int table)
{
    // A multi-capable preset in single mode takes the ids of the whole preset (part 0) whichever
    // part is asked for; ApplyValues still receives the part itself.
    const bool singleOfMulti = IsMultiInstrumentId(preset.mId.mInstrumentId) &&
                               preset.mId.mMode == PresetDataId::eMode_Single;
    const PresetParamIdList ids = GetPresetParamIds(singleOfMulti ? 0 : part, table);
    return ApplyValues(ids, preset, part, table);
}

std::string IPresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    if (instrumentId == PresetCatalog::kProductId)
        return ProductInfo::kVersion;
    // Ids outside 0 to 104 do not reach the catalogue lookup.
    if (instrumentId < 0 || instrumentId >= kCatalogueSize)
        return "0";
    return std::to_string(PresetCatalog::GetVersion(instrumentId));
}

PresetData& IPresetParamWrapper::BuildPresetData(PresetData& out, unsigned slot)
{
    // Copied once into out, without a temporary copy of the current preset on the way.
    if (mPresetManager != nullptr)
        out = mPresetManager->GetCurrentPreset();
    else
        out = PresetData();
    // The filter runs before the parameters are stored, so it cannot drop or change a value that
    // has just been written.
    FilterPresetData(out, slot, kNormalTable);
    for (const PresetParamId id : GetPresetParamIds(slot, kNormalTable))
        StoreParameter(out, id, kNormalTable);
    // The result is the caller's own object, handed back so that calls can be chained.
    return out;
}

// Runs in a fixed order: each value is brought up to date, the whole preset is converted, the
// versions are stamped, and only then are the parameters applied.
bool IPresetParamWrapper::ApplyValues(const PresetParamIdList& ids, PresetData& preset, unsigned part, int table)
{
    // part counts from 1, so part 2 needs at least two children and looks at mChildren[1].
    if (part != 0 && preset.mChildren.size() >= part)
    {
        const PresetDataId& child = preset.mChildren[part - 1];
        // A part without a preset name or bank name has its values applied as they stand, with no
        // version update, no conversion and no new version stamps.
        if (child.mName.empty() || child.mPackName.empty())
        {
            for (const PresetParamId id : ids)
                ApplyParameter(preset, id, table);
            return true;
        }
    }
    for (const PresetParamId id : ids)
        UpdateVersionedValue(preset, id, table);
    RunPresetConverter(preset, part, table);
    // Stamping overwrites the saved versions in the preset, so it has to wait until the converter
    // has run.
    UpdatePresetVersions(preset);
    // A second pass over the ids is needed, because the converter may still change values after
    // the first one.
    for (const PresetParamId id : ids)
        ApplyParameter(preset, id, table);
    return true;
}

PresetParamIdList IPresetParamWrapper::GetInstanceParamIds(int instance, unsigned slot)
{
    PresetParamIdList ids;
    for (const PresetParamId id : GetPresetParamIds(slot, kNormalTable))
        if (GetProcessorInstance(id) == instance)
            ids.push_back(id);
    return ids;
}

// Unlike BuildPresetData this starts from an empty preset, so the result has the values of one
// instance and the caller has to supply the identity.
PresetData& IPresetParamWrapper::BuildInstancePreset(PresetData& out, int instance, unsigned slot)
{
    out = PresetData();
    for (const PresetParamId id : GetInstanceParamIds(instance, slot))
        StoreParameter(out, id, kNormalTable);
    return out;
}

// Builds a preset from the source instance, renames its values to the destination and applies them
// to the destination's parameters only. Answers false, with nothing applied, when the renaming
// fails.
bool IPresetParamWrapper::CopyProcessorInstance(int fromInstance, int toInstance, unsigned part)
{
    PresetData copy;
    BuildInstancePreset(copy, fromInstance, part);
    if (part != 0)
    {
        copy.mId.mInstrumentId = PresetCatalog::kProductId;
        copy.mChildren.clear();
        copy.mChildrenOfChildren.clear();
        // The built values carry the part's key prefix; this plug-in's single form has none.
        StripPartPrefix(copy, part);
    }
    if (mPresetManager != nullptr)
    {
        const PresetData& current = mPresetManager->GetCurrentPreset();
        const int selected = mPresetManager->GetSelectedPart();
        // A selected part of 0, or one beyond the children, falls back to the identity of the
        // whole preset.
        if (IsMultiInstrumentId(current.mId.mInstrumentId) && selected >= 1 &&
            static_cast<size_t>(selected) <= current.mChildren.size())
            copy.mId = current.mChildren[static_cast<size_t>(selected) - 1];
        else
            copy.mId = current.mId;
    }
    // Unrenamed values would reach the destination under names it lacks and reset it to defaults.
    if (!copy.ConvertPresetChildXToChildY(fromInstance, toInstance))
        return false;
    // The renaming works on plain parameter names, so the part's form is restored only after it.
    if (part != 0)
        copy.ConvertPresetToTonariumSlot(part, 2);
    // Passing just the ids of toInstance leaves the parameters of the other instances alone.
    return ApplyValues(GetInstanceParamIds(toInstance, part), copy, part, kNormalTable);
}

void IPresetParamWrapper::UpdatePresetVersions(PresetData& preset)
{
    preset.mId.mInstrumentVersion = GetInstrumentVersion(preset.mId.mInstrumentId);
    for (PresetDataId& child : preset.mChildren)
        child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentId);
    // The preset repeats the versions of its first two children in its own identity, so these
    // copies have to follow the loop that stamps the children.
    if (preset.mChildren.size() >= 1)
        preset.mId.mInstrumentVersionPart1 = preset.mChildren[0].mInstrumentVersion;
    if (preset.mChildren.size() >= 2)
        preset.mId.mInstrumentVersionPart2 = preset.mChildren[1].mInstrumentVersion;
    for (auto& children : preset.mChildrenOfChildren)
        for (PresetDataId& child : children)
            child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentId);
}

// ---------------------------------------------------------------------------------------------------------
fs::path GetDeveloperMarkerFolder()
{
    std::string programData;
    stlutils::GetKnownFolderPath(stlutils::KnownFolder::ProgramData, programData);
    return fs::path(programData) / ProductInfo::kVendor;
}

DeveloperModes ReadDeveloperModes()
{
    DeveloperModes modes;
    const fs::path folder = GetDeveloperMarkerFolder();
    const fs::path soundDesign = folder / "sounddesignmode.txt";
    std::string head;
    // The presence of the file makes sound design available; a content that reads as "0" keeps it
    // available but switched off.
    if (DeclarativeUI::ReadMarkerFile(soundDesign.string(), &head, 1))
    {
        modes.mSoundDesignAvailable = true;
        modes.mSoundDesignActive = head != "0";
        // The sound-design file takes precedence: while it can be read, validatormode.txt is not
        // looked at.
        modes.mValidatorActive = false;
        return modes;
    }
    modes.mValidatorActive = DeclarativeUI::ReadMarkerFile((folder / "validatormode.txt").string());
    return modes;
}

bool ClearPresetTempFolder(const fs::path& presetRoot)
{
    std::error_code error;
    // The overload with an error code reports failures instead of throwing. A folder that does not
    // exist counts as 0 removed entries without an error, and the answer is then false.
    const auto removed = fs::remove_all(presetRoot / PresetWords::kTmp, error);
    if (error)
        CLOG_AT("preset", LogLevel::Error, "could not clear the temporary preset folder : ", error.message());
    // remove_all signals a failure with the largest possible count, which would pass the test
    // against 0 on its own.
    return removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

bool ClearPresetTempFolder()
{
    return ClearPresetTempFolder(fs::path(GetPresetsFolder()));
}

// ---------------------------------------------------------------------------------------------------------
IPresetManager::ScopedUndoTransaction::ScopedUndoTransaction(IPresetManager& manager, const std::string& name)
    : mUndo(manager.GetUndoSystem())
{
    // Inside a running transaction nothing is opened, so nested uses join the outer one and leave
    // its end to whoever began it.
    if (mUndo != nullptr && !mUndo->IsInTransaction())
    {
        mUndo->BeginTransaction(name, false);
        mOpened = true;
    }
}

IPresetManager::ScopedUndoTransaction::~ScopedUndoTransaction()
{
    // mOpened is set only when mUndo is not null, so the pointer needs no second test.
    if (mOpened)
        mUndo->EndTransaction(false);
}

// A null loader is accepted; InitPresetToLoad then logs and drops each request.
IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader)
    : mMessageListener(std::make_unique<IPresetManagerMessageListener>(this)), mPresetLoader(std::move(loader))
{
}

IPresetManager::~IPresetManager()
{
    // Cuts the listener's way back to this manager before the members are destroyed.
    if (mMessageListener)
        mMessageListener->Detach();
}

// Leaves the caller's builder pointer as it was.
void IPresetManager::CreateUIBuilder(int, DeclarativeUI::SmartComponent&, std::unique_ptr<DeclarativeUI::UIBuilder>&) {}

IPresetBrowserController& IPresetManager::GetPresetBrowserController()
{
    // Methods here that can work without a browser test mBrowserController themselves instead of
    // calling this.
    if (!mBrowserController)
        throw std::runtime_error(kNoBrowserText);
    return *mBrowserController;
}

// Destroys the controller held before, so references obtained from GetPresetBrowserController must
// not be kept across this call.
void IPresetManager::SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> browser)
{
    mBrowserController = std::move(browser);
}

// The same holds for references to the wrapper: they end when another one is set.
void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
}

// Gives a reference that needs no null test; without a wrapper it throws, so callers must have
// their cleanup in place before the call.
IPresetParamWrapper& IPresetManager::RequirePresetParamWrapper()
{
    if (!mPresetParamWrapper)
        THROW_CEXCEPTION(kNoWrapperText);
    return *mPresetParamWrapper;
}

// ---- listeners ----
void IPresetManager::PostNotification(int code)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager nothing would ever deliver a posted code: deliver it at once.
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        // Here the listeners have already run when the method returns; from another thread they
        // run later, after the caller has moved on.
        DeliverNotification(code);
        return;
    }
    mMessageListener->postMessage(new IPresetManagerMessageListener::Message(code));
}

// Up to eight listeners fit into the vector's inline storage; a ninth would make it allocate.
void IPresetManager::DeliverNotification(int code)
{
    // Every edit of the preset comes here: the snapshot of the listeners allocates nothing.
    const boost::container::small_vector<IListener*, 8> listeners(mListeners.begin(), mListeners.end());
    // Walking the snapshot lets a listener add or remove listeners during its call. One that is
    // removed this way can still be called in this round, so it has to stay alive until the loop
    // ends.
    for (IListener* listener : listeners)
    {
        switch (code)
        {
        case eNotify_EditedPresetChanged:
            // Reads the members at delivery, so two edits posted before the first is delivered
            // both report the later one.
            CallListener(listener, "OnEditedPresetChanged", [this](IListener* l) {
                l->OnEditedPresetChanged(mEditedPresetId, mEditedPart, mEditedIndex);
            });
            break;
        case eNotify_PresetLoaded:
            CallListener(listener, "OnPresetLoaded", [](IListener* l) { l->OnPresetLoaded(); });
            break;
        case eNotify_PresetListChanged:
            CallListener(listener, "OnPresetListChanged", [](IListener* l) { l->OnPresetListChanged(); });
            break;
        default: return;
        }
    }
}

// Calls the listeners directly on the caller's thread, without the change to the message thread
// that PostNotification makes.
void IPresetManager::NotifyPresetListChanged()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        CallListener(listener, "OnPresetListChanged", [](IListener* l) { l->OnPresetListChanged(); });
}

void IPresetManager::NotifyPresetLoaded()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        CallListener(listener, "OnPresetLoaded", [](IListener* l) { l->OnPresetLoaded(); });
}

// The end of a load has no case in DeliverNotification, so it reaches the listeners through this
// direct call on the caller's thread.
void IPresetManager::NotifyPresetLoadEnded()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        CallListener(listener, "OnPresetLoadEnded", [](IListener* l) { l->OnPresetLoadEnded(); });
}

// ---- the current and the edited preset ----
void IPresetManager::PublishEdited(const PresetDataId& id, int part, int index)
{
    // Without listeners the three members keep the values of the last published edit.
    if (mListeners.empty())
        return;
    // The posted message carries just the code, so the details have to be stored before it is
    // sent.
    mEditedPresetId = id;
    mEditedPart = part;
    mEditedIndex = index;
    PostNotification(eNotify_EditedPresetChanged);
}

void IPresetManager::MarkEdited(int part)
{
    mModified = true;
    // An index of -1 tells the listeners that the edit belongs to no particular child.
    PublishEdited(mCurrentPreset.mId, part, -1);
}

std::string IPresetManager::GetModifiedIndicator() const
{
    return mModified ? PresetWords::kModifiedMark : std::string();
}

bool IPresetManager::CanOverwritePreset(const PresetDataId& id)
{
    return IsSoundDesignModeActive() || !id.mIsFactory;
}

bool IPresetManager::CanSaveCurrentPreset()
{
    // Normally this needs a changed preset that is not a factory one. In sound-design mode both
    // conditions fall away.
    return CanOverwritePreset(mCurrentPreset.mId) && (mModified || IsSoundDesignModeActive());
}

bool IPresetManager::IsCurrentMultiCapable() const
{
    return IsMultiInstrumentId(mCurrentPreset.mId.mInstrumentId);
}

void IPresetManager::SetCurrentPreset(const PresetData& preset, const fs::path& path, unsigned part)
{
    AssignCurrentPreset(preset, nullptr, path, part);
}

// Avoids a copy when the whole preset is replaced: the caller's object then holds the former
// current preset. When one part is merged, its contents are copied and the object stays as it was.
void IPresetManager::TakeCurrentPreset(PresetData& preset, const fs::path& path, unsigned part)
{
    AssignCurrentPreset(preset, &preset, path, part);
}

// takeOver is either null or the address of the same object as preset, and it selects between
// swapping and copying.
void IPresetManager::AssignCurrentPreset(const PresetData& preset, PresetData* takeOver, const fs::path& path,
                                         unsigned part)
{
    mCurrentPart = part;
    mCurrentPresetPath = path;
    if (path.empty())
    {
        const fs::path folder = GetPresetRoot() / CatalogueFolder(preset.mId.mInstrumentId);
        // Taken from the incoming identity here, before a swap below could exchange it for the old
        // one.
        mCurrentPresetPath = preset.mId.GetFilePath(folder, preset.mId.mIsFactory);
        CLOG("preset", LogLevel::Info, "SetCurrentPreset -> Got an empty path, set path to ",
             mCurrentPresetPath.string());
    }

    // A preset in single mode replaces the current one completely even when a part is given.
    if (part == 0 || preset.mId.mMode == PresetDataId::eMode_Single)
    {
        // After the swap, preset refers to the former current preset, so the code that follows
        // must read mCurrentPreset instead.
        if (takeOver != nullptr)
            std::swap(mCurrentPreset, *takeOver);
        else
            mCurrentPreset = preset;
        // Keeps one list of children per child, so that both vectors can be indexed by the same
        // part number.
        if (part == 0)
            mCurrentPreset.mChildrenOfChildren.resize(mCurrentPreset.mChildren.size());
        // Only a complete replacement lowers the modified mark; merging a part leaves it as it
        // was.
        mModified = false;
    }
    else
    {
        // The prepared multi form of part n replaces that part of the current preset.
        if (mCurrentPreset.mChildren.empty())
            mCurrentPreset.ConvertPresetToTonariumSlot(part, 1);
        mCurrentPreset.mChildrenOfChildren.resize(mCurrentPreset.mChildren.size());
        mCurrentPreset.RemoveSlot(part);
        // The sizes are tested again after RemoveSlot, so the index part - 1 is valid whatever
        // number of entries that call left.
        if (preset.mChildren.size() >= part)
        {
            if (mCurrentPreset.mChildren.size() < part)
                mCurrentPreset.mChildren.resize(part);
            mCurrentPreset.mChildren[part - 1] = preset.mChildren[part - 1];
        }
        if (preset.mChildrenOfChildren.size() >= part)
        {
            if (mCurrentPreset.mChildrenOfChildren.size() < part)
                mCurrentPreset.mChildrenOfChildren.resize(part);
            mCurrentPreset.mChildrenOfChildren[part - 1] = preset.mChildrenOfChildren[part - 1];
        }
        // The identity repeats the instrument and variation of parts 1 and 2 and has to follow the
        // merged child.
        if ((part == 1 || part == 2) && mCurrentPreset.mChildren.size() >= part)
        {
            const PresetDataId& child = mCurrentPreset.mChildren[part - 1];
            PresetDataId& own = mCurrentPreset.mId;
            if (part == 1)
            {
                own.mInstrumentPart1 = child.mInstrumentId;
                own.mVariationIndexPart1 = child.mVariationIndex;
            }
            else
            {
                own.mInstrumentPart2 = child.mInstrumentId;
                own.mVariationIndexPart2 = child.mVariationIndex;
            }
            if (child.mInstrumentId == 0)
                own.mMode = PresetDataId::eMode_Multi;
        }
        // Assigning by key overwrites the merged part's values and adds new ones, while keys that
        // the incoming preset lacks stay untouched.
        for (const auto& [name, value] : preset.mParamValues)
            mCurrentPreset.mParamValues[name] = value;
        for (const auto& [name, value] : preset.mStringValues)
            mCurrentPreset.mStringValues[name] = value;
    }

    // Runs after the merge so that a new child is stamped too, and before the notification so that
    // listeners see the finished preset.
    if (mPresetParamWrapper)
        mPresetParamWrapper->UpdatePresetVersions(mCurrentPreset);
    PostNotification(eNotify_PresetLoaded);
}

// Neither sets the modified mark nor tells the listeners; the same goes for clearing the comment.
void IPresetManager::SetCurrentPresetFavorite(bool favorite)
{
    mCurrentPreset.mId.mFavorite = favorite;
}

void IPresetManager::ClearCurrentPresetComment()
{
    mCurrentPreset.mId.mComment.clear();
}

void IPresetManager::SetCurrentPresetIdAsMulti(const PresetDataId& id, int instrumentId)
{
    PresetDataId& own = mCurrentPreset.mId;
    own = id;
    // For any other instrument the identity is taken as it is, and the children are not touched.
    if (!IsMultiInstrumentId(instrumentId))
        return;
    if (!IsMultiInstrumentId(own.mInstrumentId))
        own.mMode = PresetDataId::eMode_Single;
    // The instrument and its version move to the part 1 fields before the next lines replace them:
    // an identity of instrument 12 set for 50 ends with mInstrumentPart1 12 and mInstrumentId 50.
    own.mInstrumentPart1 = own.mInstrumentId;
    own.mInstrumentVersionPart1 = own.mInstrumentVersion;
    own.mInstrumentId = instrumentId;
    own.mInstrumentVersion = own.mHostVersionLast;
    if (own.mMode != PresetDataId::eMode_Single)
        return;
    // Earlier children are dropped. The single preset becomes the first part, and the second one
    // is left with an empty identity.
    mCurrentPreset.mChildren.assign(2, PresetDataId());
    mCurrentPreset.mChildren[0] = id;
}

void IPresetManager::SetParamEdited(PresetParamId, unsigned part, unsigned index)
{
    // Set before the range test, so an edit that names a part without a child still marks the
    // preset as modified, although no notification follows.
    mModified = true;
    auto& children = mCurrentPreset.mChildren;
    const PresetDataId* edited = nullptr;
    int editedIndex = -1;
    if (part != 0)
    {
        if (part - 1 >= children.size())
            return;
        const PresetDataId& child = children[part - 1];
        // The edit is reported for a child of the part only when the part is in multi mode and its
        // list reaches the index. Part 2 with index 1 is then mChildrenOfChildren[1][1]; otherwise
        // the part itself is reported with index -1.
        const bool ownParts = child.mMode == PresetDataId::eMode_Multi &&
                              mCurrentPreset.mChildrenOfChildren.size() >= part &&
                              index < mCurrentPreset.mChildrenOfChildren[part - 1].size();
        if (ownParts)
        {
            edited = &mCurrentPreset.mChildrenOfChildren[part - 1][index];
            editedIndex = static_cast<int>(index);
        }
        else
            edited = &child;
    }
    else if (mCurrentPreset.mId.mMode == PresetDataId::eMode_Multi && index < children.size())
    {
        // In a whole preset in multi mode, index 1 reports mChildren[1]. An index beyond the
        // children reports the preset itself with -1.
        edited = &children[index];
        editedIndex = static_cast<int>(index);
    }
    else
        edited = &mCurrentPreset.mId;
    // edited points into the current preset; PublishEdited copies it before any listener can run.
    PublishEdited(*edited, static_cast<int>(part), editedIndex);
}

void IPresetManager::SetChildPresetName(const PresetDataId& source, unsigned part, unsigned index)
{
    PresetDataId edited;
    if (part != 0)
    {
        auto& lists = mCurrentPreset.mChildrenOfChildren;
        // Both indices are tested before anything is written, so a bad one leaves the name, the
        // modified mark and the listeners alone.
        if (part - 1 >= lists.size() || index >= lists[part - 1].size())
            return;
        lists[part - 1][index].mName = source.mName;
        // The name changes one level further down, but the identity reported is that of the part
        // holding it; the index tells which of its children was renamed.
        if (part - 1 < mCurrentPreset.mChildren.size())
            edited = mCurrentPreset.mChildren[part - 1];
    }
    else
    {
        if (index >= mCurrentPreset.mChildren.size())
            return;
        mCurrentPreset.mChildren[index].mName = source.mName;
        edited = mCurrentPreset.mChildren[index];
    }
    mModified = true;
    PublishEdited(edited, static_cast<int>(part), static_cast<int>(index));
}

void IPresetManager::SetPartName(const std::string& name, unsigned slot, unsigned part)
{
    PresetDataId source;
    source.mName = name;
    // The names shift by one level: slot is the part of SetChildPresetName, and part is its index.
    SetChildPresetName(source, slot, part);
}

// The reference points into the current preset and ends when these lists are resized or the preset
// is replaced, so it should be fetched again after such a step.
std::vector<PresetDataId>& IPresetManager::GetEditedPartChildren()
{
    const int selected = mSelectedPart;
    if (IsCurrentMultiCapable() && selected >= 1 && static_cast<size_t>(selected) <= mCurrentPreset.mChildren.size())
    {
        // Grows the list so that the index below is valid even for a part that has had no children
        // so far.
        if (mCurrentPreset.mChildrenOfChildren.size() < mCurrentPreset.mChildren.size())
            mCurrentPreset.mChildrenOfChildren.resize(mCurrentPreset.mChildren.size());
        return mCurrentPreset.mChildrenOfChildren[static_cast<size_t>(selected) - 1];
    }
    return mCurrentPreset.mChildren;
}

PresetDataId& IPresetManager::GetEditedPartIdentity()
{
    // Uses the same test as GetEditedPartChildren, so the identity and the children belong to the
    // same part.
    const int selected = mSelectedPart;
    if (IsCurrentMultiCapable() && selected >= 1 && static_cast<size_t>(selected) <= mCurrentPreset.mChildren.size())
        return mCurrentPreset.mChildren[static_cast<size_t>(selected) - 1];
    return mCurrentPreset.mId;
}

void IPresetManager::BuildPartPresetData(PresetData& out, unsigned part)
{
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    // The group has to be chosen first, because BuildPresetData asks the wrapper for its parameter
    // ids.
    wrapper.UseSavePresetGroup();
    wrapper.BuildPresetData(out, part);
}

// ---- loading ----
void IPresetManager::InitPresetToLoad(const PresetLoadRequest& request)
{
    if (!mPresetLoader)
    {
        CLOG_AT("preset", LogLevel::Error, "no preset loader, the request is dropped: ", request.mPath.string());
        return;
    }
    // The request comes from the GUI or the host: an error of the load is logged, never thrown back.
    try
    {
        mPresetLoader->Load(request);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "load of ", request.mPath.string(), " : ", error.what());
    }
}

bool IPresetManager::LoadPresetData(PresetData& preset, const PresetLoadRequest& request)
{
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    // A failed load returns before SetCurrentPreset, so this method then makes nothing current and
    // posts nothing.
    if (!PresetLoader::LoadPreset(preset, request.mPart, &wrapper, IsRestoringState(), request.mLoadMode))
        return false;
    SetCurrentPreset(preset, request.mPath, request.mPart);
    return true;
}

// Loads a stored preset into one instance of the selected part: its values are renamed to that
// instance, moved to the part and applied, and the child's identity follows.
bool IPresetManager::LoadPresetInSlot(const PresetDataId& id, int fromInstance, unsigned toInstance)
{
    // Read once, so the loading mark is lowered for the same part it was raised for, even if the
    // selection changes meanwhile.
    const int part = mSelectedPart;
    // Instances count from 0 but are shown from 1: instance 0 gives "Single 1 Load : " and the
    // name.
    ScopedUndoTransaction transaction(*this, "Single " + std::to_string(toInstance + 1) + " Load : " + id.mName);
    SetPresetLoading(true, part);
    // Declared after the transaction and therefore destroyed before it: the loading mark is
    // lowered while the transaction is still open, on each return and on an exception.
    const Velmora::ScopeExit loadingEnd([this, part] { SetPresetLoading(false, part); });

    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    wrapper.UsePresetGroupThroughManager();
    auto [read, valid] = ReadPresetData(id);
    if (!valid)
        return false;
    // A negative source stands for the first instance, so -1 and 0 give the same result. The
    // renaming comes before the change to the part's form.
    read.ConvertPresetChildXToChildY(fromInstance < 0 ? 0 : fromInstance, static_cast<int>(toInstance));
    read.ConvertPresetToTonariumSlot(static_cast<unsigned>(part), 2);
    const PresetParamIdList ids = wrapper.GetInstanceParamIds(static_cast<int>(toInstance),
                                                              static_cast<unsigned>(part));
    const bool applied = wrapper.ApplyValues(ids, read, static_cast<unsigned>(part), IPresetParamWrapper::kNormalTable);
    std::vector<PresetDataId>& children = GetEditedPartChildren();
    // The child takes the new identity only when its values were applied, which keeps the name and
    // the parameters in step.
    if (applied && toInstance < children.size())
        children[toInstance] = id;
    return applied;
}

// The record may be used only when the flag is true; a missing database, an identity without a
// file and a failed read give false.
std::pair<PresetData, bool> IPresetManager::ReadPresetData(const PresetDataId& id)
{
    PresetData record;
    if (mPresetDatabase == nullptr)
        return {record, false};
    const std::string path = mPresetDatabase->GetPresetFilePath(id);
    if (path.empty())
        return {record, false};
    const bool read = PresetData::ReadPresetFile(path, record,
                                                 PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert);
    return {record, read};
}

bool IPresetManager::IsPresetVersionSupported(const PresetData& preset, int instrumentId)
{
    // Answered before the wrapper is asked for, so instrument 0 works without one.
    if (instrumentId == 0)
        return true;
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    // A preset is refused only when it was saved by a newer version: saved 1.3 with 1.2 installed
    // fails, while an equal or older one passes. An empty installed version accepts it.
    auto supported = [&wrapper](int32_t id, const std::string& saved) {
        const std::string installed = wrapper.GetInstrumentVersion(id);
        return installed.empty() || !VersionAStrictlyGreaterThanVersionB(saved, installed);
    };
    // For this instrument the children's versions decide, and children with instrument 0 are
    // passed over; the version in the preset's own identity is not compared.
    if (instrumentId == PresetCatalog::kTonariumId)
    {
        for (const PresetDataId& child : preset.mChildren)
        {
            if (child.mInstrumentId == 0)
                continue;
            if (wrapper.GetInstrumentVersion(child.mInstrumentId).empty())
                return true;
            if (!supported(child.mInstrumentId, child.mInstrumentVersion))
                return false;
        }
        return true;
    }
    return supported(preset.mId.mInstrumentId, preset.mId.mInstrumentVersion);
}

// ---- single and multi ----
bool IPresetManager::ConvertSingleOnSlot1ToMulti()
{
    CLOG("preset", LogLevel::Notice, "Convert Single On Slot 1 To Multi ", mCurrentPreset.mId.ToString());
    AddStatisticsEvent("Multi", "Convert To Multi", 1);
    PresetDataId& own = mCurrentPreset.mId;
    own.mMode = PresetDataId::eMode_Multi;
    own.mRuntimeFlag2 = true;
    // The test leaves out instrument 50 and asks for an instrument in both parts.
    if ((own.mInstrumentId == 1 || own.mInstrumentId == 60) && own.mInstrumentPart1 != 0 && own.mInstrumentPart2 != 0 &&
        !own.mRuntimeFlag3)
        own.mRuntimeFlag3 = true;
    mModified = true;
    // The listeners receive the loaded notification here although no file was read.
    PostNotification(eNotify_PresetLoaded);
    return true;
}

bool IPresetManager::ConvertMultiToSingle(int removedPart)
{
    CLOG("preset", LogLevel::Notice, "Turn Multi to Single By removing slot ", removedPart);
    mCurrentPreset.mId.mMode = PresetDataId::eMode_Single;
    // The preset takes the name of the part that remains: removing part 2 keeps mChildren[0], any
    // other number keeps mChildren[1]. Both children stay in the list.
    if (mCurrentPreset.mChildren.size() == 2)
        mCurrentPreset.mId.mName = mCurrentPreset.mChildren[removedPart == 2 ? 0 : 1].mName;
    PostNotification(eNotify_PresetLoaded);
    return true;
}

void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues)
{
    const PresetDataId edited = GetEditedPartIdentity();
    CLOG_AT("preset", LogLevel::Error, "Convert Single To Multi ", edited.ToString());
    // Ends before any undo step is opened, so asking again for an edited preset already in multi
    // mode changes nothing.
    if (edited.mMode == PresetDataId::eMode_Multi)
        return;

    IUndoSystem* undo = GetUndoSystem();
    bool opened = false;
    // When a transaction is already running, its owner covers this change and nothing is opened or
    // ended here.
    if (undo != nullptr && !undo->IsInTransaction())
    {
        BeginPresetLoadUndo(false);
        undo->BeginTransaction("Convert to Multi", false);
        opened = true;
    }
    // Ends what this call opened on each way out, an exception included. opened is true only when
    // undo is not null.
    struct UndoEnd
    {
        IPresetManager& manager;
        IUndoSystem* undo;
        bool opened;
        ~UndoEnd()
        {
            if (!opened)
                return;
            manager.AbortPresetLoadUndo();
            undo->EndTransaction(false);
        }
    } undoEnd {*this, undo, opened};

    {
        // The inner scope ends this reference before the block below clears mChildrenOfChildren,
        // which could leave it dangling.
        std::vector<PresetDataId>& target = GetEditedPartChildren();
        // Former children are dropped and each slot receives a copy of the edited identity, still
        // in single mode because the mode changes only further down.
        target.assign(PresetCatalog::GetSlotCountForInstrument(edited.mInstrumentId), edited);
    }
    // Converting a whole preset can change its number of children, so the lists below them start
    // again empty, one per child.
    if (mCurrentPreset.mChildren.size() != mCurrentPreset.mChildrenOfChildren.size())
    {
        mCurrentPreset.mChildrenOfChildren.clear();
        mCurrentPreset.mChildrenOfChildren.resize(mCurrentPreset.mChildren.size());
    }
    GetEditedPartIdentity().mMode = PresetDataId::eMode_Multi;
    if (copyValues)
    {
        RequirePresetParamWrapper().UsePresetGroupThroughManager();
        const size_t count = GetEditedPartChildren().size();
        // Instance 0 is the source, so the loop starts at 1; two children mean a single copy from
        // 0 to 1.
        for (size_t i = 1; i < count; ++i)
            CopyInstanceValues(0, static_cast<int>(i));
    }
    UpdatePresetModeParam(mSelectedPart);
    PostNotification(eNotify_PresetLoaded);
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& edited = GetEditedPartIdentity();
    CLOG_AT("preset", LogLevel::Error, "Convert Multi To Single ", edited.ToString());
    // Only the mode changes and the children stay listed, but a later conversion back to multi
    // assigns them anew instead of using them.
    edited.mMode = PresetDataId::eMode_Single;
    UpdatePresetModeParam(mSelectedPart);
    PostNotification(eNotify_PresetLoaded);
}

bool IPresetManager::CopyInstanceValues(int fromInstance, int toInstance)
{
    const int part = mSelectedPart;
    SetPresetLoading(true, part);
    // Lowers the loading mark even when RequirePresetParamWrapper throws below.
    const Velmora::ScopeExit loadingEnd([this, part] { SetPresetLoading(false, part); });
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    wrapper.UsePresetGroupThroughManager();
    return wrapper.CopyProcessorInstance(fromInstance, toInstance, static_cast<unsigned>(part));
}

// ---- names and texts ----
std::string IPresetManager::GetInstrumentDisplayName(unsigned)
{
    // The argument is not used: the answer is the product's own name for any part.
    return CatalogueFolder(PresetCatalog::kProductId);
}

std::string IPresetManager::GetParamDisplayNameById(PresetParamId id)
{
    // Without a wrapper the text is empty, where the methods that use RequirePresetParamWrapper
    // would throw.
    return mPresetParamWrapper ? mPresetParamWrapper->GetParamDisplayName(id) : std::string();
}

std::string IPresetManager::GetParamNameById(PresetParamId id)
{
    return mPresetParamWrapper ? mPresetParamWrapper->GetParamName(id) : std::string();
}

void IPresetManager::GetPartParamIds(PresetParamIdList& out, unsigned part)
{
    out = RequirePresetParamWrapper().GetPresetParamIds(part, IPresetParamWrapper::kNormalTable);
}

void IPresetManager::GetPartMidiAssignableParamIds(PresetParamIdList& out, unsigned part)
{
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    // Has to come before the ids are asked for, since the group chosen on the wrapper decides
    // which ones it lists.
    wrapper.UseMidiAssignableGroup();
    out = wrapper.GetPresetParamIds(part, IPresetParamWrapper::kNormalTable);
}

std::pair<std::string, std::string> IPresetManager::GetParamValueTexts(int32_t, const std::string& name, float value,
                                                                       const std::array<int, 3>&)
{
    // Only the decimals are chosen here: a value of 0.25 gives the name and "0.250".
    return {name, FloatText(value)};
}

// ---- folders ----
fs::path IPresetManager::GetPresetRoot() const
{
    // A database that is present decides the root; mPresetsFolder is the fallback without one.
    if (mPresetDatabase != nullptr)
        return mPresetDatabase->GetDatabaseFolder();
    return mPresetsFolder;
}

fs::path IPresetManager::GetPresetTempFolder() const
{
    return GetPresetRoot() / PresetWords::kTmp;
}

// ---- saving ----
PresetData IPresetManager::BuildCurrentPresetRecord(unsigned part)
{
    return BuildSaveRecord(mCurrentPreset, part);
}

// Combines the wrapper's present values with the identity and children of identitySource, so a
// preset can be saved under another name while the current one stays as it is.
PresetData IPresetManager::BuildSaveRecord(const PresetData& identitySource, unsigned part)
{
    IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    wrapper.UseSavePresetGroup();
    PresetData record;
    wrapper.BuildPresetData(record, part);
    // BuildPresetData has filled in the current preset's identity, so the wanted one has to be set
    // after it.
    record.mId = identitySource.mId;
    if (!IsSoundDesignModeActive())
        record.mId.mArtist.clear();
    record.mChildren = identitySource.mChildren;
    record.mChildrenOfChildren = identitySource.mChildrenOfChildren;
    return record;
}

bool IPresetManager::SavePreset(const PresetData& identitySource, unsigned part, bool makeCurrent)
{
    PresetData record = BuildSaveRecord(identitySource, part);

    const PresetSaveResult saved = SavePresetFileAndUpdatePresetList(record, part, false, makeCurrent);
    if (!saved.mSuccess)
        return false;
    if (makeCurrent)
    {
        // The preset made current is the one in the file: a user preset unless saved in sound-design mode.
        record.mId.mIsFactory = IsSoundDesignModeActive();
        const PresetDataId& current = mCurrentPreset.mId;
        // Saving over the same name, bank and instrument counts as the same preset, and no load
        // undo is recorded for it.
        const bool changed = record.mId.mName != current.mName || record.mId.mPackName != current.mPackName ||
                             record.mId.mInstrumentId != current.mInstrumentId;
        if (changed)
            BeginPresetLoadUndo(false);
        // Passes the path that was written, so none has to be derived. For part 0 this also lowers
        // the modified mark.
        SetCurrentPreset(record, fs::path(saved.mPath), part);
        if (changed)
            EndPresetLoadUndo();
    }
    return true;
}

PresetSaveResult IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, unsigned part,
                                                                   bool skipWrapper, bool selectInBrowser)
{
    // The conversions below work on a copy, so the caller's preset keeps its own form.
    PresetData copy = preset;
    copy.mId.mIsFactory = IsSoundDesignModeActive();
    copy.ConvertTonariumSlotToPluginSingle(part, false);
    copy.UpdateVariationIndex();
    copy.SyncPartInstruments();
    // With skipWrapper the versions in the preset are written unchanged, and the save works
    // without a wrapper.
    if (!skipWrapper)
        RequirePresetParamWrapper().UpdatePresetVersions(copy);

    // Names become path components: a name the sanitiser would change is refused, never rewritten.
    if (CheckName(copy.mId.mName) != 0 || CheckName(copy.mId.mPackName) != 0)
    {
        CLOG_AT("preset", LogLevel::Error, "could not save to file, the preset or bank name is not allowed ",
                copy.mId.ToString());
        return {};
    }

    std::string path;
    bool written = false;
    if (copy.mId.mPlaylistPreset != 0)
    {
        // The playlist's loaded entry names the file; without one the path is empty and refused.
        if (mBrowserController)
            path = mBrowserController->GetCurrentPlaylistEntryPath();
        written = copy.SaveToFileFromFullPath(path);
    }
    else
    {
        const fs::path folder = mPresetsFolder / CatalogueFolder(copy.mId.mInstrumentId);
        written = copy.SaveToFile(folder.string());
        path = copy.mId.GetFilePath(folder, copy.mId.mIsFactory).string();
    }
    if (!written)
    {
        CLOG_AT("preset", LogLevel::Error, "could not save to file ", copy.mId.ToString());
        return {};
    }

    // A failed registration is only logged: the file is already written, and the save still counts
    // as successful.
    if (mBrowserController && mBrowserController->AddOrUpdatePreset(copy.mId, path, 0, true) <= 0)
        CLOG_AT("preset", LogLevel::Error, "could not register the saved preset in the database ", path);
    // An import raises mBatchImport before each file, so the browser is not refreshed per preset;
    // AddPresetsToDataBase refreshes the filters once at its end.
    if (!mBatchImport && mBrowserController)
    {
        mBrowserController->RefreshFilters(false);
        mBrowserController->RefreshPresetList(true, selectInBrowser);
    }
    mBatchImport = false;
    return {path, true};
}

std::vector<std::pair<PresetDataId, std::string>> IPresetManager::AddPresetsToDataBase(std::vector<PresetData> presets,
                                                                                       bool skipWrapper)
{
    std::vector<std::pair<PresetDataId, std::string>> saved;
    if (presets.empty())
        return saved;
    // The first preset names the bank for the whole import; the loop below gives that name to the
    // others too.
    std::string bank = presets.front().mId.mPackName;
    if (mPresetDatabase != nullptr)
    {
        for (const PresetData& preset : presets)
        {
            // One clash is enough to rename the bank, so the search stops at the first preset
            // found.
            if (mPresetDatabase->PresetExists(preset.mId, false))
            {
                MakeUniquePackName(bank);
                break;
            }
        }
    }

    // The bank picture that arrived with the bank takes the bank's name.
    try
    {
        const std::string shared = Velmora::Resources::GetInstance()->GetSharedFolder();
        if (shared.empty())
            throw std::runtime_error("no shared folder");
        const fs::path folder = fs::path(shared + "/images/kx8_images/packs");
        const fs::path picture = folder / mBankImageName;
        std::error_code error;
        if (fs::exists(picture, error))
        {
            // The bank name becomes part of a path here, before the save has checked it, so it has
            // to pass the same test first.
            if (CheckName(bank) != 0)
                throw std::runtime_error("the bank name is not allowed");
            const fs::path target = folder / (bank + ".png");
            fs::rename(picture, target, error);
            // A rename can fail, for instance between two volumes; the picture is then copied over
            // any older one and the source removed.
            if (error)
            {
                error.clear();
                fs::copy_file(picture, target, fs::copy_options::overwrite_existing, error);
                if (error)
                    throw std::runtime_error(error.message());
                // A failure to remove the source is ignored, since the copy is already in place.
                fs::remove(picture, error);
            }
        }
    }
    catch (const std::exception& error)
    {
        // Trouble with the picture is only logged, and the presets are still imported.
        CLOG_AT("preset", LogLevel::Error, "could not rename bank png file to ", bank, ".png ", error.what());
    }

    for (PresetData& preset : presets)
    {
        // The final bank name has to be set before the existence test, which compares it.
        preset.mId.mPackName = bank;
        if (mPresetDatabase != nullptr && mPresetDatabase->PresetExists(preset.mId, true))
            MakeUniquePresetName(preset.mId);
        preset.mId.mIsFactory = false;
        // Raised again for each preset, because a successful save lowers it.
        mBatchImport = true;
        const PresetSaveResult result = SavePresetFileAndUpdatePresetList(preset, 0, skipWrapper, false);
        // The returned identity carries the bank and preset names after any renaming; presets that
        // could not be saved are missing from the result.
        if (result.mSuccess)
            saved.emplace_back(preset.mId, result.mPath);
        else
            CLOG_AT("preset", LogLevel::Error, "Import : could not save to file ", preset.mId.ToString());
    }
    // A save that failed returned before lowering the mark, so it is lowered here for the next
    // ordinary save.
    mBatchImport = false;
    if (mBrowserController)
        mBrowserController->RefreshFilters(true);
    return saved;
}

void IPresetManager::MakeUniquePackName(std::string& name)
{
    if (mPresetDatabase == nullptr)
        return;
    // Dropping an old number first makes a taken "Bank_1" become "Bank_2" when that is free,
    // rather than "Bank_1_1".
    const std::string base = StripNumberSuffix(name);
    // The loop ends at the first name the database does not know. A name that is free from the
    // start is kept as it is, even beyond the length limit.
    for (int k = 1; mPresetDatabase->PackNameExists(name); ++k)
    {
        std::string suffix(1, '_');
        suffix += std::to_string(k);
        // The suffix is counted against the limit: "_10" takes 3 of the 24 code points and leaves
        // 21 for the name.
        const size_t room = kPackNameLimit > suffix.size() ? kPackNameLimit - suffix.size() : 0;
        name = CutCodePoints(base, room) + suffix;
    }
}

void IPresetManager::MakeUniquePresetName(PresetDataId& id)
{
    if (mPresetDatabase == nullptr)
        return;
    // Works like the bank names but without a length limit: a taken "Pad" becomes "Pad_1", then
    // "Pad_2".
    const std::string base = StripNumberSuffix(id.mName);
    for (int k = 1; mPresetDatabase->PresetNameExists(id.mName); ++k)
        id.mName = base + '_' + std::to_string(k);
}

ExportResult IPresetManager::ExportPresets(const fs::path& path, std::vector<PresetData> presets)
{
    if (mPresetParamWrapper)
    {
        mPresetParamWrapper->UseSavePresetGroup();
        for (PresetData& preset : presets)
        {
            // The first preset with the current one's bank and name is exported with the present
            // parameter values instead of those handed in.
            if (preset.mId.mPackName == mCurrentPreset.mId.mPackName && preset.mId.mName == mCurrentPreset.mId.mName)
            {
                mPresetParamWrapper->BuildPresetData(preset, 0);
                break;
            }
        }
    }
    return Export(path, presets, [this](PresetData& preset, std::vector<FileToExport>& files) {
        CallWithSampleSettings(preset, files, 0);
    });
}

ImportCallback IPresetManager::MakeImportCallback()
{
    // The callback holds a plain pointer to this manager, so it must not be called after the
    // manager is gone.
    return [this](PresetData& preset, std::vector<FileToImport>& files) {
        PlaceImportedPresetSamples(preset, files, false);
    };
}

// The first test that fails decides the message, so missing entries are reported before reserved
// or disallowed names.
PresetSaveCheck IPresetManager::ValidateSave(const PresetDataId& id)
{
    auto fail = [](std::string title, std::string message) {
        return PresetSaveCheck {false, std::move(title), std::move(message)};
    };
    if (id.mName.empty())
        return fail("Missing information", "Preset's name is mandatory");
    if (id.mSoundDesigner.empty())
        return fail("Missing information", "Author's name is mandatory");
    if (id.mPackName.empty())
        return fail("Missing information", "Bank's name is mandatory");
    if (id.mType.empty())
        return fail("Missing information", "Type's name is mandatory");
    // The comparison ignores case, so "Factory" and "FACTORY" are refused alike outside
    // sound-design mode.
    if (!IsSoundDesignModeActive() && ToLower(id.mPackName) == "factory")
        return fail("Reserved bank name", id.mPackName + " is a reserved bank name");
    // The save applies the same check to both names but only logs a refusal; here the user can be
    // given a message.
    if (const int code = CheckName(id.mPackName); code != 0)
        return fail("Action canceled", GetNameErrorMessage(code, "bank"));
    if (const int code = CheckName(id.mName); code != 0)
        return fail("Action canceled", GetNameErrorMessage(code, "preset"));
    return {};
}

bool IPresetManager::PresetFileExists(const PresetDataId& id)
{
    const fs::path folder = GetPresetRoot() / CatalogueFolder(id.mInstrumentId);
    std::error_code error;
    // A path that cannot be examined counts as not existing, and nothing is thrown.
    return fs::exists(id.GetFilePath(folder, id.mIsFactory), error);
}

// ---- temporary preset files ----
fs::path IPresetManager::TempFilePath(const PresetDataId& id, bool withPack) const
{
    fs::path path = GetPresetTempFolder();
    // Names are rewritten here rather than refused as in a real save. Without the bank folder,
    // presets of the same name from two banks share one file.
    if (withPack)
        path /= SanitizePathComponent(id.mPackName);
    return path / SanitizePathComponent(id.mName);
}

bool IPresetManager::WriteTempFile(std::string& outPath, PresetData& record, bool withPack)
{
    const fs::path path = TempFilePath(record.mId, withPack);
    if (!PresetData::WritePresetFile(path, record))
        return false;
    // Set only after a successful write, so on failure the caller's text stays unchanged.
    outPath = path.string();
    return true;
}

bool IPresetManager::SaveCurrentToTempFile(std::string& outPath)
{
    PresetData record;
    BuildCurrentPresetData(record);
    return WriteTempFile(outPath, record, false);
}

bool IPresetManager::SavePartToTempFile(std::string& outPath, unsigned part)
{
    PresetData record;
    BuildPartPresetData(record, part);
    // The values built for a part carry its key prefix, so the record is turned into the plain
    // single form before it is written.
    record.ConvertTonariumSlotToPluginSingle(part, false);
    return WriteTempFile(outPath, record, false);
}

bool IPresetManager::SavePresetToTempFile(std::string& outPath, const PresetData& preset)
{
    // WriteTempFile takes a record that can be changed, so the caller's preset is copied first.
    PresetData record = preset;
    return WriteTempFile(outPath, record, true);
}

bool IPresetManager::SaveFilePartToTempFile(std::string& outPath, unsigned part, const std::string& sourceFile,
                                            int mode)
{
    PresetData record;
    // An unreadable source ends here, and no temporary file is written.
    if (!PresetData::ReadPresetFile(sourceFile, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
        return false;
    record.ConvertTonariumSlotToPluginSingle(part, mode != 0);
    return WriteTempFile(outPath, record, true);
}

std::optional<juce::URL> GetUrlFromResources(IPresetManager& presetManager, int instrumentId, const std::string& key)
{
    nlohmann::json information;
    if (!presetManager.GetProductInformation(information, instrumentId))
        return std::nullopt;
    // Calls the overload that searches the JSON, not this function again.
    const std::optional<std::string> address = GetUrlFromResources(information, key);
    if (!address)
        return std::nullopt;
    juce::URL url(juce::String::fromUTF8(address->c_str()));
    // An address that gives an empty URL counts as not found, so a returned URL has some text in
    // it.
    if (url.toString(true).isEmpty())
        return std::nullopt;
    return url;
}
} // namespace JuceVelmoraLib
