/*
 * Turns an XML node into ranges of parameter ids and then resets, copies, cuts or swaps those
 * ranges on request. Create resolves each template for two neighbouring indices, and the distance
 * between the two ids becomes the spacing of the blocks. After that one of two layouts holds: a
 * single group, where block i lies i spacings after the start, or several groups, where the index
 * picks a group with its own start ids. GroupOf hides this difference from the operations, which
 * first check their indices with IsValid and then work inside one undo transaction.
 */
#include "jucevelmoralib/src/actions/ParamBlockModifier.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// The bare name is the key in mStringConstants under either syntax; the spelling searched for in
// templates comes from MacroText.
const char* const kMacro = "BLOCK_IDX";

std::string MacroText(const SShared& context)
{
    return context.mDollarSyntax ? "${BLOCK_IDX}" : "BLOCK_IDX";
}

// Takes the length from name_size, so the result does not depend on a terminator after the name.
std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

// Counts matches that do not overlap, since the search resumes after each match. The part must not
// be empty: the search would then never move forward.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// BLOCK_IDX defined for the scope, removed whatever happens.
class ScopedMacro
{
public:
    // Overwrites any value the macro had, and the destructor erases the key instead of restoring
    // it, so the macro must be undefined before the scope opens.
    ScopedMacro(SShared& context, const std::string& value) : mContext(context)
    {
        mContext.mStringConstants[kMacro] = value;
    }
    // Changes the value within the same scope, so one object serves both indices of a template.
    void Set(const std::string& value) { mContext.mStringConstants[kMacro] = value; }
    ~ScopedMacro() { mContext.mStringConstants.erase(kMacro); }
    // A copy would erase the macro when it dies, while the first object's scope still needs it.
    ScopedMacro(const ScopedMacro&) = delete;
    ScopedMacro& operator=(const ScopedMacro&) = delete;

private:
    SShared& mContext;
};

// Null when the view has no generator; the operations hand the result to their transaction as it
// is.
IUndoSystem* UndoOf(IViewControlled& view)
{
    return view.GetGenerator() != nullptr ? view.GetGenerator()->GetUndoSystem() : nullptr;
}
} // namespace

// Substitutes the same text twice, once per index, and looks up both names. With indices 1 and 2,
// "OSC_BLOCK_IDX_VOL" gives OSC_1_VOL and OSC_2_VOL; if their ids are 10 and 15, callers derive a
// spacing of 5.
BlockTemplate ResolveBlockTemplate(SShared& context, const std::string& owner, const std::string& action,
                                   const std::string& text, const std::string& index0, const std::string& index1)
{
    const std::string macro = MacroText(context);
    // The count is made on the raw text, before constants are substituted.
    const size_t count = CountOf(text, macro);
    if (count == 0)
        THROW_CEXCEPTION(owner + ": " + "block-start-param" + " attribute MUST contain the " + kMacro +
                         " macro. It's required to compute the block size.");
    if (count > 1)
        THROW_CEXCEPTION(owner + ": " + "block-start-param" + " attribute must contain the " + kMacro +
                         " macro ONLY ONCE.");
    // Must come before ScopedMacro, which would otherwise overwrite the existing constant and then
    // erase it.
    if (context.mStringConstants.count(kMacro) != 0)
        THROW_CEXCEPTION(owner + ": macro " + kMacro + " is already defined. Can't use " + action + " :(");
    BlockTemplate result;
    {
        ScopedMacro defined(context, index0);
        result.firstName = context.SubstituteConstants(text);
        defined.Set(index1);
        result.nextName = context.SubstituteConstants(text);
    }
    // The macro is undefined again by now, so it stays in the pattern while the other constants
    // are resolved.
    result.pattern = XMLUtils::ResolveConstantsLenient(context, text);
    // The text before the macro is the same in the pattern and in the resolved names, so this is
    // also where the index starts in them: 4 in "OSC_BLOCK_IDX_VOL", and character 4 of OSC_1_VOL
    // is the 1.
    result.macroPosition = result.pattern.find(macro);
    result.firstId = ResolveParamId(owner, context, result.firstName, false);
    result.nextId = ResolveParamId(owner, context, result.nextName, false);
    // Unknown names give -1, which compares as the largest unsigned id.
    if (static_cast<std::uint32_t>(result.firstId) >= static_cast<std::uint32_t>(result.nextId))
        THROW_CEXCEPTION(owner + ": bad parameter. '" + result.firstName + "' is greater than '" + result.nextName +
                         "'");
    return result;
}

// A negative id is expected here: Create asks for the parameter before block 0, which is -1 when
// the block starts at id 0.
std::string ParamNameOf(SShared& context, std::int32_t id)
{
    if (context.mParamControllerGenerator == nullptr || id < 0)
        return {};
    const auto controller = context.mParamControllerGenerator->CreateParamController(id, nullptr, nullptr);
    return controller != nullptr ? controller->GetName() : std::string();
}

// Works in a fixed order: templates from the attributes, then the child elements, then the groups
// that move those templates, and last the flat list of ids for the constructor. Bad input throws
// before an object exists.
std::unique_ptr<ParamBlockModifier> ParamBlockModifier::Create(const Node* node, const std::string& name,
                                                               SShared& context)
{
    // The style node is consulted for block-size and the first-param-block attributes; the other
    // attributes are read from the node itself.
    const Node* style = context.GetPredefinedStyleNode(node);
    const int startValue = XMLUtils::GetOptionalAttributeWithMax<int>("start-value", node, nullptr, 1,
                                                                      context.mDoubleConstants, INT_MAX);
    const bool alphabetical = XMLUtils::GetOptionalBoolAttribute("use-alphabetical-index", node, nullptr, false,
                                                                 context.mDoubleConstants);
    if (startValue < 0)
        THROW_CEXCEPTION(name + ": invalid start value.");
    // Up to 8, both index texts have one digit (8 and 9). A start of 9 would make the second one
    // "10".
    if (!alphabetical && startValue > 8)
        THROW_CEXCEPTION(name + ": can't have a start value greater than 8 (the code needs to be changed).");
    const auto* blockSizeAttribute = XMLUtils::FindAttribute("block-size", node, style);
    // In alphabetical mode the index texts are fixed at A and B, whatever the start value is.
    const std::string index0 = alphabetical ? "A" : std::to_string(startValue);
    const std::string index1 = alphabetical ? "B" : std::to_string(startValue + 1);

    std::vector<BlockDesc> templates;
    std::vector<std::string> templateTexts;
    // Appends to templates and templateTexts together. The two must stay parallel, because a
    // position found in the texts is used to index the templates.
    auto registerTemplate = [&](const std::string& text) {
        const BlockTemplate t = ResolveBlockTemplate(context, name, "param_block_modifier", text, index0, index1);
        // An unknown block 1 would pass the unsigned order test; it is as bad as an unknown block 0.
        if (t.nextId == -1)
            THROW_CEXCEPTION(name + ": bad parameter. '" + t.firstName + "' is greater than '" + t.nextName + "'");
        if (blockSizeAttribute == nullptr)
        {
            // The parameter just before block 1 must still carry block 0's index. With blocks at
            // 10 and 15, id 14 is an OSC_1 name and passes. A template naming the second parameter
            // gives 11 and 16; id 15 is then an OSC_2 name and is refused. The length test keeps
            // the character access in range. With an explicit block-size this check is skipped.
            const std::string last = ParamNameOf(context, t.nextId - 1);
            if (last.size() < t.macroPosition + 1 || last[t.macroPosition] != index0[0])
                THROW_CEXCEPTION(name + ": block-start-param '" + text +
                                 "' is not the first param of the block. There's at least one parameter before: '" +
                                 ParamNameOf(context, t.firstId - 1) + "'");
        }
        // The size stored here is the distance from one block to the next; a smaller block-size
        // can later limit how much of it is touched.
        templates.push_back(
            {static_cast<std::uint32_t>(t.firstId), static_cast<std::uint32_t>(t.nextId - t.firstId), {}, {}});
        templateTexts.push_back(t.pattern);
    };
    // The attribute may appear more than once. Templates are numbered in the order they are
    // registered, and first-param-block-N refers to that number, so these come before the
    // templates of child elements.
    for (auto* a = node->first_attribute("block-start-param"); a != nullptr; a = a->next_attribute("block-start-param"))
    {
        const std::string value(a->value(), a->value_size());
        // Pieces are not trimmed; an empty piece between commas is a template without the macro.
        std::vector<std::string> pieces = stlutils::Split(value, ",", true);
        // Dropping one empty last piece lets the list end with a comma.
        if (!pieces.empty() && pieces.back().empty())
            pieces.pop_back();
        for (const std::string& piece : pieces)
            registerTemplate(piece);
    }
    // Children are handled in document order, so an ignore element must come after the block
    // element whose template it names.
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag = NameOf(child);
        if (tag == "block")
            registerTemplate(XMLUtils::GetRequiredAttribute("block-start-param", child, nullptr, name));
        else if (tag == "copy_ignore" || tag == "swap_ignore")
        {
            // The macro stays in place: the key is compared with the templates' own texts.
            const std::string key = XMLUtils::ResolveConstantsLenient(
                context, XMLUtils::GetRequiredAttribute("block-start-param", child, nullptr, name));
            // If two templates have the same text, the first one receives the list.
            const auto found = std::find(templateTexts.begin(), templateTexts.end(), key);
            if (found == templateTexts.end())
                THROW_CEXCEPTION(key + " is not a valid param name");
            BlockDesc& block = templates[static_cast<size_t>(found - templateTexts.begin())];
            // Repeated elements for one template add to the same list, so the emptiness test below
            // looks at everything gathered so far.
            std::vector<std::uint32_t>& list = tag == "copy_ignore" ? block.copyIgnore : block.swapIgnore;
            {
                // Block 0's own index text, "A" in alphabetical mode.
                const ScopedMacro defined(context, index0);
                for (const Node* p = child->first_node("multiple_params"); p != nullptr;
                     p = p->next_sibling("multiple_params"))
                {
                    const std::string param = XMLUtils::GetRequiredStringAttribute(context, "param", p, nullptr, name);
                    list.push_back(static_cast<std::uint32_t>(ResolveParamId(name, context, param, false)));
                }
            }
            if (list.empty())
                THROW_CEXCEPTION("No parameters found to add to the list of parameters to ignore");
            // InIgnore walks the list once with a forward cursor and would miss ids in an unsorted
            // one.
            std::sort(list.begin(), list.end());
        }
    }
    if (templates.empty())
        THROW_CEXCEPTION(name + ": param_block_modifier needs at least one " + "block-start-param" + " attribute.");
    // This is a number of blocks; the highest valid index is one less.
    const int maxBlock = XMLUtils::GetRequiredAttributeWithMax<int>("max-block", node, nullptr,
                                                                    context.mDoubleConstants, name, INT_MAX);
    int blockSize = -1;
    if (blockSizeAttribute != nullptr)
    {
        const double v = ArithmeticExpression::Evaluate(
            std::string(blockSizeAttribute->value(), blockSizeAttribute->value_size()), context.mDoubleConstants);
        // Fractions are cut off, so 3.7 becomes 3. A value that is not finite or does not fit
        // becomes -1, and a negative size means the full spacing of each block is used.
        blockSize = std::isfinite(v) && std::fabs(v) < INT_MAX ? static_cast<int>(v) : -1;
    }

    std::vector<Group> groups;
    // The groups as the builder's walk finds them: loops, conditions and templates are expanded first.
    UIBuilderUtils::BuildArray(
        node, context, "group",
        [&](const Node* child) {
            Group group;
            // Numbering starts at 1 and ends at the first absent or empty attribute, so a gap
            // hides the numbers after it. A group may therefore hold fewer blocks than there are
            // templates.
            for (int n = 1;; ++n)
            {
                const auto* a = XMLUtils::FindAttribute("first-param-block-" + std::to_string(n), child, style);
                const std::string value = a != nullptr
                                              ? context.SubstituteConstants(std::string(a->value(), a->value_size()))
                                              : std::string();
                if (value.empty())
                    break;
                if (static_cast<size_t>(n) > templates.size())
                {
                    CLOG("gui", LogLevel::Warning, name, ": first-param-block-", n, " has no block template; ignored");
                    continue;
                }
                // Copied, because each group moves the start and the ignore lists to its own ids.
                BlockDesc block = templates[static_cast<size_t>(n - 1)];
                const std::int32_t first = ResolveParamId(name, context, value, false);
                // -1 would start the group's blocks at the first parameters of the plug-in.
                if (first == -1)
                    THROW_CEXCEPTION(name + ": first-param-block-" + std::to_string(n) + " '" + value +
                                     "' names no parameter");
                const auto s = static_cast<std::uint32_t>(first);
                // With a template at 10 that ignores 12, a group starting at 40 has a shift of 30
                // and ignores 42. A group starting lower works too, because unsigned arithmetic
                // wraps: for a start of 4, 12 becomes 6.
                const std::uint32_t shift = s - block.start;
                for (std::uint32_t& id : block.copyIgnore)
                    id += shift;
                for (std::uint32_t& id : block.swapIgnore)
                    id += shift;
                block.start = s;
                group.push_back(std::move(block));
            }
            groups.push_back(std::move(group));
        },
        0);
    // Without group elements the templates themselves form the single group, and further blocks
    // are reached by spacing.
    if (groups.empty())
        groups.push_back(templates);

    std::vector<std::int32_t> ids;
    // A range longer than the spacing would run into the next block.
    for (const BlockDesc& block : templates)
        if (blockSize >= 0 && block.size < static_cast<std::uint32_t>(blockSize))
            THROW_CEXCEPTION(name + ": param_block_modifier block-size is greater than the size of the block");
    // One explicit group also lands here and is repeated by spacing. For start 10, size 5,
    // block-size 2 and three blocks the ids are 10, 11, 15, 16, 20 and 21.
    if (groups.size() == 1)
    {
        for (const BlockDesc& block : groups[0])
        {
            const std::uint32_t n = blockSize >= 0 ? static_cast<std::uint32_t>(blockSize) : block.size;
            for (int j = 0; j < maxBlock; ++j)
                for (std::uint32_t k = 0; k < n; ++k)
                    ids.push_back(
                        static_cast<std::int32_t>(block.start + static_cast<std::uint32_t>(j) * block.size + k));
        }
    }
    else
    {
        // Each group is one block index with its own ids, so nothing is repeated by spacing.
        for (const Group& group : groups)
            for (const BlockDesc& block : group)
            {
                const std::uint32_t n = blockSize >= 0 ? static_cast<std::uint32_t>(blockSize) : block.size;
                for (std::uint32_t k = 0; k < n; ++k)
                    ids.push_back(static_cast<std::int32_t>(block.start + k));
            }
    }
    // A max-block of zero or less gives a highest index of -1, which makes IsValid refuse every
    // index.
    return std::make_unique<ParamBlockModifier>(name, context.mParamControllerGenerator, ids, std::move(groups),
                                                maxBlock > 0 ? maxBlock - 1 : -1, blockSize);
}

// The group flag is computed from the member mGroups, since the parameter has been moved from by
// then. This relies on mGroups being declared before mHasSeveralGroups in the class.
ParamBlockModifier::ParamBlockModifier(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& paramIds, std::vector<Group> groups,
                                       int maxIndex, int blockSize)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mGroups(std::move(groups)),
      mHasSeveralGroups(mGroups.size() > 1), mMaxIndex(maxIndex), mBlockSize(blockSize)
{
    // Slot arguments are block indices counted from 0; the undo texts add 1 for display. The
    // lambdas capture this, so they must not be called after the object is gone.
    RegisterSlot<void(std::int32_t)>("ResetBlock", [this](std::int32_t i) { ResetBlock(i); });
    RegisterSlot<void(std::int32_t, std::int32_t)>("CopyPasteBlock",
                                                   [this](std::int32_t s, std::int32_t d) { PasteBlock(s, d, false); });
    RegisterSlot<void(std::int32_t, std::int32_t)>("CutPasteBlock",
                                                   [this](std::int32_t s, std::int32_t d) { PasteBlock(s, d, true); });
    RegisterSlot<void(std::int32_t, std::int32_t)>("SwapBlock",
                                                   [this](std::int32_t l, std::int32_t r) { SwapBlocks(l, r); });
}

ParamBlockModifier::~ParamBlockModifier()
{
    DisconnectAll();
}

// Picks the member that matches the name and fills it on request. A signal nobody asked for stays
// null, which Emit skips; an unknown name returns false.
bool ParamBlockModifier::CreateSignal(const std::string& name)
{
    std::unique_ptr<Signal<void()>>* slot = nullptr;
    if (name == "BeforePaste")
        slot = &mBeforePaste;
    else if (name == "AfterPaste")
        slot = &mAfterPaste;
    else if (name == "BeforeSwap")
        slot = &mBeforeSwap;
    else if (name == "AfterSwap")
        slot = &mAfterSwap;
    if (slot == nullptr)
        return false;
    return MakeSignal(name, *slot);
}

void ParamBlockModifier::Emit(std::unique_ptr<Signal<void()>>& signal)
{
    if (signal != nullptr)
        (*signal)();
}

// With several groups both limits apply: for a max-block of 4 and three groups, index 3 passes the
// first test but has no group and is refused. The operations return without changes when this is
// false.
bool ParamBlockModifier::IsValid(int index) const
{
    if (index >= 0 && index <= mMaxIndex && (!mHasSeveralGroups || static_cast<size_t>(index) < mGroups.size()))
        return true;
    CLOG("gui", LogLevel::Error, "Trying to reset slot: ", index, " whereas mMaxIndex=", mMaxIndex);
    return false;
}

// For a single group, index 2 with a spacing of 5 gives offset 10. With several groups the ids are
// already in place and the offset is 0. The index must have passed IsValid, as it is used
// unchecked here.
const ParamBlockModifier::Group& ParamBlockModifier::GroupOf(int index, std::int64_t& offset,
                                                             std::int64_t blockSize) const
{
    if (mHasSeveralGroups)
    {
        offset = 0;
        return mGroups[static_cast<size_t>(index)];
    }
    offset = static_cast<std::int64_t>(index) * blockSize;
    return mGroups[0];
}

// How many parameters of a block are touched, as opposed to block.size, which is how far apart
// blocks lie. A block-size of 0 is a real value and touches none.
std::int64_t ParamBlockModifier::RangeOf(const BlockDesc& block) const
{
    return mBlockSize >= 0 ? mBlockSize : static_cast<std::int64_t>(block.size);
}

// The caller starts the cursor at 0 for each block and asks for ids in ascending order. With the
// list 12, 14, id 12 matches; id 13 moves the cursor on to 14 and does not. Going back to a lower
// id would miss entries already passed.
bool ParamBlockModifier::InIgnore(const std::vector<std::uint32_t>& list, std::int64_t id, size_t& from)
{
    while (from < list.size() && static_cast<std::int64_t>(list[from]) < id)
        ++from;
    return from < list.size() && static_cast<std::int64_t>(list[from]) == id;
}

// Parameters that are not resettable keep their value. One that holds data is reset by writing
// data of length 0, the others by writing their default value.
void ParamBlockModifier::Reset(std::int32_t id)
{
    IParameterController& controller = GetParamController(id);
    if (!controller.IsResetable())
        return;
    if (controller.HasDataDefault())
        SetDataOf(id, "", 0, true);
    else
        SetValueOf(id, controller.GetDefaultValue(), true);
}

// The ignore lists play no part here: the whole range is reset, apart from parameters that Reset
// itself leaves alone.
void ParamBlockModifier::ResetBlock(int index)
{
    if (!IsValid(index))
        return;
    // Has to stay a named local, so that the transaction spans all the writes below.
    const ScopedUndoTransaction step(UndoOf(*this), "Reset block " + std::to_string(index + 1), false, false);
    // A single group is looped whatever the index is; GroupOf then supplies the offset. A block at
    // 10 with spacing 5 and index 2 resets ids 20 to 24.
    for (size_t b = 0; b < mGroups[mHasSeveralGroups ? static_cast<size_t>(index) : 0].size(); ++b)
    {
        std::int64_t offset = 0;
        const BlockDesc& block = GroupOf(index, offset, mGroups[0][b].size)[b];
        for (std::int64_t k = 0; k < RangeOf(block); ++k)
            Reset(static_cast<std::int32_t>(block.start + offset + k));
    }
}

// Copies parameter by parameter in id order. The source block's copy-ignore list decides what is
// left out, and a cut resets each source parameter right after its turn.
void ParamBlockModifier::PasteBlock(int srcIndex, int destIndex, bool cut)
{
    if (!IsValid(srcIndex) || !IsValid(destIndex))
        return;
    if (srcIndex == destIndex)
    {
        CLOG("gui", LogLevel::Error, "inSrcIdx: ", srcIndex, "must be different than inDestIdx:", destIndex);
        return;
    }
    const ScopedUndoTransaction step(UndoOf(*this),
                                     std::string(cut ? "Cut" : "Copy") + " block " + std::to_string(srcIndex + 1) +
                                         " to " + std::to_string(destIndex + 1),
                                     false, false);
    // A cut emits neither paste signal. For a copy, both signals fire while the transaction is
    // open.
    if (!cut)
        Emit(mBeforePaste);
    const size_t blocks = mGroups[mHasSeveralGroups ? static_cast<size_t>(srcIndex) : 0].size();
    for (size_t b = 0; b < blocks; ++b)
    {
        std::int64_t srcOffset = 0;
        std::int64_t dstOffset = 0;
        const Group& srcGroup = GroupOf(srcIndex, srcOffset, mGroups[0][b].size);
        const Group& dstGroup = GroupOf(destIndex, dstOffset, mGroups[0][b].size);
        // Groups can differ in their number of blocks. Source blocks with no counterpart are
        // neither copied nor, in a cut, reset.
        if (b >= dstGroup.size())
            break;
        const BlockDesc& src = srcGroup[b];
        const BlockDesc& dst = dstGroup[b];
        // For a single group the ignore list holds ids of block 0, so the source id is moved back
        // before the lookup: with spacing 5 and source index 2, id 22 is looked up as 12. Group
        // lists were already shifted in Create and need no correction.
        const std::int64_t shift = mHasSeveralGroups ? 0 : static_cast<std::int64_t>(srcIndex) * src.size;
        size_t from = 0;
        for (std::int64_t k = 0; k < RangeOf(src); ++k)
        {
            const std::int64_t x = src.start + srcOffset + k;
            const auto srcId = static_cast<std::int32_t>(x);
            const auto dstId = static_cast<std::int32_t>(dst.start + dstOffset + k);
            if (!InIgnore(src.copyIgnore, x - shift, from))
            {
                IParameterController& controller = GetParamController(srcId);
                std::size_t length = 0;
                // The source parameter alone decides between data and value, which relies on both
                // blocks having the same layout.
                if (controller.HasDataDefault())
                {
                    const void* data = controller.GetData(length);
                    // Taken as a copy before the write, so the bytes no longer depend on the
                    // source's buffer. Null data becomes an empty string.
                    const std::string bytes(data != nullptr ? static_cast<const char*>(data) : "",
                                            data != nullptr ? length : 0);
                    SetDataOf(dstId, bytes.data(), bytes.size(), true);
                }
                else
                    SetValueOf(dstId, controller.GetValue(), true);
            }
            // Outside the ignore test: an ignored parameter is not copied, yet a cut still resets
            // it at the source.
            if (cut)
                Reset(srcId);
        }
    }
    if (!cut)
        Emit(mAfterPaste);
}

// The left block's swap-ignore list is the one consulted; an ignored position keeps its value on
// both sides.
void ParamBlockModifier::SwapBlocks(int leftIndex, int rightIndex)
{
    if (!IsValid(leftIndex) || !IsValid(rightIndex))
        return;
    if (leftIndex == rightIndex)
    {
        CLOG("gui", LogLevel::Error, "inLIdx: ", leftIndex, "must be different than inRIdx:", rightIndex);
        return;
    }
    const ScopedUndoTransaction step(
        UndoOf(*this), "Swap blocks " + std::to_string(leftIndex + 1) + " and " + std::to_string(rightIndex + 1), false,
        false);
    Emit(mBeforeSwap);
    const size_t blocks = mGroups[mHasSeveralGroups ? static_cast<size_t>(leftIndex) : 0].size();
    for (size_t b = 0; b < blocks; ++b)
    {
        std::int64_t leftOffset = 0;
        std::int64_t rightOffset = 0;
        const Group& leftGroup = GroupOf(leftIndex, leftOffset, mGroups[0][b].size);
        const Group& rightGroup = GroupOf(rightIndex, rightOffset, mGroups[0][b].size);
        if (b >= rightGroup.size())
            break;
        const BlockDesc& left = leftGroup[b];
        const BlockDesc& right = rightGroup[b];
        const std::int64_t shift = mHasSeveralGroups ? 0 : static_cast<std::int64_t>(leftIndex) * left.size;
        // Both sides are read in full before the first write of this block pair. Writing while
        // reading would overwrite one side before its value was saved.
        std::vector<std::pair<std::int32_t, float>> values;
        std::vector<std::pair<std::int32_t, std::string>> data;
        size_t from = 0;
        for (std::int64_t k = 0; k < RangeOf(left); ++k)
        {
            const std::int64_t x = left.start + leftOffset + k;
            if (InIgnore(left.swapIgnore, x - shift, from))
                continue;
            const auto leftId = static_cast<std::int32_t>(x);
            const auto rightId = static_cast<std::int32_t>(right.start + rightOffset + k);
            IParameterController& l = GetParamController(leftId);
            IParameterController& r = GetParamController(rightId);
            std::size_t leftLength = 0;
            std::size_t rightLength = 0;
            if (!l.HasDataDefault())
            {
                // Entries are stored crosswise: with id 10 at 0.2 and id 15 at 0.7, the list gets
                // (15, 0.2) and (10, 0.7).
                values.emplace_back(rightId, l.GetValue());
                values.emplace_back(leftId, r.GetValue());
                continue;
            }
            const void* leftData = l.GetData(leftLength);
            const void* rightData = r.GetData(rightLength);
            data.emplace_back(rightId, leftData != nullptr ? std::string(static_cast<const char*>(leftData), leftLength)
                                                           : std::string());
            data.emplace_back(leftId, rightData != nullptr
                                          ? std::string(static_cast<const char*>(rightData), rightLength)
                                          : std::string());
        }
        // Plain values are written before data, for each block pair in turn, so the write order
        // can differ from the id order.
        for (const auto& [id, value] : values)
            SetValueOf(id, value, false);
        for (const auto& [id, bytes] : data)
            SetDataOf(id, bytes.data(), bytes.size(), false);
    }
    Emit(mAfterSwap);
}
} // namespace JuceVelmoraLib
