#pragma once

// String constants referred to inside texts: "${NAME}" references, which may nest, and the older form in
// which a text, or any part of it, is simply a constant's name.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace stlutils
{
// Name (compared exactly) to value.
using StringConstantMap = std::map<std::string, std::string>;

// Nested references deeper than this throw CException "Expression nested too deeply".
inline constexpr int kMaxConstantNesting = 256;

// Every "${NAME}" of the text replaced by NAME's value; nested references resolve inside out and become part
// of the outer name. Inserted values are not scanned again. An unknown name throws CException
// "In string \"<text>\", constant not found: <name>", a reference that never closes
// "Brackets mismatch in string: <text>".
std::string ReplaceConstants(const std::string& text, const StringConstantMap& constants);

// As ReplaceConstants, but a reference to an unknown name is kept as written.
std::string ReplaceConstantsLenient(const std::string& text, const StringConstantMap& constants);

// Resolves the reference whose '{' is at open in work; end is the position of the first '}' or nested "${"'s
// '{' after it (npos when the text ended first). Returns the position where scanning resumes, just behind the
// inserted value. input is the text given to ReplaceConstants, for the messages.
size_t ReplaceConstantAt(std::string& work, size_t open, size_t end, const std::string& input,
                         const StringConstantMap& constants, bool lenient = false, int depth = 0);

// A text that is a constant's name gives its value; otherwise every constant's name (in name order) is
// replaced in the text by its value, and a result that is itself a constant's name gives that value.
std::string ResolveConstant(const std::string& text, const StringConstantMap& constants);

// Every occurrence of each numeric constant's name replaced by its value as a stream prints a double, except
// the names to skip, which stay whole. Plain text replacement in one pass, longest name first at each place:
// a name inside a longer word is replaced too, unless the longer word is a constant or a skipped name, and an
// inserted value is not scanned again.
std::string ReplaceNumericConstants(const std::string& text, const std::unordered_map<std::string, double>& constants,
                                    const std::vector<std::string>& skipped);
} // namespace stlutils
