// How the ini and XML documents save to a named file: the text goes to a
// file beside the target, which replaces the target only once it is whole,
// so a save that dies half-way (a killed process, a full disk) leaves the
// old file as it was. A failed save returns false and leaves no new file.
#pragma once

#include <functional>

namespace ev_base {
class EvArchive;
}

// Writes through the installed file system with OpenWrite flags; write
// fills the archive and tells whether it succeeded.
bool EvDocSaveReplacing(const char* fileName, int flags,
                        const std::function<bool(ev_base::EvArchive*)>& write);
