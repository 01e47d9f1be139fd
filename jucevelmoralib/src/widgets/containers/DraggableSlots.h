#pragma once

// Panels reordered by drag and drop: the container ("draggable_slot_container") is a flex box whose slot
// children ("draggable_slot") show in the order kept in a processing-order data parameter, one byte per
// position naming a slot's "slot-index". A drag over another slot moves it there at once and rewrites the
// order (and the optional per-item position parameters); the drop emits "DraggableItemIndexChanged".

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/widgets/containers/Flex.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class DraggableSlot;

class DraggableSlotContainer : public DeclarativeUI::Flex,
                               public DeclarativeUI::IViewControlled,
                               public juce::DragAndDropContainer
{
public:
    static DraggableSlotContainer* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                          DeclarativeUI::SShared& context);
    // Throws CException for a missing, non-data or oversized order parameter and for bad position parameters.
    DraggableSlotContainer(const std::string& name, unsigned nbSlots,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& ids);
    ~DraggableSlotContainer() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void MoveSlot(DraggableSlot* dragged, DraggableSlot* target);
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    const std::vector<DraggableSlot*>& GetSlots() const { return mSlots; }

    DeclarativeUI::Signal<void(std::int32_t)> mItemIndexChanged;

private:
    void ReindexSlots();
    void WritePositions();
    void SetSnapshotDrawing(bool on);

    unsigned mNbSlots = 4;
    std::vector<DraggableSlot*> mSlots;
    std::vector<DraggableSlot*> mAllSlots;
    std::vector<std::uint8_t> mOrder;
    std::int32_t mOrderParamId = -1;
    std::int32_t mFirstPositionParamId = -1;
};

class DraggableSlot : public juce::DragAndDropTarget,
                      public DeclarativeUI::SmartComponentMouseGroup,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    static DraggableSlot* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                 DeclarativeUI::SShared& context);
    DraggableSlot(const std::string& name, std::uint8_t slotIndex, std::vector<std::string> handles,
                  DeclarativeUI::SShared* shared);
    ~DraggableSlot() override;

    // Throws CException for a drag handle that is not in the GUI.
    void UpdateAfterChildrenLoading() override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    std::uint8_t GetSlotIndex() const { return mSlotIndex; }
    bool IsDragging() const { return mDragging; }
    DeclarativeUI::SmartComponent* GetDragStyleComponent() const { return mDragStyleComponent; }

    DraggableSlotContainer* mContainer = nullptr;

private:
    void StartDrag();

    DeclarativeUI::SmartComponent* mDragStyleComponent = nullptr;
    bool mDragging = false;
    std::uint8_t mSlotIndex = 0;
    DeclarativeUI::SShared* mShared = nullptr;
    std::vector<std::string> mDragHandleNames;
    std::vector<DeclarativeUI::SmartComponent*> mDragHandles;
};
} // namespace JuceVelmoraLib
