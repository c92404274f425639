#include "base/core/ev_hardware_win32.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/sysinfo.h>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_text_util.h"

// ---- processor record and clock ------------------------------------------------

// The system counter counts nanoseconds; that is the rate until start-up has
// looked at the processor.
double EvSecondsPerTick = 1e-9;

namespace {

bool s_bUseTimeStampCounter = false;
EvHighResTickSource s_tickSource = nullptr;

uint64_t ReadTimeStampCounter() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

uint64_t ReadPerformanceCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<uint64_t>(count.QuadPart);
}

const char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// A registry value of the processor key into the buffer; false leaves it.
bool ReadProcessorValue(const char* name, void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD got = size;
  bool ok = RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(data), &got) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

void EvReadProcessorInfo(EvProcessorInfo* info) {
  if (!info) return;
  info->m_bMMX = IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
  info->m_bUnused1 = info->m_bUnused2 = info->m_bUnused3 = 0;
  info->m_b3DNow = IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
  info->m_bSSE = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
  info->m_bSSE2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
  bool tsc = IsProcessorFeaturePresent(PF_RDTSC_INSTRUCTION_AVAILABLE) != FALSE;
  DWORD mhz = 0;
  if (ReadProcessorValue("~MHz", &mhz, sizeof mhz)) info->m_iMHz = static_cast<int32_t>(mhz);
  uint32_t speed = static_cast<uint32_t>(info->m_iMHz);
  if (tsc && speed != 0) {
    s_bUseTimeStampCounter = true;
    EvSecondsPerTick = 1.0 / (static_cast<double>(speed) * 1000000.0);
  } else {
    // Without a speed the time-stamp counter cannot be converted: the system
    // counter and its own rate are used instead.
    s_bUseTimeStampCounter = false;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EvSecondsPerTick = frequency.QuadPart > 0 ? 1.0 / static_cast<double>(frequency.QuadPart) : 1e-9;
  }
}

uint64_t EvGetHighResTicks() {
  if (s_tickSource) return s_tickSource();
  return s_bUseTimeStampCounter ? ReadTimeStampCounter() : ReadPerformanceCounter();
}

double EvGetHighResCounter() { return static_cast<double>(EvGetHighResTicks()); }

bool EvIsTimeStampCounterUsable() { return s_bUseTimeStampCounter; }

void EvSetHighResTickSource(EvHighResTickSource source) { s_tickSource = source; }

// ---- machine-facts collector ---------------------------------------------------

namespace ev_base {

namespace {

const char kUnknown[] = "Unknown";

EvDisplayFactsSource s_displaySource = nullptr;

uint32_t PlatformDriveStrings(uint32_t size, char* buffer) {
  return GetLogicalDriveStringsA(size, buffer);
}
unsigned PlatformDriveType(const char* root) { return GetDriveTypeA(root); }
bool PlatformDiskSpace(const char* root, uint64_t* freeToUser, uint64_t* total) {
  ULARGE_INTEGER user, all;
  if (!GetDiskFreeSpaceExA(root, &user, &all, nullptr)) return false;
  *freeToUser = user.QuadPart;
  *total = all.QuadPart;
  return true;
}
const EvDriveSource kPlatformDrives = {PlatformDriveStrings, PlatformDriveType, PlatformDiskSpace};
const EvDriveSource* s_driveSource = &kPlatformDrives;

void HardwareCopyText(char* out, size_t size, const char* text) {
  if (!text) return;
  size_t n = strlen(text);
  if (n >= size) n = size - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

typedef DWORD (*GetAdaptersInfoFn)(IP_ADAPTER_INFO*, ULONG*);
typedef DWORD (*GetIfEntryFn)(MIB_IFROW*);

const uint64_t kMegabyte = 1048576;

}  // namespace

// The adapter list as the IP services give it, in one owned block.
struct EvSystemInfoImplWin32::Adapters {
  std::vector<unsigned char> block;
  IP_ADAPTER_INFO* First() { return reinterpret_cast<IP_ADAPTER_INFO*>(block.data()); }
};

EvSystemInfoImplWin32::EvSystemInfoImplWin32()
    : m_bNT(true),
      m_uCpuMHz(0),
      m_uServicePack(0),
      m_uMajor(0),
      m_uMinor(0),
      m_uBuild(0),
      m_uMemoryLoad(0),
      m_ullTotalPhys(0),
      m_ullAvailPhys(0),
      m_ullTotalPageFile(0),
      m_ullAvailPageFile(0),
      m_ullTotalVirtual(0),
      m_ullAvailVirtual(0),
      m_uVideoTotal(0),
      m_uVideoFree(0),
      m_pAdapters(nullptr),
      m_iAdapterCount(0),
      m_iDrivesCount(0),
      m_pfnGetAdaptersInfo(nullptr),
      m_pfnGetIfEntry(nullptr),
      m_pfnGetProcessMemoryInfo(nullptr) {
  HardwareCopyText(m_szCpuName, sizeof m_szCpuName, kUnknown);
  HardwareCopyText(m_szCpuIdentifier, sizeof m_szCpuIdentifier, kUnknown);
  HardwareCopyText(m_szCpuVendor, sizeof m_szCpuVendor, kUnknown);
  HardwareCopyText(m_szOsName, sizeof m_szOsName, kUnknown);
  HardwareCopyText(m_szDisplayDescription, sizeof m_szDisplayDescription, kUnknown);
  HardwareCopyText(m_szDisplayDriver, sizeof m_szDisplayDriver, kUnknown);
  HardwareCopyText(m_szDisplayMode, sizeof m_szDisplayMode, kUnknown);
  HardwareCopyText(m_szUserName, sizeof m_szUserName, kUnknown);
  HardwareCopyText(m_szComputerName, sizeof m_szComputerName, kUnknown);
  HardwareCopyText(m_szLanguage, sizeof m_szLanguage, kUnknown);
  memset(m_drives, 0, sizeof m_drives);
  memset(m_browserVersion, 0, sizeof m_browserVersion);
  m_szAddressText[0] = 0;
}

EvSystemInfoImplWin32::~EvSystemInfoImplWin32() {
  FreeAdapters();
  m_pfnGetAdaptersInfo = m_pfnGetIfEntry = m_pfnGetProcessMemoryInfo = nullptr;
}

void EvSystemInfoImplWin32::FreeAdapters() {
  delete m_pAdapters;
  m_pAdapters = nullptr;
  m_iAdapterCount = 0;
}

void EvSystemInfoImplWin32::SetDisplayFactsSource(EvDisplayFactsSource source) {
  s_displaySource = source;
}

void EvSystemInfoImplWin32::SetDriveSource(const EvDriveSource* source) {
  s_driveSource = source ? source : &kPlatformDrives;
}

bool EvSystemInfoImplWin32::Collect() {
  // The network and process-status services are part of our platform layer,
  // so their entry points are always there.
  m_pfnGetAdaptersInfo = reinterpret_cast<void*>(&GetAdaptersInfo);
  m_pfnGetIfEntry = reinterpret_cast<void*>(&GetIfEntry);
  if (m_bNT) m_pfnGetProcessMemoryInfo = reinterpret_cast<void*>(&GetProcessMemoryInfo);
  CollectOsName();
  CollectProcessor();
  CollectMemory();
  CollectBrowser();
  CollectAdapters();
  DWORD size = USER_NAME_SIZE;
  char user[USER_NAME_SIZE];
  if (GetUserNameA(user, &size)) HardwareCopyText(m_szUserName, sizeof m_szUserName, user);
  CollectDisplay();
  CollectDrives();
  char computer[256];
  size = sizeof computer;
  if (GetComputerNameA(computer, &size) && strlen(computer) < USER_NAME_SIZE)
    HardwareCopyText(m_szComputerName, sizeof m_szComputerName, computer);
  HardwareCopyText(m_szLanguage, sizeof m_szLanguage, "Chinese (PRC)");
  return true;
}

void EvSystemInfoImplWin32::CollectOsName() {
  // The system is named as uname names it ("Linux <release>"). Windows
  // version names, editions and service packs have no counterpart here, so
  // the service pack stays 0; the services that only the NT family had
  // (process status, the extended memory status) are always there.
  EVPLAT_OS_VERSION version;
  if (!EvPlatGetOsVersion(&version)) return;
  m_bNT = true;
  m_uMajor = version.dwMajor;
  m_uMinor = version.dwMinor;
  m_uBuild = version.dwBuild;
  HardwareCopyText(m_szOsName, sizeof m_szOsName, version.szName);
}

void EvSystemInfoImplWin32::CollectProcessor() {
  // Read into 100-byte areas; the fields keep what fits.
  char text[100];
  memset(text, 0, sizeof text);
  if (ReadProcessorValue("Identifier", text, sizeof text - 1))
    HardwareCopyText(m_szCpuIdentifier, sizeof m_szCpuIdentifier, text);
  memset(text, 0, sizeof text);
  if (ReadProcessorValue("VendorIdentifier", text, sizeof text - 1))
    HardwareCopyText(m_szCpuVendor, sizeof m_szCpuVendor, text);
  memset(text, 0, sizeof text);
  if (ReadProcessorValue("ProcessorNameString", text, sizeof text - 1))
    HardwareCopyText(m_szCpuName, sizeof m_szCpuName, text);
  DWORD mhz = 0;
  if (ReadProcessorValue("~MHz", &mhz, sizeof mhz)) m_uCpuMHz = mhz;
}

void EvSystemInfoImplWin32::CollectMemory() {
  MEMORYSTATUSEX ex;
  memset(&ex, 0, sizeof ex);
  ex.dwLength = sizeof ex;
  if (m_bNT && m_uMajor > 4 && GlobalMemoryStatusEx(&ex)) {
    m_uMemoryLoad = ex.dwMemoryLoad;
    m_ullTotalPhys = ex.ullTotalPhys;
    m_ullAvailPhys = ex.ullAvailPhys;
    m_ullTotalPageFile = ex.ullTotalPageFile;
    m_ullAvailPageFile = ex.ullAvailPageFile;
    m_ullTotalVirtual = ex.ullTotalVirtual;
    m_ullAvailVirtual = ex.ullAvailVirtual;
    return;
  }
  MEMORYSTATUS plain;
  memset(&plain, 0, sizeof plain);
  GlobalMemoryStatus(&plain);
  m_uMemoryLoad = plain.dwMemoryLoad;
  m_ullTotalPhys = plain.dwTotalPhys;
  m_ullAvailPhys = plain.dwAvailPhys;
  m_ullTotalPageFile = plain.dwTotalPageFile;
  m_ullAvailPageFile = plain.dwAvailPageFile;
  m_ullTotalVirtual = plain.dwTotalVirtual;
  m_ullAvailVirtual = plain.dwAvailVirtual;
}

bool EvSystemInfoImplWin32::ParseBrowserVersion(const char* text, uint32_t out[4]) {
  if (!text) return false;
  std::vector<int> parts;
  if (EvStrSplitInt(text, ".", parts, false) != 4 || parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint32_t>(parts[i]);
  return true;
}

void EvSystemInfoImplWin32::CollectBrowser() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return;
  char text[101] = {0};
  DWORD size = 100;
  DWORD type = 0;
  if (RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
      ERROR_SUCCESS)
    ParseBrowserVersion(text, m_browserVersion);
  RegCloseKey(key);
}

void EvSystemInfoImplWin32::CollectAdapters() {
  FreeAdapters();
  if (!m_pfnGetAdaptersInfo) return;
  GetAdaptersInfoFn get = reinterpret_cast<GetAdaptersInfoFn>(m_pfnGetAdaptersInfo);
  ULONG size = 0;
  if (get(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return;
  Adapters* adapters = new Adapters();
  adapters->block.assign(size + 1, 0);
  if (get(adapters->First(), &size) != NO_ERROR) {
    delete adapters;
    return;
  }
  m_pAdapters = adapters;
  for (IP_ADAPTER_INFO* a = adapters->First(); a; a = a->Next) ++m_iAdapterCount;
}

void EvSystemInfoImplWin32::CollectDisplay() {
  if (!s_displaySource) return;
  EvDisplayFacts facts;
  memset(&facts, 0, sizeof facts);
  if (!s_displaySource(&facts)) return;
  if (facts.m_bHasAdapter) {
    HardwareCopyText(m_szDisplayDescription, sizeof m_szDisplayDescription, facts.m_szDescription);
    HardwareCopyText(m_szDisplayDriver, sizeof m_szDisplayDriver, facts.m_szDriver);
    snprintf(m_szDisplayMode, sizeof m_szDisplayMode, "[%d*%d][%d][%d]", facts.m_iWidth,
             facts.m_iHeight, facts.m_iRefreshRate, facts.m_iFormat);
  }
  if (facts.m_bHasVideoMemory) {
    m_uVideoTotal = facts.m_uVideoTotal;
    m_uVideoFree = facts.m_uVideoFree;
  }
}

void EvSystemInfoImplWin32::CollectDrives() {
  m_iDrivesCount = 0;
  char strings[DRIVE_STRINGS_SIZE + 2];
  memset(strings, 0, sizeof strings);
  uint32_t length = s_driveSource->m_getDriveStrings(DRIVE_STRINGS_SIZE, strings);
  // A list that does not fit is not read (the call only told its size).
  if (length == 0 || length > DRIVE_STRINGS_SIZE) return;
  for (const char* root = strings; *root && m_iDrivesCount < MAX_DRIVES;
       root += strlen(root) + 1) {
    Drive& d = m_drives[m_iDrivesCount++];
    HardwareCopyText(d.m_szName, sizeof d.m_szName, root);
    d.m_uType = s_driveSource->m_getDriveType(root);
    d.m_iTotalMB = d.m_iFreeMB = 0;
    uint64_t user = 0, total = 0;
    if (d.m_uType == DRIVE_FIXED && s_driveSource->m_getDiskSpace(root, &user, &total)) {
      d.m_iTotalMB = static_cast<int>(total / kMegabyte);
      d.m_iFreeMB = static_cast<int>(user / kMegabyte);
    }
  }
}

void EvSystemInfoImplWin32::GetSummary(EvSystemSummary* s) {
  if (!s) return;
  memset(s, 0, sizeof *s);
  s->m_osName = m_szOsName;
  s->m_cpuName = m_szCpuName;
  s->m_cpuMHz = static_cast<int>(m_uCpuMHz);
  s->m_physicalTotalMB = static_cast<int>(m_ullTotalPhys / kMegabyte);
  s->m_physicalAvailMB = static_cast<int>(m_ullAvailPhys / kMegabyte);
  s->m_language = m_szLanguage;
  s->m_computerName = m_szComputerName;
  s->m_userName = m_szUserName;
  s->m_displayDescription = m_szDisplayDescription;
  s->m_displayDriver = m_szDisplayDriver;
  s->m_videoTotalMB = static_cast<int>(m_uVideoTotal / kMegabyte);
  s->m_videoFreeMB = static_cast<int>(m_uVideoFree / kMegabyte);
  s->m_displayMode = m_szDisplayMode;
  if (m_iAdapterCount > 0) {
    s->m_macAddress = GetAdapterAddress(0);
    if (GetAdapterIpCount(0) > 0) {
      s->m_ipAddress = GetAdapterIp(0, 0);
      s->m_ipMask = GetAdapterMask(0, 0);
    }
  }
}

void EvSystemInfoImplWin32::FillRecord(EvSystemInfoRecord* record) {
  if (!record) return;
  memset(record, 0, sizeof *record);
  EvSystemSummary s;
  GetSummary(&s);
  const size_t n = EvSystemInfoRecord::TEXT_SIZE;
  HardwareCopyText(record->m_szOsName, n, s.m_osName);
  HardwareCopyText(record->m_szCpuName, n, s.m_cpuName);
  record->m_iCpuMHz = s.m_cpuMHz;
  record->m_iPhysicalTotalMB = s.m_physicalTotalMB;
  record->m_iPhysicalAvailMB = s.m_physicalAvailMB;
  HardwareCopyText(record->m_szLanguage, n, s.m_language);
  HardwareCopyText(record->m_szComputerName, n, s.m_computerName);
  HardwareCopyText(record->m_szUserName, n, s.m_userName);
  HardwareCopyText(record->m_szDisplayDescription, n, s.m_displayDescription);
  HardwareCopyText(record->m_szDisplayDriver, n, s.m_displayDriver);
  record->m_iVideoTotalMB = s.m_videoTotalMB;
  record->m_iVideoFreeMB = s.m_videoFreeMB;
  HardwareCopyText(record->m_szDisplayMode, n, s.m_displayMode);
  HardwareCopyText(record->m_szMacAddress, n, s.m_macAddress);
  HardwareCopyText(record->m_szIpAddress, n, s.m_ipAddress);
  HardwareCopyText(record->m_szIpMask, n, s.m_ipMask);
  for (int i = 0; i < m_iDrivesCount; ++i) {
    if (!(record->nDriveCount < EvSystemInfoRecord::MAX_DRIVE_COUNT))
      EvAssertFailed("m_info.nDriveCount < MAX_DRIVE_COUNT", __FILE__, __LINE__);
    EvSystemInfoRecord::Drive& d = record->m_drives[record->nDriveCount++];
    HardwareCopyText(d.m_szName, sizeof d.m_szName, m_drives[i].m_szName);
    d.m_iType = static_cast<int>(m_drives[i].m_uType);
    d.m_iTotalMB = m_drives[i].m_iTotalMB;
    d.m_iFreeMB = m_drives[i].m_iFreeMB;
  }
}

#define EV_DRIVE_INDEX_CHECK(index) \
  ((index) >= 0 && (index) < m_iDrivesCount ? (void)0 : EvAssertFailed("index<m_iDrivesCount", __FILE__, __LINE__))

const char* EvSystemInfoImplWin32::GetDriveName(int index) {
  EV_DRIVE_INDEX_CHECK(index);
  return m_drives[index].m_szName;
}

int EvSystemInfoImplWin32::GetDriveType(int index) {
  EV_DRIVE_INDEX_CHECK(index);
  return static_cast<int>(m_drives[index].m_uType);
}

int EvSystemInfoImplWin32::GetDriveTotalMB(int index) {
  EV_DRIVE_INDEX_CHECK(index);
  return m_drives[index].m_iTotalMB;
}

int EvSystemInfoImplWin32::GetDriveFreeMB(int index) {
  EV_DRIVE_INDEX_CHECK(index);
  return m_drives[index].m_iFreeMB;
}

// ---- network adapters ----------------------------------------------------------

namespace {

IP_ADAPTER_INFO* AdapterAt(IP_ADAPTER_INFO* first, int n) {
  if (n < 0) return nullptr;
  IP_ADAPTER_INFO* a = first;
  for (int i = 0; a && i < n; ++i) a = a->Next;
  return a;
}

const IP_ADDR_STRING* AddressAt(const IP_ADAPTER_INFO* a, int n) {
  if (!a || n < 0) return nullptr;
  const IP_ADDR_STRING* s = &a->IpAddressList;
  for (int i = 0; s && i < n; ++i) s = s->Next;
  return s;
}

}  // namespace

const char* EvSystemInfoImplWin32::GetAdapterName(int adapter) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  return a ? a->AdapterName : nullptr;
}

const char* EvSystemInfoImplWin32::GetAdapterDescription(int adapter) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  return a ? a->Description : nullptr;
}

const char* EvSystemInfoImplWin32::GetAdapterAddress(int adapter) {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  if (!a) return nullptr;
  char* out = m_szAddressText;
  out[0] = 0;
  UINT n = a->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? a->AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
  for (UINT i = 0; i < n; ++i)
    snprintf(out + strlen(out), sizeof m_szAddressText - strlen(out), i ? "-%02X" : "%02X",
             a->Address[i]);
  return out;
}

int EvSystemInfoImplWin32::GetAdapterIndex(int adapter) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  return a ? static_cast<int>(a->Index) : -1;
}

int EvSystemInfoImplWin32::GetAdapterIpCount(int adapter) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  int n = 0;
  for (const IP_ADDR_STRING* s = a ? &a->IpAddressList : nullptr; s; s = s->Next) ++n;
  return n;
}

const char* EvSystemInfoImplWin32::GetAdapterIp(int adapter, int n) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  const IP_ADDR_STRING* s = AddressAt(a, n);
  return s ? s->IpAddress.String : nullptr;
}

const char* EvSystemInfoImplWin32::GetAdapterMask(int adapter, int n) const {
  IP_ADAPTER_INFO* a = m_pAdapters ? AdapterAt(m_pAdapters->First(), adapter) : nullptr;
  const IP_ADDR_STRING* s = AddressAt(a, n);
  return s ? s->IpMask.String : nullptr;
}

bool EvSystemInfoImplWin32::GetAdapterSpeed(int adapter, uint32_t* bitsPerSecond) const {
  int index = GetAdapterIndex(adapter);
  if (index < 0 || !m_pfnGetIfEntry || !bitsPerSecond) return false;
  MIB_IFROW row;
  memset(&row, 0, sizeof row);
  row.dwIndex = static_cast<DWORD>(index);
  if (reinterpret_cast<GetIfEntryFn>(m_pfnGetIfEntry)(&row) != NO_ERROR) return false;
  *bitsPerSecond = row.dwSpeed;
  return true;
}

bool EvSystemInfoImplWin32::GetAdapterOperStatus(int adapter, uint32_t* status) const {
  int index = GetAdapterIndex(adapter);
  if (index < 0 || !m_pfnGetIfEntry || !status) return false;
  MIB_IFROW row;
  memset(&row, 0, sizeof row);
  row.dwIndex = static_cast<DWORD>(index);
  if (reinterpret_cast<GetIfEntryFn>(m_pfnGetIfEntry)(&row) != NO_ERROR) return false;
  *status = row.dwOperStatus;
  return true;
}

}  // namespace ev_base
