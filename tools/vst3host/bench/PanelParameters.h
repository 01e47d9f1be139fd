#pragma once
// The parameters the panel's controls are bound to, by the titles a host sees: the "param" attributes of the
// bundle's GUI description, a loop's counter ("${n}", "${SEQ_STEP}") taken from 1 to 16 (the steps; the effect
// slots' 1 to 4 among them), each named by its display name where the description gives one.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace panel
{
inline std::set<std::string> ParameterTitles(const std::filesystem::path& bundle)
{
    std::ifstream in(bundle / "Contents" / "resources" / "zorvek3_vst3_gui.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex param("param=\"([^\"]+)\"");
    const std::regex counter("\\$\\{[A-Za-z_]+\\}");
    std::set<std::string> names;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), param); match != std::sregex_iterator(); ++match)
    {
        const std::string name = (*match)[1];
        if (!std::regex_search(name, counter))
            names.insert(name);
        for (int k = 1; k <= 16 && std::regex_search(name, counter); ++k)
            names.insert(std::regex_replace(name, counter, std::to_string(k)));
    }
    std::ifstream described(bundle / "Contents" / "resources" / "zorvek3_vst3.xml");
    const std::string description((std::istreambuf_iterator<char>(described)), std::istreambuf_iterator<char>());
    // Each entry's attributes in any order: "name=" only where no other letter comes before it.
    const std::regex entry("<param\\s[^>]*>");
    const std::regex named("(?:^|\\s)name=\"([^\"]+)\"");
    const std::regex shown("\\sdisplay_name=\"([^\"]+)\"");
    std::map<std::string, std::string> titles;
    for (auto match = std::sregex_iterator(description.begin(), description.end(), entry);
         match != std::sregex_iterator(); ++match)
    {
        const std::string element = match->str();
        std::smatch name;
        std::smatch title;
        if (std::regex_search(element, name, named) && std::regex_search(element, title, shown))
            titles.emplace(name[1], title[1]);
    }
    std::set<std::string> found;
    for (const std::string& name : names)
    {
        const auto title = titles.find(name);
        found.insert(title != titles.end() ? title->second : name);
    }
    return found;
}
} // namespace panel
