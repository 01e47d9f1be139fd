#include "wrapperlib/src/Remote/ConsoleWriteRule.h"

#include <cstdlib>
#include <filesystem>

namespace WrapperLib
{
namespace
{
namespace fs = std::filesystem;

// The part of inner below outer, when inner lies inside outer (both canonical).
bool Below(const fs::path& inner, const fs::path& outer, fs::path* rest = nullptr)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    if (rest != nullptr)
    {
        fs::path remaining;
        for (; i != inner.end(); ++i)
            remaining /= *i;
        *rest = remaining;
    }
    return true;
}

fs::path Canonical(const fs::path& path)
{
    std::error_code ec;
    fs::path result = fs::canonical(path, ec);
    return ec ? fs::path() : result;
}
} // namespace

std::string CheckConsoleWritePath(const std::string& path, const std::vector<std::string>& protectedFolders)
{
    if (path.empty() || path.front() != '/')
        return "Error: path must be absolute: " + path;
    const std::string refused = "Error: path not allowed: " + path;
    const fs::path target(path);
    if (!target.has_filename())
        return refused;
    const fs::path parent = Canonical(target.parent_path());
    if (parent.empty())
        return refused;

    // Inside the home folder nothing hidden is written (dot files and dot folders); elsewhere only the
    // temporary folder is open.
    bool allowed = false;
    bool inHome = false;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    {
        const fs::path homeFolder = Canonical(home);
        fs::path rest;
        if (!homeFolder.empty() && homeFolder != "/" && Below(parent, homeFolder, &rest))
        {
            inHome = true;
            allowed = target.filename().string().front() != '.';
            for (const auto& part : rest)
                if (!part.empty() && part.string().front() == '.')
                    allowed = false;
        }
    }
    std::error_code ec;
    const fs::path temp = Canonical(fs::temp_directory_path(ec));
    if (!inHome && !temp.empty() && Below(parent, temp))
        allowed = true;
    for (const std::string& folder : protectedFolders)
    {
        const fs::path banned = Canonical(folder);
        if (!banned.empty() && Below(parent, banned))
            allowed = false;
    }
    if (!allowed)
        return refused;

    const fs::file_status status = fs::symlink_status(target, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return refused;
    return {};
}
} // namespace WrapperLib
