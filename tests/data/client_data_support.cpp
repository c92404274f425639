#include "client_data_support.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace datatest {

namespace fs = std::filesystem;

std::string ClientDir() { return EV_CLIENT_DIR; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      cells.emplace_back();
    else if (c != '\r')
      cells.back() += c;
  }
  return cells;
}

std::vector<std::string> FilesEnding(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Convert(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = &result[0];
  size_t dstLeft = result.size();
  const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || srcLeft != 0) return false;
  result.resize(result.size() - dstLeft);
  *out = result;
  return true;
}

std::vector<std::string> ErrorLines(const std::vector<std::string>& lines) {
  std::vector<std::string> errors;
  for (const std::string& line : lines)
    for (const char* worst : {"FATAL ", "ALERT ", "CRIT ", "ERRO "})
      if (line.compare(0, strlen(worst), worst) == 0) errors.push_back(line);
  return errors;
}

void ClientDataTest::CopySampleClient() {
  const std::string client = ClientDir();
  fs::remove_all("local");
  fs::copy_file(client + "/client_game.ini", "client_game.ini", fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::recursive_directory_iterator(client + "/local")) {
    const fs::path relative = fs::relative(entry.path(), client);
    if (entry.is_directory()) {
      fs::create_directories(relative);
    } else if (entry.path().extension() != ".u8") {
      fs::create_directories(relative.parent_path());
      fs::copy_file(entry.path(), relative, fs::copy_options::overwrite_existing);
    }
  }
  fs::create_directories("script");
  fs::copy_file(client + "/packed/script/ui_script.lua", "script/ui_script.lua",
                fs::copy_options::overwrite_existing);
}

}  // namespace datatest
