/*
 * Gives the bank lists their right-click menu and keeps a user bank's picture file in step with
 * what the lists show. A menu choice arrives in RunMenuChoice together with the bank name and
 * picture path captured when the menu was built. Delete and rename go on through a popup whose
 * button calls DeleteBank or RenameBank, and these hand the work to the browser controller.
 * Picture choices meet in ReplaceBankImage, which changes the file, then drops the cached copies,
 * then refreshes the views; a view refreshed earlier could draw the old picture again.
 */
#include "jucevelmoralib/src/PresetBrowser/SmartFilledBank.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetSaveInfo.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <algorithm>
#include <filesystem>

namespace JuceVelmoraLib
{
namespace
{
// Encodes in memory first, so a failed encoding returns false before the disk is touched. The size
// is passed explicitly because PNG data contains zero bytes, at which a plain C string would end.
bool WritePng(const juce::Image& image, const std::string& path)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, stream))
        return false;
    return WriteFileAtomically(path, std::string(static_cast<const char*>(stream.getData()), stream.getDataSize()));
}

// Draws a font glyph as a centred white text in a 16 by 16 box, as JUCE menus take a Drawable for
// an icon. A font that throws is tolerated, so the menu entry itself still appears.
std::unique_ptr<juce::Drawable> IconDrawable(const char* glyph)
{
    auto text = std::make_unique<juce::DrawableText>();
    try
    {
        text->setFont(AFont::GetInstance()->GetBrandFont(), true);
    }
    catch (const std::exception&)
    {
        // The menu shows its texts without icons.
    }
    text->setText(juce::String::fromUTF8(glyph));
    text->setJustification(juce::Justification::centred);
    text->setColour(juce::Colours::white);
    text->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 16.0f, 16.0f)));
    return text;
}

// True for a pack listed for this product and for one more name built from the catalog, the
// instrument name followed by " Factory". The click handler refuses its whole menu on this answer.
bool IsFactoryBank(const std::string& bank)
{
    const auto& packs = FactoryPacksFor(InstrumentCatalog::ProductId);
    return std::find(packs.begin(), packs.end(), bank) != packs.end() ||
           bank == InstrumentCatalog::GetName(60) + " Factory";
}

// The error_code overload reports a file system failure as false instead of throwing, so an
// unreadable folder counts as having no picture.
bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}
} // namespace

template <class Base>
ISmartFilledBank<Base>::ISmartFilledBank(const std::string& name, const SimpleFilledAttributes& attributes)
    : Base(name, attributes)
{
    // The folder is looked up on each call, not here, so a missing folder throws inside
    // BankImagePath, which handles it, and not while the list is being built.
    mPacksFolder = [] { return Velmora::Resources::GetInstance()->GetPacksImagesFolder(); };
    mImageWriter = WritePng;
}

template <class Base>
PresetBrowserController* ISmartFilledBank<Base>::GetBrowserController() const
{
    if (this->mController == nullptr)
        return nullptr;
    // Null when the host is missing or is some other kind of host, so callers test one pointer for
    // both cases.
    return dynamic_cast<PresetBrowserController*>(this->mController->GetHost());
}

template <class Base>
std::string ISmartFilledBank<Base>::BankImagePath(const std::string& bank) const
{
    // The bank name comes from preset files: only a name that is one safe path component names a picture.
    if (bank.empty() || SanitizePathComponent(bank) != bank)
        return "";
    try
    {
        // A bank "Pads" with the folder "/img" gives "/img/Pads.png". A name that sanitizing would
        // change was refused above, not corrected, so a bank is not given a picture under an
        // altered name.
        return mPacksFolder() + "/" + bank + ".png";
    }
    catch (const std::exception& e)
    {
        CLOG("preset", LogLevel::Warning, std::string("[ISmartFilledBank] No bank pictures: ") + e.what());
        return "";
    }
}

template <class Base>
void ISmartFilledBank<Base>::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                     const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
    {
        Base::onSmartComponentClicked(component, e);
        return;
    }
    // Standard exceptions are logged here, so they do not run on into JUCE's mouse handling.
    try
    {
        auto* item = dynamic_cast<EditableButton*>(component);
        // Clicks can come from components other than this list's buttons; those open no menu.
        if (item == nullptr || this->IndexOfButton(item) < 0)
            return;
        const std::string bank = item->GetText();
        if (IsFactoryBank(bank))
            return;
        PresetBrowserController* browser = GetBrowserController();
        if (browser == nullptr)
            return;
        const std::string path = BankImagePath(bank);
        const auto users = browser->GetPackNamesForInstruments(1);
        // A bank that is neither a factory bank nor in this list is still offered Delete, but none
        // of the other entries.
        const bool isUser = std::find(users.begin(), users.end(), bank) != users.end();
        juce::PopupMenu menu;
        menu.addItem(1, juce::String::fromUTF8(("Delete bank " + bank).c_str()), true, false,
                     IconDrawable(kDeleteIcon));
        if (isUser)
        {
            if (this->mTextInputPopup != nullptr)
                menu.addItem(2, juce::String::fromUTF8(("Rename bank " + bank).c_str()), true, false,
                             IconDrawable(kRenameIcon));
            menu.addItem(3, juce::String::fromUTF8(("Export bank " + bank).c_str()), true, false,
                         IconDrawable(kExportIcon));
            // An empty path means the name was refused as a file name or the folder is missing, so
            // there is no file to import to or delete.
            if (!UsesFxTaxonomy(InstrumentCatalog::ProductId) && !path.empty())
            {
                menu.addItem(4, "Import image", true, false, IconDrawable(kImportIcon));
                if (FileExists(path))
                    menu.addItem(5, "Delete image", true, false, IconDrawable(kDeleteIcon));
            }
        }
        const std::string itemName = item->getName().toStdString();
        DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
        if (runner == nullptr)
            return;
        // The choice can arrive after this method has returned, so the callback holds copies of
        // the three strings and does not refer back to the clicked button, which may show another
        // bank by then.
        runner->ShowMenu(std::move(menu),
                         juce::PopupMenu::Options().withTargetComponent(item).withMinimumWidth(item->getWidth()),
                         DeclarativeUI::WhileAlive(this, [bank, path, itemName](ISmartFilledBank& self, int id) {
                             self.RunMenuChoice(id, bank, path, itemName);
                         }));
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, std::string("[ISmartFilledBank] Bank menu failed: ") + error.what());
    }
}

// The ids are those given to the entries in onSmartComponentClicked, and the two must change
// together. An id without a case, such as the 0 JUCE uses for a dismissed menu, does nothing.
template <class Base>
void ISmartFilledBank<Base>::RunMenuChoice(int id, const std::string& bank, const std::string& imagePath,
                                           const std::string& itemName)
{
    try
    {
        switch (id)
        {
        case 1:
        {
            CLOG("gui", LogLevel::Info, "Right-Click - Delete " + itemName);
            // DeleteBank takes no argument and reads this member, so it has to be set before the
            // popup can be answered.
            mPendingBank = bank;
            MessagePopup* popup = this->mMessagePopup;
            if (popup == nullptr)
                return;
            const std::string text = "Are you sure you want to delete bank " + bank +
                                     " ? This will delete any presets it contains. This process cannot be undone.";
            popup->SetType(IMessagePopup::kKindDelete);
            popup->SetMessage(text);
            popup->FitToMessage(text);
            // The popup's button may be pressed after the list is gone. The SafePointer then
            // yields null, the cast fails and nothing is deleted.
            const juce::Component::SafePointer<juce::Component> self(this);
            popup->SetButton(
                0, "Ok",
                [self] {
                    if (auto* list = dynamic_cast<ISmartFilledBank*>(self.getComponent()))
                        list->DeleteBank();
                    return true;
                },
                true, true);
            popup->SetButton(
                1, "Cancel", [] { return true; }, true, true);
            popup->Show();
            break;
        }
        case 2:
        {
            TextInputPopup* popup = this->mTextInputPopup;
            if (popup == nullptr)
                return;
            popup->SetTitle("Please choose a new name for this bank :");
            if (popup->mTitleIconElement != nullptr)
                popup->mTitleIconElement->SetText(kRenameIcon);
            if (TextBox* box = popup->GetTextBox())
            {
                box->SetTextBoxText(bank);
                // The field starts with the old name. Input is limited to 24 characters from a set
                // that has no slash or backslash, since the name also becomes part of a picture
                // file name.
                box->SetInputRestrictions(24, kRenameChars);
            }
            const juce::Component::SafePointer<juce::Component> self(this);
            // The old name is captured by value, so the rename does not depend on mPendingBank,
            // which belongs to the delete question.
            popup->mAcceptAction = [self, bank](const std::string& newName) {
                if (auto* list = dynamic_cast<ISmartFilledBank*>(self.getComponent()))
                    list->RenameBank(bank, newName);
                return true;
            };
            // An empty handler replaces whatever cancel action the popup held from an earlier use.
            popup->SetOnCancel({});
            popup->Show();
            break;
        }
        case 3:
            CLOG("gui", LogLevel::Info, "Right-Click - Export " + itemName);
            if (PresetBrowserController* browser = GetBrowserController())
                if (IBrowserToolbar* toolbar = browser->GetToolbar())
                    toolbar->ExportBank(bank);
            break;
        case 4:
        {
            CLOG("gui", LogLevel::Info, "Right-Click - Import Pack Image " + itemName);
            DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
            if (runner == nullptr)
                return;
            DeclarativeUI::FileChooserRequest request;
            request.mTitle = "Import png Image";
            request.mPattern = "*.png";
            request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
            runner->ChooseFiles(
                request, DeclarativeUI::WhileAlive(
                             this, [bank, imagePath](ISmartFilledBank& self, const std::vector<juce::File>& files) {
                                 // An empty list means that nothing was chosen; of several files
                                 // the first is used.
                                 if (!files.empty())
                                     self.ImportImage(bank, imagePath, files.front());
                             }));
            break;
        }
        // A null image asks ReplaceBankImage to remove the picture.
        case 5: ReplaceBankImage(bank, imagePath, nullptr); break;
        default: break;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, std::string("[ISmartFilledBank] ") + error.what());
    }
}

// Cuts the largest centred square from the chosen picture without scaling it. An 800 by 600 image
// gives s = 600 and the area starting at x = 100, y = 0. A file that does not decode has size 0
// and returns early, leaving the present picture alone.
template <class Base>
void ISmartFilledBank<Base>::ImportImage(const std::string& bank, const std::string& imagePath, const juce::File& file)
{
    try
    {
        const juce::Image image = juce::ImageFileFormat::loadFrom(file);
        const int w = image.getWidth();
        const int h = image.getHeight();
        const int s = std::min(w, h);
        if (!image.isValid() || s <= 0)
            return;
        const juce::Image square = image.getClippedImage({(w - s) / 2, (h - s) / 2, s, s});
        ReplaceBankImage(bank, imagePath, &square);
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, std::string("[ISmartFilledBank] ") + error.what());
    }
}

// Does nothing for an empty path. The caches are dropped and the views refreshed even when the
// file operation failed; after a failed write the old file is simply read again.
template <class Base>
void ISmartFilledBank<Base>::ReplaceBankImage(const std::string& bankName, const std::string& imagePath,
                                              const juce::Image* image)
{
    if (imagePath.empty())
        return;
    const std::filesystem::path target(imagePath);
    std::error_code error;
    if (image != nullptr)
    {
        // The old picture stays until the new one is completely written.
        const std::filesystem::path temporary = target.parent_path() / ("." + bankName + ".png.tmp");
        // The temporary file lies in the target's own folder, so the rename stays within one file
        // system and can replace the old picture in one step.
        if (mImageWriter(*image, temporary.string()))
            std::filesystem::rename(temporary, target, error);
        else
            error = std::make_error_code(std::errc::io_error);
        if (error)
        {
            // Clears away a partly written or unrenamed temporary file. This call overwrites
            // error, so the log line below does not quote it.
            std::filesystem::remove(temporary, error);
            CLOG("preset", LogLevel::Error, "[ISmartFilledBank] Cannot write the picture " + imagePath);
        }
    }
    else if (std::filesystem::exists(target, error) && !std::filesystem::remove(target, error))
        CLOG("preset", LogLevel::Error,
             "[ISmartFilledBank] Cannot remove the picture " + imagePath + ": " + error.message());
    VelmoraImageManager::GetInstance()->RemoveImagesWithFileName(imagePath);
    // The toolkit's cache keys decoded files by path: the old picture nobody holds goes, so the new one is read.
    juce::ImageCache::releaseUnusedImages();
    // The list's own record of the picture goes as well, and before the refresh below asks for
    // pictures again.
    this->ForgetCachedImage(bankName);
    // Without an image there is no file to reload, so the views are just refreshed.
    if (image != nullptr)
        SetBankImage(imagePath);
    else if (this->mController != nullptr)
        this->mController->RefreshViews();
}

template <class Base>
void ISmartFilledBank<Base>::DeleteBank()
{
    if (PresetBrowserController* browser = GetBrowserController())
        browser->DeleteUserBank(mPendingBank);
}

// The controller judges the new name as if a preset were being saved from the old bank to the new
// one, with nothing but the bank filled in on both sides. A refusal comes back as text in message
// and is shown in the popup; the bank then keeps its name.
template <class Base>
void ISmartFilledBank<Base>::RenameBank(const std::string& oldName, const std::string& newName)
{
    PresetBrowserController* browser = GetBrowserController();
    if (browser == nullptr)
        return;
    PresetSaveInfo target;
    target.bank = newName;
    PresetSaveInfo current;
    current.bank = oldName;
    std::string message;
    if (browser->ValidateSave(target, current, message))
    {
        browser->RenameUserBank(oldName, newName);
        return;
    }
    if (MessagePopup* popup = this->mMessagePopup)
    {
        popup->SetType(IMessagePopup::kKindError);
        popup->SetTitle("Operation canceled");
        popup->SetMessage(message);
        popup->FitToMessage(message);
        popup->SetButton(
            0, "Ok", [] { return true; }, true, true);
        // The delete question uses this same popup and puts Cancel in slot 1, so the slot is
        // overwritten here with a button that has no caption.
        popup->SetButton(
            1, "", [] { return true; }, true, false);
        popup->Show();
    }
}

// The member bodies are in this .cpp, so other sources can link against just the bases
// instantiated here. A list over another base needs its own line.
template class ISmartFilledBank<SmartFilledWithImage>;
template class ISmartFilledBank<SmartFilledComponent>;

// The caller receives a raw pointer and with it the ownership. Until then the unique_ptr frees the
// list if reading the attributes throws.
SmartFilledBankImage* SmartFilledBankImage::Create(const Node* element, const std::string& title,
                                                   DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<SmartFilledBankImage>(title, GetSimpleFilledAttribute(element, context));
    list->ReadImageAttributes(element, context);
    return list.release();
}

void SmartFilledBankImage::SetBankImage(const std::string& imagePath)
{
    // The reload comes before the refresh, so the views find the new picture when they ask for it.
    VelmoraImageManager::GetInstance()->ReloadImage(imagePath);
    if (mController != nullptr)
        mController->RefreshViews();
    repaint();
}

void SmartFilledBankImage::DecorateItem(EditableButton& button, const std::string& name, bool selected, bool matching)
{
    SmartFilledWithImage::DecorateItem(button, name, selected, matching);
    // Replaces the general Tab hint that the SmartFilledWithImage constructor sets.
    mNavigationHint = kBankHint;
}

std::unique_ptr<juce::AccessibilityHandler> SmartFilledBankImage::createAccessibilityHandler()
{
    // With the ignored role, assistive software passes over the list itself.
    return std::make_unique<DeclarativeUI::SmartComponent::SmartComponentAH>(*this, juce::AccessibilityRole::ignored);
}

SmartFilledBankList* SmartFilledBankList::Create(const Node* element, const std::string& title,
                                                 DeclarativeUI::SShared& context)
{
    return new SmartFilledBankList(title, GetSimpleFilledAttribute(element, context));
}

// This list draws no pictures, so the path is not used; the refresh is for the controller's other
// views.
void SmartFilledBankList::SetBankImage(const std::string&)
{
    if (mController != nullptr)
        mController->RefreshViews();
}
} // namespace JuceVelmoraLib
