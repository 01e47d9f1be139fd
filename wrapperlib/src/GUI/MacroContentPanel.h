#pragma once
// The view in which the user edits the destinations of the edited macro: one row per destination with its
// range knobs, view slider and envelope editor (widgets of the GUI description, found by name once the whole
// GUI exists), row selection, deletion by key or menu, and the add-destination button's assign mode.
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class ISlider;
class BasicMultiPointEnvelopEditor;
class TextBoxControlled;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class MacroContentPanel : public JuceVelmoraLib::DeclarativeUI::SmartComponent,
                          public JuceVelmoraLib::DeclarativeUI::ISmartComponentListener,
                          public IMacroPanel
{
public:
    // The change source of the envelope editors' edit gestures.
    static constexpr int kEditSource = 11;

    struct MacroRowWidgets
    {
        JuceVelmoraLib::Button* mButton = nullptr;
        JuceVelmoraLib::ISlider* mMinimum = nullptr;
        JuceVelmoraLib::ISlider* mMaximum = nullptr;
        JuceVelmoraLib::ISlider* mView = nullptr;
        JuceVelmoraLib::BasicMultiPointEnvelopEditor* mEnvelope = nullptr;
    };
    // Any of them may be missing.
    struct MacroKnobWidgets
    {
        JuceVelmoraLib::ISlider* mKnob = nullptr;
        JuceVelmoraLib::TextBoxControlled* mName = nullptr;
        JuceVelmoraLib::ISlider* mToolbarKnob = nullptr;
        JuceVelmoraLib::ISlider* mInfoKnob = nullptr;
    };

    MacroContentPanel(const std::string& name, ParamMappingMgr& manager);
    ~MacroContentPanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded(JuceVelmoraLib::BasicShared& context) override;
    void ShowingChanged(bool showing) override;

    void onSmartComponentClicked(JuceVelmoraLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(JuceVelmoraLib::DeclarativeUI::SmartComponent* component) override;

    // ---- IMacroPanel ----
    void Refresh() override;
    void UpdateMacroKnobsEnabled() override;
    void RebindToFirstSlot(uint32_t slot) override;
    void RepaintAddDestination() override;
    void UntoggleAddDestination() override;
    void RaiseOpenEditViewPanel(int slot) override { mOpenEditViewPanel(slot); }
    void RaiseOpenMacroPanel() override { mOpenMacroPanel(); }
    void RaiseCloseMacroPanel() override { mCloseMacroPanel(); }

    // Leaves assign mode: the add-destination button untoggled, mapping mode off, no target; then Refresh.
    void QuitAssignMode();
    // Deletes the mapping of every selected row below the family's source count.
    void DeleteSelectedRows();

    bool IsInitialised() const { return mInitialised; }
    int GetAnchor() const { return mAnchor; }
    const std::vector<MacroRowWidgets>& GetRows() const { return mRows; }
    const std::vector<MacroKnobWidgets>& GetMacroWidgets() const { return mMacroWidgets; }
    JuceVelmoraLib::Button* GetAddDestinationButton() const { return mAddDestination; }

private:
    // The family of the edited macro in the current slot's tables, when the current slot is 2 or less.
    const MappingFamily* CurrentFamily() const;
    size_t RowLimit(const MappingFamily& family) const;
    bool IsRowSelected(size_t row) const;
    void DeleteRow(const MappingFamily& family, size_t row);
    void LeaveAssignMode();
    void BindRow(size_t row, const MappingFamily& family, bool countFirst);
    void OnRightClick(JuceVelmoraLib::DeclarativeUI::SmartComponent* component);
    void OnSelectionClick(JuceVelmoraLib::DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e);
    void OnEnvelopeGesture(const juce::MouseEvent& e, bool begin);
    void ClearWidgets();

    ParamMappingMgr& mManager;
    bool mInitialised = false;
    bool mRefreshing = false;
    JuceVelmoraLib::Button* mAddDestination = nullptr;
    int mAnchor = -1;
    std::vector<MacroRowWidgets> mRows;
    std::vector<MacroKnobWidgets> mMacroWidgets;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mOpenMacroPanel;
    JuceVelmoraLib::DeclarativeUI::Signal<void()> mCloseMacroPanel;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mOpenEditViewPanel;
};
} // namespace WrapperLib
