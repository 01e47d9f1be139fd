#pragma once

// The local preset combo browser ("localpresetcombobrowser", "localpresetcombobrowser_controlled"): a combo
// box face showing the current local preset of one target of a local preset manager. Its menu lists the
// factory and user presets (user names with a folder part grouped under headers), "Save" and "Save As" and an
// optional custom entry; user presets carry a delete mark that asks for confirmation. The controlled form
// takes its target from a discrete parameter.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/widgets/curves/LocalPresetManager.h"
#include "jucevelmoralib/src/widgets/combos/ComboboxView.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;
class TextInputPopup;
class LocalPresetMenu;

namespace DeclarativeUI
{
class SShared;
}

class LocalPresetPopupItem : public DeclarativeUI::SmartComponent
{
public:
    LocalPresetPopupItem(const std::string& name, LocalPresetMenu* menu, bool deletable, bool isCurrent);

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;

    juce::Font mIconFont;
    juce::Font mFont;
    bool mDeletable = false;
    bool mIsCurrent = false;
    juce::Colour mTextColour;
    juce::Colour mHighlightTextColour;
    juce::Colour mHoverColour;
    juce::Colour mBackgroundColour;
    bool mHasHoverColour = false;
    LocalPresetMenu* mMenu = nullptr;
};

class LocalPresetMenu
{
public:
    juce::PopupMenu mMenu;
    std::vector<std::unique_ptr<LocalPresetPopupItem>> mItems;
    bool mDeleteRequested = false;
    juce::Font mFont;
    juce::Colour mHoverColour;
    juce::Colour mTextColour;
    juce::Colour mHighlightTextColour;
    int mItemHeight = 20;
};

class LocalPresetComboboxBrowser : public ComboboxView, public LocalPresetManager::GuiHandler
{
public:
    static constexpr const char* kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    static LocalPresetComboboxBrowser* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                              DeclarativeUI::SShared& context);
    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    // Throws CException without a manager or either shared popup.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintExtra(juce::Graphics&) override {}
    bool CreateSignal(const std::string& name) override;
    void OnTargetPresetNameChanged(size_t target, const std::string& name) override;

    void OpenMenu();
    void ShowName(const std::string& name);
    void UpdateDisplayedName(bool targetChanged);
    bool SavePresetAs(const std::string& name, bool refuseExisting);
    // Deletes the preset waiting for confirmation, only when the list still holds it at that index.
    bool DeletePendingPreset();
    void ShowError();

    std::string mCurrentPresetName;
    int mCurrentPresetIndex = -1;
    juce::Colour mTextColour {0x00000000u};
    juce::Colour mHoverColour {0x00000000u};
    std::string mHeaderText;
    bool mShowPresetName = false;
    bool mShowSave = false;
    std::string mNoneText = "None";
    std::string mCustomItemText;
    bool mUseGlobal = false;
    int mTargetId = 0;
    TextInputPopup* mSavePopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    int mPendingDeleteIndex = -1;
    std::string mPendingDeleteName;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mCustomItemClickedSignal;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mGlobalPresetClickedSignal;

protected:
    size_t FactoryCount() const;
    int GlobalUserIndex() const;
    bool Load(int index);

private:
    struct MenuIds
    {
        int mSave = -1;
        int mSaveAs = -1;
        int mCustom = -1;
        int mPresets = 0;
    };
    void AddPresetEntry(LocalPresetMenu& menu, const std::string& name, bool isUser, int& id, std::string& group);
    void AddPresetItem(LocalPresetMenu& menu, int id, const std::string& name, bool deletable, bool isCurrent);
    void OnMenuResult(const std::shared_ptr<LocalPresetMenu>& menu, const MenuIds& ids, int result);
    // False only when a chosen preset failed to load.
    bool HandleMenuResult(const LocalPresetMenu& menu, const MenuIds& ids, int result);
    void OpenSaveAs();
    void ShowErrorText(const std::string& text);
};

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException for a parameter that is not discrete.
    static LocalPresetComboboxBrowserControlled* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                        DeclarativeUI::SShared& context);
    LocalPresetComboboxBrowserControlled(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);

    void UpdateViewFromModel(std::int32_t paramId) override;

    int mTargetIdOffset = 0;
};
} // namespace JuceVelmoraLib
