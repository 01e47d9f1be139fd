#pragma once

#include <cstddef>
#include <string>

// Reads a whole input file named by the user, which must be a regular file (or a link to one) of at most
// maxBytes: a device, a FIFO or a folder is refused before anything is read, and no more than maxBytes + 1 bytes
// are ever read, even from a file that grows meanwhile. False with the reason in error; bytes is then empty.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);
