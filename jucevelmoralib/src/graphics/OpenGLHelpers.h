#pragma once

// Free drawing functions of the OpenGL-rendered widgets: shapes turned into geometry (polylines into thick
// strips, paths and Bezier curves into points, circles, rings and arcs into vertex arrays), and their submission
// through the fixed-function pipeline of the toolkit's context, in GUI pixel coordinates with the caller's
// projection. The geometry builders are plain functions; the Draw* functions need a current context on the
// render thread.

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace JuceVelmoraLib::OpenGLHelpers
{
using Point = juce::Point<float>;
using Polyline = std::vector<Point>;
using BezierSegment = std::array<Point, 4>;

// Geometry.

// Appends the path's flattened outline (tolerance 0.6 unless given) as polylines: a new one before the first
// segment and after every segment that closes a sub-path.
void FlattenPath(const juce::Path& path, std::vector<Polyline>& polylines, float tolerance = 0.6f);
// Appends steps + 1 points on the arc from start to end (radians); nothing when end <= start.
void AddArcPoints(Polyline& points, Point centre, float radius, int steps, float startAngle, float endAngle);
// Replaces points with 20 samples per cubic segment and the last segment's end point.
void BezierToPoints(const std::vector<BezierSegment>& segments, Polyline& points);
// Replaces vertices with the triangle-strip vertices of a line of that width along the polyline: mitered
// joints, beveled where the line turns back (directions' dot product below -0.75).
void BuildThickLineVertices(const Polyline& polyline, std::vector<float>& vertices, float width);
// x, y pairs of the points.
void PointsToFloats(const Polyline& points, std::vector<float>& floats);

// Steps around an ellipse of those radii: half the larger radius, at least 20.
int EllipseSteps(float radiusX, float radiusY);
// The steps + 1 rim points of the ellipse, the first and last coinciding.
void BuildEllipseRim(Point centre, float radiusX, float radiusY, int steps, Polyline& rim);
// For each point of the polyline the point itself and the point moved 3 units along its joint normal.
void BuildSoftEdge(const Polyline& polyline, Polyline& strip);

// One shader draw of an image-strip segment list: segments [first, first + count), quad from left to right.
struct StripBatch
{
    int first = 0;
    int count = 0;
    float left = 0.0f;
    float right = 0.0f;
    int iteration = 0;
};
// The batches of at most 64 segments (x, value pairs) that DrawImageStripSegments draws.
std::vector<StripBatch> PlanImageStripSegments(const float* segments, int segmentCount, float overlap);

// Logs every pending error read from nextError, one warning line each in "gui".
void LogGLErrors(const char* file, int line, const std::function<std::uint32_t()>& nextError);

// Drawing (render thread, context current).

// The ARGB colour as the current vertex colour.
void SetColour(std::uint32_t argb);

void DrawArcBand(int steps, Point centre, float firstRadius, std::uint32_t firstColour, float secondRadius,
                 std::uint32_t secondColour, float startAngle, float endAngle);
void DrawSoftEdge(const Polyline& polyline, std::uint32_t lineColour, std::uint32_t edgeColour);
void DrawEllipseOutline(Point centre, float radiusX, float radiusY, std::uint32_t colour, float lineWidth);
void FillEllipse(Point centre, float radiusX, float radiusY, std::uint32_t colour);
void FillRectangle(juce::Rectangle<float> rectangle, std::uint32_t colour);
// Draws the vertices (x, y floats, stride bytes apart; 0 when packed) with the primitive mode into the stencil
// buffer only, then runs cover with drawing limited to where they left an odd count (an even-odd fill).
// Nothing without vertices.
void StencilFill(const float* vertices, int count, int strideBytes, const std::function<void()>& cover,
                 unsigned int mode);
// Runs draw with drawing limited to the inside of the polygon (even-odd) through the stencil buffer.
void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw);
// Draws the segment list in batches through the shader; setup is called with the program before each quad.
void DrawImageStripSegments(const float* segments, int segmentCount, float overlap, juce::Point<float> size,
                            const std::function<void(juce::OpenGLShaderProgram&)>& setup,
                            juce::OpenGLShaderProgram& program);
// Runs draw with the frame buffer as render target, cleared first when a colour is given; nothing without one.
void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw,
                         std::optional<juce::Colour> clearColour = std::nullopt);
void DrawTexture(unsigned int textureId, juce::Point<float> size, bool flip, bool clear);
void DrawInnerShadow(float width, float height, float bandWidth, float bandHeight);
// Logs every pending OpenGL error.
void CheckGLError(const char* file, int line);
} // namespace JuceVelmoraLib::OpenGLHelpers
