/*
 * Fills a bank column from disk and reports the user's choice to an Owner. FillItems rebuilds the
 * rows from the sample tree or from the linked-folder file, depending on mIsFactoryList, and
 * LayoutItems places them. A click or key press ends in OnItemClicked, which records the row in
 * mSelectedItem and then calls the owner. The owner may refill this same list during that call, so
 * row pointers must be checked again afterwards. Folders, names and mOwner have to be set before
 * the first fill.
 */
#include "jucevelmoralib/src/Samples/NewSampleBankList.h"

#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

NewSampleBankList::NewSampleBankList(const std::string& name) : NewSampleBrowserList(name) {}

NewSampleBankList::~NewSampleBankList() = default;

// The caller owns the returned list. The unique_ptr holds it until then, so an exception while
// reading attributes frees it.
NewSampleBankList* NewSampleBankList::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<NewSampleBankList>(name);
    list->ReadListAttributes(element, context);
    const std::string ignored = XMLUtils::GetOptionalStringAttribute(context, "ignore-banks", element, nullptr, "");
    list->mIgnoredBanks = stlutils::Split(ignored, ",", false);
    list->mSampleType = XMLUtils::GetOptionalStringAttribute(context, "sample-type", element, nullptr, "sample");
    return list.release();
}

// The base sets mSelectedIndex, which is then translated to a row pointer. If no row has that
// index, the previous mSelectedItem is kept.
void NewSampleBankList::SelectItemByName(const std::string& name, bool cue)
{
    NewSampleBrowserList::SelectItemByName(name, cue);
    if (NewSampleBrowserItem* row = GetItem(mSelectedIndex))
        mSelectedItem = row;
}

// mSelectedItem does not own its row. It is dropped here because NewSampleBrowser::UpdateLists
// reads mIsFactory through it.
void NewSampleBankList::OnItemRemoved(NewSampleBrowserItem* row)
{
    if (row == mSelectedItem)
        mSelectedItem = nullptr;
}

void NewSampleBankList::DeleteItemConfirmed(const std::string& text)
{
    if (mOwner != nullptr)
        mOwner->DeleteBank(text);
}

std::string NewSampleBankList::GetDeleteMessage(const std::string& text)
{
    return "Are you sure you want to delete bank " + text + "? All presets using " + mSampleType +
           "s coming from this bank will be affected.\nIf any " + mSampleType +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

// Ignored names must match the whole folder name, including case.
std::vector<std::string> NewSampleBankList::CollectBanks(const std::string& folder, std::error_code& error) const
{
    std::vector<std::string> names;
    for (const std::string& name : SampleTree::ListFolderNames(folder, error))
        if (std::find(mIgnoredBanks.begin(), mIgnoredBanks.end(), name) == mIgnoredBanks.end())
            names.push_back(name);
    return names;
}

void NewSampleBankList::FillItems(bool, bool)
{
    if (mIsFactoryList)
        FillFactoryList();
    else
        FillUserList();
}

// User rows are added even if the factory folder is missing: create_directories sets the error
// code anew, so the first check leaves no trace.
void NewSampleBankList::FillFactoryList()
{
    const std::string suffix = mBankSubfolder.empty() ? std::string() : "/" + mBankSubfolder;
    const std::string factory = mFolder + "/Factory" + suffix;
    std::error_code error;
    if (fs::is_directory(fs::path(factory), error))
        for (const std::string& bank : CollectBanks(factory, error))
        {
            auto row = std::make_unique<NewSampleBrowserItem>(bank, true, true, mStyle, false, true, false);
            AddItem(std::move(row));
        }
    // Marks where the user banks begin. With 5 factory rows at 0 to 4, the default user bank is
    // inserted at 5, ahead of user banks already appended.
    const size_t factoryCount = mItems.size();

    const fs::path user(mFolder + "/User" + suffix);
    fs::create_directories(user, error);
    if (!error && !mDefaultUserBank.empty())
        fs::create_directories(user / mDefaultUserBank, error);
    if (error)
    {
        CLOG("sample", LogLevel::Error, "Failed to create sample default user bank directory: ", error.message());
        return;
    }
    // Runs after the creation above, so a default bank made just now is found as well. If the walk
    // fails, the names found so far still get rows.
    const std::vector<std::string> banks = CollectBanks(user.string(), error);
    if (error)
        CLOG("sample", LogLevel::Error, "Failed to create sample default user bank directory: ", error.message());
    for (const std::string& bank : banks)
    {
        const bool isDefault = bank == mDefaultUserBank;
        auto row = std::make_unique<NewSampleBrowserItem>(bank, false, true, mStyle, isDefault, true, false);
        row->SetContainer(this);
        if (isDefault)
            InsertItem(std::move(row), factoryCount);
        else
            AddItem(std::move(row));
    }
}

std::vector<std::string> NewSampleBankList::ReadLinkedFolders(const std::string& file)
{
    std::vector<std::string> paths;
    // The parsed nodes point into the document and buffer, so both are declared outside the try
    // block and outlive the loop, which copies the paths out.
    xml_tools::Document document;
    std::string buffer;
    xml_tools::Node* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(file, document, buffer);
    }
    catch (const std::exception& e)
    {
        CLOG("sample", LogLevel::Error, "Cannot read ", file, ": ", e.what());
        return paths;
    }
    if (root == nullptr)
        return paths;
    for (const xml_tools::Node* entry = root->first_node("folderpath"); entry != nullptr; entry = entry->next_sibling())
        if (const auto* path = entry->first_attribute("path"))
            paths.emplace_back(path->value(), path->value_size());
    return paths;
}

// The row text is the full path, which the owner later receives as the bank name. The disk is not
// checked here.
void NewSampleBankList::FillUserList()
{
    for (const std::string& path : ReadLinkedFolders(mFolder + "/" + kLinkedFolderFile))
    {
        auto row = std::make_unique<NewSampleBrowserItem>(path, false, false, mStyle, false, true, false);
        row->SetContainer(this);
        AddItem(std::move(row));
    }
}

// Returns the height for one row more than there are. Without style sizes, a width of 200 gives
// height 34, gap 6 and margin 16: row 1 starts at 40 and three rows return 160.
int NewSampleBankList::LayoutItems()
{
    const float width = static_cast<float>(getWidth());
    const float s = mStyle.mScale;
    const int h = static_cast<int>(mStyle.mItemHeight != 0.0f ? s * mStyle.mItemHeight : width * 0.17f);
    int margin = static_cast<int>(width * 0.084f);
    // A negative padding means unset, while 0 is a real value. For the item height it is 0 that
    // means unset.
    if (mStyle.mItemPaddingX >= 0.0f)
        margin = static_cast<int>(s * mStyle.mItemPaddingX);
    int gap = static_cast<int>(static_cast<float>(h) * 0.2f);
    if (mStyle.mItemPaddingY >= 0.0f)
        gap = static_cast<int>(s * mStyle.mItemPaddingY);
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        row.setBounds(0, (h + gap) * static_cast<int>(i), getWidth() - margin, h);
        row.ApplyStyle(mStyle);
    }
    return (h + gap) * (static_cast<int>(mItems.size()) + 1);
}

void NewSampleBankList::OnItemClicked(NewSampleBrowserItem* row, bool)
{
    if (row == nullptr)
        return;
    mSelectedItem = row;
    const juce::Component::SafePointer<NewSampleBankList> self(this);
    if (mOwner != nullptr)
    {
        // A factory row bearing the default user bank's name is reported as a user bank.
        const bool factory = row->mIsFactory && row->GetRowText() != mDefaultUserBank;
        mOwner->OnBankSelected(row->GetRowText(), factory);
    }
    // The owner refills the lists: the row is used only while it is still one of the rows.
    if (self == nullptr)
        return;
    if (mScrollParent != nullptr && IndexOf(row) >= 0)
        mScrollParent->AutoScroll(row->getX(), row->getY() + row->getHeight() / 2, row->getHeight() / 2, getHeight());
    TakeFocusForSelection();
}

// The index is applied after the click because the owner may have replaced the rows by then.
void NewSampleBankList::ClickRowAt(std::int64_t index)
{
    NewSampleBrowserItem* row = GetItem(index);
    if (row == nullptr)
        return;
    OnItemClicked(row, true);
    SetSelectedIndex(index, true);
}

bool NewSampleBankList::keyPressed(const juce::KeyPress& key)
{
    const std::int64_t c = mSelectedIndex;
    const std::int64_t n = GetItemCount();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
    {
        if (c == -1)
            ClickRowAt(0);
        else if (c > 0)
            ClickRowAt(c - 1);
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        // Down wraps around: with 4 rows, index 3 goes to 0. Up stops at the first row but still
        // consumes the key. The n > 0 test guards the modulo.
        if (c == -1)
            ClickRowAt(0);
        else if (c == 0)
            ClickRowAt(n == 1 ? 0 : 1);
        else if (n > 0)
            ClickRowAt((c + 1) % n);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (mOwner != nullptr)
            mOwner->FocusSampleList();
        return true;
    }
    return NewSampleBrowserList::keyPressed(key);
}
} // namespace JuceVelmoraLib
