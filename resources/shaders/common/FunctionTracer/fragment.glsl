#version 120
// A curve given as up to 64 (x, y) vertices per batch, in pixels with y up: the line with its glow, the fill
// under it (to the middle when bipolar) and the playback markers.
uniform float segments[128];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform int looped;
uniform float thickness;
uniform float glow_size;
uniform int fill_under_curve;
uniform int alpha_fill;
uniform int bipolar;
uniform vec4 color;
uniform int curve_feedback;
uniform int fill_feedback;
uniform float feedback_width;
uniform float feedback_x0;
uniform float feedback_x1;
uniform vec4 feedback_color;
uniform int feedback_type;
uniform int stereo;
uniform float margin_bottom;

// The marker's strength at x: a trail fading to the left, a hard band, or a thin bar.
float Marker(float x, float at)
{
    float w = max(feedback_width, 1.0);
    if (feedback_type == 2)
        return 1.0 - smoothstep(1.0, 2.0, abs(x - at));
    if (x > at + 0.5 || x < at - w)
        return 0.0;
    if (feedback_type == 1)
        return 0.5;
    return 0.7 * clamp(1.0 - (at - x) / w, 0.0, 1.0);
}

void main()
{
    vec2 p = vec2(offset_x + gl_TexCoord[0].s * width, gl_TexCoord[0].t * height);
    float dist = 1.0e6;
    float curve = -1.0e6;
    for (int i = 0; i < 63; ++i)
    {
        if (i + 1 >= nb_segments)
            break;
        vec2 a = vec2(segments[2 * i], segments[2 * i + 1]);
        vec2 b = vec2(segments[2 * i + 2], segments[2 * i + 3]);
        vec2 ab = b - a;
        float length2 = dot(ab, ab);
        float t = length2 > 0.0 ? clamp(dot(p - a, ab) / length2, 0.0, 1.0) : 0.0;
        dist = min(dist, length(p - (a + t * ab)));
        if (p.x >= a.x && p.x <= b.x && b.x > a.x)
            curve = mix(a.y, b.y, (p.x - a.x) / (b.x - a.x));
    }
    if (nb_segments == 1)
        dist = length(p - vec2(segments[0], segments[1]));

    float halfWidth = max(thickness, 0.5) * 0.5;
    float line = 1.0 - smoothstep(halfWidth, halfWidth + 1.0, dist);
    float glow = glow_size > 0.0 ? 0.2 * (1.0 - smoothstep(0.0, glow_size * 0.5, dist - halfWidth)) : 0.0;

    float base = bipolar != 0 ? height * 0.5 : 0.0;
    bool under = curve > -1.0e5 && ((p.y <= curve && p.y >= base) || (p.y >= curve && p.y <= base));
    float fill = 0.0;
    if (fill_under_curve != 0 && under)
    {
        fill = 0.25;
        if (alpha_fill != 0)
        {
            float span = max(abs(curve - base), 1.0);
            fill *= clamp(abs(p.y - base) / span, 0.0, 1.0);
        }
    }

    vec4 result = vec4(color.rgb, color.a * max(line, max(glow, fill)));
    if (curve_feedback != 0 && (fill_feedback == 0 || under || line > 0.0))
    {
        float m = Marker(p.x, feedback_x0);
        if (stereo != 0)
            m = max(m, Marker(p.x, feedback_x1));
        m *= feedback_color.a;
        result.rgb = mix(result.rgb, feedback_color.rgb, m);
        result.a = max(result.a, m);
    }
    gl_FragColor = result;
}
