// Template files, the catalogue read from their folders, the tiles and the paged catalogue panel.

#include "jucevelmoralib/src/debug/WidgetTemplateCatalog.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <system_error>

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

// ---- Template files ----

TemplateTexts SplitTemplateText(const std::string& text)
{
    // Cuts the text after each ">" that is followed by a comma. The first piece is the component,
    // the others its styles: "<a/>, <b/>, <c/>" gives component "<a/>" and styles "<b/>" and
    // "<c/>". A text without ">," is all component.
    TemplateTexts texts;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t split = text.find(">,", start);
        if (split == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            break;
        }
        // The length includes the ">" but not the comma, so the piece stays a complete element.
        pieces.push_back(text.substr(start, split + 1 - start));
        // Skips whatever stands between the comma and the next element. When no "<" follows, as
        // after a trailing comma, the loop ends without adding an empty style.
        const size_t next = text.find('<', split + 2);
        if (next == std::string::npos)
            break;
        start = next;
    }
    texts.mComponent = pieces.front();
    texts.mStyles.assign(pieces.begin() + 1, pieces.end());
    return texts;
}

TemplateTexts ReadTemplateFile(const fs::path& path)
{
    const std::string text = xml_tools::ReadWholeFile(path);
    // An empty file gives an empty component text, which ReadTemplateCatalog takes as the sign to
    // skip it.
    if (text.empty())
        return {};
    return SplitTemplateText(text);
}

std::unique_ptr<TemplateCatalog> ReadTemplateCatalog(const fs::path& folder)
{
    // Builds one flat list: first an overview entry for each category that has a usable template,
    // then the templates by category. mCounts[0] counts the overview entries and mCounts[c] the
    // templates of category c. Two folders with 3 and 2 templates give counts {2, 3, 2}, overview
    // positions 0 and 1, and template positions 2 to 6.
    auto catalog = std::make_unique<TemplateCatalog>();
    catalog->mCounts.push_back(0);
    std::error_code error;
    if (!fs::is_directory(folder, error))
    {
        CLOG("gui", LogLevel::Warning, "Widget templates folder not found: ", folder.string());
        return catalog;
    }
    // Category folders in byte order of their names, so that a category keeps its number from run to run.
    std::vector<fs::path> folders;
    // The error_code overloads report failures without throwing. An error ends the loop, and the
    // folders found up to then are still used.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        // A separate code, so that an entry whose type can't be read is passed over without ending
        // the listing.
        std::error_code kind;
        if (entry->is_directory(kind))
            folders.push_back(entry->path());
    }
    if (error)
        CLOG("gui", LogLevel::Error, "Widget templates folder not readable: ", folder.string(), ": ", error.message());
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    std::vector<TemplateRecord> overview;
    std::vector<TemplateRecord> templates;
    int category = 0;
    for (const fs::path& categoryFolder : folders)
    {
        // Numbers start at 1, as 0 is the overview. A folder without usable templates still takes
        // a number and a zero count, which keeps mCounts indexable by category.
        ++category;
        catalog->mCounts.push_back(0);
        std::vector<fs::path> files;
        std::error_code listing;
        for (fs::directory_iterator file(categoryFolder, listing), last; !listing && file != last;
             file.increment(listing))
        {
            const std::string name = file->path().filename().string();
            const size_t dot = name.rfind('.');
            // The extension is compared case-sensitively: "a.xml" is taken, "a.XML" is not.
            if (dot != std::string::npos && name.substr(dot + 1) == "xml" && file->is_regular_file(listing))
                files.push_back(file->path());
        }
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
        for (const fs::path& file : files)
        {
            TemplateTexts texts = ReadTemplateFile(file);
            if (texts.mComponent.empty())
                continue;
            // The count is still 0 only for the category's first usable file, so that template
            // stands for the category in the overview, under the folder's name.
            if (catalog->mCounts[static_cast<size_t>(category)] == 0)
            {
                TemplateRecord entryRecord;
                entryRecord.mCategory = 0;
                entryRecord.mName = categoryFolder.filename().string();
                entryRecord.mComponentText = texts.mComponent;
                // Copied, not moved: the template's own record takes the same texts further down.
                entryRecord.mStyleTexts = texts.mStyles;
                // Holds the category number less one, not the place in the list. The two differ
                // after an empty folder: if the first of two folders is empty, the second one's
                // entry is at place 0 but has position 1. HandleClick adds the one back.
                entryRecord.mPosition = category - 1;
                overview.push_back(std::move(entryRecord));
                ++catalog->mCounts[0];
            }
            TemplateRecord record;
            record.mCategory = category;
            const std::string name = file.filename().string();
            // Drops ".xml"; the filter above guarantees that the name ends with these four
            // characters.
            record.mName = name.substr(0, name.size() - 4);
            record.mComponentText = std::move(texts.mComponent);
            record.mStyleTexts = std::move(texts.mStyles);
            templates.push_back(std::move(record));
            ++catalog->mCounts[static_cast<size_t>(category)];
        }
    }
    // Templates of category 1 first, then 2, ...: their positions count from the end of the overview.
    std::stable_sort(templates.begin(), templates.end(),
                     [](const TemplateRecord& a, const TemplateRecord& b) { return a.mCategory < b.mCategory; });
    catalog->mRecords = std::move(overview);
    // Starting after the overview makes each template's position equal to its index in mRecords,
    // which ShowPage relies on.
    int position = catalog->mCounts[0];
    for (TemplateRecord& record : templates)
    {
        record.mPosition = position++;
        catalog->mRecords.push_back(std::move(record));
    }
    return catalog;
}

// ---- WidgetTemplateComponent ----

WidgetTemplateComponent::WidgetTemplateComponent(const TemplateRecord& record)
    : SmartComponent("Widget Template Component"), ISmartComponentListener("Widget Template Component Listener"),
      mRecord(record)
{
    // The tile listens to itself to receive the mouse enter and exit calls that switch its
    // colours.
    AddListener(this);
}

WidgetTemplateComponent::~WidgetTemplateComponent()
{
    RemoveListener(this);
}

juce::Colour WidgetTemplateComponent::Brightened(juce::Colour colour)
{
    // Shrinks the channel's distance from white by the factor 1.4 and truncates: 0 becomes 72, 60
    // becomes 115, and 255 stays 255. The result can't leave the 0 to 255 range. Alpha is passed
    // through unchanged.
    const auto channel = [](juce::uint8 c) {
        return static_cast<juce::uint8>(255.0 - (255.0 - static_cast<double>(c)) / 1.4);
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

// Has to run before SetUpCatalogEntry and UpdatePreview, which both return at once while the
// children are missing.
void WidgetTemplateComponent::BuildChildren()
{
    mTitle = std::make_unique<SmartComponent>("Widget Template Title Component");
    mPreview = std::make_unique<SmartComponent>("Widget Template Preview Component");
    mBackground = juce::Colour(0x553C3A45u);
    mFill = juce::Colour(0x22FFFFFFu);
    mBorder = juce::Colour(0x33CCCCCCu);
    BorderStroke().SetThickness(1.5f);
    SetBorder(true);
    // Reads the three base colours, so it comes after they are set.
    ApplyColours(false);
    addAndMakeVisible(*mTitle);
    addAndMakeVisible(*mPreview);
}

// Derives the colours from the stored base values each time, so repeated hovering does not
// brighten the tile further and leaving restores it exactly.
void WidgetTemplateComponent::ApplyColours(bool hovered)
{
    SetBgColour(hovered ? Brightened(mBackground) : mBackground);
    Foreground().SetColour(hovered ? Brightened(mFill) : mFill);
    SetBorderColour(hovered ? Brightened(mBorder) : mBorder);
}

void WidgetTemplateComponent::SetUpCatalogEntry(IPresetManager*, WidgetEditor& editor)
{
    if (mPreview == nullptr || mTitle == nullptr)
        return;
    // Neither child takes the mouse, here and for the title below, so clicks and hovering over
    // them reach the tile.
    mPreview->setInterceptsMouseClicks(false, false);
    // The callback is kept and run by each UpdatePreview to rebuild the content of mPreview.
    mPreviewUpdate = editor.MakePreview(*mPreview);
    mTitle->SetTextColour(AColour::ParseColourText("AAAAAA").value_or(juce::Colours::grey));
    mTitle->SetFont(AFont::GetInstance()->GetFontOr("BarlowCondensed-Medium.ttf", juce::Font(16.0f), "gui"), true);
    mTitle->TextElement().SetTextCase(TextDrawable::UpperCase);
    mTitle->TextElement().SetFontSize(16.0f);
    mTitle->setInterceptsMouseClicks(false, false);
}

// Lays the children out from the tile's current size, so the caller sets the bounds first.
void WidgetTemplateComponent::UpdatePreview()
{
    if (mTitle == nullptr || mPreview == nullptr)
        return;
    // Templates are previewed with an empty constants map, unlike a component loaded from the
    // plug-in, which brings its own.
    if (mPreviewUpdate)
        mPreviewUpdate(mRecord.mComponentText, mRecord.mStyleTexts, {});
    mTitle->SetText(mRecord.mName);
    mPreview->setBounds(0, 0, getWidth(), getHeight());
    // A 120 by 30 strip centred at the top: in a tile 200 wide it runs from x = 40 to 160.
    mTitle->setBounds(getWidth() / 2 - 60, 0, 120, 30);
    mTitle->repaint();
    mPreview->repaint();
    repaint();
}

void WidgetTemplateComponent::onMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    ApplyColours(true);
    repaint();
}

void WidgetTemplateComponent::onMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    ApplyColours(false);
    repaint();
}

// ---- WidgetEditorCatalogPanel ----

WidgetEditorCatalogPanel::WidgetEditorCatalogPanel(WidgetEditor& editor, SmartComponent& container,
                                                   IPresetManager* presetManager)
    : WidgetEditorPanel(editor, container, presetManager)
{
}

// The container holds plain pointers to the tiles while the records own them. Each tile is
// therefore taken out of both child lists before the catalogue deletes it, which requires
// mTemplates to be still alive here.
WidgetEditorCatalogPanel::~WidgetEditorCatalogPanel()
{
    if (mCatalog != nullptr && mTemplates != nullptr)
        for (TemplateRecord& record : mCatalog->mRecords)
            if (record.mTile != nullptr)
            {
                mTemplates->RemoveNamedChild(record.mTile.get());
                mTemplates->removeChildComponent(record.mTile.get());
            }
    mCatalog.reset();
}

fs::path WidgetEditorCatalogPanel::TemplateFolder()
{
    return fs::path(Velmora::Resources::GetInstance()->GetResourcesFolder()) / "gui_xml" /
           "widgetEditorTemplatesGenerated";
}

void WidgetEditorCatalogPanel::Init()
{
    WidgetEditorPanel::Init();
    // FindComponentAs throws for a missing or differently typed component, so after Init the three
    // pointers are non-null, and ShowPage uses them unchecked.
    mPreviousButton = FindComponentAs<Button>("catalog-templates-previous-button");
    mNextButton = FindComponentAs<Button>("catalog-templates-next-button");
    mBackButton = FindComponentAs<Button>("catalog-templates-back-button");
    for (SmartComponent* button : {mPreviousButton, mNextButton, mBackButton})
        button->AddListener(this);
}

// The catalogue is read from disk on the first show only. Hiding keeps it along with the category
// and page, so the next show returns to the same place.
void WidgetEditorCatalogPanel::SetShown(bool show)
{
    if (mSidePanel != nullptr)
        mSidePanel->Hide();
    if (!show)
    {
        mContainer.Hide();
        return;
    }
    mContainer.Show();
    if (mCatalog != nullptr)
        ShowPage();
    else
        LoadCatalog();
}

void WidgetEditorCatalogPanel::LoadCatalog()
{
    mCatalog = ReadTemplateCatalog(TemplateFolder());
    mTemplates = mContainer.FindChild("catalog-templates", true);
    if (mTemplates == nullptr)
        ThrowComponentNotFound("catalog-templates");
    // Tiles are made once the record list is complete. BuildChildren comes before
    // SetUpCatalogEntry, which needs the children, and the panel is added as a second listener to
    // receive the clicks.
    for (TemplateRecord& record : mCatalog->mRecords)
    {
        record.mTile = std::make_unique<WidgetTemplateComponent>(record);
        record.mTile->BuildChildren();
        record.mTile->SetUpCatalogEntry(mPresetManager, mEditor);
        record.mTile->AddListener(this);
    }
    mCategory = 0;
    ShowPage();
}

// Rebuilds the visible page from mCategory and mPage alone, so changing these two and calling it
// again is all that navigation takes.
void WidgetEditorCatalogPanel::ShowPage()
{
    if (mCatalog == nullptr || mTemplates == nullptr)
        return;
    const std::vector<int>& counts = mCatalog->mCounts;
    const int n = mCategory < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(mCategory)] : 0;
    mCategoryCount = n;
    // Rounds up, so a partly filled last page counts: with 6 per page, 7 templates give (7 + 5) /
    // 6 = 2 pages. An empty category has 0 pages.
    mPageCount = (n + kTemplatesPerPage - 1) / kTemplatesPerPage;
    // Side of the square tiles. Fewer templates than columns share the width in larger tiles: 2 of
    // them in a width of 600 get 300 each, less the spacing. The test for 0 avoids a division by
    // zero.
    const int d = n == 0 ? 0 : mTemplates->getWidth() / std::min(kColumns, n) - kSpacing;
    int before = 0;
    // Sums the records that precede the category, the overview included. With counts {2, 3, 2},
    // category 2 starts at 2 + 3 = 5, and its first page covers positions 5 and 6.
    for (int c = 0; c < mCategory && c < static_cast<int>(counts.size()); ++c)
        before += counts[static_cast<size_t>(c)];
    const int first = before + kTemplatesPerPage * mPage;
    // The range is half-open. The last page ends with the category's last record instead of a full
    // page.
    const int last = mPageCount == mPage + 1 ? before + n : first + kTemplatesPerPage;
    // Takes every tile off first, so that the container ends up with just this page's tiles, in
    // record order.
    for (TemplateRecord& record : mCatalog->mRecords)
    {
        if (record.mTile == nullptr)
            continue;
        record.mTile->setVisible(false);
        mTemplates->RemoveNamedChild(record.mTile.get());
        mTemplates->removeChildComponent(record.mTile.get());
    }
    for (TemplateRecord& record : mCatalog->mRecords)
    {
        const bool shown = record.mCategory == mCategory && record.mPosition >= first && record.mPosition < last;
        // Overview entries hold their category in mPosition; only their place in the list counts here.
        const int place = static_cast<int>(&record - mCatalog->mRecords.data());
        const bool overviewShown = mCategory == 0 && record.mCategory == 0 && place >= first && place < last;
        if (record.mTile == nullptr || !(mCategory == 0 ? overviewShown : shown))
            continue;
        // The size is set before UpdatePreview, which reads it for the layout of the title and
        // preview.
        record.mTile->setBounds(0, 0, d, d);
        record.mTile->UpdatePreview();
        record.mTile->setVisible(true);
        // The record keeps owning the tile: it leaves the named children before either goes.
        mTemplates->addAndMakeVisible(*record.mTile);
        mTemplates->AddNamedChild(record.mTile.get());
    }
    mPreviousButton->setVisible(mPage > 0);
    // mPage counts from 0, so the button is hidden on the last page and also when there are no
    // pages.
    mNextButton->setVisible(mPage + 1 < mPageCount);
    mBackButton->setVisible(mCategory != 0);
    mTemplates->UpdateAfterChildrenLoading();
}

// HandleClick only changes the state or opens the advanced panel; the redraw follows here for
// every click. Exceptions are logged here instead of passing into the mouse event handling.
void WidgetEditorCatalogPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        HandleClick(component);
        ShowPage();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget template catalogue click failed: ", e.what());
    }
}

void WidgetEditorCatalogPanel::HandleClick(SmartComponent* component)
{
    if (component == mPreviousButton)
    {
        if (mPage > 0)
            --mPage;
        return;
    }
    if (component == mNextButton)
    {
        if (mPage + 1 < mPageCount)
            ++mPage;
        return;
    }
    if (component == mBackButton)
    {
        mPage = 0;
        mCategory = 0;
        // Provisional: ShowPage works out the real page count right after.
        mPageCount = 1;
        return;
    }
    // Tells tiles from other components, whose clicks change nothing.
    auto* tile = dynamic_cast<WidgetTemplateComponent*>(component);
    if (tile == nullptr)
        return;
    const TemplateRecord& record = tile->GetRecord();
    // Inside a category a tile opens its template in the advanced panel; in the overview it opens
    // the category instead.
    if (mCategory != 0)
    {
        mEditor.ShowAdvancedPanelWith(record.mComponentText, record.mStyleTexts);
        return;
    }
    // Reverses the "category - 1" stored in overview entries: position 1 opens category 2. The
    // page restarts at 0, since the overview's page number means nothing there.
    mCategory = record.mPosition + 1;
    mPage = 0;
}
} // namespace JuceVelmoraLib::Debug
