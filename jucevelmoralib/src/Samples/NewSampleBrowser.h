#pragma once

// "newsamplebrowser": the widget through which the user picks the sample file of a sample slot. It drives a
// bank column (factory and user banks, or the linked folders of the folder view) and a sample column found
// among its children, writes the chosen file's path into the active slot's path parameter and a previewed
// one into the cue parameter, steps to the previous or next sample across banks, links folders, and reports
// the chosen sample through signals. Refreshes after a deletion arrive as posted messages.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Samples/NewSampleBankList.h"
#include "jucevelmoralib/src/Samples/NewSampleList.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;

struct NewSampleBrowserMessage : public juce::Message
{
    enum Kind : int
    {
        kBankDeleted = 0,
        kSampleDeleted = 1
    };
    explicit NewSampleBrowserMessage(int kind) : mKind(kind) {}
    int mKind;
};

class NewSampleBrowser : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::IViewControlled,
                         public NewSampleBankList::Owner,
                         public NewSampleList::Owner,
                         public juce::MessageListener
{
public:
    // The longest path a sample path parameter takes, in bytes.
    static constexpr size_t kMaxPathBytes = 256;

    struct Settings
    {
        std::vector<std::int32_t> mParamIds;
        std::vector<std::int32_t> mSamplePathParamIds;
        std::int32_t mCurrentSampleParamId = -1;
        std::int32_t mCueParamId = -1;
        std::string mSampleRoot;
        std::string mDefaultBank;
        std::string mDefaultSample;
        std::string mDefaultUserBank;
        std::string mBankSubfolder;
    };

    NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const Settings& settings);
    ~NewSampleBrowser() override;

    static NewSampleBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context);

    // ---- Build phases and component hooks ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void Show() override;
    void Hide() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void handleMessage(const juce::Message& message) override;

    // ---- Bank list owner ----
    void OnBankSelected(const std::string& name, bool factory) override;
    void DeleteBank(const std::string& name) override;
    void FocusSampleList() override;

    // ---- Sample list owner ----
    void FocusBankList() override;
    void OnSampleSelected(const std::string& text, bool defaultRow, std::int64_t depth) override;
    void OnSampleCued(const std::string& text, std::int64_t depth) override;
    void DeleteSample(const std::string& text) override;
    void OnSampleDoubleClicked(const std::string& text) override;

    // ---- Operations ----
    void UpdateLists(bool forceBanks, bool forceSamples, bool refreshSamples, bool cue);
    void SelectBank(bool factory, const std::string& name);
    void ShowBankList(bool factory);
    void ViewFactoryBankList(int value);
    void LoadInSampleRoot(const std::string& text);
    void SelectRelativeSample(int step, bool selection);
    void ShowLoadError(const std::string& details);
    void ClearCurrentSelection();
    // Copies a sample file into the shown bank (the default user bank unless a user bank, or in the
    // sound-design mode a factory bank, is shown).
    void ImportSampleFile(const std::string& path, bool refresh, bool select);
    // The ";"-separated files, each imported; one is also selected.
    void ImportSamples(const std::string& text);
    // Imports a folder as a new user bank; in the folder view links it instead, copying nothing.
    void ImportFolder(const std::string& path, bool refresh);
    // Folders and accepted sample files of a ";"-separated list, the last file selected.
    void ImportPathList(const std::string& text);
    void AddFolderToFolderList(const std::string& path);
    void RemoveFolderFromFolderList(const std::string& path);

    // The parameter the browser edits now; -1 without sample path parameters.
    std::int32_t GetActiveSamplePathParamId();
    // "/" + the "bank-subfolder" attribute, or empty.
    std::string GetBankSubfolderSuffix() const;
    // Whether the path lies in the folder: its first characters name the folder as a whole path component
    // ("/Root2/a" does not lie in "/Root"), compared by file identity and, when that cannot be decided, by text.
    static bool PathLiesIn(const std::string& path, const std::string& folder);
    std::string GetLinkedFolderFile() const;

    const std::vector<std::int32_t>& GetSamplePathParamIds() const { return mSamplePathParamIds; }
    const std::string& GetCommittedBankFolder() const { return mCommittedBankFolder; }
    const std::string& GetCommittedBankName() const { return mCommittedBankName; }
    const std::string& GetCurrentSamplePath() const { return mCurrentSamplePath; }
    const std::string& GetDisplayedBankFolder() const { return mDisplayedBankFolder; }
    const std::string& GetDisplayedBankName() const { return mDisplayedBankName; }
    bool GetFolderView() const { return mFolderView; }
    std::int64_t GetFolderDepth() const { return mFolderDepth; }
    NewSampleBankList* GetActiveBankList() const { return mActiveBankList; }
    NewSampleBankList* GetFactoryBankList() const { return mFactoryBankList; }
    NewSampleBankList* GetUserBankList() const { return mUserBankList; }
    NewSampleList* GetSampleList() const { return mSampleList; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }

private:
    std::string FolderPart(bool factory) const;
    std::vector<std::string> AcceptedExtensions() const;
    // Writes the text into the data parameter when it fits, else logs and shows the load error.
    bool WritePath(std::int32_t paramId, const std::string& text);
    // Bank moves of SelectRelativeSample: false when no bank could be clicked.
    bool ClickBank(std::int64_t index);
    void ClickSampleRow(std::int64_t index, bool selection);
    // Writes the linked-folder document atomically; logs on failure.
    void WriteLinkedFolderFile(const std::string& file, const std::string& bytes);

    std::string mSampleRoot;
    std::vector<std::int32_t> mSamplePathParamIds;
    std::int32_t mCurrentSampleParamId = -1;
    bool mNoCurrentSampleParam = true;
    std::int32_t mCueParamId = -1;
    bool mHasCueParam = false;
    std::string mCommittedBankFolder;
    std::string mCommittedBankName;
    std::string mCurrentSamplePath;
    std::string mCueSamplePath;
    std::string mDisplayedBankFolder;
    std::string mDisplayedBankName;
    bool mSelectedBankIsFactory = false;
    std::string mDefaultBank;
    std::string mDefaultSample;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    NewSampleBankList* mActiveBankList = nullptr;
    NewSampleBankList* mFactoryBankList = nullptr;
    NewSampleBankList* mUserBankList = nullptr;
    NewSampleList* mSampleList = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mFolderView = false;
    std::int64_t mFolderDepth = 0;
    bool mSwitchingBankList = false;

    DeclarativeUI::Signal<void(const std::string&)> mFileNameChanged;
    DeclarativeUI::Signal<void(const std::string&)> mSamplePathChanged;
    DeclarativeUI::Signal<void()> mOpenFolderNavigator;
    DeclarativeUI::Signal<void()> mOpenFileNavigator;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedSample;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedFolder;
    DeclarativeUI::Signal<void(std::int32_t)> mSwitchedToFactoryBankList;
    DeclarativeUI::Signal<void()> mSampleDoubleClicked;
};
} // namespace JuceVelmoraLib
