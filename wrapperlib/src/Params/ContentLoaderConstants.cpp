#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ContentLoader.h"

#include <cmath>

namespace WrapperLib
{
using xml_tools::Node;

namespace
{
constexpr std::string_view kReservedCharacters = " ()*/\\%+-<>=!&|";

bool IgnoreIfExists(const Node& element)
{
    const xml_tools::Attribute* a = element.first_attribute("ignore-if-exists");
    return a && xml_tools::ValueOf(*a) == "1";
}

void ReadDoubleConstant(const Node& element, const std::string& name, ContentLoader::Constants& constants)
{
    auto& table = constants.mNumericConstants;
    if (table.count(name) != 0 && IgnoreIfExists(element))
        return;
    const std::string text = xml_tools::GetRequiredAttribute(&element, "value");
    const double value = ArithmeticExpression::Evaluate(text, table);
    if (ArithmeticExpression::ReadName(name).mLength < name.size())
        THROW_CEXCEPTION("Invalid arithmetic constant name \"" + name + "\": contains reserved characters (" +
                         std::string(kReservedCharacters) + ")");
    if (!table.emplace(name, value).second)
        THROW_CEXCEPTION("Arithmetic constant \"" + name + "\" already exists !");
}

void ReadStringConstant(const Node& element, const std::string& name, ContentLoader::Constants& constants)
{
    auto& table = constants.mStringConstants;
    if (table.count(name) != 0 && IgnoreIfExists(element))
        return;
    const std::string text = xml_tools::GetRequiredAttribute(&element, "value");
    std::string resolved = stlutils::ResolveConstant(text, table);
    for (const auto& [existing, value] : table)
    {
        if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
            THROW_CEXCEPTION("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                             existing + " ");
    }
    table.emplace(name, std::move(resolved));
}
} // namespace

bool ContentLoader::ParseConstants(const Node& element, Constants& constants)
{
    const Node* constantsNode = element.first_node("constants");
    if (!constantsNode)
        return true;
    for (const Node* child = constantsNode->first_node(); child; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = xml_tools::NameOf(*child);
        if (kind == "xmlfile")
        {
            std::filesystem::path includedPath;
            const xml_tools::XmlDocument& included = IncludeXmlFile(*child, constants, includedPath);
            IncludedFileScope scope(constants, includedPath);
            // An unsupported element only ends the included file's constants.
            ParseConstants(*included.mRoot, constants);
            continue;
        }
        const std::string name = xml_tools::GetRequiredAttribute(child, "name");
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            THROW_CEXCEPTION("Constants can't begin with a '-' or a number: " + name);
        if (kind == "double")
            ReadDoubleConstant(*child, name, constants);
        else if (kind == "string")
            ReadStringConstant(*child, name, constants);
        else
        {
            CLOG_AT("gui", LogLevel::Error, "[XML] Constants Node not supported in param xml: ", kind,
                    " title = ", name);
            return false;
        }
    }
    return true;
}

bool ContentLoader::EvaluateIfCondition(const Node& ifElement, const Constants& constants)
{
    const xml_tools::Attribute* attribute = ifElement.first_attribute("constant");
    if (!attribute)
        THROW_CEXCEPTION("if: Attribute (constant) required not defined");
    const std::string condition = stlutils::ResolveConstant(std::string(xml_tools::ValueOf(*attribute)),
                                                            constants.mStringConstants);
    const double value = std::trunc(ArithmeticExpression::Evaluate(condition, constants.mNumericConstants));
    if (value == 1.0)
        return true;
    if (value == 0.0)
        return false;
    THROW_CEXCEPTION("<if>: constant must evaluate to 0 or 1.");
}
} // namespace WrapperLib
