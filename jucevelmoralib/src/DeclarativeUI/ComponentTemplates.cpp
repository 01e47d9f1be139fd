/*
 * Reads template declarations and turns the text arguments of an instance into constants of the
 * shared build context. A definition holds the typed attributes, the instance state collects the
 * texts given for them, and binding evaluates those texts in the order of declaration. Values that
 * binding hides are kept in the same state, so binding and unbinding must be given the same state
 * and the same attribute list. Between the two calls the body can use the arguments like other
 * constants.
 */
#include "jucevelmoralib/src/DeclarativeUI/ComponentTemplates.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<char>;
using xml_tools::NameOf;
using xml_tools::ValueOf;

TemplateAttributeType ReadType(const std::string& type)
{
    if (type == "double")
        return TemplateAttributeType::Double;
    if (type == "string")
        return TemplateAttributeType::String;
    if (type == "color")
        return TemplateAttributeType::Colour;
    if (type == "index")
        return TemplateAttributeType::Index;
    THROW_CEXCEPTION("<attribute>: type " + type + " is not supported. Supported types: 'double', 'string', 'color'");
}

// The key a string binding is stored under.
std::string StringKey(const std::string& name, const SShared& context)
{
    // For an attribute "width" the key is "width" with the dollar syntax and "${width}" without
    // it. Number and colour constants use the bare name in both cases. Erasing computes the key
    // again, so the syntax flag must be the same at binding and unbinding.
    return context.mDollarSyntax ? name : "${" + name + "}";
}

// Stores the value under the key; an existing key is an error at the top level and is shadowed inside a
// template body.
template <class Map, class Value>
void Define(Map& store, const std::string& key, Value value, NamedValue::Kind kind, TemplateInstanceState& state,
            const SShared& context)
{
    const auto found = store.find(key);
    if (found == store.end())
    {
        store.emplace(key, std::move(value));
        return;
    }
    // Outside a template body a second definition of the same name is taken for a mistake in the
    // declaration, not for nesting.
    if (!context.mInsideTemplate)
        THROW_CEXCEPTION("template:: attribute " + key +
                         " is already defined in the map, probably declared twice in the definition node");
    // The old value must be saved before it is overwritten below, since this record is what
    // UnbindTemplateAttributes restores from. It keeps the final store key, not the attribute's
    // name.
    NamedValue shadowed;
    shadowed.mName = key;
    shadowed.mKind = kind;
    // Value is deduced from a by-value parameter and so has no const or reference, which lets
    // these tests match exactly; whatever is neither double nor string is stored as a colour.
    if constexpr (std::is_same_v<Value, double>)
        shadowed.mNumber = found->second;
    else if constexpr (std::is_same_v<Value, std::string>)
        shadowed.mText = found->second;
    else
        shadowed.mColour = found->second;
    state.mShadowed.push_back(std::move(shadowed));
    found->second = std::move(value);
}
} // namespace

ComponentTemplateDefinition::ComponentTemplateDefinition(const Node* templateNode, SShared& context,
                                                         const Node* containerNode)
    : mBodyNode(templateNode), mContainerNode(containerNode)
{
    for (const Node* child = templateNode->first_node("attribute"); child != nullptr;
         child = child->next_sibling("attribute"))
    {
        TemplateAttribute attribute;
        attribute.mType = ReadType(XMLUtils::GetRequiredStringAttribute(context, "type", child, nullptr, ""));
        attribute.mName = XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr, "");
        // CollectTemplateInstanceAttributes skips this name, so an attribute called that could not
        // receive an argument from an instance.
        if (attribute.mName == "predefined-style")
            THROW_CEXCEPTION("Template: attribute name '" + attribute.mName + "' is not allowed.");
        // Constants are applied with the values they have when the template is declared, not when
        // it is instantiated.
        if (const auto* defaultValue = XMLUtils::FindAttribute("default", child, nullptr))
            attribute.mDefault = context.BasicShared::SubstituteConstants(std::string(ValueOf(*defaultValue)));
        mAttributes.push_back(std::move(attribute));
    }
}

// The body and the attribute declarations come from the base; only default texts can change here.
// The container is the derived template's own.
ComponentTemplateDefinition::ComponentTemplateDefinition(const ComponentTemplateDefinition& base,
                                                         const Node* templateNode, SShared& context,
                                                         const Node* containerNode)
    : mBodyNode(base.mBodyNode), mAttributes(base.mAttributes), mContainerNode(containerNode)
{
    const auto overrideDefaults = [this](const Node* element) {
        for (const auto* xmlAttribute = element->first_attribute(); xmlAttribute != nullptr;
             xmlAttribute = xmlAttribute->next_attribute())
        {
            const std::string_view name = NameOf(*xmlAttribute);
            // These describe the derived template itself and are not defaults for its arguments.
            if (name == "id" || name == "predefined-style" || name == "title")
                continue;
            bool declared = false;
            for (TemplateAttribute& attribute : mAttributes)
                if (attribute.mName == name)
                {
                    // Stored as written, without the substitution the other constructor does.
                    attribute.mDefault = std::string(ValueOf(*xmlAttribute));
                    declared = true;
                }
            // A name the base does not declare is reported and has no further effect.
            if (!declared)
                CLOG("gui", LogLevel::Warning, "Inherited template defines an attribute \"", name,
                     "\" but this attribute is not defined in the base template.");
        }
    };
    // The style comes first, so an attribute written on the element itself replaces the style's
    // value for it.
    if (const Node* style = context.GetPredefinedStyleNode(templateNode))
        overrideDefaults(style);
    overrideDefaults(templateNode);
    for (const Node* child = templateNode->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            THROW_CEXCEPTION(
                "Template: defining extra XML nodes is not supported when inheriting from a base template.");
}

void CollectTemplateInstanceAttributes(TemplateInstanceState& state, const Node* element)
{
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        // Tested before the names are skipped, so an empty "id" throws too.
        if (attribute->value_size() == 0)
            THROW_CEXCEPTION("template:: attribute has no value");
        const std::string_view name = NameOf(*attribute);
        if (name == "id" || name == "predefined-style")
            continue;
        // A repeated name overwrites the earlier text. When several elements are collected into
        // one state, the last one collected wins.
        state.mArguments[std::string(name)] = std::string(ValueOf(*attribute));
    }
}

void BindTemplateAttributes(TemplateInstanceState& state, SShared& context,
                            const std::vector<TemplateAttribute>& attributes)
{
    // Each constant is defined before the next attribute is evaluated, so later texts can use
    // earlier arguments: with "width" bound to 10, a following double given as "width*2" becomes
    // 20. Arguments that match no declared attribute are not looked at.
    for (const TemplateAttribute& attribute : attributes)
    {
        std::string text;
        if (const auto given = state.mArguments.find(attribute.mName); given != state.mArguments.end())
            text = given->second;
        else if (attribute.mType == TemplateAttributeType::String || !attribute.mDefault.empty())
            text = attribute.mDefault;
        else
            THROW_CEXCEPTION("template:: attribute " + attribute.mName + " must be defined or have a default value");

        switch (attribute.mType)
        {
        case TemplateAttributeType::Double:
        {
            // Substitution runs first, so a constant's text can supply part of the expression.
            const double value = ArithmeticExpression::Evaluate(context.BasicShared::SubstituteConstants(text),
                                                                context.mDoubleConstants);
            Define(context.mDoubleConstants, attribute.mName, value, NamedValue::Number, state, context);
            break;
        }
        case TemplateAttributeType::String:
            Define(context.mStringConstants, StringKey(attribute.mName, context),
                   context.BasicShared::SubstituteConstants(text), NamedValue::String, state, context);
            break;
        case TemplateAttributeType::Colour:
            Define(context.mColourConstants, attribute.mName, context.ParseColour(text), NamedValue::Colour, state,
                   context);
            break;
        case TemplateAttributeType::Index:
        {
            // Converted to int before storing, so the number and the text agree: 3 is kept as 3.0
            // and as "3".
            const int index = XMLUtils::ConvertEvaluatedValue<int>(
                ArithmeticExpression::Evaluate(text, context.mDoubleConstants));
            Define(context.mDoubleConstants, attribute.mName, static_cast<double>(index), NamedValue::Number, state,
                   context);
            // The two stores are handled separately, so one index attribute can add two records to
            // mShadowed.
            Define(context.mStringConstants, StringKey(attribute.mName, context), std::to_string(index),
                   NamedValue::String, state, context);
            break;
        }
        }
    }
}

void RemoveTemplateStringConstant(const TemplateAttribute& attribute, SShared& context)
{
    context.mStringConstants.erase(StringKey(attribute.mName, context));
}

void UnbindTemplateAttributes(TemplateInstanceState& state, SShared& context,
                              const std::vector<TemplateAttribute>& attributes)
{
    // All bindings are erased before anything is restored. In the other order the erase would
    // remove the outer values just put back.
    for (const TemplateAttribute& attribute : attributes)
    {
        switch (attribute.mType)
        {
        case TemplateAttributeType::Double: context.mDoubleConstants.erase(attribute.mName); break;
        case TemplateAttributeType::String: RemoveTemplateStringConstant(attribute, context); break;
        case TemplateAttributeType::Colour: context.mColourConstants.erase(attribute.mName); break;
        case TemplateAttributeType::Index:
            context.mDoubleConstants.erase(attribute.mName);
            RemoveTemplateStringConstant(attribute, context);
            break;
        }
    }
    for (const NamedValue& value : state.mShadowed)
    {
        switch (value.mKind)
        {
        case NamedValue::Number: context.mDoubleConstants[value.mName] = value.mNumber; break;
        // mName is already the complete store key, so it must not go through StringKey again.
        case NamedValue::String: context.mStringConstants[value.mName] = value.mText; break;
        case NamedValue::Colour: context.mColourConstants[value.mName] = value.mColour; break;
        }
    }
}
} // namespace JuceVelmoraLib::DeclarativeUI
