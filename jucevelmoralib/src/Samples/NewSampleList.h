#pragma once

// The sample column of the new sample browser: "newsamplelist" shows the sample files of one folder, optionally
// headed by a default row, with a selected row (the loaded sample) and, with "use-cue-item", a cued row (the
// sample previewed before it is chosen). "samplefolderexplorer" shows a folder as a tree: sub-folders first,
// then sample files, indented per level, opened and closed by clicks and keys, its open path kept across
// refills.

#include "jucevelmoralib/src/Samples/NewSampleBrowserList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class NewSampleList : public NewSampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void FocusBankList() = 0;
        virtual void OnSampleSelected(const std::string& text, bool defaultRow, std::int64_t depth) = 0;
        virtual void OnSampleCued(const std::string& text, std::int64_t depth) = 0;
        virtual void DeleteSample(const std::string& text) = 0;
        virtual void OnSampleDoubleClicked(const std::string& text) = 0;
    };

    NewSampleList(const std::string& name, const std::string& wildcard);
    ~NewSampleList() override;

    static NewSampleList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context);
    // The flags, the list attributes, the item height default and "sample-type".
    void ReadSampleListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    // "*" removed, lower-cased, cut at ";" with empty pieces dropped.
    static std::vector<std::string> ExtensionsFromWildcard(const std::string& wildcard);

    using NewSampleBrowserList::SelectItemByName;
    void SelectItemByName(const std::string& name, bool cue) override;
    std::int64_t GetSelectedIndex(bool selected) const override;
    void SetSelectedIndex(std::int64_t index, bool selected) override;
    int LayoutItems() override;
    void FillItems(bool factory, bool addDefault) override;
    void DeleteItemConfirmed(const std::string& text) override;
    void OnItemClicked(NewSampleBrowserItem* row, bool selectionClick) override;
    std::string GetDeleteMessage(const std::string& text) override;

    bool keyPressed(const juce::KeyPress& key) override;
    void PaintComponent(juce::Graphics& g) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SetOwner(Owner* owner) { mOwner = owner; }
    Owner* GetOwner() const { return mOwner; }
    void SetDefaultRowText(const std::string& text) { mDefaultRowText = text; }
    void SetFolderView(bool on) { mFolderView = on; }
    bool GetFolderView() const { return mFolderView; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }

    std::string mCuedText;
    std::int64_t mCuedIndex = -1;

protected:
    // How far the row starts from the left edge.
    virtual int RowIndent(const NewSampleBrowserItem& row) const;
    // Clicks the row at the index as a cue click and stores it as the cued index.
    void CueRowAt(std::int64_t index);
    // Scrolls the scrolling parent to the row.
    void ScrollToRow(const NewSampleBrowserItem& row);

    Owner* mOwner = nullptr;
    std::string mDefaultRowText;
    std::vector<std::string> mExtensions;
    bool mUseCueItem = false;
    bool mHighlightLastLine = true;
    bool mFolderView = false;
    bool mCloseOnItemDoubleClick = false;
};

class SampleFolderExplorer : public NewSampleList
{
public:
    SampleFolderExplorer(const std::string& name, const std::string& wildcard, float itemOffsetX);
    ~SampleFolderExplorer() override;

    static SampleFolderExplorer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    void FillItems(bool factory, bool addDefault) override;
    void OnItemClicked(NewSampleBrowserItem* row, bool selectionClick) override;

    std::int64_t GetCurrentIndex() const { return mCurrentIndex; }

protected:
    int RowIndent(const NewSampleBrowserItem& row) const override;

private:
    // Inserts the rows of the folder at the index, at the depth; answers how many.
    size_t AddFolderRows(const std::string& folder, size_t index, std::int64_t depth, bool factory);
    void ReopenPath();
    void ApplyMarks();
    void MoveCurrent(std::int64_t previous);

    float mItemOffsetX = 20.0f;
    std::int64_t mCurrentIndex = -1;
    std::vector<std::string> mOpenPath;
};
} // namespace JuceVelmoraLib
