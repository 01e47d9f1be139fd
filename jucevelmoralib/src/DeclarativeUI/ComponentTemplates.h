#pragma once

// Component templates: named fragments of the GUI description with typed arguments, instantiated by an
// element named "template:" + id. The definitions point into documents the builder keeps loaded while it
// builds (Builder/UIBuilder.h reads them); instantiation binds the arguments as constants of the build context and restores them after.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;

enum class TemplateAttributeType
{
    Double = 0,
    String = 1,
    Colour = 2,
    Index = 3,
};

struct TemplateAttribute
{
    std::string mName;
    // The "default" text with constants applied; empty when absent.
    std::string mDefault;
    TemplateAttributeType mType = TemplateAttributeType::String;
};

struct ComponentTemplateDefinition
{
    using Node = rapidxml::xml_node<char>;

    // Reads the "attribute" children of a "template" element.
    ComponentTemplateDefinition(const Node* templateNode, SShared& context, const Node* containerNode);
    // A template that only changes the defaults of its base; child elements throw.
    ComponentTemplateDefinition(const ComponentTemplateDefinition& base, const Node* templateNode, SShared& context,
                                const Node* containerNode);

    // The element whose children are the template's content.
    const Node* mBodyNode = nullptr;
    std::vector<TemplateAttribute> mAttributes;
    const Node* mContainerNode = nullptr;
};

// A constant that a nested instantiation shadowed, to put back afterwards.
struct NamedValue
{
    enum Kind
    {
        Number = 1,
        String = 2,
        Colour = 3,
    };
    std::string mName;
    Kind mKind = Number;
    double mNumber = 0.0;
    std::string mText;
    std::uint32_t mColour = 0;
};

struct TemplateInstanceState
{
    std::unordered_map<std::string, std::string> mArguments;
    std::vector<NamedValue> mShadowed;
};

// Adds the element's attributes, except "id" and "predefined-style", to the instance's arguments.
void CollectTemplateInstanceAttributes(TemplateInstanceState& state, const rapidxml::xml_node<char>* element);

// Defines every declared attribute as a constant of its type, from the instance's text or the default.
void BindTemplateAttributes(TemplateInstanceState& state, SShared& context,
                            const std::vector<TemplateAttribute>& attributes);

// Erases the string constant binding made for the attribute ("${name}" without the dollar syntax).
void RemoveTemplateStringConstant(const TemplateAttribute& attribute, SShared& context);

// Removes what binding defined and puts the shadowed constants back.
void UnbindTemplateAttributes(TemplateInstanceState& state, SShared& context,
                              const std::vector<TemplateAttribute>& attributes);
} // namespace JuceVelmoraLib::DeclarativeUI
