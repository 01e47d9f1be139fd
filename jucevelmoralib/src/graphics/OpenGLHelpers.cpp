/*
 * Turns 2D shapes into vertex lists and submits them to OpenGL's fixed-function pipeline. The
 * geometry builders touch no OpenGL state; the shape-drawing functions run them first, then set a
 * vertex colour and send the points in immediate mode or through a client array. The drawing code
 * shares the context's current state, so matrices, blending and bound buffers left by the caller
 * affect the result unless a function sets them itself. Stencil fills and frame-buffer rendering
 * run a callback between their set-up and clean-up calls, whose order matters. Long image strips
 * are planned into overlapping batches before one shader quad is drawn for each.
 */
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace JuceVelmoraLib::OpenGLHelpers
{
using namespace juce::gl;

namespace
{
constexpr float kChannelScale = 0.003921569f;
// A segment is an x, value pair, so a full batch takes 128 floats. The shader's uniform array has
// to change together with this number.
constexpr int kMaxSegmentsPerBatch = 64;

// A zero vector comes back as zero instead of dividing by zero, so coincident points give a
// direction that adds nothing to the sums and dot products built on it.
Point Unit(Point d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 0.0f ? Point(d.x / length, d.y / length) : Point();
}

// Quarter turn that keeps the length: (1, 0) becomes (0, 1). BuildSoftEdge offsets to the opposite
// side.
Point Normal(Point d)
{
    return {-d.y, d.x};
}

float Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

// The offset direction and length at a joint between directions in and out of a segment with normal ns.
void Joint(Point in, Point out, Point ns, float halfWidth, Point& direction, float& length)
{
    // The sum of two unit directions points along the bisector of the turn, so its normal is the
    // miter line shared by both segments.
    direction = Unit(Normal(in + out));
    const float projection = Dot(direction, ns);
    // Coincident points give no direction: fall back to the segment's own normal.
    if (std::abs(projection) < 1.0e-6f)
    {
        direction = ns;
        length = halfWidth;
        return;
    }
    // Dividing by the projection keeps the miter corner halfWidth away from the segment's centre
    // line. At a right angle the projection is about 0.707, which puts the corner about 1.414 half
    // widths out.
    length = halfWidth / projection;
}

// Takes packed x, y pairs. The pointer is read as client memory only while no array buffer is
// bound, and xy must stay alive until glDrawArrays returns.
void DrawClientArray(GLenum mode, const std::vector<float>& xy)
{
    if (xy.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glDrawArrays(mode, 0, GLsizei(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

const char* ErrorName(std::uint32_t code)
{
    switch (code)
    {
    case 1280: return "GL_INVALID_ENUM";
    case 1281: return "GL_INVALID_VALUE";
    case 1282: return "GL_INVALID_OPERATION";
    case 1285: return "GL_OUT_OF_MEMORY";
    default: return "Unknown error";
    }
}
} // namespace

void FlattenPath(const juce::Path& path, std::vector<Polyline>& polylines, float tolerance)
{
    if (path.isEmpty())
        return;
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), tolerance);
    bool startNew = true;
    while (it.next())
    {
        if (startNew)
        {
            polylines.emplace_back();
            startNew = false;
        }
        // Only the start of a segment is stored, because its end is the start of the next one. The
        // closing segment has no successor in its sub-path, so its end is added too: a closed
        // triangle gives four points, the last equal to the first.
        polylines.back().emplace_back(it.x1, it.y1);
        if (it.closesSubPath)
        {
            polylines.back().emplace_back(it.x2, it.y2);
            startNew = true;
        }
    }
}

void AddArcPoints(Polyline& points, Point centre, float radius, int steps, float startAngle, float endAngle)
{
    if (endAngle <= startAngle || steps <= 0)
        return;
    for (int i = 0; i <= steps; ++i)
    {
        // Every angle is computed from the start rather than accumulated, so no rounding error
        // builds up along the arc. Two steps from 0 to pi give 0, pi / 2 and pi.
        const float a = startAngle + float(i) * (endAngle - startAngle) / float(steps);
        points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

void BezierToPoints(const std::vector<BezierSegment>& segments, Polyline& points)
{
    points.clear();
    if (segments.empty())
        return;
    // t stops short of 1 because a segment's end is expected to be the next one's start, which t =
    // 0 yields exactly. Only the last end point has to be added after the loop. The four weights
    // sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    for (const auto& s : segments)
        for (float t = 0.0f; t < 1.0f; t += 0.05f)
        {
            const float u = 1.0f - t;
            const float a = u * u * u;
            const float b = 3.0f * t * u * u;
            const float c = 3.0f * t * t * u;
            const float d = t * t * t;
            points.emplace_back(a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
                                a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y);
        }
    points.push_back(segments.back()[3]);
}

void BuildThickLineVertices(const Polyline& polyline, std::vector<float>& vertices, float width)
{
    vertices.clear();
    const size_t count = polyline.size();
    if (count < 2)
        return;
    const float halfWidth = width * 0.5f;

    // Every real segment gets a previous and a following point.
    Polyline extended;
    extended.reserve(count + 3);
    // Two points can't form a loop, so they count as open even when they coincide. Otherwise ends
    // within 0.0001 of each other make the line closed.
    const bool open = count < 3 || polyline.front().getDistanceFrom(polyline.back()) > 0.0001f;
    if (open)
    {
        // Mirroring the neighbour through the end point makes the added segment run in the same
        // direction as the real one, so the joint there is a plain square end.
        extended.push_back(polyline[0] * 2.0f - polyline[1]);
        extended.insert(extended.end(), polyline.begin(), polyline.end());
        extended.push_back(polyline[count - 1] * 2.0f - polyline[count - 2]);
    }
    else
    {
        // With points P0, P1, P2, P0 this gives P2, P0, P1, P2, P0, P1, P2. The joint at P0 then
        // sees its true neighbours, and the segment P0 to P1 is emitted a second time at the end,
        // which joins the strip to its beginning. Overwriting the last copy with the front point
        // removes the small gap the closed test tolerates.
        extended.push_back(polyline[count - 2]);
        extended.insert(extended.end(), polyline.begin(), polyline.end());
        extended.back() = polyline.front();
        extended.push_back(polyline[1]);
        extended.push_back(polyline[2]);
    }

    auto emit = [&vertices](Point p) {
        vertices.push_back(p.x);
        vertices.push_back(p.y);
    };
    for (size_t i = 1; i + 2 < extended.size(); ++i)
    {
        const Point previous = extended[i - 1];
        const Point a = extended[i];
        const Point b = extended[i + 1];
        const Point following = extended[i + 2];
        const Point dp = Unit(a - previous);
        const Point ds = Unit(b - a);
        const Point dn = Unit(following - b);
        const Point ns = Normal(ds);

        Point directionA;
        float lengthA = halfWidth;
        // -0.75 is the cosine of a turn of about 139 degrees. At that limit the miter is about
        // 2.83 half widths long, and beyond it the length would grow without bound, so sharper
        // turns get a bevel. The previous segment tested the same pair of directions at its end,
        // so both sides of a joint take the same branch.
        if (Dot(dp, ds) >= -0.75f)
            Joint(dp, ds, ns, halfWidth, directionA, lengthA);
        else
        {
            // The incoming direction leans towards the outer side of the turn, so its sign against
            // ns tells which side needs filling. The two outer corners and the joint point form
            // the bevel triangle, and the strip then goes on with this segment's own corners.
            if (Dot(dp, ns) > 0.0f)
            {
                emit(a + Normal(dp) * halfWidth);
                emit(a + ns * halfWidth);
            }
            else
            {
                emit(a - ns * halfWidth);
                emit(a - Normal(dp) * halfWidth);
            }
            emit(a);
            directionA = ns;
        }

        Point directionB;
        float lengthB = halfWidth;
        if (Dot(ds, dn) >= -0.75f)
            Joint(ds, dn, ns, halfWidth, directionB, lengthB);
        else
            directionB = ns;

        // Left and right vertices alternate, as a triangle strip needs. Both ends of a segment are
        // emitted, so consecutive segments repeat their shared joint and the strip stays
        // connected.
        emit(a + directionA * lengthA);
        emit(a - directionA * lengthA);
        emit(b + directionB * lengthB);
        emit(b - directionB * lengthB);
    }
}

void PointsToFloats(const Polyline& points, std::vector<float>& floats)
{
    floats.resize(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i)
    {
        floats[2 * i] = points[i].x;
        floats[2 * i + 1] = points[i].y;
    }
}

// A radius of 30 would give 15 steps and is raised to 20; a radius of 100 gives 50.
int EllipseSteps(float radiusX, float radiusY)
{
    return std::max(20, int(std::max(radiusX, radiusY) * 0.5f));
}

void BuildEllipseRim(Point centre, float radiusX, float radiusY, int steps, Polyline& rim)
{
    // At least one step, so that the division below is defined.
    steps = std::max(1, steps);
    const float step = 6.2831855f / float(steps);
    const float stepSin = std::sin(step);
    const float stepCos = std::cos(step);
    rim.clear();
    rim.reserve(size_t(steps) + 1);
    // (sin, cos) of -k * step, rotated by -step each time from (0, 1).
    float s = 0.0f;
    float c = 1.0f;
    for (int k = 0; k <= steps; ++k)
    {
        rim.emplace_back(centre.x + radiusX * s, centre.y + radiusY * c);
        // Both new values have to come from the old s and c, hence the temporaries. Sine and
        // cosine are evaluated only once per ellipse, and the closing point meets the first one up
        // to rounding.
        const float nextSin = s * stepCos - c * stepSin;
        const float nextCos = c * stepCos + s * stepSin;
        s = nextSin;
        c = nextCos;
    }
}

void BuildSoftEdge(const Polyline& polyline, Polyline& strip)
{
    strip.clear();
    const size_t count = polyline.size();
    if (count < 3)
        return;
    // Closed means exactly equal end points here, without the tolerance BuildThickLineVertices
    // applies.
    const bool closed = polyline.front() == polyline.back();
    strip.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        const Point q = polyline[i];
        // The ends of an open line take their one neighbour; a closed one wraps across the closing point.
        Point previous = i > 0 ? polyline[i - 1] : (closed ? polyline[count - 2] : q);
        Point following = i + 1 < count ? polyline[i + 1] : (closed ? polyline[1] : q);
        // A missing neighbour was replaced by q itself, whose direction is zero, so the end of an
        // open line follows its single segment. Where the line doubles straight back the two
        // directions cancel, and the offset point falls onto q.
        const Point s = Unit(following - q) + Unit(q - previous);
        const float length = std::sqrt(s.x * s.x + s.y * s.y);
        const Point offset = length > 0.0f ? Point(s.y, -s.x) * (3.0f / length) : Point();
        strip.push_back(q);
        strip.push_back(q + offset);
    }
}

// Expects x values in ascending order. With x = 0, 10, 20 and so on, 100 segments and an overlap
// of 15, the first batch holds segments 0 to 63. Its right edge is the last x not above 630 - 15,
// which is 610. The second batch starts at segment 59, the last x not above 610 - 15, but its quad
// starts at 610, so quads meet while their segment lists overlap. It ends at 990 + 15 = 1005.
std::vector<StripBatch> PlanImageStripSegments(const float* segments, int segmentCount, float overlap)
{
    std::vector<StripBatch> batches;
    if (segments == nullptr || segmentCount <= 0)
        return batches;
    auto x = [segments](int i) { return segments[2 * i]; };
    int start = 0;
    int remaining = segmentCount;
    float left = x(0);
    for (int iteration = 0;; ++iteration)
    {
        const int count = std::min(remaining, kMaxSegmentsPerBatch);
        const int last = start + count - 1;
        StripBatch batch {start, count, left, 0.0f, iteration};
        // When more batches follow, the quad stops at least one overlap before the last segment's
        // x if such a segment exists, else at the first segment's x.
        int edge = last;
        if (remaining > count)
        {
            edge = start;
            for (int i = last; i >= start; --i)
                if (x(i) <= x(last) - overlap)
                {
                    edge = i;
                    break;
                }
            batch.right = x(edge);
        }
        else
            batch.right = x(last) + overlap;
        batches.push_back(batch);

        remaining -= count;
        if (remaining <= 0)
            break;
        int next = start;
        for (int i = edge; i >= start; --i)
            if (x(i) <= batch.right - overlap)
            {
                next = i;
                break;
            }
        // An overlap wider than a batch would start the same batch again: move on to its last segment.
        if (next <= start)
            next = last;
        start = next;
        remaining = segmentCount - start;
        left = batch.right;
    }
    return batches;
}

void LogGLErrors(const char* file, int line, const std::function<std::uint32_t()>& nextError)
{
    // OpenGL can hold several error flags and each read returns and clears one, so reading goes on
    // until 0. A nextError that never returns 0 would keep this loop running.
    for (std::uint32_t code = nextError(); code != 0; code = nextError())
        CLOG("gui", LogLevel::Warning, "[OpenGL Error] ", std::to_string(code), ": ", ErrorName(code), " at ", file,
             ": ", std::to_string(line));
}

void SetColour(std::uint32_t argb)
{
    // Alpha sits in the top byte but goes last in the call: 0x80FF0000 becomes red 1, green 0,
    // blue 0, alpha about 0.502.
    glColor4f(float((argb >> 16) & 0xFF) * kChannelScale, float((argb >> 8) & 0xFF) * kChannelScale,
              float(argb & 0xFF) * kChannelScale, float((argb >> 24) & 0xFF) * kChannelScale);
}

void DrawArcBand(int steps, Point centre, float firstRadius, std::uint32_t firstColour, float secondRadius,
                 std::uint32_t secondColour, float startAngle, float endAngle)
{
    Polyline first;
    Polyline second;
    AddArcPoints(first, centre, firstRadius, steps, startAngle, endAngle);
    AddArcPoints(second, centre, secondRadius, steps, startAngle, endAngle);
    // Both arcs share steps and angles, so they have equal sizes and one check covers the two. An
    // empty angle range draws nothing.
    if (first.size() < 2)
        return;
    glBegin(GL_QUADS);
    for (size_t i = 0; i + 1 < first.size(); ++i)
    {
        SetColour(firstColour);
        glVertex2f(first[i].x, first[i].y);
        glVertex2f(first[i + 1].x, first[i + 1].y);
        SetColour(secondColour);
        glVertex2f(second[i + 1].x, second[i + 1].y);
        glVertex2f(second[i].x, second[i].y);
    }
    glEnd();
}

void DrawSoftEdge(const Polyline& polyline, std::uint32_t lineColour, std::uint32_t edgeColour)
{
    Polyline strip;
    BuildSoftEdge(polyline, strip);
    if (strip.empty())
        return;
    glBegin(GL_QUAD_STRIP);
    for (size_t i = 0; i < strip.size(); i += 2)
    {
        SetColour(lineColour);
        glVertex2f(strip[i].x, strip[i].y);
        SetColour(edgeColour);
        glVertex2f(strip[i + 1].x, strip[i + 1].y);
    }
    glEnd();
}

void DrawEllipseOutline(Point centre, float radiusX, float radiusY, std::uint32_t colour, float lineWidth)
{
    const float half = lineWidth * 0.5f;
    // Both rims take the steps of the given radii.
    const int steps = EllipseSteps(radiusX, radiusY);
    Polyline outer;
    Polyline inner;
    BuildEllipseRim(centre, radiusX + half, radiusY + half, steps, outer);
    BuildEllipseRim(centre, radiusX - half, radiusY - half, steps, inner);
    std::vector<float> xy;
    xy.reserve(outer.size() * 4);
    // Outer and inner points alternate for the quad strip. Equal step counts make index k the same
    // angle on both rims; a radius of 50 with a line width of 4 pairs rims of 52 and 48.
    for (size_t k = 0; k < outer.size(); ++k)
        xy.insert(xy.end(), {outer[k].x, outer[k].y, inner[k].x, inner[k].y});
    SetColour(colour);
    DrawClientArray(GL_QUAD_STRIP, xy);
}

void FillEllipse(Point centre, float radiusX, float radiusY, std::uint32_t colour)
{
    Polyline rim;
    BuildEllipseRim(centre, radiusX, radiusY, EllipseSteps(radiusX, radiusY), rim);
    // The centre is the hub of the fan, and the rim's repeated last point closes the final
    // triangle. A radius of 100 gives 1 + 51 vertices.
    std::vector<float> xy {centre.x, centre.y};
    xy.reserve(rim.size() * 2 + 2);
    for (const auto& p : rim)
        xy.insert(xy.end(), {p.x, p.y});
    SetColour(colour);
    DrawClientArray(GL_TRIANGLE_FAN, xy);
}

void FillRectangle(juce::Rectangle<float> r, std::uint32_t colour)
{
    const std::vector<float> xy {r.getX(),     r.getY(),      r.getRight(), r.getY(),
                                 r.getRight(), r.getBottom(), r.getX(),     r.getBottom()};
    SetColour(colour);
    DrawClientArray(GL_QUADS, xy);
}

void StencilFill(const float* vertices, int count, int strideBytes, const std::function<void()>& cover,
                 unsigned int mode)
{
    if (vertices == nullptr || count <= 0)
        return;
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The test always fails, so the shape reaches no colour buffer and only inverts the stencil. A
    // pixel covered once holds set bits, one covered twice is back at 0.
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, strideBytes, vertices);
    glDrawArrays(static_cast<GLenum>(mode), 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only the lowest bit is compared, which is 1 after an odd number of inversions. The zero
    // operations reset a pixel at its first fragment, so where shapes drawn by cover overlap, only
    // the first one shows.
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    cover();
    glDisable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw)
{
    if (polygon.size() < 2)
        return;
    // A fan from the first vertex also sweeps areas outside a concave polygon, but an even number
    // of times, so they cancel in the stencil. With no complete point, draw isn't run.
    StencilFill(polygon.data(), static_cast<int>(polygon.size() / 2), 0, draw, GL_TRIANGLE_FAN);
}

void DrawImageStripSegments(const float* segments, int segmentCount, float overlap, juce::Point<float> size,
                            const std::function<void(juce::OpenGLShaderProgram&)>& setup,
                            juce::OpenGLShaderProgram& program)
{
    for (const auto& batch : PlanImageStripSegments(segments, segmentCount, overlap))
    {
        // glUniform calls act on the program in use, so this comes before them. A name the shader
        // doesn't have gives location -1, which OpenGL ignores silently.
        program.use();
        // Only the batch's own segments are read: the uniform array holds 128 floats.
        float data[2 * kMaxSegmentsPerBatch] = {};
        std::copy(segments + 2 * batch.first, segments + 2 * (batch.first + batch.count), data);
        const auto location = [&program](const char* name) {
            return glGetUniformLocation(program.getProgramID(), name);
        };
        glUniform1fv(location("segments"), 2 * kMaxSegmentsPerBatch, data);
        glUniform1i(location("nb_segments"), batch.count);
        glUniform1f(location("width"), batch.right - batch.left);
        glUniform1f(location("total_width"), size.x);
        glUniform1f(location("offset_x"), batch.left);
        glUniform1f(location("height"), size.y);
        glUniform1i(location("iter"), batch.iteration);
        // Runs after the batch uniforms are set, so setup can still override them.
        setup(program);

        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(batch.left, 0.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(batch.left, size.y);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(batch.right, size.y);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(batch.right, 0.0f);
        glEnd();
    }
}

void RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, const std::function<void()>& draw,
                         std::optional<juce::Colour> clearColour)
{
    if (frameBuffer == nullptr)
        return;
    glPushMatrix();
    // Saves viewport, scissor, blending and matrix mode, among others. Only the matrix stack
    // current on entry is pushed, so draw has to restore any other matrix it changes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    frameBuffer->makeCurrentRenderingTarget();
    glViewport(0, 0, frameBuffer->getWidth(), frameBuffer->getHeight());
    glScissor(0, 0, frameBuffer->getWidth(), frameBuffer->getHeight());
    glEnable(GL_SCISSOR_TEST);
    glLoadIdentity();
    glEnable(GL_BLEND);
    // Colour blends as usual, while alpha accumulates coverage: 0.5 drawn over 0.5 gives 0.75,
    // where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    if (clearColour)
    {
        glClearColor(clearColour->getFloatRed(), clearColour->getFloatGreen(), clearColour->getFloatBlue(),
                     clearColour->getFloatAlpha());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    draw();
    frameBuffer->releaseAsRenderingTarget();
    // Restoring the attributes first brings back the matrix mode of the entry, so glPopMatrix acts
    // on the stack that was pushed even if draw switched modes.
    glPopAttrib();
    glPopMatrix();
}

// Replaces the projection without saving it and leaves the modelview mode selected; the caller's
// modelview matrix still applies. Flipping reverses both axes, a half turn of the image: the
// corner (0, 0) then samples (1, 1).
void DrawTexture(unsigned int textureId, juce::Point<float> size, bool flip, bool clear)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(size.x), 0.0, double(size.y), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (clear)
        glClear(GL_COLOR_BUFFER_BIT);
    auto coordinate = [flip](float u, float v) {
        if (flip)
            glTexCoord2f(1.0f - u, 1.0f - v);
        else
            glTexCoord2f(u, v);
    };
    glBegin(GL_QUADS);
    coordinate(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    coordinate(0.0f, 1.0f);
    glVertex2f(0.0f, size.y);
    coordinate(1.0f, 1.0f);
    glVertex2f(size.x, size.y);
    coordinate(1.0f, 0.0f);
    glVertex2f(size.x, 0.0f);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void DrawInnerShadow(float width, float height, float bandWidth, float bandHeight)
{
    const float edge = 153.0f / 255.0f;
    // Alpha falls from 0.6 at the border to 0 at the inner side. Where two bands meet in a corner
    // both are drawn, so with alpha blending the shadow is darker there.
    auto band = [edge](float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
        // (x0, y0), (x1, y1) on the edge; (x2, y2), (x3, y3) on the inner side.
        glColor4f(0.0f, 0.0f, 0.0f, edge);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        glVertex2f(x2, y2);
        glVertex2f(x3, y3);
    };
    glBegin(GL_QUADS);
    band(0.0f, 0.0f, 0.0f, height, bandWidth, height, bandWidth, 0.0f);
    band(width, height, width, 0.0f, width - bandWidth, 0.0f, width - bandWidth, height);
    band(width, 0.0f, 0.0f, 0.0f, 0.0f, bandHeight, width, bandHeight);
    band(0.0f, height, width, height, width, height - bandHeight, 0.0f, height - bandHeight);
    glEnd();
}

// Has to be called outside glBegin and glEnd, where glGetError itself is an invalid operation.
void CheckGLError(const char* file, int line)
{
    LogGLErrors(file, line, [] { return std::uint32_t(glGetError()); });
}
} // namespace JuceVelmoraLib::OpenGLHelpers
