// Cursors and icons: pictures read from our own text picture files (format in
// platform/res/README), the stock cursors and the program icon, the current
// cursor and its show count.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "user_internal.h"

#ifndef EVPLAT_RES_DIR
#define EVPLAT_RES_DIR "platform/res"
#endif

// A cursor or icon. Stock pictures are shared: DestroyCursor leaves them
// alone, and they are freed once, at exit.
struct EvPlatIcon {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> argb;
  bool stock = false;
  // The file's own name, without its folders.
  std::string source;
};

namespace evplat {
namespace {

enum { MAX_PICTURE_SIDE = 256, MAX_PICTURE_FILE = 1 << 20 };

HCURSOR g_cursor = nullptr;
int g_showCount = 0;

std::mutex& CursorLock() {
  static std::mutex m;
  return m;
}
std::set<EvPlatIcon*>& LivePictures() {
  static std::set<EvPlatIcon*> live;
  return live;
}
// The stock pictures by resource id, freed with the map at exit. Its
// destructor touches nothing but its own pictures: the other statics here
// may be gone already.
struct StockMap : std::map<int, EvPlatIcon*> {
  ~StockMap() {
    for (auto& entry : *this) delete entry.second;
    clear();
    g_cursor = nullptr;
  }
};
StockMap& StockPictures() {
  static StockMap stock;
  return stock;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  out->clear();
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    out->append(buffer, n);
    if (out->size() > MAX_PICTURE_FILE) break;
  }
  fclose(f);
  return out->size() <= MAX_PICTURE_FILE;
}

// Parses the picture text; null for anything that is not a whole picture.
EvPlatIcon* ParsePicture(const std::string& text) {
  std::unique_ptr<EvPlatIcon> p(new EvPlatIcon());
  std::map<char, uint32_t> colours;
  std::vector<std::string> rows;
  bool inPixels = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inPixels) {
      if (line.empty()) continue;
      rows.push_back(line);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    char word[16] = {};
    if (sscanf(line.c_str(), "%15s", word) != 1) continue;
    if (strcmp(word, "size") == 0) {
      if (sscanf(line.c_str(), "size %d %d", &p->width, &p->height) != 2) return nullptr;
    } else if (strcmp(word, "hotspot") == 0) {
      if (sscanf(line.c_str(), "hotspot %d %d", &p->hotX, &p->hotY) != 2) return nullptr;
    } else if (strcmp(word, "color") == 0) {
      char key = 0;
      unsigned value = 0;
      if (line.size() < 8 || sscanf(line.c_str() + 6, "%c %8x", &key, &value) != 2 || isspace((unsigned char)key))
        return nullptr;
      colours[key] = value;
    } else if (strcmp(word, "pixels") == 0) {
      inPixels = true;
    } else {
      return nullptr;
    }
  }
  if (p->width <= 0 || p->height <= 0 || p->width > MAX_PICTURE_SIDE || p->height > MAX_PICTURE_SIDE)
    return nullptr;
  if (p->hotX < 0 || p->hotY < 0 || p->hotX >= p->width || p->hotY >= p->height) return nullptr;
  if (static_cast<int>(rows.size()) != p->height) return nullptr;
  p->argb.resize(static_cast<size_t>(p->width) * static_cast<size_t>(p->height));
  for (int y = 0; y < p->height; ++y) {
    if (static_cast<int>(rows[y].size()) != p->width) return nullptr;
    for (int x = 0; x < p->width; ++x) {
      auto it = colours.find(rows[y][x]);
      if (it == colours.end()) return nullptr;
      p->argb[static_cast<size_t>(y) * p->width + x] = it->second;
    }
  }
  return p.release();
}

EvPlatIcon* LoadPictureFile(const std::string& path, bool stock) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  EvPlatIcon* p = ParsePicture(text);
  if (!p) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  p->stock = stock;
  const size_t slash = path.find_last_of("/\\");
  p->source = slash == std::string::npos ? path : path.substr(slash + 1);
  std::lock_guard<std::mutex> guard(CursorLock());
  LivePictures().insert(p);
  return p;
}

EvPlatIcon* Stock(int id, const char* fileName) {
  {
    std::lock_guard<std::mutex> guard(CursorLock());
    auto it = StockPictures().find(id);
    if (it != StockPictures().end()) return it->second;
  }
  EvPlatIcon* p = LoadPictureFile(ResourcePath(fileName), true);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> guard(CursorLock());
  StockPictures()[id] = p;
  return p;
}

bool IsPicture(HICON icon) {
  std::lock_guard<std::mutex> guard(CursorLock());
  return icon && LivePictures().count(icon) != 0;
}

bool FreePicture(HICON icon) {
  if (!IsPicture(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (icon->stock) return true;
  if (g_cursor == icon) {
    g_cursor = nullptr;
    ApplyCursor();
  }
  {
    std::lock_guard<std::mutex> guard(CursorLock());
    LivePictures().erase(icon);
  }
  Backend()->ForgetPicture(icon);
  delete icon;
  return true;
}

int StockId(LPCSTR name) {
  uintptr_t v = reinterpret_cast<uintptr_t>(name);
  return v <= 0xFFFF ? static_cast<int>(v) : -1;
}

}  // namespace

std::string ResourcePath(const char* fileName) {
  const char* dir = getenv("EVPLAT_RES");
  std::string path = dir && *dir ? dir : EVPLAT_RES_DIR;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + fileName;
}

void ApplyCursor() { Backend()->SetCursorShape(g_cursor, g_showCount >= 0); }

void ResetCursorState() {
  g_cursor = nullptr;
  g_showCount = 0;
}

}  // namespace evplat

using namespace evplat;

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  int id = StockId(name);
  if (id < 0) return LoadCursorFromFileA(name);
  switch (id) {
    case 32513:
      if (EvPlatIcon* p = Stock(id, "ibeam.cursor")) return p;
      break;
    case 32649:
      if (EvPlatIcon* p = Stock(id, "hand.cursor")) return p;
      break;
  }
  // Every other stock cursor looks like the arrow.
  return Stock(32512, "arrow.cursor");
}

HCURSOR LoadCursorFromFileA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadPictureFile(path, false);
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (StockId(name) >= 0) return Stock(1, "app.icon");
  return LoadPictureFile(name ? name : "", false);
}

HICON ExtractIconA(HINSTANCE, LPCSTR, UINT index) {
  // Our program file carries no icons: its icon is the stock application icon.
  if (index != 0) return nullptr;
  return Stock(1, "app.icon");
}

HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor && !IsPicture(cursor)) return g_cursor;
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  if (old != cursor) ApplyCursor();
  return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show) {
  bool wasShown = g_showCount >= 0;
  g_showCount += show ? 1 : -1;
  if (wasShown != (g_showCount >= 0)) ApplyCursor();
  return g_showCount;
}

BOOL DestroyCursor(HCURSOR cursor) { return FreePicture(cursor) ? TRUE : FALSE; }
BOOL DestroyIcon(HICON icon) { return FreePicture(icon) ? TRUE : FALSE; }

BOOL EvPlatGetIconInfo(HICON icon, int* width, int* height, int* hotX, int* hotY) {
  if (!IsPicture(icon)) return FALSE;
  if (width) *width = icon->width;
  if (height) *height = icon->height;
  if (hotX) *hotX = icon->hotX;
  if (hotY) *hotY = icon->hotY;
  return TRUE;
}

const uint32_t* EvPlatGetIconPixels(HICON icon) { return IsPicture(icon) ? icon->argb.data() : nullptr; }

const char* EvPlatGetIconSource(HICON icon) { return IsPicture(icon) ? icon->source.c_str() : ""; }
