#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

namespace WrapperLib
{
// One text the audio thread leaves for the GUI thread, copied into fixed room: offering never allocates.
// While a text waits, later ones are dropped.
class AudioNoticeText
{
public:
    // Audio thread.
    void Offer(const char* text) noexcept
    {
        if (mWaiting.load(std::memory_order_acquire))
            return;
        const size_t length = text == nullptr ? 0 : std::min(std::strlen(text), mText.size() - 1);
        if (length > 0)
            std::memcpy(mText.data(), text, length);
        mText[length] = '\0';
        mWaiting.store(true, std::memory_order_release);
    }

    // GUI thread: the waiting text, which frees the room.
    std::optional<std::string> Take()
    {
        if (!mWaiting.load(std::memory_order_acquire))
            return std::nullopt;
        std::string text(mText.data());
        mWaiting.store(false, std::memory_order_release);
        return text;
    }

private:
    std::array<char, 256> mText {};
    std::atomic<bool> mWaiting {false};
};
} // namespace WrapperLib
