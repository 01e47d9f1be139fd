// A user's own preset loaded from the editor's browser through the toolkit's hosting, with real X input on the
// editor's window, and the host's programs after it.
#include "platform/KnownFolders.h"
#include "testkit/SignalAnalysis.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/OctaveBands.h"
#include "tools/vst3host/tests/ParameterValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace juce
{
// The toolkit's Linux message loop step, defined by juce_events without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kRate = 44100.0;
const std::filesystem::path kFactory = std::filesystem::path(ZORVEK3_BUNDLE) / "Contents" / "preset" / "Zorvek" /
                                       "Factory" / "Factory";

// The message loop served for a while, or until the condition holds; whether it held.
bool Serve(const std::function<bool()>& until, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (until && until())
            return true;
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return until && until();
}

using vst3hosttest::Values;

// The parameters two presets set apart (the editor's own, which neither sets, are left out).
std::vector<size_t> Apart(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<size_t> apart;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f)
            apart.push_back(i);
    return apart;
}

// How many of those parameters differ between the two value lists.
size_t Differences(const std::vector<float>& a, const std::vector<float>& b, const std::vector<size_t>& apart)
{
    size_t count = 0;
    for (const size_t i : apart)
        count += i < a.size() && i < b.size() && std::fabs(a[i] - b[i]) > 1e-5f ? 1 : 0;
    return count;
}

using vst3hosttest::BandDistance;
using vst3hosttest::OctaveBands;

// The factory preset "Acid Scream" saved as the user's own "Night Bass" in the bank "My Bank" of the user's data
// folder: its archive names the new preset and bank and clears its factory flag.
std::string WriteUserPreset()
{
    std::ifstream in(kFactory / "Acid Scream", std::ios::binary);
    std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string identity = " 11 Acid Scream 7 Factory 87 7 Velmora 7 Unknown 0 0 0 0 1 ";
    const size_t at = archive.find(identity);
    if (at == std::string::npos)
        return "Acid Scream does not hold its identity as expected";
    archive.replace(at, identity.size(), " 10 Night Bass 7 My Bank 87 7 Velmora 7 Unknown 0 0 0 0 0 ");
    const std::filesystem::path folder = std::filesystem::path(platform::VendorDataFolder()) / "Presets" / "Zorvek" /
                                         "User" / "My Bank";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "Night Bass", std::ios::binary | std::ios::trunc);
    out << archive;
    return error || !out.flush() ? "cannot write " + (folder / "Night Bass").string() : std::string();
}

// The user's preset written once per process, before its first instance: an instance's library lists the data
// folder's presets as its process first read them, so a test after another in one process finds it listed too.
const std::string& UserPresetWritten()
{
    static const std::string error = WriteUserPreset();
    return error;
}

// The editor in a window of its own at the screen's top left, real clicks at places given as fractions of its
// size, and its pixels as the screen shows them.
class EditorWindow
{
public:
    explicit EditorWindow(juce::AudioPluginInstance& plugin) : mDisplay(XOpenDisplay(nullptr))
    {
        mEditor.reset(plugin.createEditor());
        if (mEditor == nullptr)
            return;
        mEditor->setTopLeftPosition(0, 0);
        mEditor->addToDesktop(0);
        mEditor->setVisible(true);
    }
    ~EditorWindow()
    {
        mEditor.reset();
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    bool Open() const { return mDisplay != nullptr && mEditor != nullptr; }
    juce::Rectangle<int> Bounds() const { return mEditor->getScreenBounds(); }

    // Whether the editor drew something other than its first colour within a while.
    bool AwaitDrawn()
    {
        return Serve(
            [this] {
                const auto bounds = Bounds();
                XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), bounds.getX(), bounds.getY(),
                                          static_cast<unsigned>(bounds.getWidth()),
                                          static_cast<unsigned>(bounds.getHeight()), AllPlanes, ZPixmap);
                if (image == nullptr)
                    return false;
                const unsigned long first = XGetPixel(image, 0, 0);
                bool drawn = false;
                for (int y = 0; y < bounds.getHeight() && !drawn; y += 7)
                    for (int x = 0; x < bounds.getWidth() && !drawn; x += 7)
                        drawn = XGetPixel(image, x, y) != first;
                XDestroyImage(image);
                return drawn;
            },
            30000);
    }

    void Click(double x, double y)
    {
        const auto bounds = Bounds();
        XTestFakeMotionEvent(mDisplay, -1, bounds.getX() + static_cast<int>(x * bounds.getWidth()),
                             bounds.getY() + static_cast<int>(y * bounds.getHeight()), 0);
        XSync(mDisplay, False);
        Serve(nullptr, 100);
        XTestFakeButtonEvent(mDisplay, 1, True, 0);
        XSync(mDisplay, False);
        Serve(nullptr, 60);
        XTestFakeButtonEvent(mDisplay, 1, False, 0);
        XSync(mDisplay, False);
        Serve(nullptr, 300);
    }

    // The colour of the editor's pixel at a place; black when the screen cannot be read.
    juce::Colour Pixel(double x, double y)
    {
        const auto bounds = Bounds();
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay),
                                  bounds.getX() + static_cast<int>(x * bounds.getWidth()),
                                  bounds.getY() + static_cast<int>(y * bounds.getHeight()), 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return juce::Colours::black;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                            static_cast<juce::uint8>((pixel >> 8) & 0xff), static_cast<juce::uint8>(pixel & 0xff));
    }
    // Whether the pixel at a place comes near the colour (each channel within 24) within a while.
    bool AwaitColour(double x, double y, juce::Colour colour, int ms = 30000)
    {
        const auto near = [&] {
            const juce::Colour shown = Pixel(x, y);
            return std::abs(shown.getRed() - colour.getRed()) <= 24 &&
                   std::abs(shown.getGreen() - colour.getGreen()) <= 24 &&
                   std::abs(shown.getBlue() - colour.getBlue()) <= 24;
        };
        return Serve(near, ms);
    }

    // A picture of the screen where the editor lies, for a failure's look.
    void Shot(const std::string& path)
    {
        const auto bounds = Bounds();
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), bounds.getX(), bounds.getY(),
                                  static_cast<unsigned>(bounds.getWidth()), static_cast<unsigned>(bounds.getHeight()),
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return;
        juce::Image picture(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.setPixelAt(x, y,
                                   juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                                                static_cast<juce::uint8>((pixel >> 8) & 0xff),
                                                static_cast<juce::uint8>(pixel & 0xff)));
            }
        XDestroyImage(image);
        juce::File file(path);
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(picture, stream);
    }

private:
    ::Display* mDisplay;
    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
};

std::unique_ptr<vst3host::HeadlessHost> LoadPlugin()
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, 512, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// Plays the line a moment with the message thread serving between the blocks, then serves it until the values
// the presets set apart are the wanted ones, or half a second when none are wanted.
juce::AudioBuffer<float> Play(vst3host::HeadlessHost& host, std::vector<vst3host::MidiEvent> midi = {},
                              const std::vector<float>* wanted = nullptr, const std::vector<size_t>* apart = nullptr)
{
    vst3host::RenderSettings settings;
    settings.seconds = 1.5;
    settings.notes = vst3host::DemoBassLine(1);
    settings.midi = std::move(midi);
    auto audio = host.Render(settings);
    if (wanted != nullptr)
        Serve([&] { return Differences(*wanted, Values(host), *apart) == 0; }, 30000);
    else
        Serve(nullptr, 500);
    return audio;
}
} // namespace

// The host plays Acid Line (its program 0), then the user loads a preset of their own from the browser; the
// host's program 0, chosen from its program list and, after the user's preset once more, sent as MIDI, loads
// Acid Line again: the controller shows it, the host reads program 0 and the line sounds as Acid Line. Before, the
// host's program 0 left the user's preset playing and shown, as the host's program parameter still read 0.
TEST(HostedBrowserProgram, ProgramZeroLoadsAcidLineOverAUserPresetFromTheBrowser)
{
    ASSERT_EQ(UserPresetWritten(), "");
    const auto bands = [](const juce::AudioBuffer<float>& audio) { return OctaveBands(audio, kRate, 0.1, 1.5); };
    // Acid Line and Acid Scream (whose values the user's preset holds) as the host reads and hears them.
    std::vector<float> acidLine;
    std::vector<float> userPreset;
    std::array<double, 8> acidLineBands {};
    std::array<double, 8> userPresetBands {};
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        host->Plugin().setCurrentProgram(1);
        Play(*host);
        userPreset = Values(*host);
        userPresetBands = bands(Play(*host));
        host->Plugin().setCurrentProgram(0);
        Play(*host);
        acidLine = Values(*host);
        acidLineBands = bands(Play(*host));
    }
    const std::vector<size_t> apart = Apart(acidLine, userPreset);
    ASSERT_GT(apart.size(), 5u);

    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->Plugin();
    plugin.setCurrentProgram(0);
    Play(*host, {}, &acidLine, &apart);
    ASSERT_EQ(Differences(acidLine, Values(*host), apart), 0u) << "the host's program 0 over the start-up sound";

    EditorWindow window(plugin);
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(window.AwaitDrawn());
    // The first start's invitation to the tutorial, answered "No"; then the browser's list of the user's bank
    // and its one row, the user's preset.
    const auto failed = [&](const char* what) {
        window.Shot((std::filesystem::temp_directory_path() / "HostedBrowserProgram.png").string());
        return what;
    };
    const juce::Colour orange(0xF0, 0xA0, 0x40);
    if (window.AwaitColour(0.612, 0.582, orange, 10000))
        window.Click(0.529, 0.582);
    window.Click(0.925, 0.0289);
    ASSERT_TRUE(window.AwaitColour(0.925, 0.0579, juce::Colour(0x4A, 0x4F, 0x57))) << failed("the browser opens");
    window.Click(0.133, 0.220);
    ASSERT_TRUE(window.AwaitColour(0.07, 0.220, orange)) << failed("the user's bank is chosen");
    const auto loadUserPreset = [&] {
        window.Click(0.2942, 0.2487);
        Play(*host, {}, &userPreset, &apart);
        return Differences(userPreset, Values(*host), apart) == 0;
    };
    ASSERT_TRUE(loadUserPreset()) << failed("the user's preset from the browser");

    for (const bool midi : {false, true})
    {
        const char* way = midi ? "MIDI program 0" : "the host's program 0";
        if (midi)
            ASSERT_TRUE(loadUserPreset()) << failed("the user's preset from the browser, again");
        else
            plugin.setCurrentProgram(0);
        Play(*host,
             midi ? std::vector<vst3host::MidiEvent> {{0, juce::MidiMessage::programChange(1, 0)}}
                  : std::vector<vst3host::MidiEvent> {},
             &acidLine, &apart);
        EXPECT_EQ(Differences(acidLine, Values(*host), apart), 0u) << way;
        EXPECT_EQ(plugin.getCurrentProgram(), 0) << way;
        const auto after = bands(Play(*host));
        EXPECT_LT(BandDistance(after, acidLineBands), BandDistance(after, userPresetBands)) << way;
    }
}

// The host plays Acid Line (its program 0), then the user loads the factory preset Acid Scream (program 1) from the
// browser's list of the factory bank: the host's program 0 loads Acid Line again, as it would after the host's own
// program 1. Before, the audio side still took program 0 for what played and loaded nothing.
TEST(HostedBrowserProgram, ProgramZeroLoadsAcidLineOverAFactoryPresetFromTheBrowser)
{
    // The same data folder as the test above, whichever of the two runs first.
    ASSERT_EQ(UserPresetWritten(), "");
    const auto bands = [](const juce::AudioBuffer<float>& audio) { return OctaveBands(audio, kRate, 0.1, 1.5); };
    std::vector<float> acidLine;
    std::vector<float> acidScream;
    std::array<double, 8> acidLineBands {};
    std::array<double, 8> acidScreamBands {};
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        host->Plugin().setCurrentProgram(1);
        Play(*host);
        acidScream = Values(*host);
        acidScreamBands = bands(Play(*host));
        host->Plugin().setCurrentProgram(0);
        Play(*host);
        acidLine = Values(*host);
        acidLineBands = bands(Play(*host));
    }
    const std::vector<size_t> apart = Apart(acidLine, acidScream);
    ASSERT_GT(apart.size(), 5u);

    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->Plugin();
    plugin.setCurrentProgram(0);
    Play(*host, {}, &acidLine, &apart);
    ASSERT_EQ(Differences(acidLine, Values(*host), apart), 0u) << "the host's program 0";

    EditorWindow window(plugin);
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(window.AwaitDrawn());
    const auto failed = [&](const char* what) {
        window.Shot((std::filesystem::temp_directory_path() / "HostedBrowserFactoryProgram.png").string());
        return what;
    };
    const juce::Colour orange(0xF0, 0xA0, 0x40);
    if (window.AwaitColour(0.612, 0.582, orange, 10000))
        window.Click(0.529, 0.582);
    window.Click(0.925, 0.0289);
    ASSERT_TRUE(window.AwaitColour(0.925, 0.0579, juce::Colour(0x4A, 0x4F, 0x57))) << failed("the browser opens");
    // The factory bank's list: its liked presets first, then Acid Scream.
    window.Click(0.2942, 0.3832);
    Play(*host, {}, &acidScream, &apart);
    ASSERT_EQ(Differences(acidScream, Values(*host), apart), 0u) << failed("Acid Scream from the browser");
    ASSERT_EQ(plugin.getCurrentProgram(), 1);

    plugin.setCurrentProgram(0);
    Play(*host, {}, &acidLine, &apart);
    EXPECT_EQ(Differences(acidLine, Values(*host), apart), 0u);
    EXPECT_EQ(plugin.getCurrentProgram(), 0);
    const auto after = bands(Play(*host));
    EXPECT_LT(BandDistance(after, acidLineBands), BandDistance(after, acidScreamBands));
}
