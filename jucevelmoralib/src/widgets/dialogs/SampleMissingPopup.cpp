/*
 * Keeps a list of missing samples in step with the reports of the registered samples managers and
 * lets the user point each one to a file. SampleChanged adds, updates or removes rows and shows or
 * hides the popup. A click on a row button posts a message, which leads through Locate and the
 * file chooser to Relink, and that hands the new path back to the owning manager. The rows, their
 * buttons and their text boxes live in three vectors that share one index, so they must change
 * together. Sizes are kept as ratios of the designed width, taken after the children are loaded.
 */
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "platform/SafeFile.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>
#include <iterator>
#include <system_error>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
constexpr std::uint32_t kNoHover = 0x00FFFFFFu;

// Statuses that leave nothing to report for a slot.
bool IsFine(SampleStatus status)
{
    return status == eSample_Success || status == eSample_InvalidFilenameFormat || status == eSample_EmptySample;
}

bool SameContent(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // A failed size query yields the largest uintmax_t value, so one unreadable file makes the
    // sizes differ; if both fail, the error code catches it.
    if (fs::file_size(a, error) != fs::file_size(b, error) || error)
        return false;
    std::string why;
    const std::unique_ptr<std::streambuf> firstFile = platform::OpenRegularFileForReading(
        a.string(), std::numeric_limits<size_t>::max(), why);
    const std::unique_ptr<std::streambuf> secondFile = platform::OpenRegularFileForReading(
        b.string(), std::numeric_limits<size_t>::max(), why);
    if (firstFile == nullptr || secondFile == nullptr)
        return false;
    std::istream first(firstFile.get());
    std::istream second(secondFile.get());
    // This form of std::equal has no end for the second range and relies on the sizes having been
    // found equal above.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}
} // namespace

SampleMissingPopup::SampleMissingPopup(const std::string& name, bool reimportMode, const SampleMissingStyle& style)
    : ATopLevelComponent(name, DarkeningParent | CenterOnOpening), mReimportMode(reimportMode), mStyle(style)
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    // Managers reported as deleted have already been dropped from the list, so only registered
    // ones are called here.
    for (ManagerEntry& entry : mManagers)
        entry.mManager->RemoveListener(this);
    for (auto& button : mRowButtons)
        button->RemoveListener(this);
    if (mOkButton != nullptr)
        mOkButton->RemoveListener(this);
}

SampleMissingStyle SampleMissingPopup::ReadSampleMissingStyle(const rapidxml::xml_node<char>* element,
                                                              DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    SampleMissingStyle out;
    const auto colour = [&](const char* name, juce::Colour& target) {
        if (const auto* attribute = XMLUtils::FindAttribute(name, element, style))
            target = AColour::GetColourFromAttribute(attribute, context);
    };
    colour("sample-bg-color", out.mBackgroundColour);
    // The buttons have no background attribute of their own; they follow the text boxes, as they
    // do for the text colour below.
    out.mButtonBackgroundColour = out.mBackgroundColour;
    // Both font sizes become mandatory as soon as a font is named; without "sample-font" they are
    // not read at all.
    if (XMLUtils::FindAttribute("sample-font", element, style) != nullptr)
    {
        const std::string fontName = XMLUtils::GetOptionalStringAttribute(context, "sample-font", element, style, "");
        const juce::Font font = AFont::GetInstance()->GetFont(fontName);
        const auto size = [&](const char* name) {
            return XMLUtils::GetRequiredAttributeWithMax<float>(name, element, style, context.mDoubleConstants, "",
                                                                FLT_MAX);
        };
        out.mTextBoxFont = font.withPointHeight(size("sample-textbox-fontsize"));
        out.mButtonFont = font.withPointHeight(size("sample-button-fontsize"));
    }
    colour("sample-text-color", out.mTextColour);
    out.mButtonTextColour = out.mTextColour;
    colour("sample-button-hover", out.mButtonHoverColour);
    return out;
}

SampleMissingPopup* SampleMissingPopup::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const auto* title = element->first_attribute("title");
    // The title is fixed because the child parts are later looked up by kName, as in
    // "SampleMissingPopup Top", and not by the component's name.
    if (title == nullptr || XMLUtils::ResolveConstants(context, title->value()) != kName)
        THROW_CEXCEPTION(std::string("sample-missing-popup must have title=\"") + kName + "\".");
    SampleMissingStyle style = ReadSampleMissingStyle(element, context);
    bool reimport = false;
    if (const auto* copy = element->first_attribute("copy-no-relocate"))
        reimport = xml_tools::AttributeToBool(copy, name, context.mDoubleConstants, context.mStringConstants,
                                              context.mDollarSyntax);
    auto* popup = new SampleMissingPopup(name, reimport, style);
    popup->mStartsHidden = true; // shown by the first missing sample
    return popup;
}

void SampleMissingPopup::AddSamplesManager(ISamplesManager* manager)
{
    if (manager == nullptr)
        return;
    for (const ManagerEntry& entry : mManagers)
        if (entry.mManager == manager)
            return;
    // The sample ids are a snapshot taken at registration. OwnerOf searches these copies, so a
    // changed set of ids is seen only after the manager is registered anew.
    mManagers.push_back({manager, manager->GetSampleParams()});
    manager->AddListener(this);
}

ISamplesManager* SampleMissingPopup::OwnerOf(ParamId sampleId) const
{
    for (const ManagerEntry& entry : mManagers)
        if (std::find(entry.mSampleIds.begin(), entry.mSampleIds.end(), sampleId) != entry.mSampleIds.end())
            return entry.mManager;
    return nullptr;
}

IButton* SampleMissingPopup::GetRowButton(size_t index) const
{
    return index < mRowButtons.size() ? mRowButtons[index].get() : nullptr;
}

TextBox* SampleMissingPopup::GetRowTextBox(size_t index) const
{
    return index < mRowTextBoxes.size() ? mRowTextBoxes[index].get() : nullptr;
}

void SampleMissingPopup::SampleChanged(ParamId sampleId, SampleStatus status, const std::string& path)
{
    // Tells Relink that the manager has reported the result itself.
    mNotified = true;
    if (IsFine(status))
    {
        RemoveRow(sampleId);
        if (mRows.empty() && isVisible())
            Hide();
        return;
    }
    AddOrUpdateRow(sampleId, path);
    if (!isVisible())
        Show();
}

// Height of the top part, the rows and the bottom part at the given width. With a designed width
// of 800, a top of 50 and a bottom of 100, the ratios are 0.125 per row, 0.0625 and 0.125; three
// rows at width 400 give 150 + 50 + 25 = 225.
int SampleMissingPopup::RowsHeight(int width) const
{
    const float w = static_cast<float>(width);
    return static_cast<int>(static_cast<float>(mRows.size()) * mRowRatio * w) + static_cast<int>(w * mBottomRatio) +
           static_cast<int>(w * mTopRatio);
}

void SampleMissingPopup::AddOrUpdateRow(ParamId sampleId, const std::string& path)
{
    // A slot has at most one row, so a repeated report only replaces the path.
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].mSampleId == sampleId)
        {
            mRows[i].mPath = path;
            mRowTextBoxes[i]->SetTextBoxText(path);
            return;
        }
    mRows.push_back({sampleId, path});

    auto button = std::make_unique<IButton>("");
    button->SetText(mReimportMode ? "Reimport" : "Locate");
    button->mMonostable = true;
    button->SetTextColour(mStyle.mButtonTextColour);
    button->SetBgColour(mStyle.mButtonBackgroundColour);
    const bool hover = mStyle.mButtonHoverColour != juce::Colour(kNoHover);
    if (hover)
        button->GetHoverDrawable().SetBgColour(mStyle.mButtonHoverColour);
    button->setRepaintsOnMouseActivity(hover);
    button->SetFont(mStyle.mButtonFont, true);
    button->AddListener(this);
    addAndMakeVisible(*button);
    mRowButtons.push_back(std::move(button));

    TextBoxAttributes attributes;
    attributes.mEditable = true;
    auto box = std::make_unique<TextBox>("", attributes);
    // The live editor shows the path; the drawable would paint it a second time.
    box->SetTextDisplay(false);
    box->SetTextBoxText(path);
    box->SetTextColour(mStyle.mTextColour);
    box->SetBgColour(mStyle.mBackgroundColour);
    box->SetFont(mStyle.mTextBoxFont, true);
    box->setInterceptsMouseClicks(true, true);
    addAndMakeVisible(*box);
    mRowTextBoxes.push_back(std::move(box));

    // Resizing waits until all three vectors hold the new entry, because LayoutChildren indexes
    // the boxes and buttons by row. The explicit layout call is needed as well, since JUCE's
    // setSize does nothing when the size stays the same.
    setSize(getWidth(), RowsHeight(getWidth()));
    LayoutChildren();
}

void SampleMissingPopup::RemoveRow(ParamId sampleId)
{
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        if (mRows[i].mSampleId != sampleId)
            continue;
        mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(i));
        // The listener is removed while the button still exists; the erase below destroys it, and
        // a JUCE component leaves its parent on destruction.
        mRowButtons[i]->RemoveListener(this);
        mRowButtons.erase(mRowButtons.begin() + static_cast<std::ptrdiff_t>(i));
        mRowTextBoxes.erase(mRowTextBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        setSize(getWidth(), RowsHeight(getWidth()));
        LayoutChildren();
        return;
    }
}

void SampleMissingPopup::UnregisterSamplesManager(ISamplesManager* manager)
{
    const auto found = std::find_if(mManagers.begin(), mManagers.end(),
                                    [&](const ManagerEntry& entry) { return entry.mManager == manager; });
    if (found == mManagers.end())
        return;
    // Copied because erasing the entry destroys its id list. Ids without a row are harmless, as
    // RemoveRow then finds nothing.
    const std::vector<ParamId> ids = found->mSampleIds;
    mManagers.erase(found);
    for (ParamId id : ids)
        RemoveRow(id);
    if (mRows.empty() && isVisible())
        Hide();
}

void SampleMissingPopup::SamplesManagerDeleted(ISamplesManager* manager)
{
    // The manager is going away and tells its listeners while it walks them: it is only forgotten here.
    UnregisterSamplesManager(manager);
}

void SampleMissingPopup::SamplesManagerReplaced(ISamplesManager* manager)
{
    // Dropping the entry first clears the old rows and lets AddSamplesManager read the new ids;
    // otherwise its duplicate check would return early.
    UnregisterSamplesManager(manager);
    AddSamplesManager(manager);
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTop = FindChild(std::string(kName) + " Top", true);
    mBottom = FindChild(std::string(kName) + " Bottom", true);
    if (mTop == nullptr || mBottom == nullptr)
        THROW_CEXCEPTION("Missing mandatory Top and/or Bottom part in SampleMissingPopup");
    mOkButton = dynamic_cast<ButtonBase*>(FindChild(std::string(kName) + " Ok Button", true));
    if (mOkButton == nullptr)
        THROW_CEXCEPTION("Missing mandatory Ok Button in SampleMissingPopup");
    mOkButton->AddListener(this);
    const float w0 = static_cast<float>(getWidth());
    if (w0 < 1.0f)
    {
        // Nothing to scale by: the ratios stay 0 and the layout leaves the parts alone.
        CLOG("gui", LogLevel::Error, "SampleMissingPopup has no width: its rows are not laid out");
        return;
    }
    // Each layout scales from these ratios and not from the current sizes, so rounding does not
    // build up over repeated resizes.
    mTopRatio = static_cast<float>(mTop->getHeight()) / w0;
    mBottomRatio = static_cast<float>(mBottom->getHeight()) / w0;
    mRowRatio = kRowHeight / w0;
    mTextBoxFontRatio = mStyle.mTextBoxFont.getHeightInPoints() / w0;
    mButtonFontRatio = mStyle.mButtonFont.getHeightInPoints() / w0;
    LayoutChildren();
}

void SampleMissingPopup::LayoutChildren()
{
    ATopLevelComponent::LayoutChildren();
    if (mResizing || mTop == nullptr || mBottom == nullptr)
        return;
    const int W = getWidth();
    // Written as a negation so that a NaN ratio is rejected too.
    if (W < 1 || !(mRowRatio > 0.0f))
        return;
    const int h = RowsHeight(W);
    if (h != getHeight())
    {
        // setSize can lead back into this method; the flag ends that nested call at the check
        // above.
        mResizing = true;
        setSize(W, h);
        mResizing = false;
    }
    const float w = static_cast<float>(W);
    mTop->setBounds(mTop->getX(), 0, mTop->getWidth(), static_cast<int>(w * mTopRatio));
    const int b = static_cast<int>(w * mBottomRatio);
    mBottom->setBounds(mBottom->getX(), getHeight() - b, mBottom->getWidth(), b);
    // G is the row height, P the gap above and below, E the height left for the controls and M the
    // side margin. At width 400 and ratio 0.125 they are 50, 5, 40 and 11: the box spans x 11 to
    // 171 and the button starts at 182 and is 207 wide. With a top part of 25, the rows start at y
    // 30, 80 and so on.
    const int G = static_cast<int>(w * mRowRatio);
    const int P = G / 10;
    const int E = G - 2 * P;
    const int M = (W * 70) / 2400;
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        const int y = mTop->getBottom() + static_cast<int>(i) * G + P;
        mRowTextBoxes[i]->setBounds(M, y, (4 * W) / 10, E);
        const int x = mRowTextBoxes[i]->getRight() + M;
        mRowButtons[i]->setBounds(x, y, W - x - M, E);
    }
    // The scaled fonts are stored in the style, where AddOrUpdateRow picks them up for later rows.
    mStyle.mTextBoxFont = mStyle.mTextBoxFont.withPointHeight(w * mTextBoxFontRatio);
    mStyle.mButtonFont = mStyle.mButtonFont.withPointHeight(w * mButtonFontRatio);
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The null test matters before loading, when mOkButton is null as well and would match a null
    // component.
    if (component != nullptr && component == mOkButton)
    {
        Hide();
        return;
    }
    for (size_t i = 0; i < mRowButtons.size(); ++i)
        if (component == mRowButtons[i].get())
        {
            // Relinking can remove this row and destroy the button whose click is still being
            // handled, so the work is posted. The message carries its own copies of the id and
            // path because the row may change before it arrives.
            postMessage(new LocateMessage(mRows[i].mSampleId, mRows[i].mPath));
            return;
        }
    ATopLevelComponent::onSmartComponentClicked(component, e);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        Locate(locate->mSampleId, locate->mPath);
}

void SampleMissingPopup::Locate(ParamId sampleId, const std::string& missingPath)
{
    ISamplesManager* manager = OwnerOf(sampleId);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (manager == nullptr || runner == nullptr)
        return;
    juce::StringArray patterns;
    // Extensions ".wav" and ".aif" become the pattern "*.wav;*.aif".
    for (const std::string& extension : manager->GetExtensions())
        patterns.add("*" + juce::String::fromUTF8(extension.c_str()));
    const juce::File missing(juce::String::fromUTF8(missingPath.c_str()));
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Locate Sample " + missing.getFileName().toStdString();
    request.mStart = missing;
    request.mPattern = patterns.joinIntoString(";").toStdString();
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The callback captures the id and path by value, since missingPath refers to data of a
    // message that may be gone by the time a file is chosen.
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [sampleId, missingPath](SampleMissingPopup& self,
                                                                         const std::vector<juce::File>& files) {
            if (files.empty())
                return;
            // The manager may have gone while the chooser was open.
            ISamplesManager* owner = self.OwnerOf(sampleId);
            if (owner == nullptr)
                return;
            const std::string chosen = files.front().getFullPathName().toStdString();
            self.Relink(missingPath, self.mReimportMode ? self.ReimportTarget(*owner, missingPath, chosen) : chosen);
        }));
}

std::string SampleMissingPopup::ReimportTarget(ISamplesManager& manager, const std::string& missingPath,
                                               const std::string& chosen)
{
    const fs::path source(chosen);
    const fs::path folder = fs::path(missingPath).parent_path();
    // Each refusal logs its reason and returns the chosen path, so the sample is still relinked,
    // just without a copy.
    const auto refuse = [&](const char* why) {
        CLOG("gui", LogLevel::Warning, "Reimport of ", chosen, " into ", folder.string(), " not done (", why,
             "): the sample is relinked where it is");
        return chosen;
    };
    std::error_code error;
    const std::string rootText = manager.GetSamplesRoot();
    if (rootText.empty())
        return refuse("no samples folder");
    // The root is resolved in the same way as the folder below; comparing a resolved path with an
    // unresolved one could misjudge containment.
    const fs::path root = fs::weakly_canonical(rootText, error);
    if (error)
        return refuse("samples folder unreadable");
    // Canonical: links and ".." are resolved before the containment check.
    const fs::path target = fs::weakly_canonical(folder, error);
    if (error)
        return refuse("folder unreadable");
    // With root /s/Kit, the folder /s/Kit/A gives "A" and is accepted, the root itself gives ".",
    // and /s/Other gives "../Other" and is refused. An empty result means that no relative path
    // exists.
    const fs::path relative = target.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return refuse("outside the samples folder");
    if (!fs::exists(target, error))
    {
        fs::create_directories(target, error);
        if (error)
            return refuse("folder not created");
    }
    // The copy keeps the chosen file's name, even when the missing file was called something else.
    const fs::path destination = target / source.filename();
    if (fs::exists(destination, error))
    {
        // Covers picking the very file that is already there, and an identical copy from an
        // earlier reimport; neither needs copying again.
        if (fs::equivalent(destination, source, error) || SameContent(destination, source))
            return destination.string();
        return refuse("another file of that name is there");
    }
    // With copy_options::none an existing file is not overwritten: one that appears after the
    // check above makes the copy fail.
    if (!fs::copy_file(source, destination, fs::copy_options::none, error) || error)
        return refuse("copy failed");
    return destination.string();
}

void SampleMissingPopup::Relink(const std::string& missingPath, const std::string& newPath)
{
    // Collected first: every report changes the rows.
    std::vector<ParamId> ids;
    // All slots that miss the same file are relinked by one choice.
    for (const MissingSampleRow& row : mRows)
        if (row.mPath == missingPath)
            ids.push_back(row.mSampleId);
    const SafePointer<SampleMissingPopup> self(this);
    for (ParamId id : ids)
    {
        // Looked up again for each id, because handling an earlier one may have unregistered a
        // manager.
        ISamplesManager* manager = OwnerOf(id);
        if (manager == nullptr)
            continue;
        mNotified = false;
        const SampleStatus status = manager->SetSamplePath(newPath, id, true);
        // The manager's call may have led to the popup's destruction, so no member is touched
        // before this test.
        if (self == nullptr)
            return;
        // If the manager sent no report during the call, its returned status is applied here: a
        // fine one removes the row, any other leaves it listed with the new path.
        if (!mNotified)
            SampleChanged(id, status, newPath);
    }
}
} // namespace JuceVelmoraLib
