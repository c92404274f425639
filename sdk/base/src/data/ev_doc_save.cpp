#include "data/ev_doc_save.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include <evplat/win32/paths.h>

#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "data/ev_file_private.h"

using namespace ev_base;

namespace {

enum WriteResult { WRITE_OK, WRITE_NOT_OPENED, WRITE_FAILED };

// One write of the whole text through an archive, closed and counted.
WriteResult WriteArchive(EvFile* fs, const char* path, int flags,
                         const std::function<bool(EvArchive*)>& write) {
  EvArchive* ar = fs->OpenWrite(0, path, flags);
  if (!ar) return WRITE_NOT_OPENED;
  bool ok = write(ar);
  // Bytes the close could not write out are a failed save too.
  if (!ar->Close()) ok = false;
  fs->CloseArchive(ar);
  return ok ? WRITE_OK : WRITE_FAILED;
}

bool WriteInPlace(EvFile* fs, const char* fileName, int flags,
                  const std::function<bool(EvArchive*)>& write) {
  return WriteArchive(fs, fileName, flags, write) == WRITE_OK;
}

}  // namespace

bool EvDocSaveReplacing(const char* fileName, int flags,
                        const std::function<bool(EvArchive*)>& write) {
  EvFile* fs = EvFileInstalled();
  const std::string target = EvPlatNativePath(fileName);
  struct stat old;
  const bool existed = lstat(target.c_str(), &old) == 0;
  // Only a plain file is replaced. A link, a device (/dev/null, /dev/full)
  // or a pipe is written through, as before: renaming over it would put a
  // plain file where the link or the device was.
  if (existed && !S_ISREG(old.st_mode)) return WriteInPlace(fs, fileName, flags, write);
  if ((flags & EVFILE_WRITE_FORCE) && existed)
    fs->SetReadOnly(fileName, EVFILE_ATTR_READ | EVFILE_ATTR_WRITE);

  const std::string temp = std::string(fileName) + ".saving";
  const int tempFlags =
      (flags & ~(EVFILE_WRITE_NEW | EVFILE_WRITE_APPEND | EVFILE_WRITE_TEMPORARY)) |
      EVFILE_WRITE_QUIET;
  switch (WriteArchive(fs, temp.c_str(), tempFlags, write)) {
    case WRITE_OK:
      break;
    case WRITE_NOT_OPENED:
      // No second file can be made beside the target: the target itself is
      // written, as it always was.
      return WriteInPlace(fs, fileName, flags, write);
    case WRITE_FAILED:
      fs->Delete(temp.c_str(), false, true);
      return false;
  }
  const std::string nativeTemp = EvPlatNativePath(temp.c_str());
  struct stat st;
  if (stat(nativeTemp.c_str(), &st) == 0) {
    // The new file keeps the permissions of the one it replaces.
    if (existed) chmod(nativeTemp.c_str(), old.st_mode & 07777);
    if (rename(nativeTemp.c_str(), target.c_str()) == 0) return true;
  }
  // A file system that keeps its files elsewhere: its own move is the best
  // that can be had.
  if (fs->Move(0, fileName, temp.c_str(), true, (flags & EVFILE_WRITE_FORCE) != 0, false))
    return true;
  fs->Delete(temp.c_str(), false, true);
  return false;
}
