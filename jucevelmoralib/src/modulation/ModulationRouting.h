#pragma once

// Modulation routings as plug-in parameters: the slots layout (each destination owns L slots of source
// selector, amount and optional activation at consecutive ids) and the matrix layout (one cell per source and
// destination for each kind of value), the interface of a dragged modulation source, the interface of the
// control a pop-up editor is shown for, and the base of the pop-up editors, shown and hidden on hover after
// 50 ms. An amount of 0.5 means no modulation.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// The amount that means no modulation, the amount a new routing starts at, and the starting sidechain amount.
constexpr float kNoModulation = 0.5f;
constexpr float kNewRoutingAmount = 0.625f;
constexpr float kNewSidechainAmount = 0.75f;

// The normalised value of a source selector naming source s of S (0 is no source).
float SourceSelectorValue(std::uint32_t source, std::uint32_t sourceCount);
// Reads the parameter through the entry of the view, rebound to it first.
float ReadThroughEntry(DeclarativeUI::IViewControlled& view, int entry, std::int32_t paramId);
// Writes a normalised value as a user edit (a gesture the host sees) through the entry, rebound first.
void WriteThroughEntry(DeclarativeUI::IViewControlled& view, int entry, std::int32_t paramId, float value);
// The undo history the view's edits go to; none without a generator.
IUndoSystem* UndoSystemOf(DeclarativeUI::IViewControlled& view);

// The interface of a dragged modulation source; every modulation drop target accepts exactly these.
class IDragSource
{
public:
    virtual void EndDrag() = 0;
    virtual std::uint8_t GetSourceIndex() = 0;
    // Whether the drag, as last seen by the source, is over the component.
    virtual bool IsOver(juce::Component* component) = 0;
    virtual ~IDragSource() = default;
    virtual bool IsDragging() = 0;

    // The dragged component as a modulation source, or null.
    static IDragSource* From(const juce::DragAndDropTarget::SourceDetails& details);
};

struct ModulationEditorAttributes
{
    std::uint32_t mSrcLimit = 0;
    std::uint32_t mSrcCount = 0;
    std::uint32_t mDestCount = 0;

    // "nb-src" and "nb-dest" required, "src-limit" defaults to "nb-src"; the node first, then its style.
    static ModulationEditorAttributes Read(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
};

// Slots layout binding. Entry of a slot value: offset + stride * (k + j * D) + m, m = 0 amount, 1 source,
// 2 activation; with source activations (three-parameter form) entry i < S is source i's activation.
class ModulationSlotsParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                   DeclarativeUI::SmartComponent* owner,
                                   const DeclarativeUI::ParametersAttributes& parameters, std::uint32_t destCount,
                                   std::uint32_t srcCount, std::uint32_t srcLimit);

    void UpdateViewFromModel(std::int32_t) override {}

    bool HasActivations() const { return mThreeParams; }
    int SlotEntry(std::uint32_t dest, std::uint32_t slot, int member) const;
    std::int32_t SlotParamId(std::uint32_t dest, std::uint32_t slot, int member) const;
    // -1 without source activations.
    std::int32_t SourceActivationId(std::uint32_t source) const;
    float ReadEntry(int entry);
    void WriteEntry(int entry, float value);
    // The selector's integer value: its item index, or the normalised value times S rounded.
    std::uint32_t ReadSelector(std::uint32_t dest, std::uint32_t slot);
    // The source of the slot's routing, none when the slot holds none.
    std::optional<std::uint32_t> SlotSource(std::uint32_t dest, std::uint32_t slot);

    std::uint32_t mSlotDestCount = 0;
    std::uint32_t mSlotSrcCount = 0;
    std::uint32_t mSlotLimit = 0;

private:
    struct Layout
    {
        std::vector<std::string> mSupported;
        std::vector<std::int32_t> mIds;
        std::vector<std::string> mNames;
        bool mThreeParams = false;
    };
    ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                   DeclarativeUI::SmartComponent* owner, Layout layout, std::uint32_t destCount,
                                   std::uint32_t srcCount, std::uint32_t srcLimit);
    static Layout MakeLayout(const DeclarativeUI::SmartComponent* owner,
                             const DeclarativeUI::ParametersAttributes& parameters, std::uint32_t destCount,
                             std::uint32_t srcCount, std::uint32_t srcLimit);

    bool mThreeParams = false;
};

// Matrix layout binding of the destination editor: cell id = first id + source + S * destination.
class ModulationMatrixParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Entry
    {
        kFirstAmount = 0,
        kFirstActivated = 1,
        kFirstCurve = 2,
        kFirstSourceActivated = 3,
        kFirstMinRange = 4,
        kFirstMaxRange = 5,
        kDestNames = 6,
        kPresetLoading = 7,
        kInternalGetter = 8,
        kEntryCount = 9
    };
    static const std::vector<std::string>& SupportedNames();

    ModulationMatrixParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                    DeclarativeUI::SmartComponent* owner,
                                    const DeclarativeUI::ParametersAttributes& parameters, std::uint32_t destCount,
                                    std::uint32_t srcCount);

    std::int32_t GetCellParamId(std::int32_t firstId, std::uint32_t source, std::uint32_t dest) const;
    std::int32_t DeclaredId(Entry entry) const { return mParamIds[static_cast<size_t>(entry)]; }
    float ReadCell(std::int32_t paramId) { return ReadThroughEntry(*this, kInternalGetter, paramId); }
    void WriteCell(std::int32_t paramId, float value) { WriteThroughEntry(*this, kInternalGetter, paramId, value); }
    void UpdateViewFromModel(std::int32_t paramId) override;
    virtual void OnPresetLoading(bool) {}

    std::uint32_t mMatrixDestCount = 0;
    std::uint32_t mMatrixSrcCount = 0;
};

// The base of the pop-up editors: one owner at a time (the control hovered last), shown by timer 0 and hidden
// by timer 1, 50 ms each, kept open while the mouse is over the owner or the editor.
class IModulationEditor : public ModulationEditorAttributes,
                          public OpenGLRenderedSmartComponent,
                          public MouseEnterGroup,
                          public juce::MultiTimer
{
public:
    static constexpr int kShowTimer = 0;
    static constexpr int kHideTimer = 1;
    static constexpr int kShowHideDelayMs = 50;

    class OwnerComp
    {
    public:
        virtual bool IsMouseOverGroup() = 0;
        virtual int GetModulationIndex() = 0;
        virtual juce::Rectangle<int> GetBoundsInEditor() = 0;
        virtual ~OwnerComp() = default;
        virtual juce::Component* GetComponent() = 0;
    };

    IModulationEditor(const std::string& name, ModulationEditorAttributes attributes);
    ~IModulationEditor() override;

    bool IsHovered() const override { return mHovered; }
    bool CreateSignal(const std::string& name) override;
    // Lays out the content for the current owner and shows it, or hides the editor with nothing to show.
    virtual void Refresh() = 0;

    void SetOwner(OwnerComp* owner);
    // The owner's mouse left it: hide soon unless the mouse reaches the editor.
    void StartHideTimer();
    void timerCallback(int timerId) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    OwnerComp* mEditorOwner = nullptr;
    juce::Rectangle<int> mOwnerBounds;
    int mOwnerIndex = 0;
    bool mHovered = false;

private:
    std::unique_ptr<DeclarativeUI::Signal<void()>> mOwnerChanged;
};
} // namespace JuceVelmoraLib
