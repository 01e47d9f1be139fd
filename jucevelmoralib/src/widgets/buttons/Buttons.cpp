/*
 * Turns an XML element into a typed button. The "type" attribute picks a maker function, the
 * parameter record decides between the bound and the unbound constructor, and a bound button is
 * then given its view attributes, MIDI assignment and tooltip in that order. An unknown type
 * throws before any button is built.
 */
#include "jucevelmoralib/src/widgets/buttons/Buttons.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithIcon.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithMouseOverGroup.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithParamIncrement.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithToggleSwitch.h"

#include "basictools/CException.h"

#include <functional>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
using Maker = std::function<std::unique_ptr<IButton>(const std::string&, DeclarativeUI::IParameterControllerGenerator*,
                                                     std::int32_t)>;

// The constructor of a button class, bound (id not -1) or not.
template <class Button>
Maker MakerOf()
{
    // Both constructors must exist in every class used here, as both branches are compiled. With
    // id -1 the generator is ignored.
    return [](const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t id) {
        return id == -1 ? std::unique_ptr<IButton>(std::make_unique<Button>(name))
                        : std::unique_ptr<IButton>(std::make_unique<Button>(name, generator, id));
    };
}
} // namespace

// The caller owns the returned button. Until release() a unique_ptr holds it, so an exception in
// one of the later steps frees it.
IButton* IButton::Create(const rapidxml::xml_node<char>* element, const std::string& title,
                         DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "type", element, style, "");
    // An absent or empty type keeps this plain button.
    Maker makeButton = MakerOf<IButton>();
    if (!type.empty())
    {
        if (type == WithMouseOverGroup::kType)
            makeButton = MakerOf<ButtonComposer<MouseGroupButton, WithMouseOverGroup>>();
        else if (type == WithToggleSwitch::kType)
            makeButton = MakerOf<ButtonComposer<ToggleSwitch, WithToggleSwitch>>();
        else if (type == WithIcon::kType)
            makeButton = MakerOf<ButtonComposer<IconButton, WithIcon>>();
        else if (type == WithParamIncrement::kType)
            makeButton = MakerOf<ButtonComposer<IncrementButton, WithParamIncrement>>();
        else
            THROW_CEXCEPTION("IButton: Button unknown type='" + type + "'");
    }
    const DeclarativeUI::ParametersAttributes record(element, title, context);
    std::unique_ptr<IButton> button;
    // An unbound button skips the parameter steps entirely, so its view attributes are not read
    // here.
    if (record.mParamId == -1)
        button = makeButton(title, nullptr, -1);
    else
    {
        button = makeButton(title, record.mGenerator, record.mParamId);
        DeclarativeUI::ReadViewParamAttributes(element, title, context, record, *button, false);
        button->InitMidiAssignables(context.mMidiConfigManager, button.get());
        DeclarativeUI::ApplyParametersAttributes(*button, *button, context.mParamTooltipManager, record);
    }
    // Logs the plain name for each button and a second, typed name for composed ones: type "x"
    // would add "IButton" and "IButton_x".
    if (context.mRecordUsedComponents)
    {
        context.mUsedComponentNames.insert("IButton");
        if (!type.empty())
            context.mUsedComponentNames.insert("IButton_" + type);
    }
    return button.release();
}
} // namespace JuceVelmoraLib
