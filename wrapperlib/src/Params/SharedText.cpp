#include "wrapperlib/src/Params/SharedText.h"

#include <mutex>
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
        // The last holder is going: its deleter waits for the lock and then finds the entry replaced.
        table->mEntries.erase(found);
    }
    const std::string* owned = new std::string(text);
    mText = std::shared_ptr<const std::string>(owned, [table](const std::string* dying) {
        {
            std::lock_guard<std::mutex> guard(TableMutex());
            if (auto entry = table->mEntries.find(*dying);
                entry != table->mEntries.end() && entry->second.mText == dying)
                table->mEntries.erase(entry);
        }
        delete dying;
    });
    table->mEntries.emplace(std::string_view(*owned), TextTable::Entry {owned, mText});
}

const std::string& SharedText::Empty()
{
    static const std::string empty;
    return empty;
}
} // namespace WrapperLib
