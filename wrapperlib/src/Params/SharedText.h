#pragma once
// An immutable text shared by every holder of an equal text in the process: the parameter objects of all
// instances keep each descriptor name once. The table of texts holds weak references only; a text goes with
// its last holder, and the table with its last text.
#include <memory>
#include <string>
#include <string_view>

namespace WrapperLib
{
class SharedText
{
public:
    SharedText() = default;
    // Thread-safe: finds the equal text in use, or adds this one.
    explicit SharedText(std::string_view text);

    const std::string& Get() const { return mText ? *mText : Empty(); }

private:
    static const std::string& Empty();

    std::shared_ptr<const std::string> mText;
};
} // namespace WrapperLib
