/*
 * Fills the context's map from style name to XML element out of the GUI description, and takes
 * styles out of it again. The build walks the children of a styles element and calls itself for
 * loops, conditions and arrays; inheritance is resolved at the moment a style is added, so a
 * parent has to be registered before its heirs. The map holds bare node pointers: nodes made here
 * live in documents kept by the builder, the others in the tree passed in, and both must outlive
 * their map entries. Errors leave as exceptions.
 */
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using Node = UIBuilder::Node;
using XmlDoc = rapidxml::xml_document<char>;
using xml_tools::NameOf;
using xml_tools::ValueOf;

// rapidxml nodes store pointers to their texts, not copies, so a text must live as long as the
// document that uses it.
char* Keep(XmlDoc& document, std::string_view text)
{
    return UIBuilderUtils::AllocateText(document, text);
}

rapidxml::xml_attribute<char>* CopyAttribute(XmlDoc& document, const rapidxml::xml_attribute<char>& source)
{
    // rapidxml measures a text itself when given size 0, so an empty value relies on the kept text
    // ending in a zero.
    return document.allocate_attribute(Keep(document, NameOf(source)), Keep(document, ValueOf(source)),
                                       source.name_size(), source.value_size());
}

// A copy of the element and its descendant elements, its texts held by the document.
Node* DeepCopy(XmlDoc& document, const Node* source)
{
    // The node gets no value and text children are skipped, so what is copied is elements and
    // attributes. The copy has no parent until the caller appends it.
    Node* copy = document.allocate_node(rapidxml::node_element, Keep(document, NameOf(*source)), nullptr,
                                        source->name_size());
    for (const auto* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        copy->append_attribute(CopyAttribute(document, *attribute));
    for (const Node* child = source->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            copy->append_node(DeepCopy(document, child));
    return copy;
}

// Constants are substituted before callers look for the colon, so a constant may supply the
// style's name, its parent or both. A missing title throws.
std::string StyleTitle(const Node* node, const SShared& context)
{
    return context.BasicShared::SubstituteConstants(XMLUtils::GetRequiredAttribute("title", node, nullptr, ""));
}

[[noreturn]] void ThrowUnknownChild(std::string_view name)
{
    THROW_CEXCEPTION("predefined-styles    - Node not existing    " + std::string(name));
}
} // namespace

// Reads just the children of the node, whatever its own name, which is why copies of loop bodies
// and bodies of conditions can be passed back in. A null node is an empty set of styles.
bool UIBuilder::BuildPredefinedStylesNode(const Node* node)
{
    if (node == nullptr)
        return true;
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view name = NameOf(*child);
        if (name == "predef-xml-file")
            BuildPredefXmlFileNode(child);
        else if (name == "predefined-style")
            AddPredefinedStyle(child);
        else if (name == "array")
            BuildPredefinedStylesArray(child);
        else if (name == "for")
        {
            std::vector<XMLUtils::ForLoopVariable> variables = XMLUtils::ExpandForNode(child, mContext);
            XMLUtils::RunForLoop(variables, mContext, true, [&] {
                // Each pass needs its own copy with the loop's values written in, since the map
                // keeps pointers to the nodes and the loop variables change with the next pass.
                auto& document = *mClonedElements.emplace_back(std::make_unique<XmlDoc>());
                const Node* copy = CopyNodeWithConstants(document, std::string(name), &document, child, mContext,
                                                         mContext.mDollarSyntax);
                BuildPredefinedStylesNode(copy);
            });
        }
        else if (name == "if")
        {
            const int value = UIBuilderUtils::EvaluateCondition(child, mContext, true);
            // With the positive_or_negative attribute a value of 3 builds the body; without it 3
            // throws and 1 is needed. 0 skips the body in both cases.
            const bool signOnly = XMLUtils::FindAttribute("positive_or_negative", child, nullptr) != nullptr;
            if (signOnly && value > 0)
                BuildPredefinedStylesNode(child);
            else if (value == 1)
                BuildPredefinedStylesNode(child);
            else if (value != 0)
                THROW_CEXCEPTION("<if>: constant must evaluate to 0 or 1.");
        }
        else
            ThrowUnknownChild(name);
    }
    return true;
}

// A title such as big:button registers big as a merged copy of button and its own content. Parents
// are stored already merged, so one lookup covers a whole chain. The split is at the first colon,
// and registered names hold none, so a:b:c looks for b:c and throws.
void UIBuilder::AddPredefinedStyle(const Node* node)
{
    const std::string title = StyleTitle(node, mContext);
    const size_t colon = title.find(':');
    std::string name = title;
    const Node* style = node;
    if (colon != std::string::npos)
    {
        name = title.substr(0, colon);
        const std::string parentName = title.substr(colon + 1);
        const auto parent = mContext.mPredefinedStyles.find(parentName);
        if (parent == mContext.mPredefinedStyles.end())
            THROW_CEXCEPTION("Style    " + parentName + " not found in predefined styles so " + name +
                             " can't inherits from");
        XmlDoc& document = *mMergedStyleDocuments.emplace_back(std::make_unique<XmlDoc>());
        Node* merged = DeepCopy(document, parent->second);
        document.append_node(merged);
        for (const auto* attribute = node->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            // The style's own value replaces the parent's: w="10" h="5" in the parent and w="20"
            // here give w="20" h="5". Without the removal the element would carry w twice.
            if (auto* same = merged->first_attribute(attribute->name(), attribute->name_size()))
                merged->remove_attribute(same);
            merged->prepend_attribute(CopyAttribute(document, *attribute));
        }
        // Child elements are added after the parent's, not matched against them, so both sets
        // remain.
        for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
            if (child->type() == rapidxml::node_element)
                merged->append_node(DeepCopy(document, child));
        // The title copied from the style still names the parent; the merged element keeps none.
        while (auto* titleAttribute = merged->first_attribute("title"))
            merged->remove_attribute(titleAttribute);
        style = merged;
    }
    // emplace would silently keep the earlier style under a repeated name, so duplicates are
    // refused first.
    if (mContext.mPredefinedStyles.count(name) != 0)
        THROW_CEXCEPTION("Style    " + name + " already found    in predefined styles");
    mContext.mPredefinedStyles.emplace(name, style);
}

void UIBuilder::BuildPredefinedStylesArray(const Node* node)
{
    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(node, mContext))
    {
        // Constants are resolved for the entry before its styles are copied, because the copy is
        // made against the context.
        XMLUtils::ResolveStringConstants(entry, mContext.mStringConstants, mContext.mDollarSyntax);
        const Node* styles = entry.mElement->first_node("predefined-styles");
        if (styles == nullptr)
            THROW_CEXCEPTION("Node (predefined-styles) required not defined ");
        auto& document = *mClonedElements.emplace_back(std::make_unique<XmlDoc>());
        BuildPredefinedStylesNode(
            CopyNodeWithConstants(document, "predefined-styles", &document, styles, mContext, mContext.mDollarSyntax));
    }
}

void UIBuilder::RemovePredefinedStyle(const Node* node)
{
    const std::string title = StyleTitle(node, mContext);
    // For big:button this erases big and leaves button alone. Heirs of an erased style stay
    // intact, as they hold deep copies. Constants in the title must have the values they had when
    // the style was added, or the name is not found and nothing is erased.
    mContext.mPredefinedStyles.erase(title.substr(0, title.find(':')));
}

void UIBuilder::RemovePredefinedStyles(const Node* stylesElement)
{
    UIBuilderUtils::BuildArrayNode(
        stylesElement, mContext,
        [this](const Node* child) {
            const std::string_view name = NameOf(*child);
            if (name == "predefined-style")
                RemovePredefinedStyle(child);
            else if (name != "predef-xml-file")
                ThrowUnknownChild(name);
        },
        0);
}
} // namespace JuceVelmoraLib::DeclarativeUI
