// zorvek_live_check: the built bundle's editor used live. It opens the editor in a real X window under a
// window manager (openbox, started on the display when none owns it), runs an audio thread calling the
// processor under a playing transport (120 BPM, 4/4, positions advancing in real time), hands the editor's
// edits to the processor as a host does, and plays a journey: real pointer and key input through XTest, notes,
// and waits for what the host sees. Exits 0 when every step holds, 1 when one fails, 2 on bad use; either way
// it prints the edits and gestures the host received, per parameter.
//
// A journey is a text file of steps, one a line; blank lines and lines starting with '#' are skipped. X and Y
// are fractions of the editor's width and height (0.5 0.5 is its centre). The editor opens at its 100 % size.
// The host window follows the editor as a host's does: it takes the view's size before the view is attached,
// and each size the view asks for (resizeView) before the view is given it.
//   window-at-top            (only as the first step) the host window opens at the screen's top left, not where
//                            the window manager puts it
//   stored-size SIZE         (only before every other step but window-at-top) the stored "GUI Size" is that of
//                            the named size ("200%") instead of 100 %; "none" stores none, as at a first start
//   user-banks N             (only before every other step but window-at-top and stored-size) the user's banks
//                            "Bank 01" ... "Bank N", each holding one preset ("Line 01" ...), a copy of the
//                            bundle's factory preset "Acid Line", lie in the user's data folder when the
//                            plug-in starts
//   library-locked           (only before every other step but window-at-top, stored-size and user-banks) another
//                            program, the sqlite3 command-line tool, holds the user's preset database in an
//                            exclusive transaction (journal mode DELETE, readers kept out) from before the
//                            plug-in starts
//   release-library          that program ends its transaction and exits
//   expect-opening-lock-waits-within MS
//                            in the editor's last opening, from the host's createView to its first frame drawn in
//                            the window, the plug-in's statements waited at most MS milliseconds in all for another
//                            program's lock on the preset library (the plug-in's own count, any thread's waits)
//   move X Y                 the pointer to a place
//   click X Y                a left click there
//   dclick X Y               a left double-click there
//   rclick X Y               a right click there
//   drag X1 Y1 X2 Y2         the left button held from one place to the other
//   wheel X Y N              N wheel notches there, up when N > 0, down when N < 0
//   key NAME                 a key by its X keysym name, with "ctrl+", "shift+" and "alt+" before it as held
//                            modifiers (key ctrl+KP_Add, key Escape, key ctrl+plus)
//   host-keeps-focus         from here on the host keeps the keyboard focus as a DAW does: the host's window takes
//                            it now, and a key step goes to whichever window holds it, with the pointer moved off
//                            the editor first (a key reaches the editor only when the editor took the focus; the
//                            key waits a while for the editor to take it)
//   note N VEL               a note on (MIDI note N, velocity 1 to 127) at the next audio block, or at the one
//                            after the block of an edit made before it
//   noteoff N                its note off
//   cc N VALUE               MIDI controller N (0 to 127) at VALUE (0 to 127) on channel 1, at the next audio
//                            block, as a host delivers it: a change of the parameter the plug-in's MIDI
//                            mapping names for it
//   cc-run N FROM TO         controller N moved from the value FROM to TO, one value a block, as a hand turns
//                            a knob: one input step
//   expect-edit TITLE        waits until the host receives a perform edit of the parameter of that title since
//                            the last input step (pointer, key or controller)
//   expect-gestures TITLE N  waits until the host has received N whole gestures (begin, then end) of that
//                            parameter since the last input step, and fails on more
//   expect-value TITLE V [T] waits until the host's last perform edit of that parameter since the last input
//                            step is the normalised value V, within T (0.001 unless given)
//   remember-value TITLE     keeps the value the controller holds now for that parameter, for the step below
//   expect-value-remembered TITLE [T]
//                            as expect-value, for the value remembered of it (an edit done again)
//   expect-edits-only TITLE, TITLE ...
//                            after a short settling, fails if the host received any edit, since the last input
//                            step, of a parameter not in the list
//   expect-no-edit TITLE     after a short settling, fails if the host received any edit of that parameter
//                            since the last input step
//   expect-edits-in-gestures N
//                            waits until the host has received N edits or more since the last input step, then
//                            after a short settling fails if any of them lay outside a gesture of its parameter
//   wait MS                  the editor's run loop served for MS milliseconds, the audio thread playing on
//   reopen [N]               the editor closed as a host closes it (its view removed and released) and a new
//                            view opened in the same window, once it draws there; N times (once unless given).
//                            After each closing, the run loop served for a second, the host's resident size and
//                            its threads of the toolkit's OpenGL renderer's name are noted, with the editor closed;
//                            while key-down holds a key, each new view's window takes the keyboard focus (as a
//                            user's click gives it), so that the key's repeats reach it
//   expect-closed-growth-within MB
//                            fails if the resident sizes noted at two closings in a row lie more than MB MiB above
//                            the one noted at the first closing (one alone is work still under way, a background
//                            decoding or the driver's, not memory kept); told with the growth a reopening, the
//                            slope of the straight line that fits them best
//   expect-closed-renderer-threads-steady
//                            fails if more threads of the OpenGL renderer's name ran at the last closing than at
//                            the first, or, where the editor drew through OpenGL, no fewer than while it was open
//                            (the toolkit's renderer thread outlived its closing)
//   key-down NAME            a key (as for key) pressed and held, the server repeating it as for a held key
//   key-up NAME              its release
//   load-state NAME          the factory preset NAME given to the component and then the controller as a host
//                            restores a saved project's state, the audio thread playing on
//   measure-level MS         the output's peak over the next MS milliseconds, kept for the step below
//   expect-level-above-measured DB
//                            waits until the output's peak, from this step on, is DB above the one measured
//   expect-level-below DB MS waits until the output has stayed below DB dBFS for MS milliseconds on end
//   expect-level-above DB [MS]
//                            waits until the output's peak, from this step on, is above DB dBFS; with MS, the
//                            peak from MS milliseconds after the last input step (a note's end) on
//   expect-brightness-swings R N
//                            waits until the output's brightness (the level of its sample-to-sample change
//                            against its own level, over windows of 2048 samples above -60 dBFS), from this
//                            step on, has swung up and down by the ratio R at least N times in all: a sound
//                            whose filter keeps moving, not one that only decays
//   shot FILE.png            a picture of the editor's window (the part of it on the screen and inside its
//                            parent), relative to the working folder
//   expect-size W H          waits until the editor last asked its host for a size of W x H pixels (its window
//                            may be cut to the free height of a smaller display)
//   expect-window W H        waits until the editor's window is W x H pixels and lies wholly on the screen and
//                            in its host window
//   host-resize W H          the host asks the view for W x H, as a host whose window the user drags: it asks
//                            whether the view can resize and, whatever the answer (some hosts do not ask), for
//                            the size the view's constraint makes of it, which its window takes and it then
//                            gives the view
//   expect-sizes-on-screen   fails if any size the editor asked its host for since it opened is wider or
//                            taller than the screen
//   expect-like FILE.png [S] waits until the part of the editor's window on the screen looks like the same part
//                            of the picture FILE (relative to the journey's folder): at most the share S (0.002
//                            unless given) of its pixels differ, by more than 16 in a channel
//   expect-colour #RRGGBB X Y [T]
//                            waits until the editor's pixel at a place is that colour, each channel within T
//                            (24 unless given)
//   expect-no-colour #RRGGBB X Y [T]
//                            waits until the pixel there is not that colour (no channel within T of it)
//   expect-enabled NAME      waits until the editor's component of that name shows and takes input (asked through
//                            the view's text interface)
//   expect-disabled NAME     waits until it does not (a button greyed out, or not showing)
//   retry-until-enabled NAME N
//                            the N steps before this one played again, as a user tries again, until the component
//                            of that name takes input (the undo history records no edit in its first seconds after
//                            it was cleared, as by the start's preset load): each round waits a short settling for
//                            it; fails when it does not take input within the patience
//   expect-text NAME TEXT    waits until the editor's component of that name (a label, the message bar's
//                            "Toolbar_bottom_Description") shows the text, asked through the view's text
//                            interface (a component not showing shows ""); in TEXT a '*' stands for any run
//                            of characters, a '?' for one, and "" alone for the empty text
//   expect-like-software X1 Y1 X2 Y2 [S]
//                            waits until the box of the editor's window from (X1, Y1) to (X2, Y2) looks like the
//                            same box of the editor's own software picture of that moment (the view's snapshot
//                            interface): of the pixels either draws apart from the box's main colour, at most the
//                            share S (0.2 unless given) have no such pixel within 2 pixels in the other
//   expect-opengl            waits until the editor draws through OpenGL (the toolkit's OpenGL renderer thread
//                            runs in this process)
//   expect-motion X1 Y1 X2 Y2 [S]
//                            waits until the box of the editor's window from (X1, Y1) to (X2, Y2) changes: of
//                            two pictures of it taken 200 ms apart, more than the share S (0.01 unless given)
//                            of its pixels differ, by more than 2 in a channel (a slow animation that runs)
//   expect-popup-near X Y D  as expect-popup, for a window that lies within D pixels of the place (a menu
//                            opened where the user clicked)
//   expect-popup             waits until a window that was not on the screen at the last input step shows
//                            there (a menu the input opened), and then for the first 250 ms of it, in which the
//                            toolkit's menus ignore a button's release
//   measure-popup NAME       as expect-popup, then keeps the size of the largest such window under the name
//   expect-popup-scaled NAME R [T]
//                            as expect-popup, for a window whose width and height are each R times those measured
//                            under the name, within the share T (0.08 unless given) of them (a menu drawn at the
//                            editor's zoom)
// A TITLE or NAME followed by more may be written in double quotes when it holds spaces ("FX1 Mix"); expect-edit,
// expect-edits-only and the TEXT of expect-text take the rest of the line. Every wait is for its condition, up
// to a generous timeout. A step with a button (click, dclick, rclick, drag, wheel) ends once the server has let
// its last release through, so that no later step overtakes it.

#include "platform/KnownFolders.h"
#include "platform/ProcessMemory.h"
#include "tools/vst3-editor-check/HostKit.h"
#include "wrapperlib/src/GUI/IEditorSnapshot.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <juce_graphics/juce_graphics.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "testkit/X11Windows.h"
#include "tools/vst3-editor-check/WindowManager.h"

using namespace Steinberg;

namespace WrapperLib
{
DEF_CLASS_IID(IEditorText)
DEF_CLASS_IID(IEditorLockWaits)
DEF_CLASS_IID(IEditorSnapshot)
} // namespace WrapperLib

namespace
{
// How long a journey's wait may take on a machine busy with other builds and tests (an edit, a level, a
// window); a wait ends as soon as its condition holds.
constexpr int kStepPatienceMs = 60000;
// How long an input's consequences may take to reach the host before a check that nothing else came.
constexpr int kSettleMs = 500;
// How long the run loop is served after a closing before the host's memory is read: the toolkit's deferred
// deletions and timers.
constexpr int kAfterCloseMs = 1000;
// How long after it opens a toolkit menu ignores a button's release.
constexpr int kMenuDeafMs = 250;
// A button step whose release the server never let through.
constexpr const char* kHeldBack = "the server still holds a button down (a grab that never ended)";

// ---------------------------------------------------------------------------------------------------------
// The journey.
struct Step
{
    int line = 0;
    std::string text;
    std::string verb;
    std::vector<double> numbers;
    std::string word;
    std::string rest;
};

// The verbs, the count of numbers each takes (and how many more it may), and the word (a title, a key, a
// file) that comes first: none, one (quoted when it holds spaces), or the rest of the line.
enum class Word
{
    Nothing,
    One,
    Rest,
    // One word, then the rest of the line as a second.
    OneThenRest,
};
struct Verb
{
    const char* name;
    size_t numbers;
    size_t optionalNumbers;
    Word word;
};
constexpr std::array<Verb, 57> kVerbs {{{"window-at-top", 0, 0, Word::Nothing},
                                        {"user-banks", 1, 0, Word::Nothing},
                                        {"library-locked", 0, 0, Word::Nothing},
                                        {"release-library", 0, 0, Word::Nothing},
                                        {"expect-opening-lock-waits-within", 1, 0, Word::Nothing},
                                        {"load-state", 0, 0, Word::One},
                                        {"expect-edits-in-gestures", 1, 0, Word::Nothing},
                                        {"expect-popup-near", 3, 0, Word::Nothing},
                                        {"measure-popup", 0, 0, Word::One},
                                        {"expect-popup-scaled", 1, 1, Word::One},
                                        {"stored-size", 0, 0, Word::One},
                                        {"cc-run", 3, 0, Word::Nothing},
                                        {"expect-window", 2, 0, Word::Nothing},
                                        {"host-resize", 2, 0, Word::Nothing},
                                        {"host-keeps-focus", 0, 0, Word::Nothing},
                                        {"expect-sizes-on-screen", 0, 0, Word::Nothing},
                                        {"move", 2, 0, Word::Nothing},
                                        {"click", 2, 0, Word::Nothing},
                                        {"dclick", 2, 0, Word::Nothing},
                                        {"rclick", 2, 0, Word::Nothing},
                                        {"drag", 4, 0, Word::Nothing},
                                        {"wheel", 3, 0, Word::Nothing},
                                        {"key", 0, 0, Word::One},
                                        {"note", 2, 0, Word::Nothing},
                                        {"noteoff", 1, 0, Word::Nothing},
                                        {"cc", 2, 0, Word::Nothing},
                                        {"expect-edit", 0, 0, Word::Rest},
                                        {"expect-gestures", 1, 0, Word::One},
                                        {"expect-value", 1, 1, Word::One},
                                        {"remember-value", 0, 0, Word::One},
                                        {"expect-value-remembered", 0, 1, Word::One},
                                        {"expect-edits-only", 0, 0, Word::Rest},
                                        {"expect-no-edit", 0, 0, Word::Rest},
                                        {"wait", 1, 0, Word::Nothing},
                                        {"reopen", 0, 1, Word::Nothing},
                                        {"expect-closed-growth-within", 1, 0, Word::Nothing},
                                        {"expect-closed-renderer-threads-steady", 0, 0, Word::Nothing},
                                        {"key-down", 0, 0, Word::One},
                                        {"key-up", 0, 0, Word::One},
                                        {"expect-level-above", 1, 1, Word::Nothing},
                                        {"measure-level", 1, 0, Word::Nothing},
                                        {"expect-level-above-measured", 1, 0, Word::Nothing},
                                        {"expect-level-below", 2, 0, Word::Nothing},
                                        {"shot", 0, 0, Word::One},
                                        {"expect-colour", 2, 1, Word::One},
                                        {"expect-no-colour", 2, 1, Word::One},
                                        {"expect-text", 0, 0, Word::OneThenRest},
                                        {"expect-enabled", 0, 0, Word::One},
                                        {"expect-disabled", 0, 0, Word::One},
                                        {"retry-until-enabled", 1, 0, Word::One},
                                        {"expect-popup", 0, 0, Word::Nothing},
                                        {"expect-brightness-swings", 2, 0, Word::Nothing},
                                        {"expect-size", 2, 0, Word::Nothing},
                                        {"expect-like", 0, 1, Word::One},
                                        {"expect-like-software", 4, 1, Word::Nothing},
                                        {"expect-opengl", 0, 0, Word::Nothing},
                                        {"expect-motion", 4, 1, Word::Nothing}}};

std::string Trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

// One word, or a double-quoted one that may hold spaces; false when there is none or its quote is not closed.
bool ReadWord(std::istringstream& words, std::string& word)
{
    words >> std::ws;
    if (words.peek() != '"')
        return static_cast<bool>(words >> word);
    words.get();
    return static_cast<bool>(std::getline(words, word, '"')) && !words.eof() && !word.empty();
}

// Reads the journey; on a line it cannot read, says which and why and gives nothing.
std::optional<std::vector<Step>> ReadJourney(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "cannot read the journey %s\n", path.c_str());
        return std::nullopt;
    }
    std::vector<Step> steps;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line)
    {
        std::istringstream words(text);
        Step step;
        step.line = line;
        step.text = text;
        if (!(words >> step.verb) || step.verb[0] == '#')
            continue;
        const Verb* verb = nullptr;
        for (const Verb& v : kVerbs)
            if (step.verb == v.name)
                verb = &v;
        bool readable = verb != nullptr;
        if (readable && (verb->word == Word::One || verb->word == Word::OneThenRest))
            readable = ReadWord(words, step.word);
        if (readable && verb->word == Word::OneThenRest)
        {
            std::getline(words, step.rest);
            step.rest = Trimmed(step.rest);
            readable = !step.rest.empty();
        }
        else if (readable && verb->word == Word::Rest)
        {
            std::getline(words, step.word);
            step.word = Trimmed(step.word);
            readable = !step.word.empty();
        }
        for (size_t i = 0; readable && i < verb->numbers + verb->optionalNumbers; ++i)
        {
            double number = 0.0;
            if (!(words >> number))
            {
                readable = i >= verb->numbers && words.eof();
                break;
            }
            step.numbers.push_back(number);
        }
        std::string extra;
        if (readable && words >> extra)
            readable = false;
        if (!readable)
        {
            std::fprintf(stderr, "%s:%d: cannot read the step \"%s\" (see the step list in the tool's source)\n",
                         path.c_str(), line, text.c_str());
            return std::nullopt;
        }
        if (readable && step.verb == "window-at-top" && !steps.empty())
        {
            std::fprintf(stderr, "%s:%d: \"window-at-top\" can only be the first step\n", path.c_str(), line);
            return std::nullopt;
        }
        if (step.verb == "stored-size" &&
            !std::all_of(steps.begin(), steps.end(), [](const Step& before) { return before.verb == "window-at-top"; }))
        {
            std::fprintf(stderr, "%s:%d: \"stored-size\" comes before every step but \"window-at-top\"\n", path.c_str(),
                         line);
            return std::nullopt;
        }
        if (step.verb == "user-banks" && !std::all_of(steps.begin(), steps.end(), [](const Step& before) {
                return before.verb == "window-at-top" || before.verb == "stored-size";
            }))
        {
            std::fprintf(stderr,
                         "%s:%d: \"user-banks\" comes before every step but \"window-at-top\" and "
                         "\"stored-size\"\n",
                         path.c_str(), line);
            return std::nullopt;
        }
        if (step.verb == "library-locked" && !std::all_of(steps.begin(), steps.end(), [](const Step& before) {
                return before.verb == "window-at-top" || before.verb == "stored-size" || before.verb == "user-banks";
            }))
        {
            std::fprintf(stderr,
                         "%s:%d: \"library-locked\" comes before every step but \"window-at-top\", \"stored-size\" "
                         "and \"user-banks\"\n",
                         path.c_str(), line);
            return std::nullopt;
        }
        if (step.verb == "user-banks" && (step.numbers[0] < 1 || step.numbers[0] > 99))
        {
            std::fprintf(stderr, "%s:%d: \"user-banks\" takes 1 to 99 banks\n", path.c_str(), line);
            return std::nullopt;
        }
        if (step.verb == "retry-until-enabled" &&
            (step.numbers[0] < 1 || step.numbers[0] != std::floor(step.numbers[0]) ||
             step.numbers[0] > static_cast<double>(steps.size())))
        {
            std::fprintf(stderr, "%s:%d: \"retry-until-enabled\" plays again 1 to %zu steps before it\n", path.c_str(),
                         line, steps.size());
            return std::nullopt;
        }
        if (step.verb == "expect-like")
            step.word = (std::filesystem::absolute(path).parent_path() / step.word).lexically_normal().string();
        steps.push_back(step);
    }
    return steps;
}

// The user's banks of a "user-banks" step, in the preset root of the user's data folder: each a copy of the
// bundle's factory preset "Acid Line" whose archive names its own preset and bank and marks it a user preset.
// An empty answer when they are written, else what failed.
std::string WriteUserBanks(const std::filesystem::path& bundle, int count)
{
    const std::filesystem::path source = bundle / "Contents" / "preset" / "Zorvek" / "Factory" / "Factory" /
                                         "Acid Line";
    std::ifstream in(source, std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The preset's name and bank, its instrument, designer, type and empty legacy list, then its factory flag.
    const std::string identity = " 9 Acid Line 7 Factory 87 7 Velmora 7 Unknown 0 0 0 0 1 ";
    const size_t at = archive.find(identity);
    if (at == std::string::npos || archive.find(identity, at + 1) != std::string::npos)
        return "the factory preset " + source.string() + " is missing or does not hold its identity as expected";
    const std::string data = platform::VendorDataFolder();
    if (data.empty())
        return "the user's data folder is unknown";
    for (int n = 1; n <= count; ++n)
    {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        const std::string name = "Line " + number;
        const std::string bank = "Bank " + number;
        std::string copy = archive;
        copy.replace(at, identity.size(),
                     " " + std::to_string(name.size()) + " " + name + " " + std::to_string(bank.size()) + " " + bank +
                         " 87 7 Velmora 7 Unknown 0 0 0 0 0 ");
        const std::filesystem::path folder = std::filesystem::path(data) / "Presets" / "Zorvek" / "User" / bank;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << copy;
        if (error || !out.flush())
            return "cannot write " + (folder / name).string();
    }
    return {};
}

// Another program holding the user's preset database: the sqlite3 command-line tool in an exclusive
// transaction, fed through a pipe, until Release (or this object's end) lets it go.
class LibraryHolder
{
public:
    ~LibraryHolder() { Release(); }

    // An empty answer once the program holds the lock, else what failed.
    std::string Hold()
    {
        const std::string data = platform::VendorDataFolder();
        if (data.empty())
            return "the user's data folder is unknown";
        const std::filesystem::path database = std::filesystem::path(data) / "Presets" / "db.db3";
        std::error_code error;
        std::filesystem::create_directories(database.parent_path(), error);
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return "no pipe for the sqlite3 program";
        mPid = ::fork();
        if (mPid == 0)
        {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            for (const int fd : {input[0], input[1], output[0], output[1]})
                ::close(fd);
            // Interactive, the program answers each line at once instead of at its end.
            ::execlp("sqlite3", "sqlite3", "-interactive", database.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        mInput = input[1];
        // A program that could not start ends the pipe; the write then fails instead of ending this one.
        ::signal(SIGPIPE, SIG_IGN);
        const std::string sql = "PRAGMA journal_mode=DELETE;\nBEGIN EXCLUSIVE;\n.print held\n";
        const bool written = mPid > 0 && ::write(mInput, sql.data(), sql.size()) == static_cast<ssize_t>(sql.size());
        std::string seen;
        char buffer[256];
        ssize_t got = 0;
        while (written && seen.find("\nheld\n") == std::string::npos &&
               (got = ::read(output[0], buffer, sizeof(buffer))) > 0)
            seen.append(buffer, static_cast<size_t>(got));
        // Kept open while the program runs: its next prompt would end it on a closed pipe.
        mOutput = output[0];
        if (seen.find("\nheld\n") == std::string::npos || seen.find("Error") != std::string::npos)
        {
            Release();
            return "the sqlite3 program could not lock " + database.string() + " (" + Trimmed(seen) + ")";
        }
        return {};
    }

    void Release()
    {
        if (mInput >= 0)
        {
            const std::string sql = "ROLLBACK;\n.quit\n";
            [[maybe_unused]] const ssize_t written = ::write(mInput, sql.data(), sql.size());
            ::close(mInput);
            mInput = -1;
        }
        if (mPid > 0)
            ::waitpid(mPid, nullptr, 0);
        mPid = -1;
        if (mOutput >= 0)
            ::close(mOutput);
        mOutput = -1;
    }

private:
    pid_t mPid = -1;
    int mInput = -1;
    int mOutput = -1;
};

// ---------------------------------------------------------------------------------------------------------
// The audio side: fixed-size event and parameter lists filled on the audio thread, from rings the host's
// thread writes, so the audio thread never allocates or locks.
template <typename Face>
class HostList : public Face
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Face::iid))
        {
            *obj = static_cast<Face*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class FixedEvents : public HostList<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mCount); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || static_cast<size_t>(index) >= mCount)
            return kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        if (mCount == mEvents.size())
            return kResultFalse;
        mEvents[mCount++] = e;
        return kResultOk;
    }
    void Clear() { mCount = 0; }

private:
    std::array<Vst::Event, 256> mEvents {};
    size_t mCount = 0;
};

class FixedQueue : public HostList<Vst::IParamValueQueue>
{
public:
    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mCount); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || static_cast<size_t>(index) >= mCount)
            return kResultFalse;
        offset = mPoints[static_cast<size_t>(index)].first;
        value = mPoints[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        // A full queue keeps its latest value in its last point.
        if (mCount == mPoints.size())
            --mCount;
        index = static_cast<int32>(mCount);
        mPoints[mCount++] = {offset, value};
        return kResultOk;
    }
    Vst::ParamID mId = 0;
    size_t mCount = 0;

private:
    std::array<std::pair<int32, Vst::ParamValue>, 32> mPoints {};
};

class FixedChanges : public HostList<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mUsed); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && static_cast<size_t>(index) < mUsed ? &mQueues[static_cast<size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < mUsed; ++i)
            if (mQueues[i].mId == id)
            {
                index = static_cast<int32>(i);
                return &mQueues[i];
            }
        if (mUsed == mQueues.size())
            return nullptr;
        mQueues[mUsed].mId = id;
        mQueues[mUsed].mCount = 0;
        index = static_cast<int32>(mUsed);
        return &mQueues[mUsed++];
    }
    void Clear() { mUsed = 0; }

private:
    std::array<FixedQueue, 64> mQueues {};
    size_t mUsed = 0;
};

// One writer (behind the writers' mutex), one reader (the audio thread, without locking).
template <typename T, size_t N>
class Ring
{
public:
    bool Push(const T& value)
    {
        const std::lock_guard<std::mutex> lock(mWriters);
        const size_t head = mHead.load(std::memory_order_relaxed);
        if (head - mTail.load(std::memory_order_acquire) == N)
            return false;
        mItems[head % N] = value;
        mHead.store(head + 1, std::memory_order_release);
        return true;
    }
    // The oldest entry, left in place.
    const T* Front() const
    {
        const size_t tail = mTail.load(std::memory_order_relaxed);
        if (tail == mHead.load(std::memory_order_acquire))
            return nullptr;
        return &mItems[tail % N];
    }
    bool Pop(T& value)
    {
        const T* front = Front();
        if (front == nullptr)
            return false;
        value = *front;
        mTail.store(mTail.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }

private:
    std::mutex mWriters;
    std::array<T, N> mItems {};
    std::atomic<size_t> mHead {0};
    std::atomic<size_t> mTail {0};
};

// The audio thread: blocks of 256 samples at 48 kHz paced to real time, under a playing 120 BPM transport.
class Audio
{
public:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 256;
    static constexpr double kTempo = 120.0;

    Audio(Vst::IComponent& component, Vst::IAudioProcessor& processor) : mComponent(component), mProcessor(processor)
    {
        for (const auto direction : {Vst::kInput, Vst::kOutput})
        {
            for (int32 b = 0; b < component.getBusCount(Vst::kEvent, direction); ++b)
                component.activateBus(Vst::kEvent, direction, b, true);
            auto& buses = direction == Vst::kInput ? mInputs : mOutputs;
            for (int32 b = 0; b < component.getBusCount(Vst::kAudio, direction); ++b)
            {
                Vst::BusInfo info {};
                component.getBusInfo(Vst::kAudio, direction, b, info);
                component.activateBus(Vst::kAudio, direction, b, true);
                Bus bus;
                bus.samples.assign(static_cast<size_t>(info.channelCount) * kBlock, 0.0f);
                for (int32 c = 0; c < info.channelCount; ++c)
                    bus.pointers.push_back(bus.samples.data() + static_cast<size_t>(c) * kBlock);
                buses.push_back(std::move(bus));
            }
        }
        for (auto* buses : {&mInputs, &mOutputs})
            for (Bus& bus : *buses)
            {
                Vst::AudioBusBuffers buffers {};
                buffers.numChannels = static_cast<int32>(bus.pointers.size());
                buffers.channelBuffers32 = bus.pointers.data();
                (buses == &mInputs ? mInputBuffers : mOutputBuffers).push_back(buffers);
            }
    }
    ~Audio() { Stop(); }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool Start()
    {
        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        if (mProcessor.setupProcessing(setup) != kResultOk || mComponent.setActive(true) != kResultOk)
            return false;
        mActive = true;
        mProcessor.setProcessing(true);
        mRunning = true;
        mThread = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        if (mThread.joinable())
        {
            mRunning = false;
            mThread.join();
        }
        if (mActive)
        {
            mProcessor.setProcessing(false);
            mComponent.setActive(false);
            mActive = false;
        }
    }

    bool Note(bool on, int pitch, int velocity)
    {
        Vst::Event event {};
        if (on)
        {
            event.type = Vst::Event::kNoteOnEvent;
            event.noteOn = {0, static_cast<int16>(pitch), 0.0f, static_cast<float>(velocity) / 127.0f, 0, -1};
        }
        else
        {
            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = {0, static_cast<int16>(pitch), 0.0f, -1, 0.0f};
        }
        return mInput.Push({true, event, 0, 0.0});
    }
    bool Parameter(Vst::ParamID id, Vst::ParamValue value) { return mInput.Push({false, {}, id, value}); }

    uint64_t Blocks() const { return mBlocks.load(); }
    // The output's peak since the last mark, in dBFS.
    void MarkPeak() { mPeak.store(0.0f); }
    double PeakDb() const { return 20.0 * std::log10(std::max(1e-12, static_cast<double>(mPeak.load()))); }
    // Blocks whose peak reaches the level count as loud; the count of blocks since the last loud one (or since
    // this call) tells how long the output has stayed below it.
    void WatchQuiet(double db)
    {
        mQuietLevel.store(static_cast<float>(std::pow(10.0, db / 20.0)));
        mLastLoudBlock.store(mBlocks.load());
    }
    uint64_t QuietBlocks() const { return mBlocks.load() - mLastLoudBlock.load(); }
    // The swings of the output's brightness by the ratio since the last mark; the audio thread starts
    // counting afresh at the next window.
    void MarkSwings(double ratio)
    {
        mSwingRatio.store(static_cast<float>(ratio));
        mSwings.store(0);
        mSwingMark.fetch_add(1);
    }
    int Swings() const { return mSwings.load(); }

private:
    struct Bus
    {
        std::vector<float> samples;
        std::vector<float*> pointers;
    };

    void Run()
    {
        Vst::ProcessContext context {};
        FixedEvents events;
        FixedEvents outputEvents;
        FixedChanges changes;
        int64_t position = 0;
        auto deadline = std::chrono::steady_clock::now();
        const auto blockTime = std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / kRate));
        while (mRunning.load())
        {
            // Notes and edits in the order they came. The plug-in runs smaller blocks of its own: an edit takes
            // effect where the next of them starts, a note at its sample in the one under way, so within one
            // block a note would overtake an edit made before it (a key pressed once the sequencer is on would
            // reach it before the switch, which releases the keys held). A note after an edit waits for the
            // next block.
            bool edited = false;
            InputEntry entry {};
            for (const InputEntry* next = mInput.Front(); next != nullptr && !(next->note && edited);
                 next = mInput.Front())
            {
                mInput.Pop(entry);
                if (entry.note)
                {
                    events.addEvent(entry.event);
                    continue;
                }
                edited = true;
                int32 index = 0;
                if (Vst::IParamValueQueue* queue = changes.addParameterData(entry.id, index))
                    queue->addPoint(0, entry.value, index);
            }
            const double beats = static_cast<double>(position) / kRate * kTempo / 60.0;
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                            Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid |
                            Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kContTimeValid;
            context.sampleRate = kRate;
            context.tempo = kTempo;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
            context.projectTimeSamples = position;
            context.continousTimeSamples = position;
            context.projectTimeMusic = beats;
            context.barPositionMusic = std::floor(beats / 4.0) * 4.0;

            for (Bus& bus : mInputs)
                std::fill(bus.samples.begin(), bus.samples.end(), 0.0f);
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = kBlock;
            data.numInputs = static_cast<int32>(mInputBuffers.size());
            data.inputs = mInputBuffers.empty() ? nullptr : mInputBuffers.data();
            data.numOutputs = static_cast<int32>(mOutputBuffers.size());
            data.outputs = mOutputBuffers.empty() ? nullptr : mOutputBuffers.data();
            data.inputParameterChanges = &changes;
            data.inputEvents = &events;
            data.outputEvents = &outputEvents;
            data.processContext = &context;
            mProcessor.process(data);
            events.Clear();
            outputEvents.Clear();
            changes.Clear();

            float peak = 0.0f;
            for (const Bus& bus : mOutputs)
                for (const float sample : bus.samples)
                    peak = std::max(peak, std::isfinite(sample) ? std::fabs(sample) : 0.0f);
            float held = mPeak.load();
            while (peak > held && !mPeak.compare_exchange_weak(held, peak))
            {
            }
            if (peak >= mQuietLevel.load())
                mLastLoudBlock.store(mBlocks.load() + 1);
            CountSwings();
            position += kBlock;
            ++mBlocks;

            // Paced as a sound card would; a thread that fell far behind starts again from now.
            deadline += blockTime;
            const auto now = std::chrono::steady_clock::now();
            if (now - deadline > std::chrono::milliseconds(200))
                deadline = now;
            std::this_thread::sleep_until(deadline);
        }
    }

    // Brightness of a window: the RMS of the first difference of the first output channel over its RMS. A
    // swing is a rise from the lowest value since the last fall by the ratio, or a fall from the highest since
    // the last rise by it. Windows quieter than -60 dBFS are left out.
    void CountSwings()
    {
        if (mOutputs.empty() || mOutputs[0].pointers.empty())
            return;
        const float* left = mOutputs[0].pointers[0];
        for (int32 i = 0; i < kBlock; ++i)
        {
            const double change = static_cast<double>(left[i]) - mLastSample;
            mLastSample = left[i];
            if (!std::isfinite(change))
                continue;
            mWindowEnergy += static_cast<double>(left[i]) * left[i];
            mWindowChange += change * change;
        }
        if (++mWindowBlocks < kSwingWindowBlocks)
            return;
        const double rms = std::sqrt(mWindowEnergy / (kSwingWindowBlocks * kBlock));
        const double brightness = mWindowEnergy > 0.0 ? std::sqrt(mWindowChange / mWindowEnergy) : 0.0;
        mWindowBlocks = 0;
        mWindowEnergy = mWindowChange = 0.0;
        const uint32_t mark = mSwingMark.load();
        if (mark != mSeenSwingMark)
        {
            mSeenSwingMark = mark;
            mLow = mHigh = 0.0;
            mRising = 0;
        }
        if (rms < 0.001 || brightness <= 0.0)
            return;
        const double ratio = mSwingRatio.load();
        if (mLow == 0.0)
        {
            mLow = mHigh = brightness;
            return;
        }
        mLow = std::min(mLow, brightness);
        mHigh = std::max(mHigh, brightness);
        if (mRising >= 0 && brightness > mLow * ratio)
        {
            mSwings.fetch_add(1);
            mRising = -1;
            mHigh = brightness;
        }
        else if (mRising <= 0 && brightness * ratio < mHigh)
        {
            mSwings.fetch_add(1);
            mRising = 1;
            mLow = brightness;
        }
    }

    static constexpr int kSwingWindowBlocks = 8;
    Vst::IComponent& mComponent;
    Vst::IAudioProcessor& mProcessor;
    std::vector<Bus> mInputs;
    std::vector<Bus> mOutputs;
    std::vector<Vst::AudioBusBuffers> mInputBuffers;
    std::vector<Vst::AudioBusBuffers> mOutputBuffers;
    // A note (event) or an edit (id and value) for the audio thread.
    struct InputEntry
    {
        bool note = false;
        Vst::Event event {};
        Vst::ParamID id = 0;
        Vst::ParamValue value = 0.0;
    };
    Ring<InputEntry, 4096> mInput;
    std::atomic<bool> mRunning {false};
    bool mActive = false;
    std::atomic<uint64_t> mBlocks {0};
    std::atomic<float> mPeak {0.0f};
    std::atomic<float> mQuietLevel {0.0f};
    std::atomic<uint64_t> mLastLoudBlock {0};
    std::atomic<float> mSwingRatio {2.0f};
    std::atomic<int> mSwings {0};
    std::atomic<uint32_t> mSwingMark {0};
    // The audio thread's own.
    uint32_t mSeenSwingMark = 0;
    double mLastSample = 0.0;
    double mWindowEnergy = 0.0;
    double mWindowChange = 0.0;
    int mWindowBlocks = 0;
    double mLow = 0.0;
    double mHigh = 0.0;
    int mRising = 0;
    std::thread mThread;
};

// ---------------------------------------------------------------------------------------------------------
// Input through the server's test extension, as a user's: the toolkit reads the real pointer and modifiers.
class Input
{
public:
    Input(::Display* display, hostkit::Frame& frame) : mDisplay(display), mFrame(frame) {}

    // Where a place of the editor is on the screen.
    void Place(const testkit::ChildWindow& editor, double fx, double fy, int& x, int& y)
    {
        ::Window unused = 0;
        XTranslateCoordinates(mDisplay, editor.window, DefaultRootWindow(mDisplay), static_cast<int>(fx * editor.width),
                              static_cast<int>(fy * editor.height), &x, &y, &unused);
    }
    void Move(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        Settle(30);
    }
    void Button(unsigned int button, bool down)
    {
        XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
        Settle(30);
    }
    // Each of the button steps returns whether the server let its last release through (see Released).
    bool Click(int x, int y, unsigned int button, int count)
    {
        Move(x, y);
        if (count == 1)
        {
            Button(button, true);
            Button(button, false);
            return Released();
        }
        // The clicks of a double-click go to the server at once, spaced by its own clock, so that however late
        // this process is served they stay within the toolkit's double-click time.
        for (int i = 0; i < count; ++i)
        {
            XTestFakeButtonEvent(mDisplay, button, True, i == 0 ? CurrentTime : kClickGapMs);
            XTestFakeButtonEvent(mDisplay, button, False, kClickGapMs);
        }
        Settle(30);
        return Released();
    }
    bool Drag(int x1, int y1, int x2, int y2)
    {
        Move(x1, y1);
        Button(1, true);
        Settle(70);
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step)
        {
            XTestFakeMotionEvent(mDisplay, -1, x1 + (x2 - x1) * step / kSteps, y1 + (y2 - y1) * step / kSteps,
                                 CurrentTime);
            Settle(40);
        }
        Button(1, false);
        return Released();
    }
    bool Wheel(int x, int y, int notches)
    {
        Move(x, y);
        for (int i = 0; i < std::abs(notches); ++i)
            if (!Click(x, y, notches > 0 ? 4 : 5, 1))
                return false;
        return true;
    }
    // A key by its keysym name with its held modifiers ("ctrl+shift+KP_Add"), given the focus first unless that
    // is 0 (the key goes where the focus is); false for an unknown name.
    bool Key(::Window focus, const std::string& chord) { return Chord(focus, chord, true, true); }
    // A chord pressed and held (the server repeats its key while held), or released.
    bool KeyDown(::Window focus, const std::string& chord) { return Chord(focus, chord, true, false); }
    bool KeyUp(const std::string& chord) { return Chord(0, chord, false, true); }

private:
    // Presses the chord's modifiers and key when press is set, and releases them when release is.
    bool Chord(::Window focus, const std::string& chord, bool press, bool release)
    {
        std::vector<KeyCode> held;
        std::string rest = chord;
        for (size_t plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size(); plus = rest.find('+'))
        {
            const std::string modifier = rest.substr(0, plus);
            const KeySym symbol = modifier == "ctrl"    ? XK_Control_L
                                  : modifier == "shift" ? XK_Shift_L
                                  : modifier == "alt"   ? XK_Alt_L
                                                        : NoSymbol;
            if (symbol == NoSymbol)
                return false;
            held.push_back(XKeysymToKeycode(mDisplay, symbol));
            rest = rest.substr(plus + 1);
        }
        const KeySym symbol = XStringToKeysym(rest.c_str());
        const KeyCode key = symbol == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, symbol);
        if (key == 0)
            return false;
        if (focus != 0)
            XSetInputFocus(mDisplay, focus, RevertToParent, CurrentTime);
        if (press)
        {
            for (const KeyCode modifier : held)
                XTestFakeKeyEvent(mDisplay, modifier, True, CurrentTime);
            XTestFakeKeyEvent(mDisplay, key, True, CurrentTime);
        }
        if (release)
        {
            XTestFakeKeyEvent(mDisplay, key, False, CurrentTime);
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                XTestFakeKeyEvent(mDisplay, *it, False, CurrentTime);
        }
        Settle(30);
        return true;
    }

    // Between the presses and releases of a double-click, on the server's clock.
    static constexpr unsigned long kClickGapMs = 40;

    // Waits until the server holds no button down. The window manager's click-to-focus grab freezes the
    // pointer at a press until the manager has dealt with it and passes the press on to the editor, while keys
    // and this process's other input go on: a key sent before the release is through overtakes the click.
    bool Released()
    {
        constexpr unsigned int kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
        return mFrame.PumpUntil(
            [this] {
                ::Window root = 0;
                ::Window child = 0;
                int rootX = 0;
                int rootY = 0;
                int x = 0;
                int y = 0;
                unsigned int mask = 0;
                XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
                return (mask & kButtons) == 0;
            },
            kStepPatienceMs);
    }

    // The event reaches the server, and the editor's run loop is served a little while, as between a user's
    // movements.
    void Settle(int milliseconds)
    {
        XSync(mDisplay, False);
        mFrame.Pump(milliseconds);
    }

    ::Display* mDisplay;
    hostkit::Frame& mFrame;
};

// The part of the editor's window that can be read: inside its parent and on the screen (a large editor in a
// small host window shows its top left corner), from the window's origin.
juce::Rectangle<int> VisiblePart(::Display* display, ::Window parent, const testkit::ChildWindow& editor)
{
    XWindowAttributes inParent {};
    XWindowAttributes parentAttributes {};
    if (XGetWindowAttributes(display, editor.window, &inParent) == 0 ||
        XGetWindowAttributes(display, parent, &parentAttributes) == 0)
        return {};
    int screenX = 0;
    int screenY = 0;
    ::Window unused = 0;
    XTranslateCoordinates(display, editor.window, DefaultRootWindow(display), 0, 0, &screenX, &screenY, &unused);
    const int screen = DefaultScreen(display);
    const int width = std::min(
        {editor.width, parentAttributes.width - inParent.x, DisplayWidth(display, screen) - screenX});
    const int height = std::min(
        {editor.height, parentAttributes.height - inParent.y, DisplayHeight(display, screen) - screenY});
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

// What the visible part of the editor's window shows; a null image when it cannot be read.
juce::Image Grab(::Display* display, ::Window parent, const testkit::ChildWindow& editor)
{
    const juce::Rectangle<int> part = VisiblePart(display, parent, editor);
    if (part.isEmpty())
        return {};
    XImage* image = XGetImage(display, editor.window, 0, 0, static_cast<unsigned>(part.getWidth()),
                              static_cast<unsigned>(part.getHeight()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image picture(juce::Image::RGB, part.getWidth(), part.getHeight(), false, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(static_cast<juce::uint8>((p & image->red_mask) >> 16),
                                                   static_cast<juce::uint8>((p & image->green_mask) >> 8),
                                                   static_cast<juce::uint8>(p & image->blue_mask)));
            }
    }
    XDestroyImage(image);
    return picture;
}

// The share of the shown pixels that differ from the same pixels of the picture by more than the tolerance in a
// channel; 1 when the picture is smaller than what is shown.
double DifferingShare(const juce::Image& shown, const juce::Image& picture, int channelTolerance = 16)
{
    if (!shown.isValid() || !picture.isValid() || picture.getWidth() < shown.getWidth() ||
        picture.getHeight() < shown.getHeight())
        return 1.0;

    const juce::Image::BitmapData a(shown, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(picture, juce::Image::BitmapData::readOnly);
    long differing = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            const juce::Colour p = a.getPixelColour(x, y);
            const juce::Colour q = b.getPixelColour(x, y);
            if (std::abs(p.getRed() - q.getRed()) > channelTolerance ||
                std::abs(p.getGreen() - q.getGreen()) > channelTolerance ||
                std::abs(p.getBlue() - q.getBlue()) > channelTolerance)
                ++differing;
        }
    return static_cast<double>(differing) / (static_cast<double>(shown.getWidth()) * shown.getHeight());
}

// How far what is shown in the box strays from the picture: of the pixels either of them draws apart from the
// box's main colour (taken from the picture; more than 16 from it in a channel), the share with no such pixel
// of the other within 2 pixels, the larger of the two ways (the two renderers place a line half a pixel apart
// and antialias it their own way, so its shape is compared, not its shades); 1 when the box is not wholly
// shown.
double StrayingShareIn(const juce::Image& shown, const juce::Image& picture, juce::Rectangle<int> box)
{
    if (!shown.isValid() || !picture.isValid() || box.isEmpty() || !shown.getBounds().contains(box) ||
        !picture.getBounds().contains(box))
        return 1.0;
    const auto near = [](juce::Colour p, juce::Colour q, int tolerance) {
        return std::abs(p.getRed() - q.getRed()) <= tolerance && std::abs(p.getGreen() - q.getGreen()) <= tolerance &&
               std::abs(p.getBlue() - q.getBlue()) <= tolerance;
    };
    const juce::Image::BitmapData a(shown, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(picture, juce::Image::BitmapData::readOnly);
    std::map<uint32_t, long> counts;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            ++counts[b.getPixelColour(x, y).withAlpha(juce::uint8(255)).getARGB()];
    const juce::Colour background(std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) {
                                      return l.second < r.second;
                                  })->first);
    constexpr int kReach = 2;
    const auto strays = [&](const juce::Image::BitmapData& from, const juce::Image::BitmapData& in) {
        long drawn = 0;
        long missing = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                if (near(from.getPixelColour(x, y), background, 16))
                    continue;
                ++drawn;
                bool found = false;
                for (int dy = -kReach; dy <= kReach && !found; ++dy)
                    for (int dx = -kReach; dx <= kReach && !found; ++dx)
                        found = box.contains(x + dx, y + dy) &&
                                !near(in.getPixelColour(x + dx, y + dy), background, 16);
                missing += found ? 0 : 1;
            }
        return drawn == 0 ? 0.0 : static_cast<double>(missing) / static_cast<double>(drawn);
    };
    return std::max(strays(b, a), strays(a, b));
}

// The editor's software picture of this moment, through the view's snapshot interface; a null image when it
// cannot be made.
juce::Image SoftwarePicture(IPlugView& view)
{
    FUnknownPtr<WrapperLib::IEditorSnapshot> snapshot(&view);
    if (!snapshot)
        return {};
    const juce::File file = juce::File::createTempFile(".png");
    const std::string path = file.getFullPathName().toStdString();
    juce::Image picture;
    if (snapshot->WritePng(path.c_str(), 1.0f, nullptr) == kResultOk)
        picture = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    return picture;
}

// The threads of this process that carry the toolkit's OpenGL renderer's name (a thread started by one
// inherits it).
int RendererThreads()
{
    int count = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream in(task.path() / "comm");
        std::string name;
        if (std::getline(in, name) && name.rfind("OpenGL Rend", 0) == 0)
            ++count;
    }
    return count;
}

double ResidentMib()
{
    return static_cast<double>(platform::ResidentMemoryBytes()) / (1024.0 * 1024.0);
}

// What the host held at a closing: with the editor closed, and the renderer threads just before it closed.
struct Closed
{
    double mib = 0.0;
    int rendererThreads = 0;
    int rendererThreadsOpen = 0;
};

// MiB a closing: the slope of the least-squares line through the sizes, one a closing.
double GrowthPerClosing(const std::vector<Closed>& closings)
{
    const double count = static_cast<double>(closings.size());
    double meanX = 0.0;
    double meanY = 0.0;
    for (size_t i = 0; i < closings.size(); ++i)
    {
        meanX += static_cast<double>(i) / count;
        meanY += closings[i].mib / count;
    }
    double covariance = 0.0;
    double variance = 0.0;
    for (size_t i = 0; i < closings.size(); ++i)
    {
        covariance += (static_cast<double>(i) - meanX) * (closings[i].mib - meanY);
        variance += (static_cast<double>(i) - meanX) * (static_cast<double>(i) - meanX);
    }
    return variance > 0.0 ? covariance / variance : 0.0;
}

// Whether a thread of this process carries the toolkit's OpenGL renderer's name.
bool OpenGLRendererRuns()
{
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream in(task.path() / "comm");
        std::string name;
        if (std::getline(in, name) && name.rfind("OpenGL Rend", 0) == 0)
            return true;
    }
    return false;
}

// The editor's window as a PNG picture.
bool Shoot(::Display* display, ::Window parent, const testkit::ChildWindow& editor, const std::string& file)
{
    const juce::Image picture = Grab(display, parent, editor);
    if (!picture.isValid())
        return false;
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile(file);
    target.getParentDirectory().createDirectory();
    target.deleteFile();
    juce::FileOutputStream out(target);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(picture, out);
}

// The editor's pixel at a place of its window.
std::optional<juce::Colour> PixelAt(::Display* display, const testkit::ChildWindow& editor, int x, int y)
{
    if (x < 0 || y < 0 || x >= editor.width || y >= editor.height)
        return std::nullopt;
    XImage* image = XGetImage(display, editor.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    const unsigned long p = XGetPixel(image, 0, 0);
    const juce::Colour colour(static_cast<juce::uint8>((p & image->red_mask) >> 16),
                              static_cast<juce::uint8>((p & image->green_mask) >> 8),
                              static_cast<juce::uint8>(p & image->blue_mask));
    XDestroyImage(image);
    return colour;
}

// "#RRGGBB" as a colour.
std::optional<juce::Colour> ReadColour(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const auto rgb = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    return juce::Colour(0xFF000000u | rgb);
}

bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Whether text matches the pattern, where '*' stands for any run of characters and '?' for one.
bool Matches(const std::string& text, const std::string& pattern)
{
    size_t t = 0;
    size_t p = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            resume = t;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t]))
        {
            ++p;
            ++t;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            t = ++resume;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The top-level windows mapped on the screen.
std::set<::Window> ShownWindows(::Display* display)
{
    std::set<::Window> shown;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            shown.insert(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

// The size of the largest window shown on the screen that is not among the windows given.
std::optional<juce::Point<int>> LargestNewWindow(::Display* display, const std::set<::Window>& before)
{
    std::optional<juce::Point<int>> largest;
    for (const ::Window w : ShownWindows(display))
    {
        XWindowAttributes attributes {};
        if (before.count(w) != 0 || XGetWindowAttributes(display, w, &attributes) == 0)
            continue;
        if (!largest || attributes.width * attributes.height > largest->x * largest->y)
            largest = juce::Point<int>(attributes.width, attributes.height);
    }
    return largest;
}

// The host window brought to a size, as a host fits its window to its editor, once the window manager has
// applied it (a manager that keeps it otherwise is given a while, then left to it).
void SizeHostWindow(::Display* display, ::Window parent, int width, int height)
{
    constexpr int kManagerMs = 5000;
    if (width <= 0 || height <= 0)
        return;
    XResizeWindow(display, parent, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    hostkit::WaitUntil(
        [&] {
            XWindowAttributes attributes {};
            XGetWindowAttributes(display, parent, &attributes);
            return attributes.width == width && attributes.height == height;
        },
        kManagerMs);
}

// The text a component of the editor shows, through the view's text interface.
std::optional<std::string> TextOf(IPlugView& view, const std::string& component)
{
    FUnknownPtr<WrapperLib::IEditorText> texts(&view);
    if (!texts)
        return std::nullopt;
    std::array<char, 1024> text {};
    if (texts->ReadText(component.c_str(), text.data(), static_cast<int32>(text.size())) != kResultOk)
        return std::nullopt;
    return std::string(text.data());
}

// Whether a component of the editor shows and takes input, through the view's text interface; nothing when the
// view has no such component or interface.
std::optional<bool> EnabledOf(IPlugView& view, const std::string& component)
{
    FUnknownPtr<WrapperLib::IEditorText> texts(&view);
    if (!texts)
        return std::nullopt;
    const tresult answer = texts->ReadEnabled(component.c_str());
    if (answer != kResultTrue && answer != kResultFalse)
        return std::nullopt;
    return answer == kResultTrue;
}

// ---------------------------------------------------------------------------------------------------------
// What the host saw, per parameter.
struct Seen
{
    int begins = 0;
    int performs = 0;
    int ends = 0;
    double first = 0.0;
    double last = 0.0;
};

// The whole gestures (a begin, then its end) of one parameter among the edits from a point on, and whether a
// gesture was begun twice or ended unbegun.
int Gestures(const std::vector<hostkit::Handler::Edit>& edits, size_t from, Vst::ParamID id, bool& malformed)
{
    int whole = 0;
    bool open = false;
    malformed = false;
    for (size_t i = from; i < edits.size(); ++i)
    {
        if (edits[i].id != id)
            continue;
        if (edits[i].kind == "begin")
        {
            malformed = malformed || open;
            open = true;
        }
        else if (edits[i].kind == "end")
        {
            malformed = malformed || !open;
            whole += open ? 1 : 0;
            open = false;
        }
    }
    return whole;
}

void Report(const std::vector<hostkit::Handler::Edit>& edits, const std::map<Vst::ParamID, std::string>& titles)
{
    std::map<Vst::ParamID, Seen> seen;
    for (const auto& edit : edits)
    {
        Seen& s = seen[edit.id];
        if (edit.kind == "begin")
            ++s.begins;
        else if (edit.kind == "end")
            ++s.ends;
        else
        {
            if (s.performs == 0)
                s.first = edit.value;
            s.last = edit.value;
            ++s.performs;
        }
    }
    std::printf("the host received %zu edit calls", edits.size());
    std::printf(seen.empty() ? "\n" : ":\n");
    for (const auto& [id, s] : seen)
    {
        const auto title = titles.find(id);
        std::printf("  %u \"%s\": %d begin, %d perform (%.4f to %.4f), %d end\n", static_cast<unsigned>(id),
                    title == titles.end() ? "(unlisted)" : title->second.c_str(), s.begins, s.performs, s.first, s.last,
                    s.ends);
    }
}

// The value of the parameter's last perform edit from a point on, if any.
std::optional<double> LastPerform(const std::vector<hostkit::Handler::Edit>& edits, size_t from, Vst::ParamID id)
{
    std::optional<double> last;
    for (size_t i = from; i < edits.size(); ++i)
        if (edits[i].id == id && edits[i].kind == "perform")
            last = edits[i].value;
    return last;
}

std::optional<Vst::ParamID> IdOf(const std::map<Vst::ParamID, std::string>& titles, const std::string& title)
{
    for (const auto& [id, t] : titles)
        if (t == title)
            return id;
    return std::nullopt;
}

// The view removed from the host window and released, once its window left.
void CloseEditor(IPlugView* view, ::Display* display, ::Window parent, hostkit::Frame& frame)
{
    view->removed();
    frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); });
    view->setFrame(nullptr);
    view->release();
}

// How long the plug-in's statements waited for another program's lock on the preset library during the last
// OpenEditor, from createView to the first frame drawn, in microseconds; -1 when the view does not tell.
long long gLastOpeningLockWaitUs = -1;
// And how long it took, for the report only: a busy machine slows it.
long long gLastOpeningMs = 0;

// A new editor view attached to the host window, once it draws there; null when it does not (a view made is
// closed again).
IPlugView* OpenEditor(Vst::IEditController& controller, ::Display* display, ::Window parent, hostkit::Frame& frame)
{
    gLastOpeningLockWaitUs = -1;
    const auto start = std::chrono::steady_clock::now();
    IPlugView* view = controller.createView(Vst::ViewType::kEditor);
    if (view == nullptr)
        return nullptr;
    view->setFrame(&frame);
    ViewRect size;
    if (frame.mFollowSize && view->getSize(&size) == kResultOk)
        frame.mFollowSize(size.getWidth(), size.getHeight());
    const bool shown = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk &&
                       frame.PumpUntil(
                           [&] {
                               const auto children = testkit::Children(display, parent);
                               return children.size() == 1 && children[0].mapState == IsViewable &&
                                      !testkit::IsUniform(display, children[0]);
                           },
                           kStepPatienceMs);
    if (shown)
    {
        if (FUnknownPtr<WrapperLib::IEditorLockWaits> waits(view); waits)
            gLastOpeningLockWaitUs = waits->LibraryLockWaitSinceMade();
        gLastOpeningMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        return view;
    }
    CloseEditor(view, display, parent, frame);
    return nullptr;
}

// Plays the journey's steps in order; stops at the first that fails, saying why. A reopen replaces the view.
// loadState gives the plug-in a factory preset's state as a host loads a project (empty when it took it, else
// what went wrong).
bool Play(const std::vector<Step>& steps, ::Display* display, ::Window parent, hostkit::Frame& frame,
          hostkit::Handler& handler, Audio& audio, Vst::IEditController& controller, IPlugView*& view,
          const std::map<Vst::ParamID, std::string>& titles,
          const std::function<std::string(const std::string&)>& loadState, const std::function<void()>& releaseLibrary)
{
    FUnknownPtr<Vst::IMidiMapping> mapping(&controller);
    Input input(display, frame);
    size_t mark = 0;
    std::optional<double> measured;
    std::set<::Window> windowsAtMark = ShownWindows(display);
    auto inputTime = std::chrono::steady_clock::now();
    bool hostKeepsFocus = false;
    std::map<std::string, juce::Point<int>> popupSizes;
    // The deadline of each retry step whose rounds began.
    std::map<size_t, std::chrono::steady_clock::time_point> retryDeadlines;
    std::map<std::string, double> remembered;
    // What the host held at each closing of the reopen steps.
    std::vector<Closed> closings;
    // The chord key-down holds; released on every way out, so that no later program on the display gets its
    // repeats.
    std::string heldChord;
    struct HeldRelease
    {
        Input& input;
        std::string& chord;
        ~HeldRelease()
        {
            if (!chord.empty())
                input.KeyUp(chord);
        }
    } heldRelease {input, heldChord};
    for (size_t index = 0; index < steps.size(); ++index)
    {
        const Step& step = steps[index];
        const auto children = testkit::Children(display, parent);
        if (children.size() != 1)
        {
            std::printf("FAILED: line %d: %s: the editor has %zu windows, not one\n", step.line, step.text.c_str(),
                        children.size());
            return false;
        }
        const testkit::ChildWindow& editor = children[0];
        const auto& n = step.numbers;
        std::string failure;
        // What the step saw, told with its "ok".
        std::string seenText;
        int x = 0;
        int y = 0;
        int x2 = 0;
        int y2 = 0;
        const bool pointer = step.verb == "move" || step.verb == "click" || step.verb == "dclick" ||
                             step.verb == "rclick" || step.verb == "drag" || step.verb == "wheel" ||
                             step.verb == "key" || step.verb == "key-down" || step.verb == "key-up";
        const bool controllerMoved = step.verb == "cc" || step.verb == "cc-run";
        if (pointer || controllerMoved || step.verb == "note" || step.verb == "noteoff")
            inputTime = std::chrono::steady_clock::now();
        if (pointer || controllerMoved)
        {
            mark = handler.Edits().size();
            windowsAtMark = ShownWindows(display);
        }
        if (pointer)
        {
            if (step.verb.rfind("key", 0) != 0)
                input.Place(editor, n[0], n[1], x, y);
        }
        if (step.verb == "move")
            input.Move(x, y);
        else if (step.verb == "click" || step.verb == "dclick" || step.verb == "rclick")
        {
            if (!input.Click(x, y, step.verb == "rclick" ? 3 : 1, step.verb == "dclick" ? 2 : 1))
                failure = kHeldBack;
        }
        else if (step.verb == "drag")
        {
            input.Place(editor, n[2], n[3], x2, y2);
            if (!input.Drag(x, y, x2, y2))
                failure = kHeldBack;
        }
        else if (step.verb == "wheel")
        {
            if (!input.Wheel(x, y, static_cast<int>(n[2])))
                failure = kHeldBack;
        }
        else if (step.verb == "key-up")
        {
            if (!input.KeyUp(step.word))
                failure = "no such key";
            heldChord.clear();
        }
        else if (step.verb == "key" || step.verb == "key-down")
        {
            if (hostKeepsFocus)
            {
                const int screen = DefaultScreen(display);
                input.Move(DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
            }
            if (hostKeepsFocus)
            {
                // A busy editor may not have seen the press that takes the focus yet: the key waits for it
                // (up to the patience) and then goes wherever the focus is.
                ::Window focus = 0;
                int revert = 0;
                frame.PumpUntil(
                    [&] {
                        XGetInputFocus(display, &focus, &revert);
                        return focus == editor.window;
                    },
                    kStepPatienceMs);
                XGetInputFocus(display, &focus, &revert);
                seenText = focus == editor.window ? " (the editor's window holds the focus)"
                           : focus == parent      ? " (the host's window holds the focus)"
                                                  : " (another window holds the focus)";
            }
            const ::Window focus = hostKeepsFocus ? 0 : editor.window;
            if (!(step.verb == "key" ? input.Key(focus, step.word) : input.KeyDown(focus, step.word)))
                failure = "no such key";
            else if (step.verb == "key-down")
                heldChord = step.word;
        }
        else if (step.verb == "note" || step.verb == "noteoff")
        {
            const int pitch = static_cast<int>(n[0]);
            const int velocity = step.verb == "note" ? static_cast<int>(n[1]) : 0;
            if (pitch < 0 || pitch > 127 || (step.verb == "note" && (velocity < 1 || velocity > 127)))
                failure = "a note is 0 to 127 and a velocity 1 to 127";
            else if (!audio.Note(step.verb == "note", pitch, velocity))
                failure = "the audio thread takes no more notes";
        }
        else if (step.verb == "cc")
        {
            const int number = static_cast<int>(n[0]);
            const int value = static_cast<int>(n[1]);
            Vst::ParamID proxy = 0;
            if (number < 0 || number > 127 || value < 0 || value > 127)
                failure = "a controller and its value are 0 to 127";
            else if (!mapping || mapping->getMidiControllerAssignment(0, 0, static_cast<Vst::CtrlNumber>(number),
                                                                      proxy) != kResultOk)
                failure = "the plug-in maps no parameter to the controller";
            else if (!audio.Parameter(proxy, value / 127.0))
                failure = "the audio thread takes no more changes";
        }
        else if (step.verb == "cc-run")
        {
            const int number = static_cast<int>(n[0]);
            const int from = static_cast<int>(n[1]);
            const int to = static_cast<int>(n[2]);
            Vst::ParamID proxy = 0;
            if (number < 0 || number > 127 || from < 0 || from > 127 || to < 0 || to > 127)
                failure = "a controller and its values are 0 to 127";
            else if (!mapping || mapping->getMidiControllerAssignment(0, 0, static_cast<Vst::CtrlNumber>(number),
                                                                      proxy) != kResultOk)
                failure = "the plug-in maps no parameter to the controller";
            const int direction = to >= from ? 1 : -1;
            for (int value = from; failure.empty(); value += direction)
            {
                // One value a block: the audio thread takes each before the next comes.
                const uint64_t block = audio.Blocks();
                if (!audio.Parameter(proxy, value / 127.0))
                    failure = "the audio thread takes no more changes";
                else if (!hostkit::WaitUntil([&] { return audio.Blocks() > block + 1; }, kStepPatienceMs))
                    failure = "the audio thread stopped";
                if (value == to)
                    break;
            }
        }
        else if (step.verb == "remember-value")
        {
            if (const auto id = IdOf(titles, step.word))
            {
                remembered[step.word] = controller.getParamNormalized(*id);
                char text[48];
                std::snprintf(text, sizeof text, " (%.4f)", remembered[step.word]);
                seenText = text;
            }
            else
                failure = "no parameter is titled \"" + step.word + "\"";
        }
        else if (step.verb == "expect-value" || step.verb == "expect-value-remembered")
        {
            const bool fromMemory = step.verb == "expect-value-remembered";
            const auto id = IdOf(titles, step.word);
            const auto kept = remembered.find(step.word);
            const double wanted = fromMemory ? (kept != remembered.end() ? kept->second : -1.0) : n[0];
            const double tolerance = n.size() > (fromMemory ? 0 : 1) ? n.back() : 0.001;
            std::optional<double> last;
            if (!id)
                failure = "no parameter is titled \"" + step.word + "\"";
            else if (fromMemory && kept == remembered.end())
                failure = "no value of it was remembered";
            else if (!frame.PumpUntil(
                         [&] {
                             last = LastPerform(handler.Edits(), mark, *id);
                             return last && std::fabs(*last - wanted) <= tolerance;
                         },
                         kStepPatienceMs))
            {
                char text[96];
                if (last)
                    std::snprintf(text, sizeof text, "the host's last edit of it is %.4f, not %.4f", *last, wanted);
                else
                    std::snprintf(text, sizeof text, "the host received no edit of it");
                failure = text;
            }
        }
        else if (step.verb == "wait")
            frame.Pump(static_cast<int>(n[0]));
        else if (step.verb == "load-state")
        {
            failure = loadState(step.word);
            if (failure.empty())
                frame.Pump(kSettleMs);
        }
        else if (step.verb == "release-library")
            releaseLibrary();
        else if (step.verb == "expect-opening-lock-waits-within")
        {
            if (gLastOpeningLockWaitUs < 0)
                failure = "the editor's view does not count its waits for the preset library's lock";
            else
            {
                seenText = " (" + std::to_string(gLastOpeningLockWaitUs) + " us, in an opening of " +
                           std::to_string(gLastOpeningMs) + " ms)";
                if (gLastOpeningLockWaitUs > static_cast<long long>(n[0] * 1000))
                    failure = "the editor's opening waited " + std::to_string(gLastOpeningLockWaitUs / 1000) +
                              " ms for another program's lock on the preset library";
            }
        }
        else if (step.verb == "reopen")
        {
            const int times = n.empty() ? 1 : static_cast<int>(n[0]);
            for (int time = 0; time < times; ++time)
            {
                const int openThreads = RendererThreads();
                CloseEditor(view, display, parent, frame);
                view = nullptr;
                frame.Pump(kAfterCloseMs);
                const Closed seen {ResidentMib(), RendererThreads(), openThreads};
                closings.push_back(seen);
                char text[96];
                std::snprintf(text, sizeof text, "%s%.1f MiB, %d renderer threads", time == 0 ? " (closed: " : "; ",
                              seen.mib, seen.rendererThreads);
                seenText += text;
                view = OpenEditor(controller, display, parent, frame);
                if (view == nullptr)
                {
                    std::printf("FAILED: line %d: %s: the editor does not draw again in its window\n", step.line,
                                step.text.c_str());
                    return false;
                }
                if (const auto shown = testkit::Children(display, parent); !heldChord.empty() && shown.size() == 1)
                {
                    XSetInputFocus(display, shown[0].window, RevertToParent, CurrentTime);
                    XSync(display, False);
                }
            }
            if (times > 0)
                seenText += ")";
            inputTime = std::chrono::steady_clock::now();
            mark = handler.Edits().size();
            windowsAtMark = ShownWindows(display);
        }
        else if (step.verb == "expect-closed-growth-within")
        {
            if (closings.size() < 2)
                failure = "the editor was closed fewer than two times";
            else
            {
                // The most two closings in a row stayed above.
                size_t most = 1;
                for (size_t i = 2; i < closings.size(); ++i)
                    if (std::min(closings[i - 1].mib, closings[i].mib) >
                        std::min(closings[most - 1].mib, closings[most].mib))
                        most = i;
                const double kept = std::min(closings[most - 1].mib, closings[most].mib);
                char text[192];
                std::snprintf(text, sizeof text,
                              " (%.1f MiB at the first of %zu closings, %.1f MiB at the last, at least %.1f MiB at "
                              "closings %zu and %zu; %.2f MiB a reopening)",
                              closings.front().mib, closings.size(), closings.back().mib, kept, most, most + 1,
                              GrowthPerClosing(closings));
                seenText = text;
                if (kept - closings.front().mib > n[0])
                    failure = "the host's resident size with the editor closed grew with the reopenings";
            }
        }
        else if (step.verb == "expect-closed-renderer-threads-steady")
        {
            if (closings.empty())
                failure = "the editor was not closed yet";
            else
            {
                const Closed& last = closings.back();
                seenText = " (" + std::to_string(closings.front().rendererThreads) + " at the first closing, " +
                           std::to_string(last.rendererThreadsOpen) + " open and " +
                           std::to_string(last.rendererThreads) + " closed at the last)";
                if (last.rendererThreads > closings.front().rendererThreads)
                    failure = "renderer threads pile up with the reopenings";
                else if (last.rendererThreadsOpen > 0 && last.rendererThreads >= last.rendererThreadsOpen)
                    failure = "the editor's renderer thread outlives its closing";
            }
        }
        else if (step.verb == "expect-no-edit")
        {
            const auto id = IdOf(titles, step.word);
            if (!id)
                failure = "no parameter is titled \"" + step.word + "\"";
            else
            {
                frame.Pump(kSettleMs);
                const auto edits = handler.Edits();
                for (size_t i = mark; i < edits.size() && failure.empty(); ++i)
                    if (edits[i].id == *id)
                        failure = "the host received an edit of it";
            }
        }
        else if (step.verb == "expect-edits-in-gestures")
        {
            const auto performs = [&] {
                const auto edits = handler.Edits();
                return static_cast<size_t>(std::count_if(edits.begin() + static_cast<std::ptrdiff_t>(mark), edits.end(),
                                                         [](const auto& edit) { return edit.kind == "perform"; }));
            };
            if (!frame.PumpUntil([&] { return performs() >= static_cast<size_t>(n[0]); }, kStepPatienceMs))
                failure = "the host received " + std::to_string(performs()) + " edits";
            else
            {
                frame.Pump(kSettleMs);
                const auto edits = handler.Edits();
                std::map<Vst::ParamID, int> open;
                std::set<Vst::ParamID> outside;
                for (size_t i = mark; i < edits.size(); ++i)
                {
                    int& depth = open[edits[i].id];
                    if (edits[i].kind == "begin")
                        ++depth;
                    else if (edits[i].kind == "end")
                        --depth;
                    else if (edits[i].kind == "perform" && depth <= 0)
                        outside.insert(edits[i].id);
                }
                for (const Vst::ParamID id : outside)
                {
                    const auto title = titles.find(id);
                    failure += (failure.empty() ? "edits outside a gesture: " : ", ") +
                               ("\"" + (title == titles.end() ? std::to_string(id) : title->second) + "\"");
                }
                seenText = " (" + std::to_string(performs()) + " edits)";
            }
        }
        else if (step.verb == "expect-edits-only")
        {
            std::set<Vst::ParamID> listed;
            std::istringstream list(step.word);
            for (std::string title; std::getline(list, title, ',');)
            {
                title = Trimmed(title);
                if (const auto id = IdOf(titles, title))
                    listed.insert(*id);
                else if (failure.empty())
                    failure = "no parameter is titled \"" + title + "\"";
            }
            if (failure.empty())
            {
                // Whatever the input set off has time to reach the host.
                frame.Pump(kSettleMs);
                std::set<Vst::ParamID> others;
                const auto edits = handler.Edits();
                for (size_t i = mark; i < edits.size(); ++i)
                    if (listed.count(edits[i].id) == 0)
                        others.insert(edits[i].id);
                for (const Vst::ParamID other : others)
                {
                    const auto title = titles.find(other);
                    failure += (failure.empty() ? "the host also received edits of " : ", ") +
                               ("\"" + (title == titles.end() ? std::to_string(other) : title->second) + "\"");
                }
            }
        }
        else if (step.verb == "expect-edit" || step.verb == "expect-gestures")
        {
            const auto id = IdOf(titles, step.word);
            if (!id)
                failure = "no parameter is titled \"" + step.word + "\"";
            else if (step.verb == "expect-edit")
            {
                const bool seen = frame.PumpUntil(
                    [&] {
                        const auto edits = handler.Edits();
                        for (size_t i = mark; i < edits.size(); ++i)
                            if (edits[i].id == *id && edits[i].kind == "perform")
                                return true;
                        return false;
                    },
                    kStepPatienceMs);
                if (!seen)
                    failure = "the host received no edit of it";
            }
            else
            {
                const int wanted = static_cast<int>(n[0]);
                bool malformed = false;
                int whole = 0;
                frame.PumpUntil(
                    [&] {
                        whole = Gestures(handler.Edits(), mark, *id, malformed);
                        return whole >= wanted || malformed;
                    },
                    kStepPatienceMs);
                if (malformed)
                    failure = "a gesture was begun twice or ended without a begin";
                else if (whole != wanted)
                    failure = "the host received " + std::to_string(whole) + " whole gestures";
            }
        }
        else if (step.verb == "expect-level-above")
        {
            if (n.size() > 1)
            {
                const auto from = inputTime + std::chrono::milliseconds(static_cast<int64_t>(n[1]));
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    from - std::chrono::steady_clock::now());
                if (left.count() > 0)
                    frame.Pump(static_cast<int>(left.count()));
            }
            audio.MarkPeak();
            if (!frame.PumpUntil([&] { return audio.PeakDb() > n[0]; }, kStepPatienceMs))
            {
                char text[64];
                std::snprintf(text, sizeof text, "the output's peak stayed at %.1f dBFS", audio.PeakDb());
                failure = text;
            }
        }
        else if (step.verb == "measure-level")
        {
            audio.MarkPeak();
            frame.Pump(static_cast<int>(n[0]));
            measured = audio.PeakDb();
            std::printf("measured: line %d: the output's peak is %.1f dBFS\n", step.line, *measured);
        }
        else if (step.verb == "expect-level-above-measured")
        {
            audio.MarkPeak();
            if (!measured)
                failure = "no level was measured before";
            else if (!frame.PumpUntil([&] { return audio.PeakDb() > *measured + n[0]; }, kStepPatienceMs))
            {
                char text[96];
                std::snprintf(text, sizeof text, "the output's peak stayed at %.1f dBFS, the measured one %.1f",
                              audio.PeakDb(), *measured);
                failure = text;
            }
        }
        else if (step.verb == "expect-level-below")
        {
            audio.WatchQuiet(n[0]);
            const auto blocks = static_cast<uint64_t>(std::ceil(n[1] / 1000.0 * Audio::kRate / Audio::kBlock));
            if (!frame.PumpUntil([&] { return audio.QuietBlocks() >= blocks; }, kStepPatienceMs))
                failure = "the output never stayed below it that long";
        }
        else if (step.verb == "expect-colour" || step.verb == "expect-no-colour")
        {
            const auto colour = ReadColour(step.word);
            const int tolerance = n.size() > 2 ? static_cast<int>(n[2]) : 24;
            const bool wanted = step.verb == "expect-colour";
            const int px = static_cast<int>(n[0] * editor.width);
            const int py = static_cast<int>(n[1] * editor.height);
            std::optional<juce::Colour> seen;
            if (!colour)
                failure = "a colour is written #RRGGBB";
            else if (!frame.PumpUntil(
                         [&] {
                             seen = PixelAt(display, editor, px, py);
                             return seen && Near(*seen, *colour, tolerance) == wanted;
                         },
                         kStepPatienceMs))
                failure = seen ? "the pixel there stayed " + seen->toDisplayString(false).toStdString()
                               : std::string("the place is outside the editor");
        }
        else if (step.verb == "expect-popup")
        {
            if (!frame.PumpUntil(
                    [&] {
                        const auto now = ShownWindows(display);
                        return std::any_of(now.begin(), now.end(),
                                           [&](::Window w) { return windowsAtMark.count(w) == 0; });
                    },
                    kStepPatienceMs))
                failure = "no new window shows";
            else
                frame.Pump(kMenuDeafMs);
        }
        else if (step.verb == "measure-popup" || step.verb == "expect-popup-scaled")
        {
            const bool measure = step.verb == "measure-popup";
            const auto kept = popupSizes.find(step.word);
            const double ratio = measure ? 1.0 : n[0];
            const double tolerance = n.size() > 1 ? n[1] : 0.08;
            std::optional<juce::Point<int>> seen;
            const auto scaled = [&](int size, int measured) {
                return std::fabs(size - ratio * measured) <= tolerance * ratio * measured;
            };
            if (!measure && kept == popupSizes.end())
                failure = "no popup was measured as \"" + step.word + "\"";
            else if (!frame.PumpUntil([&] { return (seen = LargestNewWindow(display, windowsAtMark)).has_value(); },
                                      kStepPatienceMs))
                failure = "no new window shows";
            else
            {
                frame.Pump(kMenuDeafMs);
                if (measure)
                    seen = LargestNewWindow(display, windowsAtMark);
                else
                    frame.PumpUntil(
                        [&] {
                            seen = LargestNewWindow(display, windowsAtMark);
                            return seen && scaled(seen->x, kept->second.x) && scaled(seen->y, kept->second.y);
                        },
                        kStepPatienceMs);
                if (!seen)
                    failure = "the new window went";
                else if (measure)
                    popupSizes[step.word] = *seen;
                else if (!scaled(seen->x, kept->second.x) || !scaled(seen->y, kept->second.y))
                {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "the new window is %d x %d, %.3f x %.3f times the measured %d x %d", seen->x, seen->y,
                                  seen->x / static_cast<double>(kept->second.x),
                                  seen->y / static_cast<double>(kept->second.y), kept->second.x, kept->second.y);
                    failure = text;
                }
                if (seen)
                {
                    char text[96];
                    std::snprintf(text, sizeof text, " (the new window is %d x %d)", seen->x, seen->y);
                    seenText = text;
                }
            }
        }
        else if (step.verb == "expect-popup-near")
        {
            int px = 0;
            int py = 0;
            input.Place(editor, n[0], n[1], px, py);
            int distance = -1;
            const bool near = frame.PumpUntil(
                [&] {
                    for (const ::Window w : ShownWindows(display))
                    {
                        if (windowsAtMark.count(w) != 0)
                            continue;
                        XWindowAttributes attributes {};
                        if (XGetWindowAttributes(display, w, &attributes) == 0)
                            continue;
                        int left = 0;
                        int top = 0;
                        ::Window unused = 0;
                        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &left, &top, &unused);
                        const int dx = std::max({left - px, 0, px - (left + attributes.width)});
                        const int dy = std::max({top - py, 0, py - (top + attributes.height)});
                        distance = static_cast<int>(std::lround(std::hypot(dx, dy)));
                        if (distance <= static_cast<int>(n[2]))
                            return true;
                    }
                    return false;
                },
                kStepPatienceMs);
            if (!near)
                failure = distance < 0 ? "no new window shows"
                                       : "the new window lies " + std::to_string(distance) + " pixels from the place";
            else
                frame.Pump(kMenuDeafMs);
        }
        else if (step.verb == "expect-enabled" || step.verb == "expect-disabled")
        {
            const bool wanted = step.verb == "expect-enabled";
            std::optional<bool> enabled;
            if (!frame.PumpUntil(
                    [&] {
                        enabled = EnabledOf(*view, step.word);
                        return enabled && *enabled == wanted;
                    },
                    kStepPatienceMs))
                failure = enabled ? std::string(*enabled ? "it takes input" : "it takes no input")
                                  : "the editor has no component \"" + step.word + "\" or no text interface";
        }
        else if (step.verb == "retry-until-enabled")
        {
            const auto now = std::chrono::steady_clock::now();
            const auto deadline =
                retryDeadlines.try_emplace(index, now + std::chrono::milliseconds(kStepPatienceMs)).first->second;
            std::optional<bool> enabled;
            frame.PumpUntil(
                [&] {
                    enabled = EnabledOf(*view, step.word);
                    return enabled && *enabled;
                },
                kSettleMs);
            if (!enabled)
                failure = "the editor has no component \"" + step.word + "\" or no text interface";
            else if (*enabled)
                retryDeadlines.erase(index);
            else if (now >= deadline)
                failure = "it still takes no input";
            else
            {
                std::printf("note: line %d: %s: it takes no input yet; the steps before are played again\n", step.line,
                            step.text.c_str());
                // The loop's increment brings the first of the steps played again.
                index -= static_cast<size_t>(step.numbers[0]) + 1;
                continue;
            }
        }
        else if (step.verb == "expect-text")
        {
            std::optional<std::string> shown;
            if (!frame.PumpUntil(
                    [&] {
                        shown = TextOf(*view, step.word);
                        return shown && Matches(*shown, step.rest == "\"\"" ? std::string() : step.rest);
                    },
                    kStepPatienceMs))
                failure = shown ? "it shows \"" + *shown + "\""
                                : "the editor has no component \"" + step.word + "\" or no text interface";
            else
                seenText = " (it shows \"" + *shown + "\")";
        }
        else if (step.verb == "expect-brightness-swings")
        {
            if (n[0] <= 1.0 || n[1] < 1.0)
                failure = "the ratio must be above 1 and the count at least 1";
            else
            {
                audio.MarkSwings(n[0]);
                const int wanted = static_cast<int>(n[1]);
                if (!frame.PumpUntil([&] { return audio.Swings() >= wanted; }, kStepPatienceMs))
                    failure = "the output's brightness swung " + std::to_string(audio.Swings()) + " times";
            }
        }
        else if (step.verb == "shot")
        {
            if (!Shoot(display, parent, editor, step.word))
                failure = "the picture could not be written";
        }
        else if (step.verb == "expect-window")
        {
            int width = 0;
            int height = 0;
            int left = 0;
            int top = 0;
            bool inHost = false;
            const int screen = DefaultScreen(display);
            const bool shown = frame.PumpUntil(
                [&] {
                    const auto now = testkit::Children(display, parent);
                    if (now.size() != 1)
                        return false;
                    width = now[0].width;
                    height = now[0].height;
                    ::Window unused = 0;
                    XTranslateCoordinates(display, now[0].window, DefaultRootWindow(display), 0, 0, &left, &top,
                                          &unused);
                    XWindowAttributes inParent {};
                    XWindowAttributes host {};
                    inHost = XGetWindowAttributes(display, now[0].window, &inParent) != 0 &&
                             XGetWindowAttributes(display, parent, &host) != 0 && inParent.x >= 0 && inParent.y >= 0 &&
                             inParent.x + width <= host.width && inParent.y + height <= host.height;
                    return width == static_cast<int>(n[0]) && height == static_cast<int>(n[1]) && left >= 0 &&
                           top >= 0 && left + width <= DisplayWidth(display, screen) &&
                           top + height <= DisplayHeight(display, screen) && inHost;
                },
                kStepPatienceMs);
            if (!shown)
                failure = "the editor's window is " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                          std::to_string(left) + ", " + std::to_string(top) + " on a screen of " +
                          std::to_string(DisplayWidth(display, screen)) + " x " +
                          std::to_string(DisplayHeight(display, screen)) +
                          (inHost ? "" : ", not inside its host window");
            else
                seenText = " (at " + std::to_string(left) + ", " + std::to_string(top) + ")";
        }
        else if (step.verb == "host-keeps-focus")
        {
            hostKeepsFocus = true;
            XSetInputFocus(display, parent, RevertToParent, CurrentTime);
            XSync(display, False);
            frame.Pump(kSettleMs);
        }
        else if (step.verb == "host-resize")
        {
            const bool resizable = view->canResize() == kResultTrue;
            ViewRect asked(0, 0, static_cast<int32>(n[0]), static_cast<int32>(n[1]));
            const bool constrained = view->checkSizeConstraint(&asked) == kResultTrue;
            if (constrained && frame.mFollowSize)
                frame.mFollowSize(asked.getWidth(), asked.getHeight());
            const bool taken = view->onSize(&asked) == kResultTrue;
            frame.Pump(kSettleMs);
            seenText = std::string(" (it ") + (resizable ? "can" : "cannot") + " resize, its constraint " +
                       (constrained
                            ? "gives " + std::to_string(asked.getWidth()) + " x " + std::to_string(asked.getHeight())
                            : std::string("is refused")) +
                       ", it " + (taken ? "takes" : "refuses") + " that size)";
        }
        else if (step.verb == "expect-sizes-on-screen")
        {
            const int screen = DefaultScreen(display);
            for (const ViewRect& size : frame.mSizes)
                if (failure.empty() && (size.getWidth() > DisplayWidth(display, screen) ||
                                        size.getHeight() > DisplayHeight(display, screen)))
                    failure = "the editor asked for " + std::to_string(size.getWidth()) + " x " +
                              std::to_string(size.getHeight()) + " on a screen of " +
                              std::to_string(DisplayWidth(display, screen)) + " x " +
                              std::to_string(DisplayHeight(display, screen));
            seenText = " (" + std::to_string(frame.mSizes.size()) + " sizes asked)";
        }
        else if (step.verb == "expect-size")
        {
            int width = 0;
            int height = 0;
            const bool sized = frame.PumpUntil(
                [&] {
                    width = frame.mSizes.empty() ? 0 : frame.mSizes.back().getWidth();
                    height = frame.mSizes.empty() ? 0 : frame.mSizes.back().getHeight();
                    return width == static_cast<int>(n[0]) && height == static_cast<int>(n[1]);
                },
                kStepPatienceMs);
            if (!sized)
                failure = "the editor last asked for " + std::to_string(width) + " x " + std::to_string(height);
        }
        else if (step.verb == "expect-like")
        {
            const juce::Image picture = juce::ImageFileFormat::loadFrom(
                juce::File(juce::String::fromUTF8(step.word.c_str())));
            const double allowed = n.empty() ? 0.002 : n[0];
            double share = 1.0;
            if (!picture.isValid())
                failure = "cannot read the picture " + step.word;
            else if (!frame.PumpUntil(
                         [&] {
                             const auto now = testkit::Children(display, parent);
                             share = now.size() == 1 ? DifferingShare(Grab(display, parent, now[0]), picture) : 1.0;
                             return share <= allowed;
                         },
                         kStepPatienceMs))
            {
                char text[96];
                std::snprintf(text, sizeof text, "%.4f of the shown pixels differ from the picture", share);
                failure = text;
            }
        }
        else if (step.verb == "expect-like-software")
        {
            const double allowed = n.size() > 4 ? n[4] : 0.2;
            double share = 1.0;
            if (!frame.PumpUntil(
                    [&] {
                        const auto now = testkit::Children(display, parent);
                        if (now.size() != 1)
                            return false;
                        const juce::Rectangle<int> box = juce::Rectangle<int>::leftTopRightBottom(
                            static_cast<int>(n[0] * now[0].width), static_cast<int>(n[1] * now[0].height),
                            static_cast<int>(n[2] * now[0].width), static_cast<int>(n[3] * now[0].height));
                        share = StrayingShareIn(Grab(display, parent, now[0]), SoftwarePicture(*view), box);
                        return share <= allowed;
                    },
                    kStepPatienceMs))
            {
                char text[128];
                std::snprintf(text, sizeof text, "the box strays from the software picture by %.3f", share);
                failure = text;
            }
            else
            {
                char text[64];
                std::snprintf(text, sizeof text, " (it strays by %.3f)", share);
                seenText = text;
            }
        }
        else if (step.verb == "expect-motion")
        {
            const double wanted = n.size() > 4 ? n[4] : 0.01;
            double share = 0.0;
            const auto boxPicture = [&]() -> juce::Image {
                const auto now = testkit::Children(display, parent);
                if (now.size() != 1)
                    return {};
                const juce::Rectangle<int> box = juce::Rectangle<int>::leftTopRightBottom(
                    static_cast<int>(n[0] * now[0].width), static_cast<int>(n[1] * now[0].height),
                    static_cast<int>(n[2] * now[0].width), static_cast<int>(n[3] * now[0].height));
                const juce::Image shown = Grab(display, parent, now[0]);
                if (!shown.isValid() || box.isEmpty() || !shown.getBounds().contains(box))
                    return {};
                return shown.getClippedImage(box).createCopy();
            };
            if (!frame.PumpUntil(
                    [&] {
                        const juce::Image before = boxPicture();
                        frame.Pump(200);
                        const juce::Image after = boxPicture();
                        share = before.isValid() && after.isValid() ? DifferingShare(after, before, 2) : 0.0;
                        return share > wanted;
                    },
                    kStepPatienceMs))
            {
                char text[96];
                std::snprintf(text, sizeof text, "the box stood still (%.4f of its pixels changed)", share);
                failure = text;
            }
        }
        else if (step.verb == "expect-opengl")
        {
            if (!frame.PumpUntil(OpenGLRendererRuns, kStepPatienceMs))
                failure = "the editor draws without OpenGL";
        }
        if (!failure.empty())
        {
            std::printf("FAILED: line %d: %s: %s\n", step.line, step.text.c_str(), failure.c_str());
            return false;
        }
        std::printf("ok: line %d: %s%s\n", step.line, step.text.c_str(), seenText.c_str());
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zorvek_live_check BUNDLE.vst3 JOURNEY\n"
                             "  plays the journey's steps (see the step list in the tool's source) on the editor\n");
        return 2;
    }
    const auto steps = ReadJourney(argv[2]);
    if (!steps)
        return 2;
    const std::filesystem::path bundle = std::filesystem::absolute(argv[1]);

    ::Display* display = hostkit::OpenDisplay(hostkit::kDisplayPatienceMs);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const testkit::XErrorCounter xErrors;
    int code = 1;
    {
        hostkit::WindowManager manager(display, kStepPatienceMs);
        if (!manager.Ready())
        {
            std::fprintf(stderr, "no window manager owns the display\n");
            XCloseDisplay(display);
            return 2;
        }
        const std::filesystem::path preferences = hostkit::PreferencesOf(bundle);
        // A journey's stored size, else 100 %.
        std::optional<double> guiSize = hostkit::HundredPercentGuiSize(bundle);
        for (const Step& step : *steps)
            if (step.verb == "stored-size")
                guiSize = step.word == "none" ? std::nullopt : hostkit::GuiSizeValue(bundle, step.word);
        for (const Step& step : *steps)
            if (step.verb == "user-banks")
                if (const std::string failure = WriteUserBanks(bundle, static_cast<int>(step.numbers[0]));
                    !failure.empty())
                {
                    std::fprintf(stderr, "%s\n", failure.c_str());
                    XCloseDisplay(display);
                    return 2;
                }
        LibraryHolder holder;
        for (const Step& step : *steps)
            if (step.verb == "library-locked")
                if (const std::string failure = holder.Hold(); !failure.empty())
                {
                    std::fprintf(stderr, "%s\n", failure.c_str());
                    XCloseDisplay(display);
                    return 2;
                }
        const hostkit::StoredPreferences stored(preferences, guiSize);
        hostkit::Plugin plugin;
        if (!stored.Written() || !plugin.Load(bundle))
        {
            std::fprintf(stderr, "%s\n", stored.Written() ? plugin.Error().c_str() : "cannot write the preferences");
            XCloseDisplay(display);
            return 2;
        }
        Vst::IComponent& component = *plugin.Component();
        Vst::IEditController& controller = *plugin.Controller();
        const auto titles = plugin.Titles();
        FUnknownPtr<Vst::IAudioProcessor> processor(&component);
        FUnknownPtr<Vst::IConnectionPoint> componentPoint(&component);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint(&controller);
        const bool connected = componentPoint && controllerPoint;
        if (connected)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        if (!processor)
        {
            std::fprintf(stderr, "the component has no audio processor\n");
            XCloseDisplay(display);
            return 2;
        }
        hostkit::Handler handler;
        Audio audio(component, *processor);
        handler.OnPerform([&audio](Vst::ParamID id, Vst::ParamValue value) {
            if (!audio.Parameter(id, value))
                std::fprintf(stderr, "note: the audio thread's parameter queue is full; an edit is dropped\n");
        });
        controller.setComponentHandler(&handler);
        const bool playing = audio.Start() && hostkit::WaitUntil([&] { return audio.Blocks() > 0; }, kStepPatienceMs);
        std::printf("%s: the audio thread plays under a 120 BPM transport\n", playing ? "ok" : "FAILED");

        hostkit::Frame frame;
        // Asked for, at the screen's top left: a large editor then has the display's height below it.
        const bool atTop = !steps->empty() && steps->front().verb == "window-at-top";
        std::string unmapped;
        const ::Window parent = hostkit::MapHostWindow(manager, "zorvek_live_check", kStepPatienceMs, atTop, unmapped);
        if (!unmapped.empty())
            std::fprintf(stderr, "%s\n", unmapped.c_str());
        frame.mFollowSize = [display, parent](int width, int height) {
            SizeHostWindow(display, parent, width, height);
        };
        IPlugView* view = unmapped.empty() && playing ? OpenEditor(controller, display, parent, frame) : nullptr;
        const bool shown = view != nullptr;
        std::printf("%s: the editor draws in a managed window\n", shown ? "ok" : "FAILED");
        // The component and then the controller take the preset's bytes, as a host restores a saved project.
        const auto loadState = [&](const std::string& name) -> std::string {
            const std::filesystem::path file = bundle / "Contents/preset/Zorvek/Factory/Factory" / name;
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty())
                return "no factory preset " + file.string();
            hostkit::BytesStream state(std::move(bytes));
            if (component.setState(&state) != kResultOk)
                return "the component refuses the state of " + name;
            state.Rewind();
            if (controller.setComponentState(&state) != kResultOk)
                return "the controller refuses the state of " + name;
            return {};
        };
        const bool passed = shown && Play(*steps, display, parent, frame, handler, audio, controller, view, titles,
                                          loadState, [&holder] { holder.Release(); });

        if (view != nullptr)
            CloseEditor(view, display, parent, frame);
        audio.Stop();
        Report(handler.Edits(), titles);
        std::printf("the audio thread processed %llu blocks\n", static_cast<unsigned long long>(audio.Blocks()));
        if (connected)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        plugin.Unload();
        XDestroyWindow(display, parent);
        XSync(display, False);
        if (testkit::XErrorCounter::Errors() != 0)
            std::printf("note: %d X errors\n", testkit::XErrorCounter::Errors().load());
        code = passed ? 0 : 1;
    }
    XCloseDisplay(display);
    std::printf("%s\n", code == 0 ? "the journey holds" : "the journey failed");
    return code;
}
