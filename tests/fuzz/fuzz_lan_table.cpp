// Message tables as the localisation reads them: CSV bytes with a "STRID"
// title line, loaded into the process-wide message dictionary under the
// "table_" or "ui_" prefix (first byte) or none. The dictionary is emptied
// after every input; what loaded is looked up by the keys the table holds.
#include <cstdint>
#include <string>

#include "shared/misc/gs_localize.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size < 1 || size > evfuzz::kMaxField) return 0;
  static const char* const kCategories[] = {"table", "ui", "", nullptr};
  const char* category = kCategories[data[0] & 3];
  AddLanguageTableFromMemory("fuzz.csv", data + 1, static_cast<int>(size - 1), category);
  // Keys are the first cells of the lines after the title.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t line = text.find('\n');
  for (int n = 0; line != std::string::npos && n < 32; ++n) {
    const size_t end = text.find_first_of(",\r\n", line + 1);
    const std::string key = text.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
    LanFind(key.c_str());
    LanFind((std::string("table_") + key).c_str());
    LanFind((std::string("ui_") + key).c_str());
    line = text.find('\n', line + 1);
  }
  LanFind(nullptr);
  CGsLocalize::GetInstance()->Exit();
  return 0;
}
