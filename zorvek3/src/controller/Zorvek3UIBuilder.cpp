#include "zorvek3/src/controller/Zorvek3UIBuilder.h"

#include "basictools/CException.h"

#include <string_view>

namespace Zorvek3
{
namespace
{
constexpr const char* kTitleMissing = "Attribute (title) required not defined";

bool HasTitle(const rapidxml::xml_node<char>* element)
{
    return element != nullptr && element->first_attribute("title", 0, true) != nullptr;
}

std::string NameOf(const rapidxml::xml_node<char>* element)
{
    return element != nullptr ? std::string(element->name(), element->name_size()) : std::string();
}
} // namespace

Zorvek3UIBuilder::Zorvek3UIBuilder(WrapperLib::IParamManager* manager, WrapperLib::IParamMappingMgr* mappings,
                                   JuceVelmoraLib::IPresetManager* presets,
                                   JuceVelmoraLib::IMidiConfigManager* midiConfig,
                                   JuceVelmoraLib::DeclarativeUI::SmartComponent* root,
                                   std::function<std::int32_t()> instrumentOfSlot)
    : JucedUIBuilder(manager, mappings, presets, midiConfig, root, 0, std::move(instrumentOfSlot))
{
}

Zorvek3UIBuilder::~Zorvek3UIBuilder() = default;

JuceVelmoraLib::DeclarativeUI::SmartComponent* Zorvek3UIBuilder::CreateCustomComponent(const Node* element,
                                                                                       const std::string& title)
{
    if (auto* own = JucedUIBuilder::CreateCustomComponent(element, title))
        return own;
    if (!HasTitle(element))
        THROW_CEXCEPTION(kTitleMissing);
    // "zorvek3-pianoroll", "zorvek3-sequence-exporter" and "disto_visu" get their creators with their
    // widgets; until then, and for every other name, nothing is made and the builder reports the element.
    return nullptr;
}

JuceVelmoraLib::DeclarativeUI::ISmartComponentListener* Zorvek3UIBuilder::CreateCustomAction(const Node* element,
                                                                                             const std::string&)
{
    if (!HasTitle(element))
        THROW_CEXCEPTION(NameOf(element) + ": " + kTitleMissing);
    // "revertible-mini_preset_manager" gets its creator with the manager.
    return nullptr;
}
} // namespace Zorvek3
