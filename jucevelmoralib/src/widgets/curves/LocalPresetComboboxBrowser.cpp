/*
 * Shows the current preset of one target and opens a menu to load, delete or save presets, all
 * through a linked manager. Presets are addressed by one flat index, factory presets first and
 * user presets after them, and menu ids are that index plus 1. A click builds the menu in
 * OpenMenu; its result passes through OnMenuResult to HandleMenuResult, which loads, saves or asks
 * before deleting. The manager must be linked before InitAfterAllGUILoaded, which also finds the
 * popups. The controlled form at the end lets a discrete parameter choose the target.
 */
#include "jucevelmoralib/src/widgets/curves/LocalPresetComboboxBrowser.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// This code lies in Unicode's private use area, so it needs the icon font that PaintComponent
// selects before drawing it.
const juce::juce_wchar kDeleteGlyph = 0xE905;
const char* const kSaveGlyph = "\xEE\xA8\x9C"; // U+EA1C

// Moves each channel a sixth of the way to 255 and keeps the alpha: 0 becomes 42 and 255 stays
// 255.
juce::Colour Lightened(juce::Colour colour)
{
    const auto up = [](juce::uint8 c) { return juce::uint8(int(255.0 - (255.0 - c) * 0.8333333)); };
    return juce::Colour(up(colour.getRed()), up(colour.getGreen()), up(colour.getBlue()), colour.getAlpha());
}

// Finds a popup by name and checks its type, so a layout with a wrong component fails with a clear
// message during setup and not when the popup is first used.
template <class T>
T* RequiredPopup(BasicShared& context, const char* name)
{
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        THROW_CEXCEPTION(std::string("[LocalPresetComboboxBrowser] Mandatory component ") + name + " not found.");
    auto* popup = dynamic_cast<T*>(shared->GetRequiredComponent(name, "LocalPresetComboboxBrowser", ""));
    if (popup == nullptr)
        THROW_CEXCEPTION(std::string("[LocalPresetComboboxBrowser] Mandatory component ") + name +
                         " has the wrong type.");
    return popup;
}
} // namespace

// ---- menu items ----

LocalPresetPopupItem::LocalPresetPopupItem(const std::string& name, LocalPresetMenu* menu, bool deletable,
                                           bool isCurrent)
    : SmartComponent(name), mIconFont(AFont::GetInstance()->GetFontOr("Velmora.ttf", juce::Font(), "gui")),
      mDeletable(deletable), mIsCurrent(isCurrent), mMenu(menu)
{
    setRepaintsOnMouseActivity(true);
}

// A press in the right 15 percent of a deletable item, beyond x = 170 at a width of 200, marks the
// whole menu for deletion. The press still goes on to the base class, and HandleMenuResult later
// reads the flag to tell deleting from loading.
void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& e)
{
    if (mDeletable && float(juce::roundToInt(e.position.x)) > 0.85f * float(getWidth()) && mMenu != nullptr)
        mMenu->mDeleteRequested = true;
    SmartComponent::mouseDown(e);
}

void LocalPresetPopupItem::PaintComponent(juce::Graphics& g)
{
    if (mIsCurrent)
        g.fillAll(mBackgroundColour);
    if (mHasHoverColour && isMouseOver(true))
        g.fillAll(mHoverColour);
    // The menu wraps a custom item in its own component, and that parent knows about highlighting,
    // including by keyboard.
    const auto* wrapper = dynamic_cast<juce::PopupMenu::CustomComponent*>(getParentComponent());
    const bool highlighted = wrapper != nullptr && wrapper->isItemHighlighted();
    const int width = getWidth();
    const int w = std::max(width - 2, 0);
    const int h = std::max(getHeight() - 2, 0);
    // The text sits between a left margin and a right strip for the delete glyph. At 200 by 22,
    // the margin is 25 and the strip int(24) + 3 = 27, so the text gets 198 - 25 - 27 = 146 pixels
    // and the glyph starts at 172, close to the click zone in mouseDown. Limiting both parts to
    // the width keeps the text from getting a negative one.
    const int m = std::min(w, 5 * h / 4);
    int gap = mDeletable ? int(0.12 * width) + 3 : 3;
    gap = std::min(gap, w - m);
    g.setFont(mFont);
    g.setColour(highlighted || mIsCurrent ? mHighlightTextColour : mTextColour);
    g.drawFittedText(getName(), juce::Rectangle<int>(m + 1, 1, w - m - gap, h), juce::Justification::centredLeft, 1,
                     1.0f);
    if (mDeletable)
    {
        g.setFont(mIconFont.withHeight(0.75f * float(getHeight())));
        g.drawFittedText(juce::String::charToString(kDeleteGlyph), juce::Rectangle<int>(w - gap + 1, 1, gap, h),
                         juce::Justification::centred, 1);
    }
}

// ---- the browser ----

LocalPresetComboboxBrowser* LocalPresetComboboxBrowser::Create(const rapidxml::xml_node<char>* node,
                                                               const std::string& title,
                                                               DeclarativeUI::SShared& context)
{
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(title);
    browser->ReadAttributes(node, context);
    return browser.release();
}

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name) : ComboboxView(name)
{
    // Wraps each slot body in a check that the browser still exists, because the bodies use this
    // directly.
    const auto slot = [this](const char* slotName, std::function<void()> body) {
        RegisterSlot<void()>(slotName, std::function<void()>([safe = SafePointer<LocalPresetComboboxBrowser>(this),
                                                              body = std::move(body)] {
                                 if (safe != nullptr)
                                     body();
                             }));
    };
    // The index is cleared before the name is refreshed; otherwise UpdateDisplayedName would fall
    // back to the name of the preset just unselected.
    slot("UnselectPreset", [this] {
        mCurrentPresetIndex = -1;
        if (mManager != nullptr && mTargetId >= 0)
            mManager->SetTargetPresetName(size_t(mTargetId), "");
        UpdateDisplayedName(false);
    });
    slot("CloseSavePopup", [this] {
        if (mSavePopup != nullptr)
            mSavePopup->Hide();
    });
    slot("ReloadCurrentPreset", [this] {
        if (mCurrentPresetIndex != -1 && mManager != nullptr)
            Load(mCurrentPresetIndex);
    });
    // An existing user preset "Global" is overwritten; when none is listed, the save is asked to
    // refuse an existing one.
    slot("SaveGlobal", [this] {
        if (mUseGlobal && mManager != nullptr)
            SavePresetAs("Global", GlobalUserIndex() < 0);
    });
    slot("LoadGlobal", [this] {
        const int user = GlobalUserIndex();
        if (mUseGlobal && user >= 0)
            Load(static_cast<int>(FactoryCount()) + user);
    });
    // Steps through factory and user presets as one ring. The remainder in C++ keeps the sign, so
    // total is added and the remainder taken again: of 5 presets, stepping back from 0 gives -1,
    // then 4. The index moves even if the load fails.
    const auto step = [this](int delta) {
        if (mManager == nullptr)
            return;
        const int total = static_cast<int>(mManager->GetPresetCount());
        if (total <= 0)
            return;
        // Nothing selected is index -1: next gives the first preset, previous the one before the last.
        mCurrentPresetIndex = ((mCurrentPresetIndex + delta) % total + total) % total;
        Load(mCurrentPresetIndex);
        UpdateDisplayedName(false);
    };
    slot("SetNextItem", [step] { step(1); });
    slot("SetPreviousItem", [step] { step(-1); });
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser() = default;

void LocalPresetComboboxBrowser::ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    ReadViewAttributes(node, context);
    const auto& constants = context.mDoubleConstants;
    mTextColour = AColour::GetOptionalColourAttribute("browser-text-color", node, style, context, mTextColour);
    mHoverColour = AColour::GetOptionalColourAttribute("browser-hover-color", node, style, context, mHoverColour);
    mHeaderText = XMLUtils::GetOptionalStringAttribute(context, "browser-header", node, style, mHeaderText);
    mNoneText = XMLUtils::GetOptionalStringAttribute(context, "none-text", node, style, mNoneText);
    mShowPresetName = XMLUtils::GetOptionalBoolAttribute("show-preset-name", node, style, false, constants);
    mShowSave = XMLUtils::GetOptionalBoolAttribute("show-save", node, style, false, constants);
    mCustomItemText = XMLUtils::GetOptionalStringAttribute(context, "custom-item", node, style, "");
    mTargetId = XMLUtils::GetOptionalAttributeWithMax<int>("target-id", node, style, 0, constants, INT_MAX);
    mUseGlobal = XMLUtils::GetOptionalBoolAttribute("use-global", node, style, mUseGlobal, constants);
}

// Signals are created on first request, and a repeated request returns true without registering
// again. A null pointer therefore means nothing asked for the signal, and HandleMenuResult tests
// for that before emitting.
bool LocalPresetComboboxBrowser::CreateSignal(const std::string& name)
{
    if (name == "CustomItemClicked")
    {
        if (mCustomItemClickedSignal == nullptr)
        {
            mCustomItemClickedSignal = std::make_unique<DeclarativeUI::Signal<void()>>();
            RegisterSignal<void()>(name, mCustomItemClickedSignal.get());
        }
        return true;
    }
    if (name == "GlobalPresetClicked")
    {
        if (mGlobalPresetClickedSignal == nullptr)
        {
            mGlobalPresetClickedSignal = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
            RegisterSignal<void(std::int32_t)>(name, mGlobalPresetClickedSignal.get());
        }
        return true;
    }
    return ComboboxView::CreateSignal(name);
}

void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mCurrentPresetName.clear();
    mCurrentPresetIndex = -1;
    ComboboxView::UpdateAfterChildrenLoading();
}

// Throws if no manager was linked beforehand. The popups are looked up here because they are
// separate components, found by name once the interface is loaded.
void LocalPresetComboboxBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    ComboboxView::InitAfterAllGUILoaded(context);
    if (mManager == nullptr)
        THROW_CEXCEPTION("Local Preset Combo Browser : no manager linked.");
    mSavePopup = RequiredPopup<TextInputPopup>(context, "TextInputPopup");
    mMessagePopup = RequiredPopup<MessagePopup>(context, "MessagePopup");
    UpdateDisplayedName(false);
}

size_t LocalPresetComboboxBrowser::FactoryCount() const
{
    return mManager != nullptr ? mManager->GetFactoryPresets().size() : 0;
}

// Returns a position within the user list, not a flat index, so callers add FactoryCount: with 10
// factory presets and "Global" third among the user ones, this gives 2 and the flat index is 12.
int LocalPresetComboboxBrowser::GlobalUserIndex() const
{
    if (mManager == nullptr)
        return -1;
    const auto& users = mManager->GetUserPresets();
    const auto found = std::find(users.begin(), users.end(), "Global");
    return found == users.end() ? -1 : static_cast<int>(found - users.begin());
}

// The index is checked for being negative before the cast to size_t, which would turn -1 into a
// huge number.
bool LocalPresetComboboxBrowser::Load(int index)
{
    // A negative target is one the manager refuses.
    const size_t target = mTargetId >= 0 ? size_t(mTargetId) : size_t(-1);
    return mManager != nullptr && index >= 0 && mManager->LoadPreset(size_t(index), target);
}

void LocalPresetComboboxBrowser::ShowName(const std::string& name)
{
    if (mShowPresetName)
        SetText(name.empty() ? mNoneText : name);
}

// The target's own name wins. The selected preset's name is a fallback for an unnamed target, and
// is skipped when the target has just changed, since the selection was made for the previous one.
// The index itself is left alone; OpenMenu drops it if it no longer matches the name.
void LocalPresetComboboxBrowser::UpdateDisplayedName(bool targetChanged)
{
    if (mManager == nullptr)
        return;
    const auto& names = mManager->GetTargetPresetNames();
    std::string name = mTargetId >= 0 && size_t(mTargetId) < names.size() ? names[size_t(mTargetId)] : "";
    if (!targetChanged && name.empty() && mCurrentPresetIndex != -1)
        name = mManager->GetPresetNameFromIdx(size_t(mCurrentPresetIndex));
    mCurrentPresetName = name;
    ShowName(name);
}

// Ignores other targets, then finds the flat index again from the name. The factory list is
// searched first, so a name present in both lists selects the factory preset. A name in neither
// list is still shown, with no preset selected.
void LocalPresetComboboxBrowser::OnTargetPresetNameChanged(size_t target, const std::string& name)
{
    if (mTargetId < 0 || target != size_t(mTargetId))
        return;
    mCurrentPresetName = name;
    mCurrentPresetIndex = -1;
    if (mManager != nullptr)
    {
        const auto& factory = mManager->GetFactoryPresets();
        const auto& users = mManager->GetUserPresets();
        if (const auto f = std::find(factory.begin(), factory.end(), name); f != factory.end())
            mCurrentPresetIndex = static_cast<int>(f - factory.begin());
        else if (const auto u = std::find(users.begin(), users.end(), name); u != users.end())
            mCurrentPresetIndex = static_cast<int>(factory.size()) + static_cast<int>(u - users.begin());
    }
    ShowName(name);
}

// The menu refers to the custom item without owning it, so the item is kept in menu.mItems and
// must live as long as the menu is shown. Moving the unique_ptr there does not move the item
// itself. The width is that of the text plus 50 scaled pixels for the margins and the delete
// glyph.
void LocalPresetComboboxBrowser::AddPresetItem(LocalPresetMenu& menu, int id, const std::string& name, bool deletable,
                                               bool isCurrent)
{
    auto item = std::make_unique<LocalPresetPopupItem>(name, &menu, deletable, isCurrent);
    item->mFont = menu.mFont;
    item->mTextColour = menu.mTextColour;
    item->mHighlightTextColour = menu.mHighlightTextColour;
    item->mHasHoverColour = menu.mHoverColour.getARGB() != 0x00FFFFFFu;
    item->mHoverColour = menu.mHoverColour;
    item->mBackgroundColour = Lightened(menu.mHoverColour);
    const int width = int(std::ceil(menu.mFont.getStringWidthFloat(juce::String::fromUTF8(name.c_str())))) +
                      int(50.0f * GetScaleFactor());
    item->setSize(width, menu.mItemHeight);
    menu.mMenu.addCustomItem(id, *item, width, menu.mItemHeight, true, nullptr, juce::String::fromUTF8(name.c_str()));
    menu.mItems.push_back(std::move(item));
}

// A name with a slash is shown under a section header: "Bass/Deep" gives the header "Bass" and the
// item "Deep". Just the first slash splits, so "A/B/C" shows "B/C" under "A". A header is added
// when the folder differs from the last one, so presets of one folder have to be adjacent to share
// it.
void LocalPresetComboboxBrowser::AddPresetEntry(LocalPresetMenu& menu, const std::string& name, bool isUser, int& id,
                                                std::string& group)
{
    const size_t slash = name.find('/');
    // Ids start at 1, so an index of -1 gives 0 here and matches no item.
    const bool current = id == mCurrentPresetIndex + 1;
    if (slash == std::string::npos)
    {
        const bool deletable = isUser && !(mUseGlobal && name == "Global");
        AddPresetItem(menu, id, name, deletable, current);
    }
    else
    {
        const std::string folder = name.substr(0, slash);
        if (folder != group)
        {
            menu.mMenu.addSectionHeader(juce::String::fromUTF8(folder.c_str()));
            group = folder;
        }
        AddPresetItem(menu, id, name.substr(slash + 1), isUser, current);
    }
    ++id;
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent& e)
{
    ComboboxView::mouseDown(e);
    OpenMenu();
}

void LocalPresetComboboxBrowser::OpenMenu()
{
    if (mManager == nullptr)
        return;
    auto menu = std::make_shared<LocalPresetMenu>();
    juce::LookAndFeel& look = getLookAndFeel();
    menu->mTextColour = look.findColour(juce::PopupMenu::textColourId);
    // A colour of 0 counts as not set and falls back to the look and feel.
    menu->mHighlightTextColour = mTextColour.getARGB() != 0 ? mTextColour
                                                            : look.findColour(juce::PopupMenu::highlightedTextColourId);
    menu->mHoverColour = mHoverColour.getARGB() != 0 ? mHoverColour
                                                     : look.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    menu->mFont = look.getPopupMenuFont();
    menu->mItemHeight = juce::roundToInt(menu->mFont.getHeightInPoints() * 1.4f);

    // Refreshing comes before the items are built, because their ids are positions in these lists.
    mManager->RefreshPresetLists();
    if (!mHeaderText.empty())
        menu->mMenu.addSectionHeader(juce::String::fromUTF8(mHeaderText.c_str()));
    // After the refresh the stored index may point at another preset; the name shows whether it is
    // still the same one, and if not, no item is marked and Save is disabled.
    if (mCurrentPresetIndex != -1 && mCurrentPresetName != mManager->GetPresetNameFromIdx(size_t(mCurrentPresetIndex)))
        mCurrentPresetIndex = -1;
    int id = 1;
    std::string group;
    for (const std::string& name : mManager->GetFactoryPresets())
        AddPresetEntry(*menu, name, false, id, group);
    menu->mMenu.addSeparator();
    // Cleared so that a user folder named like the last factory folder still gets its own header
    // below the separator.
    group.clear();
    for (const std::string& name : mManager->GetUserPresets())
        AddPresetEntry(*menu, name, true, id, group);
    MenuIds ids;
    // Ids up to this one are presets and the commands follow. With 3 factory and 2 user presets,
    // the presets take 1 to 5, Save 6, Save As 7 and the custom item 8, or 6 when saving is
    // hidden.
    ids.mPresets = id - 1;
    if (mShowSave)
    {
        menu->mMenu.addSeparator();
        ids.mSave = id++;
        // Save is enabled just for a selected user preset, as factory presets come first in the
        // flat index.
        menu->mMenu.addItem(ids.mSave, "Save",
                            mCurrentPresetIndex >= 0 && size_t(mCurrentPresetIndex) >= FactoryCount(), false);
        ids.mSaveAs = id++;
        menu->mMenu.addItem(ids.mSaveAs, "Save As", true, false);
    }
    if (!mCustomItemText.empty())
    {
        menu->mMenu.addSeparator();
        ids.mCustom = id++;
        menu->mMenu.addItem(ids.mCustom, juce::String::fromUTF8(mCustomItemText.c_str()), true, false);
    }
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    const juce::PopupMenu shown = menu->mMenu;
    // The callback holds the shared menu, which keeps the custom items alive while they are shown
    // and lets the result handler read the delete flag. WhileAlive ties the call to this browser.
    runner->ShowMenu(shown, juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [menu, ids](LocalPresetComboboxBrowser& self, int result) {
                         self.OnMenuResult(menu, ids, result);
                     }));
}

void LocalPresetComboboxBrowser::OnMenuResult(const std::shared_ptr<LocalPresetMenu>& menu, const MenuIds& ids,
                                              int result)
{
    if (mManager == nullptr)
        return;
    // Whatever was chosen, the menu took the pointer away: the hover ends, except after a failed load.
    const SafePointer<LocalPresetComboboxBrowser> self(this);
    // Loading or emitting a signal may destroy the browser, so the pointer is checked again before
    // mouseExit uses it.
    if (!HandleMenuResult(*menu, ids, result) || self == nullptr)
        return;
    mouseExit(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               this, this, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false));
}

// Returns false for a failed load and true for every other outcome. Result 0 means that the menu
// was dismissed. The command ids are tested before the preset range, and what remains must lie
// between 1 and the number of presets.
bool LocalPresetComboboxBrowser::HandleMenuResult(const LocalPresetMenu& menu, const MenuIds& ids, int result)
{
    if (result == 0)
        return true;
    if (result == ids.mSave)
    {
        SavePresetAs(mCurrentPresetName, false);
        return true;
    }
    if (result == ids.mSaveAs)
    {
        OpenSaveAs();
        return true;
    }
    if (result == ids.mCustom)
    {
        if (mCustomItemClickedSignal != nullptr)
            (*mCustomItemClickedSignal)();
        return true;
    }
    if (result < 1 || result > ids.mPresets)
        return true;
    const int index = result - 1;
    // Tested before loading, since a press on the delete glyph also selects the item. The name is
    // stored along with the index so that DeletePendingPreset can tell whether the list has
    // changed in the meantime. A factory index leaves the name empty.
    if (menu.mDeleteRequested)
    {
        if (mMessagePopup == nullptr)
            return true;
        const auto& factory = mManager->GetFactoryPresets();
        const auto& users = mManager->GetUserPresets();
        mPendingDeleteName = size_t(index) >= factory.size() && size_t(index) - factory.size() < users.size()
                                 ? users[size_t(index) - factory.size()]
                                 : std::string();
        mMessagePopup->SetType(IMessagePopup::kKindDelete);
        mMessagePopup->SetMessage("Are you sure you want to remove this preset ?");
        // The popup may outlive the browser, so its action holds a pointer that becomes null when
        // the browser goes.
        const SafePointer<LocalPresetComboboxBrowser> self(this);
        mMessagePopup->SetButton(
            0, "Ok", [self] { return self == nullptr || self->DeletePendingPreset(); }, true, true);
        mMessagePopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        mMessagePopup->Show();
        mPendingDeleteIndex = index;
        return true;
    }
    if (!Load(index))
    {
        ShowError();
        return false;
    }
    // Set from the clicked item, so the choice holds even when the same name exists in both lists.
    // It must precede UpdateDisplayedName, which falls back to this index when the target has no
    // name.
    mCurrentPresetIndex = index;
    UpdateDisplayedName(false);
    if (mGlobalPresetClickedSignal != nullptr)
    {
        // Read after the load, so the signal tells whether the target now carries the "Global"
        // preset: 1 if it does, 0 otherwise.
        const auto& names = mManager->GetTargetPresetNames();
        const bool global = mTargetId >= 0 && size_t(mTargetId) < names.size() && names[size_t(mTargetId)] == "Global";
        (*mGlobalPresetClickedSignal)(global ? 1 : 0);
    }
    return true;
}

// The popup is a component looked up by name that other code may use too, so the title, text,
// restrictions and actions are set anew each time and an earlier cancel action is removed.
void LocalPresetComboboxBrowser::OpenSaveAs()
{
    if (mSavePopup == nullptr)
        return;
    mSavePopup->SetTitle("Save As");
    if (mSavePopup->mTitleElement != nullptr && mSavePopup->mTitleIconElement != nullptr)
        mSavePopup->mTitleIconElement->SetText(kSaveGlyph);
    if (TextBox* box = mSavePopup->GetTextBox())
    {
        box->SetTextBoxText(mCurrentPresetName);
        box->SetInputRestrictions(256, kAllowedCharacters);
    }
    const SafePointer<LocalPresetComboboxBrowser> self(this);
    // The action returns true even if saving fails; SavePresetAs reports the failure through the
    // message popup.
    mSavePopup->mAcceptAction = [self](const std::string& text) {
        if (self != nullptr)
            self->SavePresetAs(text, true);
        return true;
    };
    if (mSavePopup->mCancelAction)
        mSavePopup->SetOnCancel({});
    mSavePopup->Show();
}

bool LocalPresetComboboxBrowser::SavePresetAs(const std::string& name, bool refuseExisting)
{
    if (mManager == nullptr)
        return false;
    // A name the file-name helper would change could leave the preset folder: refused before the manager.
    if (!name.empty() && SanitizePathComponent(name) != name)
    {
        CLOG("preset", LogLevel::Warning, "Local preset name refused: " + name);
        // The manager was not called here and has no error to report, so the text is fetched
        // directly by its code.
        ShowErrorText(LocalPresetManager::ErrorText(LocalPresetManager::kInvalidName));
        return false;
    }
    const size_t target = mTargetId >= 0 ? size_t(mTargetId) : size_t(-1);
    if (!mManager->SavePreset(name, target, refuseExisting))
    {
        ShowError();
        return false;
    }
    // The flat index is looked up again after saving because a new preset can shift the positions
    // in the user list.
    const auto& users = mManager->GetUserPresets();
    if (const auto found = std::find(users.begin(), users.end(), name); found != users.end())
        mCurrentPresetIndex = static_cast<int>(FactoryCount()) + static_cast<int>(found - users.begin());
    UpdateDisplayedName(false);
    return true;
}

bool LocalPresetComboboxBrowser::DeletePendingPreset()
{
    if (mPendingDeleteIndex < 0 || mManager == nullptr)
        return false;
    const int index = mPendingDeleteIndex;
    // Reset before anything else, so a second confirmation finds nothing pending and removes
    // nothing.
    mPendingDeleteIndex = -1;
    // The list may have changed since the confirmation was asked for: only the same preset is removed.
    mManager->RefreshPresetLists();
    const auto& factory = mManager->GetFactoryPresets();
    const auto& users = mManager->GetUserPresets();
    // For a factory index this subtraction wraps around, which is harmless because the first test
    // below catches that case. With 10 factory presets, index 12 must still name the stored preset
    // at user position 2.
    const size_t user = size_t(index) - factory.size();
    if (size_t(index) < factory.size() || user >= users.size() || users[user] != mPendingDeleteName)
    {
        CLOG("preset", LogLevel::Warning,
             "Local preset " + mPendingDeleteName + " is no longer listed; nothing removed");
        return true;
    }
    if (mManager->RemovePreset(size_t(index)))
        return true;
    ShowError();
    return false;
}

// Takes its text from the manager, so it suits failures of manager calls; other messages go to
// ShowErrorText.
void LocalPresetComboboxBrowser::ShowError()
{
    ShowErrorText(mManager != nullptr ? mManager->GetErrorText() : std::string());
}

void LocalPresetComboboxBrowser::ShowErrorText(const std::string& text)
{
    // Without the popup, which is found in InitAfterAllGUILoaded, the message is dropped.
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(text);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// ---- the controlled form ----

LocalPresetComboboxBrowserControlled* LocalPresetComboboxBrowserControlled::Create(const rapidxml::xml_node<char>* node,
                                                                                   const std::string& title,
                                                                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(title, parameters.mGenerator,
                                                                          parameters.mParamId);
    // The parameter has to be discrete because UpdateViewFromModel uses its item index as the
    // target. The check needs a built browser to reach the controller, and the unique_ptr frees it
    // if this throws.
    if (!browser->GetParamController(-1).IsDiscrete())
        THROW_CEXCEPTION("Local Preset Combo Browser Controlled: parameter must be discrete.");
    browser->ReadAttributes(node, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    browser->mTargetIdOffset = XMLUtils::GetOptionalAttributeWithMax<int>("target-id-offset", node, style, 0,
                                                                          context.mDoubleConstants, INT_MAX);
    return browser.release();
}

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(
    const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : LocalPresetComboboxBrowser(name), IViewControlled(generator, paramId, this)
{
}

// The parameter's item picks the target: with an offset of 4, item 6 gives target 2, and items
// below 4 give 0. Passing on whether the target changed keeps the old target's selected preset
// from being shown as the name of an unnamed new one.
void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(std::int32_t paramId)
{
    const int before = mTargetId;
    mTargetId = std::max(GetParamController(paramId).GetItemIndex() - mTargetIdOffset, 0);
    UpdateDisplayedName(mTargetId != before);
}
} // namespace JuceVelmoraLib
