// The title lookup over a GUI description and its includes.

#include "jucevelmoralib/src/Utils/GuiNodeLookup.h"

#include "basictools/CException.h"

#include <filesystem>

namespace XMLUtils
{
namespace
{
using Node = rapidxml::xml_node<char>;

// Bundles the unchanging arguments of one search. The members are references, so it must not
// outlive the FindGuiNode call that builds it.
struct Search
{
    const std::string& folder;
    const std::string& name;
    const std::string& section;
    std::vector<std::unique_ptr<xml_tools::XmlDocument>>& documents;
    const JuceVelmoraLib::BasicShared& context;
};

bool IsInclude(std::string_view tag)
{
    return tag == "predef-xml-file" || tag == "xmlfile_component";
}

// Declared early because SearchFile and SearchChildren call each other.
GuiNode SearchFile(Search& search, const std::string& fileName, int depth);

std::string AttributeText(const Node& element, const char* name)
{
    const auto* attribute = element.first_attribute(name);
    return attribute != nullptr ? std::string(xml_tools::ValueOf(*attribute)) : std::string();
}

// Walks depth first in document order and returns at the first match, so an included file is
// searched at the place of its include element.
GuiNode SearchChildren(Search& search, const Node& parent, const std::string& fileName, int depth)
{
    for (const Node* child = parent.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (IsInclude(xml_tools::NameOf(*child)))
        {
            const std::string included = search.context.SubstituteConstants(AttributeText(*child, "filename"));
            if (!included.empty())
            {
                // Just includes raise the depth; nested elements below pass it on unchanged.
                GuiNode found = SearchFile(search, included, depth + 1);
                if (found.mNode != nullptr)
                    return found;
            }
            // An include element is not matched by its own title, nor are its children searched.
            continue;
        }
        std::string title = search.context.SubstituteConstants(AttributeText(*child, "title"));
        // "Volume:knob" becomes "Volume", and a title without a colon stays whole. A searched name
        // containing a colon therefore cannot match.
        title = title.substr(0, title.find(':'));
        if (!title.empty() && title == search.name)
        {
            GuiNode found;
            found.mNode = child;
            found.mFileName = fileName;
            found.mConstants = search.context.mStringConstants;
            return found;
        }
        GuiNode nested = SearchChildren(search, *child, fileName, depth);
        if (nested.mNode != nullptr)
            return nested;
    }
    return {};
}

GuiNode SearchFile(Search& search, const std::string& fileName, int depth)
{
    // The first file has depth 0, so depth 16 still loads and 17 throws. This also ends files that
    // include each other in a circle.
    if (depth > kMaxGuiIncludeDepth)
        THROW_CEXCEPTION("GUI description includes nested too deeply at " + fileName);
    std::unique_ptr<xml_tools::XmlDocument> document;
    // Names are appended to the same folder at every depth, not to the folder of the including
    // file.
    if (!xml_tools::LoadXmlFromFile(std::filesystem::path(search.folder + fileName), document) || document == nullptr ||
        document->mRoot == nullptr)
        return {};
    const Node* root = document->mRoot;
    // Stored before searching, since a found node points into the document. Moving the pointer
    // leaves the document in place, so root stays valid.
    search.documents.push_back(std::move(document));
    // An included file must have the same section directly under its root, or it contributes
    // nothing.
    const Node* section = root->first_node(search.section.c_str());
    if (section == nullptr)
        return {};
    return SearchChildren(search, *section, fileName, depth);
}
} // namespace

GuiNode FindGuiNode(const std::string& folder, const std::string& fileName, const std::string& name,
                    const std::string& section, std::vector<std::unique_ptr<xml_tools::XmlDocument>>& documents,
                    const JuceVelmoraLib::BasicShared& context)
{
    // Returns before any file is parsed.
    if (name.empty())
        return {};
    Search search {folder, name, section, documents, context};
    return SearchFile(search, fileName, 0);
}
} // namespace XMLUtils
