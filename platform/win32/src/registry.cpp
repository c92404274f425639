// A read-only registry holding the one key the engine reads: the first
// processor's description, filled from /proc/cpuinfo.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "evplat/win32/crt.h"
#include "internal.h"

namespace {

const char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

struct ProcessorFacts {
  bool hasMhz = false;
  DWORD mhz = 0;
  std::string identifier, vendor, name;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

ProcessorFacts ReadProcessorFacts() {
  ProcessorFacts f;
  std::string family, model, stepping;
  if (FILE* in = fopen("/proc/cpuinfo", "r")) {
    char line[1024];
    bool firstDone = false;
    while (!firstDone && fgets(line, sizeof line, in)) {
      std::string l = line;
      if (Trim(l).empty()) {
        // The first processor's block ends at the first empty line.
        firstDone = !f.vendor.empty() || !f.name.empty() || f.hasMhz;
        continue;
      }
      size_t colon = l.find(':');
      if (colon == std::string::npos) continue;
      std::string key = Trim(l.substr(0, colon)), value = Trim(l.substr(colon + 1));
      if (key == "cpu MHz" && !f.hasMhz) {
        double mhz = atof(value.c_str());
        if (mhz > 0) {
          f.mhz = static_cast<DWORD>(std::lround(mhz));
          f.hasMhz = true;
        }
      } else if (key == "vendor_id" && f.vendor.empty()) {
        f.vendor = value;
      } else if (key == "model name" && f.name.empty()) {
        f.name = value;
      } else if (key == "cpu family" && family.empty()) {
        family = value;
      } else if (key == "model" && model.empty()) {
        model = value;
      } else if (key == "stepping" && stepping.empty()) {
        stepping = value;
      }
    }
    fclose(in);
  }
  if (!f.hasMhz) {
    // Processors that do not report a clock in cpuinfo: the frequency limit.
    if (FILE* in = fopen("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "r")) {
      unsigned long khz = 0;
      if (fscanf(in, "%lu", &khz) == 1 && khz > 0) {
        f.mhz = static_cast<DWORD>((khz + 500) / 1000);
        f.hasMhz = true;
      }
      fclose(in);
    }
  }
  if (!family.empty() && !model.empty() && !stepping.empty())
    f.identifier = "x86 Family " + family + " Model " + model + " Stepping " + stepping;
  return f;
}

const ProcessorFacts& Facts() {
  static std::once_flag once;
  static ProcessorFacts facts;
  std::call_once(once, [] { facts = ReadProcessorFacts(); });
  return facts;
}

// The open key: only the processor key exists below the predefined roots.
struct EvPlatKeyTag {};
EvPlatKeyTag g_processorKey;

HKEY ProcessorKey() { return reinterpret_cast<HKEY>(&g_processorKey); }

bool IsPredefined(HKEY key) { return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER; }

LONG CopyValue(DWORD valueType, const void* bytes, DWORD size, LPDWORD type, BYTE* data,
               LPDWORD dataSize) {
  if (type) *type = valueType;
  if (!data) {
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
  }
  if (!dataSize) return ERROR_INVALID_PARAMETER;
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  memcpy(data, bytes, size);
  *dataSize = size;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD samDesired, HKEY* result) {
  (void)options;
  (void)samDesired;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!subKey || !*subKey) {
    if (!IsPredefined(key) && key != ProcessorKey()) return ERROR_INVALID_HANDLE;
    *result = key;
    return ERROR_SUCCESS;
  }
  if (key == HKEY_LOCAL_MACHINE && _stricmp(subKey, kProcessorKey) == 0) {
    *result = ProcessorKey();
    return ERROR_SUCCESS;
  }
  if (!IsPredefined(key) && key != ProcessorKey()) return ERROR_INVALID_HANDLE;
  return ERROR_FILE_NOT_FOUND;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data,
                      LPDWORD dataSize) {
  (void)reserved;
  if (key != ProcessorKey()) return IsPredefined(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
  if (!valueName) return ERROR_FILE_NOT_FOUND;
  const ProcessorFacts& f = Facts();
  if (_stricmp(valueName, "~MHz") == 0) {
    if (!f.hasMhz) return ERROR_FILE_NOT_FOUND;
    return CopyValue(REG_DWORD, &f.mhz, sizeof f.mhz, type, data, dataSize);
  }
  const std::string* text = nullptr;
  if (_stricmp(valueName, "Identifier") == 0)
    text = &f.identifier;
  else if (_stricmp(valueName, "VendorIdentifier") == 0)
    text = &f.vendor;
  else if (_stricmp(valueName, "ProcessorNameString") == 0)
    text = &f.name;
  if (!text || text->empty()) return ERROR_FILE_NOT_FOUND;
  // Strings are stored with their terminator.
  return CopyValue(REG_SZ, text->c_str(), static_cast<DWORD>(text->size() + 1), type, data,
                   dataSize);
}

LONG RegCloseKey(HKEY key) {
  if (IsPredefined(key) || key == ProcessorKey()) return ERROR_SUCCESS;
  return ERROR_INVALID_HANDLE;
}
