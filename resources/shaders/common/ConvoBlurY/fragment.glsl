#version 120
// The vertical pass of the glow blur: a Gaussian of deviation sigma (pixels) over the source texture, scaled by
// glowMultiplier. The kernel reaches three deviations, at most 32 texels each side.
uniform sampler2D sourceTexture;
uniform float height;
uniform float sigma;
uniform float glowMultiplier;

void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec2 texel = vec2(0.0, 1.0 / height);
    float deviation = max(sigma, 0.0001);
    int reach = int(min(ceil(3.0 * deviation), 32.0));
    vec4 sum = texture2D(sourceTexture, st);
    float total = 1.0;
    for (int i = 1; i <= 32; ++i)
    {
        if (i > reach)
            break;
        float weight = exp(-0.5 * float(i * i) / (deviation * deviation));
        sum += weight * (texture2D(sourceTexture, st + float(i) * texel) + texture2D(sourceTexture, st - float(i) * texel));
        total += 2.0 * weight;
    }
    gl_FragColor = clamp(sum / total * glowMultiplier, 0.0, 1.0) * gl_Color;
}
