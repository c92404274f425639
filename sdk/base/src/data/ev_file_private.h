// What the file, archive and ini modules take from the base object: its "Base"
// log category and the installed file system.
#pragma once

namespace ev_base {
class EvLog;
class EvFile;
}  // namespace ev_base

// The "Base" log category, or null while there is none.
ev_base::EvLog* EvFileBaseLog();
// The file system held by the base object (the default plain-file system
// until one is installed).
ev_base::EvFile* EvFileInstalled();
