/*
 * Fills and positions a pop-up listing the destinations that one source modulates, and tells other
 * controls which destinations and groups are involved. The constructor reads names and groups from
 * XML, UpdateAfterChildrenLoading finds the row widgets by name, and InitAfterAllGUILoaded links
 * the source editor; Refresh relies on all three. Refresh asks CollectModulations for the rows of
 * mOwnerIndex, keeps them in mShown, rebinds the widgets and shows the pop-up. Later hover and
 * sidechain handling pairs mShown[i] with mRows[i], so the two must stay in step. The slots form
 * scans routing slots, the matrix form one cell per destination.
 */
#include "jucevelmoralib/src/modulation/DestinationEditor.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/ModulationManager.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// Passes no style node, so the value comes from the element itself or is the fallback.
int ReadInt(const char* name, const rapidxml::xml_node<char>* node, SShared& context, int fallback)
{
    return XMLUtils::GetOptionalAttributeWithMax<int>(name, node, nullptr, fallback, context.mDoubleConstants, INT_MAX);
}

// Points the view's first parameter entry (index 0) at another parameter id; this is how one set
// of row widgets serves whichever source is hovered.
void Rebind(IViewControlled& view, std::int32_t id)
{
    ModulationManager::RebindEntry(view, 0, id);
}

// Depth first through the named children.
void CollectZoomables(SmartComponent& component, std::vector<SmartComponent*>& out)
{
    for (const auto& child : component.GetNamedChildren())
    {
        if (child.mChild == nullptr)
            continue;
        // The dynamic_cast here is what lets Refresh use a plain static_cast on the collected
        // pointers.
        if (dynamic_cast<ZoomableComponent*>(child.mChild.get()) != nullptr)
            out.push_back(child.mChild.get());
        CollectZoomables(*child.mChild, out);
    }
}
} // namespace

// The base list reads the editor attributes first, so mDestCount is already known when the name
// list is checked below.
DestinationEditorBase::DestinationEditorBase(const std::string& name, const rapidxml::xml_node<char>* node,
                                             SShared& context)
    : IModulationEditor(name, ModulationEditorAttributes::Read(node, context)),
      ISmartComponentListener(name + "_Listener"), mContext(context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    mOffsetXFromSource = XMLUtils::GetOptionalAttributeWithMax<int>("offset-x-from-source", node, style, 0,
                                                                    context.mDoubleConstants, INT_MAX);
    mDestNames = context.GetAttributeStringList("dest-names", node, style, ",");
    mSourceEditorName = XMLUtils::GetOptionalStringAttribute(context, "source-editor-name", node, style, "");
    ReadGroups(node);
    RegisterSignal<void(std::int32_t, std::int32_t)>("AmountIsHovered", &mAmountIsHovered);
    RegisterSignal<void(std::int32_t, std::int32_t)>("DestIsEdited", &mDestIsEdited);
    RegisterSignal<void(std::int32_t, std::int32_t)>("GrouptIsEdited", &mGroupIsEdited);
    RegisterSignal<void(std::int32_t, std::int32_t)>("DestSwitchModId", &mDestSwitchModId);
    // An empty list passes here because the matrix form may still take the names from a parameter
    // in its own constructor. UpdateAfterChildrenLoading makes the final check for an exact match:
    // with mDestCount 4, three names throw here and five throw there.
    if (!mDestNames.empty() && mDestNames.size() < mDestCount)
        THROW_CEXCEPTION(std::string("[DestinationEditorBase] ") + "dest-names" + ": Must declare " +
                         std::to_string(mDestCount) + " destination names. Only " + std::to_string(mDestNames.size()) +
                         " destination names are declared");
    // Renames one destination at run time. The new text reaches a visible row at the next Refresh,
    // since CollectModulations copies the names into the rows.
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetDestName", [this](const std::string& text, std::int32_t d) {
            if (d < 0 || static_cast<size_t>(d) >= mDestNames.size())
            {
                CLOG("gui", LogLevel::Error, "[DestinationEditorBase] Slot ", "SetDestName",
                     "used with an invalid index ", d);
                return;
            }
            mDestNames[static_cast<size_t>(d)] = text;
        });
}

DestinationEditorBase::~DestinationEditorBase()
{
    DisconnectAll();
}

// Fills mGroupNames and mDestGroups from the dest-group elements inside the content elements.
void DestinationEditorBase::ReadGroups(const rapidxml::xml_node<char>* node)
{
    // Both levels are walked as the builder walks children: loops, conditions, arrays and templates expanded.
    using DeclarativeUI::UIBuilderUtils::BuildArray;
    using DeclarativeUI::UIBuilderUtils::kDefineDoubles;
    BuildArray(
        node, mContext, "content",
        [this](const rapidxml::xml_node<char>* content) {
            // The counter lives per content element, so groups without an id are numbered from 0
            // again in the next one.
            std::uint8_t counter = 0;
            BuildArray(
                content, mContext, "dest-group",
                [this, &counter](const rapidxml::xml_node<char>* group) { counter = ReadGroup(group, counter); },
                kDefineDoubles);
        },
        kDefineDoubles);
}

// Records one group's name and adds its id to each member destination. Members are gathered first
// from the dests list and then from the numbered ranges.
std::uint8_t DestinationEditorBase::ReadGroup(const rapidxml::xml_node<char>* group, std::uint8_t counter)
{
    const auto id = XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("id", group, nullptr, counter,
                                                                        mContext.mDoubleConstants, 255);
    // A later group with the same id replaces the name, while its members are added to those
    // already recorded.
    mGroupNames[id] = XMLUtils::GetOptionalStringAttribute(mContext, "name", group, nullptr, "");
    std::vector<std::uint32_t> members;
    for (const std::string& item : mContext.GetAttributeStringList("dests", group, nullptr, ","))
    {
        // Items may be expressions over the defined constants. Results that are not finite,
        // negative or too large for 32 bits are dropped, because converting them would be
        // undefined; a fraction is cut, so 2.7 gives 2.
        const double v = ArithmeticExpression::Evaluate(item, mContext.mDoubleConstants);
        if (std::isfinite(v) && v >= 0.0 && v < 4294967296.0)
            members.push_back(static_cast<std::uint32_t>(v));
    }
    // Reads dest-from/dest-to, then dest-from2/dest-to2 and so on. The first pair that is absent
    // or does not rise ends the scan, so numbering must have no gaps.
    for (int n = 1;; ++n)
    {
        const std::string suffix = n == 1 ? "" : std::to_string(n);
        const int from = ReadInt(("dest-from" + suffix).c_str(), group, mContext, -1);
        const int to = ReadInt(("dest-to" + suffix).c_str(), group, mContext, -1);
        if (!(from >= 0 && to > from))
            break;
        // Both ends are included: from 2 to 4 adds 2, 3 and 4.
        for (int d = from; d <= to; ++d)
            members.push_back(static_cast<std::uint32_t>(d));
    }
    // The default of -1 means no parent; values outside 0 to 255 cannot be a group id and are
    // ignored below.
    const int parent = ReadInt("parent", group, mContext, -1);
    for (const std::uint32_t d : members)
    {
        // Sets absorb duplicates from overlapping lists and ranges. Group 5 with parent 1 and
        // member 2 leaves mDestGroups[2] holding 1 and 5.
        mDestGroups[d].insert(id);
        if (parent >= 0 && parent <= 255)
            mDestGroups[d].insert(static_cast<std::uint8_t>(parent));
    }
    // Numbering continues after an explicit id: a group with id 7 makes 8 the next default. After
    // 255 the cast wraps to 0.
    return static_cast<std::uint8_t>(id + 1);
}

// Finds the row widgets by their names, which are built from this editor's name and a row number
// starting at 1.
void DestinationEditorBase::UpdateAfterChildrenLoading()
{
    const std::string name = GetNameUtf8();
    for (int n = 1;; ++n)
    {
        // The first number without a container ends the search, so a container 4 is not found when
        // 3 is absent.
        SmartComponent* container = FindChild(name + " Dest " + std::to_string(n) + " Container", true);
        if (container == nullptr)
            break;
        const std::string prefix = name + " Dest " + std::to_string(n) + " ";
        RowWidgets row;
        row.mContainer = container;
        row.mText = container->FindChild(prefix + "Text", false);
        row.mAmount = dynamic_cast<ISlider*>(container->FindChild(prefix + "Amount", false));
        // Text and amount are used without null checks in Refresh, so a row lacking either is
        // refused here. The remaining widgets are optional and may stay null.
        if (row.mText == nullptr || row.mAmount == nullptr)
            THROW_CEXCEPTION("[DestinationEditorBase] must define a Text component and an Amount Slider");
        row.mOffOn = dynamic_cast<IViewControlled*>(container->FindChild(prefix + "OffOn", false));
        row.mSidechainSource = dynamic_cast<IViewControlled*>(container->FindChild(prefix + "Sidechain Source", false));
        row.mSidechainAmount = dynamic_cast<ISlider*>(container->FindChild(prefix + "Sidechain Amount", false));
        row.mSidechainBorder = container->FindChild(prefix + "Sidechain Amount Border", false);
        // Listening to the bar brings its mouse enter and exit to AmountHover.
        row.mAmount->AddListener(this);
        // Drags and double clicks on the sidechain source must reach SidechainSourceTouched, which
        // updates the row's sidechain amount.
        if (auto* sc = dynamic_cast<SmartComponent*>(row.mSidechainSource))
            sc->AddListener(this);
        mRows.push_back(row);
    }
    mSourceOffOn = dynamic_cast<IViewControlled*>(FindChild(name + " OffOn", true));
    CollectZoomables(*this, mZoomables);
    // Runs after the derived constructors, so it also covers names that the matrix form took from
    // a parameter.
    if (mDestNames.size() != mDestCount)
        THROW_CEXCEPTION("[DestinationEditorBase] wrong number of destination names defined " +
                         std::to_string(mDestNames.size()) + " (param) vs " + std::to_string(mDestCount) +
                         " (gui attribute)");
    // Calls the base version directly: this class's own setVisible would send a reset signal for
    // every destination and group during loading.
    OpenGLRenderedSmartComponent::setVisible(false);
}

// The lookup waits until the whole GUI is loaded, because the source editor may be built after
// this one. With no match or another type mSourceEditor stays null, and each use below checks for
// that.
void DestinationEditorBase::InitAfterAllGUILoaded(BasicShared& context)
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded(context);
    const auto found = mContext.mComponents.find(mSourceEditorName);
    if (found != mContext.mComponents.end())
        mSourceEditor = dynamic_cast<SourceEditorBase*>(found->second);
}

// Rebuilds the pop-up for the source in mOwnerIndex: collect, bind, hide spare rows, place, then
// show.
void DestinationEditorBase::Refresh()
{
    if (mRows.empty())
        return;
    std::vector<Row> rows = CollectModulations(static_cast<std::uint32_t>(mOwnerIndex));
    // A source that modulates nothing gets no pop-up. mShown is left as it was, so a
    // setVisible(false) can still undo the highlights of the rows last shown.
    if (rows.empty())
    {
        Hide();
        return;
    }
    // Modulations beyond the available row widgets are cut: six found with four containers shows
    // the first four in collection order.
    if (rows.size() > mRows.size())
        rows.resize(mRows.size());
    // Stored before Show, because setVisible takes the destinations to signal and highlight from
    // mShown.
    mShown = rows;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& row = rows[i];
        RowWidgets& w = mRows[i];
        w.mContainer->setVisible(true);
        w.mText->SetText(row.mName);
        w.mText->repaint();
        Rebind(*w.mAmount, row.mAmountId);
        w.mAmount->repaint();
        // With no activation parameter (-1) the switch keeps the binding it had.
        if (w.mOffOn != nullptr && row.mActivationId != -1)
            Rebind(*w.mOffOn, row.mActivationId);
        if (w.mSidechainSource != nullptr && w.mSidechainAmount != nullptr)
        {
            // A row without sidechain ids would leave the widgets unbound: they stay hidden.
            const bool bound = row.mSidechainSourceId != -1 && row.mSidechainAmountId != -1;
            if (auto* sc = dynamic_cast<SmartComponent*>(w.mSidechainSource))
                sc->setVisible(bound);
            if (bound)
            {
                Rebind(*w.mSidechainSource, row.mSidechainSourceId);
                Rebind(*w.mSidechainAmount, row.mSidechainAmountId);
                // Must follow the rebinding, since it reads the value of the parameter the source
                // widget is bound to now.
                ApplySidechainDisplay(w);
            }
            else
            {
                w.mSidechainAmount->setVisible(false);
                if (w.mSidechainBorder != nullptr)
                    w.mSidechainBorder->setVisible(false);
            }
        }
    }
    if (mSourceOffOn != nullptr)
    {
        // As with the rows, -1 leaves the whole-source switch bound as before.
        const std::int32_t id = GetSourceActivationParamId(static_cast<std::uint32_t>(mOwnerIndex));
        if (id != -1)
            Rebind(*mSourceOffOn, id);
    }
    // Containers left over from a longer list are hidden, or they would still show an earlier
    // source's rows.
    for (size_t i = rows.size(); i < mRows.size(); ++i)
        mRows[i].mContainer->setVisible(false);
    const float s = GetScaleFactor();
    // The offset is scaled, the owner's position is not. With scale 2, offset 10 and owner at 100,
    // x is 120; a parent 300 wide and an editor 200 wide then limit it to 100.
    int x = mOwnerBounds.getX() + static_cast<int>(s * static_cast<float>(mOffsetXFromSource));
    // Without a parent the editor's own width is used, which makes the limit 0 and puts the editor
    // at x 0.
    const int parentW = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    if (x < 0)
        x = 0;
    else
        x = std::min(x, parentW - getWidth());
    // The top edge meets the owner's bottom edge, so mOwnerBounds has to be in the coordinates of
    // this editor's parent.
    setTopLeftPosition(x, mOwnerBounds.getBottom());
    for (SmartComponent* zoomable : mZoomables)
        static_cast<ZoomableComponent*>(zoomable)->FitToAttachedComponent();
    Show();
}

// Signals 1 for each group the destination belongs to, parent groups included; a destination
// without groups sends nothing.
void DestinationEditorBase::EditGroups(std::uint32_t dest)
{
    const auto found = mDestGroups.find(dest);
    if (found == mDestGroups.end())
        return;
    for (const std::uint8_t g : found->second)
        mGroupIsEdited(1, g);
}

// Besides changing visibility, it announces the shown destinations or withdraws the announcement,
// so callers should expect signals from it.
void DestinationEditorBase::setVisible(bool visible)
{
    if (visible)
        for (const Row& row : mShown)
        {
            mDestIsEdited(1, static_cast<std::int32_t>(row.mDest));
            mDestSwitchModId(row.mAmountId, static_cast<std::int32_t>(row.mDest));
            EditGroups(row.mDest);
        }
    else
    {
        // Resets every destination, not just those in mShown, because a Refresh while visible may
        // have replaced mShown after others were signalled as edited.
        for (std::uint32_t d = 0; d < mDestCount; ++d)
            mDestIsEdited(0, static_cast<std::int32_t>(d));
        for (const auto& [id, name] : mGroupNames)
            mGroupIsEdited(0, id);
    }
    // Hover state is cleared on showing as well as on hiding, so a bar starts out not hovered.
    for (const Row& row : mShown)
        mAmountIsHovered(0, static_cast<std::int32_t>(row.mDest));
    if (mSourceEditor != nullptr)
        for (const Row& row : mShown)
        {
            if (visible)
                mSourceEditor->HighlightDestination(row.mDest, static_cast<std::uint32_t>(mOwnerIndex), row.mAmountId);
            else
                mSourceEditor->UnhighlightDestination(row.mDest);
        }
    OpenGLRenderedSmartComponent::setVisible(visible);
}

// Narrows the highlight to the destination of the bar under the mouse. hovered is 1 on enter and 0
// on exit.
void DestinationEditorBase::AmountHover(SmartComponent* component, int hovered)
{
    // Sidechain sources share this listener, so anything that is not the amount bar of a shown row
    // is ignored before any signal goes out.
    bool isBar = false;
    for (size_t i = 0; i < mShown.size() && i < mRows.size(); ++i)
        isBar = isBar || mRows[i].mAmount == component;
    if (!isBar)
        return;
    // All groups are cleared first so that, after EditGroups below, the groups signalled are those
    // of this bar's destination.
    for (const auto& [id, name] : mGroupNames)
        mGroupIsEdited(0, id);
    for (size_t i = 0; i < mShown.size() && i < mRows.size(); ++i)
    {
        const Row& row = mShown[i];
        if (mRows[i].mAmount == component)
        {
            mAmountIsHovered(hovered, static_cast<std::int32_t>(row.mDest));
            EditGroups(row.mDest);
            if (mSourceEditor != nullptr)
            {
                if (hovered != 0)
                    mSourceEditor->HighlightDestination(row.mDest, static_cast<std::uint32_t>(mOwnerIndex),
                                                        row.mAmountId);
                else
                    mSourceEditor->UnhighlightDestination(row.mDest);
            }
        }
        else if (mSourceEditor != nullptr)
            mSourceEditor->UnhighlightDestination(row.mDest);
    }
}

// Callers must make sure that the row has both a sidechain source and a sidechain amount; the
// border may be null.
void DestinationEditorBase::ApplySidechainDisplay(RowWidgets& row)
{
    IViewControlled& source = *row.mSidechainSource;
    const std::int32_t id = source.GetParamIdFromIdx(0);
    if (id == -1)
        return;
    const float v = source.GetParamController(id).GetValue();
    // Zero means no sidechain source, which hides the amount and its border.
    const bool shown = v > 0.0f;
    row.mSidechainAmount->setVisible(shown);
    if (row.mSidechainBorder != nullptr)
        row.mSidechainBorder->setVisible(shown);
    if (mSourceEditor == nullptr)
        return;
    const int count = source.GetParamItemCount(id);
    if (count <= 0)
        return;
    // Turns the value into an item index. With 5 items, 0.5 gives 2.5 and so item 2, while 1.0
    // gives 5 and is clamped to 4.
    const int index = std::clamp(static_cast<int>(static_cast<float>(count) * v), 0, count - 1);
    // Item 0 stands for no source, so colours are shifted by one: item 2 uses mSrcColours[1]. An
    // item without a colour leaves the present colour in place.
    if (index < 1 || static_cast<size_t>(index - 1) >= mSourceEditor->mSrcColours.size())
        return;
    const juce::Colour colour(mSourceEditor->mSrcColours[static_cast<size_t>(index - 1)]);
    row.mSidechainAmount->Foreground().SetColour(colour);
    row.mSidechainAmount->repaint();
    if (row.mSidechainBorder != nullptr)
    {
        row.mSidechainBorder->SetBorderColour(colour);
        row.mSidechainBorder->repaint();
    }
}

// Finds the shown row that owns the touched widget and updates its sidechain display; other
// components fall through without effect.
void DestinationEditorBase::SidechainSourceTouched(SmartComponent* component)
{
    for (size_t i = 0; i < mShown.size() && i < mRows.size(); ++i)
    {
        RowWidgets& row = mRows[i];
        if (row.mSidechainSource == nullptr || row.mSidechainAmount == nullptr ||
            dynamic_cast<SmartComponent*>(row.mSidechainSource) != component)
            continue;
        // Unbound rows are skipped, as Refresh has hidden their sidechain widgets.
        if (mShown[i].mSidechainSourceId != -1 && mShown[i].mSidechainAmountId != -1)
            ApplySidechainDisplay(row);
    }
}

void DestinationEditorBase::onMouseDoubleClick(SmartComponent* component, const juce::MouseEvent&)
{
    SidechainSourceTouched(component);
}

void DestinationEditorBase::onMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    SidechainSourceTouched(component);
}

void DestinationEditorBase::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    AmountHover(component, 1);
}

void DestinationEditorBase::onMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    AmountHover(component, 0);
}

// ---- Slots form ----

DestinationEditorWithSlots* DestinationEditorWithSlots::Create(const rapidxml::xml_node<char>* node,
                                                               const std::string& title, SShared& context)
{
    const ParametersAttributes parameters(node, title, context);
    return new DestinationEditorWithSlots(title, node, context, parameters);
}

// DestinationEditorBase must stay the first base class: mDestCount comes from it and is passed on
// to the slot controller here.
DestinationEditorWithSlots::DestinationEditorWithSlots(const std::string& name, const rapidxml::xml_node<char>* node,
                                                       SShared& context, const ParametersAttributes& parameters)
    : DestinationEditorBase(name, node, context),
      ModulationSlotsParamController(context.mParamControllerGenerator, this, parameters, mDestCount, mSrcCount,
                                     mSrcLimit)
{
}

DestinationEditorWithSlots::~DestinationEditorWithSlots() = default;

// Walks every slot of every destination, so rows come ordered by destination and then slot. A
// source routed to one destination through two slots gives two rows.
std::vector<DestinationEditorBase::Row> DestinationEditorWithSlots::CollectModulations(std::uint32_t source)
{
    std::vector<Row> rows;
    for (std::uint32_t d = 0; d < mDestCount; ++d)
        for (std::uint32_t j = 0; j < mSrcLimit; ++j)
        {
            // An empty result marks a slot without a source.
            const auto routed = SlotSource(d, j);
            if (!routed || *routed != source)
                continue;
            Row row;
            row.mAmountId = SlotParamId(d, j, 0);
            // Within a slot, index 0 is the amount and index 2 the activation. Without activations
            // the id is -1, which Refresh takes as nothing to bind.
            row.mActivationId = HasActivations() ? SlotParamId(d, j, 2) : -1;
            row.mDest = d;
            row.mName = d < mDestNames.size() ? mDestNames[d] : std::string();
            rows.push_back(row);
        }
    return rows;
}

// ---- Matrix form ----

DestinationEditorWithMatrix* DestinationEditorWithMatrix::Create(const rapidxml::xml_node<char>* node,
                                                                 const std::string& title, SShared& context)
{
    const ParametersAttributes parameters(node, title, context);
    return new DestinationEditorWithMatrix(title, node, context, parameters);
}

DestinationEditorWithMatrix::DestinationEditorWithMatrix(const std::string& name, const rapidxml::xml_node<char>* node,
                                                         SShared& context, const ParametersAttributes& parameters)
    : DestinationEditorBase(name, node, context),
      ModulationMatrixParamController(context.mParamControllerGenerator, this, parameters, mDestCount, mSrcCount)
{
    // Cell ids are derived from first-amount, so without it no modulation could be found.
    if (DeclaredId(kFirstAmount) == -1)
        THROW_CEXCEPTION(name + ": Missing required parameter first-amount.");
    const auto* style = context.GetPredefinedStyleNode(node);
    if (XMLUtils::GetOptionalBoolAttribute("allow-hiding-dests", node, style, false, context.mDoubleConstants))
    {
        // The vector is sized only when hiding is allowed. Left empty, it makes CollectModulations
        // skip nothing.
        mHiddenDests.assign(mDestCount, 0);
        RegisterSlot<void(std::int32_t, std::int32_t)>(
            "HideDest", [this](std::int32_t d, std::int32_t hidden) { HideDest(d, hidden); });
    }
    // The items of the declared parameter replace names given in dest-names.
    if (DeclaredId(kDestNames) != -1)
        mDestNames = GetParamController(DeclaredId(kDestNames)).GetItems();
}

DestinationEditorWithMatrix::~DestinationEditorWithMatrix() = default;

// Marks a destination to be left out of the list, or back in with 0; the change shows at the next
// Refresh.
void DestinationEditorWithMatrix::HideDest(std::int32_t dest, std::int32_t hidden)
{
    if (dest < 0 || static_cast<size_t>(dest) >= mHiddenDests.size())
    {
        CLOG("gui", LogLevel::Error, "[DestinationEditorBase] Slot ", "HideDest", "used with an invalid index ", dest);
        return;
    }
    mHiddenDests[static_cast<size_t>(dest)] = static_cast<std::uint8_t>(hidden);
}

// Checks one cell per destination for this source, so a destination appears at most once.
std::vector<DestinationEditorBase::Row> DestinationEditorWithMatrix::CollectModulations(std::uint32_t source)
{
    std::vector<Row> rows;
    for (std::uint32_t d = 0; d < mDestCount; ++d)
    {
        if (d < mHiddenDests.size() && mHiddenDests[d] != 0)
            continue;
        const std::int32_t amount = GetCellParamId(DeclaredId(kFirstAmount), source, d);
        // A cell holding kNoModulation is unrouted, so it gets no row.
        if (amount == -1 || ReadCell(amount) == kNoModulation)
            continue;
        Row row;
        row.mAmountId = amount;
        row.mActivationId = GetCellParamId(DeclaredId(kFirstActivated), source, d);
        row.mDest = d;
        row.mName = d < mDestNames.size() ? mDestNames[d] : std::string();
        rows.push_back(row);
    }
    return rows;
}

// Activation parameters of the sources are consecutive: with the first at 40, source 3 uses 43.
// Returns -1 when none is declared.
std::int32_t DestinationEditorWithMatrix::GetSourceActivationParamId(std::uint32_t source)
{
    const std::int32_t first = DeclaredId(kFirstSourceActivated);
    return first == -1 ? -1 : first + static_cast<std::int32_t>(source);
}
} // namespace JuceVelmoraLib
