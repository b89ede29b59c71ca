// A private scratch folder for a fuzz target's files, on a memory file
// system where there is one, removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder (made on first use).
const std::string& fuzzScratch();
// Writes `size` bytes to `path`, replacing it.
void writeFuzzFile(const std::string& path, const uint8_t* data, size_t size);
void writeFuzzFile(const std::string& path, const std::string& text);

// Seeding: when BATCHLINE_FUZZ_SEEDS names a folder, a target writes the
// inputs our own tools make (images, INI files, a healthy bridge's answers)
// there as its seeds and the run makes no other use of the input.
bool seeding();
void writeSeed(const std::string& name, const uint8_t* data, size_t size);
void writeSeed(const std::string& name, const std::string& bytes);
