#pragma once

// The base of every multi-column browser: a data tree shown as a row of columns, the first listing the children
// of an invisible root and each further one the children of the item chosen in the column before it. The
// browser owns the tree and clones its columns and items from templates declared in the GUI description, keeps
// a selected and optionally a separate pre-selected node, moves them by mouse, keys and slots, scrolls the row
// of columns with an eased animation, reshapes the tree with rule files, writes the selection into its bound
// parameters and announces it through signals. What the tree holds is the subclasses' business.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreeNode.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI
class IMCBBrowserItem;
class MCBBrowserListContainer;
class MCBSeparator;
class MessagePopup;
class ZoomableComponent;
struct MCBTreePreparation;

// What a column shows for one item.
struct MCBItemInfo
{
    bool isFactory = true;
    bool isLeaf = true;
    bool isDeletable = true;
    std::string text;
};

class IMCBBrowser : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public juce::Timer,
                    private juce::AsyncUpdater
{
public:
    // An observer of the browser (a dispatcher).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& text) = 0;
        virtual void OnBrowserClicked(IMCBBrowser& browser) = 0;
        // Hide was asked: the listener decides.
        virtual void OnBrowserCloseRequested(IMCBBrowser& browser) = 0;
    };

    enum Role : int
    {
        kSelectedItem = 0,
        kPreSelectedItem,
        kSelectedItemName,
        kPreSelectedItemName,
        kLegacyActivated,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);
    static constexpr int kAnimationTimerMs = 20;

    IMCBBrowser(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    ~IMCBBrowser() override;

    // ---- For the subclasses ----
    virtual MCBItemInfo GetItemInfo(std::uint64_t column, std::uint64_t item);
    // Asks whether to delete what the node stands for; "Ok" deletes it while the tree is still the one asked about.
    virtual void AskDeleteItem(MCBTreeNode* node);
    // Removes what the node stands for; answers whether it did.
    virtual bool DeleteItemData(MCBTreeNode* node) = 0;
    virtual void SelectItem(MCBTreeNode* node, bool isPreSelection);
    virtual void Save() = 0;
    // The last step of every build; nothing here.
    virtual void SortTree();
    // The node to select after a build.
    virtual MCBTreeNode* FindSelectedNode() = 0;
    // Builds the tree under mRoot.
    virtual void CreateDataTree() = 0;

    // ---- Component hooks ----
    void mouseEnter(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void Show() override;
    void Hide() override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    // ---- Building ----
    void RefreshData();
    void RebuildDataTree();
    void ApplyInitialSelection();
    // What the attributes ask of the tree preparation.
    MCBTreePreparation Preparation() const;

    // ---- Selection and navigation ----
    void RevealNode(MCBTreeNode* node, bool asPreSelection);
    bool Navigate(std::int64_t delta, bool isPreSelection, bool forceCycle, bool toLeaf);
    void SelectPrevious();
    void SelectNext();
    bool GoForward(bool isPreSelection);
    bool GoBack(bool isPreSelection);
    void Validate();
    // Return: the pre-selected leaf (pre-selection mode) or the selected leaf is committed.
    void CommitCurrent();
    bool OnItemClicked(std::uint64_t column, std::uint64_t item);
    void OnItemDoubleClicked(bool closeAllowed);
    void SelectRandom();
    bool DeleteItem(MCBTreeNode* node);
    MCBTreeNode* FindNode(std::uint64_t column, std::uint64_t item);
    // The node reached from the root along the positions, or null.
    MCBTreeNode* FindByIndexPath(const std::vector<std::uint64_t>& path);
    MCBTreeNode* GetCurrentNode() const { return mPreSelectionEnabled ? mPreSelectedNode : mSelectedNode; }
    void EmitSignal(const std::string& name, const std::string& text);

    // ---- Columns ----
    MCBBrowserListContainer* GetOrCreateColumn(std::uint64_t index);
    MCBBrowserListContainer* GetColumn(std::uint64_t index) const;
    void TruncateColumns(std::uint64_t count);
    // Takes the truncated columns out of the container; they are deleted on a later message-loop turn.
    void PurgeRemovedColumns();
    void ScrollToColumn(std::uint64_t index);
    void RefreshColumns();
    void SetItemsBackgroundActiveColour(const std::string& colourText);
    // How many columns wait to be deleted.
    std::size_t ReleasedColumnCount() const { return mReleasedColumns.size(); }

    bool mLegacyActivated = false;
    bool mUseBrowsingRotation = false;
    bool mCloseOnEscape = true;
    bool mCloseOnDoubleClick = true;
    bool mCloseOnReturn = true;
    bool mCloseOnClick = true;
    bool mUsesFactoryUserPath = true;
    bool mNotifyParamChange = true;
    std::string mRandomRestrictionFile;
    std::string mMergeSimilarNodeDelimiter;
    std::string mReorderFile;
    std::string mDummyItem;
    std::string mReorderUnlistedContent;
    std::string mUnlistedContentCategory;
    std::string mRegroupAndRenameFile;
    std::string mZoomableComponentName;
    std::string mListContainerName;
    std::string mListTemplateName;
    std::string mItemTemplateName;
    std::string mSeparatorTemplateName;
    DeclarativeUI::SmartComponent* mListContainer = nullptr;
    std::unique_ptr<MCBBrowserListContainer> mListTemplate;
    std::unique_ptr<IMCBBrowserItem> mItemTemplate;
    std::unique_ptr<MCBSeparator> mSeparatorTemplate;
    std::unique_ptr<MCBTreeNode> mRoot;
    std::uint64_t mCurrentColumn = kNone;
    std::vector<MCBBrowserListContainer*> mColumns;
    std::vector<MCBBrowserListContainer*> mColumnsToRemove;
    ZoomableComponent* mZoomableComponent = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mPreSelectionEnabled = true;
    bool mSelectOnClick = true;
    bool mKeyHandlingEnabled = true;
    std::string mDefaultItem;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mItemNameChangedSignal;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mParentItemNameChangedSignal;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mFirstColumnItemNameChangedSignal;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mItemPathChangedSignal;
    MCBTreeNode* mPreSelectedNode = nullptr;
    MCBTreeNode* mSelectedNode = nullptr;
    bool mSelectionNotFound = false;
    bool mIsScrolling = false;
    std::uint64_t mAnimationDurationMs = 250;
    int mScrollStart = 0;
    int mScrollTarget = 0;
    std::int64_t mScrollStartTime = 0;
    std::int64_t mScrollEndTime = 0;
    int mEasing = 1;
    std::string mLeafIconText;
    std::string mLeafIconTextActive;
    std::string mNodeIconText;
    std::string mNodeIconTextActive;
    Listener* mListener = nullptr;
    std::unordered_map<std::string, std::function<void(const std::string&)>> mSignalEmitters;
    std::function<bool(const MCBTreeNode&)> mNodeFilter;

    // Seams: the steady clock of the scroll animation (nanoseconds) and the source of random picks.
    std::function<std::int64_t()> mClock;
    std::function<std::uint64_t()> mRandom;
    // Bumped by every rebuild: a question asked about one tree acts on no other.
    std::uint64_t mTreeGeneration = 0;

protected:
    DeclarativeUI::SShared& mContext;

private:
    IMCBBrowser(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                const DeclarativeUI::ParametersAttributes& parameters);
    void ReadAttributes(const rapidxml::xml_node<char>* element);
    void handleAsyncUpdate() override;
    // Writes the node's path and name into the path and name parameters of a selection or pre-selection.
    void WriteSelectionParameters(const MCBTreeNode& node, bool isPreSelection);
    void WriteText(Role role, const std::string& text);
    // The columns along the target's path shown again after a move into another folder.
    void ShowPathOf(MCBTreeNode* target, bool isPreSelection);
    // Shows the chain of first children below a folder, down to the first leaf.
    void ShowFirstChildren(MCBTreeNode* folder, bool isPreSelection);
    // Selects again the selected node's item in a column showing the folder, where it lies there.
    void ReselectIn(MCBBrowserListContainer& column, const MCBTreeNode* folder, bool isPreSelection);
    bool IsShownAndVisible() const;

    // Columns taken out of the container, deleted by the next asynchronous update.
    std::vector<std::unique_ptr<MCBBrowserListContainer>> mReleasedColumns;
    // Cloned columns when there is no container to own them.
    std::vector<std::unique_ptr<MCBBrowserListContainer>> mUncontainedColumns;
    // Declared columns, which are never destroyed.
    std::vector<MCBBrowserListContainer*> mDeclaredColumns;
};
} // namespace JuceVelmoraLib
