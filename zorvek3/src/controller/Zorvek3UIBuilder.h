#pragma once
// The product's GUI builder: the plug-in's builder with the product's own element types.
#include "wrapperlib/src/GUI/JucedUIBuilder.h"

namespace Zorvek3
{
class Zorvek3UIBuilder : public WrapperLib::JucedUIBuilder
{
public:
    // Always the builder of slot 0.
    Zorvek3UIBuilder(WrapperLib::IParamManager* manager, WrapperLib::IParamMappingMgr* mappings,
                     JuceVelmoraLib::IPresetManager* presets, JuceVelmoraLib::IMidiConfigManager* midiConfig,
                     JuceVelmoraLib::DeclarativeUI::SmartComponent* root,
                     std::function<std::int32_t()> instrumentOfSlot);
    ~Zorvek3UIBuilder() override;

    // Elements without a title fail; "zorvek3-pianoroll", "zorvek3-sequence-exporter" and "disto_visu" make the
    // product's widgets, other names nothing.
    JuceVelmoraLib::DeclarativeUI::SmartComponent* CreateCustomComponent(const Node* element,
                                                                         const std::string& title) override;

protected:
    // Elements without a title fail, with the element's name before the text.
    JuceVelmoraLib::DeclarativeUI::ISmartComponentListener* CreateCustomAction(const Node* element,
                                                                               const std::string& title) override;
};
} // namespace Zorvek3
