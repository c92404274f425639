// Machine facts. The processor record and the high-resolution clock are
// filled once at base start-up and read by the performance counters, the
// tick profile and the engines; the clock never fails (it falls back to the
// system's performance counter). The machine-facts collector gathers
// processor, memory, system, user, display, network and drive facts; a fact
// it cannot read stays "Unknown" or 0, never an error.
#pragma once

#include <cstdint>

// Processor record of the base object; zero until EvReadProcessorInfo.
struct EvProcessorInfo {
  int32_t m_bMMX;
  int32_t m_bUnused1;
  int32_t m_bUnused2;
  int32_t m_bUnused3;
  int32_t m_b3DNow;
  int32_t m_bSSE;
  int32_t m_bSSE2;
  int32_t m_iMHz;
};

// Fills the record from the processor-feature queries and the registry's
// "~MHz", and sets up the clock from them.
void EvReadProcessorInfo(EvProcessorInfo* info);

// The tick count: the time-stamp counter when usable, else the system's
// performance counter.
double EvGetHighResCounter();
uint64_t EvGetHighResTicks();

// True when the ticks come from the time-stamp counter.
bool EvIsTimeStampCounterUsable();

// Seconds per tick; callers multiply a tick difference by it.
extern double EvSecondsPerTick;

// Replaces the tick source (tests drive the profiler with a clock of their
// own); null goes back to the real counter.
typedef uint64_t (*EvHighResTickSource)();
void EvSetHighResTickSource(EvHighResTickSource source);

namespace ev_base {

// What the collector gives in one piece. Texts point into the collector and
// are null when the fact does not exist (no network adapter, no address).
struct EvSystemSummary {
  const char* m_osName;
  const char* m_cpuName;
  int m_cpuMHz;
  int m_physicalTotalMB;
  int m_physicalAvailMB;
  const char* m_language;
  const char* m_computerName;
  const char* m_userName;
  const char* m_displayDescription;
  const char* m_displayDriver;
  int m_videoTotalMB;
  int m_videoFreeMB;
  const char* m_displayMode;
  const char* m_macAddress;
  const char* m_ipAddress;
  const char* m_ipMask;
};

class IEvSystemInfoImpl {
 public:
  virtual ~IEvSystemInfoImpl() {}
  virtual bool Collect() = 0;
  virtual void GetSummary(EvSystemSummary* summary) = 0;
  virtual int GetDriveCount() = 0;
  virtual const char* GetDriveName(int index) = 0;
  virtual int GetDriveType(int index) = 0;
  virtual int GetDriveTotalMB(int index) = 0;
  virtual int GetDriveFreeMB(int index) = 0;
};

// The public information record: summary texts in fixed fields and the drives.
struct EvSystemInfoRecord {
  enum { TEXT_SIZE = 128, MAX_DRIVE_COUNT = 25, DRIVE_NAME_SIZE = 6 };
  struct Drive {
    char m_szName[DRIVE_NAME_SIZE];
    int m_iType;
    int m_iTotalMB;
    int m_iFreeMB;
  };
  char m_szOsName[TEXT_SIZE];
  char m_szCpuName[TEXT_SIZE];
  int m_iCpuMHz;
  int m_iPhysicalTotalMB;
  int m_iPhysicalAvailMB;
  char m_szLanguage[TEXT_SIZE];
  char m_szComputerName[TEXT_SIZE];
  char m_szUserName[TEXT_SIZE];
  char m_szDisplayDescription[TEXT_SIZE];
  char m_szDisplayDriver[TEXT_SIZE];
  int m_iVideoTotalMB;
  int m_iVideoFreeMB;
  char m_szDisplayMode[TEXT_SIZE];
  char m_szMacAddress[TEXT_SIZE];
  char m_szIpAddress[TEXT_SIZE];
  char m_szIpMask[TEXT_SIZE];
  int nDriveCount;
  Drive m_drives[MAX_DRIVE_COUNT];
};

// What the graphics layer reports of the display adapters, through the seam
// below: the texts and mode of the last adapter, and the video memory.
struct EvDisplayFacts {
  char m_szDescription[128];
  char m_szDriver[64];
  int m_iWidth;
  int m_iHeight;
  int m_iRefreshRate;
  int m_iFormat;
  uint32_t m_uVideoTotal;
  uint32_t m_uVideoFree;
  bool m_bHasAdapter;       // false leaves the display texts and mode as they were
  bool m_bHasVideoMemory;   // false leaves the video memory 0
};
// Filled by the graphics layer once it exists; false when it has no device.
typedef bool (*EvDisplayFactsSource)(EvDisplayFacts* facts);

// Where the collector takes the drive list; the platform's by default.
struct EvDriveSource {
  // "root\0root\0\0" into the buffer; the length needed, or 0 on failure.
  uint32_t (*m_getDriveStrings)(uint32_t size, char* buffer);
  unsigned (*m_getDriveType)(const char* root);
  // Free bytes for the user and total bytes.
  bool (*m_getDiskSpace)(const char* root, uint64_t* freeToUser, uint64_t* total);
};

class EvSystemInfoImplWin32 : public IEvSystemInfoImpl {
 public:
  enum {
    NAME_SIZE = 64,
    DISPLAY_DESCRIPTION_SIZE = 128,
    DISPLAY_MODE_SIZE = 32,
    USER_NAME_SIZE = 128,
    MAX_DRIVES = 20,
    DRIVE_STRINGS_SIZE = 160,
    DRIVE_FIXED = 3,
  };

  EvSystemInfoImplWin32();
  ~EvSystemInfoImplWin32() override;
  EvSystemInfoImplWin32(const EvSystemInfoImplWin32&) = delete;
  EvSystemInfoImplWin32& operator=(const EvSystemInfoImplWin32&) = delete;

  bool Collect() override;
  void GetSummary(EvSystemSummary* summary) override;
  int GetDriveCount() override { return m_iDrivesCount; }
  const char* GetDriveName(int index) override;
  int GetDriveType(int index) override;
  int GetDriveTotalMB(int index) override;
  int GetDriveFreeMB(int index) override;

  // Summary texts and drives into the public record.
  void FillRecord(EvSystemInfoRecord* record);

  // Network adapters by index; null, -1 or false past the end.
  int GetAdapterCount() const { return m_iAdapterCount; }
  const char* GetAdapterName(int adapter) const;
  const char* GetAdapterDescription(int adapter) const;
  // "xx-xx-xx-xx-xx-xx" in a text of the collector.
  const char* GetAdapterAddress(int adapter);
  int GetAdapterIndex(int adapter) const;
  int GetAdapterIpCount(int adapter) const;
  const char* GetAdapterIp(int adapter, int n) const;
  const char* GetAdapterMask(int adapter, int n) const;
  bool GetAdapterSpeed(int adapter, uint32_t* bitsPerSecond) const;
  bool GetAdapterOperStatus(int adapter, uint32_t* status) const;

  bool IsNtFamily() const { return m_bNT; }
  const char* GetOsName() const { return m_szOsName; }
  const char* GetCpuName() const { return m_szCpuName; }
  const char* GetCpuIdentifier() const { return m_szCpuIdentifier; }
  const char* GetCpuVendor() const { return m_szCpuVendor; }
  int GetCpuMHz() const { return static_cast<int>(m_uCpuMHz); }
  uint32_t GetVersionMajor() const { return m_uMajor; }
  uint32_t GetVersionMinor() const { return m_uMinor; }
  uint32_t GetVersionBuild() const { return m_uBuild; }
  uint64_t GetPhysicalTotal() const { return m_ullTotalPhys; }
  uint64_t GetPhysicalAvail() const { return m_ullAvailPhys; }
  uint32_t GetMemoryLoad() const { return m_uMemoryLoad; }
  const char* GetUserName() const { return m_szUserName; }
  const char* GetComputerName() const { return m_szComputerName; }
  const char* GetLanguage() const { return m_szLanguage; }
  const char* GetDisplayDescription() const { return m_szDisplayDescription; }
  const char* GetDisplayDriver() const { return m_szDisplayDriver; }
  const char* GetDisplayMode() const { return m_szDisplayMode; }
  uint32_t GetVideoTotal() const { return m_uVideoTotal; }
  uint32_t GetVideoFree() const { return m_uVideoFree; }
  const uint32_t* GetBrowserVersion() const { return m_browserVersion; }

  // A version text split at dots; true and the four numbers only when it has
  // exactly four parts.
  static bool ParseBrowserVersion(const char* text, uint32_t out[4]);

  // The graphics layer's seam; null (the default) leaves the display facts.
  static void SetDisplayFactsSource(EvDisplayFactsSource source);
  // Null restores the platform's drives.
  static void SetDriveSource(const EvDriveSource* source);

 private:
  struct Drive {
    char m_szName[6];
    unsigned m_uType;
    int m_iTotalMB;
    int m_iFreeMB;
  };
  struct Adapters;

  void CollectOsName();
  void CollectProcessor();
  void CollectMemory();
  void CollectBrowser();
  void CollectAdapters();
  void CollectDisplay();
  void CollectDrives();
  void FreeAdapters();

  bool m_bNT;
  char m_szCpuName[NAME_SIZE];
  char m_szCpuIdentifier[NAME_SIZE];
  char m_szCpuVendor[NAME_SIZE];
  char m_szOsName[NAME_SIZE];
  uint32_t m_uCpuMHz;
  uint32_t m_uServicePack;
  uint32_t m_uMajor;
  uint32_t m_uMinor;
  uint32_t m_uBuild;
  uint32_t m_uMemoryLoad;
  uint64_t m_ullTotalPhys;
  uint64_t m_ullAvailPhys;
  uint64_t m_ullTotalPageFile;
  uint64_t m_ullAvailPageFile;
  uint64_t m_ullTotalVirtual;
  uint64_t m_ullAvailVirtual;
  char m_szDisplayDescription[DISPLAY_DESCRIPTION_SIZE];
  char m_szDisplayDriver[NAME_SIZE];
  char m_szDisplayMode[DISPLAY_MODE_SIZE];
  uint32_t m_uVideoTotal;
  uint32_t m_uVideoFree;
  char m_szUserName[USER_NAME_SIZE];
  char m_szComputerName[USER_NAME_SIZE];
  char m_szLanguage[NAME_SIZE];
  Adapters* m_pAdapters;
  int m_iAdapterCount;
  Drive m_drives[MAX_DRIVES];
  int m_iDrivesCount;
  uint32_t m_browserVersion[4];
  // The optional network and process-status entry points.
  void* m_pfnGetAdaptersInfo;
  void* m_pfnGetIfEntry;
  void* m_pfnGetProcessMemoryInfo;
  char m_szAddressText[24];
};

}  // namespace ev_base
