// zorvek3_presets: writes the init preset and the factory bank from the instrument description.
//
//   zorvek3_presets --description <file> (--output <preset root> | --check <preset root>) [--regenerate <hint>]
//
// --check writes the bank into a temporary folder and compares it byte for byte with the preset root.
#include "basictools/CException.h"
#include "tools/presets/FactoryBank.h"

#include <cstdio>
#include <exception>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || !options.count("--description") || options.count("--output") == options.count("--check"))
    {
        std::fprintf(stderr, "usage: zorvek3_presets --description <file> (--output <preset root> | --check <preset "
                             "root>) [--regenerate <hint>]\n");
        return 2;
    }
    try
    {
        const WrapperLib::InstrumentParamDesc& description = presets::LoadDescription(options["--description"]);
        if (options.count("--output"))
            return presets::WriteBank(description, options["--output"]) ? 0 : 1;
        std::string report;
        if (presets::CheckBank(description, options["--check"], report))
            return 0;
        std::fprintf(stderr, "zorvek3_presets: the presets in %s are not what the tool makes of the description:\n%s",
                     options["--check"].c_str(), report.c_str());
        if (options.count("--regenerate"))
            std::fprintf(stderr, "Regenerate them with: %s\n", options["--regenerate"].c_str());
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorvek3_presets: %s\n", e.what());
        return 1;
    }
}
