// Stream callbacks that let readers written against SDL 1.2's SDL_RWops read
// an engine archive in place of a plain file. The archive is the first pointer
// of the record's private area; the record's owner fills the members and frees
// the archive and the record. The callbacks keep no state of their own.
#pragma once

struct SDL_RWops;

// Seeks (whence 0 start, 1 current, 2 end) and returns the archive's position
// afterwards; 0 for a null stream or a stream without an archive. Any other
// whence leaves the position alone and returns it.
int EvArchiveRW_Seek(SDL_RWops* context, int offset, int whence);
// Whole elements transferred; a trailing part of an element is moved but not
// counted. 0 for a null stream or archive, a size or count below 1, a total
// beyond 32 bits, or a transfer against the archive's direction.
int EvArchiveRW_Read(SDL_RWops* context, void* buffer, int size, int count);
int EvArchiveRW_Write(SDL_RWops* context, const void* buffer, int size, int count);
