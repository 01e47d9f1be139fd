#pragma once

// The MIDI-learn record of one parameter binding: whether the parameter can be learnt, its current
// controller and channel, and the display state a widget draws for MIDI learn and mapping.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
}
class IMidiConfigManager;
class IParameterController;

class MidiAssignable
{
public:
    MidiAssignable() = default;
    virtual ~MidiAssignable() = default;
    MidiAssignable(const MidiAssignable&) = default;
    MidiAssignable& operator=(const MidiAssignable&) = default;
    MidiAssignable(MidiAssignable&&) = default;
    MidiAssignable& operator=(MidiAssignable&&) = default;

    // The controller (null when the binding has none) gets a back pointer to this record. The record is
    // assignable when it has an owner and the controller says the parameter can be learnt; it shows the
    // parameter's first controller in the configuration manager that is not shared with other parameters (the
    // first of all when none is shared, -1 when there is none, unchanged when all are shared); it repaints the
    // owner when assignable, copies the controller's mapping flags (all off without a controller) and clears
    // the map-target and selected flags.
    void RefreshFromController(IParameterController* controller);
    // Whether a click on the widget assigns rather than edits: learn mode on an assignable parameter, or a
    // mapping or transfer mode the parameter takes part in.
    bool IsAssigning() const;

    // The overlay colour of the learn and assign modes: transparent white when no mode is on or the owner is
    // disabled without reacting to the mouse; else half-transparent red for an assigned parameter and
    // half-transparent blue-violet for one that is not.
    juce::Colour GetMidiLearnColour() const;
    // Whether a learn overlay is to be painted over the owner: false without a manager or an owner, for a
    // disabled owner as above, or when no mode is on. Otherwise strokes a black two-pixel frame on
    // (1, 1, w - 2, h - 2) for the selected parameter or the mapping target, leaves the learn colour set in `g`
    // for the caller's overlay, and answers true.
    bool DrawMidiLearnFrame(juce::Graphics& g) const;

    bool mIsMidiAssignable = false;
    // Copied from the controller.
    bool mCanMapA = false;
    bool mCanMapB = false;
    // Display state, set by the plug-in's parameter controller.
    bool mIsMapTarget = false;
    bool mIsMapped = false;
    bool mCanMapC = false;
    bool mIsMappedC = false;
    IMidiConfigManager* mManager = nullptr;
    DeclarativeUI::SmartComponent* mOwner = nullptr;
    bool mSelected = false;
    bool mLearnModeOn = false;
    bool mModeAOn = false;
    bool mModeBOn = false;
    bool mModeCOn = false;
    std::int32_t mCC = -1;
    std::int32_t mChannel = -1;
    // The bound parameter, set by the view before each refresh.
    std::int32_t mParamId = -1;
};
} // namespace JuceVelmoraLib
