/*
 * Turns the attributes of screen description nodes into typed values and loads the description
 * file itself. Texts and colours are looked up here by FindOwnAttribute and then resolved against
 * the context, while booleans and integer expressions go to XMLUtils together with the context's
 * numeric constants. Absence is an ordinary outcome for the optional readers, which answer nullopt
 * or the caller's default, and an exception for RequiredText. The file reader reports trouble
 * through its return value and an error text instead.
 */
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace WrapperLib::SysexUIBuilderUtils
{
std::string_view NameOf(const Node* node)
{
    return std::string_view(node->name(), node->name_size());
}

// Names are compared by their stored length, so a match does not depend on a terminating zero.
// With duplicate attributes the first one wins.
const rapidxml::xml_attribute<char>* FindOwnAttribute(const Node* node, std::string_view name)
{
    for (const auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        if (std::string_view(a->name(), a->name_size()) == name)
            return a;
    return nullptr;
}

std::optional<std::string> OptionalText(const Node* node, std::string_view name, const SysexShared& context)
{
    const auto* attribute = FindOwnAttribute(node, name);
    if (attribute == nullptr)
        return std::nullopt;
    return context.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
}

std::string RequiredText(const Node* node, std::string_view name, const SysexShared& context)
{
    std::optional<std::string> text = OptionalText(node, name, context);
    if (!text)
        THROW_CEXCEPTION("Attribute (" + std::string(name) + ") required not defined");
    return std::move(*text);
}

bool OptionalBool(const Node* node, std::string_view name, const SysexShared& context, bool defaultValue)
{
    return XMLUtils::GetOptionalBoolAttribute(name, node, nullptr, defaultValue, context.mDoubleConstants);
}

std::optional<int> OptionalInt(const Node* node, std::string_view name, const SysexShared& context)
{
    return XMLUtils::GetOptionalValueWithMax<int>(name, node, nullptr, context.mDoubleConstants, INT_MAX);
}

int RequiredInt(const Node* node, std::string_view name, const SysexShared& context)
{
    return XMLUtils::GetRequiredAttributeWithMax<int>(name, node, nullptr, context.mDoubleConstants, "", INT_MAX);
}

std::optional<uint32_t> OptionalColour(const Node* node, std::string_view name, const SysexShared& context)
{
    const auto* attribute = FindOwnAttribute(node, name);
    if (attribute == nullptr)
        return std::nullopt;
    return JuceVelmoraLib::AColour::GetColourFromAttribute(attribute, context).getARGB();
}

// The text may already be resized and partly filled when this answers false, so use it only after
// true.
bool ReadScreenDescription(const std::string& path, std::string& text, std::string& error)
{
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info
    {};
    // The size is read from the open descriptor, not the path, so the file that is checked is also
    // the file that is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= SysexBuildLimits::kMaxFileBytes;
    if (!ok)
        error = path + ": not a regular file of at most 1 MiB";
    if (ok)
    {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // One read may deliver less than asked, so the loop continues from the bytes already
        // stored. Bytes appended after the size was taken are ignored.
        while (done < text.size())
        {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            // A file that shrank meanwhile gives 0 here, which ends the loop and is reported as a
            // short read.
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ok = done == text.size();
        if (!ok)
            error = path + ": short read";
    }
    ::close(fd);
    return ok;
}
} // namespace WrapperLib::SysexUIBuilderUtils
