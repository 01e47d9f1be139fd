#pragma once

// The base of the effect screens: a fixed list of parameter roles, a curve area inside the padding, a picture
// drawn in layers (background, the body clipped to the curve polygon, foreground) and two parameters edited by
// axis-locked drags. A screen computes its geometry (curve polygon, outline strip, its own bars or taps) in
// ComputeCurve, apart from any drawing, and draws it on a canvas: with OpenGL while a scale context renders
// the GUI, with juce::Graphics when there is none. Coordinates have y up from the bottom edge.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;
struct BasicShared;

namespace DeclarativeUI
{
struct ParametersAttributes;
class SShared;
} // namespace DeclarativeUI

namespace KxCommon
{
using Points = std::vector<juce::Point<float>>;

// 0 at or below 0, 255 at or above 1, else amount x 255 rounded to nearest with halves to even.
juce::uint8 AlphaOf(float amount);
// A non-negative, finite pixel count below the largest sensible size, as an unsigned count; 0 otherwise.
std::size_t PixelCount(float value);
// True when every value is finite.
bool AllFinite(const std::vector<float>& values);

class IFXScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    using Node = rapidxml::xml_node<char>;

    IFXScreen(const std::string& name, const std::vector<std::string>& roles,
              const DeclarativeUI::ParametersAttributes& parameters);
    ~IFXScreen() override;

    // "padding-x-ratio", "padding-y-ratio" and "alpha-color" (node, else its predefined style).
    virtual void ReadAttributes(const Node* node, DeclarativeUI::SShared& context);
    // Padding from the ratios; screens with fixed ratios replace it.
    virtual void SetPadding(float width, float height);
    // Rebuilds the geometry from the shown values and the size.
    virtual void ComputeCurve() = 0;
    // The body, drawn clipped to the curve polygon.
    virtual void DrawCurve(ICanvas& canvas) = 0;
    virtual void DrawBackground(ICanvas& canvas);
    // The outline strip in the foreground colour.
    virtual void DrawOutline(ICanvas& canvas);
    virtual void DrawForeground(ICanvas& canvas);
    // The role indexes the two drag directions edit; -1 for none.
    virtual int GetHorizontalDragParamIndex();
    virtual int GetVerticalDragParamIndex();
    // How far right the curve polygon and the body are drawn; the flanger and chorus move their fill.
    virtual float GetBodyShift() const { return 0.0f; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    // Once the whole GUI exists the screen shows its parameters' current values.
    void InitAfterAllGUILoaded(BasicShared& context) override;

    // The picture on a canvas: a dirty curve is rebuilt, then the projection and the layers.
    void Render(ICanvas& canvas);
    // ComputeCurve when the curve is dirty.
    void UpdateCurve();

    // The mouse handlers' bodies, in whole pixels (y down, as the toolkit reports it).
    void BeginDrag(int x, int y);
    void DragTo(int x, int y);
    void EndDrag();

    const std::vector<float>& GetCurvePolygon() const { return mCurvePolygon; }
    // Every coordinate the screen draws from (polygon, outline and its own shapes).
    virtual std::vector<float> GetGeometry() const;
    float GetPaddingX() const { return mPaddingX; }
    float GetPaddingY() const { return mPaddingY; }
    bool IsCurveDirty() const { return mCurveDirty; }
    juce::Colour GetAlphaColour() const { return mAlphaColour; }
    juce::Colour GetForegroundColour() const;
    juce::Colour GetBackgroundColour() const;
    // The alpha colour when set, else the foreground colour.
    juce::Colour GetCurveColour() const;
    const std::vector<std::int32_t>& GetParamIds() const { return mParamIds; }
    // The screen's role names, in the order of its parameter ids.
    const std::vector<std::string>& GetRoles() const { return mRoles; }

protected:
    std::int32_t RoleId(int role) const;
    // The normalised value of a bound id; a value that is not finite reads as 0.
    float ValueOf(std::int32_t paramId);
    // The role of a bound id, -1 when the id binds none.
    int RoleOf(std::int32_t paramId) const;
    void MarkCurveDirty() { mCurveDirty = true; }
    // Repaints through OpenGL, or in software without a context.
    void RepaintScreen();

    // The curve points as the polygon (with the closing points) and the outline strip of that width.
    void SetCurve(const Points& points, const Points& closing, float lineWidth);
    void ClearGeometry();
    float Width() const { return static_cast<float>(getWidth()); }
    float Height() const { return static_cast<float>(getHeight()); }
    float ScaleFactor() const;

    // A one-pixel horizontal line through the middle of the curve area, across the component.
    void DrawCentreLine(ICanvas& canvas);
    // Rows at the bottom, middle and top of the curve area with alphas amount, 0, amount in the curve colour,
    // across the component, moved right by dx.
    void DrawMirroredGradient(ICanvas& canvas, float amount, float dx = 0.0f);

    std::vector<float> mCurvePolygon;
    std::vector<float> mOutlineVertices;
    float mPaddingX = 0.0f;
    float mPaddingY = 0.0f;
    float mPaddingXRatio = 0.0f;
    float mPaddingYRatio = 0.0f;
    float mCurveAreaWidth = 0.0f;
    float mCurveAreaHeight = 0.0f;
    juce::Point<int> mDragAnchor;
    bool mHorizontalLock = false;
    bool mVerticalLock = false;
    juce::Colour mAlphaColour {SmartComponent::kUnsetColour};
    bool mCurveDirty = false;

    // The vertices moved right by dx, in a scratch buffer reused between draws.
    const std::vector<float>& Shifted(const std::vector<float>& vertices, float dx);

private:
    void EndGestures();

    std::vector<std::string> mRoles;
    std::vector<float> mShifted;

    // Parameters edited since the press, each inside one gesture until the release.
    std::set<std::int32_t> mEditing;
};
} // namespace KxCommon
} // namespace JuceVelmoraLib
