/*
 * Keeps a row of panels in step with a stored order while the user drags them about. A drag begins
 * in a slot or one of its handles and goes through StartDrag to the container; entering another
 * slot calls MoveSlot, which rearranges, lays out and writes the parameters at once, so the drop
 * itself has nothing left to move. In the other direction UpdateViewFromModel reads the order
 * parameter and sorts the panels by it. mAllSlots keeps the child order, while mSlots holds the
 * order on screen. Both are filled once the children are loaded, which must come before a move or
 * an update can have an effect on the panels.
 */
#include "jucevelmoralib/src/widgets/containers/DraggableSlots.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace JuceVelmoraLib
{
// ---- container ----

DraggableSlotContainer* DraggableSlotContainer::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const unsigned nbSlots = XMLUtils::GetOptionalAttributeWithMax<unsigned>("nb-slots", node, style, 4,
                                                                             context.mDoubleConstants, UINT_MAX);
    std::vector<std::int32_t> ids;
    // The single "param" goes in front of the list, because the constructor takes the first id as
    // the order parameter and the rest as positions.
    if (node->first_attribute("param") != nullptr && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    ids.insert(ids.end(), parameters.mParamIds.begin(), parameters.mParamIds.end());
    // Held by a unique_ptr so that an exception while reading attributes frees the container;
    // release then hands it to the caller.
    auto container = std::make_unique<DraggableSlotContainer>(title, nbSlots, parameters.mGenerator, ids);
    const bool horizontal = XMLUtils::GetOptionalBoolAttribute("horizontal-container", node, style, true,
                                                               context.mDoubleConstants);
    container->ReadAttributes(node, context, style, horizontal);
    DeclarativeUI::ApplyParametersAttributes(*container, *container, nullptr, parameters);
    return container.release();
}

// Accepts either the order parameter alone or the order plus one position parameter per slot: for
// 4 slots, 1 id or 5. The checks run before the ids are stored, so WritePositions and MoveSlot can
// rely on them.
DraggableSlotContainer::DraggableSlotContainer(const std::string& name, unsigned nbSlots,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<std::int32_t>& ids)
    : Flex(name), IViewControlled(generator, ids, this), mNbSlots(nbSlots)
{
    if (ids.empty() || ids.front() == -1)
        THROW_CEXCEPTION("DraggableSlotContainer: missing mandatory parameter (processing order).");
    IParameterController& order = GetParamController(ids.front());
    if (!order.HasDataDefault() || order.GetMaxDataSize() == 0)
        THROW_CEXCEPTION("DraggableSlotContainer: the first parameter must be a data (processing order).");
    // A smaller data size is accepted; MoveSlot then writes just the bytes that fit.
    if (order.GetMaxDataSize() > nbSlots)
        THROW_CEXCEPTION("DraggableSlotContainer: data size > number of slot. Should be " + std::to_string(nbSlots) +
                         " bytes.");
    if (ids.size() > 1 && ids.size() != size_t(nbSlots) + 1)
        THROW_CEXCEPTION("DraggableSlotContainer: the number of slot defined in the xml attribute (" +
                         std::to_string(nbSlots) + ") is different than the number of parameters( " +
                         std::to_string(ids.size()) + ").");
    for (size_t i = 1; i < ids.size(); ++i)
    {
        // WritePositions spreads the positions evenly from 0 to 1, which matches a discrete
        // parameter with exactly one value per slot.
        IParameterController& position = GetParamController(ids[i]);
        if (!position.IsDiscrete() || position.GetItemCount() != int(nbSlots))
            THROW_CEXCEPTION("DraggableSlotContainer: wrong discrete value nb for part size.");
        // The parameter of item k is found as the first id plus k.
        if (ids[i] != ids[1] + std::int32_t(i - 1))
            THROW_CEXCEPTION("DraggableSlotContainer: position parameters must have consecutive ids.");
    }
    mOrderParamId = ids.front();
    if (ids.size() > 1)
        mFirstPositionParamId = ids[1];
    RegisterSignal<void(std::int32_t)>("DraggableItemIndexChanged", &mItemIndexChanged);
}

// Slots may still exist after this body has run. Clearing their back pointer makes StartDrag and
// itemDragEnter do nothing instead of reaching a destroyed container.
DraggableSlotContainer::~DraggableSlotContainer()
{
    for (DraggableSlot* slot : mAllSlots)
        slot->mContainer = nullptr;
}

// Gathers the children that are slots, in child order, and passes over children of other kinds.
// The order starts as 0, 1, 2 and so on until the parameter is read.
void DraggableSlotContainer::UpdateAfterChildrenLoading()
{
    Flex::UpdateAfterChildrenLoading();
    mSlots.clear();
    for (const auto& record : GetNamedChildren())
        if (auto* slot = dynamic_cast<DraggableSlot*>(record.mChild.get()))
        {
            slot->mContainer = this;
            mSlots.push_back(slot);
        }
    mAllSlots = mSlots;
    mOrder.clear();
    for (size_t i = 0; i < mSlots.size(); ++i)
        mOrder.push_back(static_cast<std::uint8_t>(i));
}

// The flex order decides where a panel stands, so the children themselves are not rearranged. A
// running animation is stopped before the new layout is made.
void DraggableSlotContainer::ReindexSlots()
{
    for (size_t i = 0; i < mSlots.size(); ++i)
        mSlots[i]->mFlexItem.mOrder = static_cast<int>(i);
    if (IsAnimating())
        StopAnimation();
    UpdateLayout();
}

// Writes the inverse of mOrder: the order says which item stands at a position, the parameters say
// at which position an item stands. With 4 slots and the order 2, 0, 3, 1, item 2 gets 0, item 0
// gets 1/3, item 3 gets 2/3 and item 1 gets 1.
void DraggableSlotContainer::WritePositions()
{
    // Positions need one order byte per item.
    if (mFirstPositionParamId == -1 || mOrder.size() != mNbSlots)
        return;
    for (unsigned j = 0; j < mNbSlots; ++j)
    {
        // A single slot has just one position; the test avoids dividing by zero.
        const float value = mNbSlots > 1 ? float(j) / float(mNbSlots - 1) : 0.0f;
        const std::int32_t id = mFirstPositionParamId + mOrder[j];
        // An index beyond the slots would lead to the id of some other parameter, so it is
        // skipped.
        if (mOrder[j] < mNbSlots)
            SetValueOf(id, value, false);
    }
}

// Reads the stored order and rearranges the panels by it. Changes of other parameters, the
// positions included, are ignored here.
void DraggableSlotContainer::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != mOrderParamId)
        return;
    size_t length = 0;
    const auto* data = static_cast<const std::uint8_t*>(GetParamController(paramId).GetData(length));
    // Null data gives an empty order, which passes the check below and leaves the slots in child
    // order.
    mOrder.assign(data != nullptr ? data : nullptr, data != nullptr ? data + length : nullptr);
    bool valid = true;
    std::vector<bool> seen(mOrder.size(), false);
    for (const std::uint8_t b : mOrder)
    {
        // The bytes must be a permutation of 0 to size - 1. For three bytes, 0, 2, 2 fails on the
        // repeat and 0, 3, 1 on the range. The range is tested first because b is used as an index
        // into seen.
        if (b >= mOrder.size() || seen[b])
        {
            valid = false;
            break;
        }
        seen[b] = true;
    }
    if (!valid)
    {
        // A broken order is replaced by 0, 1, 2 and so on and stored back. This call then returns
        // without rearranging the panels.
        for (size_t i = 0; i < mOrder.size(); ++i)
            mOrder[i] = static_cast<std::uint8_t>(i);
        SetDataOf(mOrderParamId, mOrder.data(), mOrder.size(), false);
        return;
    }
    std::vector<DraggableSlot*> ordered;
    // Each byte names a slot by its "slot-index", not by its place among the children: 2, 0, 1
    // shows the slot with index 2 first.
    for (const std::uint8_t b : mOrder)
        for (DraggableSlot* slot : mAllSlots)
            if (slot->GetSlotIndex() == b && std::find(ordered.begin(), ordered.end(), slot) == ordered.end())
            {
                ordered.push_back(slot);
                break;
            }
    // Slots the stored order leaves out follow, in child order, so that no panel vanishes.
    for (DraggableSlot* slot : mAllSlots)
        if (std::find(ordered.begin(), ordered.end(), slot) == ordered.end())
            ordered.push_back(slot);
    mSlots = ordered;
    ReindexSlots();
    WritePositions();
}

// Puts the dragged slot in the target's place, and the slots between them close up. In A B C D,
// dragging A over C gives B C A D, and dragging D over B gives A D B C.
void DraggableSlotContainer::MoveSlot(DraggableSlot* dragged, DraggableSlot* target)
{
    if (dragged == target || dragged == nullptr || target == nullptr)
        return;
    const auto d = std::find(mSlots.begin(), mSlots.end(), dragged);
    const auto t = std::find(mSlots.begin(), mSlots.end(), target);
    // A slot of another container is no move.
    if (d == mSlots.end() || t == mSlots.end())
        return;
    // The direction must be known before the erase, which invalidates both iterators; the target
    // is therefore looked up again afterwards.
    const bool forward = d < t;
    mSlots.erase(d);
    auto at = std::find(mSlots.begin(), mSlots.end(), target);
    mSlots.insert(forward ? at + 1 : at, dragged);
    ReindexSlots();
    mOrder.resize(mSlots.size());
    // The order is rebuilt from the slots on screen, so it also covers slots that the stored order
    // had left out.
    for (size_t i = 0; i < mSlots.size(); ++i)
        mOrder[i] = mSlots[i]->GetSlotIndex();
    // Never more bytes than the parameter holds.
    const size_t room = GetParamController(mOrderParamId).GetMaxDataSize();
    SetDataOf(mOrderParamId, mOrder.data(), std::min(mOrder.size(), room), false);
    WritePositions();
}

// Each switch marks the snapshots as dirty, so a picture taken in the previous state is not used
// again.
void DraggableSlotContainer::SetSnapshotDrawing(bool on)
{
    for (DraggableSlot* slot : mAllSlots)
    {
        slot->mSnapshotActive = on;
        slot->mSnapshotDirty = true;
        DeclarativeUI::NoteSnapshotWork(*slot);
        slot->repaint();
    }
}

// Builds the picture that follows the pointer. The drag style component is shown just while the
// picture is taken, and the slot is hidden only afterwards, since a hidden slot could not serve as
// the model for it.
void DraggableSlotContainer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (slot == nullptr)
        return;
    if (DeclarativeUI::SmartComponent* style = slot->GetDragStyleComponent())
        style->setVisible(true);
    const juce::Image picture = slot->CreateSnapshot();
    // Replaces the image with which StartDrag began, which was an empty one.
    if (isDragAndDropActive())
        setCurrentDragImage(juce::ScaledImage(picture));
    if (DeclarativeUI::SmartComponent* style = slot->GetDragStyleComponent())
        style->setVisible(false);
    slot->Hide();
    SetSnapshotDrawing(true);
}

// Brings the panel back and reports its final place, counted from 0. The signal is sent after
// every drag of a slot in this container, even when the slot ends where it began.
void DraggableSlotContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get()))
    {
        slot->setMouseCursor(juce::MouseCursor::NormalCursor);
        slot->Show();
        const auto found = std::find(mSlots.begin(), mSlots.end(), slot);
        if (found != mSlots.end())
            mItemIndexChanged(static_cast<std::int32_t>(found - mSlots.begin()));
    }
    SetSnapshotDrawing(false);
    for (DraggableSlot* slot : mAllSlots)
    {
        slot->mSnapshotDirty = true;
        DeclarativeUI::NoteSnapshotWork(*slot);
    }
}

// ---- slot ----

DraggableSlot* DraggableSlot::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                     DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const int index = XMLUtils::GetRequiredAttributeWithMax<int>("slot-index", node, style, context.mDoubleConstants,
                                                                 "", INT_MAX);
    std::vector<std::string> handles = context.GetAttributeStringList("drag-handles", node, style, ",");
    return new DraggableSlot(title, static_cast<std::uint8_t>(index), std::move(handles), &context);
}

DraggableSlot::DraggableSlot(const std::string& name, std::uint8_t slotIndex, std::vector<std::string> handles,
                             DeclarativeUI::SShared* shared)
    : SmartComponentMouseGroup(name), ISmartComponentListener(name + "_Listener"), mSlotIndex(slotIndex),
      mShared(shared), mDragHandleNames(std::move(handles))
{
}

// The handles hold this slot as a listener and would otherwise call it after it is gone.
DraggableSlot::~DraggableSlot()
{
    for (DeclarativeUI::SmartComponent* handle : mDragHandles)
        handle->RemoveListener(this);
}

// Handles are looked up by name among the components registered by now. Without a shared context
// the lookup is skipped, and the slot is dragged by its own surface.
void DraggableSlot::UpdateAfterChildrenLoading()
{
    SmartComponentMouseGroup::UpdateAfterChildrenLoading();
    if (mShared == nullptr)
        return;
    for (const std::string& name : mDragHandleNames)
    {
        const auto found = mShared->mComponents.find(name);
        if (found == mShared->mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION("[DraggableSlot] component " + name + " not found");
        mDragHandles.push_back(found->second);
        found->second->AddListener(this);
    }
    // The style component is optional, unlike a handle: a slot named "Osc" looks for
    // "Osc_Drag_and_Drop_Style" and goes without it if there is none.
    const auto style = mShared->mComponents.find(getName().toStdString() + "_Drag_and_Drop_Style");
    if (style != mShared->mComponents.end())
        mDragStyleComponent = style->second;
}

// A slot of another container is accepted here as well; MoveSlot turns it away because it is not
// in mSlots.
bool DraggableSlot::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<DraggableSlot*>(details.sourceComponent.get()) != nullptr;
}

// The panels rearrange as soon as the drag enters this slot, which is the target, without waiting
// for the drop.
void DraggableSlot::itemDragEnter(const SourceDetails& details)
{
    if (auto* source = dynamic_cast<DraggableSlot*>(details.sourceComponent.get()))
        if (mContainer != nullptr)
            mContainer->MoveSlot(source, this);
}

// Drag events keep coming while the mouse moves; mDragging makes just the first one start a drag.
// This slot is passed as the source component, which is what the drag callbacks cast back to a
// DraggableSlot.
void DraggableSlot::StartDrag()
{
    if (mDragging || mContainer == nullptr)
        return;
    mContainer->startDragging(juce::var(""), this, juce::ScaledImage(), false, nullptr, nullptr);
    mDragging = true;
}

void DraggableSlot::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponentMouseGroup::mouseDrag(e);
    // A slot with handles is dragged by them alone, through onMouseDrag.
    if (!mDragHandles.empty() || mDragging || mContainer == nullptr)
        return;
    StartDrag();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::mouseUp(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragging = false;
}

// The cursor is set on the handle, so the rest of the slot does not look draggable.
void DraggableSlot::onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr)
        component->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr)
        component->setMouseCursor(juce::MouseCursor::NormalCursor);
}

// JUCE sends the release to the component where the press began. After a drag by a handle,
// mDragging must therefore be cleared here rather than in mouseUp.
void DraggableSlot::onMouseUp(DeclarativeUI::SmartComponent*, const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragging = false;
}

void DraggableSlot::onMouseDrag(DeclarativeUI::SmartComponent*, const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    StartDrag();
}
} // namespace JuceVelmoraLib
