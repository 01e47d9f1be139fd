#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Components.h"

#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

namespace WrapperLib::MX3Components
{
using SysexUIBuilderUtils::HashTag;

std::unique_ptr<SysexComponent> Create(SysexShared& context, const rapidxml::xml_node<char>* element,
                                       std::string_view tag, const std::string& title)
{
    switch (HashTag(tag))
    {
    case HashTag("mx3_button"):
    {
        auto button = std::make_unique<MX3SysexButton>(title, std::nullopt);
        MX3SysexButton* held = button.get();
        button->mHidden.connect([held] { held->ClearHardwareButton(); });
        button->ParseAttributes(element, context);
        return button;
    }
    case HashTag("mx3_back_button"):
    {
        auto button = std::make_unique<MX3BackButton>(title, std::nullopt);
        button->SysexButton::ParseAttributes(element, context);
        button->mMonostable = true;
        return button;
    }
    default: return nullptr;
    }
}
} // namespace WrapperLib::MX3Components
