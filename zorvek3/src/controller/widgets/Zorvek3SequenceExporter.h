#pragma once

// The sequence exporter: a label from which the current step sequence is dragged into the host as a Standard
// MIDI File. A press asks the engine for the sequence through a switch; the answer that arrives while the
// button is held is converted, written whole into the "ExportMidi" folder and dragged out as that file.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zorvek3
{
class Zorvek3SequenceExporter : public JuceVelmoraLib::DeclarativeUI::SmartComponent,
                                public JuceVelmoraLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    // Hands complete files to the toolkit's external drag (the files as URL texts, moving allowed).
    using DragStarter = std::function<void(const juce::StringArray& files, bool canMove)>;

    static Zorvek3SequenceExporter* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                           JuceVelmoraLib::DeclarativeUI::SShared& context);
    Zorvek3SequenceExporter(const std::string& name,
                            JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);
    ~Zorvek3SequenceExporter() override;

    // The Standard MIDI File of the records (8 bytes each: time, status, data 1, data 2, reserved): format 1,
    // one track, 960 ticks per quarter note. Records the file cannot hold are left out; dropped counts them.
    static std::string MakeMidiFile(const void* data, std::size_t length, int* dropped = nullptr);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    using JuceVelmoraLib::DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The folder the file goes to: "tmp/ExportMidi" beside the resources folder, or under the ProgramData
    // stand-in when that "tmp" cannot be written.
    static std::string DefaultExportFolder();
    // The same for a resources folder and a ProgramData stand-in, asking canWrite whether a folder can be written.
    static std::string DefaultExportFolder(const std::string& resourcesFolder, const std::string& programData,
                                           const std::function<bool(const std::string&)>& canWrite);
    void SetExportFolder(const std::string& folder) { mExportFolder = folder; }
    void SetDragStarter(DragStarter starter) { mDragStarter = std::move(starter); }

    bool IsArmed() const { return mArmed; }

    static constexpr const char* kFileName = "Zorvek3SequenceExport.mid";

private:
    void Export();
    // A fresh, empty export folder of mode 0700; a symbolic link there is removed, never followed.
    bool PrepareFolder(const std::string& folder);

    bool mArmed = false;
    juce::Colour mNormalTextColour {0xFF000000u};
    juce::Colour mHoverTextColour {0xFF000000u};
    std::string mExportFolder;
    DragStarter mDragStarter;
};
} // namespace Zorvek3
