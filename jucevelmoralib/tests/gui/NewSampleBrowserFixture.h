/*
 * Drives a real browser from generated markup with synthetic clicks, keys and slot calls, and
 * reads back what it did. The constructor fills the builder's context first; Build then turns the
 * markup from Element into widgets and, on success, attaches recorders to the signals. Browser and
 * the accessors that go through it dereference what they find, so they need a successful Build.
 * Path texts live in the fake parameters, which the builder reaches by name through mIds and the
 * tests reach by identifier.
 */
#pragma once

// A new sample browser built from the description over a sample tree in a temporary folder: a samples manager
// whose root is that folder, the two bank lists and the sample list each in a zoomable container, the three
// buttons, the message popup, path parameters whose notified writes come back to the browser, and records of
// the browser's signals.

#include "jucevelmoralib/tests/SamplesManagerFakes.h"
#include "jucevelmoralib/src/Samples/NewSampleBrowser.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "MessagePopupFixture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testfixtures
{
class BrowserGui
{
public:
    // The constructor registers these under the names the markup uses. They must differ, because
    // AddParameter keys the parameter map by them and a repeated one would take over the earlier
    // entry.
    static constexpr std::int32_t kPath1 = 10;
    static constexpr std::int32_t kPath2 = 12;
    static constexpr std::int32_t kCue = 20;
    static constexpr std::int32_t kCurrent = 30;

    BrowserGui() : mSamples(mTree.Path().string()), mGui(800, 600)
    {
        auto& context = mGui.mBuilder.GetContext();
        context.mParamControllerGenerator = &mParameters;
        // An unregistered name gives the all-ones value and leaves mIds unchanged, while "Path 1"
        // gives 10. The lambda holds this, so the fixture must not be moved or copied while the
        // context is in use.
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = mIds.find(name);
            return found == mIds.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
        context.mSamplesManager = &mSamples;
        AddParameter("Path 1", kPath1).dataSize = 300;
        AddParameter("Path 2", kPath2).dataSize = 300;
        AddParameter("Cue", kCue).dataSize = 300;
        AddParameter("Current", kCurrent).items = {"1", "2"};
    }

    // Returns the stored parameter itself, so callers can go on to set its size or items. Adding
    // an identifier again renames the parameter, but the old name still resolves to it.
    testkit::gui::FakeParameter& AddParameter(const std::string& name, std::int32_t id)
    {
        mIds[name] = id;
        testkit::gui::FakeParameter& parameter = mParameters.mParameters[id];
        parameter.name = name;
        return parameter;
    }
    testkit::gui::FakeParameter& Parameter(std::int32_t id) { return mParameters.mParameters[id]; }

    // An empty file below the sample root.
    std::filesystem::path File(const std::string& relative) const { return mTree.Write(relative, ""); }
    std::string Root() const { return mTree.Path().string(); }

    static std::string Params(bool cue = true, bool current = false)
    {
        std::string text = R"(<multiple_params param="Path 1" title="sample-path-1"/>)";
        if (cue)
            text += R"(<multiple_params param="Cue" title="cue-sample-path"/>)";
        if (current)
            text += R"(<multiple_params param="Path 2" title="sample-path-2"/>)"
                    R"(<multiple_params param="Current" title="current-sample"/>)";
        return text;
    }

    // The titles must agree: each zoomable container names its list in attached_comp, and the
    // tests find the browser as "B". The attributes need no leading space, since the text before
    // them ends with one. A different sampleList swaps the tag but keeps the title B_SampleList.
    static std::string Element(const std::string& attributes = {}, const std::string& params = Params(),
                               const std::string& sampleList = "newsamplelist",
                               const std::string& listAttributes = R"(use-cue-item="1")")
    {
        return R"(<newsamplebrowser title="B" x="0" y="0" w="600" h="400" default-bank="Bass" default-sample="Init" )"
               R"(default-user-bank="Default" )" +
               attributes + ">" + params +
               R"(<zoomablecomponent title="ZF" x="0" y="0" w="200" h="300" attached_comp="B_FactoryBankList">)"
               R"(<newsamplebanklist title="B_FactoryBankList" x="0" y="0" w="200" h="300"/></zoomablecomponent>)"
               R"(<zoomablecomponent title="ZU" x="0" y="0" w="200" h="300" attached_comp="B_UserBankList">)"
               R"(<newsamplebanklist title="B_UserBankList" x="0" y="0" w="200" h="300"/></zoomablecomponent>)"
               R"(<zoomablecomponent title="ZS" x="200" y="0" w="300" h="300" attached_comp="B_SampleList"><)" +
               sampleList + R"( title="B_SampleList" x="0" y="0" w="300" h="300" )" + listAttributes + "/>" +
               "</zoomablecomponent>"
               R"(<smartcomponent title="B_Close" x="500" y="0" w="20" h="20"/>)"
               R"(<smartcomponent title="B_ImportFolder" x="520" y="0" w="20" h="20"/>)"
               R"(<smartcomponent title="B_ImportSample" x="540" y="0" w="20" h="20"/>)"
               "</newsamplebrowser>";
    }

    bool Build(const std::string& element = Element())
    {
        const bool built = mGui.Build("<gui><components>" + MessagePopupElement() + element + "</components></gui>");
        // Recording waits for success because Record dereferences the browser, which a failed
        // build need not have made.
        if (built)
            Record();
        return built;
    }
    std::string Error() const { return mGui.mBuilder.GetLastError(); }

    // Also null when a widget of that title exists but is not a T.
    template <class T = JuceVelmoraLib::DeclarativeUI::SmartComponent>
    T* Find(const std::string& title)
    {
        return dynamic_cast<T*>(mGui.mRoot.FindChild(title, true));
    }
    JuceVelmoraLib::NewSampleBrowser& Browser() { return *Find<JuceVelmoraLib::NewSampleBrowser>("B"); }
    JuceVelmoraLib::NewSampleList& Samples() { return *Browser().GetSampleList(); }
    JuceVelmoraLib::NewSampleBankList& Banks() { return *Browser().GetFactoryBankList(); }
    JuceVelmoraLib::MessagePopup& Popup() { return *Find<JuceVelmoraLib::MessagePopup>("MessagePopup"); }
    // A hidden popup reads as empty, so text left over from an earlier message is not mistaken for
    // a new one.
    std::string PopupMessage() { return Popup().isVisible() ? Popup().mMessageElement->GetText() : std::string(); }

    // The texts of the list's rows, file names as shown.
    static std::vector<std::string> Rows(const JuceVelmoraLib::NewSampleBrowserList& list)
    {
        std::vector<std::string> rows;
        // Only the last path component is kept: "Bass/Kick.wav" becomes "Kick.wav", and a plain
        // name stays as it is.
        for (std::int64_t i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(std::filesystem::path(list.GetItem(i)->GetRowText()).filename().string());
        return rows;
    }

    // Sets a path parameter's text and tells the browser, as the plug-in's binding does.
    void SetPath(std::int32_t id, const std::string& path)
    {
        // The text goes in first, because the browser is told just the identifier and has to read
        // the value itself.
        Parameter(id).data = path;
        Browser().UpdateViewFromModel(id);
    }
    // Converting through c_str() ends the text at the first zero character, whatever the buffer
    // holds after it.
    std::string Path(std::int32_t id) { return Parameter(id).data.c_str(); }

    void Click(JuceVelmoraLib::NewSampleBrowserList& list, std::int64_t row)
    {
        list.onSmartComponentClicked(list.GetItem(row),
                                     JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    }
    void DoubleClick(JuceVelmoraLib::NewSampleList& list, std::int64_t row)
    {
        list.onMouseDoubleClick(list.GetItem(row),
                                JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    }
    bool Key(int code) { return Browser().keyPressed(juce::KeyPress(code)); }
    // Signature must be the slot's own type, as the callable is fetched by it. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    template <class Signature, class... Args>
    void Call(const char* name, Args... args)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(Browser().GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<Signature>())(args...);
    }

    // Signals are grouped by signature, since each signal object is fetched by its type. A signal
    // the browser does not offer is skipped without a failure. Entries read "RemovedSample
    // <text>", "SampleDoubleClicked" or "SwitchedToFactoryBankList 1". The captured names are
    // string literals, so the pointers stay valid.
    void Record()
    {
        using namespace JuceVelmoraLib::DeclarativeUI;
        SignalSlotEntry entry;
        for (const char* name : {"FileNameChanged", "SamplePathChanged", "RemovedSample", "RemovedFolder"})
            if (Browser().GetSignal(name, entry))
                GetSignalObject<void(const std::string&)>(entry)->connect(
                    [this, name](const std::string& text) { mEmitted.push_back(std::string(name) + " " + text); });
        for (const char* name : {"OpenFolderNavigator", "OpenFileNavigator", "SampleDoubleClicked"})
            if (Browser().GetSignal(name, entry))
                GetSignalObject<void()>(entry)->connect([this, name] { mEmitted.push_back(name); });
        if (Browser().GetSignal("SwitchedToFactoryBankList", entry))
            GetSignalObject<void(std::int32_t)>(entry)->connect([this](std::int32_t value) {
                mEmitted.push_back("SwitchedToFactoryBankList " + std::to_string(value));
            });
    }

    // First member, so the folder exists before the samples manager takes its path and is
    // destroyed after the manager and the widgets.
    testkit::TempDir mTree;
    RootOnlySamples mSamples;
    // Declared before the GUI: the widgets are destroyed first.
    testkit::gui::NotifyingParameterControllerGenerator mParameters;
    std::map<std::string, std::int32_t> mIds;
    testkit::gui::GuiFromXml mGui;
    std::vector<std::string> mEmitted;
};
} // namespace testfixtures
