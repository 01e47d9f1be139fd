/*
 * Converts a tutorial step between its XML "screen" element and the fields that the editor
 * changes. One constructor reads an existing element, the other makes a new one with default
 * attributes. Title and preset setters update field and element together, whereas names, signals,
 * texts and zones reach the element when WriteComponentsAndListeners runs. That method replaces
 * the signal, body and zone children with ones made from the fields, so children that were skipped
 * on reading aren't written again. Strings put into the tree are first copied into the document's
 * memory, because rapidxml stores pointers and not text.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepModel.h"

#include "jucevelmoralib/src/Tutorials/TutoNumbers.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <stdexcept>

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
using XmlAttribute = rapidxml::xml_attribute<char>;

// A missing attribute reads as empty, so callers that must tell missing from empty test the
// pointer themselves. The view points into the document and is copied wherever it is kept.
std::string_view Value(const XmlAttribute* attribute)
{
    return attribute == nullptr ? std::string_view {} : std::string_view(attribute->value(), attribute->value_size());
}

XmlAttribute* Find(XmlNode* element, const char* name)
{
    return element->first_attribute(name);
}

// Every piece between ";", empty ones included.
std::vector<std::string> SplitNames(std::string_view text)
{
    // "a;;b" gives "a", "" and "b", and an empty text gives one empty piece, not an empty list.
    // JoinNames drops the empty pieces again.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(';', start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        // Tests the result and not the position, so a skipped first name leaves no leading
        // separator: "", "a", "b" becomes "a;b".
        if (!joined.empty())
            joined += ';';
        joined += name;
    }
    return joined;
}

// A copy in the document's own memory, so that it lives as long as the document.
const char* Copy(XmlDocument& document, std::string_view text)
{
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    std::copy(text.begin(), text.end(), copy);
    // rapidxml measures a string by its terminator when it gets no size or a size of 0, as with
    // node names and empty values here.
    copy[text.size()] = '\0';
    return copy;
}

XmlAttribute* MakeAttribute(XmlDocument& document, std::string_view name, std::string_view value)
{
    return document.allocate_attribute(Copy(document, name), Copy(document, value), name.size(), value.size());
}

void SetValue(XmlDocument& document, XmlAttribute* attribute, std::string_view value)
{
    // The former value's memory stays in the document's pool until the pool is cleared.
    attribute->value(Copy(document, value), value.size());
}

// Sets the attribute when it exists; otherwise adds it, before "text" or last, unless the value is empty.
void WriteNameList(XmlDocument& document, XmlNode* element, const char* name, const std::string& value)
{
    if (XmlAttribute* existing = Find(element, name))
    {
        // An existing attribute is kept even when the list is now empty; it then holds an empty
        // value.
        SetValue(document, existing, value);
        return;
    }
    if (value.empty())
        return;
    XmlAttribute* attribute = MakeAttribute(document, name, value);
    if (XmlAttribute* text = Find(element, "text"))
        element->insert_attribute(text, attribute);
    else
        element->append_attribute(attribute);
}

void RemoveChildren(XmlNode* element, const char* name)
{
    for (XmlNode* child = element->first_node(name); child != nullptr;)
    {
        // Read before the removal, because a removed node no longer has siblings to ask for.
        XmlNode* next = child->next_sibling(name);
        element->remove_node(child);
        child = next;
    }
}

XmlNode* AppendChild(XmlDocument& document, XmlNode* element, const char* name)
{
    XmlNode* child = document.allocate_node(rapidxml::node_element, Copy(document, name));
    element->append_node(child);
    return child;
}
} // namespace

std::optional<int> SignalValueFromName(std::string_view name)
{
    if (name == "SwitchOn")
        return kSignalSwitchOn;
    if (name == "SwitchOff")
        return kSignalSwitchOff;
    return std::nullopt;
}

// The reverse of SignalValueFromName. An unknown value gives an empty name, which the writer takes
// as the sign to skip that signal.
std::string_view SignalValueName(int value)
{
    switch (value)
    {
    case kSignalSwitchOn: return "SwitchOn";
    case kSignalSwitchOff: return "SwitchOff";
    default: return {};
    }
}

// Strict reading that throws as std::stoi does: out_of_range for a number too large for int,
// invalid_argument for other unreadable text. Nothing here catches it, so a bad zone number ends
// the construction of the step.
int ReadZoneNumber(std::string_view text)
{
    const auto read = TutoNumbers::ReadInteger<int>(text);
    if (read.status == TutoNumbers::ReadStatus::kOutOfRange)
        throw std::out_of_range("stoi argument out of range");
    if (!read.Ok())
        throw std::invalid_argument("invalid stoi argument");
    return read.value;
}

StepController::StepController(int stepId, XmlNode* screen, TutoZoneSelection* overlay)
    : id(stepId), element(screen), zoneOverlay(overlay)
{
    if (const XmlAttribute* attribute = Find(element, "listeners"))
        listeners = SplitNames(Value(attribute));
    if (const XmlAttribute* attribute = Find(element, "components"))
        components = SplitNames(Value(attribute));
    // "focus" replaces one of the lists read above. Without "cond" it names the components, with a
    // non-empty "cond" the listeners, and with an empty "cond" it is ignored. So focus "a;b"
    // without "cond" gives the components "a" and "b".
    if (const XmlAttribute* focus = Find(element, "focus"))
    {
        const XmlAttribute* condition = Find(element, "cond");
        if (condition == nullptr)
            components = SplitNames(Value(focus));
        else if (!Value(condition).empty())
            listeners = SplitNames(Value(focus));
    }
    // A text given as an attribute becomes the first substep, in body style. The attribute is
    // removed because the writer puts that substep out as a "body" child, and the text would
    // otherwise be there twice at the next reading.
    if (XmlAttribute* text = Find(element, "text"))
    {
        substeps.push_back({std::string(Value(text)), kTutoStyleBody});
        element->remove_attribute(text);
    }
    title = std::string(Value(Find(element, "title")));
    preset = std::string(Value(Find(element, "preset")));

    for (XmlNode* body = element->first_node("body"); body != nullptr; body = body->next_sibling("body"))
    {
        const XmlAttribute* style = Find(body, "style");
        if (style == nullptr)
            continue;
        const std::string name(Value(style));
        const std::optional<TutoTextStyle> number = TutoTextStyleFromName(name);
        if (!number)
        {
            CLOG("gui", LogLevel::Warning, "[StepController::StepController] Style not found : ", name);
            continue;
        }
        // An image keeps its file in "path" where the other styles have "text"; the writer makes
        // the same choice.
        const XmlAttribute* text = Find(body, *number == kTutoStyleImage ? "path" : "text");
        if (text != nullptr)
            substeps.push_back({std::string(Value(text)), *number});
    }

    for (XmlNode* node = element->first_node("zone"); node != nullptr; node = node->next_sibling("zone"))
    {
        const XmlAttribute* x = Find(node, "x");
        const XmlAttribute* y = Find(node, "y");
        const XmlAttribute* w = Find(node, "w");
        const XmlAttribute* h = Find(node, "h");
        // A zone needs all four numbers; with one missing it is left out, while id, parent and
        // offset are optional.
        if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            continue;
        TutoZone zone;
        zone.bounds = {ReadZoneNumber(Value(x)), ReadZoneNumber(Value(y)), ReadZoneNumber(Value(w)),
                       ReadZoneNumber(Value(h))};
        zone.id = std::string(Value(Find(node, "id")));
        zone.parent = std::string(Value(Find(node, "parent")));
        if (const XmlAttribute* offset = Find(node, "offset-y"))
            zone.offsetY = ReadZoneNumber(Value(offset));
        zones.push_back(std::move(zone));
    }
    // Zones are stored unscaled and the writer works from the scaled bounds, so these have to be
    // filled in even if the zones are never edited.
    const float scale = Scale();
    for (TutoZone& zone : zones)
        zone.UpdateScaledBounds(scale);

    for (XmlNode* node = element->first_node("signal"); node != nullptr; node = node->next_sibling("signal"))
    {
        const XmlAttribute* dest = Find(node, "dest");
        const XmlAttribute* slot = Find(node, "slot");
        if (dest == nullptr || slot == nullptr)
            continue;
        // Signals are keyed by destination, so of two with the same "dest" the later one wins.
        if (const std::optional<int> value = SignalValueFromName(Value(slot)))
            signals[std::string(Value(dest))] = *value;
        else
            CLOG("gui", LogLevel::Warning,
                 "[StepController::StepController] slot not found : ", std::string(Value(slot)));
    }
}

StepController::StepController(int stepId, XmlDocument& document, TutoZoneSelection* overlay)
    : id(stepId), zoneOverlay(overlay), title("No Title")
{
    // The element is allocated from the document but not inserted into its tree here; that is left
    // to the caller.
    element = document.allocate_node(rapidxml::node_element, Copy(document, "screen"));
    element->append_attribute(MakeAttribute(document, "cond", "next"));
    element->append_attribute(MakeAttribute(document, "components", ""));
    // Present from the start because SetTitle changes an existing attribute and doesn't create
    // one.
    element->append_attribute(MakeAttribute(document, "title", "No Title"));
}

float StepController::Scale() const
{
    // The overlay is held through a pointer that turns null when the component is deleted, in
    // which case the zones count as unscaled.
    const TutoZoneSelection* overlay = zoneOverlay.getComponent();
    const float scale = overlay == nullptr ? 1.0f : overlay->GetScaleFactor();
    // The result is a divisor in WriteComponentsAndListeners, so zero, negative and NaN factors
    // are replaced by 1.
    if (scale > 0.0f)
        return scale;
    CLOG("gui", LogLevel::Warning, "Tutorials - the zone overlay's scale factor ", scale, " is taken as 1");
    return 1.0f;
}

// An attribute is created for a non-empty preset. Clearing one that exists sets it to an empty
// value, and clearing a missing one adds nothing.
void StepController::SetPreset(const std::string& text, XmlDocument& document)
{
    if (element == nullptr)
        return;
    preset = text;
    XmlAttribute* attribute = Find(element, "preset");
    if (attribute == nullptr && !preset.empty())
    {
        attribute = MakeAttribute(document, "preset", preset);
        element->append_attribute(attribute);
    }
    if (attribute != nullptr)
        SetValue(document, attribute, preset);
}

void StepController::SetTitle(const std::string& text, XmlDocument& document)
{
    title = text;
    if (element == nullptr)
        return;
    if (XmlAttribute* attribute = Find(element, "title"))
        SetValue(document, attribute, title);
}

void StepController::WriteComponentsAndListeners(XmlDocument& document)
{
    if (element == nullptr)
        return;
    // Its names are already in the components or listeners. Left in place, it would replace the
    // written list at the next reading.
    if (XmlAttribute* focus = Find(element, "focus"))
        element->remove_attribute(focus);
    WriteNameList(document, element, "components", JoinNames(components));
    WriteNameList(document, element, "listeners", JoinNames(listeners));

    // The old children go before the new ones are appended; otherwise each write would add another
    // set.
    RemoveChildren(element, "signal");
    for (const auto& [dest, value] : signals)
    {
        const std::string_view name = SignalValueName(value);
        if (name.empty())
        {
            CLOG("gui", LogLevel::Warning, "[StepController::WriteComponentsAndListeners] Slot not found : ", value);
            continue;
        }
        XmlNode* signal = AppendChild(document, element, "signal");
        signal->append_attribute(MakeAttribute(document, "dest", dest));
        signal->append_attribute(MakeAttribute(document, "slot", name));
        signal->append_attribute(MakeAttribute(document, "value", "1"));
    }

    RemoveChildren(element, "body");
    for (const Substep& substep : substeps)
    {
        const std::string_view style = TutoTextStyleName(static_cast<TutoTextStyle>(substep.style));
        if (style.empty())
        {
            CLOG("gui", LogLevel::Warning,
                 "[StepController::WriteComponentsAndListeners] Style not found : ", substep.style);
            continue;
        }
        XmlNode* body = AppendChild(document, element, "body");
        body->append_attribute(
            MakeAttribute(document, substep.style == kTutoStyleImage ? "path" : "text", substep.text));
        body->append_attribute(MakeAttribute(document, "style", style));
    }

    RemoveChildren(element, "zone");
    // Turns overlay sizes back into stored ones, truncating the fraction. At a scale of 0.5 the
    // ratio is 2 and 50 becomes 100; at 1.5, 100 becomes 66.
    const float ratio = 1.0f / Scale();
    const auto unscale = [ratio](int value) {
        return std::to_string(static_cast<int>(static_cast<float>(value) * ratio));
    };
    for (const TutoZone& zone : zones)
    {
        XmlNode* node = AppendChild(document, element, "zone");
        node->append_attribute(MakeAttribute(document, "x", unscale(zone.scaledBounds.getX())));
        node->append_attribute(MakeAttribute(document, "y", unscale(zone.scaledBounds.getY())));
        node->append_attribute(MakeAttribute(document, "w", unscale(zone.scaledBounds.getWidth())));
        node->append_attribute(MakeAttribute(document, "h", unscale(zone.scaledBounds.getHeight())));
        node->append_attribute(MakeAttribute(document, "id", zone.id));
        // A live parent component's present name takes precedence over the name that was read.
        // Without either, both "parent" and "offset-y" are left out.
        juce::Component* parent = zone.parentComponent.getComponent();
        if (parent != nullptr || !zone.parent.empty())
        {
            node->append_attribute(
                MakeAttribute(document, "parent", parent != nullptr ? parent->getName().toStdString() : zone.parent));
            node->append_attribute(MakeAttribute(document, "offset-y", std::to_string(zone.offsetY)));
        }
    }
}
} // namespace JuceVelmoraLib::TutoEditor
