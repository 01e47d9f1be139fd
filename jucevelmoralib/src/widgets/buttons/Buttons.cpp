#include "jucevelmoralib/src/widgets/buttons/Buttons.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <memory>

namespace JuceVelmoraLib::Buttons
{
IButton* CreateIButton(const rapidxml::xml_node<char>* element, const std::string& title,
                       DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "type", element, style, "");
    // The composed kinds are not made yet: every non-empty type is refused.
    if (!type.empty())
        THROW_CEXCEPTION("IButton: Button unknown type='" + type + "'");
    const DeclarativeUI::ParametersAttributes record(element, title, context);
    std::unique_ptr<IButton> button;
    if (record.mParamId == -1)
        button = std::make_unique<IButton>(title);
    else
    {
        button = std::make_unique<IButton>(title, record.mGenerator, record.mParamId);
        DeclarativeUI::ReadViewParamAttributes(element, title, context, record, *button, false);
        DeclarativeUI::ApplyParametersAttributes(*button, *button, nullptr, record);
    }
    if (context.mRecordUsedComponents)
        context.mUsedComponentNames.insert("IButton");
    return button.release();
}
} // namespace JuceVelmoraLib::Buttons
