/*
 * Walks the children of a "constants" element in document order and adds each one to the shared
 * context. A number is evaluated as an expression, a string is taken as written, and an included
 * file is parsed by a recursive call into the same context. Order therefore matters: an expression
 * can use constants added before it, also those from an earlier include. Nothing is rolled back,
 * so constants read before an error or an unsupported element stay in the context.
 */
#include "wrapperlib/src/Params/ActionFileConstants.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace WrapperLib
{
namespace
{
// Refuses an empty name and one starting with a minus or a digit; later characters are not
// checked, so "gain2" passes and "2gain" does not.
bool IsValidConstantName(const std::string& name)
{
    return !name.empty() && name[0] != '-' && !(name[0] >= '0' && name[0] <= '9');
}
} // namespace

bool ActionFileParsingHelper::ParseActionConstants(const xml_tools::Node& element, JuceVelmoraLib::BasicShared& shared,
                                                   const std::string& baseFolder)
{
    return ParseActionConstants(element, shared, baseFolder, 0);
}

bool ActionFileParsingHelper::ParseActionConstants(const xml_tools::Node& element, JuceVelmoraLib::BasicShared& shared,
                                                   const std::string& baseFolder, int depth)
{
    // Having no constants is no error: the file simply adds none.
    const xml_tools::Node* constants = element.first_node("constants");
    if (constants == nullptr)
        return true;
    for (const xml_tools::Node* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = xml_tools::NameOf(*child);
        if (tag == "xmlfile")
        {
            const std::string fileName = xml_tools::GetRequiredAttribute(child, "filename");
            const std::string path = (std::filesystem::path(baseFolder) / fileName).string();
            // The top-level file has depth 0, so an include is still followed at depth 31 and
            // refused at 32. This also ends files that include each other in a circle.
            if (depth >= kMaxIncludeDepth)
                THROW_CEXCEPTION("xml include depth exceeded: " + path);
            // With the error code the test does not throw a filesystem exception; a failed lookup
            // ends in the CException below.
            std::error_code error;
            if (!std::filesystem::exists(path, error))
                THROW_CEXCEPTION("Could not find file " + path);
            std::string text = xml_tools::ReadWholeFile(path);
            if (text.empty())
                THROW_CEXCEPTION("Failed to read file " + path);
            const auto included = std::make_unique<xml_tools::XmlDocument>(std::move(text), false, path);
            if (included->mRoot == nullptr || included->mRoot->type() != rapidxml::node_element)
                THROW_CEXCEPTION("File " + path + " has no root node.");
            // An unsupported element ends the included file's constants only; this file goes on.
            ParseActionConstants(*included->mRoot, shared, baseFolder, depth + 1);
            continue;
        }
        // The name is read before the tag is judged, so an unsupported element with a bad name
        // throws instead of returning false.
        const std::string name = xml_tools::GetRequiredAttribute(child, "name");
        if (!IsValidConstantName(name))
            THROW_CEXCEPTION("Constants can't begin with a '-' or a number: " + name);
        const xml_tools::Attribute* ignore = child->first_attribute("ignore-if-exists");
        const bool skipExisting = ignore != nullptr && xml_tools::ValueOf(*ignore) == "1";
        if (tag == "double")
        {
            const std::string value = xml_tools::GetRequiredAttribute(child, "value");
            shared.AddDoubleConstant(name, ArithmeticExpression::Evaluate(value, shared.mDoubleConstants),
                                     skipExisting);
        }
        else if (tag == "string")
        {
            shared.AddStringConstant(name, xml_tools::GetRequiredAttribute(child, "value"), skipExisting);
        }
        else
        {
            CLOG_AT("gui", LogLevel::Error, "[XML] Constants Node not supported in param xml: ", tag,
                    " title = ", name);
            return false;
        }
    }
    return true;
}
} // namespace WrapperLib
