#pragma once

// The slider factory: a slider element becomes the slider of its view key and its "type" feature set.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace JuceVelmoraLib
{
class IMidiConfigManager;

// The seven view keys other than "slider" and "softbar".
bool IsSliderViewName(std::string_view name);
// Whether the element name makes a slider ("slider", "softbar" and the seven others).
bool IsSliderElementName(std::string_view name);

// The new slider; throws CException for unknown keys and bad attributes (a standard exception from the
// creation becomes a CException with its text).
std::unique_ptr<ISlider> CreateSlider(const rapidxml::xml_node<char>* node, const std::string& name,
                                      juce::Component* parent, DeclarativeUI::SShared& shared,
                                      IMidiConfigManager* midiConfig = nullptr);

// Builds the merged attribute table of every view joined with every feature set afresh, each from the slider
// of its view that sliderOfView answers for the view key; answers how many were built. Sliders build their
// table once; this measures that cost.
std::size_t BuildEverySliderAttributeTable(const std::function<const ISlider&(std::string_view viewKey)>& sliderOfView);
} // namespace JuceVelmoraLib
