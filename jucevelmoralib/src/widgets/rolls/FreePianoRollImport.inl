// The free piano roll's import of standard MIDI files. Part of the roll's one translation unit
// (FreePianoRoll.cpp).

#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JuceVelmoraLib
{
namespace freeroll_detail
{
// Larger files are refused before anything is read.
inline constexpr std::size_t kMaxMidiFileSize = 4u * 1024u * 1024u;

enum class FileReadStatus
{
    kOk,
    kMissing,
    kUnreadable,
    kInvalid
};

// The whole content of a regular file of at most kMaxMidiFileSize bytes. Anything else (missing, a folder, a
// FIFO, a device, a socket) is missing; the open never waits.
inline FileReadStatus ReadSmallRegularFile(const std::string& path, juce::MemoryBlock& content)
{
    struct stat info
    {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileReadStatus::kMissing;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxMidiFileSize)
        return FileReadStatus::kInvalid;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileReadStatus::kUnreadable;
    FileReadStatus status = FileReadStatus::kOk;
    // The name may have changed its file since the stat: the open one is checked again.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        status = FileReadStatus::kMissing;
    else if (static_cast<std::uint64_t>(info.st_size) > kMaxMidiFileSize)
        status = FileReadStatus::kInvalid;
    else
    {
        content.setSize(kMaxMidiFileSize + 1, false);
        std::size_t filled = 0;
        while (filled < content.getSize())
        {
            const ssize_t got = ::read(fd, static_cast<char*>(content.getData()) + filled, content.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                status = FileReadStatus::kUnreadable;
                break;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        if (status == FileReadStatus::kOk && filled > kMaxMidiFileSize)
            status = FileReadStatus::kInvalid;
        content.setSize(filled, false);
    }
    ::close(fd);
    return status;
}

// One note of a track, before it is placed: the index of its note-on orders the notes as the file does.
struct ImportedNote
{
    int onIndex = 0;
    double onTime = 0.0;
    double offTime = 0.0;
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
};

// The notes of one track: each note-on (velocity above 0) is ended by the next note-off, or the next note-on,
// of its key and channel; a note-on never ended is dropped, and so is a note number above 127.
inline void CollectTrackNotes(const juce::MidiMessageSequence& track, std::vector<ImportedNote>& notes)
{
    struct Pending
    {
        int onIndex = -1;
        double time = 0.0;
        std::uint8_t velocity = 0;
    };
    std::array<std::array<Pending, 128>, 16> pending {};
    const int count = track.getNumEvents();
    for (int i = 0; i < count; ++i)
    {
        const juce::MidiMessage& message = track.getEventPointer(i)->message;
        if (message.getRawDataSize() < 3)
            continue;
        const juce::uint8* raw = message.getRawData();
        const int type = raw[0] >> 4;
        const int channel = raw[0] & 0x0F;
        const int note = raw[1];
        const int velocity = raw[2];
        if ((type != 8 && type != 9) || note > 127)
            continue;
        Pending& slot = pending[static_cast<std::size_t>(channel)][static_cast<std::size_t>(note)];
        const double time = message.getTimeStamp();
        if (slot.onIndex >= 0)
        {
            notes.push_back({slot.onIndex, slot.time, time, static_cast<std::uint8_t>(note), slot.velocity,
                             static_cast<std::uint8_t>(channel + 1)});
            slot.onIndex = -1;
        }
        if (type == 9 && velocity > 0)
            slot = {i, time, static_cast<std::uint8_t>(std::min(velocity, 127))};
    }
    std::sort(notes.begin(), notes.end(),
              [](const ImportedNote& a, const ImportedNote& b) { return a.onIndex < b.onIndex; });
}
} // namespace freeroll_detail

template <std::size_t N>
void FreePianoRoll<N>::ShowError(const std::string& message)
{
    if (mMessagePopup == nullptr && mGuiRoot != nullptr)
        mMessagePopup = dynamic_cast<MessagePopup*>(mGuiRoot->FindChild(MessagePopup::kComponentName, true));
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    mMessagePopup->Show();
}

template <std::size_t N>
void FreePianoRoll<N>::LoadMidiFile(const std::string& path)
{
    using namespace freeroll_detail;
    const std::string opening = "An error occured when trying to open the file " + path;
    juce::MemoryBlock content;
    switch (ReadSmallRegularFile(path, content))
    {
    case FileReadStatus::kMissing: ShowError(opening + ". The file may be missing."); return;
    case FileReadStatus::kUnreadable: ShowError(opening + ". The file may be corrupted."); return;
    case FileReadStatus::kInvalid: ShowError(opening + ". The file is not a valid MIDI file."); return;
    case FileReadStatus::kOk: break;
    }
    juce::MidiFile file;
    juce::MemoryInputStream stream(content, false);
    // Ticks per quarter note only: a division of 0 or in frames per second gives no beat positions.
    if (!file.readFrom(stream, false) || file.getTimeFormat() <= 0)
    {
        ShowError(opening + ". The file is not a valid MIDI file.");
        return;
    }
    const double division = file.getTimeFormat();
    mNotes.count = 0;
    mShowMovedSelection = false;
    mEditPending = false;
    std::vector<ImportedNote> notes;
    for (int t = 0; t < file.getNumTracks() && !mNotes.Full(); ++t)
    {
        notes.clear();
        CollectTrackNotes(*file.getTrack(t), notes);
        for (const ImportedNote& imported : notes)
        {
            if (mNotes.Full())
                break;
            const double end = imported.offTime / division;
            if (end >= static_cast<double>(mTrackMaxLength))
                continue;
            const double start = imported.onTime / division;
            FreeNote& note = mNotes[mNotes.count++];
            note.start = static_cast<float>(start);
            note.length = static_cast<float>(end - start);
            note.pitch = note.basePitch = imported.pitch;
            note.velocity = imported.velocity;
            note.channel = imported.channel;
            note.flags = 0;
        }
    }
    SortAndPrune(0);
    int lo = 128;
    int hi = 0;
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
    {
        lo = std::min<int>(lo, mNotes[i].basePitch);
        hi = std::max<int>(hi, mNotes[i].basePitch);
    }
    const int bottom = static_cast<int>(mMinMidiNote);
    const int top = static_cast<int>(mMinMidiNote + mRowsCount);
    int shift = 0;
    if (lo < bottom && hi <= top)
    {
        while (hi + shift + 12 < top)
        {
            shift += 12;
            if (lo + shift >= bottom)
                break;
        }
    }
    else if (lo >= bottom && hi >= top)
    {
        while (lo + shift - 12 >= bottom)
        {
            shift -= 12;
            if (hi + shift < top)
                break;
        }
    }
    if (shift != 0)
        Transpose(shift);
    for (std::uint32_t i = 0; i < mNotes.count; ++i)
        if (mNotes[i].basePitch < bottom || mNotes[i].basePitch >= top)
            MarkForRemoval(mNotes[i]);
    SortAndPrune(0);
    StoreNotes(mNotes);
}
} // namespace JuceVelmoraLib
