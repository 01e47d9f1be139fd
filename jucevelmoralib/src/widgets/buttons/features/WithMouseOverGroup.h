#pragma once

// Hover for a typed button and all its nested children taken together: while the pointer is over any of
// them the button shows its hover look.

#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"

#include <memory>

namespace JuceVelmoraLib
{
class AttributeTable;

class WithMouseOverGroup : public ButtonFeature
{
public:
    static constexpr const char* kType = "mousegroup";
    static void AddAttributes(AttributeTable&) {}

    class MouseOverListener : public MouseEnterGroup
    {
    public:
        explicit MouseOverListener(IButton& button);
        void MouseEnteredGroup(const juce::MouseEvent& e) override;
        void MouseExitedGroup(const juce::MouseEvent& e) override;

    private:
        void SetHover(bool over);
        IButton& mButton;
    };

    // Replaces the listener.
    void ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                               BasicShared& context) override;

    std::unique_ptr<MouseOverListener> mListener;
};
} // namespace JuceVelmoraLib
