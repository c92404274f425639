// Windows-style file names onto this file system.
#include "evplat/win32/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return !a[i] && i == b.size();
}

// The entry of dir that equals name ignoring ASCII case (UTF-8 bytes above
// 0x7F compare exactly). Of several, the smallest in byte order, so the
// answer does not depend on the directory's order.
bool FindIgnoringCase(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (!EqualIgnoringAsciiCase(e->d_name, name)) continue;
    if (!any || strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

}  // namespace

std::string EvPlatNativePath(const char* path) {
  if (!path) return std::string();
  // Backslashes become slashes, except a trail byte of a GBK character that
  // happens to have the value of a backslash.
  std::string slashed(path);
  for (size_t i = 0; i < slashed.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(slashed[i]);
    if (evplat::IsGbkLead(c) && i + 1 < slashed.size()) {
      ++i;
      continue;
    }
    if (c == '\\') slashed[i] = '/';
  }
  std::string native = evplat::GbkToUtf8(slashed.data(), slashed.size());
  if (native.empty() || Exists(native)) return native;

  // Walk the components; the first one that is missing even ignoring case
  // ends the matching and the rest is taken as written.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = native.find('/', start);
    parts.push_back(native.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string result;
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string dir = result;
    if (i > 0) result += '/';
    if (!matching || part.empty() || part == "." || part == "..") {
      result += part;
      continue;
    }
    if (Exists(result + part)) {
      result += part;
      continue;
    }
    std::string found;
    if (FindIgnoringCase(i == 0 ? std::string() : (dir.empty() ? std::string("/") : dir), part, &found)) {
      result += found;
    } else {
      matching = false;
      result += part;
    }
  }
  return result;
}

std::string EvPlatWindowsName(const char* nativeName) {
  if (!nativeName) return std::string();
  return evplat::Utf8ToGbk(nativeName, strlen(nativeName));
}
