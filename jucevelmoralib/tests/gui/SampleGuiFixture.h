#pragma once

// A GUI with sample memories for the sample tests: path parameters ("Path 1" ... with ids 1 ...), a selected-slot
// parameter (id 50), the message popup, a listener that records what the memory tells it, and the memory's
// "HasSampleInSlot" emissions.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/tests/SoundFileFixtures.h"
#include "MessagePopupFixture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <string>
#include <utility>
#include <vector>

namespace testfixtures
{
class RecordingSampleListener : public JuceVelmoraLib::MultiSampleMemory::Listener
{
public:
    RecordingSampleListener(std::int64_t slot, JuceVelmoraLib::MultiSampleMemory* memory) : Listener(slot, memory)
    {
        if (memory != nullptr)
            memory->AddListener(this, slot);
    }
    void SampleChanged(std::int64_t slot) override { mChanged.push_back(slot); }
    void MemoryDeleted() override { ++mDeleted; }

    std::vector<std::int64_t> mChanged;
    int mDeleted = 0;
};

class SampleGui : public testkit::gui::WidgetFromXml
{
public:
    static constexpr std::int32_t kSelectedSlotId = 50;

    explicit SampleGui(int slots = 2) : WidgetFromXml(600, 400)
    {
        for (int i = 1; i <= slots; ++i)
            AddParameter("Path " + std::to_string(i), i).dataSize = 1024;
        // Four items: slots 0 to 3, one past the largest memory of the tests.
        AddParameter("Selected", kSelectedSlotId).items = {"1", "2", "3", "4"};
    }

    // The memory element with the path parameters given as "multiple_params" titles.
    static std::string MemoryElement(const std::string& tag, const std::string& attributes,
                                     const std::vector<std::pair<std::string, std::string>>& params)
    {
        std::string text = "<" + tag + " title=\"Memory\" memory-index=\"0\" " + attributes + ">";
        for (const auto& [param, title] : params)
            text += "<multiple_params param=\"" + param + "\" title=\"" + title + "\"/>";
        return text + "</" + tag + ">";
    }
    static std::string MultiMemory(const std::string& attributes = {}, int slots = 2)
    {
        std::vector<std::pair<std::string, std::string>> params;
        for (int i = 1; i <= slots; ++i)
            params.emplace_back("Path " + std::to_string(i), "sample-path-" + std::to_string(i));
        return MemoryElement("multi_sample_memory", attributes, params);
    }

    bool BuildWith(const std::string& shared, const std::string& components = {})
    {
        return Build(MessagePopupElement() + components, "<sharedcomponents>" + shared + "</sharedcomponents>");
    }

    // Selects the slot through the selected-slot parameter and tells the memory.
    void SelectSlot(int slot)
    {
        Parameter(kSelectedSlotId).value = static_cast<float>(slot) / 3.0f;
        Memory()->UpdateViewFromModel(kSelectedSlotId);
    }

    JuceVelmoraLib::MultiSampleMemory* Memory(std::int32_t index = 0)
    {
        return mGui.mBuilder.GetContext().FindSampleMemory(index);
    }
    JuceVelmoraLib::MessagePopup& Popup() { return *Find<JuceVelmoraLib::MessagePopup>("MessagePopup"); }
    std::string PopupMessage() { return Popup().isVisible() ? Popup().mMessageElement->GetText() : std::string(); }

    // Sets the path parameter's text and tells the memory, as the plug-in's binding does.
    void SetPath(std::int32_t id, const std::string& path, JuceVelmoraLib::MultiSampleMemory* memory = nullptr)
    {
        Parameter(id).data = path;
        (memory != nullptr ? memory : Memory())->UpdateViewFromModel(id);
    }

    // Records "HasSampleInSlot" of the memory as (slot, has sample).
    void RecordSlotSignal(JuceVelmoraLib::MultiSampleMemory& memory)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        if (memory.GetSignal("HasSampleInSlot", entry))
            if (auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int, int)>(entry))
                signal->connect([this](int slot, int has) { mSlotSignals.emplace_back(slot, has); });
    }

    std::string Wav(const std::string& name, int channels, std::int64_t frames, int rate = 44100)
    {
        return WriteSoundFile(mFiles.Path() / name, channels, frames, rate).string();
    }

    testkit::TempDir mFiles;
    std::vector<std::pair<int, int>> mSlotSignals;
};
} // namespace testfixtures
