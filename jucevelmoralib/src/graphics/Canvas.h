#pragma once

// The drawing surface of the OpenGL-rendered widgets. A widget writes its picture once against ICanvas, in a
// y-up projection of its own size; OpenGLCanvas draws it with the fixed-function helpers while the widget's
// scale context renders with OpenGL, GraphicsCanvas with juce::Graphics when the widget has no scale context.
// Shader strips carry their uniforms as a setter over IUniformSink, so tests and the software back end read
// the same uniform table the shader receives.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct ScaleContext;

namespace DeclarativeUI
{
class SmartComponent;
}

// True while an attached OpenGL context renders the component's tree, so that its picture goes through
// OpenGLCanvas; a component without one (a scale context of its own or not) paints with GraphicsCanvas.
bool RendersWithOpenGL(const DeclarativeUI::SmartComponent& component);

class IUniformSink
{
public:
    virtual ~IUniformSink() = default;
    virtual void SetInt(const char* name, int value) = 0;
    virtual void SetFloat(const char* name, float value) = 0;
    virtual void SetVec4(const char* name, float x, float y, float z, float w) = 0;
    // The colour's channels over 255.
    void SetColour(const char* name, juce::Colour colour);
};

// Keeps the last value set under each name.
class RecordingUniformSink : public IUniformSink
{
public:
    enum class Kind
    {
        Int,
        Float,
        Vec4
    };
    struct Value
    {
        Kind mKind = Kind::Float;
        std::array<float, 4> mValues {};
    };

    void SetInt(const char* name, int value) override;
    void SetFloat(const char* name, float value) override;
    void SetVec4(const char* name, float x, float y, float z, float w) override;

    bool Has(const std::string& name) const { return mValues.count(name) != 0; }
    std::optional<Kind> KindOf(const std::string& name) const;
    // The value when one of that kind was set, else the fallback.
    int IntOr(const std::string& name, int fallback) const;
    float FloatOr(const std::string& name, float fallback) const;
    juce::Colour ColourOr(const std::string& name, juce::Colour fallback) const;

    std::map<std::string, Value> mValues;
};

// A polyline (x, y pairs, y up) drawn by a shader theme over the whole projection height.
struct ShaderStrip
{
    std::string mTheme;
    const float* mVertices = nullptr;
    int mVertexCount = 0;
    // How far a batch reaches past its last vertex, in pixels (the glow).
    float mOverlap = 0.0f;
    std::function<void(IUniformSink&)> mUniforms;
};

class ICanvas
{
public:
    virtual ~ICanvas() = default;
    // Later drawing maps x 0..width and y 0..height (y up) onto the widget.
    virtual void SetProjection(float width, float height) = 0;
    virtual void FillRectangle(juce::Rectangle<float> rectangle, juce::Colour colour) = 0;
    // A triangle strip of x, y pairs in one colour.
    virtual void FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour) = 0;
    // A quad of four corners in order, each with its colour, blended across.
    virtual void FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                                  const std::array<juce::Colour, 4>& colours) = 0;
    // Runs draw with drawing limited to the inside of the polygon (x, y pairs, even-odd).
    virtual void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw) = 0;
    // The same inside separate triangles (three x, y pairs each, even-odd).
    virtual void DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw) = 0;
    virtual void FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour) = 0;
    // The band between two radii over the angles (radians from the x axis towards y), each rim in its colour.
    virtual void DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour, float secondRadius,
                             juce::Colour secondColour, float startAngle, float endAngle, int steps) = 0;
    virtual void DrawShaderStrip(const ShaderStrip& strip) = 0;
};

// Draws onto a juce::Graphics: the y axis flipped, polygons as even-odd clips, strips as filled paths and a
// shader strip as the picture the strip shaders draw (the uniforms read back through a recording sink).
class GraphicsCanvas : public ICanvas
{
public:
    // A projection maps onto the target, as the OpenGL viewport maps it onto the widget.
    GraphicsCanvas(juce::Graphics& g, juce::Rectangle<float> target);
    // Without a target a projection unit is one pixel from the origin.
    explicit GraphicsCanvas(juce::Graphics& g);
    ~GraphicsCanvas() override;
    GraphicsCanvas(const GraphicsCanvas&) = delete;
    GraphicsCanvas& operator=(const GraphicsCanvas&) = delete;

    void SetProjection(float width, float height) override;
    void FillRectangle(juce::Rectangle<float> rectangle, juce::Colour colour) override;
    void FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour) override;
    void FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                          const std::array<juce::Colour, 4>& colours) override;
    void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw) override;
    void DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw) override;
    void FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour) override;
    void DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour, float secondRadius,
                     juce::Colour secondColour, float startAngle, float endAngle, int steps) override;
    void DrawShaderStrip(const ShaderStrip& strip) override;

    // The picture of a curve strip from its uniforms: the fill under the line (to the middle when bipolar),
    // the glow, the line and the feedback bands.
    static void PaintCurveStrip(juce::Graphics& g, const float* vertices, int vertexCount, float height,
                                const RecordingUniformSink& uniforms);

private:
    juce::Graphics& mGraphics;
    std::optional<juce::Rectangle<float>> mTarget;
    float mHeight = 0.0f;
    bool mProjected = false;
};

// Draws with the fixed-function helpers in the current OpenGL context; shader strips use the scale
// context's programs ("common/Default" is selected again afterwards). Render thread only.
class OpenGLCanvas : public ICanvas
{
public:
    explicit OpenGLCanvas(ScaleContext& context);

    void SetProjection(float width, float height) override;
    void FillRectangle(juce::Rectangle<float> rectangle, juce::Colour colour) override;
    void FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour) override;
    void FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                          const std::array<juce::Colour, 4>& colours) override;
    void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw) override;
    void DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw) override;
    void FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour) override;
    void DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour, float secondRadius,
                     juce::Colour secondColour, float startAngle, float endAngle, int steps) override;
    void DrawShaderStrip(const ShaderStrip& strip) override;

private:
    ScaleContext& mContext;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};
} // namespace JuceVelmoraLib
