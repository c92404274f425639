#include "evplat/win32/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstring>
#include <string>
#include <vector>

#include "evplat/win32/kernel.h"

namespace {

std::vector<std::string> DriveRoots() {
  DWORD needed = GetLogicalDriveStringsA(0, nullptr);
  std::vector<char> buffer(needed + 1);
  DWORD length = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
  std::vector<std::string> roots;
  if (length == 0 || length >= buffer.size()) return roots;
  for (const char* p = buffer.data(); *p; p += strlen(p) + 1) roots.push_back(p);
  return roots;
}

TEST(SysInfoTest, MemoryStatusAddsUp) {
  MEMORYSTATUSEX ex;
  memset(&ex, 0, sizeof ex);
  ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
  EXPECT_EQ(ex.dwLength, sizeof ex);
  EXPECT_GT(ex.ullTotalPhys, 0u);
  EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
  EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
  EXPECT_LE(ex.dwMemoryLoad, 100u);
  EXPECT_LE(ex.ullAvailVirtual, ex.ullTotalVirtual);
  MEMORYSTATUS plain;
  GlobalMemoryStatus(&plain);
  EXPECT_EQ(plain.dwTotalPhys, static_cast<size_t>(ex.ullTotalPhys));
  EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

TEST(SysInfoTest, DrivesAreMountPointsWithTheirSpace) {
  std::vector<std::string> roots = DriveRoots();
  ASSERT_FALSE(roots.empty());
  bool hasRoot = false;
  for (const std::string& r : roots) {
    EXPECT_EQ(r.back(), '/') << r;
    if (r == "/") hasRoot = true;
    EXPECT_NE(r, "/proc/");
    EXPECT_NE(r, "/sys/");
  }
  EXPECT_TRUE(hasRoot);
  UINT type = GetDriveTypeA("/");
  EXPECT_TRUE(type >= DRIVE_REMOVABLE && type <= DRIVE_RAMDISK) << type;
  EXPECT_EQ(GetDriveTypeA("/no/such/mount/"), DRIVE_NO_ROOT_DIR);
  ULARGE_INTEGER user, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("/", &user, &total, &free));
  struct statvfs vfs;
  ASSERT_EQ(statvfs("/", &vfs), 0);
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  EXPECT_LE(user.QuadPart, free.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExA("/no/such/mount/", &user, &total, &free));
  // A buffer too small gets the size needed and nothing written.
  char tiny[2] = {'x', 'x'};
  DWORD needed = GetLogicalDriveStringsA(sizeof tiny, tiny);
  EXPECT_GT(needed, sizeof tiny);
  EXPECT_EQ(tiny[0], 'x');
}

TEST(SysInfoTest, AdaptersComeAsOneListInTheCallersBlock) {
  ULONG size = 0;
  DWORD result = GetAdaptersInfo(nullptr, &size);
  if (result == ERROR_NO_DATA) GTEST_SKIP() << "no network adapter besides loopback here";
  ASSERT_EQ(result, ERROR_BUFFER_OVERFLOW);
  ASSERT_GE(size, sizeof(IP_ADAPTER_INFO));
  std::vector<unsigned char> block(size);
  IP_ADAPTER_INFO* first = reinterpret_cast<IP_ADAPTER_INFO*>(block.data());
  ULONG small = size - 1;
  EXPECT_EQ(GetAdaptersInfo(first, &small), ERROR_BUFFER_OVERFLOW);
  ASSERT_EQ(GetAdaptersInfo(first, &size), NO_ERROR);
  for (IP_ADAPTER_INFO* a = first; a; a = a->Next) {
    EXPECT_GE(reinterpret_cast<unsigned char*>(a), block.data());
    EXPECT_LT(reinterpret_cast<unsigned char*>(a), block.data() + block.size());
    EXPECT_NE(std::string(a->AdapterName), "lo");
    EXPECT_GT(a->Index, 0u);
    EXPECT_LE(strlen(a->IpAddressList.IpAddress.String), 15u);
    MIB_IFROW row;
    memset(&row, 0, sizeof row);
    row.dwIndex = a->Index;
    ASSERT_EQ(GetIfEntry(&row), NO_ERROR);
    EXPECT_LE(row.dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
  }
  MIB_IFROW none;
  memset(&none, 0, sizeof none);
  none.dwIndex = 0x7FFFFFF0u;
  EXPECT_EQ(GetIfEntry(&none), ERROR_INVALID_PARAMETER);
}

TEST(SysInfoTest, OsVersionComesFromTheKernel) {
  EVPLAT_OS_VERSION v;
  ASSERT_TRUE(EvPlatGetOsVersion(&v));
  std::string name = v.szName;
  EXPECT_EQ(name.rfind("Linux ", 0), 0u) << name;
  EXPECT_NE(name.find(std::to_string(v.dwMajor) + "." + std::to_string(v.dwMinor)), std::string::npos) << name;
  EXPECT_GE(v.dwMajor, 2u);
  EXPECT_FALSE(EvPlatGetOsVersion(nullptr));
}

TEST(SysInfoTest, ProcessMemoryOfThisProcessOnly) {
  PROCESS_MEMORY_COUNTERS c;
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c));
  EXPECT_GT(c.WorkingSetSize, 0u);
  EXPECT_GE(c.PeakWorkingSetSize, c.WorkingSetSize);
  EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &c, 4));
}

}  // namespace
