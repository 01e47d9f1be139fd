/*
 * Keeps the sample browser's two columns in step with the sample path parameters. Two banks are
 * tracked: the displayed one, which follows the user's browsing, and the committed one, which
 * UpdateViewFromModel derives from the stored path. Choosing a bank changes only the displayed
 * one, while choosing a sample writes the path parameter, whose change comes back through
 * UpdateViewFromModel. UpdateLists then refills the columns and marks a sample only where both
 * banks agree. The build order is Create, UpdateAfterChildrenLoading, which finds the lists and
 * buttons, and InitAfterAllGUILoaded, which shows the stored path and finds the popup.
 */
#include "jucevelmoralib/src/Samples/NewSampleBrowser.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/XmlPrinter.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;
using DeclarativeUI::SmartComponent;

namespace
{
constexpr const char* kSample = "sample";

// A text shorter than the prefix compares unequal, so no length test is needed.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A lone "/" is kept, and "/data/samples//" becomes "/data/samples". The root is later joined with
// "/" and a folder name.
std::string WithoutTrailingSlashes(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
} // namespace

NewSampleBrowser::NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const Settings& settings)
    : SmartComponent(name), ISmartComponentListener(name), IViewControlled(generator, settings.mParamIds, this),
      mSampleRoot(settings.mSampleRoot), mSamplePathParamIds(settings.mSamplePathParamIds),
      mCurrentSampleParamId(settings.mCurrentSampleParamId),
      mNoCurrentSampleParam(settings.mCurrentSampleParamId == -1), mCueParamId(settings.mCueParamId),
      mHasCueParam(settings.mCueParamId != -1), mDefaultBank(settings.mDefaultBank),
      mDefaultSample(settings.mDefaultSample), mDefaultUserBank(settings.mDefaultUserBank),
      mBankSubfolder(settings.mBankSubfolder)
{
    // The position in this vector is the slot number that the current-sample parameter selects.
    // Ids 12, 10, 11 become 10, 11, 12, so slot 0 uses id 10.
    std::sort(mSamplePathParamIds.begin(), mSamplePathParamIds.end());
    RegisterSignal<void(const std::string&)>("FileNameChanged", &mFileNameChanged);
    RegisterSignal<void(const std::string&)>("SamplePathChanged", &mSamplePathChanged);
    RegisterSignal<void()>("OpenFolderNavigator", &mOpenFolderNavigator);
    RegisterSignal<void()>("OpenFileNavigator", &mOpenFileNavigator);
    RegisterSignal<void(const std::string&)>("RemovedSample", &mRemovedSample);
    RegisterSignal<void(const std::string&)>("RemovedFolder", &mRemovedFolder);
    RegisterSignal<void(std::int32_t)>("SwitchedToFactoryBankList", &mSwitchedToFactoryBankList);
    RegisterSignal<void()>("SampleDoubleClicked", &mSampleDoubleClicked);

    // The lambda stores the slot name as a bare pointer, so it has to be a string literal or
    // something else that outlives the browser.
    const auto voidSlot = [this](const char* slot, void (NewSampleBrowser::*call)()) {
        RegisterSlot<void()>(slot, [this, slot, call] { Guarded(slot, [&] { (this->*call)(); }); });
    };
    RegisterSlot<void()>("LoadingFailed", [this] { Guarded("LoadingFailed", [&] { ShowLoadError({}); }); });
    // The stepping slots pass true for selection, whereas the arrow keys in keyPressed pass false
    // and move the cue.
    RegisterSlot<void()>("LoadPrevious", [this] { Guarded("LoadPrevious", [&] { SelectRelativeSample(-1, true); }); });
    RegisterSlot<void()>("LoadNext", [this] { Guarded("LoadNext", [&] { SelectRelativeSample(1, true); }); });
    voidSlot("CloseBrowser", &NewSampleBrowser::Hide);
    voidSlot("ClearSelection", &NewSampleBrowser::ClearCurrentSelection);
    RegisterSlot<void(const std::string&)>("LoadInSampleRoot", [this](const std::string& text) {
        Guarded("LoadInSampleRoot", [&] { LoadInSampleRoot(text); });
    });
    RegisterSlot<void(const std::string&)>(
        "AddFolder", [this](const std::string& path) { Guarded("AddFolder", [&] { ImportFolder(path, true); }); });
    RegisterSlot<void(const std::string&)>("AddSample", [this](const std::string& path) {
        Guarded("AddSample", [&] { ImportSampleFile(path, true, true); });
    });
    RegisterSlot<void(const std::string&)>(
        "AddSamples", [this](const std::string& text) { Guarded("AddSamples", [&] { ImportSamples(text); }); });
    RegisterSlot<void(const std::string&)>("AddMultipleSamples", [this](const std::string& text) {
        Guarded("AddMultipleSamples", [&] { ImportPathList(text); });
    });
    RegisterSlot<void(std::int32_t)>("ViewFactoryBankList", [this](std::int32_t value) {
        Guarded("ViewFactoryBankList", [&] { ViewFactoryBankList(value); });
    });
}

// A button destroyed earlier has been set to null by onComponentBeingDeleted, so RemoveListener is
// called on living components.
NewSampleBrowser::~NewSampleBrowser()
{
    for (SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

// Throws CException on a bad description. The unique_ptr frees a half-checked browser in that
// case, and on success the caller takes ownership.
NewSampleBrowser* NewSampleBrowser::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    Settings settings;
    settings.mParamIds = record.mParamIds;
    // Names and ids are paired by index, and the shorter of the two lists ends the loop.
    for (size_t i = 0; i < record.mParamIds.size() && i < record.mParamNames.size(); ++i)
    {
        const std::string& title = record.mParamNames[i];
        const std::int32_t id = record.mParamIds[i];
        // A prefix test, so "sample-path", "sample-path-1" and so on each add a slot. The other
        // two names must match exactly, and the last match wins.
        if (StartsWith(title, "sample-path"))
            settings.mSamplePathParamIds.push_back(id);
        else if (title == "cue-sample-path")
            settings.mCueParamId = id;
        else if (title == "current-sample")
            settings.mCurrentSampleParamId = id;
    }
    // Without a samples manager the root stays empty, which is rejected further down.
    if (context.mSamplesManager != nullptr)
        settings.mSampleRoot = WithoutTrailingSlashes(context.mSamplesManager->GetSamplesRoot());
    settings.mDefaultBank = XMLUtils::GetRequiredStringAttribute(context, "default-bank", element, nullptr, name);
    settings.mDefaultSample = XMLUtils::GetRequiredStringAttribute(context, "default-sample", element, nullptr, name);
    settings.mDefaultUserBank = XMLUtils::GetRequiredStringAttribute(context, "default-user-bank", element, nullptr,
                                                                     name);
    settings.mBankSubfolder = XMLUtils::GetOptionalStringAttribute(context, "bank-subfolder", element, nullptr, "");

    // Built before the checks because they look up parameter controllers through the browser
    // itself.
    auto browser = std::make_unique<NewSampleBrowser>(name, record.mGenerator, settings);
    if (settings.mSamplePathParamIds.empty())
        throw Velmora::CException("SampleBrowser : no sample path param defined.", __FILE__, __LINE__);
    // The value of the current-sample parameter is used as an index into the path ids, so the
    // counts must agree: 4 sample paths need a parameter with 4 values.
    if (settings.mCurrentSampleParamId != -1 &&
        browser->GetParamController(settings.mCurrentSampleParamId).GetItemCount() !=
            static_cast<int>(settings.mSamplePathParamIds.size()))
        throw Velmora::CException(
            "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.", __FILE__,
            __LINE__);
    // Paths are stored as text in these parameters, so each must be a data parameter with room for
    // at least one byte.
    for (const std::int32_t id : browser->GetSamplePathParamIds())
        if (!browser->GetParamController(id).HasDataDefault() || browser->GetParamController(id).GetMaxDataSize() == 0)
            throw Velmora::CException("SampleBrowser : Sample path param must be a data.", __FILE__, __LINE__);
    if (settings.mSampleRoot.empty())
        throw Velmora::CException("SampleBrowser : sample root folder not defined.", __FILE__, __LINE__);
    return browser.release();
}

// ---- Build phases ----

void NewSampleBrowser::UpdateAfterChildrenLoading()
{
    // The child components are found by name, built from the browser's own name plus a suffix: a
    // browser called "Browser" needs "Browser_FactoryBankList", "Browser_Close" and so on. A
    // missing child throws.
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = GetNameUtf8();
    const auto find = [&](const char* suffix, const char* message) {
        SmartComponent* child = FindChild(name + suffix, true);
        if (child == nullptr)
            throw Velmora::CException(message, __FILE__, __LINE__);
        return child;
    };
    // A child of the wrong type counts as missing. The list receives its owner and folder settings
    // here, before UpdateLists first asks it to fill.
    const auto bankList = [&](const char* suffix, const char* message, bool factory) {
        auto* list = dynamic_cast<NewSampleBankList*>(FindChild(name + suffix, true));
        if (list == nullptr)
            throw Velmora::CException(message, __FILE__, __LINE__);
        list->mOwner = this;
        list->mDefaultUserBank = mDefaultUserBank;
        list->mBankSubfolder = mBankSubfolder;
        list->mIsFactoryList = factory;
        return list;
    };
    mFactoryBankList = bankList("_FactoryBankList", "SampleBrowser : couldn't find sample factory bank list component.",
                                true);
    mUserBankList = bankList("_UserBankList", "SampleBrowser : couldn't find sample user bank list component.", false);
    mSampleList = dynamic_cast<NewSampleList*>(FindChild(name + "_SampleList", true));
    if (mSampleList == nullptr)
        throw Velmora::CException("SampleBrowser : couldn't find sample list component.", __FILE__, __LINE__);
    mSampleList->SetOwner(this);
    mSampleList->SetDefaultRowText(mDefaultSample);
    mCloseButton = find("_Close", "SampleBrowser : couldn't find close button.");
    mCloseButton->AddListener(this);
    mImportFolderButton = find("_ImportFolder", "SampleBrowser : couldn't find import folder button.");
    mImportFolderButton->AddListener(this);
    mImportSampleButton = find("_ImportSample", "SampleBrowser : couldn't find import sample button.");
    mImportSampleButton->AddListener(this);
    // From here on mActiveBankList points to one of the two bank lists, and UpdateLists fills just
    // that one.
    mActiveBankList = mFactoryBankList;
}

void NewSampleBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Shows the path already stored in the parameter. The popup has not been looked up yet, and
    // until then ShowLoadError returns without showing anything.
    UpdateViewFromModel(GetActiveSamplePathParamId());
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    SmartComponent* popup = nullptr;
    if (shared != nullptr)
        if (const auto found = shared->mComponents.find(MessagePopup::kComponentName);
            found != shared->mComponents.end())
            popup = found->second;
    // A component of another type under the popup's name is treated like a missing one, and both
    // throw.
    mMessagePopup = dynamic_cast<MessagePopup*>(popup);
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + MessagePopup::kComponentName + " not found");
}

void NewSampleBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        // The null test must come first: a button member is null once its component is gone, and a
        // null component would then match it.
        if (component == nullptr)
            return;
        if (component == mCloseButton)
            Hide();
        else if (component == mImportFolderButton)
            mOpenFolderNavigator();
        else if (component == mImportSampleButton)
            mOpenFileNavigator();
    });
}

// Nulls the member for a dying button, so neither the click handler nor the destructor uses it
// again.
void NewSampleBrowser::onComponentBeingDeleted(SmartComponent* component)
{
    for (SmartComponent** button : {&mCloseButton, &mImportFolderButton, &mImportSampleButton})
        if (*button == component)
            *button = nullptr;
}

// Receives the messages posted by DeleteSample and DeleteBank. They arrive from the message loop,
// after the deleting call has returned, so the rows are not replaced while a row or list that
// started the deletion is still on the call stack.
void NewSampleBrowser::handleMessage(const juce::Message& message)
{
    Guarded("handleMessage", [&] {
        const auto* ours = dynamic_cast<const NewSampleBrowserMessage*>(&message);
        if (ours == nullptr)
            return;
        // Deleting a bank forces the bank column to be read again, and deleting a sample forces
        // the sample column.
        if (ours->mKind == NewSampleBrowserMessage::kBankDeleted)
            UpdateLists(true, false, true, false);
        else if (ours->mKind == NewSampleBrowserMessage::kSampleDeleted)
            UpdateLists(false, true, true, false);
    });
}

// ---- The model ----

std::string NewSampleBrowser::GetBankSubfolderSuffix() const
{
    return mBankSubfolder.empty() ? std::string() : "/" + mBankSubfolder;
}

// Gives "Factory" or "User", or for example "User/Drums" with a bank subfolder. The displayed and
// committed folders are compared with this text, so they must be written in the same form.
std::string NewSampleBrowser::FolderPart(bool factory) const
{
    return (factory ? "Factory" : "User") + GetBankSubfolderSuffix();
}

// NewSampleBankList::FillUserList builds the same path from the folder UpdateLists gives it. Both
// must name the same file, or added links would not show up.
std::string NewSampleBrowser::GetLinkedFolderFile() const
{
    return mSampleRoot + "/" + NewSampleBankList::kLinkedFolderFile;
}

// Returns -1 without path parameters, a value UpdateViewFromModel and WritePath both ignore. A
// missing or out-of-range slot selector falls back to the first path.
std::int32_t NewSampleBrowser::GetActiveSamplePathParamId()
{
    if (mSamplePathParamIds.empty())
        return -1;
    if (mNoCurrentSampleParam)
        return mSamplePathParamIds.front();
    const int index = GetParamController(mCurrentSampleParamId).GetItemIndex();
    if (index < 0 || index >= static_cast<int>(mSamplePathParamIds.size()))
        return mSamplePathParamIds.front();
    return mSamplePathParamIds[static_cast<size_t>(index)];
}

// Both paths are brought to forward slashes first, so mixed separators do not affect the
// comparison.
bool NewSampleBrowser::PathLiesIn(const std::string& path, const std::string& folder)
{
    return SampleTree::RelativeInside(NewSampleBrowserList::ForwardSlashes(path),
                                      NewSampleBrowserList::ForwardSlashes(folder))
        .has_value();
}

// Works out the committed bank from a parameter's path and then refreshes the selection. Changes
// to slots other than the active one are ignored, unless the parameter is the cue path.
void NewSampleBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == -1 || mSamplePathParamIds.empty())
            return;
        // The slot selector changed, not a path, so the work is redone for the path it now points
        // at.
        if (!mNoCurrentSampleParam && paramId == mCurrentSampleParamId)
        {
            UpdateViewFromModel(GetActiveSamplePathParamId());
            return;
        }
        const std::int32_t active = GetActiveSamplePathParamId();
        const bool isCue = mHasCueParam && paramId == mCueParamId;
        if (paramId != active && !isCue)
            return;
        const std::string path = GetParamController(paramId).GetDataAsText();
        const std::string suffix = GetBankSubfolderSuffix();
        // An empty path stands for the default sample, as OnSampleSelected writes it. The default
        // factory bank is then the committed one, provided a default sample is named.
        if (path.empty())
        {
            if (!mDefaultSample.empty())
            {
                mCommittedBankFolder = "Factory" + suffix;
                mCommittedBankName = mDefaultBank;
            }
            if (paramId == active)
                mCurrentSamplePath = mDefaultSample;
        }
        else
        {
            const bool inRoot = PathLiesIn(path, mSampleRoot);
            const std::string forward = NewSampleBrowserList::ForwardSlashes(path);
            (paramId == active ? mCurrentSamplePath : mCueSamplePath) = forward;
            fs::path bank = fs::path(forward).parent_path();
            if (mFolderView)
            {
                // Climbs from the file's folder to the linked folder above it. With depth 1,
                // "/media/Kit/Snares/x.wav" gives "/media/Kit", and the whole path is the bank
                // name because the rows of the user list show whole paths.
                for (std::int64_t level = 0; level < mFolderDepth; ++level)
                    bank = bank.parent_path();
                mCommittedBankName = bank.string();
            }
            else
                mCommittedBankName = bank.filename().string();
            // In the tree view, "root/User/Kit/x.wav" gives bank "Kit" and folder "User". With the
            // subfolder "Drums", "root/User/Drums/Kit/x.wav" has "Drums" as its group, so one more
            // step up finds "User" and the suffix is added again: "User/Drums".
            const fs::path group = bank.parent_path();
            if (suffix.empty())
                mCommittedBankFolder = group.filename().string();
            else if (!mFolderView)
                mCommittedBankFolder = group.parent_path().filename().string() + suffix;
            else
                mCommittedBankFolder = group.string();
            // A file inside the sample root but under neither half, such as
            // "root/Other/Kit/x.wav", belongs to no bank the list can show. The default factory
            // bank is used instead. Paths outside the root keep what was derived above.
            if (inRoot && mCommittedBankFolder != "Factory" + suffix && mCommittedBankFolder != "User" + suffix)
            {
                mCommittedBankName = mDefaultBank;
                mCommittedBankFolder = "Factory" + suffix;
            }
        }
        // A cue change marks its row and stops here, so listeners to the signals below are not
        // told of a new sample.
        if (isCue && paramId != active)
        {
            UpdateLists(false, false, false, true);
            return;
        }
        // The sample column is not refilled, so a bank the user is browsing stays on screen. Only
        // the marked rows change.
        UpdateLists(false, false, false, false);
        // Sends the file name without folder or extension: "kick.wav" is announced as "kick".
        mFileNameChanged(mCurrentSamplePath.empty() ? std::string("Empty")
                                                    : fs::path(mCurrentSamplePath).stem().string());
        if (!mCurrentSamplePath.empty())
            mSamplePathChanged(mCurrentSamplePath);
    });
}

// The two force flags are handed to the bank and sample columns' SetFolder. refreshSamples decides
// whether the sample column is pointed at the displayed bank at all, and cue chooses between
// marking the cued and the current sample.
void NewSampleBrowser::UpdateLists(bool forceBanks, bool forceSamples, bool refreshSamples, bool cue)
{
    const std::string bank = mDisplayedBankName.empty() ? mDefaultBank : mDisplayedBankName;
    if (mActiveBankList != nullptr)
    {
        mActiveBankList->SetFolder(mSampleRoot, forceBanks, false, false);
        // Selecting follows SetFolder because the refill may have replaced the rows. The selected
        // row then tells whether the bank is a factory one, which the sample column needs below.
        mActiveBankList->SelectItemByName(bank);
        if (mActiveBankList->mSelectedItem != nullptr)
            mSelectedBankIsFactory = mActiveBankList->mSelectedItem->mIsFactory;
    }
    if (mSampleList == nullptr)
        return;
    if (refreshSamples)
    {
        // In the folder view the bank name already is a full path. In the tree view it is joined,
        // for example as "root/User/Kit". The last flag is true just for the default factory bank
        // when a default sample is named.
        if (mFolderView)
            mSampleList->SetFolder(bank, forceSamples, false, false);
        else
            mSampleList->SetFolder(mSampleRoot + "/" + mDisplayedBankFolder + "/" + bank, forceSamples,
                                   mSelectedBankIsFactory,
                                   mSelectedBankIsFactory && bank == mDefaultBank && !mDefaultSample.empty());
    }
    // The same bank name can exist in both halves, so the tree view compares the folder too: with
    // "Factory" and "Kit" committed, showing "User" and "Kit" marks nothing. In the folder view
    // the name is a whole path and suffices.
    const bool sameBank = (mFolderView || mCommittedBankFolder == mDisplayedBankFolder) && mCommittedBankName == bank;
    if (!cue)
    {
        if (sameBank)
            mSampleList->SelectItemByName(mCurrentSamplePath, false);
        else
            mSampleList->ClearSelection();
    }
    else if (sameBank)
        mSampleList->SelectItemByName(mCueSamplePath, true);
}

// ---- Bank choice ----

void NewSampleBrowser::OnBankSelected(const std::string& name, bool factory)
{
    // Changes the displayed bank alone. The committed bank stays until a sample path is written,
    // so browsing does not touch the loaded sample.
    mDisplayedBankName = name;
    mDisplayedBankFolder = FolderPart(factory);
    UpdateLists(false, false, true, false);
}

// Sets the displayed bank and announces the half, but does not refill the columns. Callers do that
// afterwards, through UpdateLists or a posted message.
void NewSampleBrowser::SelectBank(bool factory, const std::string& name)
{
    mDisplayedBankFolder = FolderPart(factory);
    mActiveBankList = mFolderView ? mUserBankList : mFactoryBankList;
    mDisplayedBankName = name;
    // While this is set ShowBankList returns at once, so a view request raised by the signal
    // cannot replace the bank chosen here.
    mSwitchingBankList = true;
    try
    {
        mSwitchedToFactoryBankList(factory ? 1 : 0);
    }
    catch (...)
    {
        // Without the reset, an exception from a listener would leave ShowBankList disabled for
        // good.
        mSwitchingBankList = false;
        throw;
    }
    mSwitchingBankList = false;
}

// 0 shows the linked folders, a positive value the tree with its factory half, and a negative
// value the tree with its user half.
void NewSampleBrowser::ViewFactoryBankList(int value)
{
    mFolderView = value == 0;
    if (mSampleList != nullptr)
        mSampleList->SetFolderView(mFolderView);
    ShowBankList(value > 0);
}

void NewSampleBrowser::ShowBankList(bool factory)
{
    if (mSwitchingBankList)
        return;
    const std::string folder = FolderPart(factory);
    NewSampleBankList* list = mFolderView ? mUserBankList : mFactoryBankList;
    // Read before mActiveBankList is reassigned, so the name comes from the list being left. With
    // nothing selected there, the default bank of the requested half is used.
    std::string name = mActiveBankList != nullptr ? mActiveBankList->mSelectedText : std::string();
    if (name.empty())
        name = factory ? mDefaultBank : mDefaultUserBank;
    // Nothing would change, so the forced reread of both columns is skipped.
    if (folder == mDisplayedBankFolder && list == mActiveBankList && name == mDisplayedBankName)
        return;
    mDisplayedBankFolder = folder;
    mActiveBankList = list;
    mDisplayedBankName = name;
    UpdateLists(true, true, true, false);
}

// Takes "bank/sample" and loads it from the factory half: "Kit/kick.wav" becomes
// "root/Factory/Kit/kick.wav". A text that does not split into two pieces is ignored.
void NewSampleBrowser::LoadInSampleRoot(const std::string& text)
{
    const std::vector<std::string> pieces = stlutils::Split(text, "/", false);
    if (pieces.size() != 2)
        return;
    const std::string& bank = pieces[0];
    const std::string& sample = pieces[1];
    // Both pieces become path components below the factory folder.
    if (SanitizePathComponent(bank) != bank || SanitizePathComponent(sample) != sample)
    {
        CLOG(kSample, LogLevel::Error, "Refused to load ", text, " in the sample root");
        return;
    }
    OnBankSelected(bank, true);
    // The default sample is no file path. It is passed as the default row, which is stored as an
    // empty text.
    const bool isDefault = sample == mDefaultSample;
    OnSampleSelected(isDefault ? sample : mSampleRoot + "/" + FolderPart(true) + "/" + bank + "/" + sample, isDefault,
                     0);
}

// Moves on to the sample column by clicking its selected row, or the first row when none is
// selected.
void NewSampleBrowser::FocusSampleList()
{
    if (mSampleList == nullptr)
        return;
    if (mSampleList->mSelectedIndex < 0)
        mSampleList->mSelectedIndex = 0;
    if (NewSampleBrowserItem* row = mSampleList->GetItem(mSampleList->mSelectedIndex))
        mSampleList->OnItemClicked(row, true);
}

// ---- Sample choice ----

bool NewSampleBrowser::WritePath(std::int32_t paramId, const std::string& text)
{
    // The length is tested before the id, so a path that is too long brings up the message even
    // when there is no parameter to write. A path of exactly kMaxPathBytes is accepted.
    if (text.size() > kMaxPathBytes)
    {
        CLOG(kSample, LogLevel::Error, "The selected sample path is too long to be loaded. (", text, ").");
        ShowLoadError("Sample path is too long.");
        return false;
    }
    if (paramId < 0)
        return false;
    SetTextOf(paramId, text, true);
    return true;
}

void NewSampleBrowser::OnSampleSelected(const std::string& text, bool defaultRow, std::int64_t depth)
{
    // Must be stored before the write: UpdateViewFromModel climbs this many folders to find the
    // bank of the new path.
    mFolderDepth = depth;
    WritePath(GetActiveSamplePathParamId(), defaultRow ? std::string() : text);
}

void NewSampleBrowser::OnSampleCued(const std::string& text, std::int64_t depth)
{
    mFolderDepth = depth;
    // WritePath is called here just for its log entry and message, as it refuses such a text. The
    // focus is not taken in this case.
    if (text.size() > kMaxPathBytes)
    {
        WritePath(mCueParamId, text);
        return;
    }
    // Without a cue parameter nothing is written; the focus is still taken.
    if (mHasCueParam)
        WritePath(mCueParamId, text);
    // JUCE gives the focus to a component that wants it, and Hide switches that off, so it is
    // switched on again before the grab.
    setWantsKeyboardFocus(true);
    if (!hasKeyboardFocus(false))
        grabKeyboardFocus();
}

void NewSampleBrowser::OnSampleDoubleClicked(const std::string&)
{
    Hide();
    mSampleDoubleClicked();
}

void NewSampleBrowser::FocusBankList()
{
    if (mActiveBankList == nullptr || mActiveBankList->hasKeyboardFocus(false))
        return;
    // The earlier setting is saved before the next line overwrites it.
    mActiveBankList->mWantedFocusBefore = mActiveBankList->getWantsKeyboardFocus();
    mActiveBankList->setWantsKeyboardFocus(true);
    mActiveBankList->grabKeyboardFocus();
}

// Forgets the path in the browser's own state and redraws. The parameter itself is not written
// here.
void NewSampleBrowser::ClearCurrentSelection()
{
    mCurrentSamplePath.clear();
    UpdateLists(true, true, true, false);
}

// The click reaches OnBankSelected, which refills the sample column, so callers can read the new
// bank's row count right afterwards. Returns false if there is no such row. mActiveBankList must
// not be null.
bool NewSampleBrowser::ClickBank(std::int64_t index)
{
    NewSampleBrowserItem* row = mActiveBankList->GetItem(index);
    if (row == nullptr)
        return false;
    mActiveBankList->OnItemClicked(row, true);
    mActiveBankList->SetSelectedIndex(index, true);
    return true;
}

// The index is set after the click, by number rather than through the row, which the click may
// have caused to be replaced.
void NewSampleBrowser::ClickSampleRow(std::int64_t index, bool selection)
{
    NewSampleBrowserItem* row = mSampleList->GetItem(index);
    if (row == nullptr)
        return;
    mSampleList->OnItemClicked(row, selection);
    mSampleList->SetSelectedIndex(index, selection);
}

// Moves by one row and crosses into the neighbouring bank at either end of the sample column. Step
// 0 comes from the right arrow key. Empty banks are skipped, and the bank column is moved along by
// real clicks.
void NewSampleBrowser::SelectRelativeSample(int step, bool selection)
{
    if (mSampleList == nullptr || mActiveBankList == nullptr)
        return;
    std::int64_t i = mSampleList->GetSelectedIndex(selection);
    // No row is marked, which happens when another bank is being browsed. The committed bank is
    // shown again, so the step starts from the loaded sample if it is found there.
    if (i == -1)
    {
        mDisplayedBankFolder = mCommittedBankFolder;
        mDisplayedBankName = mCommittedBankName;
        UpdateLists(true, true, true, false);
        i = mSampleList->GetSelectedIndex(selection);
    }
    const std::int64_t banks = mActiveBankList->GetItemCount();
    if (i + step < 0)
    {
        if (banks == 0)
            return;
        const std::int64_t b = mActiveBankList->GetSelectedIndex(true);
        // The bank before the current one, wrapping at the top: with 5 banks, 0 goes to 4 and 3
        // goes to 2. No selected bank gives 0, and the min keeps an index beyond the end within
        // the list.
        std::int64_t k = b == 0 ? banks - 1 : (b < 0 ? 0 : std::min(b, banks) - 1);
        ClickBank(k);
        // Goes on backwards past empty banks and gives up at bank 0, without wrapping a second
        // time.
        for (std::int64_t moves = 0; mSampleList->GetItemCount() == 0 && moves <= banks; ++moves)
        {
            if (k == 0)
                return;
            ClickBank(--k);
        }
        if (mSampleList->GetItemCount() == 0)
            return;
        // Stepping back enters a bank from below, so its last sample is taken.
        ClickSampleRow(mSampleList->GetItemCount() - 1, selection);
        return;
    }
    if (i + step >= mSampleList->GetItemCount())
    {
        if (banks == 0)
            return;
        const std::int64_t b = mActiveBankList->GetSelectedIndex(true);
        // The bank after the current one, wrapping at the end: with 5 banks, 4 goes to 0.
        std::int64_t k = b < 0 ? 0 : (b + 1) % banks;
        ClickBank(k);
        // The counter ends the search when all banks are empty. Unlike the backward search, this
        // one wraps, so k alone would never stop it.
        for (std::int64_t moves = 0; mSampleList->GetItemCount() == 0 && moves <= banks; ++moves)
        {
            k = (k + 1) % banks;
            ClickBank(k);
        }
        if (mSampleList->GetItemCount() == 0)
            return;
        ClickSampleRow(0, selection);
        return;
    }
    mSampleList->SelectRelative(step, selection, selection);
}

bool NewSampleBrowser::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    Guarded("keyPressed", [&] {
        const int code = key.getKeyCode();
        // Escape hides the browser but does not set handled, so outside the folder view the key is
        // passed on to the parent component.
        if (code == juce::KeyPress::escapeKey)
            Hide();
        if (mFolderView)
        {
            // In the folder view the sample column handles the keys itself, and its answer becomes
            // the result.
            handled = mSampleList != nullptr && mSampleList->keyPressed(key);
            return;
        }
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        {
            // Up is -1, down is 1 and right is 0. With selection false the move is made on the
            // cue, and the return key below turns the cued row into the selected one.
            SelectRelativeSample(code == juce::KeyPress::upKey ? -1 : (code == juce::KeyPress::downKey ? 1 : 0), false);
            handled = true;
            return;
        }
        if (code == juce::KeyPress::returnKey)
        {
            handled = true;
            if (mSampleList == nullptr || mActiveBankList == nullptr)
                return;
            // Without a cued row, return picks the first one.
            const std::int64_t index = mSampleList->mCuedIndex < 0 ? 0 : mSampleList->mCuedIndex;
            if (NewSampleBrowserItem* row = mSampleList->GetItem(index))
            {
                mSampleList->OnItemClicked(row, true);
                mSampleList->mSelectedIndex = index;
            }
        }
    });
    return handled;
}

// Opens on the bank of the loaded sample, whatever was browsed before. Both columns are forced to
// reread the disk, and the browser asks for the focus last so that its own keyPressed receives the
// keys.
void NewSampleBrowser::Show()
{
    mDisplayedBankFolder = mCommittedBankFolder;
    mDisplayedBankName = mCommittedBankName;
    UpdateLists(true, true, true, false);
    FocusBankList();
    SmartComponent::Show();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void NewSampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    SmartComponent::Hide();
}

// Without the popup nothing is shown. Empty details give "Failed to load sample."; otherwise they
// follow a colon, as in "Failed to load sample: Sample path is too long."
void NewSampleBrowser::ShowLoadError(const std::string& details)
{
    if (mMessagePopup == nullptr)
        return;
    const std::string message = "Failed to load sample" + (details.empty() ? std::string(".") : ": " + details);
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetTitle("Loading failed");
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// ---- Deletion and linked folders ----

void NewSampleBrowser::DeleteSample(const std::string& text)
{
    if (text.empty())
        return;
    // Only the user half of the tree is ever deleted from, also through a factory row's remove button.
    const std::string userFolder = SampleTree::HalfFolder(mSampleRoot, false, GetBankSubfolderSuffix());
    // Listeners are told and the list is refreshed only if the file was really deleted.
    if (SampleTree::DeleteSample(userFolder, text) != SampleTree::DeleteResult::Deleted)
        return;
    // The message queue takes ownership of the object. The refresh itself happens later, in
    // handleMessage.
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::kSampleDeleted));
    mRemovedSample(text);
}

// In the folder view the name is a linked path and just its link is removed, leaving the folder on
// disk. In the tree view the user bank's folder is deleted.
void NewSampleBrowser::DeleteBank(const std::string& name)
{
    if (mFolderView)
    {
        RemoveFolderFromFolderList(name);
        // A search inside the text, so that removing "/media/Kit" also leaves a displayed
        // "/media/Kit/Snares". With the name cleared, UpdateLists falls back to the default bank.
        if (mDisplayedBankName.find(name) != std::string::npos)
            mDisplayedBankName.clear();
        UpdateLists(true, true, true, false);
        // Evaluated after the refresh, so the count no longer includes the removed folder.
        if (mActiveBankList != nullptr && (name == mCommittedBankName || mActiveBankList->GetItemCount() == 0))
            mCommittedBankName.clear();
        return;
    }
    const std::string userFolder = SampleTree::HalfFolder(mSampleRoot, false, GetBankSubfolderSuffix());
    std::string deleted;
    if (SampleTree::DeleteBank(userFolder, name, &deleted) != SampleTree::DeleteResult::Deleted)
        return;
    // The displayed bank is gone, so the default factory bank takes its place. The columns follow
    // when the message posted below is handled.
    if (name == mDisplayedBankName)
        SelectBank(true, mDefaultBank);
    // The committed bank must not name a deleted folder, because Show and SelectRelativeSample
    // return to it.
    if (name == mCommittedBankName)
    {
        mCommittedBankFolder = FolderPart(true);
        mCommittedBankName = mDefaultBank;
        mCurrentSamplePath.clear();
    }
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::kBankDeleted));
    mRemovedFolder(deleted);
}

std::vector<std::string> NewSampleBrowser::AcceptedExtensions() const
{
    return mSampleList != nullptr ? mSampleList->GetExtensions() : std::vector<std::string>();
}

// Copies the file into the displayed bank, after switching to the default user bank where needed.
// Failures are logged and end the import without a popup.
void NewSampleBrowser::ImportSampleFile(const std::string& path, bool refresh, bool select)
{
    // In the folder view the shown "bank" is a linked folder's whole path: joined under the sample root it names
    // no bank, so the file is refused rather than copied to a made-up folder.
    if (mFolderView)
    {
        CLOG(kSample, LogLevel::Error, "Cannot import a sample file in the folder view: ", path);
        return;
    }
    const bool soundDesign = ReadDeveloperModes().mSoundDesignActive;
    const bool factoryShown = mDisplayedBankFolder == FolderPart(true);
    // Without the sound-design mode, and whenever no bank of the tree is shown (before the first bank is chosen the
    // destination would be the sample root itself), the default user bank takes it.
    if ((factoryShown && !soundDesign) || (!factoryShown && mDisplayedBankFolder != FolderPart(false)))
        SelectBank(false, mDefaultUserBank);
    // Evaluated again because SelectBank may just have changed the displayed folder.
    const bool factory = mDisplayedBankFolder == FolderPart(true);
    const std::string half = SampleTree::HalfFolder(mSampleRoot, factory, GetBankSubfolderSuffix());
    // One error code runs through all the steps below. After the first failure the remaining steps
    // are skipped, so the logged reason belongs to the step that failed.
    std::error_code error;
    // A bank name that is no single path component (".." or a separator in it) would copy out of the tree.
    if (!SampleTree::IsSafeName(mDisplayedBankName))
        error = SampleTree::make_error_code(SampleTree::Error::UnsafeName);
    else
        fs::create_directories(fs::path(half + "/" + mDisplayedBankName), error);
    std::optional<std::string> bank;
    if (!error)
        bank = SampleTree::BankFolder(half, mDisplayedBankName, error);
    std::string imported;
    if (bank.has_value() && !error)
        imported = SampleTree::ImportFile(path, *bank, error);
    if (imported.empty())
    {
        CLOG(kSample, LogLevel::Error, "Cannot import ", path, ": ", error.message());
        return;
    }
    // The depth is 0 because the copy lies directly in the bank's folder.
    if (select)
        OnSampleSelected(NewSampleBrowserList::ForwardSlashes(imported), false, 0);
    if (refresh)
        UpdateLists(false, true, true, false);
}

// A single file is imported and selected. Several files are just copied, and the column is
// refreshed once at the end instead of after each one.
void NewSampleBrowser::ImportSamples(const std::string& text)
{
    const std::vector<std::string> pieces = stlutils::Split(text, ";", false);
    if (pieces.size() == 1)
        ImportSampleFile(pieces.front(), true, true);
    else
        for (const std::string& piece : pieces)
            ImportSampleFile(piece, false, false);
    UpdateLists(false, true, true, false);
}

// In the folder view the folder is linked where it stands. In the tree view its accepted files are
// copied into a bank of the user half, whichever half is displayed.
void NewSampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    if (mFolderView)
    {
        if (mSampleList == nullptr)
            return;
        mSampleList->SetFolder(path, refresh, false, false);
        AddFolderToFolderList(path);
        mDisplayedBankName = path;
        // The bank column is reread to show the new link. The sample column was already pointed at
        // the folder above, so it is not refreshed again.
        UpdateLists(true, true, false, false);
        return;
    }
    std::error_code error;
    if (!fs::is_directory(fs::path(path), error))
    {
        CLOG(kSample, LogLevel::Error, path, " is not a valid folder path.");
        return;
    }
    const SampleTree::FolderImport result = SampleTree::ImportFolder(
        path, SampleTree::HalfFolder(mSampleRoot, false, GetBankSubfolderSuffix()), AcceptedExtensions());
    // An error here means the import as a whole failed. Individual files that could not be copied
    // are listed in failures; they are logged and the bank is still shown.
    if (result.error)
    {
        CLOG(kSample, LogLevel::Error, "Cannot import ", path, ": ", result.error.message());
        return;
    }
    for (const SampleTree::CopyFailure& failure : result.failures)
        CLOG(kSample, LogLevel::Error, "Cannot import ", failure.source, ": ", failure.error.message());
    SelectBank(false, result.bankName);
    // ImportPathList passes false and refreshes once after its last piece.
    if (refresh)
        UpdateLists(true, true, true, false);
}

// Accepts folders and files mixed, separated by ";". Pieces that are neither a folder nor a file
// with an accepted extension are skipped.
void NewSampleBrowser::ImportPathList(const std::string& text)
{
    const std::vector<std::string> extensions = AcceptedExtensions();
    std::string rest = text;
    for (;;)
    {
        const size_t separator = rest.find(';');
        const std::string piece = rest.substr(0, separator);
        std::error_code error;
        const fs::path path(piece);
        if (!piece.empty() && fs::is_directory(path, error))
            ImportFolder(piece, false);
        else if (!piece.empty() && fs::is_regular_file(path, error) &&
                 SampleTree::HasAcceptedExtension(path.filename().string(), extensions))
            ImportSampleFile(piece, false, separator == std::string::npos);
        if (separator == std::string::npos)
        {
            UpdateLists(true, true, true, false);
            return;
        }
        rest = rest.substr(separator + 1);
    }
}

// A failed write is logged and not reported to the caller.
void NewSampleBrowser::WriteLinkedFolderFile(const std::string& file, const std::string& bytes)
{
    if (!WriteFileAtomically(file, bytes))
        CLOG("internal", LogLevel::Error, "Cannot write ", file, " file.");
}

namespace
{
// The linked folders as a fresh document; the paths in order.
std::string PrintLinkedFolders(const std::vector<std::string>& paths)
{
    xml_tools::Document document;
    xml_tools::Node* root = xml_tools::CreateRootNode(&document);
    for (const std::string& path : paths)
    {
        xml_tools::Node* entry = xml_tools::AppendNode(document, "folderpath", root);
        xml_tools::AppendAttribute(document, entry, "path", path);
    }
    std::string bytes;
    xml_tools::PrintNode(bytes, document, 0);
    return bytes;
}

// The cases are kept apart because they lead to different actions: adding a link to a missing file
// creates it, while an unusable file is left untouched rather than overwritten with a single
// entry.
enum class LinkFile
{
    Missing,
    Unusable,
    Loaded
};

// Reads the entries of the linked-folder file. A file that does not parse is logged and reported unusable,
// and so is one without "rootnode".
LinkFile ReadLinks(const std::string& file, std::vector<std::string>& paths)
{
    std::error_code error;
    if (!fs::exists(fs::path(file), error))
        return LinkFile::Missing;
    xml_tools::Document document;
    std::string buffer;
    xml_tools::Node* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(file, document, buffer);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "Cannot read ", file, ": ", e.what());
        return LinkFile::Unusable;
    }
    if (root == nullptr)
        return LinkFile::Unusable;
    // The same walk as in NewSampleBankList::ReadLinkedFolders. The two must accept the same
    // entries, or rewriting the file would change which folders the list shows.
    for (const xml_tools::Node* entry = root->first_node("folderpath"); entry != nullptr; entry = entry->next_sibling())
        if (const auto* path = entry->first_attribute("path"))
            paths.emplace_back(path->value(), path->value_size());
    return LinkFile::Loaded;
}
} // namespace

// Paths are compared as plain text, so "/media/Kit" and "/media/Kit/" count as two folders.
void NewSampleBrowser::AddFolderToFolderList(const std::string& path)
{
    const std::string file = GetLinkedFolderFile();
    std::vector<std::string> paths;
    if (ReadLinks(file, paths) == LinkFile::Unusable)
        return;
    if (std::find(paths.begin(), paths.end(), path) != paths.end())
        return;
    paths.push_back(path);
    // The file is printed anew from the collected paths, so other content it may have held is not
    // carried over.
    WriteLinkedFolderFile(file, PrintLinkedFolders(paths));
}

void NewSampleBrowser::RemoveFolderFromFolderList(const std::string& path)
{
    const std::string file = GetLinkedFolderFile();
    std::vector<std::string> paths;
    // Without a readable file there is no link to remove, and no signal is sent.
    if (ReadLinks(file, paths) != LinkFile::Loaded)
        return;
    const auto found = std::find(paths.begin(), paths.end(), path);
    if (found == paths.end())
        return;
    paths.erase(found);
    // Sent when the link was found, and before the file is written, so a listener reading the file
    // at this point still sees the old entry.
    mRemovedFolder(path);
    WriteLinkedFolderFile(file, PrintLinkedFolders(paths));
}
} // namespace JuceVelmoraLib
