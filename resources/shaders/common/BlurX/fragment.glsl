#version 120
// A horizontal box blur of the frozen panel over blurSize texels, brightened by bloom.
uniform sampler2D texture0;
uniform float width;
uniform float blurSize;
uniform float bloom;

void main()
{
    vec2 st = gl_TexCoord[0].st;
    float texel = 1.0 / max(width, 1.0);
    float reach = clamp(floor(blurSize * 0.5), 0.0, 64.0);
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int i = -64; i <= 64; ++i)
    {
        if (abs(float(i)) > reach)
            continue;
        sum += texture2D(texture0, st + vec2(float(i) * texel, 0.0));
        count += 1.0;
    }
    gl_FragColor = clamp(sum / count * bloom, 0.0, 1.0);
}
