#pragma once

// The binding of one view to one plug-in parameter: what a widget asks of its parameter and the edits it
// makes. The plug-in implements it over its parameter manager; tests use a fake.

#include "basictools/PotardMapper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class IUndoSystem;
class MidiAssignable;

namespace DeclarativeUI
{
class IViewControlled;
class IGuiBuilder;
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class IParameterController
{
public:
    virtual ~IParameterController() = default;

    // ---- value ----
    // Normalised value, 0..1.
    virtual float GetValue() const = 0;
    // Address and length of a data value's bytes; null for a float value.
    virtual const void* GetData(std::size_t& length) const = 0;
    virtual std::string GetDataAsText() const = 0;
    // The parameter has a name.
    virtual bool HasName() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual int GetItemCount() const = 0;
    // With n items: 0 when n < 1, else trunc(n * value) within 0..n-1.
    virtual int GetItemIndex() const = 0;
    // Discrete: the item index; else the mapper's plain value of the normalised value.
    virtual float GetPlainValue() const = 0;
    // The controllers and widgets that implement this face read the description's "resetable" flag here, where
    // the interface's table has only an unnamed integer of the description.
    virtual bool IsResetable() const = 0;
    virtual float GetDefaultValue() const = 0;
    // The normalised value a reset sets (a double click, the glide after a release), in the parameter's own
    // orientation; it may differ from the default.
    virtual float GetResetValue() const = 0;
    // The engine parameter the parameter drives, -1 when none.
    virtual int GetEngineParamId() const = 0;

    // ---- texts ----
    virtual std::string GetName() const = 0;
    virtual std::string GetDisplayName() const = 0;
    virtual std::string GetDescriptionText() const = 0;
    // The prefix put before the parameter's name in MIDI assignment lists.
    virtual std::string GetMidiPrefixName() const = 0;
    virtual std::string GetValueText() const = 0;
    virtual std::string GetEngineParamName() const = 0;
    virtual std::string GetUnit() const = 0;
    virtual std::vector<std::string> GetItems() const = 0;
    virtual MappingTools::PotardMapper GetMapper() const = 0;

    // ---- flags read by MIDI learn and mapping ----
    virtual bool IsMidiAssignable() const = 0;
    virtual bool IsMappable() const = 0;
    virtual bool IsMapAssignTarget() const = 0;
    virtual bool IsPartTransferable() const = 0;
    virtual bool AffectsPreset() const = 0;
    virtual bool IsBypass() const = 0;
    // The default value is not a float.
    virtual bool HasDataDefault() const = 0;
    // The largest data value in bytes.
    virtual std::size_t GetMaxDataSize() const = 0;
    virtual bool IsAudioSamplePath() const = 0;
    virtual bool IsAudioSampleObject() const = 0;

    // ---- edits ----
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool SelectForMidiAssignment(bool unselect, bool toggle) = 0;
    // Every press on a bound widget comes here first: the parameter becomes the last one selected for MIDI
    // assignment, and the answer tells whether the assignment takes the click (the widget then ignores the
    // press and its release). The second flag is false from every widget of the library.
    virtual bool HandleMouseDown(bool popupMenuClick, bool /*secondary*/)
    {
        return SelectForMidiAssignment(false, popupMenuClick);
    }
    virtual void SetValue(float value, bool notify) = 0;
    virtual void SetData(const void* data, std::size_t length, bool notify) = 0;
    // MIDI learn is on and this parameter is the one selected for assignment.
    virtual bool IsSelectedForMidiAssignment() const = 0;
    // MIDI learn then has no parameter selected.
    virtual void ClearMidiLearnSelection() = 0;
    virtual bool IsControllerBusy() const = 0;
    virtual bool QueryPresetManagerValue(int query) const = 0;

    // The MIDI-learn record of the binding entry, set by the view; none at first.
    void SetMidiAssignable(MidiAssignable* record) { mMidiAssignable = record; }
    MidiAssignable* GetMidiAssignable() const { return mMidiAssignable; }

private:
    MidiAssignable* mMidiAssignable = nullptr;
};

namespace DeclarativeUI
{
// Makes the controllers of a view's parameters: the GUI builder, or the parameter actions of the plug-in.
class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    // A new controller registered for the parameter.
    virtual std::unique_ptr<IParameterController> CreateParamController(std::int32_t paramId, SmartComponent* component,
                                                                        IViewControlled* view) = 0;
    // Moves the controller to another parameter; -1 detaches it from every parameter.
    virtual void RebindParamController(IParameterController& controller, std::int32_t paramId,
                                       IViewControlled* view) = 0;
    // Writes the list of the parameters for those who map controllers (the MIDI CC helpers when asked for);
    // nothing by default.
    virtual void DumpParameterInfo(bool /*includeHelpers*/) {}
    // The preset manager of the view; null without one.
    virtual IPresetManager* GetPresetManager() { return nullptr; }
    virtual UIBuilder* GetUIBuilder() { return nullptr; }
    // The same builder through the face the widgets see.
    virtual IGuiBuilder* GetGuiBuilder() { return nullptr; }
    // The plug-in's undo history, through which a widget groups several writes into one step; null without one.
    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
};
} // namespace DeclarativeUI
} // namespace JuceVelmoraLib
