/*
 * Shows a tree of items as a row of list columns, where the item chosen in one column decides what
 * the next one lists. CreateDataTree supplies the tree, PrepareTree applies the configured rules,
 * and the columns are then refreshed from the selected and pre-selected nodes. Those nodes are raw
 * pointers into the tree, so they are cleared before a rebuild, and a generation number tells
 * delayed callbacks that the tree has changed. Columns are either declared in the layout and kept,
 * or cloned from a template and removed when no longer needed. Removal is done in stages so that
 * scrolling can finish and running event handlers do not lose their column.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/Utils/Easing.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/Resources.h"
#include "platform/Clock.h"

#include <cmath>
#include <random>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// std::function copies what it holds, so the engine sits behind a shared pointer: copies of the
// source go on with one sequence. With the engine held by value, each copy would repeat the same
// numbers.
std::function<std::uint64_t()> DefaultRandomSource()
{
    auto engine = std::make_shared<std::mt19937_64>(std::random_device {}());
    return [engine] { return (*engine)(); };
}

// Passes ownership on only when the type fits. On a mismatch the component is destroyed with the
// parameter and the caller gets null, so a template of the wrong type looks like one that was not
// declared.
template <class T>
std::unique_ptr<T> OwnedAs(std::unique_ptr<SmartComponent> component)
{
    if (auto* typed = dynamic_cast<T*>(component.get()))
    {
        component.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}
} // namespace

// The list goes to the base constructor together with kRoleCount, and roles are used as indexes
// into mParamIds. Its order and length therefore have to follow the role constants.
const std::vector<std::string>& IMCBBrowser::RoleNames()
{
    static const std::vector<std::string> names = {"selected-item", "pre-selected-item", "selected-item-name",
                                                   "pre-selected-item-name", "legacy-activated"};
    return names;
}

// The temporary ParametersAttributes lives until the constructor it delegates to has returned, so
// that one may refer to it but must not keep the reference.
IMCBBrowser::IMCBBrowser(const std::string& name, const rapidxml::xml_node<char>* element,
                         DeclarativeUI::SShared& context)
    : IMCBBrowser(name, element, context, DeclarativeUI::ParametersAttributes(element, name, context))
{
}

IMCBBrowser::IMCBBrowser(const std::string& name, const rapidxml::xml_node<char>* element,
                         DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"),
      IViewControlledWithParamList(parameters.mGenerator, this, kRoleCount, RoleNames(), parameters.mParamIds,
                                   parameters.mParamNames),
      mClock(&platform::SteadyNanoseconds), mRandom(DefaultRandomSource()), mContext(context)
{
    ReadAttributes(element);
    // Captures the member that holds the signal, not the signal itself. The pointers are still
    // null here and are filled later by CreateSignal, so the test for null happens on emission. An
    // emission without a created signal is silent.
    const auto emitter = [](std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>& signal) {
        return [&signal](const std::string& text) {
            if (signal != nullptr)
                (*signal)(text);
        };
    };
    mSignalEmitters.emplace("ItemNameChanged", emitter(mItemNameChangedSignal));
    mSignalEmitters.emplace("ParentItemNameChanged", emitter(mParentItemNameChangedSignal));
    mSignalEmitters.emplace("FirstColumnItemNameChanged", emitter(mFirstColumnItemNameChangedSignal));
    mSignalEmitters.emplace("ItemPathChanged", emitter(mItemPathChangedSignal));
    setWantsKeyboardFocus(true);
}

IMCBBrowser::~IMCBBrowser()
{
    // Timer and async callbacks reach into columns and the zoomable component, so both are stopped
    // before the members are torn down.
    stopTimer();
    cancelPendingUpdate();
    DisconnectAll();
    mSelectedNode = nullptr;
    mPreSelectedNode = nullptr;
}

// Reads the options from the element together with its predefined style. A null element returns at
// once and leaves the defaults of the class in force.
void IMCBBrowser::ReadAttributes(const rapidxml::xml_node<char>* element)
{
    if (element == nullptr)
        return;
    const rapidxml::xml_node<char>* style = mContext.GetPredefinedStyleNode(element);
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, mContext.mDoubleConstants);
    };
    const auto text = [&](const char* name) { return XMLUtils::GetOptionalAttribute(name, element, style, ""); };
    const auto constantText = [&](const char* name, const std::string& fallback) {
        return XMLUtils::GetOptionalStringAttribute(mContext, name, element, style, fallback);
    };
    mDefaultItem = text("default-item");
    mUseBrowsingRotation = flag("use-browsing-rotation", false);
    mPreSelectionEnabled = flag("pre-selection", true);
    mCloseOnClick = flag("close-on-click", true);
    mCloseOnDoubleClick = flag("close-on-double-click", true);
    mCloseOnReturn = flag("close-on-return", true);
    mCloseOnEscape = flag("close-on-escape", true);
    mUsesFactoryUserPath = flag("uses-factory-user-path", true);
    mNotifyParamChange = flag("notify-param-change", true);
    mRandomRestrictionFile = text("random-restriction-file");
    mMergeSimilarNodeDelimiter = text("merge-similar-node-delimiter");
    mReorderFile = constantText("reorder-file", "");
    mRegroupAndRenameFile = text("regroup-and-rename-file");
    mReorderUnlistedContent = text("reorder-unlisted-content");
    // The category becomes mandatory only when content missing from the reorder list is to be
    // handled; otherwise the attribute may be absent.
    if (!mReorderUnlistedContent.empty())
        mUnlistedContentCategory = XMLUtils::GetRequiredAttribute("unlisted-content-category", element, style,
                                                                  GetNameUtf8());
    mSelectOnClick = flag("select-on-click", true);
    mDummyItem = text("dummy-item");
    mZoomableComponentName = constantText("zoomable-component", "");
    mListContainerName = constantText("list-container", "");
    mListTemplateName = constantText("list-template", "");
    mItemTemplateName = constantText("item-template", "");
    mSeparatorTemplateName = constantText("separator-template", "");
    // The upper limit keeps the later conversion to nanoseconds in range: just under 1e12 ms times
    // 1000000 is just under 1e18, and a signed 64-bit number holds about 9.2e18. Fractions are
    // cut, so 0.5 ms becomes 0, which means scrolling without animation.
    if (const std::optional<double> duration = XMLUtils::EvaluateAttributeExpression("animation-duration-ms", element,
                                                                                     style))
    {
        // Out of range or not a number keeps the default.
        if (std::isfinite(*duration) && *duration >= 0.0 && *duration < 1.0e12)
            mAnimationDurationMs = static_cast<std::uint64_t>(*duration);
        else
            CLOG("gui", LogLevel::Warning, "[IMCBBrowser] ", GetNameUtf8(), " : animation-duration-ms out of range");
    }
    mEasing = EasingTypeFromString(constantText("easing", "InQuad"));
    mLeafIconText = constantText("leaf-icon-text", "");
    mLeafIconTextActive = constantText("leaf-icon-text-active", "");
    mNodeIconText = constantText("node-icon-text", "");
    mNodeIconTextActive = constantText("node-icon-text-active", "");
}

// ---- Build phases ----

void IMCBBrowser::UpdateAfterChildrenLoading()
{
    // The order below matters: the default templates are taken out of the children, then the
    // declared columns are collected, then the tree is built and the first selection made, and at
    // the end the columns receive their item and separator templates.
    SmartComponent::UpdateAfterChildrenLoading();
    if (!mZoomableComponentName.empty())
    {
        SmartComponent* child = GetRequiredChild(mZoomableComponentName, true);
        mZoomableComponent = dynamic_cast<ZoomableComponent*>(child);
        if (mZoomableComponent == nullptr)
            THROW_CEXCEPTION("[SmartComponent] Mandatory child " + mZoomableComponentName +
                             " was found but didn't have the expected type");
    }
    mListContainer = mListContainerName.empty() ? nullptr : FindChild(mListContainerName, true);
    // Hands the template over from the children to the browser. This comes before the columns are
    // collected, so the list template, which has the same type as a column, is not counted as a
    // declared one. A name that is set but not found throws.
    const auto take = [this](const std::string& name, const char* kind) -> std::unique_ptr<SmartComponent> {
        if (name.empty())
            return nullptr;
        std::unique_ptr<SmartComponent> owned = TakeNamedChild(name, true);
        if (owned == nullptr)
            THROW_CEXCEPTION(std::string("The declared ") + kind + " template " + name + " could not be found !");
        return owned;
    };
    // A template of the wrong type becomes null here without a message. For items this shows
    // further down, when a column without its own template needs the default.
    mItemTemplate = OwnedAs<IMCBBrowserItem>(take(mItemTemplateName, "item"));
    mListTemplate = OwnedAs<MCBBrowserListContainer>(take(mListTemplateName, "list"));
    mSeparatorTemplate = OwnedAs<MCBSeparator>(take(mSeparatorTemplateName, "separator"));

    // Declared columns, depth first.
    std::function<void(SmartComponent&)> collect = [&](SmartComponent& parent) {
        for (const NamedChild& record : parent.GetNamedChildren())
        {
            if (record.mChild == nullptr)
                continue;
            if (auto* column = dynamic_cast<MCBBrowserListContainer*>(record.mChild.get()))
            {
                column->mBrowser = this;
                // The index is taken before the push, so the first column gets 0.
                column->mColumnIndex = mColumns.size();
                mColumns.push_back(column);
                // Listed twice on purpose of use: mColumns grows and shrinks with navigation,
                // while mDeclaredColumns remembers which columns must not be deleted.
                mDeclaredColumns.push_back(column);
                // Does not descend into a column, so a list nested inside another one is not
                // collected.
                continue;
            }
            collect(*record.mChild);
        }
    };
    collect(*this);
    // Points at the last declared column: three columns give 2, none gives kNone.
    mCurrentColumn = mColumns.empty() ? kNone : mColumns.size() - 1;

    // The tree has to exist before a node in it can be selected.
    RebuildDataTree();
    ApplyInitialSelection();

    // Makes a column its own copy, with kNoIndex in place of an item position, so columns sharing
    // a template do not share one component.
    const auto templateCopy = [](IMCBBrowserItem& source) {
        std::unique_ptr<IMCBBrowserItem> copy = source.Clone("Template_Item");
        copy->mIsFactory = false;
        copy->InitFromTemplate(source, IMCBBrowserItem::kNoIndex, {0, 0});
        return copy;
    };
    // Collects the templates for removal after the loops, so the children are not changed while
    // their records are being walked.
    std::vector<SmartComponent*> declaredTemplates;
    for (const NamedChild& record : GetNamedChildren())
    {
        if (auto* item = dynamic_cast<IMCBBrowserItem*>(record.mChild.get()))
        {
            // Matches by column name. A name that fits no declared column has no effect, and when
            // two templates name the same column, the later one replaces the earlier.
            for (const std::string& listName : item->mListNames)
                for (MCBBrowserListContainer* column : mDeclaredColumns)
                    if (column->GetNameUtf8() == listName)
                        column->mItemTemplate = templateCopy(*item);
            declaredTemplates.push_back(item);
        }
    }
    // Columns without a dedicated template fall back to the browser's default, and lacking both is
    // an error.
    for (MCBBrowserListContainer* column : mDeclaredColumns)
    {
        if (column->mItemTemplate != nullptr)
            continue;
        if (mItemTemplate == nullptr)
            THROW_CEXCEPTION("List " + column->GetNameUtf8() +
                             " has no dedicated item template, and there is no default item template in browser");
        column->mItemTemplate = templateCopy(*mItemTemplate);
    }
    for (const NamedChild& record : GetNamedChildren())
    {
        if (auto* separator = dynamic_cast<MCBSeparator*>(record.mChild.get()))
        {
            for (const std::string& listName : separator->mListNames)
                for (MCBBrowserListContainer* column : mDeclaredColumns)
                    if (column->GetNameUtf8() == listName)
                    {
                        // One separator may serve several lists, so each gets a copy, with the
                        // bounds set explicitly. The vertical flag decides whether it goes between
                        // items of a row or between rows.
                        std::unique_ptr<MCBSeparator> copy = MCBSeparator::CloneFrom(*separator);
                        copy->setBounds(separator->getBounds());
                        (separator->mIsVertical ? column->mInRowSeparatorTemplate
                                                : column->mRowSeparatorTemplate) = std::move(copy);
                    }
            declaredTemplates.push_back(separator);
        }
    }
    // Takes the templates out of the displayed children. JUCE does not delete a removed child, and
    // the named-child records go on owning them.
    for (SmartComponent* declared : declaredTemplates)
        removeChildComponent(declared);
    for (MCBBrowserListContainer* column : mDeclaredColumns)
        if (column->mItemTemplate == nullptr)
            THROW_CEXCEPTION("smartcomponent " + column->GetNameUtf8() + " has no specified IMCBBrowserItem defined.");
}

void IMCBBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // The popup is a component from elsewhere in the interface and can be looked up only after the
    // whole interface has been loaded. Being unable to use it is an error at this point, not at
    // the first deletion.
    SmartComponent* popup = mContext.GetRequiredComponent(MessagePopup::kComponentName, GetNameUtf8(), "");
    mMessagePopup = dynamic_cast<MessagePopup*>(popup);
    if (mMessagePopup == nullptr)
        THROW_CEXCEPTION(std::string("Mandatory component ") + MessagePopup::kComponentName + " has wrong type.");
    // Clicks reported by the root component arrive in onSmartComponentClicked.
    if (mContext.mRootComponent != nullptr)
        mContext.mRootComponent->AddListener(this);
}

// Bundles the current settings into one value on each call, so a changed mLegacyActivated or
// filter takes effect at the next rebuild. SelectRandom uses it as well, to find the path of its
// restriction file.
MCBTreePreparation IMCBBrowser::Preparation() const
{
    MCBTreePreparation preparation;
    preparation.mResourcesFolder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    preparation.mDummyItem = mDummyItem;
    preparation.mMergeSimilarNodeDelimiter = mMergeSimilarNodeDelimiter;
    preparation.mReorderFile = mReorderFile;
    preparation.mReorderUnlistedContent = mReorderUnlistedContent;
    preparation.mUnlistedContentCategory = mUnlistedContentCategory;
    preparation.mRegroupAndRenameFile = mRegroupAndRenameFile;
    preparation.mLegacyActivated = mLegacyActivated;
    preparation.mNodeFilter = mNodeFilter;
    return preparation;
}

void IMCBBrowser::RebuildDataTree()
{
    // No pointer into the old tree outlives it.
    mSelectedNode = nullptr;
    mPreSelectedNode = nullptr;
    // Outdates a delete question still open in the popup: its callback compares the number it
    // remembered with this one.
    ++mTreeGeneration;
    CreateDataTree();
    // Preparation works on the finished raw tree, and sorting comes after it so that it sees
    // merged, regrouped and renamed nodes. Without a root the preparation is left out.
    if (mRoot != nullptr)
        PrepareTree(*mRoot, Preparation());
    SortTree();
}

// Does nothing here, so the nodes keep the order that PrepareTree left.
void IMCBBrowser::SortTree() {}

// Starts again from an empty tree and selects as at the first build. It does not try to return to
// the node that was selected before by itself; ApplyInitialSelection decides.
void IMCBBrowser::RefreshData()
{
    // Both pointers are cleared before the root is destroyed, as they point into the tree it owns.
    mSelectedNode = nullptr;
    mPreSelectedNode = nullptr;
    mRoot.reset();
    RebuildDataTree();
    ApplyInitialSelection();
    // Without a selection there is no depth to open, so the columns are not refreshed and only
    // those already marked for removal are cleared away.
    if (mSelectedNode == nullptr)
    {
        PurgeRemovedColumns();
        return;
    }
    // A node's depth is also the index of the column that shows it.
    mCurrentColumn = mSelectedNode->mDepth;
    RefreshColumns();
}

// ---- Items and deletion ----

MCBItemInfo IMCBBrowser::GetItemInfo(std::uint64_t column, std::uint64_t item)
{
    // When no node is found, the default values are returned, so callers receive an answer for
    // positions outside the tree as well.
    MCBItemInfo info;
    if (MCBTreeNode* node = FindNode(column, item))
    {
        info.isFactory = node->mIsFactory;
        info.isLeaf = node->IsLeaf();
        info.text = node->GetDisplayName();
    }
    return info;
}

// Walks from the root through the index chosen in each column on the way. For column 2 and item 4
// it takes the chosen child of column 0, below that the chosen child of column 1, and returns
// child 4 of that node. A missing column or child ends the walk with null.
MCBTreeNode* IMCBBrowser::FindNode(std::uint64_t column, std::uint64_t item)
{
    if (mRoot == nullptr)
        return nullptr;
    MCBTreeNode* node = mRoot.get();
    for (std::uint64_t c = 0; c < column; ++c)
    {
        const MCBBrowserListContainer* shown = GetColumn(c);
        if (shown == nullptr)
            return nullptr;
        // With pre-selection on, the columns follow the highlighted items and not the committed
        // ones, so the same index has to be used here.
        node = node->ChildAt(mPreSelectionEnabled ? shown->mPreSelectedIndex : shown->mSelectedIndex);
        if (node == nullptr)
            return nullptr;
    }
    if (node->IsLeaf())
        return nullptr;
    return node->ChildAt(item);
}

// An empty path gives the root, and a path that leads nowhere gives null. Unlike FindNode it does
// not depend on what the columns show.
MCBTreeNode* IMCBBrowser::FindByIndexPath(const std::vector<std::uint64_t>& path)
{
    MCBTreeNode* node = mRoot.get();
    for (std::uint64_t position : path)
    {
        if (node == nullptr)
            return nullptr;
        node = node->ChildAt(position);
    }
    return node;
}

void IMCBBrowser::AskDeleteItem(MCBTreeNode* node)
{
    if (node == nullptr || mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    const std::string message = "Are you sure you want to remove this file ?";
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    // The popup may answer after the tree was rebuilt: the node is found again by its place, and only in the
    // tree the question was asked about.
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Path and generation are copied into the callback in place of the node pointer, which could
    // dangle by the time the user answers.
    const std::vector<std::uint64_t> path = node->GetIndexPath();
    const std::uint64_t generation = mTreeGeneration;
    mMessagePopup->SetButton(
        0, "Ok",
        [self, path, generation] {
            // The SafePointer turns null when the browser is deleted while the popup is open. It
            // holds the base type, so the browser is recovered by a cast.
            auto* browser = dynamic_cast<IMCBBrowser*>(self.getComponent());
            if (browser == nullptr)
                return true;
            if (browser->mTreeGeneration != generation)
            {
                CLOG("gui", LogLevel::Warning, "[IMCBBrowser] ", browser->GetNameUtf8(),
                     " : the list changed since the question, nothing is removed");
                return true;
            }
            // A path that no longer leads to a node gives null, which DeleteItem answers with
            // false.
            browser->DeleteItem(browser->FindByIndexPath(path));
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// Deletes the item's data first and its node second, and returns false if the node is null or the
// data could not be deleted. Between these steps it moves or clears the pointers that would
// otherwise refer to a removed node.
bool IMCBBrowser::DeleteItem(MCBTreeNode* node)
{
    if (node == nullptr)
        return false;
    // Covers a selection lying somewhere below the deleted folder. The walk starts at the parent,
    // because a selected node that is itself deleted is handled further down by moving to a
    // neighbour.
    for (const MCBTreeNode* ancestor = mSelectedNode != nullptr ? mSelectedNode->mParent : nullptr; ancestor != nullptr;
         ancestor = ancestor->mParent)
        if (ancestor == node)
        {
            mSelectedNode = nullptr;
            break;
        }
    // A refusal ends here, before the node is taken out of the tree.
    if (!DeleteItemData(node))
        return false;
    // The selection moves while the node is still in the tree, since navigation starts from its
    // position. With more than one item it steps forward, with a single one it steps by -1. If the
    // selection has not moved afterwards, it is cleared.
    if (node == mSelectedNode)
    {
        if (MCBBrowserListContainer* column = GetColumn(node->mDepth))
        {
            const bool several = column->GetItemCount() > 1;
            Navigate(several ? 1 : -1, false, several, false);
            if (mSelectedNode == node)
                mSelectedNode = nullptr;
        }
        else
            mSelectedNode = nullptr;
    }
    // This walk starts at the pre-selected node itself, so it catches both that node and a folder
    // above it.
    if (mPreSelectedNode != nullptr)
        for (const MCBTreeNode* n = mPreSelectedNode; n != nullptr; n = n->mParent)
            if (n == node)
            {
                mPreSelectedNode = nullptr;
                break;
            }
    MCBTreeNode* found = FindByIndexPath(node->GetIndexPath());
    // A node without a parent or an index is not removed, which leaves the root in place.
    if (found != nullptr && found->mParent != nullptr && found->mIndex)
    {
        found->ClearChildren();
        found->mParent->RemoveChildAt(*found->mIndex);
    }
    // Raised because index paths taken earlier may now lead to another item, so a delete question
    // asked before this is void.
    ++mTreeGeneration;
    // Brings the highlight back in line with the selection, which by now is either null or a node
    // that stays, before the columns are redrawn from them.
    mPreSelectedNode = mSelectedNode;
    RefreshColumns();
    return true;
}

// ---- Signals and slots ----

void IMCBBrowser::EmitSignal(const std::string& name, const std::string& text)
{
    const auto found = mSignalEmitters.find(name);
    if (found == mSignalEmitters.end())
    {
        CLOG("gui", LogLevel::Error, "Signal not found for browser " + GetNameUtf8() + " : " + name);
        return;
    }
    // A connected handler may delete the browser, so the members are touched after the emission
    // only if the pointer still holds. The listener is told after the connected slots.
    const juce::Component::SafePointer<SmartComponent> self(this);
    found->second(text);
    if (self != nullptr && mListener != nullptr)
        mListener->OnBrowserSignal(*this, name, text);
}

// Creates the signal in the member that the emitters from the constructor refer to. The four names
// have to be spelled the same in both places, or EmitSignal would find an emitter whose signal
// stays null. Other names go to the base class.
bool IMCBBrowser::CreateSignal(const std::string& name)
{
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>* signal = nullptr;
    if (name == "ItemNameChanged")
        signal = &mItemNameChangedSignal;
    else if (name == "ParentItemNameChanged")
        signal = &mParentItemNameChangedSignal;
    else if (name == "FirstColumnItemNameChanged")
        signal = &mFirstColumnItemNameChangedSignal;
    else if (name == "ItemPathChanged")
        signal = &mItemPathChangedSignal;
    if (signal == nullptr)
        return SmartComponent::CreateSignal(name);
    return MakeSignal(name, *signal);
}

bool IMCBBrowser::CreateSlot(const std::string& name)
{
    // Registers a slot without arguments under the requested name. The bodies capture this and
    // read settings such as mPreSelectionEnabled when the slot is called, not when it is created.
    const auto plain = [&](std::function<void()> body) {
        RegisterSlot<void()>(name, body);
        return true;
    };
    if (name == "CloseBrowser")
        return plain([this] { Hide(); });
    if (name == "OpenBrowser")
        return plain([this] { Show(); });
    if (name == "Previous")
        return plain([this] { SelectPrevious(); });
    if (name == "Next")
        return plain([this] { SelectNext(); });
    if (name == "NavigateToPrevious")
        return plain([this] { Navigate(-1, mPreSelectionEnabled, false, false); });
    if (name == "NavigateToNext")
        return plain([this] { Navigate(1, mPreSelectionEnabled, false, false); });
    if (name == "Validate")
        return plain([this] { Validate(); });
    if (name == "Back")
        return plain([this] {
            // Does nothing without a current node or when that node has no parent to go back to.
            if (MCBTreeNode* current = GetCurrentNode(); current != nullptr && current->mParent != nullptr)
                GoBack(mPreSelectionEnabled);
        });
    if (name == "ToggleVisibleBrowser")
        return plain([this] {
            if (isVisible())
                Hide();
            else
                Show();
        });
    if (name == "SelectRandom")
        return plain([this] { SelectRandom(); });
    if (name == "RefreshData")
        return plain([this] { RefreshData(); });
    if (name == "SetItemsBGActiveColor")
    {
        // The one slot with an argument, so it is registered with its own signature and does not
        // use the helper above.
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   SetItemsBackgroundActiveColour(text);
                                               }));
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

// Changes the templates as well as the existing columns, so that columns cloned later have the
// same colour. The layout pass comes last, when both kinds of template have been updated.
void IMCBBrowser::SetItemsBackgroundActiveColour(const std::string& colourText)
{
    const juce::Colour colour = AColour::FromHexString(colourText);
    if (mListTemplate != nullptr)
        mListTemplate->SetActiveBackgroundColour(colourText);
    for (MCBBrowserListContainer* column : mColumns)
        column->SetActiveBackgroundColour(colourText);
    if (mItemTemplate != nullptr)
        mItemTemplate->SetToggledColour(colour);
    for (MCBBrowserListContainer* column : mColumns)
        column->LayoutChildren();
}

void IMCBBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t legacy = mParamIds[kLegacyActivated];
    // An unbound role has the id -1, so -1 is ruled out first; otherwise it would match a call
    // that carries -1. Without a tree there is nothing to refresh.
    if (paramId == -1 || paramId != legacy || mRoot == nullptr)
        return;
    // Index 0 means off, and 1 or above means on. The flag reaches the tree through Preparation,
    // so the data has to be rebuilt.
    mLegacyActivated = GetParamController(paramId).GetItemIndex() >= 1;
    RefreshData();
}

// ---- Visibility and input ----

bool IMCBBrowser::IsShownAndVisible() const
{
    // isVisible reports the component's own flag, while isShowing also takes its parents into
    // account.
    return isVisible() && isShowing();
}

// Reloads the data each time the browser opens, so changes made while it was closed appear.
void IMCBBrowser::Show()
{
    SmartComponent::Show();
    RefreshData();
    setWantsKeyboardFocus(true);
    // Focus can be taken only by a component that is on screen. Passing true counts focus held by
    // a child, so a child that has it keeps it.
    if (isShowing() && !hasKeyboardFocus(true))
        grabKeyboardFocus();
}

// With a listener this is a request: the listener is told and the browser stays visible until the
// listener acts. Without one it hides itself. Keyboard focus is switched off in both cases, and
// Show switches it on again.
void IMCBBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    if (mListener != nullptr)
    {
        mListener->OnBrowserCloseRequested(*this);
        return;
    }
    SmartComponent::Hide();
}

void IMCBBrowser::mouseEnter(const juce::MouseEvent& e)
{
    // The base handler may lead to the browser being deleted, so the pointer is tested before its
    // methods are called.
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::mouseEnter(e);
    if (self != nullptr && isShowing() && !hasKeyboardFocus(true))
        grabKeyboardFocus();
}

void IMCBBrowser::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    if (isShowing())
        grabKeyboardFocus();
    if (mListener != nullptr)
        mListener->OnBrowserClicked(*this);
}

// ---- Columns ----

MCBBrowserListContainer* IMCBBrowser::GetColumn(std::uint64_t index) const
{
    // An index past the end gives null, which callers use as the sign that no such column exists.
    return index < mColumns.size() ? mColumns[index] : nullptr;
}

// Returns the column at index and creates the missing ones before it too: with two columns, index
// 4 adds columns 2, 3 and 4. Cloning needs both the list and the item template, and a missing one
// throws.
MCBBrowserListContainer* IMCBBrowser::GetOrCreateColumn(std::uint64_t index)
{
    if (index < mColumns.size())
        return mColumns[index];
    // kNone marks the absence of a column. Let through, it would be taken as a real index and the
    // loop would try to fill up to it.
    if (index == kNone)
        return nullptr;
    if (mListTemplate == nullptr)
        THROW_CEXCEPTION("New list for index " + std::to_string(index) +
                         " requested, but there is no list template (see attribute \"list-template\")");
    if (mItemTemplate == nullptr)
        THROW_CEXCEPTION("New list for index " + std::to_string(index) +
                         " requested, but there is no item template (see attribute \"item-template\")");
    // Columns cut earlier may still be in the container waiting for the scroll to end. They go
    // first, since new ones reuse names such as "List #2".
    if (mListContainer != nullptr)
        PurgeRemovedColumns();
    for (std::uint64_t p = mColumns.size(); p <= index; ++p)
    {
        std::unique_ptr<MCBBrowserListContainer> column = mListTemplate->Clone("List #" + std::to_string(p));
        // The clone gets a temporary name and then the template's own name, is filled from the
        // template and finishes its child loading before the column does the same, because the
        // column relies on a complete item template.
        column->mItemTemplate = mItemTemplate->Clone("tmp");
        column->mItemTemplate->setName(mItemTemplate->getName());
        column->mItemTemplate->CopyFromTemplate(*mItemTemplate);
        column->mItemTemplate->UpdateAfterChildrenLoading();
        column->mBrowser = this;
        column->SetScaleContext(FindScaleContext());
        column->mColumnIndex = p;
        column->SetItemCount(0);
        column->UpdateAfterChildrenLoading();
        // Taken before ownership moves on, since column is empty after release or move.
        MCBBrowserListContainer* raw = column.get();
        mColumns.push_back(raw);
        if (mListContainer != nullptr)
        {
            mListContainer->addAndMakeVisible(raw);
            // The container's records take ownership of the released column. Without a container,
            // mUncontainedColumns owns it; PurgeRemovedColumns searches the same two places.
            mListContainer->AddNamedChild(column.release());
        }
        else
            mUncontainedColumns.push_back(std::move(column));
    }
    if (mListContainer != nullptr)
    {
        // Run once after the loop, the inner container first and then the zoomable component
        // around it, so the outer one works with the updated content.
        mListContainer->UpdateAfterChildrenLoading();
        if (mZoomableComponent != nullptr)
            mZoomableComponent->UpdateAfterChildrenLoading();
    }
    return mColumns[index];
}

// Keeps the first count columns in use. Cloned ones beyond that are only marked here and deleted
// later by PurgeRemovedColumns, so they can stay on screen while the view scrolls away from them.
void IMCBBrowser::TruncateColumns(std::uint64_t count)
{
    const bool cut = count < mColumns.size() && mListTemplate != nullptr;
    for (std::uint64_t i = count; i < mColumns.size(); ++i)
    {
        MCBBrowserListContainer* column = mColumns[i];
        const bool declared = std::find(mDeclaredColumns.begin(), mDeclaredColumns.end(), column) !=
                              mDeclaredColumns.end();
        // Declared columns stay, emptied and hidden; cloned ones go.
        if (declared || mListTemplate == nullptr)
        {
            // The test avoids hiding a column that is already hidden and empty.
            if (column->isVisible() || column->GetItemCount() != 0)
                column->Hide();
        }
        else
            mColumnsToRemove.push_back(column);
    }
    if (cut)
    {
        // Declared columns directly after the cut keep their place in the list. With count 1 and
        // the columns declared, declared, cloned, cloned, keep moves to 2 and the two clones drop
        // out.
        std::uint64_t keep = count;
        while (keep < mColumns.size() &&
               std::find(mDeclaredColumns.begin(), mDeclaredColumns.end(), mColumns[keep]) != mDeclaredColumns.end())
            ++keep;
        mColumns.resize(keep);
        // With count 0 the unsigned subtraction wraps to the largest value, which ScrollToColumn
        // turns down as out of range.
        ScrollToColumn(count - 1);
    }
    else
        ScrollToColumn(count);
}

void IMCBBrowser::PurgeRemovedColumns()
{
    for (MCBBrowserListContainer* column : mColumnsToRemove)
    {
        // Skips a column that is in use, even though it was marked.
        if (std::find(mColumns.begin(), mColumns.end(), column) != mColumns.end())
            continue;
        if (mListContainer != nullptr)
        {
            const auto& records = mListContainer->GetNamedChildren();
            // Compares addresses without following the pointer, so an entry whose column has
            // already gone is skipped. It also means a column marked twice is released once.
            const bool held = std::any_of(records.begin(), records.end(),
                                          [column](const NamedChild& r) { return r.mChild.get() == column; });
            if (!held)
                continue;
            // Taken off the display first, then out of the container's records, after which
            // mReleasedColumns is the owner.
            mListContainer->removeChildComponent(column);
            mListContainer->RemoveNamedChild(column);
            mReleasedColumns.emplace_back(column);
            continue;
        }
        const auto owned = std::find_if(mUncontainedColumns.begin(), mUncontainedColumns.end(),
                                        [column](const auto& c) { return c.get() == column; });
        if (owned != mUncontainedColumns.end())
        {
            // Moved before the erase, which would otherwise destroy the column on the spot.
            mReleasedColumns.push_back(std::move(*owned));
            mUncontainedColumns.erase(owned);
        }
    }
    mColumnsToRemove.clear();
    if (mListContainer != nullptr)
        mListContainer->repaint();
    // The columns are destroyed later from the message loop, because this code can run inside a
    // handler of one of them, such as a click.
    if (!mReleasedColumns.empty())
        triggerAsyncUpdate();
}

void IMCBBrowser::handleAsyncUpdate()
{
    // Runs after the event that released the columns has returned, so none of their methods is
    // still on the stack.
    mReleasedColumns.clear();
}

void IMCBBrowser::ScrollToColumn(std::uint64_t index)
{
    if (mColumns.empty())
        return;
    // Accepts an index one past the end as the last column, which is what TruncateColumns passes
    // when nothing was cut.
    if (index == mColumns.size())
        index = mColumns.size() - 1;
    if (index >= mColumns.size() || mZoomableComponent == nullptr)
        return;
    SmartComponent* content = mZoomableComponent->GetAttached();
    const auto area = [content](MCBBrowserListContainer* column) {
        return content != nullptr ? content->getLocalArea(column, column->getLocalBounds()) : column->getBounds();
    };
    MCBBrowserListContainer* column = mColumns[index];
    const int left = area(column).getX();
    MCBBrowserListContainer* next = GetColumn(index + 1);
    // The next column is included only if it is visible and has items, so the view does not move
    // to show an empty list.
    const int right = next != nullptr && next->isVisible() && next->GetItemCount() > 0 ? area(next).getRight()
                                                                                       : area(column).getRight();
    // Scrolls far enough to show the right edge but not past the left edge of the column. With
    // left 400 and right 800, a width of 500 gives min(300, 400) = 300, and a width of 300 gives
    // min(500, 400) = 400.
    const int target = std::min(right - mZoomableComponent->getWidth(), left);
    if (mAnimationDurationMs == 0)
    {
        mZoomableComponent->GetViewport().setViewPosition(target, 0);
        return;
    }
    // A scroll under way only gets a new target. Start point and end time stay, and the timer
    // reads the target at each tick, so the movement bends towards it without starting over.
    mScrollTarget = target;
    if (mIsScrolling)
        return;
    mScrollStartTime = mClock();
    mScrollEndTime = mScrollStartTime + static_cast<std::int64_t>(mAnimationDurationMs) * 1000000;
    mIsScrolling = true;
    // Scrolled content sits at a negative x inside its viewport, so an x of -120 means the view
    // starts at 120.
    mScrollStart = content != nullptr ? -content->getX() : 0;
    startTimer(kAnimationTimerMs);
}

void IMCBBrowser::timerCallback()
{
    const std::int64_t now = mClock();
    ZoomableComponent* zoomable = mZoomableComponent;
    // Past the end time the exact target is set, so rounding or a late tick leaves no offset.
    // Columns cut by TruncateColumns are released now that the view has moved away from them.
    if (now > mScrollEndTime)
    {
        if (zoomable != nullptr)
            zoomable->GetViewport().setViewPosition(mScrollTarget, 0);
        mIsScrolling = false;
        stopTimer();
        if (mListContainer != nullptr)
            PurgeRemovedColumns();
        return;
    }
    // A clock reading before the start would give a negative progress, and a duration of 0 would
    // divide by zero.
    if (now < mScrollStartTime || zoomable == nullptr || mAnimationDurationMs == 0)
        return;
    // Converts nanoseconds to milliseconds and then to a share of the duration: 50000000 ns of a
    // 200 ms scroll give 0.25.
    const float t = static_cast<float>(static_cast<double>(now - mScrollStartTime) / 1.0e6 /
                                       static_cast<double>(mAnimationDurationMs));
    const float e = ApplyEasing(t, mEasing);
    // With start 100, target 300 and an eased value of 0.25 the position is 150. The difference is
    // negative when scrolling left, and the same formula covers it.
    const int x = static_cast<int>(std::floor(mScrollStart + e * static_cast<float>(mScrollTarget - mScrollStart)));
    zoomable->GetViewport().setViewPosition(x, 0);
}

void IMCBBrowser::SelectRandom()
{
    // The draw starts from the current node; without one there is nothing to move from.
    MCBTreeNode* current = GetCurrentNode();
    if (mRoot == nullptr || current == nullptr)
        return;
    // An empty setting gives an empty path, so the draw gets no restriction file.
    const std::string restriction = mRandomRestrictionFile.empty() ? std::string()
                                                                   : Preparation().RuleFilePath(mRandomRestrictionFile);
    // The restriction group follows the committed item's top-level folder, even while another is pre-selected.
    MCBTreeNode* leaf = PickRandomLeaf(*mRoot, mSelectedNode, restriction, mRandom);
    if (leaf == nullptr)
        return;
    // The leaf is revealed first, since CommitCurrent takes no node and works on the current one.
    RevealNode(leaf, false);
    CommitCurrent();
}
} // namespace JuceVelmoraLib
