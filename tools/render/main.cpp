#include "tools/render/Renderer.h"

#include <iostream>
#include <string>
#include <vector>

// Renders the DSP library's engine to a WAV file: the built-in pattern or a MIDI file.
int main(int argc, char** argv)
{
    render::Options options;
#ifdef ZORVEK_PROCESSOR_LIBRARY
    options.mLibrary = ZORVEK_PROCESSOR_LIBRARY;
#endif
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    if (!render::ParseOptions(arguments, options, error))
    {
        if (!error.empty())
            std::cerr << "zorvek_render: " << error << '\n';
        std::cerr << render::kUsage;
        return error.empty() ? 0 : 2;
    }
    return render::Render(options, std::cout, std::cerr);
}
