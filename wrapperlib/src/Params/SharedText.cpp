#include "wrapperlib/src/Params/SharedText.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace WrapperLib
{
namespace
{
struct TextTable
{
    struct Entry
    {
        const std::string* mText = nullptr;
        std::weak_ptr<const std::string> mHolder;
    };
    // Keys view the texts they name.
    std::unordered_map<std::string_view, Entry> mEntries;
};

std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A shared text with the table it is entered in; it leaves the table with its last holder.
struct TextHolder
{
    TextHolder(std::string_view text, std::shared_ptr<TextTable> table) : mText(text), mTable(std::move(table)) {}
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;
    ~TextHolder()
    {
        // A new text equal to this one may have replaced the entry while the last holder was going.
        std::lock_guard<std::mutex> guard(TableMutex());
        if (auto entry = mTable->mEntries.find(mText); entry != mTable->mEntries.end() && entry->second.mText == &mText)
            mTable->mEntries.erase(entry);
    }

    const std::string mText;
    const std::shared_ptr<TextTable> mTable;
};

// Under TableMutex: the table in use, made when there is none.
std::shared_ptr<TextTable> CurrentTable()
{
    static std::weak_ptr<TextTable> current;
    std::shared_ptr<TextTable> table = current.lock();
    if (!table)
    {
        table = std::make_shared<TextTable>();
        current = table;
    }
    return table;
}
} // namespace

SharedText::SharedText(std::string_view text)
{
    if (text.empty())
        return;
    std::lock_guard<std::mutex> lock(TableMutex());
    std::shared_ptr<TextTable> table = CurrentTable();
    if (auto found = table->mEntries.find(text); found != table->mEntries.end())
    {
        mText = found->second.mHolder.lock();
        if (mText)
            return;
        // The last holder is going: its destructor waits for the lock and then finds the entry replaced.
        table->mEntries.erase(found);
    }
    // One allocation holds the text and its count; the text's destructor takes it out of the table.
    const auto holder = std::make_shared<const TextHolder>(text, table);
    const std::string* owned = &holder->mText;
    mText = std::shared_ptr<const std::string>(holder, owned);
    table->mEntries.emplace(std::string_view(*owned), TextTable::Entry {owned, mText});
}

const std::string& SharedText::Empty()
{
    static const std::string empty;
    return empty;
}
} // namespace WrapperLib
