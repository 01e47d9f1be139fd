#pragma once
// The tutorial editor's desktop window: the toolbar and the list of the loaded tutorial's steps on the left,
// the step editor on the right, and the opener that the preset toolbar uses to show and close it.

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorLook.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorToolbar.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
namespace DeclarativeUI
{
class IGuiBuilder;
}
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::TutoEditor
{
class TutoEditorController;

// One row of the step list: "Step n: " and the title; a click selects the step, "Remove" removes it.
class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    TutoStepItem(TutoEditorController& controller, int position, const juce::String& title, int stepId, bool selected);
    ~TutoStepItem() override;

    void resized() override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button* button) override;

    bool IsSelected() const { return mSelected; }
    bool IsHovered() const { return mHovered; }
    juce::Label& GetNumberLabel() { return mNumberLabel; }
    juce::Label& GetTitleLabel() { return mTitleLabel; }
    juce::TextButton& GetRemoveButton() { return mRemove; }

private:
    TELookAndFeel mLook;
    TutoEditorController& mController;
    juce::Label mNumberLabel;
    juce::Label mTitleLabel;
    juce::TextButton mRemove {"Remove"};
    int mStepId = 0;
    juce::Colour mBackground = juce::Colour::fromString("FF27272d");
    juce::Colour mCurrentFrame = juce::Colour::fromString("FF007491");
    juce::Colour mHover = juce::Colour::fromString("FF47474d");
    bool mHovered = false;
    bool mSelected = false;
};

class ContentWindow : public juce::Component, public juce::Button::Listener, public TutoCompObserver
{
public:
    explicit ContentWindow(TutoEditorController& controller);
    ~ContentWindow() override;

    void Refresh() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;

    TutoEditorToolbar& GetToolbar() { return mToolbar; }
    TutoStepEditor& GetStepEditor() { return mStepEditor; }
    juce::Component& GetListContainer() { return mListContainer; }
    juce::Viewport& GetListViewport() { return mListViewport; }
    juce::TextButton& GetNewStepButton() { return mNewStep; }
    juce::TextButton& GetMoveUpButton() { return mMoveUp; }
    juce::TextButton& GetMoveDownButton() { return mMoveDown; }
    std::vector<TutoStepItem*> GetRows() const;

private:
    TELookAndFeel mLook;
    TutoEditorController& mController;
    juce::Colour mBackground = juce::Colour::fromString("FF1b1b20");
    TutoEditorToolbar mToolbar;
    TutoStepEditor mStepEditor;
    juce::Component mListContainer;
    juce::Viewport mListViewport;
    juce::TextButton mNewStep {"New Step"};
    juce::TextButton mMoveUp {"Move Up"};
    juce::TextButton mMoveDown {"Move Down"};
    int mStepCount = 0;
    std::vector<std::unique_ptr<TutoStepItem>> mRows;
};

class TutoEditorWindow : public juce::DocumentWindow
{
public:
    // Takes the controller; the content is built on it and destroyed before it.
    explicit TutoEditorWindow(std::unique_ptr<TutoEditorController> controller);
    ~TutoEditorWindow() override;
    void closeButtonPressed() override;

    TutoEditorController& GetController() { return *mController; }

    std::function<void()> mOnClose;

private:
    std::unique_ptr<TutoEditorController> mController;
    std::unique_ptr<ContentWindow> mContent;
};

// Opens the editor window over a built GUI, at most one at a time, and closes it again.
class TutoEditorOpener
{
public:
    // The user area of the main display; none when no display is the main one. The toolkit's by default.
    using MainDisplayQuery = std::function<std::optional<juce::Rectangle<int>>()>;

    TutoEditorOpener();
    ~TutoEditorOpener();

    // Nothing when a window is open already, without a main display or without a builder.
    bool Open(IPresetManager* presetManager, DeclarativeUI::IGuiBuilder* builder);
    void Close();
    TutoEditorWindow* GetWindow() const { return mWindow.get(); }

    MainDisplayQuery mMainDisplay;

private:
    // The builder's editor listener: every named component of the GUI tells it its clicks.
    void AttachListener(TutoEditorController* listener);

    DeclarativeUI::IGuiBuilder* mBuilder = nullptr;
    TutoEditorController* mListener = nullptr;
    std::unique_ptr<TutoEditorWindow> mWindow;
};
} // namespace JuceVelmoraLib::TutoEditor
