#pragma once

// The text display of a running tutorial ("tuto_text_display"): the step's text blocks one under the other,
// each in its style, and its images from "bitmap/tutorials/".

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/Tutorials/TutoTextStyles.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class TutoTextDisplay : public DeclarativeUI::SmartComponent, public ITutoTextView
{
public:
    static TutoTextDisplay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);
    explicit TutoTextDisplay(const std::string& name);
    ~TutoTextDisplay() override;

    void SetTexts(const std::vector<TutoTextBlock>& texts) override;
    void UpdateTexts() override;
    void LayoutChildren() override;

    TutoTextStyleTable mStyles;

private:
    std::vector<TutoTextBlock> mTexts;
    bool mUpdating = false;
};
} // namespace JuceVelmoraLib
