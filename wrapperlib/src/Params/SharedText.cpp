#include "wrapperlib/src/Params/SharedText.h"

#include <cstddef>
#include <functional>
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
    // Keys view the texts they name and keep their hash: a text is hashed once for its lookup, its entry and its
    // removal.
    struct Key
    {
        std::string_view mText;
        size_t mHash;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const { return key.mHash; }
    };
    struct KeyEqual
    {
        bool operator()(const Key& a, const Key& b) const { return a.mHash == b.mHash && a.mText == b.mText; }
    };
    std::unordered_map<Key, Entry, KeyHash, KeyEqual> mEntries;
};

std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A shared text with the table it is entered in; it leaves the table with its last holder.
struct TextHolder
{
    TextHolder(std::string_view text, size_t hash, std::shared_ptr<TextTable> table)
        : mText(text), mHash(hash), mTable(std::move(table))
    {
    }
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;
    ~TextHolder()
    {
        // A new text equal to this one may have replaced the entry while the last holder was going.
        std::lock_guard<std::mutex> guard(TableMutex());
        if (auto entry = mTable->mEntries.find(TextTable::Key {mText, mHash});
            entry != mTable->mEntries.end() && entry->second.mText == &mText)
            mTable->mEntries.erase(entry);
    }

    const std::string mText;
    const size_t mHash;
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
    const size_t hash = std::hash<std::string_view> {}(text);
    std::lock_guard<std::mutex> lock(TableMutex());
    std::shared_ptr<TextTable> table = CurrentTable();
    if (auto found = table->mEntries.find(TextTable::Key {text, hash}); found != table->mEntries.end())
    {
        mText = found->second.mHolder.lock();
        if (mText)
            return;
        // The last holder is going: its destructor waits for the lock and then finds the entry replaced.
        table->mEntries.erase(found);
    }
    // One allocation holds the text and its count; the text's destructor takes it out of the table.
    const auto holder = std::make_shared<const TextHolder>(text, hash, table);
    const std::string* owned = &holder->mText;
    mText = std::shared_ptr<const std::string>(holder, owned);
    table->mEntries.emplace(TextTable::Key {*owned, hash}, TextTable::Entry {owned, mText});
}

const std::string& SharedText::Empty()
{
    static const std::string empty;
    return empty;
}
} // namespace WrapperLib
