// `block` elements (repeated parameters under generated names) and `xmlfile_parameters` elements
// (parameters of another file), for both the reading walk and the counting pass.
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "wrapperlib/src/Params/BlockContext.h"
#include "wrapperlib/src/Params/ContentLoader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace WrapperLib
{
using xml_tools::Node;

namespace
{
using Constants = ContentLoader::Constants;
using Helper = ContentLoader::ParametersParsingHelper;

const xml_tools::Attribute* Find(const Node& element, const char* name)
{
    return element.first_attribute(name);
}

std::string Text(const xml_tools::Attribute& attribute)
{
    return std::string(xml_tools::ValueOf(attribute));
}

std::string NumberText(double value)
{
    if (std::fabs(value) < 1e18)
        return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

// An expression attribute truncated toward zero (fallback when absent).
double TruncatedExpression(const Node& element, const char* name, double fallback, const Constants& constants)
{
    const xml_tools::Attribute* attribute = Find(element, name);
    if (!attribute)
        return fallback;
    return std::trunc(ArithmeticExpression::Evaluate(xml_tools::ValueOf(*attribute), constants.mNumericConstants));
}

bool InInt32Range(double value)
{
    return value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           value <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// The instance count; negative or beyond 32 bits throws.
int32_t NbBlock(const Node& block, const std::string& name, const Constants& constants)
{
    const double value = TruncatedExpression(block, "nbblock", 1.0, constants);
    if (value < 0.0 || !InInt32Range(value))
        THROW_CEXCEPTION("Bad nbblock in block " + name + ": " + NumberText(value));
    return static_cast<int32_t>(value);
}

bool BoolAttribute(const Node& block, const char* name, bool fallback)
{
    const xml_tools::Attribute* attribute = Find(block, name);
    return attribute ? xml_tools::AttributeToBool(attribute, "block") : fallback;
}

// Counts one more level of block nesting while alive.
class BlockDepthScope
{
public:
    BlockDepthScope(Constants& constants, const std::string& name) : mConstants(constants)
    {
        if (mConstants.mBlockDepth >= ContentLoader::kMaxBlockDepth)
            THROW_CEXCEPTION("block nesting depth exceeded: " + name);
        ++mConstants.mBlockDepth;
    }
    ~BlockDepthScope() { --mConstants.mBlockDepth; }
    BlockDepthScope(const BlockDepthScope&) = delete;
    BlockDepthScope& operator=(const BlockDepthScope&) = delete;

private:
    Constants& mConstants;
};

std::string Join(const std::string& prefix, const char* separator, bool useSeparator)
{
    if (prefix.empty())
        return std::string();
    return useSeparator ? prefix + separator : prefix;
}

void ReadBlock(ContentLoader& loader, const Node& block, Constants& constants, Helper& helper,
               const BlockContext* parent)
{
    const BlockContext& outer = parent ? *parent : BlockContext::Top();
    const xml_tools::Attribute* nameAttribute = Find(block, "name");
    if (!nameAttribute)
        THROW_CEXCEPTION("Attribute (name) required not defined");
    const std::string name = Text(*nameAttribute);
    BlockDepthScope depth(constants, name);

    const int32_t nbBlock = NbBlock(block, name, constants);
    const double first = TruncatedExpression(block, "firstblock", 1.0, constants);
    if (!InInt32Range(first))
        THROW_CEXCEPTION("Bad firstblock in block " + name + ": " + NumberText(first));
    const int64_t firstBlock = static_cast<int64_t>(first);

    const xml_tools::Attribute* groupName = Find(block, "group_name");
    const xml_tools::Attribute* parentGroupName = Find(block, "parent_group_name");
    bool separator = BoolAttribute(block, "underscore", true);
    if (name.empty() && (groupName || parentGroupName) && nbBlock == 1)
        separator = false;
    const bool noPrefix = BoolAttribute(block, "block_procname_no_prefix", false);

    const ItemList* nameList = nullptr;
    const ItemList* displayNameList = nullptr;
    if (const xml_tools::Attribute* a = Find(block, "name_list"))
        nameList = &ContentLoader::GetBlockItemList(constants, name, nbBlock, Text(*a));
    if (const xml_tools::Attribute* a = Find(block, "display_name_list"))
        displayNameList = &ContentLoader::GetBlockItemList(constants, name, nbBlock, Text(*a));

    const xml_tools::Attribute* procNameAttribute = Find(block, "block_procname");
    const std::string procName = procNameAttribute ? Text(*procNameAttribute) : std::string();
    const xml_tools::Attribute* displayNameAttribute = Find(block, "display_name");

    for (int32_t i = 0; i < nbBlock; ++i)
    {
        const std::string n = std::to_string(static_cast<int64_t>(i) + 1);
        const std::string indexText = nbBlock == 1 ? std::string() : std::to_string(firstBlock + i);

        std::string instance;
        if (const xml_tools::Attribute* a = block.first_attribute(("block" + n + "_name").c_str()))
            instance = Text(*a);
        else if (nameList)
            instance = nameList->mTexts[static_cast<size_t>(i)];
        else
            instance = name + indexText;
        const std::string fullName = outer.mNamePrefix.empty()
                                         ? instance
                                         : Join(outer.mNamePrefix, "_", outer.mSeparator) + instance;

        std::string display;
        if (const xml_tools::Attribute* a = block.first_attribute(("block" + n + "_displayname").c_str()))
            display = ContentLoader::ResolveBlockIndices(Text(*a), fullName, 0);
        else if (displayNameList)
            display = displayNameList->mTexts[static_cast<size_t>(i)];
        else if (displayNameAttribute)
        {
            const std::string resolved = ContentLoader::ResolveBlockIndices(Text(*displayNameAttribute), fullName, 0);
            display = resolved.empty() ? std::string() : resolved + indexText;
        }
        else
            display = instance;
        const std::string label = display.empty() ? instance : display;

        BlockContext context;
        context.mNamePrefix = fullName;
        context.mDisplayNamePrefix = display.empty() ? outer.mDisplayNamePrefix
                                                     : Join(outer.mDisplayNamePrefix, " ", outer.mSeparator) + display;
        context.mProcessorNamePrefix = Join(outer.mProcessorNamePrefix, "_", outer.mSeparator) +
                                       (procName.empty() ? std::string() : procName + indexText);
        context.mSeparator = separator;
        context.mNoPrefix = noPrefix;

        std::string parentGroup = outer.mParentGroupDefault;
        std::string group = outer.mGroupDefault;
        const std::string resolvedGroup = groupName ? ContentLoader::ResolveBlockIndices(Text(*groupName), fullName, 0)
                                                    : std::string();
        if (parentGroupName)
        {
            parentGroup = Text(*parentGroupName);
            group = groupName ? resolvedGroup : label;
            if (parentGroup.empty())
            {
                parentGroup = Join(outer.mParentGroupDefault, " ", true) + group;
                group.clear();
            }
        }
        else if (!outer.mParentGroupDefault.empty())
        {
            if (groupName)
                group = resolvedGroup;
            else if (outer.mGroupDefault.empty())
                group = label;
        }
        else
        {
            parentGroup = groupName ? resolvedGroup : label;
        }
        context.mParentGroupDefault = std::move(parentGroup);
        context.mGroupDefault = std::move(group);

        loader.ReadAndInsertParamsTags(block, constants, helper, &context);
    }
}

size_t CountBlock(ContentLoader& loader, const Node& block, Constants& constants)
{
    const xml_tools::Attribute* nameAttribute = Find(block, "name");
    const std::string name = nameAttribute ? Text(*nameAttribute) : std::string();
    BlockDepthScope depth(constants, name);
    const int32_t nbBlock = NbBlock(block, name, constants);
    const size_t inner = loader.CountParams(block, constants);
    // Past the list limit the exact count does not matter; it must not wrap around.
    if (nbBlock != 0 && inner > ContentLoader::kMaxParamsPerList / static_cast<size_t>(nbBlock))
        return ContentLoader::kMaxParamsPerList + 1;
    return inner * static_cast<size_t>(nbBlock);
}

void ReadXmlFileParameters(ContentLoader& loader, const Node& element, Constants& constants, Helper& helper,
                           const BlockContext* block)
{
    std::filesystem::path path;
    const xml_tools::XmlDocument& included = ContentLoader::IncludeXmlFile(element, constants, path);
    ContentLoader::IncludedFileScope scope(constants, path);
    ContentLoader::ReadItemLists(*included.mRoot, constants, false);
    ContentLoader::ReadMappingTables(*included.mRoot, constants);
    loader.ReadAndInsertParamsTags(*included.mRoot, constants, helper, block);
}

size_t CountXmlFileParameters(ContentLoader& loader, const Node& element, Constants& constants)
{
    std::filesystem::path path;
    const xml_tools::XmlDocument& included = ContentLoader::IncludeXmlFile(element, constants, path);
    ContentLoader::IncludedFileScope scope(constants, path);
    // An unsupported constant only ends this file's constants.
    ContentLoader::ParseConstants(*included.mRoot, constants);
    return loader.CountParams(*included.mRoot, constants);
}
} // namespace

const ItemList& ContentLoader::GetBlockItemList(const Constants& constants, const std::string& blockName,
                                                int32_t nbBlock, const std::string& listName)
{
    const auto found = constants.mItemLists.find(listName);
    if (found == constants.mItemLists.end() || !found->second)
        THROW_CEXCEPTION("can't find item_list " + listName + " for block " + blockName);
    const ItemList& list = *found->second;
    if (list.Size() != static_cast<size_t>(nbBlock))
        THROW_CEXCEPTION("item_list " + listName + " has " + std::to_string(list.Size()) + " values but block " +
                         blockName + " expects " + std::to_string(nbBlock));
    return list;
}

void ContentLoader::InstallBlockElementReaders(ElementReaders& readers)
{
    readers.readBlock = &ReadBlock;
    readers.countBlock = &CountBlock;
    readers.readXmlFileParameters = &ReadXmlFileParameters;
    readers.countXmlFileParameters = &CountXmlFileParameters;
}
} // namespace WrapperLib
