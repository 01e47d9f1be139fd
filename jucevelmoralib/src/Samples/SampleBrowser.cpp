/*
 * Lets the user pick a sample from factory and user banks and stores its path in the parameter of
 * the current slot. Two sets of state run side by side: the loaded folder, bank and sample, read
 * from the parameter, and the shown folder and bank, which follow browsing. Refresh fills the
 * lists from the shown state and marks the loaded sample when both agree. A choice in the list
 * goes into the parameter, and the view is brought up to date from there through
 * UpdateViewFromModel. The child lists must be found before anything is shown, and the message
 * popup is fetched once the whole GUI is loaded.
 */
#include "jucevelmoralib/src/Samples/SampleBrowser.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <filesystem>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
namespace fs = std::filesystem;
using Node = rapidxml::xml_node<char>;

// Splits the text at the separator. With keepEmpty, "a//b" gives "a", "" and "b"; without it, "a"
// and "b".
std::vector<std::string> SplitParts(const std::string& text, char separator, bool keepEmpty)
{
    std::vector<std::string> parts;
    std::string piece;
    // The added separator closes the last piece, which would otherwise be lost after the loop.
    for (const char c : text + separator)
    {
        if (c != separator)
        {
            piece += c;
            continue;
        }
        if (keepEmpty || !piece.empty())
            parts.push_back(piece);
        piece.clear();
    }
    return parts;
}

// Drops the folder and the last extension: "Drums/kick.v2.wav" gives "kick.v2".
std::string StemOf(const std::string& path)
{
    return fs::path(path).stem().string();
}
} // namespace

SampleBrowser::SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& paramIds, const Settings& settings)
    : ATopLevelComponent(name, CenterOnOpening), IViewControlled(generator, paramIds, this), mSettings(settings),
      mIds(paramIds)
{
    // With several slots the ids are ordered as slot selector, one path per slot, then one
    // additional parameter per slot if these are in use. Seven ids thus mean 7 / 2 = 3 slots with
    // additional parameters and 6 slots without. A single slot has no selector, and its path comes
    // first.
    const auto k = static_cast<std::uint32_t>(paramIds.size());
    if (k <= 1)
        mSlotCount = 1;
    else if (settings.additionalParameters)
        mSlotCount = k / 2;
    else
        mSlotCount = k - 1;
    if (mSlotCount == 0)
        mSlotCount = 1;

    RegisterSignal<void(const std::string&)>("FileNameChanged", &mFileNameChanged);
    RegisterSignal<void(const std::string&, std::int32_t)>("FileNameChangedOnIdx", &mFileNameChangedOnIdx);
    RegisterSignal<void()>("OpenFolderNavigator", &mOpenFolderNavigator);
    RegisterSignal<void()>("OpenFileNavigator", &mOpenFileNavigator);
    RegisterSignal<void(const std::string&)>("RemovedSample", &mRemovedSample);
    RegisterSignal<void(const std::string&)>("RemovedFolder", &mRemovedFolder);
    RegisterSignal<void(int)>("SwitchedToFactoryBankList", &mSwitchedToFactoryBankList);
    RegisterSignal<void(int)>("AdditionalDisplaySelected", &mAdditionalDisplaySelected);

    RegisterSlot<void(const std::string&)>(
        "AddFolder", [this](const std::string& path) { Guarded("AddFolder", [&] { AddFolder(path, true); }); });
    RegisterSlot<void(const std::string&)>(
        "AddSample", [this](const std::string& path) { Guarded("AddSample", [&] { AddSample(path, true, true); }); });
    RegisterSlot<void(const std::string&)>(
        "AddSamples", [this](const std::string& text) { Guarded("AddSamples", [&] { AddSamples(text); }); });
    RegisterSlot<void(const std::string&)>("AddMultipleSamples", [this](const std::string& text) {
        Guarded("AddMultipleSamples", [&] { AddMultipleSamples(text); });
    });
    RegisterSlot<void()>("LoadPrevious", [this] { Guarded("LoadPrevious", [&] { LoadRelative(-1); }); });
    RegisterSlot<void()>("LoadNext", [this] { Guarded("LoadNext", [&] { LoadRelative(1); }); });
    RegisterSlot<void()>("LoadingFailed", [this] { Guarded("LoadingFailed", [&] { ShowLoadingFailure(""); }); });
    RegisterSlot<void(const std::string&)>("LoadInSampleRoot", [this](const std::string& text) {
        Guarded("LoadInSampleRoot", [&] { LoadInSampleRoot(text); });
    });
    RegisterSlot<void(int)>("ViewFactoryBankList", [this](int value) {
        Guarded("ViewFactoryBankList", [&] { ViewFactoryBankList(value > 0); });
    });
    RegisterSlot<void(int)>("AdditionalParamTrigger", [this](int value) {
        Guarded("AdditionalParamTrigger", [&] {
            // The additional parameter becomes 0 just when the trigger is on while the factory
            // list is shown, and 1 otherwise.
            if (mSettings.additionalParameters)
                WriteAdditional(value != 0 && mFactoryListShown ? 0.0f : 1.0f);
        });
    });
    RegisterSlot<void()>("FactoryButtonClicked", [this] {
        Guarded("FactoryButtonClicked", [&] {
            // 0 stands for the default bank and 1 for another one; UpdateViewFromModel reads
            // values below 0.5 the same way.
            if (mSettings.additionalParameters && mFactoryList != nullptr)
                WriteAdditional(mFactoryList->GetSelectedName() == mSettings.defaultBank ? 0.0f : 1.0f);
        });
    });
}

SampleBrowser::~SampleBrowser()
{
    // Buttons deleted earlier were set to null in onComponentBeingDeleted, so the pointers left
    // here are still alive.
    for (DeclarativeUI::SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

SampleBrowser* SampleBrowser::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    // The slot code reads ids[0] without a check, so the list must hold at least one id.
    if (ids.empty())
        ids.push_back(record.mParamId);
    Settings settings;
    // Without a samples manager the root stays empty, and the check at the end of this method
    // throws.
    if (context.mSamplesManager != nullptr)
        settings.root = context.mSamplesManager->GetSamplesRoot();
    const Node* style = context.GetPredefinedStyleNode(element);
    settings.defaultBank = XMLUtils::GetRequiredStringAttribute(context, "default-bank", element, style, name);
    settings.defaultSample = XMLUtils::GetRequiredStringAttribute(context, "default-sample", element, style, name);
    settings.defaultUserBank = XMLUtils::GetRequiredStringAttribute(context, "default-user-bank", element, style, name);
    settings.bankSubfolder = XMLUtils::GetOptionalStringAttribute(context, "bank-subfolder", element, style, "");
    settings.additionalParameters = XMLUtils::GetOptionalBoolAttribute("additional-parameters", element, style, false,
                                                                       context.mDoubleConstants);
    auto browser = std::make_unique<SampleBrowser>(name, record.mGenerator, ids, settings);
    const std::uint32_t n = browser->mSlotCount;
    // The selector needs exactly one discrete value per slot, or its item index could not serve as
    // the slot number.
    if (n > 1 && browser->GetParamController(ids[0]).GetItemCount() != static_cast<int>(n))
        THROW_CEXCEPTION(
            "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.");
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Follows the id order set up in the constructor: the path of slot i sits at i + 1, behind
        // the selector, or at 0 when there is one slot.
        const std::int32_t id = n == 1 ? ids[0] : ids[i + 1];
        if (id < 0 || !browser->GetParamController(id).HasDataDefault() ||
            browser->GetParamController(id).GetMaxDataSize() == 0)
            THROW_CEXCEPTION("SampleBrowser : Sample path param must be a data.");
    }
    if (settings.root.empty())
        THROW_CEXCEPTION("SampleBrowser : sample root folder not defined.");
    return browser.release();
}

// ---- Slots and parameters ----

std::int32_t SampleBrowser::GetCurrentSlot()
{
    if (IsSingleSlot())
        return 0;
    const int index = GetParamController(mIds[0]).GetItemIndex();
    // Pins the index to the existing slots: with 4 slots, -1 becomes 0 and 7 becomes 3. The
    // callers use the result as an index into mIds.
    return index < 0 ? 0 : (index >= static_cast<int>(mSlotCount) ? static_cast<std::int32_t>(mSlotCount) - 1 : index);
}

std::int32_t SampleBrowser::GetCurrentPathId()
{
    // The selector at index 0 moves the paths up by one, so slot 1 has its path at mIds[2].
    return IsSingleSlot() ? mIds[0] : mIds[static_cast<size_t>(GetCurrentSlot()) + 1];
}

std::int32_t SampleBrowser::GetCurrentAdditionalId()
{
    if (!mSettings.additionalParameters)
        return -1;
    // The additional ids follow the selector and all paths. With 3 slots, slot 1 is at 1 + 3 + 1 =
    // 5. An id list that is too short gives -1, which callers take as no parameter.
    const size_t index = IsSingleSlot() ? 1 : static_cast<size_t>(GetCurrentSlot()) + mSlotCount + 1;
    return index < mIds.size() ? mIds[index] : -1;
}

void SampleBrowser::WriteAdditional(float value)
{
    const std::int32_t id = GetCurrentAdditionalId();
    if (id >= 0)
        GetParamController(id).SetValue(value, false);
}

std::string SampleBrowser::Suffix() const
{
    return SampleTree::BankSubfolderSuffix(mSettings.bankSubfolder);
}

std::string SampleBrowser::FactoryFolder() const
{
    // This name is both part of the path on disk and the value that mShownListFolder and
    // mLoadedBankFolder are compared with, so all three must be built with the same suffix.
    return "Factory" + Suffix();
}

std::string SampleBrowser::UserFolder() const
{
    return "User" + Suffix();
}

// ---- Build phases ----

void SampleBrowser::ListenTo(DeclarativeUI::SmartComponent*& button, const std::string& name, bool required,
                             const char* missing)
{
    // The pointer is passed by reference so that the member itself is set. An optional button that
    // is not found stays null, and clicks and the destructor allow for that.
    button = FindChild(name, true);
    if (button == nullptr && required)
        THROW_CEXCEPTION(missing);
    if (button != nullptr)
        button->AddListener(this);
}

void SampleBrowser::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string x = GetNameUtf8();
    // The children are found by this component's name plus a fixed ending. A child of the wrong
    // type fails the cast and counts as missing.
    mFactoryList = dynamic_cast<SampleBankList*>(FindChild(x + "_FactoryBankList", true));
    if (mFactoryList == nullptr)
        THROW_CEXCEPTION("SampleBrowser : couldn't find sample factory bank list component.");
    mUserList = dynamic_cast<SampleBankList*>(FindChild(x + "_UserBankList", true));
    mSampleList = dynamic_cast<SampleList*>(FindChild(x + "_SampleList", true));
    if (mSampleList == nullptr)
        THROW_CEXCEPTION("SampleBrowser : couldn't find sample list component.");
    ListenTo(mCloseButton, x + "_Close", true, "SampleBrowser : couldn't find close button.");
    ListenTo(mImportFolderButton, x + "_ImportFolder", false, "");
    ListenTo(mImportSampleButton, x + "_ImportSample", false, "");
    // User samples need the bank list and both import buttons, so one or two of the three is a
    // mistake in the layout and throws. None of them is a valid setup with factory samples alone.
    const int present = (mUserList != nullptr) + (mImportFolderButton != nullptr) + (mImportSampleButton != nullptr);
    if (present != 0 && present != 3)
        THROW_CEXCEPTION("SampleBrowser : To support user sample, define all children " + x + "_UserBankList, " + x +
                         "_ImportFolder, " + x + "_ImportSample" +
                         ". Define none of them to support only Factory samples");
    for (SampleBankList* list : {mFactoryList, mUserList})
    {
        if (list == nullptr)
            continue;
        list->SetOwner(this);
        list->SetDefaultUserBank(mSettings.defaultUserBank);
        list->SetBankSubfolder(mSettings.bankSubfolder);
    }
    // The two lists share one class; the flags give the factory half to one and the user half to
    // the other.
    mFactoryList->SetHalves(true, false);
    if (mUserList != nullptr)
        mUserList->SetHalves(false, true);
    mSampleList->SetOwner(this);
    mSampleList->SetDefaultEntryText(mSettings.defaultSample);
    // The factory list is the one that must exist, so it is the starting point before a parameter
    // has been read.
    mCurrentBankList = mFactoryList;
}

void SampleBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    ATopLevelComponent::InitAfterAllGUILoaded(context);
    // Reads the stored path once here, as the lists it fills are now in place. The popup is still
    // null at this point.
    UpdateViewFromModel(GetCurrentPathId());
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    DeclarativeUI::SmartComponent* popup = nullptr;
    if (shared != nullptr)
    {
        try
        {
            popup = shared->GetRequiredComponent(MessagePopup::kComponentName, "SampleBrowser", GetNameUtf8());
        }
        catch (const std::exception&)
        {
            // A failed lookup is turned into null so that it ends in the same error below as a
            // missing context or a component of another type.
            popup = nullptr;
        }
    }
    mMessagePopup = dynamic_cast<MessagePopup*>(popup);
    if (mMessagePopup == nullptr)
        throw std::runtime_error("Mandatory component " + std::string(MessagePopup::kComponentName) + " not found");
}

// Up and down load the previous or next sample. Both count as handled even when there is no sample
// to go to; other keys are passed on.
bool SampleBrowser::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        Guarded("keyPressed", [&] { LoadRelative(-1); });
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        Guarded("keyPressed", [&] { LoadRelative(1); });
        return true;
    }
    return false;
}

void SampleBrowser::Show()
{
    // The loaded bank is shown just when no bank has been shown yet, so reopening the browser
    // keeps the place where the user was browsing.
    if (mShownListFolder.empty() || mShownBank.empty())
        ShowBankOf(mLoadedBankFolder, mLoadedBank);
    // Both lists are scanned again, since files may have changed while the browser was hidden.
    Refresh(true, true);
    setVisible(true);
    // Comes after setVisible because JUCE gives the keyboard focus to showing components alone.
    if (mCurrentBankList != nullptr)
        mCurrentBankList->TakeFocus();
}

void SampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

void SampleBrowser::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    if (component == mCloseButton)
        Hide();
    else if (component == mImportFolderButton)
        mOpenFolderNavigator();
    else if (component == mImportSampleButton)
        mOpenFileNavigator();
    else
        ATopLevelComponent::onSmartComponentClicked(component, e);
}

void SampleBrowser::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // Clears the pointer to the dying button, so that neither a later click comparison nor the
    // destructor uses it.
    for (DeclarativeUI::SmartComponent** button : {&mCloseButton, &mImportFolderButton, &mImportSampleButton})
        if (*button == component)
            *button = nullptr;
    ATopLevelComponent::onComponentBeingDeleted(component);
}

// ---- Parameter view update ----

void SampleBrowser::ReadPath(const std::string& path)
{
    // An empty path stands for the default sample, the counterpart of what SampleSelected stores
    // for the default row. Without a default sample the loaded bank is left alone and the sample
    // name becomes empty, which the view shows as "Empty".
    if (path.empty())
    {
        if (!mSettings.defaultSample.empty())
        {
            mLoadedBankFolder = FactoryFolder();
            mLoadedBank = mSettings.defaultBank;
        }
        mLoadedSample = mSettings.defaultSample;
        return;
    }
    // Under the root only as whole components, and only as <half>[/<sub>]/<bank>/<file>.
    const std::optional<std::string> relative = SampleTree::RelativeInside(path, mSettings.root);
    if (relative)
    {
        // Empty parts are kept so that a doubled slash changes the count and the path is not taken
        // for a bank path.
        const std::vector<std::string> parts = SplitParts(*relative, '/', true);
        // Without a subfolder, "User/Drums/kick.wav" gives the user half, the bank "Drums" and the
        // sample "kick". With a subfolder there are four parts, and the second must be that
        // subfolder.
        const size_t expected = mSettings.bankSubfolder.empty() ? 3 : 4;
        const bool halfKnown = !parts.empty() && (parts[0] == "Factory" || parts[0] == "User");
        if (parts.size() == expected && halfKnown &&
            (mSettings.bankSubfolder.empty() || parts[1] == mSettings.bankSubfolder) &&
            SampleTree::IsSafeName(parts[expected - 2]) && SampleTree::IsSafeName(parts.back()))
        {
            mLoadedSample = StemOf(parts.back());
            mLoadedBank = parts[expected - 2];
            mLoadedBankFolder = parts[0] + Suffix();
            return;
        }
    }
    // A path outside the expected tree still shows its file name, listed under the default factory
    // bank.
    mLoadedSample = StemOf(path);
    mLoadedBank = mSettings.defaultBank;
    mLoadedBankFolder = FactoryFolder();
}

// Handles three kinds of change: the slot selector, the path of the current slot and the path of
// another slot. The first ends by calling this method again with the current path, so the lists
// and signals are updated in one place.
void SampleBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (!IsSingleSlot() && paramId == mIds[0])
        {
            // Tells the nested call below to leave the shown bank alone, as this branch decides
            // about it itself.
            mUpdating = true;
            if (mSettings.additionalParameters)
            {
                const std::int32_t additional = GetCurrentAdditionalId();
                const float value = additional >= 0 ? GetParamController(additional).GetValue() : 1.0f;
                // Below 0.5 the slot uses the default bank, so the stored path is not read and the
                // name signals are not sent. The flag must be cleared here too, because of the
                // early return.
                if (value < 0.5f)
                {
                    mLoadedBankFolder = FactoryFolder();
                    mLoadedBank = mSettings.defaultBank;
                    SwitchBankList(true, mSettings.defaultBank);
                    Refresh(true, true);
                    mUpdating = false;
                    return;
                }
                // The previous slot left the default bank loaded, but this slot does not use it,
                // so the view moves to the bank "Factory" before the path is read.
                if (mLoadedBank == mSettings.defaultBank && mLoadedBankFolder == FactoryFolder())
                {
                    mLoadedBank = "Factory";
                    SwitchBankList(true, "Factory");
                }
            }
            UpdateViewFromModel(GetCurrentPathId());
            mUpdating = false;
            return;
        }
        if (paramId == GetCurrentPathId())
        {
            ReadPath(GetParamController(paramId).GetDataAsText());
            // For a change of the path alone the lists follow the loaded sample to its bank;
            // during a slot change this is skipped.
            if (!(mUpdating && !IsSingleSlot()))
                ShowBankOf(mLoadedBankFolder, mLoadedBank);
            Refresh(false, false);
            const std::string text = mLoadedSample.empty() ? std::string("Empty") : mLoadedSample;
            mFileNameChanged(text);
            mFileNameChangedOnIdx(text, GetCurrentSlot());
            return;
        }
        if (IsSingleSlot())
            return;
        // The path of a slot that is not current leaves the lists as they are and is just
        // announced with its slot number. The paths start at index 1, so mIds[3] belongs to slot
        // 2.
        for (std::uint32_t i = 1; i <= mSlotCount && i < mIds.size(); ++i)
        {
            if (mIds[i] != paramId)
                continue;
            const std::string path = GetParamController(paramId).GetDataAsText();
            mFileNameChangedOnIdx(path.empty() ? std::string("Empty") : StemOf(path), static_cast<std::int32_t>(i) - 1);
            return;
        }
    });
}

// ---- Lists ----

void SampleBrowser::SwitchBankList(bool factory, const std::string& bank)
{
    mShownListFolder = factory ? FactoryFolder() : UserFolder();
    // Without a user list the factory list stands in, even though the shown folder is then still
    // the user folder.
    mCurrentBankList = factory || mUserList == nullptr ? mFactoryList : mUserList;
    mShownBank = bank;
    // A listener of the signal may call back into ViewFactoryBankList. The flag makes that call
    // return, or it would replace the bank just set with the one selected in the list.
    mSwitching = true;
    mSwitchedToFactoryBankList(factory ? 1 : 0);
    mSwitching = false;
}

void SampleBrowser::ShowBankOf(const std::string& folder, const std::string& bank)
{
    // With additional parameters and nothing loaded yet, the default bank is shown. Otherwise a
    // folder other than the factory folder picks the user half.
    if (mSettings.additionalParameters && folder.empty() && bank.empty())
        SwitchBankList(true, mSettings.defaultBank);
    else
        SwitchBankList(folder == FactoryFolder(), bank);
}

void SampleBrowser::ViewFactoryBankList(bool factory)
{
    if (mSwitching)
        return;
    mShownListFolder = factory ? FactoryFolder() : UserFolder();
    mCurrentBankList = factory || mUserList == nullptr ? mFactoryList : mUserList;
    // Returns to the bank last selected in this half, or to its default bank when none is
    // selected.
    mShownBank = mCurrentBankList != nullptr ? mCurrentBankList->GetSelectedName() : std::string();
    if (mShownBank.empty())
        mShownBank = factory ? mSettings.defaultBank : mSettings.defaultUserBank;
    Refresh(true, true);
}

void SampleBrowser::EmitAdditionalDisplay()
{
    if (!mSettings.additionalParameters)
        return;
    const std::int32_t id = GetCurrentAdditionalId();
    // Without an additional parameter for the slot, the display signal carries 0.
    const float value = id >= 0 ? GetParamController(id).GetValue() : 0.0f;
    mAdditionalDisplaySelected(value != 0.0f ? 1 : 0);
}

// Brings both lists in line with the shown folder and bank. The order matters: the banks are
// filled before one is selected, and mFactoryListShown is set before the sample list uses it. The
// two flags ask for a new scan of the banks and of the samples.
void SampleBrowser::Refresh(bool rescanBanks, bool rescanSamples)
{
    EmitAdditionalDisplay();
    if (mCurrentBankList != nullptr)
    {
        mCurrentBankList->Populate(mSettings.root, rescanBanks, false, false);
        mCurrentBankList->SelectByName(mShownBank);
    }
    mFactoryListShown = mCurrentBankList != nullptr && mCurrentBankList == mFactoryList;
    if (mSampleList == nullptr)
        return;
    // The default row belongs to one place, the default bank of the factory list, and needs a name
    // to show.
    const bool defaultBankShown = mFactoryListShown && mShownBank == mSettings.defaultBank &&
                                  !mSettings.defaultSample.empty();
    // A bank name that is not one path component names no folder of the tree.
    if (SampleTree::IsSafeName(mShownBank) && !mShownListFolder.empty())
        mSampleList->Populate(mSettings.root + "/" + mShownListFolder + "/" + mShownBank, rescanSamples,
                              mFactoryListShown, defaultBankShown);
    // The name alone is not enough to mark the loaded sample: two banks may both hold a "kick",
    // and the mark must appear just in the bank it was loaded from.
    if (mLoadedBankFolder == mShownListFolder && mLoadedBank == mShownBank)
        mSampleList->SelectByName(mLoadedSample);
    else
        mSampleList->ClearSelection();
}

// ---- Owner operations ----

void SampleBrowser::BankSelected(const std::string& bank)
{
    // Changes what is shown and not what is loaded, so browsing the banks leaves the parameter
    // untouched.
    mShownBank = bank;
    Refresh(false, false);
}

void SampleBrowser::EnterSampleList()
{
    if (mSampleList == nullptr)
        return;
    // With no valid selection the first row is taken. In an empty list this finds no row, and
    // SelectSampleRow does nothing.
    if (mSampleList->GetRow(mSampleList->GetSelectedRow()) == nullptr)
        mSampleList->SetSelectedRow(0);
    SelectSampleRow(mSampleList->GetSelectedRow());
}

void SampleBrowser::FocusBankList()
{
    if (mCurrentBankList != nullptr)
        mCurrentBankList->TakeFocus();
}

void SampleBrowser::SampleSelected(const std::string& text, bool isDefault)
{
    // The default row is stored as an empty path, which ReadPath turns back into the default
    // sample.
    const std::string value = isDefault ? std::string() : text;
    // The limit counts bytes, not characters. A path that is too long is refused as a whole, since
    // a cut one would name another file.
    if (value.size() > kMaxPathBytes)
    {
        CLOG("sample", LogLevel::Error, "The selected sample path is too long to be loaded. (", value, ").");
        ShowLoadingFailure("Sample path is too long.");
        return;
    }
    // Writing the parameter can run listeners that delete this browser. The safe pointer then
    // becomes null, and the focus call is skipped.
    const juce::Component::SafePointer<SampleBrowser> self(this);
    SetDataOf(GetCurrentPathId(), value.data(), value.size(), true);
    if (self != nullptr)
        grabKeyboardFocus();
}

void SampleBrowser::CloseBrowser()
{
    Hide();
}

void SampleBrowser::SelectSampleRow(std::int64_t row)
{
    if (mSampleList == nullptr)
        return;
    // A row index outside the list ends here without a selection.
    if (SampleBrowserItem* item = mSampleList->GetRow(row))
        mSampleList->SelectItem(*item);
}

// ---- Previous and next ----

bool SampleBrowser::StepBanksUntilSamples(int step)
{
    // One step more than there are banks is enough to visit them all, so the loop ends even when
    // every bank is empty. It relies on a bank selection refilling the sample list.
    const int limit = mCurrentBankList->GetRowCount() + 1;
    for (int i = 0; i < limit && mSampleList->GetRowCount() == 0; ++i)
        mCurrentBankList->SelectRelative(step);
    return mSampleList->GetRowCount() > 0;
}

// Loads the sample before or after the loaded one and moves on to the neighbouring bank at either
// end of the list. Empty banks are passed over.
void SampleBrowser::LoadRelative(int step)
{
    // The user may have browsed elsewhere. The step must start from the loaded sample, so its bank
    // is shown again first.
    if (mShownListFolder != mLoadedBankFolder || mShownBank != mLoadedBank)
    {
        ShowBankOf(mLoadedBankFolder, mLoadedBank);
        Refresh(false, false);
    }
    if (mSampleList == nullptr || mCurrentBankList == nullptr)
        return;
    const std::int64_t count = mSampleList->GetRowCount();
    std::int64_t selected = mSampleList->GetSelectedRow();
    if (selected >= count)
        selected = -1; // an index left from rows that are gone
    // With nothing selected, a step of 1 gives row 0, the first sample, and a step of -1 gives -2,
    // which leads to the previous bank.
    const std::int64_t target = selected + step;
    if (target < 0)
    {
        const std::int64_t banks = mCurrentBankList->GetRowCount();
        if (banks == 0)
            return;
        const std::int64_t bank = mCurrentBankList->GetSelectedRow();
        // Going back from the first bank wraps to the last: with 5 banks, bank 0 leads to 4 and
        // bank 3 to 2. Without a valid selection bank 0 is taken.
        const std::int64_t previous = bank < 0 || bank >= banks ? 0 : (bank == 0 ? banks - 1 : bank - 1);
        if (SampleBrowserItem* row = mCurrentBankList->GetRow(previous))
            mCurrentBankList->SelectItem(*row);
        // The bank just selected may be empty, so the search goes on backwards until one has
        // samples.
        if (!StepBanksUntilSamples(-1))
            return;
        const std::int64_t now = mSampleList->GetSelectedRow();
        const std::int64_t rows = mSampleList->GetRowCount();
        // A bank entered backwards starts at its end: with 12 rows and none or the first selected,
        // row 11 is loaded. A selection further down is kept.
        SelectSampleRow(now <= 0 || now >= rows ? rows - 1 : now);
        return;
    }
    if (target >= count)
    {
        // Past the last sample the next bank is selected, empty ones are skipped, and the
        // selection then moves one row forward in the new list.
        mCurrentBankList->SelectRelative(1);
        if (!StepBanksUntilSamples(1))
            return;
        mSampleList->SelectRelative(1);
        return;
    }
    SelectSampleRow(target);
}

void SampleBrowser::LoadInSampleRoot(const std::string& text)
{
    // Expects "bank/sample". Empty pieces are dropped, so "/Drums/kick.wav" works too, while one
    // or three names are ignored. Both names must be single path components, because they are
    // joined into a path below.
    const std::vector<std::string> parts = SplitParts(text, '/', false);
    if (parts.size() != 2 || !SampleTree::IsSafeName(parts[0]) || !SampleTree::IsSafeName(parts[1]))
        return;
    const std::string& bank = parts[0];
    const std::string& sample = parts[1];
    // Shows the bank first, so that the lists stand at the right place when the parameter changes.
    BankSelected(bank);
    // The default sample is matched by its name and stored as the empty path, not as a file.
    if (sample == mSettings.defaultSample)
    {
        SampleSelected(sample, true);
        return;
    }
    // The bank is looked for in the half now shown, or in the factory half before one has been
    // shown. "Drums/kick.wav" then becomes the root followed by "/Factory/Drums/kick.wav" when no
    // subfolder is set.
    const std::string folder = mShownListFolder.empty() ? FactoryFolder() : mShownListFolder;
    SampleSelected(mSettings.root + "/" + folder + "/" + bank + "/" + sample, false);
}

void SampleBrowser::ShowLoadingFailure(const std::string& detail)
{
    // The popup is fetched in InitAfterAllGUILoaded; a failure reported before that shows no
    // message.
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetTitle("Loading failed");
    // Without a detail the text reads "Failed to load sample."; with one it reads "Failed to load
    // sample: Sample path is too long."
    mMessagePopup->SetMessage("Failed to load sample" + (detail.empty() ? std::string(".") : ": " + detail));
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    // The popup is found by a common name and may have been set up by others, so the two remaining
    // buttons are given empty texts and new callbacks as well.
    mMessagePopup->SetButton(
        1, "", [] { return true; }, true, false);
    mMessagePopup->SetButton(
        2, "", [] { return true; }, true, false);
    mMessagePopup->Show();
}
} // namespace JuceVelmoraLib
