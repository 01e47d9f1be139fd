/*
 * Turns GUI description elements into the product's widgets and actions, picking them by element
 * name. Components go to the base builder first, then to the names known here, then to KxCommon.
 * Actions are matched here alone. Both paths hand a raw pointer to the caller, with null meaning
 * that the element was not recognised.
 */
#include "zorvek3/src/controller/Zorvek3UIBuilder.h"

#include "zorvek3/src/controller/widgets/RevertibleMiniPresetManager.h"
#include "zorvek3/src/controller/widgets/Zorvek3PianoRoll.h"
#include "zorvek3/src/controller/widgets/Zorvek3SequenceExporter.h"

#include "jucevelmoralib/src/widgets/displays/DistoVisualizer.h"
#include "kxcommon/src/KxCommon.h"

#include "basictools/CException.h"

#include <string_view>

namespace Zorvek3
{
namespace
{
constexpr const char* kTitleMissing = "Attribute (title) required not defined";

// The 0 lets rapidxml measure the attribute name itself, and true makes the match case-sensitive:
// "Title" does not count. An empty title value still passes.
bool HasTitle(const rapidxml::xml_node<char>* element)
{
    return element != nullptr && element->first_attribute("title", 0, true) != nullptr;
}

// Built from pointer and size, since rapidxml names need not be zero-terminated.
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
    // The base goes first, so an element it handles never reaches the title check below.
    if (auto* own = JucedUIBuilder::CreateCustomComponent(element, title))
        return own;
    if (!HasTitle(element))
        THROW_CEXCEPTION(kTitleMissing);
    // Names compare exactly; any other name makes nothing and the builder reports the element.
    const std::string name = NameOf(element);
    if (name == "zorvek3-pianoroll")
        return Zorvek3PianoRoll::Create(element, title, GetContext());
    if (name == "zorvek3-sequence-exporter")
        return Zorvek3SequenceExporter::Create(element, title, GetContext());
    if (name == "disto_visu")
        return JuceVelmoraLib::DistoVisualizer::Create(element, title, GetContext());
    // The effect screens and the wavetable visualiser; null for any other element.
    return JuceVelmoraLib::KxCommon::CreateComponent(element, title, GetContext());
}

JuceVelmoraLib::DeclarativeUI::ISmartComponentListener* Zorvek3UIBuilder::CreateCustomAction(const Node* element,
                                                                                             const std::string& title)
{
    // Checked before the name, so an untitled element throws here even when its name is unknown.
    if (!HasTitle(element))
        THROW_CEXCEPTION(NameOf(element) + ": " + kTitleMissing);
    // Create returns a unique_ptr; release gives the caller the only pointer to the listener.
    if (NameOf(element) == "revertible-mini_preset_manager")
        return RevertibleMiniPresetManager::Create(element, title, GetContext()).release();
    return nullptr;
}
} // namespace Zorvek3
