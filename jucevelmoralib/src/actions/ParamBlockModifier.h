#pragma once

// The "param_block_modifier" action: equally shaped, equally spaced blocks of parameters (one per oscillator,
// envelope, lane...) named from templates holding BLOCK_IDX. Its slots reset a block, copy or cut one block
// onto another and swap two blocks; each operation is one undo step.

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
namespace DeclarativeUI
{
class SShared;
}

// One block template resolved: block 0 and block 1 of the name, the ids they name and where the macro sits.
struct BlockTemplate
{
    std::string firstName;
    std::string nextName;
    std::string pattern;
    std::int32_t firstId = -1;
    std::int32_t nextId = -1;
    size_t macroPosition = 0;
};

// Resolves a template holding BLOCK_IDX exactly once with the index texts of blocks 0 and 1; throws CException
// (the owner's name first) on a missing or repeated macro, a defined BLOCK_IDX constant, or block 0 not below
// block 1. The action text names the action in the "already defined" error.
BlockTemplate ResolveBlockTemplate(DeclarativeUI::SShared& context, const std::string& owner, const std::string& action,
                                   const std::string& text, const std::string& index0, const std::string& index1);
// The name of a parameter no view binds, read through a temporary controller; empty when there is none.
std::string ParamNameOf(DeclarativeUI::SShared& context, std::int32_t id);

class ParamBlockModifier : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Slots,
                           public DeclarativeUI::Signals
{
public:
    struct BlockDesc
    {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        std::vector<std::uint32_t> copyIgnore;
        std::vector<std::uint32_t> swapIgnore;
    };
    using Group = std::vector<BlockDesc>;

    static std::unique_ptr<ParamBlockModifier> Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                                      DeclarativeUI::SShared& context);
    ParamBlockModifier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds, std::vector<Group> groups, int maxIndex,
                       int blockSize);
    ~ParamBlockModifier() override;

    void UpdateViewFromModel(std::int32_t) override {}
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;

    void ResetBlock(int index);
    void PasteBlock(int srcIndex, int destIndex, bool cut);
    void SwapBlocks(int leftIndex, int rightIndex);

    const std::vector<Group>& GetGroups() const { return mGroups; }

private:
    bool IsValid(int index) const;
    // The group and the id offset of block index i.
    const Group& GroupOf(int index, std::int64_t& offset, std::int64_t blockSize) const;
    std::int64_t RangeOf(const BlockDesc& block) const;
    void Reset(std::int32_t id);
    void Emit(std::unique_ptr<DeclarativeUI::Signal<void()>>& signal);
    static bool InIgnore(const std::vector<std::uint32_t>& list, std::int64_t id, size_t& from);

    std::vector<Group> mGroups;
    bool mHasSeveralGroups = false;
    int mMaxIndex = -1;
    int mBlockSize = -1;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mBeforePaste;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mAfterPaste;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mBeforeSwap;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mAfterSwap;
};
} // namespace JuceVelmoraLib
