// The simple toolbar's filter menu and the tag factories of both toolbars.
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"

#include <memory>
#include <sstream>

namespace JuceVelmoraLib
{
// ---------------------------------------------------------------------------------------------------------
// The simple toolbar

void SimpleBrowserToolbarPreset::OpenPresetMenu()
{
    // Both name lists are read once and handed on to the answer callback, because the menu ids are
    // positions in these two vectors. Asking the controller again after the click could give
    // another order and turn an id into a different bank or type.
    PresetBrowserController& controller = Controller();
    const int product = static_cast<int>(InstrumentCatalog::ProductId);
    const std::vector<std::string> banks = controller.GetPackNames(2, 2, product);
    const std::vector<std::string> selectedBanks = controller.GetPacksList().GetSelectedItems();
    // The menu ticks by a single name, so the first selected bank stands for the selection, and an
    // empty selection becomes an empty name.
    const std::string selectedBank = selectedBanks.empty() ? std::string() : selectedBanks.front();
    const std::vector<std::string> types = controller.GetTypeNamesForPack(2, "", 2, product);
    const std::vector<std::string> selectedTypes = controller.GetTypesList().GetSelectedItems();
    const std::string selectedType = selectedTypes.empty() ? std::string() : selectedTypes.front();

    juce::PopupMenu bankMenu;
    // One counter runs through both submenus: 1 is kept for ALL, banks start at 2 and types follow
    // on. With three banks and two types the banks get 2 to 4 and the types 5 and 6.
    // ApplyFilterChoice decodes the same layout, so the two must change together.
    int id = 2;
    // A tick needs the mode as well as the name, so a type sharing its name with the selected bank
    // is not ticked along with it.
    for (const std::string& bank : banks)
        bankMenu.addItem(id++, juce::String::fromUTF8(bank.c_str()), true, mFilterMode == 1 && bank == selectedBank);
    juce::PopupMenu typeMenu;
    for (const std::string& type : types)
        typeMenu.addItem(id++, juce::String::fromUTF8(type.c_str()), true, mFilterMode == 2 && type == selectedType);
    juce::PopupMenu menu;
    // A library without banks and types has nothing else to tick.
    menu.addItem(1, "ALL", true, mFilterMode == 0 || (banks.empty() && types.empty()));
    menu.addSeparator();
    menu.addSubMenu("Banks", bankMenu, true);
    menu.addSubMenu("Types", typeMenu, true);
    if (mInlineDelete)
    {
        // The negative id stays clear of the counted ones above, however many banks and types
        // there are. Zero could not be used, as JUCE returns it for a dismissed menu.
        menu.addItem(-1, "Delete current", true, false);
        menu.addSeparator();
    }
    // The button looks pressed while the menu is open. ApplyFilterChoice releases it, but without
    // a runner no answer ever comes, so that path has to release it here.
    if (mPresetNameButton != nullptr)
        mPresetNameButton->SetToggleState(true);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
    {
        if (mPresetNameButton != nullptr)
            mPresetNameButton->SetToggleState(false);
        return;
    }
    juce::PopupMenu::Options options;
    if (mPresetNameButton != nullptr)
        options = options.withTargetComponent(mPresetNameButton)
                      .withMinimumWidth(mPresetNameButton->getWidth())
                      .withMaximumNumColumns(5);
    // The lists are captured by copy since the answer may come after this method has returned.
    // WhileAlive ties the callback to the toolbar's lifetime.
    runner->ShowMenu(std::move(menu), options,
                     DeclarativeUI::WhileAlive(this, [banks, types](SimpleBrowserToolbarPreset& toolbar, int result) {
                         toolbar.Guarded("SimpleBrowserToolbarPreset menu",
                                         [&] { toolbar.ApplyFilterChoice(result, banks, types); });
                     }));
}

// Turns a menu id back into a filter: negative deletes, 0 is a dismissed menu, 1 is ALL, then come
// the banks and after them the types. Both vectors must be the ones the menu was built from.
void SimpleBrowserToolbarPreset::ApplyFilterChoice(int result, const std::vector<std::string>& banks,
                                                   const std::vector<std::string>& types)
{
    // Done before the first return, so a dismissed menu or a delete releases the button too.
    if (mPresetNameButton != nullptr)
        mPresetNameButton->SetToggleState(false);
    if (result == 0)
        return;
    if (result < 0)
    {
        ConfirmDeleteCurrent();
        return;
    }
    PresetBrowserController& controller = Controller();
    // First id after the banks. With three banks it is 5, so result 4 picks banks[2] and result 6
    // picks types[1].
    const int bankEnd = 2 + static_cast<int>(banks.size());
    if (result == 1)
    {
        // Bank and type filters exclude each other: each branch sets or clears both lists and then
        // records in mFilterMode which one is in force, for the ticks of the next menu.
        controller.GetPacksList().SetSelectedItems({}, false);
        controller.GetTypesList().SetSelectedItems({}, false);
        mFilterMode = 0;
    }
    else if (result < bankEnd)
    {
        controller.GetPacksList().SetSelectedItems({banks[static_cast<size_t>(result - 2)]}, false);
        controller.GetTypesList().SetSelectedItems({}, false);
        mFilterMode = 1;
    }
    else if (result - bankEnd < static_cast<int>(types.size()))
    {
        controller.GetPacksList().SetSelectedItems({}, false);
        controller.GetTypesList().SetSelectedItems({types[static_cast<size_t>(result - bankEnd)]}, false);
        mFilterMode = 2;
    }
    else
        return;
    // Runs once both lists hold their new selection. An id beyond the last type has already
    // returned, leaving filter and list as they were.
    controller.RefreshPresetList(true, true);
}

// Nothing is deleted in this method itself; that happens in the Ok handler. Without a popup there
// is no way to ask, so the call ends without effect.
void SimpleBrowserToolbarPreset::ConfirmDeleteCurrent()
{
    if (mMessagePopup == nullptr)
        return;
    // Held by value and captured below, so Ok deletes the preset named in the question even if
    // another one is displayed by then.
    const PresetDataId identity = GetDisplayedIdentity();
    ResetMessagePopup(IMessagePopup::kKindDelete);
    // Factory presets can be deleted only in sound design mode. Otherwise the popup just explains
    // the refusal, with a single Ok that changes nothing.
    if (identity.mIsFactory && !mPresetManager->IsSoundDesignModeActive())
    {
        mMessagePopup->SetMessage("You are not allowed to delete the selected preset");
        mMessagePopup->SetButton(
            0, "Ok", [] { return true; }, true, true);
        mMessagePopup->Show();
        return;
    }
    mMessagePopup->SetMessage("Are you sure you want to delete preset " + identity.mName + "?");
    // The handler can be called after the toolbar is gone; the pointer is then null and the preset
    // is left alone.
    const juce::Component::SafePointer<SimpleBrowserToolbarPreset> self(this);
    mMessagePopup->SetButton(
        0, "Ok",
        [self, identity] {
            SimpleBrowserToolbarPreset* toolbar = self.getComponent();
            if (toolbar == nullptr)
                return true;
            PresetBrowserController& controller = toolbar->Controller();
            // Path and key are looked up at the click, not when the question is shown. The key is
            // derived from the path, and the list is refreshed only after the deletion.
            const std::string path = controller.GetPresetFilePath(identity, true);
            const std::string key = controller.GetModel().GetPresetKey(path);
            controller.DeletePreset(key, path);
            controller.RefreshPresetList(true, true);
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------------------------------------------------
// The tag factories

namespace
{
using Node = rapidxml::xml_node<char>;

// A missing attribute yields an empty string, so callers that must tell missing from empty look
// for the attribute first.
std::string ReadString(const Node* element, const char* name, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalStringAttribute(context, name, element, nullptr, std::string());
}

bool ReadBool(const Node* element, const char* name, bool defaultValue, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalBoolAttribute(name, element, nullptr, defaultValue, context.mDoubleConstants);
}

// Shared by both factories: sets up the controller's extensions, builds the toolbar and applies
// the element's attributes. The caller owns the returned toolbar.
template <class Toolbar>
Toolbar* CreateToolbar(const Node* element, const std::string& name, IPresetManager* manager,
                       DeclarativeUI::SShared& context, DeclarativeUI::IGuiBuilder* builder)
{
    const std::string extension = ReadString(element, "extension", context);
    const std::string backupExtension = ReadString(element, "backup-extension", context);
    // In hosted mode the controller is not looked up here, so a missing one is no error and its
    // extensions stay untouched.
    if (!context.mHostedMode)
    {
        // No manager, no controller and a controller of another type all end as null, and so in
        // the exception below, before any toolbar exists.
        auto* controller = manager ? dynamic_cast<PresetBrowserController*>(manager->FindPresetBrowserController())
                                   : nullptr;
        if (controller == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        // ExportPreset and ExportBank later take their file suffixes from these two fields. They
        // are filled before SetImportExtensions is called.
        controller->mPresetExtension = extension;
        controller->mBackupExtension = backupExtension;
        controller->SetImportExtensions();
    }
    // Held by a unique_ptr until the end, so an exception while reading the attributes frees the
    // half-configured toolbar.
    auto toolbar = std::make_unique<Toolbar>(name, manager, context.mStandaloneHost, context.mHostSetting,
                                             context.mBuilderIndex);
    // Assigned only when the attribute is present; otherwise the toolbar keeps its own initial
    // value. The image path below works alike.
    if (XMLUtils::FindAttribute("inline-delete", element, nullptr) != nullptr)
        toolbar->mInlineDelete = XMLUtils::GetOptionalBoolAttribute("inline-delete", element, nullptr, false);
    if (XMLUtils::FindAttribute("instruments-img-path", element, nullptr) != nullptr)
        toolbar->SetInstrumentsImagePath(ReadString(element, "instruments-img-path", context));
    toolbar->mEnableSave = ReadBool(element, "enable-save", true, context);
    toolbar->mUpdateFiltersAfterImport = ReadBool(element, "update-filters-after-import", true, context);
    const bool showSubtype = ReadBool(element, "popup-show-subtype", false, context);
    const bool preserveOrder = ReadBool(element, "popup-preserve-type-order", true, context);
    const std::string characteristics = ReadString(element, "popup-shown-characs", context);
    std::vector<std::string> subtypeTypes;
    // Splits at commas and drops empty items without trimming blanks: "A,,B" gives A and B, while
    // "A, B" gives A and " B".
    std::stringstream list(ReadString(element, "popup-show-subtype-for-types", context));
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty())
            subtypeTypes.push_back(item);
    PresetPopupMenu& menu = toolbar->GetPresetPopupMenu();
    menu.mSubtypeTypes = subtypeTypes;
    menu.SetPopupOptions(showSubtype, characteristics, preserveOrder);
    toolbar->SetUIBuilder(builder);
    // Defaults to 10 when the attribute is missing; the upper limit is the largest 32-bit int.
    toolbar->mPresetLoadDelayMs = XMLUtils::GetOptionalAttributeWithMax<int>("preset-load-delay", element, nullptr, 10,
                                                                             context.mDoubleConstants, 2147483647);
    toolbar->mUsingPlaylists = context.IsUsingPlaylists();
    return toolbar.release();
}
} // namespace

BrowserToolbarPreset* CreateBrowserToolbarPreset(const Node* element, const std::string& name, IPresetManager* manager,
                                                 DeclarativeUI::SShared& context, DeclarativeUI::IGuiBuilder* builder)
{
    return CreateToolbar<BrowserToolbarPreset>(element, name, manager, context, builder);
}

BrowserToolbarPreset* CreateSimpleBrowserToolbarPreset(const Node* element, const std::string& name,
                                                       IPresetManager* manager, DeclarativeUI::SShared& context,
                                                       DeclarativeUI::IGuiBuilder* builder)
{
    auto* toolbar = CreateToolbar<SimpleBrowserToolbarPreset>(element, name, manager, context, builder);
    // Starts without a filter, so ALL is ticked when the menu first opens.
    toolbar->mFilterMode = 0;
    return toolbar;
}
} // namespace JuceVelmoraLib
