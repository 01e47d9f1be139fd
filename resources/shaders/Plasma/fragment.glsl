#version 120
// The distortion backdrop: slow plasma waves in the type's colour, stirred by the tone bands and the drive.
uniform float width;
uniform float height;
uniform float time;
uniform float bass;
uniform float mid;
uniform float high;
uniform float drive;
uniform float bgcolor[3];

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float aspect = width / max(height, 1.0);
    vec2 p = vec2((uv.x - 0.5) * aspect, uv.y - 0.5) * (3.0 + 4.0 * high);
    float t = time * (0.05 + 0.15 * drive);
    float v = sin(p.x + t);
    v += sin((p.y + t) * (0.5 + bass));
    v += sin((p.x + p.y + t) * (0.5 + mid));
    vec2 c = p + vec2(sin(t / 3.0), cos(t / 2.0)) * 2.0;
    v += sin(sqrt(dot(c, c) + 1.0) + t);
    float shade = 0.55 + 0.25 * sin(v * 3.14159) * (0.4 + 0.6 * drive);
    vec3 base = vec3(bgcolor[0], bgcolor[1], bgcolor[2]);
    gl_FragColor = vec4(base * shade + vec3(0.08 * high * (0.5 + 0.5 * v)), 1.0);
}
