// The widget showcase the UI tests load beside the client's screens: a
// sample form and a form with one widget of each kind, with their scripts
// (tests/fixtures/ui_showcase, kept in UTF-8). The client itself never loads
// them. MakeShowcaseUi lays out a UI folder in the working directory: the
// client's UI by links, the showcase as GBK copies, and the client's start
// file with the showcase's layouts loaded before its screens.
//
// Failure rule: false when a file cannot be read, converted or written; the
// folder may then be half made.
#pragma once

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace uishowcase {

inline bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

inline bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

inline bool Utf8ToGbk(const std::string& in, std::string* out) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buffer(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = &buffer[0];
  size_t room = buffer.size();
  const bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return false;
  buffer.resize(buffer.size() - room);
  *out = buffer;
  return true;
}

// `clientUi` is the client's UI folder as the build leaves it (GBK copies
// beside the ".u8" files); `target` is made in the working directory.
inline bool MakeShowcaseUi(const std::string& clientUi, const std::string& target = "ui") {
  const std::string fixtures = std::string(EV_TEST_FIXTURES) + "/ui_showcase/";
  if (mkdir(target.c_str(), 0755) != 0 || mkdir((target + "/layout").c_str(), 0755) != 0 ||
      mkdir((target + "/script").c_str(), 0755) != 0)
    return false;
  // Everything of the client's but its start file, the layouts one by one.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(clientUi, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("start.xml", 0) == 0 || name == "script") continue;
    if (name != "layout") {
      if (symlink(entry.path().c_str(), (target + "/" + name).c_str()) != 0) return false;
      continue;
    }
    for (const auto& layout : std::filesystem::directory_iterator(entry.path(), error))
      if (symlink(layout.path().c_str(), (target + "/layout/" + layout.path().filename().string()).c_str()) != 0)
        return false;
  }
  if (error) return false;
  for (const char* file : {"layout/sample.xml", "layout/widgets.xml", "script/sample.lua", "script/widgets.lua"}) {
    std::string utf8, gbk;
    if (!ReadFile(fixtures + file + ".u8", &utf8) || !Utf8ToGbk(utf8, &gbk) || !WriteFile(target + "/" + file, gbk))
      return false;
  }
  std::string start;
  if (!ReadFile(clientUi + "/start.xml", &start)) return false;
  const size_t loader = start.find("<Loader>");
  if (loader == std::string::npos) return false;
  start.insert(loader + 8, "\n    <File Name=\"layout/sample.xml\"/>\n    <File Name=\"layout/widgets.xml\"/>");
  return WriteFile(target + "/start.xml", start);
}

}  // namespace uishowcase
