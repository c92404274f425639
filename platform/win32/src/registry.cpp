// A read-only registry holding the one key the engine reads: the first
// processor's description, its texts from /proc/cpuinfo and its speed timed
// from the time-stamp counter.
#include <time.h>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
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

ULONGLONG MachineCounter() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

ULONGLONG MachineNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000000000u + static_cast<ULONGLONG>(ts.tv_nsec);
}

void MachinePause() {
  struct timespec ms = {0, 1000000};
  nanosleep(&ms, nullptr);
}

struct Sources {
  ULONGLONG (*readCounter)() = MachineCounter;
  ULONGLONG (*readNanoseconds)() = MachineNanoseconds;
  void (*pause)() = MachinePause;
  std::string cpuinfo = "/proc/cpuinfo";
  std::string maxFrequency = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
};

// The counter and the clock at one moment: the counter read between two
// clock reads, from the closest of a few tries, so a preemption between the
// reads does not skew the pair.
struct Reading {
  ULONGLONG counter = 0;
  ULONGLONG ns = 0;
};

Reading ReadTogether(const Sources& src) {
  Reading best;
  ULONGLONG closest = UINT64_MAX;
  for (int i = 0; i < 5; ++i) {
    const ULONGLONG before = src.readNanoseconds();
    const ULONGLONG counter = src.readCounter();
    const ULONGLONG after = src.readNanoseconds();
    if (after >= before && after - before < closest) {
      closest = after - before;
      best.counter = counter;
      best.ns = before + (after - before) / 2;
    }
  }
  return best;
}

// How long the counter is timed: the reads' own cost is then a few parts
// per million of it, and start-up waits for it once.
const ULONGLONG kTimingNs = 20000000;
const int kTimingPausesMax = 200;

// The rate of the time-stamp counter in MHz, timed against the monotonic
// clock; 0 without a counter that moves. "cpu MHz" of cpuinfo is not it: on a
// machine that scales its clock that is the clock of the moment, while the
// counter keeps its own rate, and every high-resolution timing is made of
// counter ticks.
DWORD TimeCounterMhz(const Sources& src) {
  const Reading start = ReadTogether(src);
  Reading end = start;
  for (int i = 0; i < kTimingPausesMax && end.ns - start.ns < kTimingNs; ++i) {
    src.pause();
    end = ReadTogether(src);
  }
  if (end.ns <= start.ns || end.ns - start.ns < kTimingNs || end.counter <= start.counter) return 0;
  const double mhz = static_cast<double>(end.counter - start.counter) * 1000.0 / static_cast<double>(end.ns - start.ns);
  return mhz >= 1.0 && mhz < 4294967295.0 ? static_cast<DWORD>(std::lround(mhz)) : 0;
}

ProcessorFacts ReadProcessorFacts(const Sources& src) {
  ProcessorFacts f;
  std::string family, model, stepping;
  if (FILE* in = fopen(src.cpuinfo.c_str(), "r")) {
    char line[1024];
    bool firstDone = false;
    while (!firstDone && fgets(line, sizeof line, in)) {
      std::string l = line;
      if (Trim(l).empty()) {
        // The first processor's block ends at the first empty line.
        firstDone = !f.vendor.empty() || !f.name.empty() || !family.empty();
        continue;
      }
      size_t colon = l.find(':');
      if (colon == std::string::npos) continue;
      std::string key = Trim(l.substr(0, colon)), value = Trim(l.substr(colon + 1));
      if (key == "vendor_id" && f.vendor.empty()) {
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
  f.mhz = TimeCounterMhz(src);
  f.hasMhz = f.mhz != 0;
  if (!f.hasMhz) {
    // Without a time-stamp counter: the frequency limit, not the clock of
    // the moment.
    if (FILE* in = fopen(src.maxFrequency.c_str(), "r")) {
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

struct FactsState {
  std::mutex lock;
  Sources sources;
  bool read = false;
  ProcessorFacts facts;
};

FactsState& State() {
  static FactsState state;
  return state;
}

// Read once, on the first query after start-up or after the sources change.
ProcessorFacts Facts() {
  FactsState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!s.read) {
    s.facts = ReadProcessorFacts(s.sources);
    s.read = true;
  }
  return s.facts;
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
  const ProcessorFacts f = Facts();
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

void EvPlatSetProcessorSources(const EVPLAT_PROCESSOR_SOURCES* sources) {
  FactsState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.sources = Sources();
  if (sources) {
    if (sources->readCounter) s.sources.readCounter = sources->readCounter;
    if (sources->readNanoseconds) s.sources.readNanoseconds = sources->readNanoseconds;
    if (sources->pause) s.sources.pause = sources->pause;
    if (sources->cpuinfoPath) s.sources.cpuinfo = sources->cpuinfoPath;
    if (sources->maxFrequencyPath) s.sources.maxFrequency = sources->maxFrequencyPath;
  }
  s.read = false;
}
