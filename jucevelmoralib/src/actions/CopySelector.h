#pragma once

// The "copyselector" action: a row of copy icons as a two-click copy and paste. The first click picks the slot
// to copy from ("TrigCopy"), the second the slot to paste onto ("TrigPaste", inside a named undo step); the
// component that pastes calls "PasteDone". The icons' texts, visibility and flashing follow the two modes.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CopyIcon;
class IUndoSystem;

namespace DeclarativeUI
{
class SShared;
}

class CopySelector : public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    struct Texts
    {
        std::string copy;
        std::string copied;
        std::string paste;
    };

    static std::unique_ptr<CopySelector> Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                                DeclarativeUI::SShared& context);
    CopySelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, std::vector<CopyIcon*> icons, size_t nbComponents,
                 Texts texts);
    ~CopySelector() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void SetSelectedIndex(size_t index);
    void PasteDone();

    int GetMode() const { return mMode; }
    size_t GetSelectedIndex() const { return mSelectedIndex; }

    std::string mTransactionName;
    bool mShowOnCopy = false;
    bool mResetToFirstIndex = true;

private:
    void RefreshIcons();
    void Click(CopyIcon& icon);
    bool SlotFlag(size_t slot) const { return slot < mSlotFlags.size() && mSlotFlags[slot]; }
    IUndoSystem* Undo();

    std::vector<std::int32_t> mParamIds;
    size_t mSelectedIndex = 0;
    int mMode = 0;
    std::vector<CopyIcon*> mIcons;
    std::string mCopyText;
    std::string mCopiedText;
    std::string mPasteText;
    size_t mNbComponents = 0;
    std::vector<bool> mSlotFlags;
    bool mTransactionOpen = false;
    DeclarativeUI::Signal<void()> mTrigCopy;
    DeclarativeUI::Signal<void()> mTrigPaste;
};
} // namespace JuceVelmoraLib
