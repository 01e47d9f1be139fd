#pragma once

// Steps the discrete parameter of a momentary button by a fixed number of values per click, wrapping around
// or stopping at the ends, never landing on a skipped value.

#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
class AttributeTable;

class WithParamIncrement : public ButtonFeature
{
public:
    static constexpr const char* kType = "increment";
    // "increment" and "wrap", reaching the feature inside the button.
    static void AddAttributes(AttributeTable& table);

    void ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                               BasicShared& context) override;
    std::optional<float> FeatureValueForState(bool on) const override;
    std::optional<bool> FeatureStateFromParam(std::int32_t paramId) override;

    // The index a click reaches from the current one, among n values.
    int NextIndex(int current, int n) const;

    int mIncrement = 1;
    bool mWrap = true;
    // One entry per value, 0 for a skipped one; empty: every value allowed.
    std::vector<std::uint8_t> mAllowed;
};
} // namespace JuceVelmoraLib
