#pragma once

// The parameter attributes of a bound widget's element: its main parameter, a parameter list from
// "multi-param" ranges and "multiple_params" children, the macro parameter and the tooltip settings, read
// into one record and applied to the widget's binding and the parameter tooltip manager.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/TooltipManager.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
using Node = rapidxml::xml_node<char>;

// The manager that shows parameter values as tooltips of bound widgets.
using ParamTooltipManagerBase = TooltipManager<IViewControlled>;

struct ParamAttribute
{
    std::string mName;
    std::int32_t mId = -1;
    bool mInternal = false;
};

struct ParametersAttributes
{
    // Reads the record; throws CException on a malformed description.
    ParametersAttributes(const Node* node, const std::string& componentName, SShared& context,
                         const std::string& mainAttribute = "param");

    std::string mParamName;
    std::int32_t mParamId = -1;
    bool mInternal = false;
    std::vector<std::int32_t> mParamIds;
    std::vector<std::string> mParamNames;
    bool mParamTooltip = true;
    // 2: not given.
    std::int32_t mTooltipPopup = 2;
    bool mTooltipDescription = true;
    IParameterControllerGenerator* mGenerator = nullptr;
};

// The leading decimal integer of the text (white space and a sign allowed), 0 when it has none.
std::int32_t LeadingInteger(const std::string& text);

ParamAttribute GetParamAttribute(const Node* node, const std::string& componentName, const std::string& attribute,
                                 SShared& context);
// The resolver's id; else in strict mode throws "Param id not found <name>"; else the name read as a number,
// -1 when it is none.
std::int32_t ResolveParamId(const std::string& componentName, SShared& context, const std::string& name, bool internal);
// The position of a title found again, or -1.
int AddMultipleParam(const Node* element, const std::string& componentName, SShared& context,
                     std::vector<std::int32_t>& ids, std::vector<std::string>& titles);
void ForEachMultipleParams(const Node* node, const std::string& componentName, SShared& context,
                           std::vector<std::int32_t>& ids, std::vector<std::string>& titles);
void ReadViewParamAttributes(const Node* node, const std::string& componentName, SShared& context,
                             const ParametersAttributes& record, IViewControlled& view, bool reinitialise);
void ApplyParametersAttributes(SmartComponent& component, IViewControlled& view,
                               ParamTooltipManagerBase* tooltipManager, const ParametersAttributes& record);
} // namespace JuceVelmoraLib::DeclarativeUI
