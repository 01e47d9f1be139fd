#include "wrapperlib/src/Midi/OutputActionParser.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;
using T = OutputActionType;

constexpr const char* kTypeTexts[] = {
    "set_value", "set_led",        "set_led_color",        "lcd",     "send_current_values", "rpn",
    "nrpn",      "set_value_wide", "set_led_color_string", "connect", "set_property",        "soft_connect"};

bool Accepts(T type, uint32_t version)
{
    switch (type)
    {
    case T::SetValue:
    case T::SetLed: return version == 1 || version == 2;
    case T::SetLedColor:
    case T::SetValueWide: return version == 2;
    case T::Lcd:
    case T::SetLedColorString: return version == 2 || version == 3;
    case T::SendCurrentValues: return false;
    case T::Rpn:
    case T::Nrpn: return version >= 1 && version <= 3;
    case T::Connect:
    case T::SetProperty:
    case T::SoftConnect: return version == 3;
    }
    return false;
}

bool IsItemBearing(T type)
{
    return type != T::Lcd && type != T::SendCurrentValues && type != T::SoftConnect;
}
bool IsOnValueType(T type)
{
    return IsItemBearing(type) && type != T::SetLedColorString;
}

const Attribute* Find(const Node& element, const char* name)
{
    return element.first_attribute(name);
}
std::string Text(const Attribute* attribute)
{
    return std::string(xml_tools::ValueOf(*attribute));
}
std::string Required(const Node& element, const char* name)
{
    return xml_tools::GetRequiredAttribute(&element, name);
}
bool Bool(const Attribute* attribute, const Node& element)
{
    return xml_tools::AttributeToBool(attribute, xml_tools::NameOf(element));
}

[[noreturn]] void Fail(const std::string& message)
{
    THROW_CEXCEPTION(message);
}

struct TypeAndSub
{
    T mType;
    int32_t mSub;
};

TypeAndSub ParseActionType(const Node& element, const ControllerDescription& description)
{
    const std::string text = Required(element, "type");
    int found = -1;
    for (int i = 0; i < static_cast<int>(std::size(kTypeTexts)); ++i)
        if (text == kTypeTexts[i])
            found = i;
    if (found < 0)
        Fail(description.mName + ": Unknown midi message type '" + text + "'");
    int32_t sub = -1;
    if (const Attribute* attribute = Find(element, "subcommandid"))
    {
        const int64_t value = ParseCInteger(Text(attribute));
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            throw std::out_of_range("subcommandid");
        sub = static_cast<int32_t>(value);
    }
    return {static_cast<T>(found), sub};
}

int32_t ParseActionVersion(const Node& element, T type, const ControllerDescription& description)
{
    if (type == T::SendCurrentValues || type == T::Rpn || type == T::Nrpn)
        return 1;
    const std::string text = Required(element, "version");
    uint64_t version = 0;
    try
    {
        version = ParseUnsignedDecimal(text);
    }
    catch (const std::exception&)
    {
        Fail(description.mName + ": Bad version for action node: '" + text + "'");
    }
    if (version < 1 || version > 3)
        Fail(description.mName + ": Bad version for action node: '" + text + "'. Max version is 3");
    if (!Accepts(type, static_cast<uint32_t>(version)))
        Fail(description.mName + ": Action '" + Required(element, "type") + "' not supported by protocol version " +
             std::to_string(version));
    return static_cast<int32_t>(version);
}

ParamId ResolveActionParam(const Node& element, const ControllerDescription& description,
                           const ActionParseContext& context)
{
    const std::string text = Required(element, "param");
    const ParamId id = context.mResolver(text); // an empty resolver throws std::bad_function_call
    if (id == 0xFFFFFFFFu)
        Fail(description.mName + ": bad parameter name: " + text);
    return id;
}

std::optional<ParamItemInfo> ItemsOf(const ActionParseContext& context, int32_t paramId)
{
    if (!context.mItems || paramId == -1)
        return std::nullopt;
    return context.mItems(static_cast<ParamId>(paramId));
}

void ParseActionItem(const Node& element, const ControllerDescription& description, OutputAction& action)
{
    const Attribute* itemId = Find(element, "itemid");
    const Attribute* allOff = Find(element, "all_items_off");
    if ((itemId == nullptr) == (allOff == nullptr))
        Fail(description.mName +
             ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)");
    if (allOff != nullptr)
    {
        if (Text(allOff) != "1")
            Fail(description.mName + ": noitem=1 is the only syntax enabled with attribute all_items_off");
        action.mItems.push_back(0);
        return;
    }
    const std::string text = Text(itemId);
    uint64_t value = 0;
    try
    {
        value = ParseUnsignedDecimal(text);
    }
    catch (const std::exception&)
    {
        Fail(description.mName + ": Bad itemid: " + text);
    }
    if (value > std::numeric_limits<uint32_t>::max())
        Fail(description.mName + ": Bad itemid: " + text);
    if (value == 0)
        Fail(description.mName + ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
    action.mItems.push_back(static_cast<uint32_t>(value));
}

std::string DecodeValue(const std::string& text)
{
    if (text.rfind("0x", 0) != 0)
        return text;
    const std::string digits = text.substr(2);
    if (digits.size() % 2 != 0)
        return {};
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        unsigned value = 0;
        const auto result = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        if (result.ec != std::errc() || result.ptr != digits.data() + i + 2)
            return {};
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

void ParseActionAttributes(const Node& element, OutputAction& action, T type, int32_t sub, int32_t version,
                           const ControllerDescription& description, const ActionParseContext& context)
{
    const std::string& name = description.mName;
    const Attribute* typeAttribute = Find(element, "type");
    const std::string typeText = typeAttribute != nullptr ? Text(typeAttribute) : "";
    const bool isParamEntry = xml_tools::NameOf(element) == "param";
    const Attribute* paramAttribute = Find(element, "param");
    const std::string paramText = paramAttribute != nullptr ? Text(paramAttribute) : "";

    action.mType = type;
    action.mVersion = version;
    action.mSubCommandId = sub;

    if (const Attribute* onValue = Find(element, "onvalue"))
    {
        if (!IsOnValueType(type))
            Fail(name + ": " + typeText + ": can't have 'onvalue' attribute.");
        const std::string text = Text(onValue);
        int64_t value = 0;
        try
        {
            value = ParseCInteger(text);
        }
        catch (const std::exception&)
        {
            Fail(name + ": Bad onvalue: " + text);
        }
        if (value < 0 || value > 127)
            Fail(name + ": onvalue must be between 0 and 127.");
        action.mOnValue = static_cast<int32_t>(value);
    }

    if (const Attribute* discrete = Find(element, "senddiscreteval"); discrete != nullptr && Bool(discrete, element))
    {
        if (!IsOnValueType(type))
            Fail(name + ": " + typeText + ": can't have 'senddiscreteval' attribute.");
        if (action.mOnValue >= 0)
            Fail(name + ": can't have both 'onvalue' and 'senddiscreteval'.");
        if (action.mParamId == -1)
            Fail(name + ": 'senddiscreteval' needs a param.");
        const auto info = ItemsOf(context, action.mParamId);
        const int32_t count = info ? info->mItemCount : 0;
        if (count <= 0)
            Fail(name + ": 'senddiscreteval' needs a param with items: " + paramText);
        action.mDiscreteValueCount = count;
    }

    const Attribute* onlyFromCc = Find(element, "onlyfromcc");
    if (onlyFromCc != nullptr && Bool(onlyFromCc, element))
    {
        if (Find(element, "transmitfromcc") || Find(element, "transmitfromrpn") || Find(element, "transmitfromother"))
            Fail(name + ": onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother.");
        action.mTransmitFromCc = true;
        action.mTransmitFromRpn = false;
        action.mTransmitFromOther = false;
    }
    else
    {
        if (const Attribute* a = Find(element, "transmitfromcc"))
            action.mTransmitFromCc = Bool(a, element);
        if (const Attribute* a = Find(element, "transmitfromrpn"))
            action.mTransmitFromRpn = Bool(a, element);
        if (const Attribute* a = Find(element, "transmitfromother"))
            action.mTransmitFromOther = Bool(a, element);
    }
    if (const Attribute* a = Find(element, "onlyifchanged"))
        action.mOnlyIfChanged = Bool(a, element);
    if (const Attribute* a = Find(element, "async"))
        action.mAsync = Bool(a, element);

    const Attribute* itemId = Find(element, "itemid");
    const Node* item = element.first_node("item");
    const Node* multiple = element.first_node("multiple_item");
    if (!IsItemBearing(type))
    {
        if (itemId != nullptr || item != nullptr || multiple != nullptr)
            Fail(name + ": " + typeText + " action can't have an itemid attribute or a list of items.'");
    }
    else
    {
        const std::string where = isParamEntry ? ": action on param " + paramText : std::string(": action on init ");
        if (itemId != nullptr && (item != nullptr || multiple != nullptr))
            Fail(name + where + ": can't have an itemid attribute and a list of items'");
        if (itemId != nullptr)
        {
            const std::string text = Text(itemId);
            uint64_t value = 0;
            try
            {
                value = ParseUnsignedDecimal(text);
            }
            catch (const std::exception&)
            {
                Fail(name + ": Bad itemid: " + text);
            }
            if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                Fail(name + ": Bad itemid: " + text);
            action.mItemId = static_cast<int32_t>(value);
        }
        else if (item != nullptr)
        {
            for (const Node* child = item; child != nullptr; child = child->next_sibling("item"))
                ParseActionItem(*child, description, action);
            if (const auto info = ItemsOf(context, action.mParamId);
                info && info->mDiscrete && static_cast<int32_t>(action.mItems.size()) != info->mItemCount)
                Fail(name + ": nb items (" + std::to_string(action.mItems.size()) +
                     ") MUST BE EQUAL to param nb items (" + std::to_string(info->mItemCount) + ")");
        }
        else if (multiple != nullptr)
        {
            action.mMultipleItems = true;
            for (const Node* child = multiple; child != nullptr; child = child->next_sibling("multiple_item"))
                ParseActionItem(*child, description, action);
        }
        else
            Fail(name + where + ": must have either an itemid attribute or a list of items'");
    }

    if (const Attribute* index = Find(element, "index"))
    {
        if (type != T::SetProperty)
            Fail(name + ": action " + typeText + " does not support 'index' attribute");
        const long value = std::stol(Text(index));
        action.mIndex = static_cast<uint8_t>(((value % 256) + 256) % 256);
    }

    if (const Node* value = element.first_node("value"))
    {
        if (paramAttribute == nullptr)
            Fail(name + ": action " + typeText + " on param - missing parameter attribute.");
        if (type != T::SetLedColorString)
            Fail(name + ": action " + typeText + " don't support group values.");
        for (const Node* child = value; child != nullptr; child = child->next_sibling("value"))
        {
            const Attribute* string = Find(*child, "string");
            if (string == nullptr)
                Fail(name + ": action " + typeText + "value node only support string values for now.'");
            action.mValues.push_back(DecodeValue(Text(string)));
        }
        if (const auto info = ItemsOf(context, action.mParamId);
            info && info->mDiscrete && static_cast<int32_t>(action.mValues.size()) != info->mItemCount)
            Fail(name + ": Param values nb items (" + std::to_string(action.mValues.size()) +
                 ") MUST BE EQUAL to param (id=" + std::to_string(static_cast<uint32_t>(action.mParamId)) +
                 ", itemid=" + std::to_string(static_cast<uint32_t>(action.mItemId)) + ") nb items (" +
                 std::to_string(info->mItemCount) + ")");
    }
}

void ParseFlags(const Node& flags, ControllerDescription& description)
{
    static const std::pair<const char*, uint32_t> kBits[] = {
        {"display_values", 0x001},
        {"can_select_filtering_mode", 0x002},
        {"fix_browsing_params", 0x004},
        {"lock_in_category", 0x008},
        {"add_back_button_in_category", 0x010},
        {"select_first_preset_on_category_change", 0x020},
        {"dont_display_like_animation", 0x040},
        {"include_all_type_subtype", 0x080},
        {"include_all_type_subtype_only_on_controller", 0x100},
        {"singleinstance_link", 0x200},
    };
    for (const auto& [attributeName, bit] : kBits)
        if (const Attribute* attribute = Find(flags, attributeName))
        {
            if (Bool(attribute, flags))
                description.mFlags |= bit;
            else
                description.mFlags &= ~bit;
        }
}
} // namespace

int64_t ParseCInteger(const std::string& text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
    {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        base = 16;
        digits.remove_prefix(2);
    }
    else if (digits.size() > 1 && digits[0] == '0')
    {
        base = 8;
        digits.remove_prefix(1);
    }
    uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || result.ec == std::errc::invalid_argument || result.ptr != digits.data() + digits.size())
        throw std::invalid_argument("not a number: " + text);
    if (result.ec == std::errc::result_out_of_range ||
        value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw std::out_of_range("out of range: " + text);
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

uint64_t ParseUnsignedDecimal(const std::string& text)
{
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || result.ec == std::errc::invalid_argument || result.ptr != text.data() + text.size())
        throw std::invalid_argument("not a number: " + text);
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("out of range: " + text);
    return value;
}

void ParseControllerActions(const Node& controller, ControllerDescription& description,
                            const ActionParseContext& context)
{
    const std::string& name = description.mName;
    for (const Node* element = controller.first_node("action"); element != nullptr;
         element = element->next_sibling("action"))
    {
        const auto [type, sub] = ParseActionType(*element, description);
        const int32_t version = ParseActionVersion(*element, type, description);
        if (Find(*element, "init"))
        {
            if (type == T::Lcd || type == T::SoftConnect)
                Fail(name + ": lcd or soft_connect action can't be done at init.");
            ParseActionAttributes(*element, description.mInitActions.emplace_back(), type, sub, version, description,
                                  context);
        }
        else if (Find(*element, "on_close"))
            ParseActionAttributes(*element, description.mCloseActions.emplace_back(), type, sub, version, description,
                                  context);
        else if (Find(*element, "param"))
        {
            const ParamId id = ResolveActionParam(*element, description, context);
            auto [slot, inserted] = description.mParamActions.try_emplace(id);
            if (!inserted)
                Fail(name + ": param " + Text(Find(*element, "param")) + " has been assigned twice.");
            slot->second.mParamId = static_cast<int32_t>(id);
            ParseActionAttributes(*element, slot->second, type, sub, version, description, context);
        }
        else
            Fail("  " + name +
                 ": single action node requires \"init\" \"on_close\" or \"param\" attribute.\n  Did you mean "
                 "\"actions\" instead of \"action\" ?\n");
    }

    for (const Node* group = controller.first_node("actions"); group != nullptr; group = group->next_sibling("actions"))
    {
        const auto [type, sub] = ParseActionType(*group, description);
        const int32_t version = ParseActionVersion(*group, type, description);
        uint8_t index = 255;
        if (const Attribute* attribute = Find(*group, "index"))
            index = static_cast<uint8_t>(std::stoul(Text(attribute)) % 256);
        if (Find(*group, "init") || Find(*group, "param") || Find(*group, "on_close"))
            Fail("  " + name +
                 ": actions node can't have \"init\" \"on_close\" or \"param\" attribute (must be child nodes).\n  "
                 "Did you mean \"action\" instead of \"actions\" ?\n");
        for (const Node* entry = group->first_node("param"); entry != nullptr; entry = entry->next_sibling("param"))
        {
            const ParamId id = ResolveActionParam(*entry, description, context);
            auto [slot, inserted] = description.mParamActions.try_emplace(id);
            if (!inserted)
                Fail(name + ": paramid " + std::to_string(id) + " have been assigned two times.");
            slot->second.mParamId = static_cast<int32_t>(id);
            slot->second.mIndex = index;
            ParseActionAttributes(*entry, slot->second, type, sub, version, description, context);
        }
        for (const Node* entry = group->first_node("control"); entry != nullptr; entry = entry->next_sibling("control"))
        {
            const int control = XMLUtils::GetRequiredAttributeWithMax<int>("control", entry, nullptr, "", 2147483647);
            // Keys are control + channel × 130, so a number outside 0..129 would alias another channel.
            if (control < 0 || control > 129)
                Fail(name + ": cc " + std::to_string(control) + " must be between 0 and 129.");
            auto [slot, inserted] = description.mControlActions.try_emplace(control);
            if (!inserted)
                Fail(name + ": cc " + std::to_string(control) + " has been assigned twice.");
            slot->second.mParamId = -1;
            slot->second.mControl = control;
            slot->second.mOnlyIfChanged = true;
            slot->second.mIndex = index;
            ParseActionAttributes(*entry, slot->second, type, sub, version, description, context);
        }
        for (const Node* entry = group->first_node("init"); entry != nullptr; entry = entry->next_sibling("init"))
        {
            if (type == T::Lcd || type == T::SoftConnect)
                Fail(name + ": lcd, display_value or soft_connect action can't be done at init.");
            ParseActionAttributes(*entry, description.mInitActions.emplace_back(), type, sub, version, description,
                                  context);
        }
        for (const Node* entry = group->first_node("on_close"); entry != nullptr;
             entry = entry->next_sibling("on_close"))
            ParseActionAttributes(*entry, description.mCloseActions.emplace_back(), type, sub, version, description,
                                  context);
    }

    for (const Node* flags = controller.first_node("flags"); flags != nullptr; flags = flags->next_sibling("flags"))
        ParseFlags(*flags, description);
}
} // namespace WrapperLib
