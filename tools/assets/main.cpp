// zorvek3_assets: draws the product GUI's images into the resources' images folder.
//
//   zorvek3_assets (--output <images folder> | --check <images folder>) [--regenerate <hint>]
//
// --check compares the committed files byte for byte with what the tool draws.
#include "tools/assets/ProductAssets.h"

#include <cstdio>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || options.count("--output") == options.count("--check"))
    {
        std::fprintf(stderr, "usage: zorvek3_assets (--output <images folder> | --check <images folder>) "
                             "[--regenerate <hint>]\n");
        return 2;
    }
    const std::vector<assets::Asset> made = assets::MakeProductAssets();
    std::string report;
    if (options.count("--output"))
    {
        if (assets::WriteAssets(made, options["--output"], report))
            return 0;
        std::fprintf(stderr, "zorvek3_assets: %s", report.c_str());
        return 1;
    }
    if (assets::CheckAssets(made, options["--check"], report))
        return 0;
    std::fprintf(stderr, "zorvek3_assets: the images in %s are not what the tool draws:\n%s",
                 options["--check"].c_str(), report.c_str());
    if (options.count("--regenerate"))
        std::fprintf(stderr, "Regenerate them with: %s\n", options["--regenerate"].c_str());
    return 1;
}
