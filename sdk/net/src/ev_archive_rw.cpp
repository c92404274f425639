#include "net/ev_archive_rw.h"

#include <SDL_rwops.h>

#include <climits>
#include <cstdint>

#include "base/data/ev_archive.h"

namespace {

ev_base::EvArchive* ArchiveOf(SDL_RWops* context) {
  return context ? static_cast<ev_base::EvArchive*>(context->hidden.unknown.data1) : nullptr;
}

// The byte count of size x count elements, or -1 when it cannot be one transfer.
int64_t TotalBytes(int size, int count) {
  if (size <= 0 || count <= 0) return -1;
  int64_t total = static_cast<int64_t>(size) * count;
  return total > INT_MAX ? -1 : total;
}

}  // namespace

int EvArchiveRW_Seek(SDL_RWops* context, int offset, int whence) {
  ev_base::EvArchive* archive = ArchiveOf(context);
  if (!archive) return 0;
  // The archive kinds read an unknown mode each their own way; not seeking
  // keeps the answer the same for all of them.
  if (whence == 0 || whence == 1 || whence == 2) archive->Seek(offset, whence);
  return archive->Tell();
}

int EvArchiveRW_Read(SDL_RWops* context, void* buffer, int size, int count) {
  ev_base::EvArchive* archive = ArchiveOf(context);
  if (!archive || !buffer) return 0;
  int64_t total = TotalBytes(size, count);
  if (total < 0) return 0;
  // Storing, the transfer would take bytes out of the buffer instead of filling it.
  if (!archive->IsLoading()) return 0;
  int moved = archive->Serialize(buffer, static_cast<int>(total));
  return moved > 0 ? moved / size : 0;
}

int EvArchiveRW_Write(SDL_RWops* context, const void* buffer, int size, int count) {
  ev_base::EvArchive* archive = ArchiveOf(context);
  if (!archive || !buffer) return 0;
  int64_t total = TotalBytes(size, count);
  if (total < 0) return 0;
  // Loading, the transfer would write into the caller's constant buffer.
  if (archive->IsLoading()) return 0;
  int moved = archive->Serialize(const_cast<void*>(buffer), static_cast<int>(total));
  return moved > 0 ? moved / size : 0;
}
