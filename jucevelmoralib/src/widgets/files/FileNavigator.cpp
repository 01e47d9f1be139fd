/*
 * Opens file and folder dialogs for an XML-described GUI element and carries the chosen path to a
 * parameter and to signals. The Open methods feed Launch, which hands a request to the modal
 * runner; the answer comes back in ApplyChoice, which writes the parameter first and emits signals
 * afterwards. Text arriving from the parameter goes through UpdateViewFromModel into mLastPath,
 * where the next dialog starts unless the default path is switched on. Create must have stored the
 * selector's name before UpdateAfterChildrenLoading looks that child up. A second, separate
 * component shows a loading text and records where the web view folder was found.
 */
#include "jucevelmoralib/src/widgets/files/FileNavigator.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/Utf8Text.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
// Turns the "no parameter" id -1 into an empty list, so the controller base is given no id rather
// than an invalid one; id 12 gives {12}.
std::vector<std::int32_t> Bound(std::int32_t paramId)
{
    return paramId == -1 ? std::vector<std::int32_t> {} : std::vector<std::int32_t> {paramId};
}

juce::String ToJuce(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

FileNavigator::FileNavigator(const std::string& name, const std::string& wildcard,
                             DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, Bound(paramId), this),
      ISmartComponentListener(name + "_Listener"), mWildcard(wildcard)
{
    // Both start paths begin at the home folder, so a dialog has somewhere to open before XML or
    // the parameter supplies a path.
    mDefaultPath = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
    mLastPath = mDefaultPath;
    // Wraps a slot body so that it runs inside Guarded under the slot's name. The body is captured
    // by value because the slot is called long after this constructor has returned.
    const auto guarded = [this](const char* slot, auto body) { return [this, slot, body] { Guarded(slot, body); }; };
    RegisterSlot<void()>("OpenFileBrowser", guarded("Slot OpenFileBrowser", [this] { OpenFileBrowser(true); }));
    RegisterSlot<void()>("OpenMultiFileBrowser",
                         guarded("Slot OpenMultiFileBrowser", [this] { OpenMultiFileBrowser(true); }));
    RegisterSlot<void()>("OpenFolderBrowser", guarded("Slot OpenFolderBrowser", [this] { OpenFolderBrowser(true); }));
    RegisterSlot<void(std::int32_t)>("UseDefaultPath", [this](std::int32_t value) { mUseDefaultPath = value > 0; });
    RegisterSignal<void(const std::string&)>("FileChanged", &mFileChanged);
    RegisterSignal<void(const std::string&)>("MultiFileChanged", &mMultiFileChanged);
    RegisterSignal<void(const std::string&)>("FolderChanged", &mFolderChanged);
    RegisterSignal<void()>("FileChangedVoid", &mFileChangedVoid);
}

FileNavigator::~FileNavigator()
{
    // The pointer turns null when the selector is destroyed first, so the listener is removed only
    // from a component that still exists.
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
}

// Builds the navigator from its element and hands ownership to the caller as a raw pointer. Until
// the final release a unique_ptr holds it, so an exception while reading attributes does not leak
// it. Without a "param" attribute the id stays -1 and the context's generator is used.
FileNavigator* FileNavigator::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    // Only the element's own attributes count here.
    std::int32_t paramId = -1;
    DeclarativeUI::IParameterControllerGenerator* generator = context.mParamControllerGenerator;
    std::unique_ptr<DeclarativeUI::ParametersAttributes> record;
    if (XMLUtils::FindAttribute("param", element, nullptr) != nullptr)
    {
        record = std::make_unique<DeclarativeUI::ParametersAttributes>(element, name, context);
        paramId = record->mParamId;
        generator = record->mGenerator;
    }
    const auto* wildcard = XMLUtils::FindAttribute("wildcard", element, nullptr);
    auto navigator = std::make_unique<FileNavigator>(name, wildcard != nullptr ? wildcard->value() : "*", generator,
                                                     paramId);
    if (record != nullptr)
    {
        DeclarativeUI::ReadViewParamAttributes(element, name, context, *record, *navigator, false);
        DeclarativeUI::ApplyParametersAttributes(*navigator, *navigator, context.mParamTooltipManager, *record);
    }

    std::string programData;
    // Set before the loop below, because ResolveConstants may need this constant to expand a
    // default path.
    if (stlutils::GetKnownFolderPath(stlutils::KnownFolder::ProgramData, programData))
        context.mStringConstants["__PROGRAM_DATA__"] = programData;

    // The attribute may be repeated as a list of candidates: the first one that is absolute and
    // exists wins. If none qualifies, the home folder set by the constructor stays.
    for (const auto* attribute = element->first_attribute("default-path"); attribute != nullptr;
         attribute = attribute->next_attribute("default-path"))
    {
        const juce::File path(ToJuce(XMLUtils::ResolveConstants(context, attribute->value())));
        if (juce::File::isAbsolutePath(path.getFullPathName()) && path.exists())
        {
            navigator->mDefaultPath = path.getFullPathName();
            break;
        }
    }
    navigator->mFileTitle = XMLUtils::GetOptionalStringAttribute(context, "file-navigator-title", element, nullptr,
                                                                 navigator->mFileTitle);
    navigator->mMultiFileTitle = XMLUtils::GetOptionalStringAttribute(context, "multifile-navigator-title", element,
                                                                      nullptr, navigator->mMultiFileTitle);
    navigator->mFolderTitle = XMLUtils::GetOptionalStringAttribute(context, "folder-navigator-title", element, nullptr,
                                                                   navigator->mFolderTitle);
    navigator->mSelectorName = XMLUtils::GetOptionalStringAttribute(context, "selector-name", element, nullptr, "");
    return navigator.release();
}

bool FileNavigator::OpenFileBrowser(bool notify)
{
    Launch(Kind::File, notify);
    return false;
}

bool FileNavigator::OpenMultiFileBrowser(bool notify)
{
    Launch(Kind::MultiFile, notify);
    return false;
}

bool FileNavigator::OpenFolderBrowser(bool notify)
{
    Launch(Kind::Folder, notify);
    return false;
}

// Returns as soon as the request is handed over; without a modal runner nothing happens. The kind
// and the notify flag travel inside the handler, since the answer itself holds just a list of
// files.
void FileNavigator::Launch(Kind kind, bool notify)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = kind == Kind::File ? mFileTitle : kind == Kind::MultiFile ? mMultiFileTitle : mFolderTitle;
    request.mStart = juce::File(mUseDefaultPath ? mDefaultPath : mLastPath);
    request.mPattern = mWildcard;
    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    request.mFlags = Flags::openMode | (kind == Kind::Folder ? Flags::canSelectDirectories : Flags::canSelectFiles) |
                     (kind == Kind::MultiFile ? Flags::canSelectMultipleItems : 0);
    runner->ChooseFiles(request, DeclarativeUI::WhileAlive(
                                     this, [kind, notify](FileNavigator& self, const std::vector<juce::File>& files) {
                                         self.Guarded("FileChooser", [&] { self.ApplyChoice(kind, files, notify); });
                                     }));
}

std::string FileNavigator::GenericPath(const juce::File& file)
{
    return file.getFullPathName().replaceCharacter('\\', '/').toStdString();
}

// Sends the whole fixed-size buffer, zero-filled beforehand, so no tail of a longer earlier path
// survives in the parameter. The text is cut to 255 bytes at most, which leaves room for a
// terminator: a 300-byte path arrives as up to 255 bytes followed by zeros.
void FileNavigator::WritePath(const std::string& path)
{
    if (GetEntries().empty() || GetParamIdFromIdx(0) == -1)
        return;
    char buffer[kPathBufferSize] = {};
    const std::string cut = Utf8Prefix(path, kPathBufferSize - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    GetParamController(GetParamIdFromIdx(0)).SetData(buffer, kPathBufferSize, true);
}

bool FileNavigator::ApplyChoice(Kind kind, const std::vector<juce::File>& files, bool notify)
{
    // The chooser answers a cancelled dialog with no file: nothing is written, cleared or emitted.
    if (files.empty())
        return false;
    // A signal handler may destroy this navigator, so the pointer is tested before the second
    // signal member is touched.
    const SafePointer<SmartComponent> self(this);
    if (kind == Kind::MultiFile)
    {
        // The parameter holds a single path and gets the first file; the signal carries the full
        // list.
        if (!files.empty())
            WritePath(GenericPath(files.front()));
        // Each path is ended, not separated, by a semicolon: /a/x.wav and /a/y.wav give
        // "/a/x.wav;/a/y.wav;".
        std::string joined;
        for (const juce::File& file : files)
        {
            if (file.isDirectory())
                return false;
            joined += GenericPath(file) + ";";
        }
        if (notify)
        {
            mMultiFileChanged(joined);
            if (self != nullptr)
                mFileChangedVoid();
        }
        return true;
    }
    const std::string path = files.empty() ? std::string() : GenericPath(files.front());
    WritePath(path);
    if (path.empty())
        mSelectedPath.clear();
    const juce::File chosen(ToJuce(path));
    // The chosen item must exist and be of the requested kind. A directory answered to a File
    // request fails, since isDirectory() is true while the comparison with Folder is false.
    if (path.empty() || !chosen.exists() || chosen.isDirectory() != (kind == Kind::Folder))
        return false;
    mSelectedPath = path;
    if (notify)
    {
        (kind == Kind::Folder ? mFolderChanged : mFileChanged)(path);
        if (self != nullptr)
            mFileChangedVoid();
    }
    return true;
}

void FileNavigator::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // An empty name attaches no listener, whatever FindChild returns for it. Once attached, a
    // click on the selector opens the single-file dialog.
    if (SmartComponent* selector = FindChild(mSelectorName, true); selector != nullptr && !mSelectorName.empty())
    {
        mSelector = selector;
        selector->AddListener(this);
    }
}

void FileNavigator::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    Guarded("UpdateViewFromModel", [&] {
        IParameterController& pc = GetParamController(paramId);
        std::size_t length = 0;
        const auto* data = static_cast<const char*>(pc.GetData(length));
        if (data == nullptr)
            return;
        // The data may fill its buffer without a terminator, so the scan stops at the first zero
        // byte or at length. A 256-byte block starting with "/a/b" and a zero gives four
        // characters. Empty text leaves mLastPath unchanged.
        const std::string text(data, strnlen(data, length));
        if (!text.empty())
            mLastPath = ToJuce(text);
    });
}

void FileNavigator::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters: getComponent() is null once the selector is gone, and a null
    // component would otherwise compare equal to it.
    if (component != nullptr && component == mSelector.getComponent())
        Guarded("onSmartComponentClicked", [&] { OpenFileBrowser(true); });
}

WebBrowser::WebBrowser(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void(const std::string&)>("newurl", &mNewUrl);
    RegisterSignal<void(const std::string&)>("newurlfinished", &mNewUrlFinished);
}

WebBrowser* WebBrowser::Create(const std::string& name)
{
    std::string programData;
    stlutils::GetKnownFolderPath(stlutils::KnownFolder::ProgramData, programData);
    const std::string folder = programData + "/Velmora/Shared/x64/webview2";
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; an error counts as not found.
    // In that case the browser is still created, with mWebViewFolder left empty.
    const bool found = !programData.empty() && std::filesystem::exists(folder, error) && !error;
    auto browser = std::make_unique<WebBrowser>(name);
    if (!found)
        CLOG("gui", LogLevel::Error, "[WebBrowser] unable to find webview2 folder in ProgramData folder: ", folder);
    else
        browser->mWebViewFolder = folder;
    browser->SetBgColour(juce::Colour(0xFFFFFFFFu));
    browser->SetText("Loading...");
    return browser.release();
}
} // namespace JuceVelmoraLib
