#pragma once

// The grain ("grainshapescreen") and trance-gate ("trancegateshapescreen") shape screens: one envelope
// shape across the width, chosen by "env-type" through the shape order and bent by "env-param", drawn as a
// thick line over a fill that fades to the baseline; a vertical drag changes "env-param-cont". The picture
// goes through the canvas, so without an OpenGL context it paints in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;

namespace DeclarativeUI
{
class SShared;
}

class ShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role
    {
        kEnvType = 0,
        kEnvParam,
        kEnvParamCont,
        kRoleCount
    };

    ShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                std::vector<int> shapeOrder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // A drag step to an integer height (the drag handler's body).
    void DragTo(int y);
    void DrawBody(ICanvas& canvas);
    void ComputeCurve();

    // The shape's level at t (0..1) for pixel column i.
    virtual float Level(int shape, float t, int column) const = 0;

    int GetShape() const { return mShape; }
    float GetP() const { return mP; }
    float GetMargin() const { return mMargin; }
    float GetCurveHeight() const { return mCurveHeight; }
    const std::vector<juce::Point<float>>& GetPoints() const { return mPoints; }

protected:
    // Margin and curve height for the shape and height.
    virtual void LayOutVertically() = 0;
    // Fill opacity at the curve's top, over 255.
    virtual int TopFillAlpha() const = 0;
    // The shape orders and the "shape-order" attribute, limited to 1..most items; a bad list throws with the
    // screen's location.
    static std::vector<int> ReadShapeOrder(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                           std::vector<int> fallback, std::size_t most, const std::string& error,
                                           const char* location, int line);
    std::int32_t RoleId(int role) const;

    float mP = 0.0f;
    int mShape = 0;
    std::vector<int> mShapeOrder;
    float mMargin = 0.0f;
    float mCurveHeight = 0.0f;
    float mXMargin = 0.0f;
    float mWidth = 0.0f;
    std::vector<float> mLineStrip;
    std::vector<float> mFillPolygon;
    std::vector<juce::Point<float>> mPoints;
    bool mCurveDirty = false;
    juce::Point<int> mLastMouse;
};

class GrainShapeScreen : public ShapeScreen
{
public:
    static GrainShapeScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                    DeclarativeUI::SShared& context);
    using ShapeScreen::ShapeScreen;
    float Level(int shape, float t, int column) const override;

protected:
    void LayOutVertically() override;
    int TopFillAlpha() const override { return 76; }
};

class TranceGateShapeScreen : public ShapeScreen
{
public:
    static TranceGateShapeScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                         DeclarativeUI::SShared& context);
    using ShapeScreen::ShapeScreen;
    float Level(int shape, float t, int column) const override;

protected:
    void LayOutVertically() override;
    int TopFillAlpha() const override { return 50; }
};
} // namespace JuceVelmoraLib
