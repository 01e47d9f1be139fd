/*
 * Builds the selector from XML, notes for each target entry which block its parameter id lies in,
 * and later moves those ids by whole blocks. Create resolves the blocks before it reads the
 * targets, because AddTarget classifies entries against mBlocks. When the selector parameter
 * changes, UpdateViewFromModel turns its item index into a block index and SelectBlock shifts the
 * bound ids by the distance from mCurrentBlock. The ids held by the views and mCurrentBlock have
 * to change together, since the next move starts from both. Target views are plain pointers that
 * this class does not own.
 */
#include "jucevelmoralib/src/actions/ParamBlockSelector.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/ParamBlockModifier.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}
} // namespace

std::unique_ptr<ParamBlockSelector> ParamBlockSelector::Create(const Node* node, const std::string& name,
                                                               SShared& context)
{
    const ParametersAttributes parameters(node, name, context);
    const int start = XMLUtils::GetOptionalAttributeWithMax<int>("start-value", node, nullptr, 1,
                                                                 context.mDoubleConstants, INT_MAX);
    // The accepted range is 0 to 8, so that both start and start + 1 are single digits. The check
    // on the parameter name in parse compares one character and relies on this.
    if (start < 0)
        THROW_CEXCEPTION(name + ": invalid start value.");
    if (start > 8)
        THROW_CEXCEPTION(name + ": can't have a start value greater than 8 (the code needs to be changed).");
    std::vector<ParamBlock> blocks;
    auto parse = [&](const std::string& text) {
        // The template is resolved for two consecutive block numbers, and the distance between the
        // two ids is the block size. With start 1, a first id of 10 and a next id of 15, the block
        // is {10, 5} and covers ids 10 to 14.
        const BlockTemplate t = ResolveBlockTemplate(context, name, "param_block_selector", text, std::to_string(start),
                                                     std::to_string(start + 1));
        const std::string last = ParamNameOf(context, t.nextId - 1);
        // The parameter just before the next block must still carry the start digit at the macro
        // position. If it does not, the template names a parameter further inside the block, and a
        // size measured from there would reach into the following block.
        if (t.macroPosition < last.size() && last[t.macroPosition] == static_cast<char>('0' + start))
            blocks.push_back({t.firstId, t.nextId - t.firstId});
        else
            THROW_CEXCEPTION(name + ": block-start-param '" + text +
                             "' is not the first param of the block. There's at least one parameter before: '" +
                             ParamNameOf(context, t.firstId - 1) + "'");
    };
    for (auto* a = node->first_attribute("block-start-param"); a != nullptr; a = a->next_attribute("block-start-param"))
    {
        // As for the block modifier: an empty piece between commas is a name without the macro.
        std::vector<std::string> pieces = stlutils::Split(std::string(a->value(), a->value_size()), ",", true);
        // One trailing comma is tolerated: its empty last piece is dropped, while empty pieces
        // elsewhere still go to parse.
        if (!pieces.empty() && pieces.back().empty())
            pieces.pop_back();
        for (const std::string& piece : pieces)
            parse(piece);
    }
    // Blocks from child nodes are appended after those from the attributes. Here the attribute is
    // required and its text is taken as one template, without splitting at commas.
    for (const Node* child = node->first_node("block"); child != nullptr; child = child->next_sibling("block"))
        parse(XMLUtils::GetRequiredAttribute("block-start-param", child, nullptr, name));
    if (blocks.empty())
        THROW_CEXCEPTION(name + ": param_block_selector needs at least one " + "block-start-param" + " attribute.");
    auto flag = [&](const char* attribute) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, nullptr, false, context.mDoubleConstants);
    };
    auto selector = std::make_unique<ParamBlockSelector>(name, context.mParamControllerGenerator, parameters.mParamId,
                                                         std::move(blocks), flag("param-first-item-none"),
                                                         flag("ignore-params-outside-block-range"));
    // The attribute is a count, while mMaxBlock is the highest zero-based index allowed: max-block
    // 4 stores 3. Zero or a missing attribute leaves mMaxBlock at -1, which means no limit.
    const int maxBlock = XMLUtils::GetOptionalAttributeWithMax<int>("max-block", node, nullptr, 0,
                                                                    context.mDoubleConstants, INT_MAX);
    if (maxBlock > 0)
        selector->mMaxBlock = maxBlock - 1;
    // Targets are read last because AddTarget needs the finished selector with its block list.
    UIBuilderUtils::BuildArrayNode(
        node, context, [&](const Node* child) { selector->ReadTargetNode(child, context); }, 0);
    return selector;
}

ParamBlockSelector::ParamBlockSelector(const std::string& name, IParameterControllerGenerator* generator,
                                       std::int32_t selectorId, std::vector<ParamBlock> blocks, bool firstItemNone,
                                       bool ignoreOutside)
    : ISmartComponentListener(name), IViewControlled(generator, selectorId, nullptr), mSelectorId(selectorId),
      mBlocks(std::move(blocks)), mFirstItemNone(firstItemNone), mIgnoreOutside(ignoreOutside)
{
    RegisterSignal<void()>("BlockUpdated", &mBlockUpdated);
    RegisterSignal<void(std::int32_t)>("BlockUpdating", &mBlockUpdating);
    // A selector id of -1 means no parameter is bound; the count is then 0 and the size check
    // below passes for whatever blocks were given.
    const long long count = selectorId != -1 ? GetParamController(selectorId).GetItemCount() : 0;
    // The product is computed in 64 bits, so an oversized block is detected instead of wrapping
    // around. For 16 items and 200 parameters per block it is 3200.
    for (const ParamBlock& block : mBlocks)
        if (count * static_cast<long long>(block.size) > INT_MAX)
            THROW_CEXCEPTION(name + ": Block size is way too big, there must be a problem in the parameters you gave.");
}

ParamBlockSelector::~ParamBlockSelector() = default;

// Handles one child node by its tag. Tags other than "smartcomponent" and "action" are ignored
// here, and a title that cannot be resolved throws.
void ParamBlockSelector::ReadTargetNode(const Node* child, SShared& context)
{
    const std::string& name = GetListenerName();
    const std::string tag = NameOf(child);
    if (tag == "smartcomponent")
    {
        const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, name);
        const auto found = context.mComponents.find(title);
        if (found == context.mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION(name + ": smartcomponent " + title + " not found.");
        SmartComponent* component = found->second;
        const bool includeChildren = XMLUtils::GetOptionalBoolAttribute("include-children", child, nullptr, false,
                                                                        context.mDoubleConstants);
        // Constants are substituted once before the split and again on each piece, so one constant
        // may expand to a whole comma-separated list. Repeated exclude attributes add up.
        std::vector<std::string> exclude;
        for (auto* a = child->first_attribute("exclude"); a != nullptr; a = a->next_attribute("exclude"))
            for (const std::string& piece :
                 stlutils::Split(context.SubstituteConstants(std::string(a->value(), a->value_size())), ",", false))
                exclude.push_back(context.SubstituteConstants(piece));
        if (includeChildren)
        {
            // With include-children the component itself need not be a view, since it may just
            // group the children that are. The exclude list is not applied to this root, only to
            // its descendants.
            if (auto* view = dynamic_cast<IViewControlled*>(component))
                AddTarget(title, *view);
            AddTargetTree(*component, exclude);
            return;
        }
        // Without include-children the component is the sole target, so one that has no parameter
        // entries is an error rather than something to skip.
        auto* view = dynamic_cast<IViewControlled*>(component);
        if (view == nullptr)
            THROW_CEXCEPTION(name + ": if include-children is false, smartcomponent \"" + title +
                             "\" must be a IViewControlled.");
        if (!exclude.empty())
            THROW_CEXCEPTION(name + ": exclude is accepted only if include-children is true");
        AddTarget(title, *view);
    }
    else if (tag == "action")
    {
        const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr, name);
        const auto found = context.mActions.find(title);
        if (found == context.mActions.end() || found->second == nullptr)
            THROW_CEXCEPTION(name + ": action " + title + " not found.");
        auto* view = dynamic_cast<IViewControlled*>(found->second);
        if (view == nullptr)
            THROW_CEXCEPTION(name + ": action \"" + title + "\" is not a IViewControlled.");
        if (child->first_attribute("include-children") != nullptr)
            THROW_CEXCEPTION(name + ": include-children is not accepted on actions.");
        AddTarget(title, *view);
    }
}

// Walks the tree depth first and adds the children that are views. A child that is no view is
// still descended into, because views may sit below it.
void ParamBlockSelector::AddTargetTree(SmartComponent& component, const std::vector<std::string>& exclude)
{
    // The declared children only: a widget's own inner components are not targets.
    for (const SmartComponent::NamedChild& record : component.GetNamedChildren())
    {
        SmartComponent* child = record.mChild.get();
        if (child == nullptr)
            continue;
        const std::string childName = child->GetNameUtf8();
        // The test comes before the recursion, so excluding a name removes that child together
        // with everything below it.
        if (std::find(exclude.begin(), exclude.end(), childName) != exclude.end())
            continue;
        if (auto* view = dynamic_cast<IViewControlled*>(child))
            AddTarget(childName, *view);
        AddTargetTree(*child, exclude);
    }
}

// Builds a record whose entryBlocks run parallel to the entries of the view: element e tells in
// which block entry e was bound, or holds no value if SelectBlock must leave that entry alone. The
// view has to outlive its use by the selector, because just its address is kept.
void ParamBlockSelector::AddTarget(const std::string& targetName, IViewControlled& view)
{
    BlockTarget target;
    target.view = &view;
    for (const ParamControllerEntry& entry : view.GetEntries())
    {
        const std::int32_t id = entry.mParamId;
        std::optional<ParamBlock> found;
        for (const ParamBlock& block : mBlocks)
        {
            // A block is a half-open range. For {10, 5}, id 14 is inside and id 15 is already
            // outside.
            if (id < block.first || id >= block.first + block.size)
                continue;
            // The loop goes on after a match to find a second one. An id in two blocks would have
            // two possible step sizes, so its new binding would be ambiguous.
            if (found.has_value())
                THROW_CEXCEPTION(GetListenerName() +
                                 ": blocks managed by the same param_block_selector can't overlap !");
            found = block;
        }
        // An unbound entry (-1) is accepted without a block. Any other id outside the blocks is an
        // error unless the selector was told to ignore such parameters.
        if (id != -1 && !found.has_value() && !mIgnoreOutside)
        {
            // Creates a temporary controller just to read the name for the message; without a
            // generator or a controller the name is left empty.
            auto nameOf = [this](std::int32_t pid) {
                const auto probe = GetGenerator() != nullptr
                                       ? GetGenerator()->CreateParamController(pid, nullptr, nullptr)
                                       : nullptr;
                return probe != nullptr ? probe->GetName() : std::string();
            };
            std::string ranges;
            for (size_t b = 0; b < mBlocks.size(); ++b)
            {
                const ParamBlock& block = mBlocks[b];
                if (b > 0)
                    ranges += "  or ";
                ranges += "between " + nameOf(block.first) + " (id " + std::to_string(block.first) + ") and " +
                          nameOf(block.first + block.size) + " (id " + std::to_string(block.first + block.size) +
                          ").\n";
            }
            THROW_CEXCEPTION("ParamBlockSelector '" + GetListenerName() + "': Bad parameter in target \"" + targetName +
                             "\":\n  Got param " + entry.mController->GetName() + " (id " + std::to_string(id) +
                             ").\n  But expected a param " + ranges + "  You might want to add \"" + targetName +
                             "\" to the exclude list, or check the block-start-param attributes.\n");
        }
        target.entryBlocks.push_back(found);
    }
    // Appended once the whole view has been accepted, so a throw above leaves mTargets unchanged.
    mTargets.push_back(std::move(target));
}

// Reacts to the selector parameter alone. Exceptions stop here and are logged, so a failed rebind
// does not reach whoever sent the parameter change.
void ParamBlockSelector::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        if (paramId != mSelectorId || paramId == -1)
            return;
        int index = GetParamController(mSelectorId).GetItemIndex();
        // When item 0 stands for "none", choosing it keeps the current bindings, and the remaining
        // items move down by one: item 3 selects block 2.
        if (mFirstItemNone)
        {
            if (index == 0)
                return;
            --index;
        }
        // The limit is compared after the shift above, so mMaxBlock counts blocks and not items.
        // An index past it is ignored and the views stay on the current block.
        if (index == mCurrentBlock || (mMaxBlock >= 0 && index > mMaxBlock))
            return;
        SelectBlock(index);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "ParamBlockSelector ", GetListenerName(), ": ", e.what());
    }
}

// Works in two passes: the first computes and checks the new ids, the second applies them. A block
// with a missing parameter is therefore refused as a whole, before a signal is sent or a view is
// touched.
void ParamBlockSelector::SelectBlock(int newBlock)
{
    // The entries already hold the ids of the current block, so the move is relative. From block 0
    // to 2 with size 5, id 12 becomes 22; going back to block 0 the delta is -2 and 22 becomes 12
    // again.
    const long long delta = static_cast<long long>(newBlock) - mCurrentBlock;
    // Every new binding must name a parameter before anything moves.
    std::vector<std::vector<std::int32_t>> newIds(mTargets.size());
    IParameterControllerGenerator* generator = GetGenerator();
    for (size_t t = 0; t < mTargets.size(); ++t)
    {
        const BlockTarget& target = mTargets[t];
        const auto& entries = target.view->GetEntries();
        // Stops at the shorter list: an entry the view gained after AddTarget has no block record
        // and keeps its binding.
        for (size_t e = 0; e < entries.size() && e < target.entryBlocks.size(); ++e)
        {
            const std::int32_t id = entries[e].mParamId;
            // The unchanged id is still pushed, because the second pass uses the position in
            // newIds as the entry index.
            if (id == -1 || !target.entryBlocks[e].has_value())
            {
                newIds[t].push_back(id);
                continue;
            }
            // The sum is formed in 64 bits and checked against the range of an id before it is
            // cast down.
            const long long moved = id + delta * target.entryBlocks[e]->size;
            const auto probe = generator != nullptr && moved >= 0 && moved <= INT_MAX
                                   ? generator->CreateParamController(static_cast<std::int32_t>(moved), nullptr,
                                                                      nullptr)
                                   : nullptr;
            if (probe == nullptr || !probe->HasName())
            {
                CLOG("gui", LogLevel::Error, "ParamBlockSelector ", GetListenerName(), ": block ", newBlock,
                     " has no parameter ", moved, "; the block stays ", mCurrentBlock);
                return;
            }
            newIds[t].push_back(static_cast<std::int32_t>(moved));
        }
    }
    mBlockUpdating(1);
    for (size_t t = 0; t < mTargets.size(); ++t)
    {
        IViewControlled& view = *mTargets[t].view;
        // The entries are fetched again on each step instead of being held by reference across
        // SetParamIdAt. Entries whose id stays the same are not bound again.
        for (size_t e = 0; e < newIds[t].size(); ++e)
            if (newIds[t][e] != view.GetEntries()[e].mParamId)
                view.SetParamIdAt(static_cast<int>(e), newIds[t][e]);
        // Refreshing waits until the ids of this view are in place, so the view does not redraw
        // from a mixture of two blocks.
        view.RefreshAllParams();
    }
    // Set before the closing signals, so a listener that calls GetCurrentBlock from them gets the
    // new block.
    mCurrentBlock = newBlock;
    mBlockUpdating(0);
    mBlockUpdated();
}

// Connects the selector to those targets that are envelope editors, which are told when a block
// change begins and ends. Other kinds of target are skipped, while a connection that fails for an
// editor throws.
void ParamBlockSelector::onAllGUILoaded()
{
    for (const BlockTarget& target : mTargets)
    {
        auto* editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(target.view);
        if (editor == nullptr)
            continue;
        SignalConnector connector(*this, *editor);
        if (!connector.Connect("BlockUpdating", "UpdatingParamBlock"))
            THROW_CEXCEPTION(std::string("Cannot connect signal ") + "BlockUpdating" +
                             " from ParamBlockSelector to slot " + "UpdatingParamBlock" +
                             " from BasicMultiPointEnvelopEditor");
    }
}
} // namespace JuceVelmoraLib
