// What the sample-data tools share: splitting a description line into its
// fields, little-endian byte writers for the file headers they make by hand,
// and saving a block of bytes as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The fields of one description line: blanks separate them, a field with
// blanks stands in double quotes (an unclosed quote runs to the end), and
// '#' outside a field starts a comment.
std::vector<std::string> Split(const std::string& line);

// Append the low 16 or 32 bits of `v`, least significant byte first.
void Put16(std::vector<uint8_t>& b, uint32_t v);
void Put32(std::vector<uint8_t>& b, uint32_t v);

// Writes the bytes as the whole file; false when it cannot be written in full.
bool SaveBytes(const std::string& path, const uint8_t* data, size_t size);
inline bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return SaveBytes(path, bytes.data(), bytes.size());
}

}  // namespace tool
