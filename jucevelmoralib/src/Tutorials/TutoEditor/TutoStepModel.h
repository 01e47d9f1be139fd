#pragma once
// The tutorial editor's model of one "screen" element of a tutorial file: read from its element (older forms
// upgraded), edited in memory, and written back into the same element before the file is saved.

#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib::TutoEditor
{
using XmlNode = rapidxml::xml_node<char>;
using XmlDocument = rapidxml::xml_document<char>;

// Signal values of a step: number to name and back.
inline constexpr int kSignalSwitchOn = 1;
inline constexpr int kSignalSwitchOff = 2;
std::optional<int> SignalValueFromName(std::string_view name);
std::string_view SignalValueName(int value);

// One text of a step.
struct Substep
{
    std::string text;
    int style = kTutoStyleHeader;
};

class StepController
{
public:
    // Reads the element. Throws std::invalid_argument or std::out_of_range when a zone number cannot be read.
    StepController(int id, XmlNode* element, TutoZoneSelection* zoneOverlay);
    // A new step with a new "screen" element made in the document, not yet inserted anywhere.
    StepController(int id, XmlDocument& document, TutoZoneSelection* zoneOverlay);

    void SetPreset(const std::string& preset, XmlDocument& document);
    // Writes components, listeners, signals, texts and zones into the element.
    void WriteComponentsAndListeners(XmlDocument& document);
    // The step's title, also as the element's first "title" attribute when it has one.
    void SetTitle(const std::string& title, XmlDocument& document);

    int id = 0;
    std::vector<std::string> components;
    std::vector<std::string> listeners;
    std::map<std::string, int> signals;
    XmlNode* element = nullptr;
    std::vector<Substep> substeps;
    // The GUI may delete the overlay while the editor is open.
    juce::Component::SafePointer<TutoZoneSelection> zoneOverlay;
    std::vector<TutoZone> zones;
    std::string title;
    std::string preset;

private:
    float Scale() const;
};

// Reads a zone number as the file holds it: leading blanks and a sign allowed, the rest ignored.
int ReadZoneNumber(std::string_view text);
} // namespace JuceVelmoraLib::TutoEditor
