#pragma once
// Builds a keyboard's screen tree from its XML screen description: constants, components under the top
// component, and the actions that connect their signals and slots. Every error of a build is logged with
// "[SYXML]" and answered with false; hostile descriptions meet the limits of SysexBuildLimits.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace WrapperLib
{
class SysexUIBuilder
{
public:
    using Node = rapidxml::xml_node<char>;

    static bool BuildSysexBrowserFromFile(SysexShared& context, const std::string& path);
    static bool BuildSysexBrowserFromXML(SysexShared& context, const std::string& text, const std::string& fileName);

    static void BuildConstantsNode(SysexShared& context, const Node* constants);
    static void BuildChildren(SysexShared& context, const Node* element, SysexComponent* parent);
    static void BuildSysexComponentNode(SysexShared& context, const Node* element, SysexComponent* parent);
    static std::unique_ptr<SysexComponent> CreateComponent(SysexShared& context, const Node* element,
                                                           std::string_view tag, const std::string& title);
    static SysexComponent* AttachComponent(SysexShared& context, SysexComponent* parent,
                                           std::unique_ptr<SysexComponent> component, const Node* element);
    static void ApplyCommonAttributes(const Node* element, SysexComponent* component, SysexShared& context);
    static void BuildActionsNode(SysexShared& context, const Node* element);
    static void Connect(SysexShared& context, const Node* element);
    static void MultiConnect(SysexShared& context, const Node* element);
    static void ForEachChild(const Node* element, SysexShared& context,
                             const std::function<void(const Node*)>& callback);
};
} // namespace WrapperLib
