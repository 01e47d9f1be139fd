// The root view's host: error screen, developer file copies and the rebuild timer.

#include "jucevelmoralib/src/Builder/BaseView.h"
#include "platform/SafeFile.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kCopyErrorCategory = "Error while copying xml file ";

// Whether the path lies inside the folder, both resolved through their existing parts.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error || root.empty())
        return false;
    // Compared part by part, not as text: with the folder /res, the path /res/tmp/a.xml matches,
    // while /res2/a.xml fails at its first differing part although its text also begins with /res.
    auto p = resolved.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
    {
        if (r->empty())
            continue;
        if (p == resolved.end() || *p != *r)
            return false;
    }
    // Something must be left over after the folder's own parts, so the folder itself does not
    // count as inside.
    return p != resolved.end();
}

// Copies a regular file over the destination through a temporary file beside it, so a reader sees the old
// file or the new one. Throws std::runtime_error or std::filesystem::filesystem_error.
void CopyRegularFileInside(const fs::path& source, const fs::path& destination, const fs::path& folder)
{
    if (!IsInside(source, folder) || !IsInside(destination, folder))
        throw std::runtime_error(": outside the resources folder");
    // symlink_status does not follow a link in the last part of the path, so a symbolic link is
    // refused here and, below, as a destination. A destination that does not exist yet is
    // accepted.
    if (!fs::is_regular_file(fs::symlink_status(source)))
        throw std::runtime_error(": not a regular file");
    const fs::file_status target = fs::symlink_status(destination);
    if (fs::exists(target) && !fs::is_regular_file(target))
        throw std::runtime_error(": destination is not a regular file");
    fs::path temporary = destination;
    // For a.xml this gives a.xml.copying in the same folder, so the rename does not have to cross
    // file systems. A leftover of an interrupted copy is simply overwritten.
    temporary += ".copying";
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing);
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error)
    {
        fs::remove(temporary);
        throw fs::filesystem_error("rename", temporary, destination, error);
    }
}
} // namespace

// Runs the rebuild from a timer callback, outside the call that asked for it, which may come from
// a component the rebuild destroys. The view owns this helper, so the plain pointer back to it
// holds as long as the timer can fire.
class BaseView::RebuildHelper : public juce::Timer
{
public:
    explicit RebuildHelper(BaseView* view) : mView(view) {}
    void timerCallback() override
    {
        // A juce::Timer repeats until stopped. Stopping comes first so that one request gives one
        // rebuild, and so that a request made during the rebuild is not cancelled afterwards.
        stopTimer();
        if (mView == nullptr)
            return;
        // An open debug tool closes before the rebuild and opens again, where it was, on the new GUI.
        std::optional<juce::Rectangle<int>> toolBounds;
        if (UIBuilder* builder = mView->GetBuilder(); builder != nullptr && builder->GetDebugWindow() != nullptr)
        {
            toolBounds = builder->GetDebugToolBounds();
            builder->CloseDebugToolWindow();
        }
        mView->Rebuild();
        if (!toolBounds)
            return;
        // The builder is asked for again because Rebuild may have put another one in place of the
        // one whose tool was closed.
        if (UIBuilder* builder = mView->GetBuilder())
        {
            builder->OpenDebugToolWindow(false);
            builder->SetDebugToolBounds(*toolBounds);
        }
        mView->grabKeyboardFocus();
    }

private:
    BaseView* mView;
};

BaseView::BaseView(UIBuilder* builder, ViewComp* rootView, bool guiLoaded)
    : SmartComponent(kName), ViewHostState(*this, builder, rootView, guiLoaded)
{
    mXmlCopyList.max_load_factor(1.0f);
    CLOG("gui", LogLevel::Notice, "CTOR BaseView");
    ReadXmlFilesList();
}

BaseView::~BaseView()
{
    // The OpenGL context is attached to this component, so it has to go while the component still
    // exists.
    if (ViewComp* root = GetRootView())
        root->ReleaseOpenGLContext();
    CLOG("gui", LogLevel::Notice, "DTOR BaseView");
    if (mRebuildTimer != nullptr)
        mRebuildTimer->stopTimer();
}

fs::path BaseView::GetXmlFilesListPath()
{
    return fs::path(Velmora::Resources::GetInstance()->GetResourcesFolder()) / "tmp" / "xml_files.txt";
}

void BaseView::ReadXmlFilesList()
{
    try
    {
        std::string why;
        const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
            GetXmlFilesListPath().string(), std::numeric_limits<size_t>::max(), why);
        // With a null buffer the stream starts in a failed state: the loop ends at once and the
        // list stays empty.
        std::istream stream(file.get());
        std::string line;
        while (std::getline(stream, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Each line reads source;destination, split at the first semicolon, so a later
            // semicolon belongs to the destination. Lines without one, blank lines included, are
            // skipped.
            const size_t separator = line.find(';');
            if (separator == std::string::npos)
                continue;
            // Several lines with one source gather their destinations in its set, where repeated
            // pairs collapse into one.
            mXmlCopyList[line.substr(0, separator)].insert(line.substr(separator + 1));
        }
    }
    catch (const std::exception& e)
    {
        CLOG("Error while reading xml_files.txt", LogLevel::Error, e.what());
    }
}

void BaseView::CopyXmlFiles()
{
    if (mXmlCopyList.empty() || !IsModeEnabled("debug"))
        return;
    const fs::path folder(Velmora::Resources::GetInstance()->GetResourcesFolder());
    // Paths are used as the list gives them; the resources folder is not prepended but serves as
    // the boundary both must lie in. A failed copy is logged and the remaining ones still run.
    for (const auto& [source, destinations] : mXmlCopyList)
        for (const std::string& destination : destinations)
        {
            try
            {
                CopyRegularFileInside(source, destination, folder);
            }
            catch (const std::exception& e)
            {
                CLOG(kCopyErrorCategory, LogLevel::Error, source, " to ", destination, e.what());
            }
        }
}

void BaseView::RequestRebuild(int delayMilliseconds)
{
    // The copies are made before the timer starts, so the rebuild finds the edited descriptions in
    // place.
    CopyXmlFiles();
    // Every way to a rebuild announces it, the preset browser's menu entries as much as the shortcut.
    if (ViewComp* root = GetRootView())
        root->mGuiWillRebuild();
    if (mRebuildTimer == nullptr)
        mRebuildTimer = std::make_unique<RebuildHelper>(this);
    // Starting a running timer restarts its wait, so requests that come close together end in one
    // rebuild after the last delay. Zero or negative delays become 1 ms.
    mRebuildTimer->startTimer(std::max(1, delayMilliseconds));
}

void BaseView::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    if (IsGuiLoaded())
        return;
    const int w = getWidth();
    const int h = getHeight();
    // The cast picks the 0 to 255 overload of withAlpha, where 0x80 is about half; the float
    // overload expects 0 to 1.
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    const juce::Rectangle<int> box(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colours::black);
    g.fillRect(box);
    g.setColour(juce::Colours::white);
    g.drawRect(box, 1);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred);
    const std::string text = GetBuilder() != nullptr ? GetBuilder()->GetLastError() : std::string("Unkwown error");
    // In a view of 800 x 600 the box is 400 x 300 at (200, 150) and the text area 300 x 225 at
    // (250, 225), which allows 225 / 14 = 16 lines.
    const juce::Rectangle<int> textBox(w / 4 + w / 16, h / 4 + h / 8, w / 2 - w / 8, box.getBottom() - h / 4 - h / 8);
    if (g.getClipBounds().contains(textBox.getPosition()))
        g.drawFittedText(juce::String::fromUTF8(text.c_str()), textBox, juce::Justification::topLeft,
                         std::max(1, textBox.getHeight() / 14));
}

void BaseView::UpdateAfterScaleChange()
{
    SmartComponent::UpdateAfterScaleChange();
    // A display of another scale may want the other image set.
    if (UIBuilder* builder = GetBuilder())
        builder->SelectImageSetForResolution();
    if (ViewComp* root = GetRootView())
        root->UpdateAfterScaleChange();
    repaint();
}

bool BaseView::PaintsInSoftware() const
{
    // Without a root view nothing can draw through OpenGL, so that case counts as software too.
    return GetRootView() == nullptr || !GetRootView()->IsGLReady();
}
} // namespace JuceVelmoraLib::DeclarativeUI
