/*
 * Turns "midiconfig" elements into MidiAssignmentConfig objects and writes them back. Reading goes
 * element by element: small helpers parse the attributes with a fallback, then ReadAssignment
 * checks the whole assignment before it touches the configuration. Writing leaves out values equal
 * to the fallbacks used in reading, so the defaults of both directions have to stay the same.
 * Number parsing and formatting do not depend on the locale, which keeps the files portable
 * between systems.
 */
#include "jucevelmoralib/src/Midi/MidiConfigXml.h"

#include "basictools/CLog.h"
#include "basictools/XmlPrinter.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace JuceVelmoraLib
{
namespace
{
using xml_tools::Attribute;
using xml_tools::Node;

const Attribute* FindAttribute(const Node* node, const char* name)
{
    return node->first_attribute(name);
}

// Keeps apart three cases that a bare number would mix up: attribute missing, attribute present,
// and a number too large for 64 bits.
struct IntValue
{
    int64_t mValue = 0;
    bool mPresent = false;
    bool mOverflow = false;
};

// Leading decimal digits (with an optional sign); text that is not a number reads 0.
IntValue ReadInt(const Node* node, const char* name, int64_t fallback)
{
    IntValue result;
    // The fallback stands for a missing attribute only. Present but unreadable text gives 0
    // instead, so controller="abc" becomes controller 0 and not -1.
    result.mValue = fallback;
    const Attribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return result;
    result.mPresent = true;
    std::string_view text = xml_tools::ValueOf(*attribute);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus has to go first or
    // "+7" would read as 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    // Parsing stops at the first character that does not fit, and the rest is ignored: "12abc"
    // reads as 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        result.mOverflow = true;
    // A number that overflows also yields 0 here, which would pass as a valid channel or
    // controller. mOverflow is what lets InRange turn it down.
    result.mValue = error == std::errc() ? value : 0;
    return result;
}

// Differs from ReadInt on bad text: it returns the fallback and not 0, so an unreadable max stays
// at 1 and does not collapse the range.
float ReadReal(const Node* node, const char* name, float fallback)
{
    const Attribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return fallback;
    std::string_view text = xml_tools::ValueOf(*attribute);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // from_chars reads "nan" as a valid float, hence the extra test; comparisons with NaN are
    // false, so the later limits would let it through. An infinite max is cut to 1 by the caller.
    if (error != std::errc() || std::isnan(value))
        return fallback;
    return value;
}

// The position in the table is the code, so "none" is 0, "hook" 1 and "global" 5. Moving or
// inserting a keyword changes the numbers handed to SetTakeOverMode. The match is exact, including
// case, and an unknown word gives no value.
std::optional<int32_t> TakeOverCode(std::string_view text)
{
    static constexpr std::string_view kKeywords[] = {"none", "hook", "scale", "legacy_relative", "knob", "global"};
    for (size_t i = 0; i < std::size(kKeywords); ++i)
        if (text == kKeywords[i])
            return static_cast<int32_t>(i);
    return std::nullopt;
}

bool InRange(const IntValue& value, int64_t low, int64_t high)
{
    return !value.mOverflow && value.mValue >= low && value.mValue <= high;
}

// Every refusal returns before the first call on config, so a faulty element leaves the
// configuration exactly as it was. Keep new checks above the first Assign.
void ReadAssignment(MidiAssignmentConfig& config, const Node* element,
                    const std::function<int32_t(const std::string&)>& resolver)
{
    const IntValue controller = ReadInt(element, "controller", -1);
    IntValue number = ReadInt(element, "rpn", -1);
    const IntValue nrpn = ReadInt(element, "nrpn", -1);
    const bool isNRPN = nrpn.mPresent;
    // When an element carries both attributes, nrpn wins and the rpn number is dropped.
    if (isNRPN)
        number = nrpn;
    IntValue paramId = ReadInt(element, "paramid", -1);
    const Attribute* paramName = FindAttribute(element, "param");
    const IntValue relative = ReadInt(element, "isrelative", 0);
    float min = ReadReal(element, "min", 0.0f);
    float max = ReadReal(element, "max", 1.0f);
    const IntValue channel = ReadInt(element, "channel", -1);
    const bool editable = ReadInt(element, "editable", 0).mValue != 0;
    const bool nonExclusive = ReadInt(element, "non-exclusive-param-assignment", 0).mValue != 0;
    const bool sendByAction = ReadInt(element, "sendrpnbyaction", 0).mValue != 0;
    const bool ignore = ReadInt(element, "ignore", 0).mValue == 1;
    const Attribute* onlyIfChangedText = FindAttribute(element, "onlyifchanged");
    // Stricter than the number flags: a text that ParseBool does not know throws, and nothing here
    // catches it, so the whole load ends and not just this assignment. This happens before the
    // other checks.
    const bool onlyIfChanged = onlyIfChangedText != nullptr &&
                               xml_tools::ParseBool(xml_tools::ValueOf(*onlyIfChangedText), "assignment",
                                                    "onlyifchanged");
    // Min is limited from below and max from above: -0.5 becomes 0 and 1.7 becomes 1. The two are
    // not compared, so min 0.8 with max 0.2 keeps that order.
    if (min < 0.0f)
        min = 0.0f;
    if (max >= 1.0f)
        max = 1.0f;

    if (paramName != nullptr)
    {
        const std::string name(xml_tools::ValueOf(*paramName));
        if (paramId.mPresent)
        {
            CLOG_AT("midi", LogLevel::Error, " Can't have both 'param' and 'paramid' attributes.");
            return;
        }
        // Calling an empty std::function throws std::bad_function_call, so callers without a
        // resolver get a logged refusal instead.
        if (!resolver)
        {
            CLOG_AT("midi", LogLevel::Error, "Can't use a param name in that context. Please use paramid instead.");
            return;
        }
        const int32_t resolved = resolver(name);
        if (resolved == -1)
        {
            CLOG_AT("midi", LogLevel::Error, "Can't load param name ", name);
            return;
        }
        // Only the value is replaced. mOverflow is still false because paramid was absent, so the
        // range check below judges the resolved id.
        paramId.mValue = resolved;
    }
    // Without the attribute the code stays 0, the same as "none". An unknown keyword drops the
    // whole assignment.
    int32_t code = 0;
    if (const Attribute* takeover = FindAttribute(element, "takeover"))
    {
        const std::string_view text = xml_tools::ValueOf(*takeover);
        const std::optional<int32_t> found = TakeOverCode(text);
        if (!found)
        {
            CLOG_AT("midi", LogLevel::Error, " Unknown takeover mode : ", text);
            return;
        }
        code = *found;
    }
    if (controller.mValue >= 0 && number.mValue >= 0)
    {
        CLOG_AT("midi", LogLevel::Error, " Error : We cannot have CC and RPN/NRPN assigned to the same param");
        return;
    }
    // A negative controller counts as none, so controller="-1" with rpn="5" is read as an RPN. A
    // controller that overflowed has the value 0, is taken as a CC and then fails its range check.
    const bool isCC = controller.mPresent && controller.mValue >= 0;
    // Channels are zero-based, and a missing one reads -1 and is refused. A missing paramid also
    // reads -1 but lies inside the 32-bit range, so it passes and the slot is stored without a
    // parameter. RPN and NRPN numbers have 14 bits, hence 16383.
    const bool valid = InRange(channel, 0, 15) && InRange(paramId, INT32_MIN, INT32_MAX) &&
                       (isCC ? InRange(controller, 0, 129) : (number.mPresent && InRange(number, 0, 16383)));
    if (!valid)
    {
        CLOG_AT("midi", LogLevel::Error, " Error : invalid assignment controller=", controller.mValue,
                " number=", number.mValue, " channel=", channel.mValue, " paramid=", paramId.mValue);
        return;
    }
    const auto ch = static_cast<int32_t>(channel.mValue);
    const auto param = static_cast<int32_t>(paramId.mValue);
    if (!isCC)
    {
        const auto n = static_cast<int32_t>(number.mValue);
        config.AssignRPN(n, ch, param, sendByAction, isNRPN);
        config.SetRPNMinMax(n, ch, min, max, isNRPN);
        config.SetRPNEditable(n, ch, editable, isNRPN);
        config.SetRPNNonExclusive(n, ch, nonExclusive, isNRPN);
        return;
    }
    const auto cc = static_cast<int32_t>(controller.mValue);
    // These messages do not stop the assignment: after logging, the slot is filled like the
    // others.
    if (cc == 0 || cc == 32)
        CLOG_AT("midi", LogLevel::Error, " Error : CC ", cc,
                " is used internally for playlist/song selection. Please use another CC");
    else if (cc >= 120)
        CLOG_AT("midi", LogLevel::Error,
                " Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC.");
    config.Assign(cc, ch, param, ignore, onlyIfChanged);
    config.SetMinMax(cc, ch, min, max);
    // Only the exact value 1 makes a slot relative, while editable above takes every non-zero
    // number as true.
    config.SetRelative(cc, ch, relative.mValue == 1 ? 1 : 0);
    config.SetTakeOverMode(cc, ch, code);
    config.SetEditable(cc, ch, editable);
    config.SetNonExclusive(cc, ch, nonExclusive);
}
} // namespace

// Appends to configs and keeps what is already there, without looking for equal names. Elements
// without a name are passed over silently. If an assignment throws, the configurations completed
// before it stay in the vector.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& configs, const xml_tools::Node* node,
                                   const std::function<int32_t(const std::string&)>& resolver)
{
    if (node == nullptr)
        return;
    for (const Node* element = node->first_node("midiconfig"); element != nullptr;
         element = element->next_sibling("midiconfig"))
    {
        const Attribute* name = FindAttribute(element, "name");
        if (name == nullptr)
            continue;
        // Filled as a local and moved into the vector at the end, so an exception halfway does not
        // leave a partly read configuration in the list.
        MidiAssignmentConfig config;
        config.SetName(xml_tools::ValueOf(*name), ReadInt(element, "factory", 0).mValue > 0);
        config.mReadOnly = ReadInt(element, "readonly", 0).mValue > 0;
        for (const Node* assignment = element->first_node("assignment"); assignment != nullptr;
             assignment = assignment->next_sibling("assignment"))
            ReadAssignment(config, assignment, resolver);
        configs.push_back(std::move(config));
    }
}

std::string FormatMidiBound(float value)
{
    // Large enough for the longest finite float in fixed notation: a sign, 39 digits, the point
    // and six decimals make 47 characters. 0.5 becomes "0.500000".
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

void WriteMidiAssignmentToXml(xml_tools::Document& document, xml_tools::Node* parent, int32_t number, int32_t paramId,
                              float min, float max, int32_t channel, bool editable, bool writeEditable, bool isRpn,
                              bool isNRPN, bool relative)
{
    Node* element = xml_tools::AppendNode(document, "assignment", parent);
    // isNRPN matters only when isRpn is set; otherwise the number is written as a controller.
    xml_tools::AppendAttribute(document, element, isRpn ? (isNRPN ? "nrpn" : "rpn") : "controller",
                               std::to_string(number));
    xml_tools::AppendAttribute(document, element, "paramid", std::to_string(paramId));
    if (relative)
        xml_tools::AppendAttribute(document, element, "isrelative", "1");
    // Bounds of exactly 0 and 1 are left out, as ReadAssignment falls back to the same values.
    // With min 0.25 and max 1, only min="0.250000" is written.
    if (min != 0.0f)
        xml_tools::AppendAttribute(document, element, "min", FormatMidiBound(min));
    if (max != 1.0f)
        xml_tools::AppendAttribute(document, element, "max", FormatMidiBound(max));
    xml_tools::AppendAttribute(document, element, "channel", std::to_string(channel));
    if (writeEditable)
        xml_tools::AppendAttribute(document, element, "editable", editable ? "1" : "0");
}

void WriteMidiConfigToXml(xml_tools::Document& document, xml_tools::Node* parent, const MidiAssignmentConfig& config,
                          bool writeEditable)
{
    Node* element = xml_tools::AppendNode(document, "midiconfig", parent);
    xml_tools::AppendAttribute(document, element, "name", config.GetName());
    xml_tools::AppendAttribute(document, element, "factory", config.mFactory ? "1" : "0");
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            if (!config.IsAssigned(cc, channel))
                continue;
            const int32_t paramId = config.GetAssignedParamId(cc, channel);
            // The two forms filter differently. With writeEditable the editable flag alone
            // decides, so an editable slot with paramId -1 is kept; without it, slots lacking a
            // parameter are dropped and the flag is ignored.
            if (writeEditable ? !config.IsEditable(cc, channel) : paramId == -1)
                continue;
            WriteMidiAssignmentToXml(document, element, cc, paramId, config.GetMin(cc, channel),
                                     config.GetMax(cc, channel), channel, config.IsEditable(cc, channel), writeEditable,
                                     false, false, config.IsRelative(cc, channel));
        }
    // The plain form ends with the CC slots; RPN and NRPN slots appear only in the editable form.
    if (!writeEditable)
        return;
    for (const bool isNRPN : {true, false})
        for (const auto& [key, slot] : isNRPN ? config.mNRPNAssignments : config.mRPNAssignments)
        {
            if (!slot.mEditable)
                continue;
            // The map key packs both numbers as channel * kNbRpnNumbers + number. A key of 2 *
            // kNbRpnNumbers + 5 unpacks to number 5 on channel 2.
            const auto number = static_cast<int32_t>(key % MidiAssignmentConfig::kNbRpnNumbers);
            const auto channel = static_cast<int32_t>(key / MidiAssignmentConfig::kNbRpnNumbers);
            const auto [min, max] = config.GetRPNMinMax(number, channel, isNRPN);
            WriteMidiAssignmentToXml(document, element, number, slot.mParamId, min, max, channel, true, true, true,
                                     isNRPN, false);
        }
}
} // namespace JuceVelmoraLib
