#pragma once
// The factory bank as the hosts' programs: program n is the n-th factory preset in the browser's first
// order (by name, letter case ignored), whatever the browser shows at the moment, the "Default" template aside.
#include <filesystem>
#include <string>
#include <vector>

namespace WrapperLib
{
struct FactoryProgram
{
    std::string mName;
    std::string mPath;
};

class FactoryPrograms
{
public:
    static constexpr int kProgramCount = 128;

    // Reads the presets of every pack under the instrument's "Factory" folder ("Factory/<pack>/<name>") but the
    // "Default" template; an absent or unreadable folder gives no programs.
    void Read(const std::filesystem::path& factoryFolder);
    void Assign(std::vector<FactoryProgram> programs);

    int Count() const { return static_cast<int>(mPrograms.size()); }
    bool Empty() const { return mPrograms.empty(); }
    // The preset of a program number; null past the bank.
    const FactoryProgram* Find(int program) const;
    // The name a host lists for the program: the preset's, or the program number's past the bank.
    std::string NameOf(int program) const;
    // The program number of a preset file of the bank; -1 for any other file.
    int ProgramOf(const std::filesystem::path& file) const;

private:
    std::vector<FactoryProgram> mPrograms;
};
} // namespace WrapperLib
