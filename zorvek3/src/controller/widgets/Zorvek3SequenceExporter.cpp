/*
 * Turns a press on a label into a MIDI file that can be dropped elsewhere. mouseDown arms the
 * widget and sets the switch parameter to 1; when the data parameter then changes,
 * UpdateViewFromModel calls Export, which empties the folder, converts the records with
 * MakeMidiFile, writes the bytes and starts the drag. mouseUp disarms and sets the switch back to
 * 0, so data arriving later is ignored. A failure to prepare the folder or to write the file is
 * logged and ends the export before a drag begins.
 */
#include "zorvek3/src/controller/widgets/Zorvek3SequenceExporter.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/KnownFolders.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Zorvek3
{
using Node = rapidxml::xml_node<char>;
namespace fs = std::filesystem;

namespace
{
// The order fixes the indexes into mParamIds: 0 is the switch, 1 the data.
const std::vector<std::string> kRoleNames = {"export-sequence", "exported-sequence-param-data"};
constexpr std::uint32_t kLatestTime = 0x0FFFFFFFu;

bool CanWriteFolder(const fs::path& folder)
{
    // Creating an entry in a directory needs search permission as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}
} // namespace

Zorvek3SequenceExporter* Zorvek3SequenceExporter::Create(const Node* node, const std::string& title,
                                                         JuceVelmoraLib::DeclarativeUI::SShared& context)
{
    const JuceVelmoraLib::DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // The unique_ptr frees the widget if reading an attribute throws; release hands ownership to
    // the caller.
    auto exporter = std::make_unique<Zorvek3SequenceExporter>(title, parameters.mGenerator, parameters.mParamIds,
                                                              parameters.mParamNames);
    // Read first because it is also the fallback when no hover colour is given.
    exporter->mNormalTextColour = exporter->GetTextColour();
    const Node* style = context.GetPredefinedStyleNode(node);
    exporter->mHoverTextColour = JuceVelmoraLib::AColour::GetOptionalColourAttribute(
        "text-color-hover", node, style, context, exporter->mNormalTextColour);
    return exporter.release();
}

Zorvek3SequenceExporter::Zorvek3SequenceExporter(
    const std::string& name, JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int>(kRoleNames.size()),
                                                         kRoleNames, paramIds, declaredNames),
      mExportFolder(DefaultExportFolder())
{
    if (!GetParamController(mParamIds[1]).HasDataDefault())
        THROW_CEXCEPTION("[Zorvek3SequenceExporter] exported-sequence-param-data must be a data");
    mDragStarter = [this](const juce::StringArray& files, bool canMove) {
        juce::DragAndDropContainer::performExternalDragDropOfFiles(files, canMove, this);
    };
}

Zorvek3SequenceExporter::~Zorvek3SequenceExporter()
{
    // Runs in the destructor's body, while the members that slots and callbacks use still exist.
    DisconnectAll();
}

std::string Zorvek3SequenceExporter::DefaultExportFolder()
{
    // Exports go to the user's data folder, never into the bundle.
    const std::string tmp = JuceVelmoraLib::GetUserTmpFolder();
    if (!tmp.empty())
        return (fs::path(tmp) / "ExportMidi").string();
    return DefaultExportFolder(Velmora::Resources::GetInstance()->GetResourcesFolder(), platform::ProgramDataFolder(),
                               [](const std::string& folder) { return CanWriteFolder(folder); });
}

// For "/a/resources/" the candidate is the tmp folder in "/a". If that is no directory yet, "/a"
// itself is tested, since the folder would have to be created there. With an empty programData the
// candidate stands even when it cannot be written.
std::string Zorvek3SequenceExporter::DefaultExportFolder(const std::string& resourcesFolder,
                                                         const std::string& programData,
                                                         const std::function<bool(const std::string&)>& canWrite)
{
    fs::path resources(resourcesFolder);
    // "…/resources/" names the folder itself.
    if (resources.has_parent_path() && resources.filename().empty())
        resources = resources.parent_path();
    fs::path tmp = resources.parent_path() / Velmora::GetTmpFolderName();
    std::error_code error;
    const bool writable = fs::is_directory(tmp, error) ? canWrite(tmp.string()) : canWrite(tmp.parent_path().string());
    if (!writable && !programData.empty())
        tmp = fs::path(programData) / "Velmora" / Velmora::GetTmpFolderName();
    return (tmp / "ExportMidi").string();
}

std::string Zorvek3SequenceExporter::MakeMidiFile(const void* data, std::size_t length, int* dropped)
{
    juce::MidiMessageSequence sequence;
    int late = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A trailing partial record is ignored: 20 bytes give 2 records. Null data gives none, and the
    // result is then a file with an empty track.
    const std::size_t count = data == nullptr ? 0 : length / 8;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = bytes + i * 8;
        std::uint32_t time = 0;
        // Copied rather than cast, as a record need not be aligned; the time is taken in the
        // machine's own byte order.
        std::memcpy(&time, record, sizeof(time));
        const int status = record[4];
        const int d1 = record[5];
        const int d2 = record[6];
        const int type = status >> 4;
        const int nibble = status & 0x0F;
        // The low nibble counts channels from 1, with 0 also taken as the first: 0x90 and 0x91
        // both give 0x90, 0x93 gives 0x92.
        const int channel = nibble == 0 ? 0 : nibble - 1;
        int out = 0, a = 0, b = 0;
        if (type == 0x9 && d2 != 0)
        {
            out = 0x90 + channel;
            a = d1 & 0x7F;
            // Velocity is capped, not masked like the note number: 200 becomes 127, where a mask
            // would give 72.
            b = std::min(d2, 127);
        }
        else if (type == 0x8 || type == 0x9)
        {
            // A note-on with velocity 0 lands here too and is written as an explicit note-off.
            out = 0x80 + channel;
            a = d1 & 0x7F;
            b = std::min(d2, 127);
        }
        else if (type == 0xB && d1 == 1)
        {
            // The modulation wheel is the one controller kept; other kinds of record are skipped
            // without counting as dropped.
            out = 0xB0 + channel;
            a = 1;
            b = d2 & 0x7F;
        }
        else
            continue;
        // Deltas of 2^28 ticks and more do not fit the file's variable-length numbers.
        if (time > kLatestTime)
        {
            ++late;
            continue;
        }
        // addEvent inserts by time, so the records need not be sorted. With each time within the
        // limit, the difference between two neighbours is as well.
        sequence.addEvent(juce::MidiMessage(out, a, b, static_cast<double>(time)));
    }
    if (dropped != nullptr)
        *dropped = late;
    juce::MidiFile file;
    // Record times go into the file unchanged, so 480 is an eighth note.
    file.setTicksPerQuarterNote(960);
    file.addTrack(sequence);
    juce::MemoryOutputStream stream;
    file.writeTo(stream, 1);
    return std::string(static_cast<const char*>(stream.getData()), stream.getDataSize());
}

void Zorvek3SequenceExporter::mouseEnter(const juce::MouseEvent& e)
{
    SetTextColour(mHoverTextColour);
    SmartComponent::mouseEnter(e);
}

void Zorvek3SequenceExporter::mouseExit(const juce::MouseEvent& e)
{
    SetTextColour(mNormalTextColour);
    SmartComponent::mouseExit(e);
}

void Zorvek3SequenceExporter::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        // Armed before the switch is set, so that an answer delivered within that call is already
        // accepted.
        mArmed = true;
        if (mParamIds[0] != -1)
            SetItemIndexOf(mParamIds[0], 1, true);
    });
    SmartComponent::mouseDown(e);
}

void Zorvek3SequenceExporter::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        // Disarmed before the switch goes back, so an update caused by the reset starts no export.
        mArmed = false;
        if (mParamIds[0] != -1)
            SetItemIndexOf(mParamIds[0], 0, true);
    });
    SmartComponent::mouseUp(e);
}

void Zorvek3SequenceExporter::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Read again once loading is done, so that mouseExit restores the colour the label has by
    // then.
    mNormalTextColour = GetTextColour();
}

bool Zorvek3SequenceExporter::CreateSlot(const std::string& name)
{
    if (name != "SetBackgroundColorHover")
        return SmartComponent::CreateSlot(name);
    RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
        const juce::Colour colour = JuceVelmoraLib::AColour::FromHexString(text);
        auto& background = GetHoverDrawable().Background();
        // This colour value means no hover background: the brush is cleared and repainting on
        // mouse activity goes off with it.
        const bool unset = colour == juce::Colour(kUnsetColour);
        if (unset)
            background.ClearColour();
        else
            background.SetColour(colour);
        SetRepaintsOnMouseActivity(!unset);
        repaint();
    });
    return true;
}

// Deletes everything under folder, so it must name one that holds nothing but exports. After a
// failed step the later ones are skipped.
bool Zorvek3SequenceExporter::PrepareFolder(const std::string& folder)
{
    const fs::path path(folder);
    std::error_code error;
    // A path that does not exist yet sets the error code too; that case is cleared below, while
    // other errors end the preparation.
    const fs::file_status status = fs::symlink_status(path, error);
    if (!error && fs::exists(status))
    {
        // A link is removed itself: what it points to stays untouched.
        if (fs::is_directory(status))
            fs::remove_all(path, error);
        else
            fs::remove(path, error);
    }
    else if (error == std::errc::no_such_file_or_directory)
        error.clear();
    if (!error)
    {
        fs::create_directories(path.parent_path(), error);
        // mkdir gives the mode at creation and fails if the name has been taken meanwhile, where
        // create_directories would accept an existing folder.
        if (!error && ::mkdir(path.c_str(), 0700) != 0)
            error = std::error_code(errno, std::generic_category());
    }
    if (error)
    {
        CLOG_AT("midi", LogLevel::Error, "[Zorvek3SequenceExporter] Failed to create directory  : ", folder,
                " with error ", error.message());
        return false;
    }
    return true;
}

void Zorvek3SequenceExporter::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // The -1 test keeps an unset id from matching an unset entry. mArmed stays set after an
        // export, so a further update during the same press exports again.
        if (paramId == -1 || paramId != mParamIds[1] || !mArmed)
            return;
        Export();
    });
}

void Zorvek3SequenceExporter::Export()
{
    // The previous export is gone from here on, even if the new one cannot be written.
    if (!PrepareFolder(mExportFolder))
        return;
    std::size_t length = 0;
    const void* data = GetParamController(mParamIds[1]).GetData(length);
    int dropped = 0;
    const std::string bytes = MakeMidiFile(data, length, &dropped);
    if (dropped > 0)
        CLOG_AT("midi", LogLevel::Warning, "[Zorvek3SequenceExporter] ", dropped,
                " events later than the file can hold were left out");
    // The folder was just emptied: the plain name is free.
    const std::string path = (fs::path(mExportFolder) / kFileName).string();
    JuceVelmoraLib::NoteWrittenFolder(path);
    if (!::WriteFileAtomically(path, bytes))
    {
        CLOG_AT("midi", LogLevel::Error, "[Zorvek3SequenceExporter] Failed to write file : ", path);
        return;
    }
    // Reached after a successful write, so the drop target is offered a complete file. An empty
    // starter leaves the file in place without a drag.
    if (mDragStarter)
        mDragStarter(juce::StringArray(juce::URL(juce::File(juce::String::fromUTF8(path.c_str()))).toString(false)),
                     true);
}
} // namespace Zorvek3
