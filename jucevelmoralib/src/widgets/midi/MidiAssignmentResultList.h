#pragma once

// The table of the MIDI assignments of one configuration: channel, CC, parameter, minimum and maximum, one row
// per assigned (CC, channel), edited in place by the row's widgets, its context menu and the keyboard, and a
// placeholder row for the parameter selected for MIDI learn. The list changes nothing itself: every edit is a
// call into the configuration manager, and the rows follow the manager's notifications.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/widgets/lists/ResultList.h"
#include "jucevelmoralib/src/widgets/lists/ResultListHeader.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentWidgets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class IParameterController;
namespace DeclarativeUI
{
class IParameterControllerGenerator;
}

struct MidiAssignmentColumn
{
    const char* mTitle;
    float mWidth;
    std::int32_t mHeaderJustification;
    std::int32_t mCellJustification;
};
// "Ch", "CC", "Control", "Min", "Max".
const std::vector<MidiAssignmentColumn>& MidiAssignmentColumns();

struct MidiAssignmentRow
{
    std::unique_ptr<IParameterController> mController;
    std::int32_t mParamId = -1;
    std::int32_t mChannel = -1;
    std::int32_t mCC = -1;
    float mMin = -1.0f;
    float mMax = -1.0f;
    bool mLostAssignment = false;
    std::unique_ptr<MidiMinMaxSlider> mMinSlider;
    std::unique_ptr<MidiMinMaxSlider> mMaxSlider;
    std::unique_ptr<MidiAssignementChannel> mChannelSelector;
    std::unique_ptr<MidiAssignementCC> mCCSelector;

    // Throws CException for a column outside 0..4.
    std::string Text(std::int32_t column) const;
    bool IsPlaceholder() const { return mCC == -1 && !mLostAssignment; }
};

struct MidiAssignmentRowStyle
{
    std::int32_t mSliderMargin = 0;
    juce::Colour mSliderEmptyColour;
    juce::Colour mSliderFillColour;
    juce::Colour mSliderBorderColour;
    juce::Colour mSliderTextColour;
    float mSliderBackgroundTransparency = 0.0f;
    float mSliderBorderThickness = 0.0f;
    bool mControllerEditMode = false;

    // Throws CException for a missing or bad attribute.
    static void InitFromXML(MidiAssignmentRowStyle& style, const rapidxml::xml_node<char>* node,
                            const std::string& name, DeclarativeUI::SShared& context);
};

class MidiAssignmentResultList : public ResultList,
                                 public SRows<MidiAssignmentRow>,
                                 public DeclarativeUI::IViewControlled,
                                 public MidiConfigManager::IListener,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public IPresetManager::IListener
{
public:
    static constexpr int kRowUpdateTimer = 2;
    static constexpr int kRowUpdateMs = 50;
    // The MIDI-assignable parameters of the list's slot, in the preset manager's order.
    using ParamList = std::function<std::vector<std::int32_t>()>;

    MidiAssignmentResultList(const std::string& name, const ResultListStyle& style,
                             const MidiAssignmentRowStyle& rowStyle, MidiConfigManager* manager,
                             IPresetManager* presets, DeclarativeUI::IParameterControllerGenerator* generator,
                             ParamList params);
    ~MidiAssignmentResultList() override;

    // Throws CException for a missing style attribute.
    static MidiAssignmentResultList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                            DeclarativeUI::SShared& context, IPresetManager* presets);

    using SRows<MidiAssignmentRow>::GetText;
    using SRows<MidiAssignmentRow>::GetRowCount;
    // The rows wholly in view, "; " between them: channel, CC and control ("1 21 Resonance", "-" for none).
    std::string GetText() const override;

    // ---- the manager's notifications ----
    void OnMidiConfigChanged() override;
    void OnSelectedParamChanged(std::int32_t paramId, bool isController) override;
    void OnMIDICCAssignmentChanged(std::int32_t paramId, std::int32_t cc, std::int32_t channel, float min, float max,
                                   bool isController) override;
    void OnMinMaxChanged(std::int32_t cc, std::int32_t channel, float min, float max, bool isController) override;
    void OnRelativeChanged(std::int32_t, bool) override {}
    void OnFallbackConfigChanged() override;

    // ---- the binding to the assignment record parameter ----
    // The rows follow the manager's notifications; a new record changes nothing here.
    void UpdateViewFromModel(std::int32_t) override {}

    // ---- the preset manager ----
    void OnPresetListChanged() override {}
    void OnPresetLoaded() override;

    // ---- list, component and toolkit hooks ----
    void OnRowsChanged() override;
    void OnRowClicked(std::int32_t clickType, std::int32_t row, int x, juce::ModifierKeys modifiers) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    // Hidden, itself or with a component around it: learning ends and the rows without a CC go.
    void visibilityChanged() override;
    void ShowingChanged(bool showing) override;
    // Moved in or out of a tree: the shown state is taken again, ending nothing.
    void parentHierarchyChanged() override;
    void timerCallback(int timerId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    // Every row again from the current configuration.
    void RebuildRows();
    // Erases the selected assignments, last position first.
    void DeleteSelectedAssignments();
    // Puts parameter newParam on the row's slot.
    void ChangeRowParameter(std::int32_t row, std::int32_t newParam);
    // The parameter menu: every assignable parameter, ids from 1 in list order.
    juce::PopupMenu BuildParameterMenu(std::vector<std::int32_t>& ids);

    const std::vector<MidiAssignmentRow>& Rows() const { return mRows; }
    // Where the parameter menu takes its parameters from.
    void SetParamList(ParamList params) { mParams = std::move(params); }
    bool IsControllerEditMode() const { return mRowStyle.mControllerEditMode; }
    bool HasPendingRowUpdate() const { return !mPending.empty(); }

private:
    struct PendingRow
    {
        std::int32_t mParamId = -1;
        std::int32_t mChannel = -1;
        std::int32_t mCC = -1;
    };

    MidiAssignmentRow BuildRow(std::int32_t paramId, std::int32_t channel, std::int32_t cc,
                               const MidiAssignmentConfig& config);
    void LayoutRows();
    void MarkLost(MidiAssignmentRow& row);
    void ShowRowMenu(std::int32_t row);
    void RunRowMenuChoice(std::int32_t row, int choice);
    // afterwards runs once the menu is closed, whether a parameter was chosen or not.
    void ShowParameterMenu(std::function<void(std::int32_t)> onChosen, juce::Component* target,
                           std::function<void()> afterwards = {});
    // Whether the list and every component above it are visible.
    bool IsShownInTree() const;
    // Ends learning when the list went from shown to hidden since the last look.
    void FollowShownState();
    void EndLearning();
    void SelectForLearning(std::int32_t paramId);
    IMidiAssignmentManager* Host() const;
    // Binds the list to the parameter that carries the last assignment change, when the host has one.
    void BindAssignmentRecord();
    std::int32_t FindRow(const std::function<bool(const MidiAssignmentRow&)>& test) const;

    MidiAssignmentRowStyle mRowStyle;
    MidiConfigManager* mManager = nullptr;
    IPresetManager* mPresets = nullptr;
    DeclarativeUI::IParameterControllerGenerator* mGenerator = nullptr;
    ParamList mParams;
    Button* mAssignFromList = nullptr;
    // Every replacement asked for since the last tick, in order.
    std::vector<PendingRow> mPending;
    bool mInClick = false;
    bool mRightPressOnSelection = false;
    bool mDeletable = true;
    bool mLayingOut = false;
    bool mShown = false;
    bool mEndingLearning = false;
};

class MidiAssignmentResultListHeader : public ResultListHeader
{
public:
    MidiAssignmentResultListHeader(const std::string& name, const ResultListStyle& style);
    static MidiAssignmentResultListHeader* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                  DeclarativeUI::SShared& context);
};
} // namespace JuceVelmoraLib
