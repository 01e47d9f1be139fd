#pragma once

// "newsamplebanklist": the bank column of the new sample browser. The factory list shows the factory banks of
// the sample root followed by its user banks, the default user bank heading them and created when missing;
// the user list shows the linked folders of "folder_explorer_path.xml".

#include "jucevelmoralib/src/Samples/NewSampleBrowserList.h"

#include <string>
#include <system_error>
#include <vector>

namespace JuceVelmoraLib
{
class NewSampleBankList : public NewSampleBrowserList
{
public:
    static constexpr const char* kLinkedFolderFile = "folder_explorer_path.xml";

    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBankSelected(const std::string& name, bool factory) = 0;
        virtual void DeleteBank(const std::string& name) = 0;
        virtual void FocusSampleList() = 0;
    };

    explicit NewSampleBankList(const std::string& name);
    ~NewSampleBankList() override;

    static NewSampleBankList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);

    using NewSampleBrowserList::SelectItemByName;
    void SelectItemByName(const std::string& name, bool cue) override;
    int LayoutItems() override;
    void FillItems(bool flag1, bool flag2) override;
    void DeleteItemConfirmed(const std::string& text) override;
    void OnItemClicked(NewSampleBrowserItem* row, bool selectionClick) override;
    std::string GetDeleteMessage(const std::string& text) override;
    void OnItemRemoved(NewSampleBrowserItem* row) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The bank names directly in the folder: folders only, ignored names left out, sorted by bytes; a failing
    // walk sets the error and keeps the names found before it.
    std::vector<std::string> CollectBanks(const std::string& folder, std::error_code& error) const;
    // The "path" of each linked-folder entry of the file, in file order; entries without one are skipped.
    static std::vector<std::string> ReadLinkedFolders(const std::string& file);

    NewSampleBrowserItem* mSelectedItem = nullptr;
    Owner* mOwner = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    std::vector<std::string> mIgnoredBanks;
    bool mIsFactoryList = true;

private:
    void FillFactoryList();
    void FillUserList();
    void ClickRowAt(std::int64_t index);
};
} // namespace JuceVelmoraLib
