#version 120
// A texture tinted by the vertex colour.
uniform sampler2D texture0;
void main()
{
    gl_FragColor = texture2D(texture0, gl_TexCoord[0].st) * gl_Color;
}
