/*
 * Lists velocity curves from disk in a popup menu and loads, saves or deletes them. A click on the
 * list button leads to OpenMenu, which re-reads the folders and builds a shared menu object; the
 * choice comes back in OnMenuResult and goes on to LoadProfile, DeleteItem or the save dialog.
 * mPresetNames and mPresetIsUser run in parallel: entry i has menu id i + 1, and "Save As" has the
 * id after the last entry. UpdateAfterChildrenLoading has to run before the menu can open, because
 * it finds the editor and button children.
 */
#include "jucevelmoralib/src/widgets/legacy/BrowsableVelocityEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/widgets/dialogs/OkCancelDialog.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/legacy/DeprecatedVelocityCurveEditor.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/XmlPrinter.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "platform/FileMove.h"
#include "platform/KnownFolders.h"

#include <array>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kPointTag = "velocity-curve-point";
const juce::juce_wchar kDeleteGlyph = 0xE905;

std::string FloatText(float value)
{
    // std::to_chars ignores the locale, so the decimal separator is a point everywhere. The
    // longest float needs a sign, 39 integer digits, the point and six decimals, 47 characters in
    // all, which fits the buffer.
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer.data(), result.ptr) : std::string("0.000000");
}

bool IsFolder(const fs::path& path)
{
    // The error_code overload does not throw: a missing path, an empty path and a failed query all
    // give false.
    std::error_code error;
    return fs::is_directory(path, error);
}

// The regular files of the folder in listing order.
std::vector<fs::path> ListFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error while stepping ends the
    // list early. The iterator promises no sorted order, so neither does the result.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            files.push_back(it->path());
    return files;
}

juce::Colour Lightened(juce::Colour colour)
{
    // Cuts the distance to 255 by a sixth and truncates: 100 becomes 125 (255 - 155 * 0.8333333 =
    // 125.83), and 255 stays 255. Alpha is passed on unchanged.
    const auto up = [](juce::uint8 c) { return juce::uint8(int(255.0 - (255.0 - c) * 0.8333333)); };
    return juce::Colour(up(colour.getRed()), up(colour.getGreen()), up(colour.getBlue()), colour.getAlpha());
}

juce::Font IconFont()
{
    return AFont::GetInstance()->GetFontOr("Velmora.ttf", juce::Font(), "gui");
}
} // namespace

float ParseCurveNumber(const std::string& text)
{
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over by hand. " +0.5abc" gives 0.5: parsing stops at the first character that does not fit,
    // and the rest is ignored.
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("not a number: " + text);
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("number out of range: " + text);
    return value;
}

// An empty result means failure, and SaveVelocityCurveFile tests for it. Points are written in the
// order given; 0.5 is stored as 0.500000.
std::string WriteVelocityCurve(const std::vector<std::pair<float, float>>& points)
{
    xml_tools::Document document;
    xml_tools::Node* root = xml_tools::CreateRootNode(&document);
    if (root == nullptr)
        return {};
    for (const auto& [x, y] : points)
    {
        xml_tools::Node* point = xml_tools::AppendNode(document, kPointTag, root);
        xml_tools::AppendAttribute(document, point, "x", FloatText(x));
        xml_tools::AppendAttribute(document, point, "y", FloatText(y));
    }
    std::string text;
    xml_tools::PrintNode(text, document, 0);
    return text;
}

bool ReadVelocityCurve(const rapidxml::xml_node<char>* root, std::vector<std::pair<float, float>>& points)
{
    // The root must not be null. The output is cleared first and filled as the nodes are read, so
    // after a false return or an exception it may hold the points before the bad one; callers
    // should use it only on true.
    points.clear();
    for (const auto* point = root->first_node(kPointTag); point != nullptr; point = point->next_sibling(kPointTag))
    {
        const auto* x = point->first_attribute("x");
        const auto* y = point->first_attribute("y");
        if (x == nullptr || y == nullptr)
            return false;
        points.emplace_back(ParseCurveNumber(x->value()), ParseCurveNumber(y->value()));
    }
    return true;
}

// ---- menu items ----

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, VelocityCurvePresetMenu* menu, bool deletable,
                                               bool isCurrent)
    : SmartComponent(name), mIconFont(IconFont()), mDeletable(deletable), mIsCurrent(isCurrent), mMenu(menu)
{
    setRepaintsOnMouseActivity(true);
}

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& e)
{
    // Only a press in the right-hand 7 percent asks for deletion: with a width of 200, from x =
    // 187 on. Nothing is deleted here; the flag tells OnMenuResult how to treat the id that the
    // menu reports afterwards.
    if (mDeletable && float(juce::roundToInt(e.position.x)) > 0.93f * float(getWidth()) && mMenu != nullptr)
        mMenu->mDeleteRequested = true;
    SmartComponent::mouseDown(e);
}

void VelocityCurvePopupItem::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    // The fills are layered: the current entry's background goes first, so the hover colour is
    // painted over it.
    if (mIsCurrent)
        g.fillAll(mBackgroundColour);
    if (mHasHoverColour && isMouseOver(true))
        g.fillAll(mHoverColour);
    // JUCE puts a component added with addCustomItem inside its own CustomComponent wrapper, and
    // the wrapper knows the highlight state. Without such a parent the cast gives null and the
    // item counts as not highlighted.
    const auto* wrapper = dynamic_cast<juce::PopupMenu::CustomComponent*>(getParentComponent());
    const bool highlighted = wrapper != nullptr && wrapper->isItemHighlighted();
    g.setFont(mFont.withHeight(0.55f * float(height)));
    g.setColour(highlighted || mIsCurrent ? mHighlightTextColour : mTextColour);
    g.drawText(getName(), juce::Rectangle<int>(int(0.09 * width), 0, int(0.9 * width), height),
               juce::Justification::centredLeft, true);
    if (mDeletable)
    {
        g.setFont(mIconFont.withHeight(0.7f * float(height)));
        g.drawText(juce::String::charToString(kDeleteGlyph),
                   juce::Rectangle<int>(int(0.9 * width), 0, int(0.1 * width), height), juce::Justification::centred,
                   false);
    }
}

// ---- the menu of one opening ----

void VelocityCurvePresetMenu::AddPresetItem(int id, const std::string& name, bool deletable, bool isCurrent)
{
    // The id must be 1 or more, because id - 1 becomes an unsigned slot number. The menu only
    // refers to the component while mItems owns it; holding it by unique_ptr keeps its address
    // stable when the vector grows.
    auto item = std::make_unique<VelocityCurvePopupItem>(name, this, deletable, isCurrent);
    item->mFont = mFont;
    item->mTextColour = mTextColour;
    item->mHighlightTextColour = mHighlightTextColour;
    // Fully transparent white is the one value treated as "no hover colour".
    item->mHasHoverColour = mHoverColour.getARGB() != 0x00FFFFFFu;
    item->mHoverColour = mHoverColour;
    item->mBackgroundColour = Lightened(mHoverColour);
    item->setSize(mItemWidth, mItemHeight);
    const size_t slot = size_t(id - 1);
    if (mItems.size() <= slot)
        mItems.resize(slot + 1);
    mItems[slot] = std::move(item);
    mMenu.addCustomItem(id, *mItems[slot], mItemWidth, mItemHeight, true, nullptr,
                        juce::String::fromUTF8(name.c_str()));
}

void VelocityCurvePresetMenu::DeleteItem(int id)
{
    // Also covers a menu closed without a choice, which reports 0, and the "Save As" id, which
    // lies one past the last item.
    if (id < 1 || id > static_cast<int>(mItems.size()) || mItems[size_t(id - 1)] == nullptr)
        return;
    const VelocityCurvePopupItem& item = *mItems[size_t(id - 1)];
    if (!item.mDeletable)
        return;
    // Only the listed user folder: a file of that name elsewhere is never touched.
    const std::string name = item.getName().toStdString();
    if (SanitizePathComponent(name) != name)
        return;
    const fs::path file = mUserFolder / (name + ".vel");
    std::error_code error;
    // A missing file and a failed removal end the same way: logged, with the item left in the
    // list.
    if (!fs::is_regular_file(file, error) || !fs::remove(file, error))
    {
        CLOG("midi", LogLevel::Error, "Velocity curve " + file.string() + " could not be deleted");
        return;
    }
    // Later items move down one slot while mMenu still carries the old ids, so Rebuild has to
    // follow before the menu is shown again. Deleting id 3 of 4 makes the old 4 the new 3, and
    // "Save As" goes from 5 to 4.
    mItems.erase(mItems.begin() + (id - 1));
}

void VelocityCurvePresetMenu::Rebuild()
{
    // Starts from an empty menu because the ids are handed out afresh. Every slot must hold an
    // item, which is so when ids were added without gaps, as OpenMenu does.
    mMenu = juce::PopupMenu();
    mMenu.addSectionHeader("Velocity Curve Presets");
    int id = 1;
    for (auto& item : mItems)
    {
        item->mMenu = this;
        mMenu.addCustomItem(id++, *item, item->getWidth(), item->getHeight(), true, nullptr, item->getName());
    }
    mMenu.addSeparator();
    // After the loop id is the item count plus one, the same value that GetSaveAsId returns and
    // OnMenuResult compares with.
    mMenu.addItem(id, "Save As", true, false);
}

// ---- the editor ----

BrowsableVelocityEditor* BrowsableVelocityEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                         DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    // Held by unique_ptr so that an exception while reading the colours frees the editor; on
    // success the caller receives ownership through the raw pointer.
    auto editor = std::make_unique<BrowsableVelocityEditor>(title);
    editor->mTextColour = AColour::GetOptionalColourAttribute("browser-text-color", node, style, context,
                                                              juce::Colour());
    editor->mHoverColour = AColour::GetOptionalColourAttribute("browser-hover-color", node, style, context,
                                                               juce::Colour());
    return editor.release();
}

// The byte 0xFF never occurs in valid UTF-8, so the initial name cannot equal a UTF-8 curve name.
BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mCurrentPresetName(1, char(0xFF))
{
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    // The button would otherwise keep a pointer to a destroyed listener. It is null if loading
    // stopped before the button was found.
    if (mListButton != nullptr)
        mListButton->RemoveListener(this);
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    // Children are found by this component's own name: for "Velocity" they must be called
    // "Velocity Editor" and "Velocity List Button". A missing child and one of the wrong class
    // both throw.
    const auto required = [&](const std::string& childName) {
        SmartComponent* child = FindChild(childName, false);
        if (child == nullptr)
            THROW_CEXCEPTION("[SmartComponent] Mandatory child " + childName + " not found");
        return child;
    };
    mEditor = dynamic_cast<DeprecatedVelocityCurveEditor*>(required(name + " Editor"));
    if (mEditor == nullptr)
        THROW_CEXCEPTION("[SmartComponent] Mandatory child " + name + " Editor not found");
    mListButton = dynamic_cast<Button*>(required(name + " List Button"));
    if (mListButton == nullptr)
        THROW_CEXCEPTION("[SmartComponent] Mandatory child " + name + " List Button not found");
    mListButton->AddListener(this);
    // A folder given earlier through SetBaseFolder is kept. If the resources folder is unknown the
    // base stays empty, and listing, loading and saving then do nothing.
    if (mBaseFolder.empty())
    {
        const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
        if (!resources.empty())
            mBaseFolder = fs::path(stlutils::GetParentFolder(resources)) / "resources" / "vel_profiles";
    }
    RefreshPresetList();
    mCurrentPresetName = std::string(1, char(0xFF));
    // Makes a menu row 52 pixels high at the height the editor has now, and lets it scale later:
    // loaded at height 208 the ratio is 0.25, so at height 416 a row is 104 high. Zero height
    // would divide by zero, hence the fallback of 1.
    mItemHeightRatio = getHeight() > 0 ? 52.0f / float(getHeight()) : 1.0f;
}

void BrowsableVelocityEditor::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == mListButton)
        OpenMenu();
}

fs::path BrowsableVelocityEditor::GetUserFolder() const
{
    const std::string data = platform::ProgramDataFolder();
    if (data.empty())
        return {};
    return fs::path(data) / "Velmora" / ProductInfo::kProductName / "vel_profiles" / "User";
}

void BrowsableVelocityEditor::MoveBundledUserCurves()
{
    const fs::path old = mBaseFolder / "User";
    const fs::path folder = GetUserFolder();
    std::error_code error;
    // Once: when the user folder is made. Later passes would bring back curves the user deleted since.
    if (mBaseFolder.empty() || folder.empty() || !IsFolder(old) || fs::exists(folder, error) || error)
        return;
    fs::create_directories(folder, error);
    const std::string extension = "." + mExtension;
    for (const fs::path& file : ListFiles(old))
    {
        // path::extension includes the dot, so the dot is added to mExtension for the comparison.
        // It is case-sensitive: ".VEL" is passed over.
        if (file.extension().string() != extension)
            continue;
        const fs::path target = folder / file.filename();
        if (platform::MoveNoReplace(file.string(), target.string()) == 0)
            continue;
        // Another file system, or a bundle that cannot be written: copied, and the old file left if it must be.
        if (fs::copy_file(file, target, fs::copy_options::skip_existing, error))
            fs::remove(file, error);
        else
            CLOG("midi", LogLevel::Error,
                 "Velocity curve " + file.string() + " could not be moved to " + folder.string());
    }
}

void BrowsableVelocityEditor::RefreshPresetList()
{
    // Both vectors are cleared and filled together and must stay the same length. The move comes
    // before the listing so that curves just moved appear in the same pass. Without a "Factory"
    // folder the list stays empty, user curves included.
    mPresetNames.clear();
    mPresetIsUser.clear();
    MoveBundledUserCurves();
    if (mBaseFolder.empty() || !IsFolder(mBaseFolder) || !IsFolder(mBaseFolder / "Factory"))
        return;
    const std::string extension = "." + mExtension;
    // Factory curves come first, then user curves. This order fixes the indices, and with them the
    // menu ids and mCurrentPresetIndex.
    for (const bool user : {false, true})
    {
        const fs::path folder = user ? GetUserFolder() : mBaseFolder / "Factory";
        if (!IsFolder(folder))
            continue;
        for (const fs::path& file : ListFiles(folder))
            if (file.extension().string() == extension)
            {
                mPresetNames.push_back(file.stem().string());
                mPresetIsUser.push_back(user);
            }
    }
}

void BrowsableVelocityEditor::OpenMenu()
{
    if (mEditor == nullptr || mListButton == nullptr)
        return;
    RefreshPresetList();
    // Shared ownership, because the menu object must outlive this call: the callback in ShowMenu
    // holds it until the choice arrives.
    auto menu = std::make_shared<VelocityCurvePresetMenu>();
    menu->mUserFolder = GetUserFolder();
    menu->mFont = mListButton->GetCurrentDrawable().TextElement().GetFont();
    menu->mHoverColour = mHoverColour;
    menu->mTextColour = mListButton->GetCurrentDrawable().GetTextColour();
    // The editor's own mTextColour serves highlighted and current entries; ordinary entries take
    // the list button's present text colour.
    menu->mHighlightTextColour = mTextColour;
    menu->mItemHeight = std::max(1, int(float(getHeight()) * mItemHeightRatio));
    menu->mItemWidth = std::max(1, mListButton->getWidth());
    menu->mMenu.addSectionHeader("Velocity Curve Presets");
    for (size_t i = 0; i < mPresetNames.size(); ++i)
        menu->AddPresetItem(static_cast<int>(i) + 1, mPresetNames[i], mPresetIsUser[i],
                            !mEditor->IsModified() && static_cast<int>(i) == mCurrentPresetIndex);
    menu->mMenu.addSeparator();
    menu->mMenu.addItem(menu->GetSaveAsId(), "Save As", true, false);
    ShowMenu(std::move(menu));
}

void BrowsableVelocityEditor::ShowMenu(std::shared_ptr<VelocityCurvePresetMenu> menu)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // A copy of the menu description only: its entries still refer to the components owned by
    // mItems.
    const juce::PopupMenu shown = menu->mMenu;
    // The callback keeps the menu, and so its items, alive while the menu shows.
    runner->ShowMenu(shown, juce::PopupMenu::Options().withTargetComponent(mListButton),
                     DeclarativeUI::WhileAlive(
                         this, [menu](BrowsableVelocityEditor& self, int result) { self.OnMenuResult(menu, result); }));
}

void BrowsableVelocityEditor::OnMenuResult(std::shared_ptr<VelocityCurvePresetMenu> menu, int result)
{
    // The delete path reopens the same menu, so several curves can be deleted in a row. The flag
    // must be cleared before the menu is shown again, or the next plain choice would be taken as a
    // deletion.
    if (menu->mDeleteRequested)
    {
        menu->DeleteItem(result);
        menu->Rebuild();
        menu->mDeleteRequested = false;
        ShowMenu(std::move(menu));
        return;
    }
    // Taken from the menu that was shown, since the id was assigned there. The folders are then
    // read again, so the result is also checked against the new list before it is used as an
    // index. With 5 entries, 1 to 5 load, 6 opens the dialog and 0 does nothing.
    const int saveAs = menu->GetSaveAsId();
    RefreshPresetList();
    if (result >= 1 && result < saveAs && result <= static_cast<int>(mPresetNames.size()))
    {
        const size_t entry = size_t(result - 1);
        LoadProfile(mPresetNames[entry], mPresetIsUser[entry], static_cast<int>(entry));
    }
    else if (result == saveAs)
        OpenSaveDialog();
}

void BrowsableVelocityEditor::OpenSaveDialog()
{
    // A SafePointer turns null when the editor is deleted, so a dialog callback arriving after
    // that returns false instead of using a dead object.
    const SafePointer<BrowsableVelocityEditor> self(this);
    mSaveDialog = std::make_unique<OkCancelDialog>(
        "Save current velocity curve", "Please choose a new name \nfor this velocity curve",
        [self](VelmoraDialog* dialog) { return self != nullptr && self->SaveVelocityCurveFile(dialog); });
    mSaveDialog->mWindowTitle = "Save current velocity curve";
    // The one-byte marker of "no curve loaded yet" shows as an empty field.
    const std::string initial = mCurrentPresetName == std::string(1, char(0xFF)) ? std::string() : mCurrentPresetName;
    // The id "velcurve" is the key under which SaveVelocityCurveFile reads the typed name; the two
    // must stay the same.
    mSaveDialog->AddTextEditor("velcurve", "", initial, 25, 32, {});
    mSaveDialog->OpenTempDialog({});
}

void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool isUser, int index)
{
    if (mEditor == nullptr || mBaseFolder.empty())
        return;
    const fs::path folder = isUser ? GetUserFolder() : mBaseFolder / "Factory";
    if (!IsFolder(folder))
        return;
    fs::path path;
    for (const fs::path& file : ListFiles(folder))
        if (file.stem().string() == name)
            path = file;
    if (path.empty())
        return;
    try
    {
        xml_tools::Document document;
        // rapidxml nodes point into the parsed text, so the buffer and the document must live as
        // long as root is used.
        std::string buffer;
        const xml_tools::Node* root = xml_tools::LoadRootNode(path.string(), document, buffer);
        if (root == nullptr)
        {
            CLOG("midi", LogLevel::Error, "Velocity curve " + path.string() + " could not be read");
            return;
        }
        // The file is read completely into a local list before the editor is touched. A point
        // without "x" or "y", or a bad number, which throws, leaves the shown curve, name and
        // index as they were.
        std::vector<std::pair<float, float>> points;
        if (!ReadVelocityCurve(root, points))
            return;
        mEditor->SetNormalisedPoints(points);
        mCurrentPresetName = name;
        mCurrentPresetIndex = index;
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "Velocity curve " + path.string() + " not loaded: " + error.what());
    }
    catch (...)
    {
        CLOG("description", LogLevel::Error, "Velocity curve " + path.string() + " not loaded");
    }
}

bool BrowsableVelocityEditor::SaveVelocityCurveFile(VelmoraDialog* dialog)
{
    if (mEditor == nullptr || dialog == nullptr || mBaseFolder.empty())
        return false;
    const std::string name = dialog->GetAttributeValue("velcurve");
    // A name that the file-name helper would change could leave the folder or hide the file: refused.
    if (name.empty() || SanitizePathComponent(name) != name)
    {
        CLOG("midi", LogLevel::Error, "Velocity curve name refused: " + name);
        dialog->ShowError("Invalid file name.");
        return false;
    }
    const fs::path folder = GetUserFolder();
    std::error_code error;
    // create_directories returns false both on failure and when the folder already exists, so
    // IsFolder decides between the two.
    if (folder.empty() || (!fs::create_directories(folder, error) && !IsFolder(folder)))
    {
        CLOG("midi", LogLevel::Error, "No folder for user velocity curves: " + folder.string());
        return false;
    }
    const fs::path path = folder / (name + "." + mExtension);
    const std::string text = WriteVelocityCurve(mEditor->GetNormalisedPoints());
    if (text.empty())
    {
        CLOG("midi", LogLevel::Error, " Error on opening XML document.");
        return false;
    }
    if (!WriteFileAtomically(path.string(), text))
    {
        CLOG("midi", LogLevel::Error, "Velocity curve " + path.string() + " could not be written");
        return false;
    }
    // The preset list is not updated here; the new curve appears when OpenMenu next reads the
    // folders.
    return true;
}
} // namespace JuceVelmoraLib
