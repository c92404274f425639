// Machine facts of the Windows interface, taken from their Linux sources:
// memory from sysinfo, drives from the mounted file systems with statvfs,
// network adapters from getifaddrs, the system version from uname.
#pragma once

#include <ctime>

#include "evplat/win32/wintypes.h"

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER;

// ---- memory ----------------------------------------------------------------
typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  size_t dwTotalPhys;
  size_t dwAvailPhys;
  size_t dwTotalPageFile;
  size_t dwAvailPageFile;
  size_t dwTotalVirtual;
  size_t dwAvailVirtual;
} MEMORYSTATUS;

typedef struct _MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX;

// Physical memory, physical plus swap as the page file, the address space as
// virtual memory. The plain form saturates at the largest value it holds.
void GlobalMemoryStatus(MEMORYSTATUS* status);
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// ---- drives ----------------------------------------------------------------
#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

// The mount points of real file systems (kernel pseudo file systems left
// out), each ending with "/", as "root\0root\0\0". The length written without
// the last NUL, or the size needed when the buffer is too small; 0 on failure.
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
// From the mounted file system's type; DRIVE_NO_ROOT_DIR when nothing is
// mounted exactly there.
UINT GetDriveTypeA(LPCSTR root);
// statvfs: bytes available to the caller, total bytes and free bytes.
BOOL GetDiskFreeSpaceExA(LPCSTR root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);

// ---- network adapters (the IP helper services) -------------------------------
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1u
#define MIB_IF_TYPE_ETHERNET 6u
#define MIB_IF_TYPE_LOOPBACK 24u
#define NO_ERROR 0u

typedef struct {
  char String[16];
} IP_ADDRESS_STRING, IP_MASK_STRING;

typedef struct _IP_ADDR_STRING {
  struct _IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
} IP_ADDR_STRING;

typedef struct _IP_ADAPTER_INFO {
  struct _IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  IP_ADDR_STRING* CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  time_t LeaseObtained;
  time_t LeaseExpires;
} IP_ADAPTER_INFO;

// The non-loopback interfaces with their IPv4 addresses, as one list inside
// the caller's buffer. ERROR_BUFFER_OVERFLOW with the size needed when the
// buffer is missing or too small; ERROR_NO_DATA when there is no adapter.
#define ERROR_NO_DATA 232u
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size);

#define MAX_INTERFACE_NAME_LEN 256
#define MAXLEN_PHYSADDR 8
#define MIB_IF_OPER_STATUS_NON_OPERATIONAL 0u
#define MIB_IF_OPER_STATUS_UNREACHABLE 1u
#define MIB_IF_OPER_STATUS_DISCONNECTED 2u
#define MIB_IF_OPER_STATUS_CONNECTING 3u
#define MIB_IF_OPER_STATUS_CONNECTED 4u
#define MIB_IF_OPER_STATUS_OPERATIONAL 5u

// The leading fields of an interface row; dwIndex selects the interface.
typedef struct _MIB_IFROW {
  WCHAR wszName[MAX_INTERFACE_NAME_LEN];
  DWORD dwIndex;
  DWORD dwType;
  DWORD dwMtu;
  DWORD dwSpeed;
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAdminStatus;
  DWORD dwOperStatus;
} MIB_IFROW;

// Speed in bits per second (0 when the interface does not say) and the
// operational status; ERROR_INVALID_PARAMETER for an unknown index.
DWORD GetIfEntry(MIB_IFROW* row);

// ---- process status ----------------------------------------------------------
typedef struct _PROCESS_MEMORY_COUNTERS {
  DWORD cb;
  DWORD PageFaultCount;
  size_t PeakWorkingSetSize;
  size_t WorkingSetSize;
  size_t QuotaPeakPagedPoolUsage;
  size_t QuotaPagedPoolUsage;
  size_t QuotaPeakNonPagedPoolUsage;
  size_t QuotaNonPagedPoolUsage;
  size_t PagefileUsage;
  size_t PeakPagefileUsage;
} PROCESS_MEMORY_COUNTERS;

// The current process only (GetCurrentProcess()).
BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb);

// ---- the system's version ------------------------------------------------------
// From uname: the name ("sysname release"), the first three numbers of the
// release, and the build text (the kernel's version line).
typedef struct _EVPLAT_OS_VERSION {
  char szName[64];
  DWORD dwMajor;
  DWORD dwMinor;
  DWORD dwBuild;
  char szBuildText[128];
} EVPLAT_OS_VERSION;
BOOL EvPlatGetOsVersion(EVPLAT_OS_VERSION* version);
