#pragma once

// The bank lists of the preset browser: filter views of the banks list whose right-click menu deletes,
// renames and exports a user bank and gives it a picture or removes it. Pictures are PNG files named after
// the bank in the shared folder's packs images; a name that is not one safe path component has none.

#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class PresetBrowserController;

template <class Base>
class ISmartFilledBank : public Base
{
public:
    using Node = typename Base::Node;
    static constexpr const char* kDeleteIcon = "\xee\xa8\x8a"; // U+EA0A
    static constexpr const char* kRenameIcon = "\xee\xa7\xbe"; // U+E9FE
    static constexpr const char* kExportIcon = "\xee\xa8\x9a"; // U+EA1A
    static constexpr const char* kImportIcon = "\xee\xa8\x9b"; // U+EA1B
    static constexpr const char* kRenameChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    ISmartFilledBank(const std::string& name, const SimpleFilledAttributes& attributes);

    // A right click on a bank opens its menu; other clicks are the list's.
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // Writes the picture of a bank (or removes it without an image); a new picture replaces the old one only
    // once it is completely written.
    void ReplaceBankImage(const std::string& bankName, const std::string& imagePath, const juce::Image* image);
    virtual void SetBankImage(const std::string& imagePath) = 0;
    // The bank offered for deletion, through the browser controller.
    void DeleteBank();
    void RenameBank(const std::string& oldName, const std::string& newName);

    // The picture file of a bank; empty for a refused name or without a Shared folder.
    std::string BankImagePath(const std::string& bank) const;
    PresetBrowserController* GetBrowserController() const;
    const std::string& GetPendingBank() const { return mPendingBank; }

    // Seams: the folder of the pictures (throws without a Shared folder) and the PNG writer.
    std::function<std::string()> mPacksFolder;
    std::function<bool(const juce::Image&, const std::string&)> mImageWriter;

protected:
    void RunMenuChoice(int id, const std::string& bank, const std::string& imagePath, const std::string& itemName);
    void ImportImage(const std::string& bank, const std::string& imagePath, const juce::File& file);

    std::string mPendingBank;
};

class SmartFilledBankImage : public ISmartFilledBank<SmartFilledWithImage>
{
public:
    static constexpr const char* kBankHint =
        ": preset bank. Navigate through banks with Tab, Press Enter to select one or Escape to stop browsing.";
    using ISmartFilledBank::ISmartFilledBank;
    static SmartFilledBankImage* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    void SetBankImage(const std::string& imagePath) override;
    void DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

class SmartFilledBankList : public ISmartFilledBank<SmartFilledComponent>
{
public:
    using ISmartFilledBank::ISmartFilledBank;
    static SmartFilledBankList* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    void SetBankImage(const std::string& imagePath) override;
};
} // namespace JuceVelmoraLib
