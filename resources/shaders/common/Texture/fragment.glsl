#version 120
// A texture tinted by the vertex colour.
uniform sampler2D sourceTexture;
void main()
{
    gl_FragColor = texture2D(sourceTexture, gl_TexCoord[0].st) * gl_Color;
}
