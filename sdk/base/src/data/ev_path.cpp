#include "base/data/ev_path.h"

#include <cstddef>
#include <cstring>

#include "base/core/ev_assert.h"

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

// Copies n bytes of src into a buffer of size bytes; a part that does not fit
// is cut and terminated. False when it was cut.
bool CopyPart(char* out, int size, const char* src, size_t n) {
  if (!out) return true;
  if (size < 1) return n == 0;
  bool fits = n < size_t(size);
  if (!fits) n = size_t(size) - 1;
  memcpy(out, src, n);
  out[n] = 0;
  return fits;
}

// Appends text to out (holding used bytes) within size; false when cut.
bool AppendPart(char* out, int size, size_t& used, const char* text) {
  size_t n = strlen(text);
  if (used + 1 >= size_t(size)) return n == 0;
  size_t room = size_t(size) - 1 - used;
  bool fits = n <= room;
  if (!fits) n = room;
  memcpy(out + used, text, n);
  used += n;
  out[used] = 0;
  return fits;
}

struct Split {
  const char* drive;
  size_t driveLen;
  const char* dir;
  size_t dirLen;
  const char* name;
  size_t nameLen;
  const char* ext;
  size_t extLen;
};

Split SplitPath(const char* path) {
  Split s{path, 0, path, 0, path, 0, path, 0};
  const char* rest = path;
  if (path[0] != 0 && path[1] == ':') {
    s.driveLen = 2;
    rest = path + 2;
  }
  size_t restLen = strlen(rest);
  s.dir = s.name = s.ext = rest + restLen;
  if (restLen == 0) return s;
  if (IsSep(rest[restLen - 1])) {
    s.dir = rest;
    s.dirLen = restLen;
    return s;
  }
  const char* file = rest;
  for (const char* p = rest + restLen - 1; p >= rest; p--) {
    if (IsSep(*p)) {
      file = p + 1;
      break;
    }
  }
  s.dir = rest;
  s.dirLen = size_t(file - rest);
  size_t fileLen = strlen(file);
  const char* dot = nullptr;
  for (const char* p = file + fileLen - 1; p >= file; p--) {
    if (*p == '.') {
      dot = p;
      break;
    }
  }
  s.name = file;
  if (dot && dot != file) {
    s.nameLen = size_t(dot - file);
    s.ext = dot + 1;
    s.extLen = fileLen - s.nameLen - 1;
  } else {
    s.nameLen = fileLen;
  }
  return s;
}

char g_extension[20];

void LowerAscii(char* s) {
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') *s = char(*s - 'A' + 'a');
}

}  // namespace

bool EvSplitPath(const char* szPath, char* drive, int /*driveSize*/, char* dir, int dirSize,
                 char* name, int nameSize, char* ext, int extSize) {
  EV_ASSERT(szPath!=NULL);
  Split s = SplitPath(szPath);
  bool ok = true;
  // The drive part is at most a letter and a colon.
  ok &= CopyPart(drive, 3, s.drive, s.driveLen);
  ok &= CopyPart(dir, dirSize, s.dir, s.dirLen);
  ok &= CopyPart(name, nameSize, s.name, s.nameLen);
  ok &= CopyPart(ext, extSize, s.ext, s.extLen);
  return ok;
}

bool EvMakePath(char* path, int outSize, const char* drive, const char* dir, const char* name,
                const char* ext) {
  EV_ASSERT(path!=NULL);
  char* out = path;
  if (outSize < 1) return false;
  out[0] = 0;
  size_t used = 0;
  bool ok = true;
  if (drive) ok &= AppendPart(out, outSize, used, drive);
  if (dir && dir[0]) {
    ok &= AppendPart(out, outSize, used, dir);
    if (used == 0 || !IsSep(out[used - 1])) ok &= AppendPart(out, outSize, used, "/");
  }
  if (name) ok &= AppendPart(out, outSize, used, name);
  if (ext && ext[0]) {
    ok &= AppendPart(out, outSize, used, ".");
    ok &= AppendPart(out, outSize, used, ext);
  }
  return ok;
}

const char* EvGetExtension(const char* szPath) {
  EV_ASSERT(szPath!=NULL);
  Split s = SplitPath(szPath);
  // An extension too long for the buffer is refused rather than cut: a cut
  // extension would name another file type.
  if (s.extLen >= sizeof g_extension) s.extLen = 0;
  CopyPart(g_extension, int(sizeof g_extension), s.ext, s.extLen);
  return g_extension;
}

EvPathParts::EvPathParts(const char* path) {
  Clear();
  if (path) Parse(path);
}

void EvPathParts::Parse(const char* path) {
  EvSplitPath(path, drive, DRIVE_SIZE, dir, PART_SIZE, name, PART_SIZE, ext, PART_SIZE);
  LowerAscii(drive);
  LowerAscii(dir);
  LowerAscii(name);
  LowerAscii(ext);
}

bool EvPathParts::Clear() {
  drive[0] = dir[0] = name[0] = ext[0] = 0;
  return false;
}

bool EvPathParts::MakePath(char* out, int outSize) const {
  return EvMakePath(out, outSize, drive, dir, name, ext);
}

std::string EvPathParts::GetDirectory() const {
  char buffer[PATH_SIZE];
  EvMakePath(buffer, PATH_SIZE, drive, dir, nullptr, nullptr);
  return buffer;
}

std::string EvPathParts::GetFullPath() const {
  char buffer[PATH_SIZE];
  EvMakePath(buffer, PATH_SIZE, drive, dir, name, ext);
  return buffer;
}

std::string EvPathParts::GetFileName() const {
  std::string result(name);
  result += '.';
  result += ext;
  return result;
}
