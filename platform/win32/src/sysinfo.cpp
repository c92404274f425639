// Machine facts from /proc, sysinfo, statvfs, getifaddrs and uname.
#include "evplat/win32/sysinfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mntent.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "evplat/win32/crt.h"
#include "evplat/win32/kernel.h"
#include "internal.h"

namespace {

void CopyText(char* out, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// ---- mounts ------------------------------------------------------------------

struct Mount {
  std::string root;   // ends with "/"
  std::string type;
};

// Kernel and container bookkeeping that is no drive of the machine.
bool IsPseudoFileSystem(const std::string& type) {
  static const char* const kPseudo[] = {
      "proc",   "sysfs",      "devpts",    "cgroup",    "cgroup2",   "mqueue",  "debugfs",
      "tracefs", "securityfs", "pstore",    "bpf",       "autofs",    "hugetlbfs", "configfs",
      "fusectl", "binfmt_misc", "devtmpfs", "nsfs",      "efivarfs",  "rpc_pipefs", "selinuxfs",
      "ramfs"};
  for (const char* p : kPseudo)
    if (type == p) return true;
  return false;
}

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  FILE* in = setmntent("/proc/mounts", "r");
  if (!in) return mounts;
  struct mntent entry;
  char scratch[4096];
  while (getmntent_r(in, &entry, scratch, sizeof scratch)) {
    std::string type = entry.mnt_type ? entry.mnt_type : "";
    if (IsPseudoFileSystem(type) || !entry.mnt_dir) continue;
    Mount m;
    m.root = entry.mnt_dir;
    if (m.root.empty() || m.root.back() != '/') m.root += '/';
    m.type = type;
    bool seen = false;
    // A path mounted twice is one drive: the later mount is the one in force.
    for (Mount& earlier : mounts)
      if (earlier.root == m.root) {
        earlier.type = m.type;
        seen = true;
      }
    if (!seen) mounts.push_back(m);
  }
  endmntent(in);
  return mounts;
}

UINT DriveTypeOf(const std::string& type) {
  if (type == "tmpfs") return DRIVE_RAMDISK;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  if (type.compare(0, 3, "nfs") == 0 || type == "cifs" || type == "smb3" || type == "smbfs" ||
      type == "fuse.sshfs" || type == "9p")
    return DRIVE_REMOTE;
  if (type == "vfat" || type == "exfat" || type == "fuseblk") return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

std::string RootOf(LPCSTR root) {
  std::string r = root ? root : "";
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

// ---- network -------------------------------------------------------------------

struct Interface {
  std::string name;
  unsigned index = 0;
  bool loopback = false;
  BYTE mac[MAX_ADAPTER_ADDRESS_LENGTH] = {0};
  UINT macLength = 0;
  std::vector<std::pair<std::string, std::string>> addresses;   // address, mask
};

std::vector<Interface> ReadInterfaces() {
  std::vector<Interface> list;
  struct ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (struct ifaddrs* a = all; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    Interface* it = nullptr;
    for (Interface& i : list)
      if (i.name == a->ifa_name) it = &i;
    if (!it) {
      list.push_back(Interface());
      it = &list.back();
      it->name = a->ifa_name;
      it->index = if_nametoindex(a->ifa_name);
    }
    if (a->ifa_flags & IFF_LOOPBACK) it->loopback = true;
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_PACKET) {
      const struct sockaddr_ll* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
      UINT n = ll->sll_halen < MAX_ADAPTER_ADDRESS_LENGTH ? ll->sll_halen : MAX_ADAPTER_ADDRESS_LENGTH;
      memcpy(it->mac, ll->sll_addr, n);
      it->macLength = n;
    } else if (a->ifa_addr->sa_family == AF_INET) {
      char address[INET_ADDRSTRLEN] = {0}, mask[INET_ADDRSTRLEN] = {0};
      inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr)->sin_addr,
                address, sizeof address);
      if (a->ifa_netmask)
        inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in*>(a->ifa_netmask)->sin_addr,
                  mask, sizeof mask);
      it->addresses.emplace_back(address, mask[0] ? mask : "0.0.0.0");
    }
  }
  freeifaddrs(all);
  std::vector<Interface> kept;
  for (const Interface& i : list)
    if (!i.loopback) kept.push_back(i);
  return kept;
}

std::string ReadSysNet(const std::string& name, const char* item) {
  std::string path = "/sys/class/net/" + name + "/" + item;
  std::string text;
  if (FILE* in = fopen(path.c_str(), "r")) {
    char line[128];
    if (fgets(line, sizeof line, in)) text = line;
    fclose(in);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void FillAddress(IP_ADDR_STRING* out, const std::string& address, const std::string& mask) {
  memset(out, 0, sizeof *out);
  CopyText(out->IpAddress.String, sizeof out->IpAddress.String, address);
  CopyText(out->IpMask.String, sizeof out->IpMask.String, mask);
}

}  // namespace

// ---- memory ------------------------------------------------------------------

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo si;
  if (sysinfo(&si) != 0) {
    SetLastError(evplat::ErrorFromErrno(errno));
    return FALSE;
  }
  ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
  ULONGLONG total = si.totalram * unit;
  // Page cache and buffers are memory the system gives back on demand.
  ULONGLONG avail = (si.freeram + si.bufferram) * unit;
  if (FILE* in = fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    while (fgets(line, sizeof line, in))
      if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        avail = kb * 1024ull;
        break;
      }
    fclose(in);
  }
  if (avail > total) avail = total;
  status->dwLength = sizeof *status;
  status->dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
  status->ullTotalPhys = total;
  status->ullAvailPhys = avail;
  status->ullTotalPageFile = total + si.totalswap * unit;
  status->ullAvailPageFile = avail + si.freeswap * unit;
  // The user part of the address space: 47 bits on this platform.
  status->ullTotalVirtual = 1ull << 47;
  status->ullAvailVirtual = status->ullTotalVirtual;
  if (FILE* in = fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (fscanf(in, "%llu", &pages) == 1) {
      ULONGLONG used = pages * static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
      if (used < status->ullTotalVirtual) status->ullAvailVirtual = status->ullTotalVirtual - used;
    }
    fclose(in);
  }
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  MEMORYSTATUSEX ex;
  memset(&ex, 0, sizeof ex);
  GlobalMemoryStatusEx(&ex);
  const ULONGLONG top = std::numeric_limits<size_t>::max();
  auto cut = [top](ULONGLONG v) { return static_cast<size_t>(v > top ? top : v); };
  status->dwLength = sizeof *status;
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = cut(ex.ullTotalPhys);
  status->dwAvailPhys = cut(ex.ullAvailPhys);
  status->dwTotalPageFile = cut(ex.ullTotalPageFile);
  status->dwAvailPageFile = cut(ex.ullAvailPageFile);
  status->dwTotalVirtual = cut(ex.ullTotalVirtual);
  status->dwAvailVirtual = cut(ex.ullAvailVirtual);
}

// ---- drives ------------------------------------------------------------------

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  std::string all;
  for (const Mount& m : ReadMounts()) {
    all += m.root;
    all += '\0';
  }
  if (all.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  DWORD needed = static_cast<DWORD>(all.size() + 1);
  if (!buffer || size < needed) return needed;
  memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = 0;
  return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeA(LPCSTR root) {
  std::string r = RootOf(root);
  for (const Mount& m : ReadMounts())
    if (m.root == r) return DriveTypeOf(m.type);
  return DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExA(LPCSTR root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
  struct statvfs vfs;
  if (!root || statvfs(root, &vfs) != 0) {
    SetLastError(root ? evplat::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}

// ---- network -------------------------------------------------------------------

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<Interface> list = ReadInterfaces();
  if (list.empty()) return ERROR_NO_DATA;
  // Each adapter's further addresses follow the adapter records.
  size_t extra = 0;
  for (const Interface& i : list)
    if (i.addresses.size() > 1) extra += i.addresses.size() - 1;
  ULONG needed = static_cast<ULONG>(list.size() * sizeof(IP_ADAPTER_INFO) +
                                    extra * sizeof(IP_ADDR_STRING));
  if (!info || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  memset(info, 0, needed);
  IP_ADDR_STRING* more = reinterpret_cast<IP_ADDR_STRING*>(info + list.size());
  for (size_t n = 0; n < list.size(); ++n) {
    const Interface& i = list[n];
    IP_ADAPTER_INFO* a = info + n;
    a->Next = n + 1 < list.size() ? info + n + 1 : nullptr;
    a->ComboIndex = i.index;
    CopyText(a->AdapterName, sizeof a->AdapterName, i.name);
    CopyText(a->Description, sizeof a->Description, i.name);
    a->AddressLength = i.macLength;
    memcpy(a->Address, i.mac, i.macLength);
    a->Index = i.index;
    a->Type = i.macLength == 6 ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
    a->CurrentIpAddress = nullptr;
    if (i.addresses.empty()) {
      FillAddress(&a->IpAddressList, "0.0.0.0", "0.0.0.0");
    } else {
      FillAddress(&a->IpAddressList, i.addresses[0].first, i.addresses[0].second);
      IP_ADDR_STRING* last = &a->IpAddressList;
      for (size_t k = 1; k < i.addresses.size(); ++k) {
        FillAddress(more, i.addresses[k].first, i.addresses[k].second);
        last->Next = more;
        last = more++;
      }
    }
    FillAddress(&a->GatewayList, "0.0.0.0", "0.0.0.0");
    FillAddress(&a->DhcpServer, "", "");
  }
  return NO_ERROR;
}

DWORD GetIfEntry(MIB_IFROW* row) {
  if (!row) return ERROR_INVALID_PARAMETER;
  char name[IF_NAMESIZE + 1] = {0};
  if (!if_indextoname(row->dwIndex, name)) return ERROR_INVALID_PARAMETER;
  DWORD index = row->dwIndex;
  memset(row, 0, sizeof *row);
  row->dwIndex = index;
  for (size_t k = 0; name[k] && k < MAX_INTERFACE_NAME_LEN - 1; ++k)
    row->wszName[k] = static_cast<WCHAR>(static_cast<unsigned char>(name[k]));
  // The kernel gives megabits per second, -1 or nothing when it cannot tell.
  long mbits = atol(ReadSysNet(name, "speed").c_str());
  row->dwSpeed = mbits > 0 && mbits < 4295 ? static_cast<DWORD>(mbits) * 1000000u
                 : mbits >= 4295           ? 0xFFFFFFFFu
                                           : 0u;
  std::string mtu = ReadSysNet(name, "mtu");
  row->dwMtu = static_cast<DWORD>(atol(mtu.c_str()));
  std::string state = ReadSysNet(name, "operstate");
  row->dwAdminStatus = 1;
  row->dwOperStatus = state == "up" || state == "unknown" ? MIB_IF_OPER_STATUS_OPERATIONAL
                      : state == "dormant"                ? MIB_IF_OPER_STATUS_CONNECTING
                      : state == "down" || state == "lowerlayerdown"
                          ? MIB_IF_OPER_STATUS_DISCONNECTED
                          : MIB_IF_OPER_STATUS_NON_OPERATIONAL;
  return NO_ERROR;
}

// ---- process status ------------------------------------------------------------

BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb) {
  if (!counters || cb < sizeof *counters || process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(counters, 0, sizeof *counters);
  counters->cb = sizeof *counters;
  FILE* in = fopen("/proc/self/status", "r");
  if (!in) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  char line[256];
  unsigned long long kb = 0;
  while (fgets(line, sizeof line, in)) {
    if (sscanf(line, "VmHWM: %llu kB", &kb) == 1) counters->PeakWorkingSetSize = kb * 1024;
    else if (sscanf(line, "VmRSS: %llu kB", &kb) == 1) counters->WorkingSetSize = kb * 1024;
    else if (sscanf(line, "VmSize: %llu kB", &kb) == 1) counters->PagefileUsage = kb * 1024;
    else if (sscanf(line, "VmPeak: %llu kB", &kb) == 1) counters->PeakPagefileUsage = kb * 1024;
  }
  fclose(in);
  return TRUE;
}

// ---- version -------------------------------------------------------------------

BOOL EvPlatGetOsVersion(EVPLAT_OS_VERSION* version) {
  if (!version) return FALSE;
  memset(version, 0, sizeof *version);
  struct utsname u;
  if (uname(&u) != 0) {
    SetLastError(evplat::ErrorFromErrno(errno));
    return FALSE;
  }
  CopyText(version->szName, sizeof version->szName, std::string(u.sysname) + " " + u.release);
  unsigned numbers[3] = {0, 0, 0};
  const char* p = u.release;
  for (int k = 0; k < 3 && *p; ++k) {
    char* end = nullptr;
    unsigned long v = strtoul(p, &end, 10);
    if (end == p) break;
    numbers[k] = static_cast<unsigned>(v);
    p = end;
    if (*p != '.') break;
    ++p;
  }
  version->dwMajor = numbers[0];
  version->dwMinor = numbers[1];
  version->dwBuild = numbers[2];
  CopyText(version->szBuildText, sizeof version->szBuildText, u.version);
  return TRUE;
}
