#pragma once

// A button of one of several like blocks that offers, in a menu, to copy its block into another. It copies
// nothing itself: the chosen copy is announced as "PerformCopyPaste" (source, target) inside one named undo
// step, so that whatever is connected does the copy and it undoes at once. An optional data parameter holds
// a block order that the chosen target is translated through. Other editors can put the same items into a
// menu of their own (FillCopyMenu) and run the chosen one through the component (PerformCopy).

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;

class CopyBlockComponent : public Button, public DeclarativeUI::IViewControlled
{
public:
    struct Settings
    {
        std::int32_t mIndex = 1;
        std::int32_t mBlockCount = 0;
        std::string mBlockName;
        bool mUseLetters = false;
        std::vector<std::string> mIndexNames;
    };

    // Throws CException when the index names or the bound parameter do not fit the blocks.
    CopyBlockComponent(const std::string& name, std::int32_t paramId, const Settings& settings,
                       DeclarativeUI::IParameterControllerGenerator* generator, IPresetManager* presetManager);
    ~CopyBlockComponent() override;
    static CopyBlockComponent* Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context,
                                      IPresetManager* presetManager);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    // Adds one item per other block, ids from firstId on, texts prefix + block name + label (or the menu item
    // names).
    void FillCopyMenu(juce::PopupMenu& menu, int firstId, const std::string& prefix) const;
    // Runs the item a menu answered (0 when dismissed does nothing).
    void PerformCopy(int chosenId, int firstId);
    // The label of a 1-based block number.
    std::string BlockLabel(int block) const;

    std::string mBlockName;
    std::vector<std::string> mMenuItemNames;
    std::int32_t mIndex = 1;
    std::int32_t mBlockCount = 0;
    std::vector<std::uint8_t> mBlockOrder;
    bool mUseLetters = false;
    std::vector<std::string> mIndexNames;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mPerformCopyPaste;
    DeclarativeUI::Signal<void()> mCopyItemClicked;

private:
    bool HasParam() const;

    IPresetManager* mPresetManager = nullptr;
    std::int32_t mParamId = -1;
};
} // namespace JuceVelmoraLib
