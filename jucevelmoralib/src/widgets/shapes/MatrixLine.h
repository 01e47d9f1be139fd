#pragma once

// A switch matrix: each line is a row of up to 24 on/off cells whose states are the bits of one parameter's
// integer value, and the highlight around the lines draws the grid and lights the hovered row and column.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId,
               int mask, int columns, bool mouseToParent);
    // Throws CException for a column count outside 2..24 or an image that is not found.
    static MatrixLine* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                              DeclarativeUI::SShared& context);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    bool IsHovered() const override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The cell under an x, or -1 outside the cells.
    int ColumnAt(float x) const;

    int mValue = 0;
    int mMask = 0;
    int mColumns = 24;
    float mSpacing = 0.0f;
    int mCellSize = 0;
    int mHalfCell = 0;
    bool mMouseToParent = true;

private:
    int CurrentValue();
    // The on or off image scaled into the cell starting at x, cut at the right edge.
    void DrawCell(juce::Graphics& g, int x, bool on);
};

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    MatrixHighlight(const std::string& name, int columns, juce::Colour lineColour, juce::Colour highlightColour);
    // Throws CException for fewer than 2 columns.
    static MatrixHighlight* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    int mColumns = 0;
    int mRows = 0;
    int mHighlightedColumn = 0;
    int mColumnUnderMouse = 0;
    int mHighlightedRowTop = 0;
    int mRowTopUnderMouse = 0;
    bool mHovered = false;
    float mColumnSpacing = 0.0f;
    int mRowHeight = 0;
    int mHalfRowHeight = 0;
    int mFirstColumnX = 0;
    std::vector<int> mColumnCentres;
    std::vector<int> mRowTops;
    int mReferenceHeight = 0;
    juce::Colour mLineColour;
    juce::Colour mHighlightColour;
};
} // namespace JuceVelmoraLib
