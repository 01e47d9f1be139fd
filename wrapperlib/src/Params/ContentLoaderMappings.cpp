// Knob mappings of parameters and the description's mapping tables.
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/KnobMappingByName.h"
#include "basictools/PotardMappingTable.h"
#include "basictools/StringConstants.h"
#include "basictools/Versions.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParseBoolWithConstants.h"

#include <cstdlib>
#include <cstring>

namespace WrapperLib
{
using xml_tools::Attribute;
using xml_tools::Node;

namespace
{
// Copies the text into a string of its own, so that c_str() hands std::atoi a terminated buffer.
std::string Value(const Attribute& attribute)
{
    return std::string(xml_tools::ValueOf(attribute));
}

// Gives "cutoff: " for a parameter named cutoff, and nothing for an empty name, so that messages
// do not start with a stray colon.
std::string Context(const std::string& paramName)
{
    return paramName.empty() ? std::string() : paramName + ": ";
}

// Being noreturn, it lets callers test a pointer, call it and then dereference that pointer
// without an else branch.
[[noreturn]] void ThrowRequired(const std::string& paramName, const char* attribute)
{
    THROW_CEXCEPTION(Context(paramName) + "Attribute (" + attribute + ") required not defined");
}

// The type is tested first because first_node() and next_sibling() can also yield nodes that are
// not elements, such as text.
bool IsElementNamed(const Node* node, std::string_view name)
{
    return node->type() == rapidxml::node_element && xml_tools::NameOf(*node) == name;
}

// Precision, fine-tune precision and inverted flag, shared by named and table mappings.
void ApplyDisplayAttributes(MappingTools::PotardMapper& mapper, const ContentLoader::MappingAttributes& attributes)
{
    // The fine-tune attribute counts only beside mapping-precision; the flipped attribute below is
    // independent of both.
    if (attributes.mPrecision)
    {
        const int precision = std::atoi(Value(*attributes.mPrecision).c_str());
        int fineTune = precision;
        if (attributes.mPrecisionFineTune)
        {
            fineTune = std::atoi(Value(*attributes.mPrecisionFineTune).c_str());
            // A fine-tune value of -1 means "same as the precision". Precision 2 with fine-tune 4
            // gives 2 to 4 decimals; with -1, or without the attribute, it gives 2 to 2.
            if (fineTune == -1)
                fineTune = precision;
        }
        mapper.SetMinDecimals(precision);
        mapper.SetMaxDecimals(fineTune);
    }
    if (attributes.mFlipped)
        mapper.SetReversed(xml_tools::AttributeToBool(attributes.mFlipped, attributes.mElementName));
}

std::vector<float> ParseTableValues(const std::string& tableName, const std::string& text)
{
    // Turns a text such as "0.0f, 0.5f, 1" into the points 0, 0.5 and 1. The letter f, commas,
    // blanks and tabs are skipped one by one, so float suffixes and doubled commas add no point,
    // and an empty text gives an empty vector.
    std::vector<float> points;
    const char* p = text.c_str();
    while (*p)
    {
        if (*p == 'f' || *p == ',' || *p == ' ' || *p == '\t')
        {
            ++p;
            continue;
        }
        char* end = nullptr;
        const float value = JuceVelmoraLib::ReadLeadingFloat(p, &end);
        // An end pointer that has not moved means no number starts here. The loop has to be left
        // by the break or the throw, since p would not advance.
        if (end == p)
        {
            // Trailing line breaks of a multi-line table are no piece.
            if (std::strspn(p, " \t\r\n\v\f") == std::strlen(p))
                break;
            THROW_CEXCEPTION("mapping-table '" + tableName + "': Can't convert value to float: " + std::string(p));
        }
        points.push_back(value);
        p = end;
    }
    return points;
}
} // namespace

void ContentLoader::ReadMappingTables(const Node& root, Constants& constants)
{
    // Looks at the direct children of root only. Both attributes are required on each
    // mapping-table element.
    for (const Node* child = root.first_node(); child; child = child->next_sibling())
    {
        if (!IsElementNamed(child, "mapping-table"))
            continue;
        const std::string name = xml_tools::GetRequiredAttribute(child, "name");
        const std::string values = xml_tools::GetRequiredAttribute(child, "values");
        std::vector<float> points = ParseTableValues(name, values);
        // The test comes after the parsing, so a malformed table is reported even when there is no
        // descriptor set to store it in.
        if (!constants.mDescriptor)
            continue;
        // Ownership moves to the descriptor set. MakeMappingFromAttributes later finds the table
        // there by name, so the tables have to be read before the parameters that refer to them.
        auto table = std::make_unique<MappingTools::TablePotardMapping>(std::move(points));
        constants.mDescriptor->AddCustomMapping(name, std::move(table));
    }
}

std::optional<MappingTools::PotardMapper>
ContentLoader::ReadMappingAttributes(const Node& element, const std::string& paramName, Constants& constants)
{
    // Gathers the mapping attributes of any element, here the <mapping> children of a parameter.
    // Other attributes, such as version, are passed over, and if a name occurs twice the last one
    // wins.
    MappingAttributes attributes;
    attributes.mElementName = std::string(xml_tools::NameOf(element));
    for (const Attribute* a = element.first_attribute(); a; a = a->next_attribute())
    {
        const std::string_view name = xml_tools::NameOf(*a);
        if (name == "mapping")
            attributes.mMapping = a;
        else if (name == "mapping-min")
            attributes.mMin = a;
        else if (name == "mapping-max")
            attributes.mMax = a;
        else if (name == "mapping-precision")
            attributes.mPrecision = a;
        else if (name == "mapping-precision-finetune")
            attributes.mPrecisionFineTune = a;
        else if (name == "mapping-flipped")
            attributes.mFlipped = a;
        else if (name == "mapping-table")
            attributes.mTable = a;
    }
    return MakeMappingFromAttributes(attributes, paramName, constants);
}

// Builds a mapper from one of two exclusive forms: a named mapping with a range, or a reference to
// a table. Without either it returns an empty optional, even if a precision or flipped attribute
// is present, and the caller decides whether that is an error.
std::optional<MappingTools::PotardMapper> ContentLoader::MakeMappingFromAttributes(const MappingAttributes& attributes,
                                                                                   const std::string& paramName,
                                                                                   Constants& constants)
{
    if (attributes.mMapping || attributes.mMin || attributes.mMax)
    {
        if (attributes.mTable)
            THROW_CEXCEPTION("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        // A range without a mapping name is enough to ask for a mapping: mapping-min="0" with
        // mapping-max="10" is taken as linear.
        const std::string name = attributes.mMapping ? Value(*attributes.mMapping) : std::string("linear");
        MappingTools::PotardMapper mapper;
        // An owner creates the mapping by name; without one, a mapper with the provisional range 0
        // to 1 is built directly.
        if (constants.mOwner)
            mapper = constants.mOwner->CreateMapping(name, constants);
        else
            mapper = MappingTools::PotardMapper(0.0f, 1.0f, MappingTools::CreatePotardMapping(name));
        // Bounds are required and evaluated only for a mapper that does not map plain values. For
        // one that does, mapping-min and mapping-max are accepted but not read.
        if (!mapper.MapsPlainValues())
        {
            if (!attributes.mMin)
                ThrowRequired(paramName, "mapping-min");
            if (!attributes.mMax)
                ThrowRequired(paramName, "mapping-max");
            // Both bounds are expressions over the numeric constants, so a description can write a
            // named constant or a sum here. The result is narrowed to float.
            const float min = static_cast<float>(
                ArithmeticExpression::Evaluate(Value(*attributes.mMin), constants.mNumericConstants));
            const float max = static_cast<float>(
                ArithmeticExpression::Evaluate(Value(*attributes.mMax), constants.mNumericConstants));
            mapper.SetRange(min, max);
        }
        ApplyDisplayAttributes(mapper, attributes);
        return mapper;
    }
    if (attributes.mTable)
    {
        const std::string name = Value(*attributes.mTable);
        MappingTools::TablePotardMapping* table = nullptr;
        // Without a descriptor set there is nowhere to look, so table stays null and the reference
        // fails below like an unknown name.
        if (constants.mDescriptor)
        {
            auto found = constants.mDescriptor->mCustomMappings.find(name);
            if (found != constants.mDescriptor->mCustomMappings.end())
                table = found->second.get();
        }
        if (!table)
            THROW_CEXCEPTION("mapping-table '" + name + "' not found.");
        // The descriptor set owns the table; the mapper only points at it.
        const MappingTools::PotardMappingStorage storage {std::in_place_index<MappingTools::kStorageExternal>,
                                                          static_cast<MappingTools::IPotardMapping*>(table)};
        // The range comes from the table itself. As the mapper holds a plain pointer, the
        // descriptor set must outlive it and must keep the table at its address.
        MappingTools::PotardMapper mapper(table->GetMinValue(), table->GetMaxValue(), storage);
        ApplyDisplayAttributes(mapper, attributes);
        return mapper;
    }
    return std::nullopt;
}

void ContentLoader::ReadParamMapping(const Node& element, const MappingAttributes& attributes,
                                     ParamDescriptor& descriptor, Constants& constants)
{
    const std::string& name = descriptor.mName;
    // Attributes on the parameter itself give a single mapping without versions and exclude
    // <mapping> children. When neither is present, descriptor.mMapping is left as it was.
    if (std::optional<MappingTools::PotardMapper> own = MakeMappingFromAttributes(attributes, name, constants))
    {
        if (element.first_node("mapping"))
            THROW_CEXCEPTION(name + ": can't have <mapping> child node if the param already has mapping attributes");
        descriptor.mMapping = *own;
        return;
    }

    bool any = false;
    for (const Node* child = element.first_node("mapping"); child; child = child->next_sibling("mapping"))
    {
        const Attribute* version = nullptr;
        // Runs through all version attributes, so the last one counts if the name is repeated.
        for (const Attribute* a = child->first_attribute("version"); a; a = a->next_attribute("version"))
            version = a;
        if (!version)
            ThrowRequired(name, "version");
        // The version may be given as the name of a string constant, which is resolved before
        // parsing.
        const VersionNumbers numbers = ParseVersion(
            stlutils::ResolveConstant(Value(*version), constants.mStringConstants));
        std::optional<MappingTools::PotardMapper> mapper = ReadMappingAttributes(*child, name, constants);
        if (!mapper)
            THROW_CEXCEPTION(name + ": missing mapping info in <mapping> child node.");
        // Comparing with the last record is enough to keep the whole list ascending. Equal
        // versions pass, but the order 1, 3, 2 throws at the third child.
        if (!descriptor.mVersionedMappings.empty() && numbers < descriptor.mVersionedMappings.back().mVersion)
            THROW_CEXCEPTION("Versionned mappings must be ordered by version number");
        VersionedValueRecord record;
        record.mVersion = numbers;
        record.mMapping = *mapper;
        descriptor.mVersionedMappings.push_back(std::move(record));
        any = true;
    }
    // The newest version, which the ordering rule puts last, also becomes the current mapping.
    // ReadDefaults uses it to convert mapped defaults.
    if (any)
        descriptor.mMapping = descriptor.mVersionedMappings.back().mMapping;
}
} // namespace WrapperLib
