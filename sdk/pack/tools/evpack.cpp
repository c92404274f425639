// evpack: builds a pack archive from a directory tree.
//
//   evpack [-m stored|lzo|zlib] [-l label] [-x pattern]... <output.evp> <directory>
//
// Every regular file below the directory goes into the pack under its path
// relative to the directory, in the form the pack file managers look names up
// in (lower case, "\" separators, GBK). Patterns (-x) are shell wildcards
// matched against that relative path written with "/" and against the bare
// file name. The pack is built beside the output and put in its place only
// when complete.
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <evplat/win32/paths.h>

#include "base/core/ev_base.h"
#include "pack/ev_pack_manager.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  fprintf(stderr,
          "usage: evpack [-m stored|lzo|zlib] [-l label] [-x pattern]... <output.evp> "
          "<directory>\n");
  return 2;
}

bool Excluded(const std::string& relative, const std::vector<std::string>& patterns) {
  const std::string base = relative.substr(relative.find_last_of('/') + 1);
  for (const std::string& p : patterns)
    if (fnmatch(p.c_str(), relative.c_str(), FNM_PATHNAME) == 0 ||
        fnmatch(p.c_str(), base.c_str(), 0) == 0)
      return true;
  return false;
}

int Build(int argc, char** argv) {
  int mode = 2;
  std::string label;
  std::vector<std::string> excludes;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "-m" || arg == "-l" || arg == "-x") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "-l") {
        label = value;
      } else if (arg == "-x") {
        excludes.push_back(value);
      } else if (value == "stored") {
        mode = 1;
      } else if (value == "lzo") {
        mode = 2;
      } else if (value == "zlib") {
        mode = 3;
      } else {
        return Usage();
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return Usage();
  const fs::path output = fs::absolute(positional[0]);
  const fs::path root = positional[1];
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    fprintf(stderr, "evpack: not a directory: %s\n", root.c_str());
    return 1;
  }

  // Regular files, sorted by path so the pack does not depend on the order
  // the directory lists them in.
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path path = it->path();
    if (fs::equivalent(path, output, ec)) continue;
    const std::string relative = path.lexically_relative(root).generic_string();
    if (relative.rfind(output.filename().string() + ".tmp", 0) == 0) continue;
    if (Excluded(relative, excludes)) continue;
    files.push_back(path);
  }
  if (ec) {
    fprintf(stderr, "evpack: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  // Names handed to the library are the engine's (GBK) form of the paths.
  const std::string outName = EvPlatWindowsName(output.c_str());
  const std::string building = outName + ".tmp";
  CPackErrStd lib;
  lib.Init();
  lib.DeletePackage(building.c_str());
  if (!lib.CreatePackage(building.c_str(), false, 0)) {
    fprintf(stderr, "evpack: cannot create %s\n", output.c_str());
    return 1;
  }
  CPack* pack = lib.FindPackage(building.c_str());
  pack->SetLabels(label, "");
  CCompress* strategy = lib.FindCompress(mode, 0);
  int64_t bytes = 0;
  bool ok = true;
  for (const fs::path& path : files) {
    const std::string disk = EvPlatWindowsName(path.c_str());
    const std::string relative = EvPlatWindowsName(path.lexically_relative(root).c_str());
    const std::string name = CEvPackManager::NormalizePath(relative.c_str());
    if (pack->FindEntry(name.c_str())) {
      fprintf(stderr, "evpack: two files have the name %s\n", path.c_str());
      ok = false;
      break;
    }
    if (!pack->AddDiskFile(disk.c_str(), name.c_str(), strategy, false)) {
      fprintf(stderr, "evpack: cannot add %s\n", path.c_str());
      ok = false;
      break;
    }
    bytes += pack->FindEntry(name.c_str())->OriginSize;
  }
  if (ok && !pack->Flush()) {
    fprintf(stderr, "evpack: cannot write %s\n", output.c_str());
    ok = false;
  }
  lib.CloseAll();
  if (!ok || std::rename(output.string().append(".tmp").c_str(), output.c_str()) != 0) {
    if (ok) fprintf(stderr, "evpack: cannot replace %s\n", output.c_str());
    lib.DeletePackage(building.c_str());
    return 1;
  }
  printf("evpack: %zu files, %lld bytes -> %s\n", files.size(), (long long)bytes,
         output.c_str());
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Library errors show on the console; no log file is written.
  evBaseInit("+[base]\nName=evpack\n[base.log]\nPriority=3\nConsole=1\n", nullptr, nullptr);
  const int rc = Build(argc, argv);
  evBaseExit();
  return rc;
}
