/*
 * Turns one element of a screen description into the component that its tag names. Create picks
 * the class by the hash of the tag, builds it with the title and whatever manager, controller or
 * parameter it takes, and in some cases has it read the element for further settings. The caller
 * owns the result. A tag without a case gives null, while a controlled button whose parameter
 * cannot be resolved makes its constructor throw.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Components.h"

#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Browser.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3BrowseFiltersScreen.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3MoreMenu.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ParamControlScreen.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3Screen2L.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

namespace WrapperLib::MX3Components
{
using SysexUIBuilderUtils::HashTag;
namespace Utils = SysexUIBuilderUtils;

namespace
{
// Reads the attributes while the static type is still T, then returns the pointer converted to the
// base type, so a case with no further settings stays a single expression.
template <class T>
std::unique_ptr<SysexComponent> Screen(std::unique_ptr<T> screen, const rapidxml::xml_node<char>* element,
                                       SysexShared& context)
{
    screen->ReadAttributes(element, context);
    return screen;
}
} // namespace

std::unique_ptr<SysexComponent> Create(SysexShared& context, const rapidxml::xml_node<char>* element,
                                       std::string_view tag, const std::string& title)
{
    OutputHWManager* manager = context.mOutputHWManager;
    // The case labels are hashes computed at compile time, so two tags with the same hash are
    // rejected as duplicate labels.
    switch (HashTag(tag))
    {
    case HashTag("mx3_browser"): return std::make_unique<MX3Browser>(title, manager);
    case HashTag("mx3_screen2l"): return Screen(std::make_unique<MX3Screen2L>(title, manager), element, context);
    case HashTag("mx3_browse_presets"):
    {
        auto screen = std::make_unique<MX3BrowsePresetsScreen>(title, manager);
        screen->ReadAttributes(element, context);
        screen->mIsHotswapSlot = Utils::OptionalBool(element, "is-hotswap-slot", context, false);
        return screen;
    }
    case HashTag("mx3_popup"):
    {
        auto popup = std::make_unique<MX3Popup>(title, manager);
        popup->ReadAttributes(element, context);
        popup->SetEventType(Utils::OptionalText(element, "event-type", context).value_or(std::string()));
        return popup;
    }
    case HashTag("mx3_edit_preset"):
        return Screen(std::make_unique<MX3EditPresetScreen>(title, manager), element, context);
    case HashTag("mx3_keyboard_settings"):
    {
        auto screen = std::make_unique<MX3KeyboardSettingsScreen>(title, manager);
        // Set before ReadAttributes, so it acts as a starting value that the element's own reading
        // comes after.
        screen->mBackAllowed = false;
        screen->ReadAttributes(element, context);
        return screen;
    }
    case HashTag("mx3_browse_filters"): return std::make_unique<MX3BrowseFiltersScreen>(title, manager);
    case HashTag("mx3_playlist_view"): return std::make_unique<MX3PlaylistView>(title, manager);
    case HashTag("mx3_more_menu"): return std::make_unique<MX3MoreMenu>(title, manager, false);
    case HashTag("mx3_button"):
    {
        auto button = std::make_unique<MX3SysexButton>(title, std::nullopt);
        MX3SysexButton* held = button.get();
        // The signal is reached through the button itself, so the lambda holds a plain pointer; a
        // shared owner here would make the button keep itself alive.
        button->mHidden.connect([held] { held->ClearHardwareButton(); });
        button->ParseAttributes(element, context);
        return button;
    }
    case HashTag("mx3_buttoncontrolled"):
    {
        const std::string param = Utils::RequiredText(element, "param", context);
        const std::optional<ParamId> id = context.ResolveParam(param);
        // -1 stands for a name that did not resolve; the button's constructor tests for exactly
        // this value and throws.
        auto button = std::make_unique<MX3SysexButtonControlled>(title, id ? static_cast<int64_t>(*id) : -1,
                                                                 context.mController);
        button->ParseAttributes(element, context);
        return button;
    }
    case HashTag("mx3_back_button"):
    {
        auto button = std::make_unique<MX3BackButton>(title, std::nullopt);
        // The qualified call bypasses any override, so the style and icon reading of
        // MX3SysexButton does not run for a back button.
        button->SysexButton::ParseAttributes(element, context);
        // Set after parsing, so the element cannot leave another value here.
        button->mMonostable = true;
        return button;
    }
    default: return nullptr;
    }
}
} // namespace WrapperLib::MX3Components
