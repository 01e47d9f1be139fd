#pragma once

// A selectable list whose rows are children written in the description (named after the list with "_Item_"
// and a number, each with an optional "_Clean" button): single or multiple selection by mouse and keys,
// highlighted selected rows, re-stacking of rows that change size or visibility, and signals and a slot for
// the rest of the GUI.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Item
    {
        bool mIncluded = true;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        bool mOwned = false;
    };

    explicit SCList(const std::string& name);
    ~SCList() override;

    static SCList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                          DeclarativeUI::SShared& context);
    void ReadListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

    virtual void SetLastActive(int index, bool notify);
    virtual void ClearSelection();
    void ToggleSelection(int index);
    void ReorganizeToFit(int start);

    bool keyStateChanged(bool isKeyDown) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    // The name of row n (from 1), and of a row's clean button.
    std::string RowName(int n) const;
    static std::string CleanName(const std::string& rowName);

    const std::vector<Item>& GetItems() const { return mItems; }
    const std::vector<int>& GetSelection() const { return mSelection; }
    int GetLastActive() const { return mLastActive; }
    size_t GetVisibleCount() const { return mVisibleCount; }

    bool mFitOnChildResize = false;
    bool mHasActiveColour = false;
    juce::Colour mActiveColour;
    juce::Colour mNormalColour {0u};
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    bool mMultiSelectOrder = false;

protected:
    // The key that is down now; tests replace it.
    virtual bool IsKeyDown(int keyCode) const;

private:
    void Highlight(int index);
    void Restore(int index);
    bool IsSelected(int index) const;
    int RowCount() const { return static_cast<int>(mItems.size()); }
    void EmitLastActive();
    DeclarativeUI::SmartComponent* CleanButton(int index);

    std::vector<Item> mItems;
    std::vector<int> mSelection;
    int mLastActive = -1;
    size_t mVisibleCount = 0;
    bool mReorganizing = false;
    DeclarativeUI::Signal<void(const std::string&, std::int32_t)> mLastActiveSignal;
    DeclarativeUI::Signal<void(const std::string&, std::int32_t)> mCleanItemSignal;
};
} // namespace JuceVelmoraLib
