// The dispersion panel: the parameter list it accepts, bars that write the selected parameter, the refresh
// that writes nothing back, reset, and export and import through text that round-trips, with bad lines
// skipped and a failing write leaving the old file whole.
#include "jucevelmoralib/src/widgets/panels/DispersionPanel.h"

#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

using JuceVelmoraLib::DispersionPanel;

namespace
{
// Turns stored parameter bytes back into floats. It copies rather than casts, so the string's
// alignment does not matter, and the division drops a trailing partial float: 16 bytes give four
// values, 8 give two.
std::vector<float> FloatsOf(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Builds one panel around fake parameters. `runner` is declared before `gui`, so it is constructed
// first and outlives the widgets. A refused description only leaves `built` false, so tests check
// that before they use `panel`.
struct Panel
{
    // Three dispersion parameters (ids 11..13) and optionally four LED parameters (21..24).
    explicit Panel(int parameters, int voices = 4)
    {
        gui.AddParameter("Sel", 10).items = {"Cutoff", "Pitch", "Pan"};
        std::string list = R"(<multiple_params param="Sel" title="Dispersion_ParameterSelection"/>)";
        // Starts at 1 because the selector already counts as one parameter: 4 gives D1 to D3, 8
        // adds L1 to L4, and 5 adds L1 alone.
        for (int i = 1; i < parameters; ++i)
        {
            const std::string name = i <= 3 ? "D" + std::to_string(i) : "L" + std::to_string(i - 3);
            auto& parameter = gui.AddParameter(name, i <= 3 ? 10 + i : 20 + i - 3);
            if (i <= 3)
            {
                // Sixteen bytes hold four floats, one for each of the default four voices.
                parameter.dataSize = 16;
                parameter.data.assign(16, '\0');
            }
            list += R"(<multiple_params param=")" + name + R"(" title=")" + name + R"("/>)";
        }
        built = gui.Build(R"(<dispersion_panel title="p" x="0" y="0" w="700" h="200" nb-voices=")" +
                          std::to_string(voices) + R"(">)" + list + "</dispersion_panel>");
        panel = gui.Find<DispersionPanel>("p");
    }
    testkit::gui::ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui {800, 300};
    bool built = false;
    DispersionPanel* panel = nullptr;
};
} // namespace

TEST(DispersionPanel, AcceptsTheDispersionParametersWithOrWithoutLeds)
{
    Panel plain(4);
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_TRUE(plain.panel->mLeds.empty());
    EXPECT_EQ(plain.panel->mSelector->TextElement().GetFontSize(), 30.0f);
    for (const auto& slider : plain.panel->mSliders)
        EXPECT_EQ(slider->TextElement().GetFontSize(), 25.0f) << slider->GetNameUtf8();
    Panel leds(8);
    ASSERT_TRUE(leds.built) << leds.gui.Error();
    EXPECT_EQ(leds.panel->mLeds.size(), 4u);
    // The selector, three dispersion parameters and a single LED: an incomplete LED set has to
    // fail the build.
    Panel five(5);
    EXPECT_FALSE(five.built);
    EXPECT_NE(five.gui.Error().find("must define as many parameter"), std::string::npos) << five.gui.Error();
}

TEST(DispersionPanel, BarsWriteTheSelectedParameterAndRefreshesWriteNothing)
{
    Panel p(4);
    ASSERT_TRUE(p.built) << p.gui.Error();
    DispersionPanel& panel = *p.panel;
    // The selector has not been moved, so the write lands in D1 (id 11). The whole array is
    // stored, with the other bars at zero.
    panel.mSliders[2]->SetValue(0.5f);
    EXPECT_EQ(FloatsOf(p.gui.Parameter(11).data), (std::vector<float> {0.0f, 0.0f, 0.5f, 0.0f}));

    float values[2] = {0.25f, -0.75f};
    // Two floats for four bars, so the refresh has no value for bars 2 and 3.
    p.gui.Parameter(12).data.assign(reinterpret_cast<const char*>(values), 8);
    // With three items, 0.5 falls on the middle one, D2. Setting the fake's value directly does
    // not tell the panel, hence the explicit update for id 10 below.
    p.gui.Parameter(10).value = 0.5f;
    p.gui.mParameters.mJournal.clear();
    panel.UpdateViewFromModel(10);
    EXPECT_TRUE(p.gui.mParameters.mJournal.empty()) << "a refresh writes nothing back";
    EXPECT_FLOAT_EQ(panel.mSliders[0]->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(panel.mSliders[1]->GetValue(), -0.75f);
    EXPECT_FLOAT_EQ(panel.mSliders[2]->GetValue(), 0.5f) << "fewer floats than voices update only the first bars";
    EXPECT_EQ(panel.mSliders[1]->GetText(), "-0.750000");

    p.gui.mParameters.mJournal.clear();
    // Each bar stores the full array, so D2 also grows from two floats back to four.
    for (auto& slider : panel.mSliders)
        slider->SetValue(0.0f);
    EXPECT_EQ(p.gui.mParameters.mJournal.size(), 4u) << "reset writes the array once per bar";
    EXPECT_EQ(FloatsOf(p.gui.Parameter(12).data), (std::vector<float> {0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(DispersionPanel, ExportAndImportRoundTripAndSkipBadLines)
{
    Panel p(4);
    ASSERT_TRUE(p.built) << p.gui.Error();
    DispersionPanel& panel = *p.panel;
    // These values survive six printed decimals: "0.100000" parses back to the same float as 0.1f,
    // so the exact comparison after the import holds.
    const float one[4] = {0.1f, -0.25f, 0.0f, 0.5f};
    p.gui.Parameter(11).data.assign(reinterpret_cast<const char*>(one), 16);
    const std::string text = panel.ExportText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "D1 : 0.100000, -0.250000, 0.000000, 0.500000");

    testkit::TempDir dir;
    const std::string path = (dir.Path() / "dispersion.txt").string();
    // This only raises the file request; the path arrives when the runner answers it.
    panel.ExportValues();
    ASSERT_EQ(p.runner.mFileRequests.size(), 1u);
    EXPECT_EQ(p.runner.mFileRequests[0].mRequest.mTitle, "Export");
    p.runner.AnswerFiles({juce::File(path)});
    // Zeroed so that the values compared after the import can only have come from the file.
    p.gui.Parameter(11).data.assign(16, '\0');
    panel.ImportValues();
    p.runner.AnswerFiles({juce::File(path)});
    EXPECT_EQ(FloatsOf(p.gui.Parameter(11).data), (std::vector<float> {0.1f, -0.25f, 0.0f, 0.5f}));

    testkit::LogCapture log("gui debug\n");
    const std::string before = p.gui.Parameter(12).data;
    // Among the cases are five values for four voices, 1e99, which is beyond the range of a float,
    // and a name with no values. The first line starts with a valid 0.1, so writing values as they
    // are parsed would already change D2.
    const std::string bad = "D2 : 0.1, abc\nD2 : 0.1, 0.2, 0.3, 0.4, 0.5\nD2 : nan\nD2 : 1e99\nD2\n" +
                            std::string("D2 : ") + std::string(70000, '1') + "\nNobody : 0.5\nD3 : 0.75, 1,2\n";
    EXPECT_EQ(panel.ImportText(bad), 0);
    EXPECT_EQ(p.gui.Parameter(12).data, before) << "every bad line leaves its parameter";
    EXPECT_EQ(log.Containing("skipped").size(), 7u);
    // The result counts the parameters written. A line with fewer values than voices is accepted
    // and shortens the stored array to 8 bytes.
    EXPECT_EQ(panel.ImportText("D3 : -0.5, 0.25\n"), 1);
    EXPECT_EQ(FloatsOf(p.gui.Parameter(13).data), (std::vector<float> {-0.5f, 0.25f}));
}

TEST(DispersionPanel, AFailingExportLeavesTheOldFileWhole)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "old.txt").string();
    {
        // The temporary stream closes at the end of this statement, so the contents are on file
        // before the export replaces them.
        std::ofstream(path) << "old contents\n";
    }
    ASSERT_TRUE(DispersionPanel::WriteExport(path, "new contents\n"));
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "new contents");

    // A write that fails half-way (the file size limit) leaves the old file byte-identical.
    {
        // The limit ends with this block, so the next failure can only come from the absent
        // folder.
        testkit::ScopedFileSizeLimit limit(64);
        EXPECT_FALSE(DispersionPanel::WriteExport(path, std::string(4096, 'x')));
    }
    const std::string missing = (dir.Path() / "no-folder" / "x.txt").string();
    EXPECT_FALSE(DispersionPanel::WriteExport(missing, "other\n"));
    // Read in binary and in full, so a lost newline or leftover bytes would show, which the single
    // `getline` above cannot detect.
    std::ifstream again(path, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "new contents\n");
}
