#pragma once

// Reads a feature's attributes from the slider's element, else from its predefined style, with the builder's
// constants.

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
// The position of the first multiple-parameter title equal to the title, -1 when there is none.
int FindParamTitle(const std::vector<std::string>& titles, std::string_view title);

class FeatureReader
{
public:
    FeatureReader(const ISlider::Node* node, DeclarativeUI::SShared& shared);

    const XMLUtils::Attribute* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    float Number(std::string_view name, float absent) const;
    int Integer(std::string_view name, int absent) const;
    bool Bool(std::string_view name, bool absent) const;
    juce::Colour Colour(std::string_view name, juce::Colour absent) const;
    std::string Text(std::string_view name, const std::string& absent) const;
    // Whether the element or its style carries an attribute of exactly that name.
    bool HasExact(std::string_view name) const;

    const ISlider::Node* mNode;
    const ISlider::Node* mStyle;
    DeclarativeUI::SShared& mShared;
    std::string mElement;
};
} // namespace JuceVelmoraLib
