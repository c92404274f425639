// Shared by the client data tests: the sample client directory as the build
// leaves it (the GBK copies beside their ".u8" sources, the pictures and
// actors of the build tools), copied into a scratch client folder so a test
// may break one file and run the shell's start-up over the rest.
#pragma once

#include <string>
#include <vector>

#include "client_test_support.h"

namespace datatest {

// The sample client directory in the source tree.
std::string ClientDir();

// The whole text of a file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// The cells of one line of a sample table: split at commas outside quotes,
// the quotes and carriage returns dropped.
std::vector<std::string> CsvCells(const std::string& line);

// Every file under the folder whose name ends with the suffix, sorted.
std::vector<std::string> FilesEnding(const std::string& folder, const std::string& suffix);

// The bytes converted between two code pages with iconv; false when a byte
// sequence does not convert.
bool Convert(const char* from, const char* to, const std::string& in, std::string* out);

// Lines of the root log at error priority or worse.
std::vector<std::string> ErrorLines(const std::vector<std::string>& lines);

class ClientDataTest : public clienttest::ClientTest {
 protected:
  // Replaces the scratch folder's files with the sample client's game
  // configuration, its local/ folder (GBK copies, no ".u8" sources) and the
  // UI script; the engine ini stays the tests' own (no window, no pack).
  void CopySampleClient();
};

}  // namespace datatest
