#pragma once

// A small form in a desktop window of its own: a description at the top, rows of labelled text editors and
// buttons at the bottom right. Shown modally, the caller hears the index of the closing button (-1 when it
// was closed otherwise) through a callback; shown non-modally, the window closes itself later. Either way the
// rows' values are collected when it closes and read back by name. While it shows, a transparent panel
// covers the dialog's parent in the editor.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class VelmoraDialog;

// Posted by a non-modal dialog to itself once its window became invisible.
class CloseNonModalMessage : public juce::Message
{};

class VelmoraDialog : public DeclarativeUI::SmartComponent,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener
{
public:
    using Action = std::function<bool(VelmoraDialog*)>;
    using ResultCallback = std::function<void(int)>;

    static constexpr std::uint32_t kModalBackground = 0xFF27272Du;

    // The window the dialog is shown in while it is open.
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(VelmoraDialog& owner, juce::Colour background);
        void paint(juce::Graphics& g) override;
        void closeButtonPressed() override;

    private:
        VelmoraDialog& mOwner;
    };

    VelmoraDialog(const std::string& name, int width, int height, juce::Component* centreAround, bool alwaysOnTop);
    ~VelmoraDialog() override;

    // The "dialog" element; throws CException without "window-title".
    static VelmoraDialog* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context);

    // ---- own virtual operations ----
    // A height of -1: the room above the buttons.
    virtual void SetMessage(const std::string& text, int height);
    virtual void ShowError(const std::string& text);
    virtual void OnEditorEvent(juce::TextEditor& editor);

    void AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                       int height, int maximumLength, Action action);
    void AddButton(const std::string& text, Action action);

    // Modal or not as "modal" says; the modal result goes to the callback.
    void ShowDialog(ResultCallback onResult = {});
    void Show() override { ShowDialog(); }
    // Runs the dialog modally through the dialog runner. The callback hears the closing button's index, -1
    // when it was closed otherwise, when the dialog is destroyed while open, or at once when it is already
    // open (it is brought to the front instead).
    void OpenTempDialog(ResultCallback onResult);
    void OpenNonModalTempDialog();
    void Hide() override;
    // The value a row had when the dialog last closed; empty (and an error line) for an unknown name.
    std::string GetAttributeValue(const std::string& name) const;
    void CollectValues();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void childBoundsChanged(juce::Component* child) override;
    void visibilityChanged() override;

    void comboBoxChanged(juce::ComboBox*) override {}
    void textEditorTextChanged(juce::TextEditor& editor) override { OnEditorEvent(editor); }
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override { OnEditorEvent(editor); }
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override { OnEditorEvent(editor); }
    void textEditorFocusLost(juce::TextEditor&) override {}
    void buttonClicked(juce::Button* button) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

    bool IsOpen() const { return mWindow != nullptr; }
    TempDialog* GetWindow() const { return mWindow.get(); }
    juce::Label& GetDescriptionLabel() { return mDescriptionLabel; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return *mTransparentPanel; }
    juce::TextButton* GetButton(size_t index) const;
    juce::TextEditor* GetEditor(size_t index) const;

    int mMarginX = 10;
    int mButtonGap = 20;
    int mRowMargin = 100;
    int mVerticalGap = 5;
    int mButtonAreaHeight = 32;
    bool mModal = true;
    std::string mWindowTitle;
    int mInitialWidth = 0;
    int mInitialHeight = 0;
    int mEditLength = 128;
    float mComponentHeight = -1.0f;

protected:
    struct ButtonRow
    {
        std::unique_ptr<juce::TextButton> mButton;
        Action mAction;
    };
    struct ToggleRow
    {
        std::unique_ptr<juce::Button> mButton;
        Action mAction;
    };
    struct EditorRow
    {
        std::unique_ptr<juce::TextEditor> mEditor;
        Action mAction;
    };
    struct ExtraComponent
    {
        juce::Component* mComponent = nullptr;
        Action mAction;
    };

    // Ends the open modal run with the result: collects (unless destroying), closes the window, then tells the
    // caller. A result for another run, or none open, is ignored.
    void FinishModal(int result, std::uint64_t run, bool collect = true);
    void CloseWindow();

    std::vector<ButtonRow> mButtonRows;
    juce::Label mDescriptionLabel {"DialogDescription", ""};
    std::vector<ToggleRow> mToggleRows;
    std::vector<std::unique_ptr<juce::ComboBox>> mComboBoxes;
    std::vector<EditorRow> mEditorRows;
    std::vector<bool> mEditorExempt;
    std::vector<std::unique_ptr<juce::Label>> mEditorLabels;
    ExtraComponent mExtraComponent;
    juce::Component* mCentreAround = nullptr;
    std::vector<juce::Component*> mLayoutRows;
    std::unordered_map<std::string, std::string> mValues;
    std::unique_ptr<TempDialog> mWindow;
    DeclarativeUI::SmartComponent* mParentComponent = nullptr;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTransparentPanel;
    bool mAlwaysOnTop = false;
    DeclarativeUI::Signal<void()> mClosePressed;

private:
    ResultCallback mPendingResult;
    bool mModalRunning = false;
    std::uint64_t mRun = 0;
};
} // namespace JuceVelmoraLib
