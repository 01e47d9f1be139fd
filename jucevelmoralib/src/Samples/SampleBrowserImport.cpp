// The classic sample browser's changes to the sample tree: folders and files copied into user banks, user
// banks and samples deleted, and the refills that follow a deletion, posted to run after the confirmation.
#include "jucevelmoralib/src/Samples/SampleBrowser.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"

#include <filesystem>
#include <iomanip>
#include <sstream>

namespace JuceVelmoraLib
{
namespace
{
namespace fs = std::filesystem;
constexpr const char* kCategory = "sample";

// The path between double quotes, '&' written before every '"' or '&' inside it.
std::string Quoted(const std::string& path)
{
    std::ostringstream out;
    out << std::quoted(path, '"', '&');
    return out.str();
}

// Splits at semicolons. The extra ';' appended to the text flushes the last piece, so no special
// case follows the loop. "a;;b" gives "a" and "b" when keepEmpty is false, and "a", "" and "b"
// when it is true; an empty text gives no part or one empty part.
std::vector<std::string> SplitAt(const std::string& text, bool keepEmpty)
{
    std::vector<std::string> parts;
    std::string piece;
    for (const char c : text + ";")
    {
        if (c != ';')
        {
            piece += c;
            continue;
        }
        if (keepEmpty || !piece.empty())
            parts.push_back(piece);
        piece.clear();
    }
    return parts;
}
} // namespace

void SampleBrowser::AddFolder(const std::string& path, bool refresh)
{
    std::error_code error;
    if (!fs::is_directory(fs::path(path), error))
    {
        CLOG(kCategory, LogLevel::Error, path, " is not a valid folder path.");
        return;
    }
    // Without a sample list to ask, only .wav counts as a sample.
    const std::vector<std::string> extensions = mSampleList != nullptr ? mSampleList->GetExtensions()
                                                                       : std::vector<std::string> {".wav"};
    const SampleTree::FolderImport result = SampleTree::ImportFolder(
        path, SampleTree::HalfFolder(mSettings.root, false, Suffix()), extensions);
    if (result.error)
    {
        CLOG(kCategory, LogLevel::Error, "Cannot import ", path, ": ", result.error.message());
        return;
    }
    // A file that cannot be copied is only logged; the import still counts and its bank is shown.
    // Only result.error ends the method early.
    for (const SampleTree::CopyFailure& failure : result.failures)
        CLOG(kCategory, LogLevel::Error, "Cannot copy ", Quoted(failure.source), " to ", Quoted(failure.target), ": ",
             failure.error.message());
    SwitchBankList(false, result.bankName);
    if (refresh)
        Refresh(true, true);
}

void SampleBrowser::AddSample(const std::string& path, bool refresh, bool select)
{
    const bool soundDesign = ReadDeveloperModes().mSoundDesignActive;
    // Outside sound design mode nothing is imported into the factory half, so a shown factory list
    // gives way to the default user bank. The same happens when no list is shown yet. Otherwise
    // the file goes into the bank on display.
    if ((!soundDesign && mShownListFolder == FactoryFolder()) || mShownListFolder.empty())
        SwitchBankList(false, mSettings.defaultUserBank);
    // Must be read after the possible switch above, since it decides which half receives the file.
    const bool factory = mShownListFolder == FactoryFolder();
    std::error_code error;
    const std::optional<std::string> folder = SampleTree::BankFolder(
        SampleTree::HalfFolder(mSettings.root, factory, Suffix()), mShownBank, error);
    if (!folder)
    {
        CLOG(kCategory, LogLevel::Error, "Cannot import ", path, ": ", error.message());
        return;
    }
    // An existing folder is no error here. A failure is logged and the copy is still tried.
    fs::create_directories(fs::path(*folder), error);
    if (error)
        CLOG(kCategory, LogLevel::Error, "Cannot create directory ", Quoted(*folder), ": ", error.message());
    std::string attempted;
    const std::string target = SampleTree::ImportFile(path, *folder, error, &attempted);
    if (error)
        CLOG(kCategory, LogLevel::Error, "Cannot copy file ", Quoted(path), " to ", attempted, ": ", error.message());
    else if (select)
        SampleSelected(target, false);
    if (refresh)
        Refresh(false, true);
}

void SampleBrowser::AddSamples(const std::string& text)
{
    // Only a lone file is selected: "a.wav;" yields one part, as empty parts are dropped, while
    // "a.wav;b.wav" yields two and leaves the selection alone.
    const std::vector<std::string> parts = SplitAt(text, false);
    const bool one = parts.size() == 1;
    for (const std::string& part : parts)
        AddSample(part, one, one);
    Refresh(false, true);
}

void SampleBrowser::AddMultipleSamples(const std::string& text)
{
    // Empty parts are kept, so they count when the last part is determined below: "a.wav;b.wav"
    // selects b.wav, but "a.wav;b.wav;" ends in an empty part and selects nothing.
    const std::vector<std::string> parts = SplitAt(text, true);
    const std::vector<std::string> extensions = mSampleList != nullptr ? mSampleList->GetExtensions()
                                                                       : std::vector<std::string> {".wav"};
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        if (part.empty())
            continue;
        std::error_code error;
        // With the error code overload a missing path does not throw; its status is neither
        // directory nor regular file, so the part is skipped without a log entry.
        const fs::file_status status = fs::status(fs::path(part), error);
        // Parts run in text order, and a folder switches the bank list to its new bank before
        // later files are handled.
        if (fs::is_directory(status))
            AddFolder(part, false);
        else if (fs::is_regular_file(status) && SampleTree::HasAcceptedExtension(part, extensions))
            AddSample(part, false, i + 1 == parts.size());
    }
    // Banks are rescanned too, because a folder among the parts can add one.
    Refresh(true, true);
}

void SampleBrowser::RemoveBank(const std::string& bank)
{
    if (mCurrentBankList == nullptr || mCurrentBankList != mUserList)
        return;
    std::string deleted;
    const std::string userHalf = SampleTree::HalfFolder(mSettings.root, false, Suffix());
    // Any result other than Deleted leaves the panel's state untouched and notifies no one.
    if (SampleTree::DeleteBank(userHalf, bank, &deleted) != SampleTree::DeleteResult::Deleted)
        return;
    if (bank == mShownBank)
    {
        SwitchBankList(false, mSettings.defaultUserBank);
        mCurrentBankList->SelectByName(mSettings.defaultUserBank);
    }
    // Only a sample of the deleted user bank is forgotten: a factory bank of the same name still holds its own.
    if (bank == mLoadedBank && mLoadedBankFolder == UserFolder())
    {
        mLoadedBankFolder = FactoryFolder();
        mLoadedBank = mSettings.defaultBank;
        mLoadedSample.clear();
    }
    // The message queue takes ownership of the message and delivers it later, so listeners of the
    // signal below hear of the removal before the refill.
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kBankRemoved));
    mRemovedFolder(deleted);
}

void SampleBrowser::RemoveSample(const std::string& path)
{
    const std::string userHalf = SampleTree::HalfFolder(mSettings.root, false, Suffix());
    if (SampleTree::DeleteSample(userHalf, path) != SampleTree::DeleteResult::Deleted)
        return;
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kSampleRemoved));
    mRemovedSample(path);
}

void SampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* browserMessage = dynamic_cast<const SampleBrowserMessage*>(&message);
    if (browserMessage == nullptr)
        return;
    Guarded("handleMessage", [&] {
        // A removed bank calls for showing the user list again, a removed sample only for
        // rescanning the samples.
        if (browserMessage->mKind == SampleBrowserMessage::kBankRemoved)
            ViewFactoryBankList(false);
        else if (browserMessage->mKind == SampleBrowserMessage::kSampleRemoved)
            Refresh(false, true);
    });
}
} // namespace JuceVelmoraLib
