#pragma once

// The filter views of the preset browser: filled lists that, once the browser controller binds them to a
// filter list, show that list's names and forward every click to it; unbound they behave as their base.
// The editable variant lets the user type a new name into its add element; the icon variant shows the
// image file each item names; the image variant carries a picture per item; the types variant is the types
// list of the browser.

#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class SmartFilledController;
class ZoomableComponent;

class SmartFilledComponent : public SimpleFilledComponent, public ISmartFilledView
{
public:
    SmartFilledComponent(const std::string& name, const SimpleFilledAttributes& attributes);
    ~SmartFilledComponent() override;

    static SmartFilledComponent* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    SmartFilledController* GetController() const { return mController; }
    void SetFocusResultsAfterClick(bool focus) { mFocusResultsAfterClick = focus; }

    // ---- the list's operations, answered by the bound filter list ----
    std::vector<std::string> GetSelectedItems() override;
    std::vector<std::string> GetAllItems() override;
    bool IsItemAvailable(const std::string& name) override;
    bool IsItemSelected(const std::string& name) override;
    void AddItem(const std::string& name) override;
    void SetItemState(bool state, const std::string& name, bool multi, bool notify) override;
    void SetItemsState(const std::vector<std::string>& names, bool multi, bool notify) override;
    void ClearSelection(bool refilter) override;
    juce::Colour GetItemBackgroundColour(int index, bool selected) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    using SimpleFilledComponent::FillNames;
    using SimpleFilledComponent::FocusItem;

    // ---- ISmartFilledView ----
    std::string GetViewName() const override { return getName().toStdString(); }
    void FillNames(const std::vector<std::string>& names) override { FillNames(names, false, false); }
    std::string GetItemImage(const std::string& name, bool hover, bool fallback) override
    {
        return SimpleFilledComponent::GetItemImage(name, hover, fallback);
    }
    void FocusItem(int index, float) override { FocusItem(index); }
    void ScrollToItem(int index) override { SimpleFilledComponent::ScrollToItem(index); }
    void UpdateItem(int index) override { SimpleFilledComponent::UpdateItem(index); }
    void SetShowSelectedOnly(bool on) override { SimpleFilledComponent::SetShowSelectedOnly(on); }
    void EmitTitleColour() override { SimpleFilledComponent::EmitTitleColour(); }
    bool IsDisabledWithoutEvents() const override;
    void SetShown(bool shown) override { setVisible(shown); }
    void SetVisible(bool visible) override { setVisible(visible); }
    void RemoveFromParent() override;
    void SetControlled(bool controlled) override { mControlled = controlled; }
    void SetController(SmartFilledController* controller) override { mController = controller; }
    std::vector<std::string> GetSelectedNames() override { return GetSelectedItems(); }
    std::vector<std::string> GetAllNames() override { return GetAllItems(); }
    bool IsNameSelected(const std::string& name) override { return IsItemSelected(name); }
    bool IsItemDisabled(const std::string& name) override { return IsNameDisabled(name); }

protected:
    // The preview panel of the clicked item.
    void OpenPreviewPanel(DeclarativeUI::SmartComponent& item);

    SmartFilledController* mController = nullptr;
    bool mFocusResultsAfterClick = false;
    bool mControlled = false;
};

class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    EditableSmartFilledComponent(const std::string& name, const SimpleFilledAttributes& attributes);
    static EditableSmartFilledComponent* Create(const Node* element, const std::string& title,
                                                DeclarativeUI::SShared& context);
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
};

class SmartFilledIcon : public SmartFilledComponent
{
public:
    using SmartFilledComponent::SmartFilledComponent;
    static SmartFilledIcon* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    void LayoutItem(int index) override;

private:
    // The item's width for its picture's aspect ratio; only regular files are read.
    void FitToImage(EditableButton& button, const std::string& path);
};

class SmartFilledWithImage : public SmartFilledComponent
{
public:
    SmartFilledWithImage(const std::string& name, const SimpleFilledAttributes& attributes);
    static SmartFilledWithImage* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    // "image-horizontal-padding", "image-top-padding" and "image-corner".
    void ReadImageAttributes(const Node* element, DeclarativeUI::SShared& context);
    void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    void LayoutItem(int index) override;

    int mImageHorizontalPadding = 15;
    int mImageTopPadding = 15;
    int mImageCorner = 0;

protected:
    juce::Rectangle<int> ImageBounds(const juce::Component& item) const;
    std::string ImageChildName(const std::string& text) const;
};

class SmartFilledTypes : public SmartFilledComponent
{
public:
    static constexpr const char* kTypeHint = ": type. Use Tab to navigate through types, arrow keys to navigate "
                                             "through subtypes, Enter to select a filter or Escape to end filter "
                                             "browsing.";
    static constexpr const char* kSubtypeHint = ": subtype. Use Tab to navigate through types, arrow keys to "
                                                "navigate through subtypes, Enter to select a filter or Escape to "
                                                "end filter browsing.";
    SmartFilledTypes(const std::string& name, const SimpleFilledAttributes& attributes);
    static SmartFilledTypes* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    bool keyPressed(const juce::KeyPress& key) override;
    void onFocusGained(DeclarativeUI::SmartComponent* component) override;
    // A type item with a title carries a panel holding the subtypes list of its type, bound to the
    // subtypes filter list when this list is bound.
    void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    void LayoutItem(int index) override;
    using SmartFilledComponent::FocusItem;
    void FocusItem(int index) override;

    // The subtypes list and its panel of a type item; null when it has none.
    SmartFilledComponent* FindSubtypesList(EditableButton& item);
    ZoomableComponent* FindSubtypesPanel(EditableButton& item);

    int mSubtypesPanelWidth = 750;
    SimpleFilledAttributes mSubtypesAttributes;
    int mCurrentTypeIndex = 0;

protected:
    void ForgetNestedView(SimpleFilledComponent& view) override;

private:
    // The simulated hover of a type item's title, and the end of its subtypes list's.
    void SetTitleHover(int index, bool on);
};
} // namespace JuceVelmoraLib
