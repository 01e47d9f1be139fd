#pragma once

// The editing widgets of one row of the MIDI assignment list: the channel menu, the CC box and the minimum and
// maximum sliders. Each edits one assignment of the configuration manager, found by its CC and channel, on the
// plug-in side or, in controller-edit mode, on the hardware controller's side; the list follows the manager's
// notifications.

#include "jucevelmoralib/src/widgets/sliders/IUncontrolledSlider.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class IParameterController;
class MidiConfigManager;

// An assignment as a widget reads it: parameter -1, range 0..1 when the slot holds none.
struct MidiSlotReading
{
    std::int32_t mParamId = -1;
    float mMin = 0.0f;
    float mMax = 1.0f;
};

// In controller-edit mode the controller-side working copy itself, else the plug-in side's lookup.
MidiSlotReading ReadMidiSlot(const MidiConfigManager& manager, std::int32_t cc, std::int32_t channel,
                             bool controllerConfig);

class MidiAssignementWidgetBase
{
public:
    MidiAssignementWidgetBase(MidiConfigManager* manager, std::int32_t cc, std::int32_t channel, bool controllerConfig)
        : mManager(manager), mCC(cc), mChannel(channel), mControllerConfig(controllerConfig)
    {
    }

    MidiConfigManager* mManager = nullptr;
    std::int32_t mCC = -1;
    std::int32_t mChannel = -1;
    // True only while the widget itself moves its assignment.
    bool mEditing = false;
    bool mControllerConfig = false;

protected:
    // Moves the assignment to (cc, channel), removing whatever parameter held that slot and keeping the range.
    void MoveAssignment(std::int32_t cc, std::int32_t channel, bool readTargetWithFallback, bool notifyRemovals);
};

class MidiAssignementChannel : public MidiAssignementWidgetBase, public DeclarativeUI::SmartComponent
{
public:
    MidiAssignementChannel(std::int32_t paramId, MidiConfigManager* manager, std::int32_t cc, std::int32_t channel,
                           bool controllerConfig);

    // Opens the menu of the sixteen channels.
    void mouseDown(const juce::MouseEvent& e) override;
    void SetChannel(std::int32_t channel);
};

class MidiAssignementCC : public MidiAssignementWidgetBase, public TextBox
{
public:
    MidiAssignementCC(std::int32_t paramId, MidiConfigManager* manager, std::int32_t cc, std::int32_t channel,
                      bool controllerConfig);

    void SetCC(std::int32_t cc);
    // The leading decimal digits of the text (0 without any), kept within 0..127.
    static std::int32_t ParseCC(const std::string& text);

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    std::string mLastText;

private:
    void Commit();
};

class MidiMinMaxSlider : public IUncontrolledSlider
{
public:
    // bound 0 edits the minimum, 1 the maximum.
    MidiMinMaxSlider(std::int32_t paramId, std::int32_t bound, MidiConfigManager* manager,
                     IParameterController* controller, std::int32_t cc, std::int32_t channel, bool controllerConfig);

    float GetValue() override { return mValue; }
    // Quantised to 1/127 and written into the assignment's range.
    void SetValue(float value) override;
    // Reads the range again.
    void Refresh();
    // The value in the parameter's own units, empty without a controller.
    std::string ValueText() const;
    void SetFillColour(juce::Colour colour) { mFillColour = colour; }

    MidiConfigManager* mManager = nullptr;
    IParameterController* mController = nullptr;
    std::int32_t mCC = -1;
    std::int32_t mChannel = -1;
    std::int32_t mBound = 0;
    bool mControllerConfig = false;

private:
    void UpdateText();
};
} // namespace JuceVelmoraLib
