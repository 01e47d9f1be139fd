#pragma once

// The "param_block_selector" action: one set of widgets edits whichever of several identical parameter
// blocks a discrete parameter selects. A change of block rebinds every entry of the target views from the
// current block to the chosen one, announced by "BlockUpdating" (1, then 0) and "BlockUpdated".

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class ParamBlockSelector : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Signals
{
public:
    struct ParamBlock
    {
        std::int32_t first = 0;
        std::int32_t size = 0;
    };
    struct BlockTarget
    {
        DeclarativeUI::IViewControlled* view = nullptr;
        std::vector<std::optional<ParamBlock>> entryBlocks;
    };

    static std::unique_ptr<ParamBlockSelector> Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                                      DeclarativeUI::SShared& context);
    ParamBlockSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::int32_t selectorId, std::vector<ParamBlock> blocks, bool firstItemNone, bool ignoreOutside);
    ~ParamBlockSelector() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;

    // Throws CException for a binding outside every block (unless ignored) or inside two.
    void AddTarget(const std::string& targetName, DeclarativeUI::IViewControlled& view);
    void SelectBlock(int newBlock);

    int GetCurrentBlock() const { return mCurrentBlock; }
    const std::vector<BlockTarget>& GetTargets() const { return mTargets; }
    int mMaxBlock = -1;

private:
    void ReadTargetNode(const rapidxml::xml_node<char>* child, DeclarativeUI::SShared& context);
    void AddTargetTree(DeclarativeUI::SmartComponent& component, const std::vector<std::string>& exclude);

    std::int32_t mSelectorId;
    std::vector<ParamBlock> mBlocks;
    int mCurrentBlock = 0;
    bool mFirstItemNone = false;
    bool mIgnoreOutside = false;
    std::vector<BlockTarget> mTargets;
    DeclarativeUI::Signal<void(std::int32_t)> mBlockUpdating;
    DeclarativeUI::Signal<void()> mBlockUpdated;
};
} // namespace JuceVelmoraLib
