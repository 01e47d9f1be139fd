#pragma once

// "samplebrowser": the classic panel through which the user picks the sample of one or several sample slots.
// A bank list (factory or user half) and the chosen bank's sample list sit side by side; choosing a sample
// writes its path into the current slot's path parameter. The panel steps to the previous or next sample
// across banks, imports folders and files into user banks and deletes user banks and samples.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/Samples/SampleBrowserList.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;

// Posted by the panel to itself after a deletion, so that the refill runs after the confirmation's action.
class SampleBrowserMessage : public juce::Message
{
public:
    enum Kind : std::int32_t
    {
        kBankRemoved = 0,
        kSampleRemoved = 1,
    };
    explicit SampleBrowserMessage(std::int32_t kind) : mKind(kind) {}
    const std::int32_t mKind;
};

class SampleBrowser : public ATopLevelComponent,
                      public DeclarativeUI::IViewControlled,
                      public SampleBankList::Owner,
                      public SampleList::Owner,
                      public juce::MessageListener
{
public:
    struct Settings
    {
        std::string root;
        std::string defaultBank;
        std::string defaultSample;
        std::string defaultUserBank;
        std::string bankSubfolder;
        bool additionalParameters = false;
    };

    static constexpr size_t kMaxPathBytes = 256;

    SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::int32_t>& paramIds, const Settings& settings);
    ~SampleBrowser() override;
    static SampleBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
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

    // ---- Owners of the lists ----
    void BankSelected(const std::string& bank) override;
    void RemoveBank(const std::string& bank) override;
    void EnterSampleList() override;
    void FocusBankList() override;
    void SampleSelected(const std::string& text, bool isDefault) override;
    void RemoveSample(const std::string& path) override;
    void CloseBrowser() override;

    // ---- Browsing ----
    void LoadRelative(int step);
    void LoadInSampleRoot(const std::string& text);
    void ViewFactoryBankList(bool factory);
    void Refresh(bool rescanBanks, bool rescanSamples);
    void ShowLoadingFailure(const std::string& detail);

    // ---- Import ----
    void AddFolder(const std::string& path, bool refresh);
    void AddSample(const std::string& path, bool refresh, bool select);
    void AddSamples(const std::string& text);
    void AddMultipleSamples(const std::string& text);

    // ---- State ----
    std::uint32_t GetSlotCount() const { return mSlotCount; }
    bool IsSingleSlot() const { return mSlotCount == 1; }
    const std::string& GetRoot() const { return mSettings.root; }
    const std::string& GetLoadedBankFolder() const { return mLoadedBankFolder; }
    const std::string& GetLoadedBank() const { return mLoadedBank; }
    const std::string& GetLoadedSample() const { return mLoadedSample; }
    const std::string& GetShownBank() const { return mShownBank; }
    SampleBankList* GetCurrentBankList() const { return mCurrentBankList; }
    SampleList* GetSampleList() const { return mSampleList; }
    std::int32_t GetCurrentSlot();
    std::int32_t GetCurrentPathId();
    std::int32_t GetCurrentAdditionalId();

private:
    std::string Suffix() const;
    std::string FactoryFolder() const;
    std::string UserFolder() const;
    void SwitchBankList(bool factory, const std::string& bank);
    void ShowBankOf(const std::string& folder, const std::string& bank);
    void ReadPath(const std::string& path);
    void EmitAdditionalDisplay();
    void WriteAdditional(float value);
    void SelectSampleRow(std::int64_t row);
    // Steps the current bank list until the sample list holds rows; false when no bank has any.
    bool StepBanksUntilSamples(int step);
    void ListenTo(DeclarativeUI::SmartComponent*& button, const std::string& name, bool required, const char* missing);

    Settings mSettings;
    std::vector<std::int32_t> mIds;
    std::uint32_t mSlotCount = 1;
    std::string mLoadedBankFolder;
    std::string mLoadedBank;
    std::string mLoadedSample;
    std::string mShownListFolder;
    std::string mShownBank;
    bool mFactoryListShown = false;
    SampleBankList* mCurrentBankList = nullptr;
    SampleBankList* mFactoryList = nullptr;
    SampleBankList* mUserList = nullptr;
    SampleList* mSampleList = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mUpdating = false;
    bool mSwitching = false;

    DeclarativeUI::Signal<void(const std::string&)> mFileNameChanged;
    DeclarativeUI::Signal<void(const std::string&, std::int32_t)> mFileNameChangedOnIdx;
    DeclarativeUI::Signal<void()> mOpenFolderNavigator;
    DeclarativeUI::Signal<void()> mOpenFileNavigator;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedSample;
    DeclarativeUI::Signal<void(const std::string&)> mRemovedFolder;
    DeclarativeUI::Signal<void(int)> mSwitchedToFactoryBankList;
    DeclarativeUI::Signal<void(int)> mAdditionalDisplaySelected;
};
} // namespace JuceVelmoraLib
