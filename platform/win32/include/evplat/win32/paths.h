// File names written the Windows way ("dir\\File.TXT", GBK bytes) mapped to
// names on this file system: backslashes become slashes, GBK becomes UTF-8,
// and a component that does not exist as written is matched ignoring ASCII
// case against the directory's entries.
#pragma once

#include <string>

// The native path to use for the given Windows-style path. For a path that
// does not exist (a file about to be created), existing leading components
// are still matched and the rest is converted as written.
std::string EvPlatNativePath(const char* path);
// The Windows-style (GBK) form of a native (UTF-8) name, for listings.
std::string EvPlatWindowsName(const char* nativeName);
