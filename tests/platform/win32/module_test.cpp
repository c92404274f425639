// Dynamic libraries: the test library built next to this binary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evplat/win32/kernel.h"

namespace {

typedef int (*AddFn)(int, int);

// Runs in the test binary's directory, where the test library lies.
class Libraries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, getcwd(saved_, sizeof saved_));
    ASSERT_EQ(0, chdir(EV_TEST_BINARY_DIR));
  }
  void TearDown() override { ASSERT_EQ(0, chdir(saved_)); }
  char saved_[PATH_MAX];
};

TEST_F(Libraries, DllNamesFindTheSharedObject) {
  for (const char* name : {"evplat_testlib.dll", "EvPlat_TestLib.DLL", "evplat_testlib",
                           ".\\evplat_testlib.dll", "./libevplat_testlib.so"}) {
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(nullptr, module) << name;
    auto add = reinterpret_cast<AddFn>(GetProcAddress(module, "EvPlatTestAdd"));
    ASSERT_NE(nullptr, add) << name;
    EXPECT_EQ(5, add(2, 3));
    EXPECT_TRUE(FreeLibrary(module)) << name;
  }
}

TEST_F(Libraries, MissingLibraryAndSymbol) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryA("no_such_library.dll"));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryA(""));
  EXPECT_EQ(nullptr, LoadLibraryA(nullptr));

  HMODULE module = LoadLibraryA("evplat_testlib.dll");
  ASSERT_NE(nullptr, module);
  SetLastError(0);
  EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchFunction"));
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Libraries, HandlesAreCounted) {
  HMODULE a = LoadLibraryA("evplat_testlib.dll");
  HMODULE b = LoadLibraryA("evplat_testlib.dll");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(FreeLibrary(a));
  // Still loaded once more.
  EXPECT_NE(nullptr, GetProcAddress(b, "EvPlatTestName"));
  EXPECT_TRUE(FreeLibrary(b));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(b));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(b, "EvPlatTestAdd"));
}

TEST_F(Libraries, ModuleFileNames) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  char name[PATH_MAX];
  EXPECT_EQ(static_cast<DWORD>(n), GetModuleFileNameA(nullptr, name, sizeof name));
  EXPECT_STREQ(exe, name);

  // Too small: cut, terminated, the buffer size returned.
  char small[5];
  SetLastError(0);
  EXPECT_EQ(5u, GetModuleFileNameA(nullptr, small, sizeof small));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(std::string(exe, 4), std::string(small));

  HMODULE module = LoadLibraryA("evplat_testlib.dll");
  ASSERT_NE(nullptr, module);
  ASSERT_GT(GetModuleFileNameA(module, name, sizeof name), 0u);
  char dir[PATH_MAX];
  ASSERT_NE(nullptr, realpath(EV_TEST_BINARY_DIR, dir));
  EXPECT_EQ(std::string(dir) + "/libevplat_testlib.so", name);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
