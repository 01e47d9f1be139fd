/*
 * Decides whether a desktop drag is acceptable, changes the component's look while it hovers, and
 * turns the drop into signals. Read builds the settings and compiles the pattern once; the loading
 * step then records the normal look and, if asked for, prepares a hidden overlay.
 * isInterestedInFileDrag applies AcceptsPath to the dragged paths, fileDragEnter and fileDragExit
 * switch the look, and filesDropped restores it before signalling. mOverlay selects between the
 * two ways of showing the hover: when it is set, the component's own colour and text are left
 * alone.
 */
#include "jucevelmoralib/src/widgets/files/FileDropTarget.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include "basictools/CException.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace JuceVelmoraLib
{
FileDropTargetAttributes FileDropTargetAttributes::Read(const rapidxml::xml_node<char>* element,
                                                        DeclarativeUI::SShared& context)
{
    FileDropTargetAttributes a;
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, context.mDoubleConstants);
    };
    a.mAcceptFile = flag("accept-file", true);
    a.mAcceptFolder = flag("accept-folder", false);
    a.mAcceptMultiple = flag("accept-multiple", false);
    a.mUseBgColour = flag("use-bg-color", false);
    a.mUseOpenGLOverlay = flag("use-opengl-overlay", false);
    const std::string wildcard = XMLUtils::GetOptionalStringAttribute(context, "wildcard", element, style, "");
    const std::string regex = XMLUtils::GetOptionalStringAttribute(context, "regex", element, style, "");
    if (!wildcard.empty() && !regex.empty())
        throw Velmora::CException("filedroptarget: pattern and regex are mutually exclusive.", __FILE__, __LINE__);
    if (!wildcard.empty() || !regex.empty())
    {
        // Case is ignored, so "*.wav" also accepts "Kick.WAV". A wildcard is translated first,
        // while a regex is compiled as given.
        a.mPattern = std::regex(wildcard.empty() ? regex : WildcardToRegex(wildcard),
                                std::regex::ECMAScript | std::regex::icase);
        // Records that a pattern was given, since a default-constructed regex matches only empty
        // text and would refuse the files.
        a.mHasPattern = true;
    }
    a.mDragColour = AColour::GetOptionalColourAttribute("fg-color-drag", element, style, context, a.mDragColour);
    a.mDragText = XMLUtils::GetOptionalStringAttribute(context, "drag-text", element, style, "");
    return a;
}

// Translates character by character: "*.wav;*.aif" becomes ".*\.wav|.*\.aif". The result has no
// anchors because AcceptsPath matches it against the whole path.
std::string FileDropTargetAttributes::WildcardToRegex(const std::string& wildcard)
{
    static constexpr std::string_view kSpecial = "\\^.$()[]*+?/;";
    std::string out;
    for (const char c : wildcard)
    {
        if (kSpecial.find(c) == std::string_view::npos)
            out += c;
        else if (c == ';')
            out += '|';
        else if (c == '*')
            out += ".*";
        else if (c == '?')
            out += '.';
        else
        {
            out += '\\';
            out += c;
        }
    }
    return out;
}

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes attributes)
    : SmartComponentOver(name), FileDropTargetAttributes(std::move(attributes))
{
    RegisterSignal<void(const std::string&)>("FileDropped", &mFileDropped);
    RegisterSignal<void(const std::string&, std::int32_t, std::int32_t)>("FileDroppedCoords", &mFileDroppedCoords);
    RegisterSignal<void()>("FileDroppedVoid", &mFileDroppedVoid);
    RegisterSignal<void(const std::string&)>("MultipleFilesDropped", &mMultipleFilesDropped);
}

FileDropTarget::~FileDropTarget() = default;

FileDropTarget* FileDropTarget::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    return new FileDropTarget(name, FileDropTargetAttributes::Read(element, context));
}

void FileDropTarget::UpdateAfterChildrenLoading()
{
    // The base step runs before the overlay is added, so it does not meet it among the children.
    SmartComponentOver::UpdateAfterChildrenLoading();
    // The member the drag recolours gets its own colour back afterwards.
    mSavedColour = mUseBgColour ? Background().GetColour() : Foreground().GetColour();
    // fileDragExit restores the colour and text recorded here, not those in place when the drag
    // began.
    mSavedText = GetText();
    mOverlay = nullptr;
    if (!mUseOpenGLOverlay)
        return;
    auto overlay = std::make_unique<OpenGLRenderedSmartComponent>(GetNameUtf8() + "_OpenGLOverlay");
    // The copy comes before the drag colour and text are set, as it could otherwise overwrite
    // them.
    overlay->CopyAppearanceFrom(*this);
    if (mUseBgColour)
        overlay->SetBgColour(mDragColour);
    else
        overlay->Foreground().SetColour(mDragColour);
    overlay->SetText(mDragText);
    overlay->setBounds(getLocalBounds());
    // Taken before release() empties the unique_ptr. addChildComponent does not take ownership;
    // the named child list does, and mOverlay only observes.
    mOverlay = overlay.get();
    addChildComponent(overlay.get());
    AddNamedChild(overlay.release());
    mOverlay->setVisible(false);
}

bool FileDropTarget::AcceptsPath(const std::string& path) const
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path p(path);
    // Follows links, so a link to a regular file counts as a file. With the error code overload a
    // failed lookup does not throw; the path then counts as neither file nor folder.
    const fs::file_status followed = fs::status(p, error);
    const bool isFile = !error && fs::is_regular_file(followed);
    const bool isFolder = !error && fs::is_directory(followed);
    // The kind tests apply when exactly one kind is accepted; with both accepted, neither of them
    // refuses a path.
    if (mAcceptFile && !mAcceptFolder && !isFile)
        return false;
    if (mAcceptFolder && !mAcceptFile && !isFolder)
        return false;
    std::error_code linkError;
    // Looks at the entry itself without following a link, which refuses entries such as sockets,
    // pipes and devices. Links pass this test.
    const fs::file_status own = fs::symlink_status(p, linkError);
    if (!linkError && fs::exists(own) && !fs::is_regular_file(own) && !fs::is_directory(own) && !fs::is_symlink(own))
        return false;
    // Folders are not tested against the pattern. regex_match needs the entire path to fit, so a
    // pattern of just "kick.wav" does not accept that file inside a folder.
    if (isFile && mHasPattern && !std::regex_match(path, mPattern))
        return false;
    return true;
}

// One refused path refuses the whole drag, and more than one item needs mAcceptMultiple. An
// exception, such as a regex match that grows too complex, is logged and counts as a refusal.
bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    try
    {
        if (isCurrentlyBlockedByAnotherModalComponent() || (!mAcceptFile && !mAcceptFolder))
            return false;
        if (files.size() > 1 && !mAcceptMultiple)
            return false;
        for (const juce::String& file : files)
            if (!AcceptsPath(file.toStdString()))
                return false;
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "filedroptarget ", GetNameUtf8(), ": ", e.what());
        return false;
    }
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    if (mOverlay != nullptr)
    {
        mOverlay->Show();
        return;
    }
    // Recolours the same member that the loading step saved; both choices depend on mUseBgColour
    // and must agree, or fileDragExit would restore the wrong one.
    if (mUseBgColour)
        SetBgColour(mDragColour);
    else
        Foreground().SetColour(mDragColour);
    SetText(mDragText);
    repaint();
}

void FileDropTarget::fileDragMove(const juce::StringArray&, int, int) {}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    if (mOverlay != nullptr)
    {
        mOverlay->Hide();
        return;
    }
    if (mUseBgColour)
        SetBgColour(mSavedColour);
    else
        Foreground().SetColour(mSavedColour);
    SetText(mSavedText);
    repaint();
}

void FileDropTarget::filesDropped(const juce::StringArray& files, int x, int y)
{
    // Becomes null when the component is deleted, which a slot may do. It is therefore tested
    // after the signals, before another member is used.
    const juce::Component::SafePointer<FileDropTarget> self(this);
    try
    {
        // The drop ends the hover, so the normal look returns first, while the component certainly
        // still exists.
        fileDragExit(files);
        std::string all;
        // For a.wav and b.wav the order is FileDropped and FileDroppedCoords for a.wav, the same
        // two for b.wav, then FileDroppedVoid once, and last MultipleFilesDropped with
        // "a.wav;b.wav". A single file also reaches the last signal, without a separator.
        for (int i = 0; i < files.size(); ++i)
        {
            const std::string path = files[i].toStdString();
            all += (i == 0 ? "" : ";") + path;
            mFileDropped(path);
            if (self == nullptr)
                return;
            mFileDroppedCoords(path, x, y);
            if (self == nullptr)
                return;
        }
        mFileDroppedVoid();
        if (self == nullptr)
            return;
        // A slot may have rebuilt the GUI and deleted this component.
        mMultipleFilesDropped(all);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "filedroptarget ", GetNameUtf8(), ": ", e.what());
    }
}
} // namespace JuceVelmoraLib
