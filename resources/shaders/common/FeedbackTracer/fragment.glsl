#version 120
// A scrolling trace given as up to 64 (x, y) vertices per batch, in pixels with y up, newest at the right:
// the line with its glow, whitening towards the newest end, optionally fading towards the oldest, an optional
// fill under it, and a slow pulse of the glow.
uniform float segments[128];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform float thickness;
uniform float glow_size;
uniform int white_right;
uniform int curve_gradient_opacity;
uniform int fill_with_alpha;
uniform int fill_gradient_opacity;
uniform int pulse;
uniform int bipolar;
uniform vec4 color;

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

    // 0 at the left edge, 1 at the newest sample.
    float age = clamp(p.x / max(total_width, 1.0), 0.0, 1.0);
    float halfWidth = max(thickness, 0.5) * 0.5;
    float line = 1.0 - smoothstep(halfWidth, halfWidth + 1.0, dist);
    float strength = pulse != 0 ? 0.75 + 0.25 * sin(time * 6.2831853) : 1.0;
    float glow = glow_size > 0.0 ? 0.3 * strength * (1.0 - smoothstep(0.0, glow_size, dist - halfWidth)) : 0.0;
    if (curve_gradient_opacity != 0)
    {
        line *= age;
        glow *= age;
    }

    float fill = 0.0;
    float base = bipolar != 0 ? height * 0.5 : 0.0;
    bool under = curve > -1.0e5 && ((p.y <= curve && p.y >= base) || (p.y >= curve && p.y <= base));
    if (fill_with_alpha != 0 && under)
    {
        fill = 0.3;
        if (fill_gradient_opacity != 0)
            fill *= clamp(abs(p.y - base) / max(abs(curve - base), 1.0), 0.0, 1.0) * age;
    }

    vec3 rgb = color.rgb;
    if (white_right != 0)
        rgb = mix(rgb, vec3(1.0), 0.6 * smoothstep(0.85, 1.0, age) * line);
    gl_FragColor = vec4(rgb, color.a * max(line, max(glow, fill)));
}
