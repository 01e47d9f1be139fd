/*
 * Draws canvas shapes with fixed-function OpenGL, directly or through OpenGLHelpers, and strips
 * with a shader program chosen by theme name. The drawing calls need a current GL context.
 * SetProjection has to come before DrawShaderStrip, which hands the stored size to the helper. If
 * a strip's program is missing or has an error, the same strip is drawn as a plain thick line.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace JuceVelmoraLib
{
using namespace juce::gl;

namespace
{
// Uniforms of a linked program, looked up by name at each call.
class ProgramUniformSink : public IUniformSink
{
public:
    // glUniform calls act on the program in use, so this one must be bound while the sink is
    // written to.
    explicit ProgramUniformSink(juce::OpenGLShaderProgram& program) : mProgram(program) {}
    void SetInt(const char* name, int value) override { glUniform1i(Location(name), value); }
    void SetFloat(const char* name, float value) override { glUniform1f(Location(name), value); }
    void SetVec4(const char* name, float x, float y, float z, float w) override
    {
        glUniform4f(Location(name), x, y, z, w);
    }

private:
    // Gives -1 for a name the program does not have or has optimised away; glUniform ignores that
    // location, so setting such a uniform has no effect.
    GLint Location(const char* name) const { return glGetUniformLocation(mProgram.getProgramID(), name); }
    juce::OpenGLShaderProgram& mProgram;
};

void Colour(juce::Colour colour)
{
    OpenGLHelpers::SetColour(colour.getARGB());
}
} // namespace

OpenGLCanvas::OpenGLCanvas(ScaleContext& context) : mContext(context) {}

void OpenGLCanvas::SetProjection(float width, float height)
{
    mWidth = width;
    mHeight = height;
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without the reset each call would add to the last
    // projection. The origin is at the bottom left, with y going up.
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), 0.0, static_cast<double>(height), -10.0, 10.0);
    // Leaves the modelview matrix selected, so later transforms do not alter the projection.
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLCanvas::FillRectangle(juce::Rectangle<float> rectangle, juce::Colour colour)
{
    OpenGLHelpers::FillRectangle(rectangle, colour.getARGB());
}

void OpenGLCanvas::FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour)
{
    // Six floats are three points, the least that makes a triangle. An odd value at the end is
    // ignored: seven floats still give three vertices.
    if (vertices.size() < 6)
        return;
    Colour(colour);
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
        glVertex2f(vertices[i], vertices[i + 1]);
    glEnd();
}

void OpenGLCanvas::FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                                    const std::array<juce::Colour, 4>& colours)
{
    glBegin(GL_QUADS);
    for (size_t i = 0; i < corners.size(); ++i)
    {
        // Set before each vertex, so that GL blends the four colours across the quad. The corners
        // must follow its outline in order.
        Colour(colours[i]);
        glVertex2f(corners[i].x, corners[i].y);
    }
    glEnd();
}

void OpenGLCanvas::DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw)
{
    if (polygon.size() < 6)
        return;
    OpenGLHelpers::DrawInsidePolygon(polygon, draw);
}

void OpenGLCanvas::DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw)
{
    // With fewer than three points the draw callback is not called at all.
    if (triangles.size() < 6)
        return;
    // The helper counts points, not floats: 12 floats are 6 points, or two separate triangles,
    // each point 2 * sizeof(float) bytes after the last.
    OpenGLHelpers::StencilFill(triangles.data(), static_cast<int>(triangles.size() / 2), 2 * sizeof(float), draw,
                               GL_TRIANGLES);
}

void OpenGLCanvas::FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour)
{
    OpenGLHelpers::FillEllipse(centre, radiusX, radiusY, colour.getARGB());
}

void OpenGLCanvas::DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour,
                               float secondRadius, juce::Colour secondColour, float startAngle, float endAngle,
                               int steps)
{
    OpenGLHelpers::DrawArcBand(steps, centre, firstRadius, firstColour.getARGB(), secondRadius, secondColour.getARGB(),
                               startAngle, endAngle);
}

void OpenGLCanvas::DrawShaderStrip(const ShaderStrip& strip)
{
    if (strip.mVertices == nullptr || strip.mVertexCount < 1)
        return;
    mContext.SetShaderTheme(strip.mTheme);
    const auto found = mContext.mShaders.find(strip.mTheme);
    // A program that is absent, null or carries an error sends the strip to the fallback below.
    if (found != mContext.mShaders.end() && found->second != nullptr && found->second->getLastError().isEmpty())
    {
        OpenGLHelpers::DrawImageStripSegments(
            strip.mVertices, strip.mVertexCount, strip.mOverlap, {mWidth, mHeight},
            [&strip](juce::OpenGLShaderProgram& program) {
                ProgramUniformSink sink(program);
                if (strip.mUniforms)
                    strip.mUniforms(sink);
            },
            *found->second);
        // Both paths go back to the default theme, so later drawing does not run under the strip's
        // one.
        mContext.SetShaderTheme("common/Default");
        return;
    }
    // Without a working program the strip is at least drawn as its line.
    mContext.SetShaderTheme("common/Default");
    // The strip's uniform callback runs here too, but into a recorder, so that its thickness and
    // colour can be read back without a program.
    RecordingUniformSink uniforms;
    if (strip.mUniforms)
        strip.mUniforms(uniforms);
    OpenGLHelpers::Polyline line;
    for (int i = 0; i < strip.mVertexCount; ++i)
        line.emplace_back(strip.mVertices[2 * i], strip.mVertices[2 * i + 1]);
    std::vector<float> vertices;
    // A thickness under 1 is raised to 1, so 0.4 draws as 1; a strip that sets none also gets 1,
    // and one without a colour is white.
    OpenGLHelpers::BuildThickLineVertices(line, vertices, std::max(uniforms.FloatOr("thickness", 1.0f), 1.0f));
    FillTriangleStrip(vertices, uniforms.ColourOr("color", juce::Colours::white));
}

// False without a scale context or GL context, and also while the GL context exists but is not
// attached to a component.
bool RendersWithOpenGL(const DeclarativeUI::SmartComponent& component)
{
    const ScaleContext* context = component.FindScaleContext();
    return context != nullptr && context->mGLContext != nullptr && context->mGLContext->isAttached();
}
} // namespace JuceVelmoraLib
