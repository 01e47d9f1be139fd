#pragma once
// Reading and writing "midiconfig" elements of the MIDI configuration files.
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Midi/MidiAssignmentConfig.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// Appends one configuration for every "midiconfig" child of node. An "assignment" with a fault is logged and
// skipped; a boolean text that is neither "0", "1", "false" nor "true" throws CException. resolver turns a
// parameter name into its id (-1 when unknown) and may be empty.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& configs, const xml_tools::Node* node,
                                   const std::function<int32_t(const std::string&)>& resolver);

// Appends one "midiconfig" element under parent: every CC slot with a parameter or, with writeEditable, only the
// editable slots (CC, then NRPN, then RPN).
void WriteMidiConfigToXml(xml_tools::Document& document, xml_tools::Node* parent, const MidiAssignmentConfig& config,
                          bool writeEditable);
void WriteMidiAssignmentToXml(xml_tools::Document& document, xml_tools::Node* parent, int32_t number, int32_t paramId,
                              float min, float max, int32_t channel, bool editable, bool writeEditable, bool isRpn,
                              bool isNRPN, bool relative);

// "%f" of the value without the locale: six decimals.
std::string FormatMidiBound(float value);
} // namespace JuceVelmoraLib
