#version 120
// The strip quad: its texture coordinates locate each fragment inside the batch.
void main()
{
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
