#pragma once
// The checks an archive from outside passes before the zip library reads it. The library walks the file from
// its start, record by record, and trusts what the records say: a zip64 end record's size is allocated before
// it is read, and a zip64 extra field's sizes are read without checking that the field holds them.
#include <cstdint>
#include <istream>
#include <string>

namespace zip
{
// Why the archive must not reach the zip library; empty when it may. When the library's walk lands on known
// records only and ends at the file's end, every record on that walk is checked; otherwise (unknown bytes
// between records, an entry whose sizes follow its data) every such record anywhere in the file is. The
// stream is rewound.
std::string CheckArchiveLayout(std::istream& input, uint64_t fileSize);
} // namespace zip
