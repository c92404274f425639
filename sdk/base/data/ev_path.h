// Path names: splitting into drive, directory, name and extension, joining
// them again, and the extension of a path. Bytes only; '\' and '/' are both
// separators.
#pragma once

#include <string>

// Any out pointer may be null. Parts that do not fit their buffers are cut
// (and terminated); the result is false then.
bool EvSplitPath(const char* path, char* drive, int driveSize, char* dir, int dirSize,
                 char* name, int nameSize, char* ext, int extSize);
// Any part may be null. Cut at outSize - 1 bytes (result false then).
bool EvMakePath(char* out, int outSize, const char* drive, const char* dir, const char* name,
                const char* ext);
// Extension without the dot in a process-wide 20-byte buffer (main thread only);
// empty when there is none or when it is 20 bytes or longer.
const char* EvGetExtension(const char* path);

// The four parts of a path, in lower case.
struct EvPathParts {
  enum { DRIVE_SIZE = 3, PART_SIZE = 256, PATH_SIZE = 260 };

  char drive[DRIVE_SIZE];
  char dir[PART_SIZE];
  char name[PART_SIZE];
  char ext[PART_SIZE];

  explicit EvPathParts(const char* path = nullptr);

  void Parse(const char* path);
  bool Clear();
  const char* GetName() const { return name; }
  const char* GetExtension() const { return ext; }
  bool MakePath(char* out, int outSize) const;
  std::string GetDirectory() const;
  std::string GetFullPath() const;
  // name + "." + extension (the dot is there even without an extension).
  std::string GetFileName() const;
};
