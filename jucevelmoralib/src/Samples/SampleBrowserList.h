#pragma once

// The lists of the classic sample browser: a base that fills rows from a folder, keeps one selected row,
// answers clicks and arrow keys and confirms deletions in the shared message popup; the bank list
// ("samplebanklist": the bank folders of the factory and/or user half) and the sample list ("samplelist":
// the sample files of one bank folder, optionally headed by the default entry).

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/Samples/SampleBrowserItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;
class ZoomableComponent;
namespace DeclarativeUI
{
class SShared;
}

class SampleBrowserList : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public SampleBrowserItem::Container
{
public:
    explicit SampleBrowserList(const std::string& name);
    ~SampleBrowserList() override;

    // Sets every row's bounds and look; answers the content height.
    virtual int LayoutRows() = 0;
    // Builds the rows for the current folder.
    virtual void FillItems(bool protectedRows, bool defaultEntry) = 0;
    // Deletes what the named row stands for.
    virtual void RemoveItem(const std::string& name) = 0;
    // Makes the row the chosen one.
    virtual void SelectItem(SampleBrowserItem& row) = 0;
    virtual std::string GetRemoveConfirmationText(const std::string& name) = 0;

    // "text-color-selected" and "border-color-selected", from the element or its style.
    void ReadListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

    // Refills from folder unless it is missing, or is the current folder and force is off.
    void Populate(const std::string& folder, bool force, bool protectedRows, bool defaultEntry);
    void SelectByName(const std::string& name);
    void ClearSelection();
    void SelectRelative(int step);
    // Takes the keyboard focus, remembering whether the list wanted it before.
    void TakeFocus();

    int GetRowCount() const { return static_cast<int>(mRows.size()); }
    SampleBrowserItem* GetRow(std::int64_t index) const;
    std::int64_t GetSelectedRow() const { return mSelectedRow; }
    void SetSelectedRow(std::int64_t row) { mSelectedRow = row; }
    const std::string& GetSelectedName() const { return mSelectedName; }
    const std::string& GetCurrentFolder() const { return mCurrentFolder; }
    SampleBrowserRowStyle& GetRowStyle() { return mStyle; }
    const std::string& GetSampleType() const { return mSampleType; }
    void SetSampleType(const std::string& type) { mSampleType = type; }
    const std::string& GetAdditionalElementName() const { return mAdditionalElementName; }
    void SetAdditionalElementName(const std::string& name) { mAdditionalElementName = name; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void RemoveRequested(SampleBrowserItem& row) override;

protected:
    // Appends a row (at position when given), visible, a child, listened to.
    SampleBrowserItem& AddRow(std::unique_ptr<SampleBrowserItem> row, int position = -1);
    // Asks the zoomable container to bring the row into view.
    void ScrollTowards(const SampleBrowserItem& row);
    // The row style from the list's own drawable.
    void TakeStyleFromDrawable();
    static bool SoundDesignModeOn();

    std::vector<std::unique_ptr<SampleBrowserItem>> mRows;
    SampleBrowserRowStyle mStyle;

private:
    void ClearRows();

    std::string mCurrentFolder;
    std::string mSelectedName;
    bool mFocusWish = false;
    std::int64_t mSelectedRow = -1;
    std::string mSampleType = "sample";
    std::string mAdditionalElementName;
    ZoomableComponent* mZoomable = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mLayingOut = false;
    DeclarativeUI::Signal<void(int)> mAdditionalElementClick;
};

class SampleBankList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void BankSelected(const std::string& bank) = 0;
        virtual void RemoveBank(const std::string& bank) = 0;
        virtual void EnterSampleList() = 0;
    };

    explicit SampleBankList(const std::string& name);
    static SampleBankList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    int LayoutRows() override;
    void FillItems(bool protectedRows, bool defaultEntry) override;
    void RemoveItem(const std::string& name) override;
    void SelectItem(SampleBrowserItem& row) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;
    bool keyPressed(const juce::KeyPress& key) override;

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultUserBank(const std::string& bank) { mDefaultUserBank = bank; }
    void SetBankSubfolder(const std::string& folder) { mBankSubfolder = folder; }
    void SetHalves(bool factory, bool user)
    {
        mFactoryHalf = factory;
        mUserHalf = user;
    }
    void SetIgnoredBanks(std::vector<std::string> banks) { mIgnoredBanks = std::move(banks); }

private:
    std::vector<std::string> BankNames(const std::string& folder, std::error_code& error) const;

    Owner* mOwner = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    std::vector<std::string> mIgnoredBanks;
    bool mFactoryHalf = true;
    bool mUserHalf = true;
};

class SampleList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void FocusBankList() = 0;
        virtual void SampleSelected(const std::string& text, bool isDefault) = 0;
        virtual void RemoveSample(const std::string& path) = 0;
        virtual void CloseBrowser() = 0;
    };

    explicit SampleList(const std::string& name);
    static SampleList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                              DeclarativeUI::SShared& context);

    int LayoutRows() override;
    void FillItems(bool protectedRows, bool defaultEntry) override;
    void RemoveItem(const std::string& name) override;
    void SelectItem(SampleBrowserItem& row) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void PaintComponent(juce::Graphics& g) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultEntryText(const std::string& text) { mDefaultSampleText = text; }
    void SetItemHeight(float height) { mItemHeight = height; }
    void SetExtensions(std::vector<std::string> extensions) { mExtensions = std::move(extensions); }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }

private:
    void HandleKey(int code);

    Owner* mOwner = nullptr;
    std::string mDefaultSampleText;
    float mItemHeight = 30.0f;
    std::vector<std::string> mExtensions {".wav"};
};
} // namespace JuceVelmoraLib
