#pragma once
// Reading the destination containers of the mapping files (destinations, conditions, ranges, links, aliases,
// display rules, bipolar names, default macros) and resolving a destination against current values.
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Macros/MappingRecords.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrapperLib
{
class IParamManager;

namespace ParamMappingInstrumentData
{
using DefaultMacroLists = std::array<std::vector<DefaultMacro>, kMappingInstrumentCount>;
using InstrumentRecords = std::array<InstrumentMappingData, kMappingInstrumentCount>;

// Fills the destination list from the container's dest children (emptied first) and refills the record's
// four lists; true when at least one destination was read. Errors throw CException.
bool LoadDefaultParams(const xml_tools::Node& container, std::vector<MappingDestination>& destinations,
                       InstrumentMappingData& record);
bool LoadRange(const xml_tools::Node& element, MappingRange& range);
// False when the element is not a usable condition (no error).
bool LoadCondition(const xml_tools::Node& element, MappingCondition& condition, int loop, int loop2);
// Replaces the default macros of one instrument (0..104, else std::out_of_range) with the element's macro
// children; without an element the list is only emptied.
bool LoadDefaultMacros(const xml_tools::Node* element, DefaultMacroLists& macros, InstrumentRecords& records,
                       int32_t instrumentId);

// Locale-free numbers with the standard conversion texts ("invalid stof argument", ...).
float ParseFloat(std::string_view text);
int32_t ParseInt(std::string_view text);
uint32_t ParseUnsigned(std::string_view text);

// The attribute's text, or empty when absent.
std::optional<std::string> FindAttribute(const xml_tools::Node& element, const char* name);
} // namespace ParamMappingInstrumentData

// A parameter name to its id in the slot (empty when unknown).
using MappingNameResolver = std::function<std::optional<ParamId>(const std::string&)>;

// The target and range of a destination for the current values of the slot's parameters.
ResolvedDestination ResolveMappingDestination(const MappingDestination& destination, uint32_t slot,
                                              const MappingNameResolver& resolve, IParamManager& params);
} // namespace WrapperLib
