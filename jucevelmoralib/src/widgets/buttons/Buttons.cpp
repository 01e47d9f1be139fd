#include "jucevelmoralib/src/widgets/buttons/Buttons.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithParamIncrement.h"

#include "basictools/CException.h"

#include <memory>

namespace JuceVelmoraLib::Buttons
{
IButton* CreateIButton(const rapidxml::xml_node<char>* element, const std::string& title,
                       DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "type", element, style, "");
    // The other composed kinds are not made yet.
    if (!type.empty() && type != WithParamIncrement::kType)
        THROW_CEXCEPTION("IButton: Button unknown type='" + type + "'");
    const auto make = [&](auto&&... args) -> std::unique_ptr<IButton>
    {
        if (type.empty())
            return std::make_unique<IButton>(args...);
        return std::make_unique<ButtonComposer<IncrementButton, WithParamIncrement>>(args...);
    };
    const DeclarativeUI::ParametersAttributes record(element, title, context);
    std::unique_ptr<IButton> button;
    if (record.mParamId == -1)
        button = make(title);
    else
    {
        button = make(title, record.mGenerator, record.mParamId);
        DeclarativeUI::ReadViewParamAttributes(element, title, context, record, *button, false);
        DeclarativeUI::ApplyParametersAttributes(*button, *button, nullptr, record);
    }
    if (context.mRecordUsedComponents)
    {
        context.mUsedComponentNames.insert("IButton");
        if (!type.empty())
            context.mUsedComponentNames.insert("IButton_" + type);
    }
    return button.release();
}
} // namespace JuceVelmoraLib::Buttons
