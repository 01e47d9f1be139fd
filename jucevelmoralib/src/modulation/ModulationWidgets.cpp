/*
 * Turns a tag of the user interface description into the matching modulation component. The tag
 * text is reduced to a key and switched on; most branches hand the XML element, title and shared
 * context to the class's own Create, while the container and the source display are built from the
 * title alone. An unknown tag gives null, so the caller has to test the result before using it.
 */
#include "jucevelmoralib/src/modulation/ModulationWidgets.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/modulation/DestinationEditor.h"
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::TagKey;

DeclarativeUI::SmartComponent* CreateModulationComponent(const rapidxml::xml_node<char>* element,
                                                         const std::string& tag, const std::string& title,
                                                         DeclarativeUI::SShared& context)
{
    // C++ cannot switch on a string, so both sides go through TagKey, which must stay usable in
    // constant expressions for the labels. Two tags with equal keys would be rejected as duplicate
    // labels when compiling.
    switch (TagKey(tag))
    {
    case TagKey("source-editor-with-slots"): return SourceEditorWithSlots::Create(element, title, context);
    case TagKey("source-editor-with-matrix"): return SourceEditorWithMatrix::Create(element, title, context);
    case TagKey("destination-editor-with-slots"): return DestinationEditorWithSlots::Create(element, title, context);
    case TagKey("destination-editor-with-matrix"): return DestinationEditorWithMatrix::Create(element, title, context);
    case TagKey("draggable_modulation_container"): return new DraggableModulationContainer(title);
    case TagKey("modulation-drag-target"): return ModulationDragTarget::Create(element, title, context);
    case TagKey("modulation_drag_source"): return ModulationDragSource::Create(element, title, context);
    case TagKey("modulation_drag_dest"): return ModulationDragDestComponent::Create(element, title, context);
    case TagKey("modulation_drag_source_display"): return new ModulationDragSourceDisplay(title);
    default: return nullptr;
    }
}
} // namespace JuceVelmoraLib
