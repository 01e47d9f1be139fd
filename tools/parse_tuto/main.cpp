// parse_tuto: the tutorial editor's outside parser. Usage: parse_tuto -id ID -o FOLDER -token FILE
#include "tools/parse_tuto/ParseTuto.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    try
    {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        const std::string folder = std::filesystem::absolute(argv[0]).parent_path().string();
        return parse_tuto::Run(arguments, folder, std::cerr);
    }
    catch (const std::exception& e)
    {
        std::cerr << "parse_tuto: " << e.what() << "\n";
        return 3;
    }
}
