// zorvek3_describe: writes the instrument description from the built DSP library and the overlay.
//
//   zorvek3_describe --library <abs path> --overlay <file> [--order <description>] (--output <file> | --check <file>)
//
// --order keeps the parameter order of an existing description (host ids follow it). --check compares the
// generated text with a file and fails, naming the first differing line, when they differ.
#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "tools/describe/DescriptionWriter.h"
#include "tools/describe/EngineParameters.h"

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: zorvek3_describe --library <absolute path> --overlay <file> [--order <description>] "
                         "(--output <file> | --check <file>) [--regenerate <hint>]\n");
    return 2;
}

// The first line where the two texts differ, 1-based.
size_t FirstDifferentLine(const std::string& a, const std::string& b)
{
    std::istringstream left(a);
    std::istringstream right(b);
    std::string l;
    std::string r;
    for (size_t line = 1;; ++line)
    {
        const bool hasLeft = static_cast<bool>(std::getline(left, l));
        const bool hasRight = static_cast<bool>(std::getline(right, r));
        if (!hasLeft && !hasRight)
            return 0;
        if (hasLeft != hasRight || l != r)
            return line;
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || !options.count("--library") || !options.count("--overlay") ||
        options.count("--output") == options.count("--check"))
        return Usage();

    try
    {
        const std::vector<describe::EngineParameter> engine = describe::ReadEngineParameters(options["--library"]);
        std::unique_ptr<xml_tools::XmlDocument> overlay;
        if (!xml_tools::LoadXmlFromFile(options["--overlay"], overlay) || !overlay->mRoot)
        {
            std::fprintf(stderr, "zorvek3_describe: cannot read the overlay %s\n", options["--overlay"].c_str());
            return 1;
        }
        describe::ParameterOrder order;
        if (options.count("--order"))
            order = describe::ReadParameterOrder(xml_tools::ReadWholeFile(options["--order"]));
        const std::string text = describe::WriteDescription(engine, *overlay->mRoot, order);

        if (options.count("--output"))
        {
            if (!WriteFileAtomically(options["--output"], text))
            {
                std::fprintf(stderr, "zorvek3_describe: cannot write %s\n", options["--output"].c_str());
                return 1;
            }
            return 0;
        }
        const std::string& checked = options["--check"];
        const std::string committed = xml_tools::ReadWholeFile(checked);
        if (committed == text)
            return 0;
        std::fprintf(stderr,
                     "zorvek3_describe: %s differs from what the engine and the overlay give (first at line %zu).\n"
                     "Regenerate it with: %s\n",
                     checked.c_str(), FirstDifferentLine(committed, text),
                     options.count("--regenerate") ? options["--regenerate"].c_str()
                                                   : "zorvek3_describe ... --output <that file>");
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorvek3_describe: %s\n", e.what());
        return 1;
    }
}
