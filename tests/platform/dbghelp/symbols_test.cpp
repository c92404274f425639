// Symbol look-up for call-stack texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "evplat/dbghelp/dbghelp.h"
#include "evplat/win32/kernel.h"

namespace evtest {

// Visible in the dynamic symbol table (the test links with -rdynamic).
__attribute__((noinline)) int SymbolProbe(int x) {
  asm volatile("" ::: "memory");
  return x * 3 + 1;
}

__attribute__((noinline)) void* ReturnAddressOfCaller() { return __builtin_return_address(0); }

__attribute__((noinline)) void* CallerOfProbe() {
  void* address = ReturnAddressOfCaller();
  asm volatile("" ::: "memory");   // keeps the call from becoming a tail jump
  return address;
}

}  // namespace evtest

namespace {

// A SYMBOL_INFO with room for maxName characters, as callers lay it out.
struct Symbol {
  explicit Symbol(ULONG maxName) : storage(sizeof(SYMBOL_INFO) + maxName + 1, 0) {
    info()->SizeOfStruct = sizeof(SYMBOL_INFO);
    info()->MaxNameLen = maxName;
  }
  SYMBOL_INFO* info() { return reinterpret_cast<SYMBOL_INFO*>(storage.data()); }
  std::vector<unsigned char> storage;
};

DWORD64 AddressOf(void* p) { return static_cast<DWORD64>(reinterpret_cast<uintptr_t>(p)); }

class Symbols : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES, SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES));
    ASSERT_TRUE(SymInitialize(GetCurrentProcess(), nullptr, TRUE));
  }
  void TearDown() override { EXPECT_TRUE(SymCleanup(GetCurrentProcess())); }
};

TEST_F(Symbols, NamesAFunctionWithItsDisplacement) {
  DWORD64 start = AddressOf(reinterpret_cast<void*>(&evtest::SymbolProbe));
  Symbol s(256);
  DWORD64 displacement = 99;
  ASSERT_TRUE(SymFromAddr(GetCurrentProcess(), start + 2, &displacement, s.info()));
  EXPECT_STREQ("evtest::SymbolProbe(int)", s.info()->Name);
  EXPECT_EQ(strlen("evtest::SymbolProbe(int)"), s.info()->NameLen);
  EXPECT_EQ(2u, displacement);
  EXPECT_EQ(start, s.info()->Address);
  EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), start), s.info()->ModBase);
}

TEST_F(Symbols, NamesTheCallerOfAReturnAddress) {
  void* ret = evtest::CallerOfProbe();
  Symbol s(256);
  ASSERT_TRUE(SymFromAddr(GetCurrentProcess(), AddressOf(ret), nullptr, s.info()));
  EXPECT_STREQ("evtest::CallerOfProbe()", s.info()->Name);
}

TEST_F(Symbols, CutToMaxNameLen) {
  DWORD64 start = AddressOf(reinterpret_cast<void*>(&evtest::SymbolProbe));
  Symbol s(8);
  memset(s.info()->Name, '#', 9);
  ASSERT_TRUE(SymFromAddr(GetCurrentProcess(), start, nullptr, s.info()));
  EXPECT_STREQ("evtest:", s.info()->Name);   // seven characters and the terminator
  EXPECT_EQ(7u, s.info()->NameLen);
  EXPECT_EQ('#', s.info()->Name[8]);
}

TEST_F(Symbols, MangledNamesWithoutUndname) {
  SymSetOptions(0);
  Symbol s(256);
  ASSERT_TRUE(SymFromAddr(GetCurrentProcess(), AddressOf(reinterpret_cast<void*>(&evtest::SymbolProbe)),
                          nullptr, s.info()));
  EXPECT_STREQ("_ZN6evtest11SymbolProbeEi", s.info()->Name);
}

TEST_F(Symbols, ModuleBases) {
  EXPECT_EQ(0u, SymGetModuleBase64(GetCurrentProcess(), 0));
  DWORD64 probe = AddressOf(reinterpret_cast<void*>(&evtest::SymbolProbe));
  DWORD64 base = SymGetModuleBase64(GetCurrentProcess(), probe);
  ASSERT_NE(0u, base);
  EXPECT_LE(base, probe);
  // Another function of the same program shares the base; the C library's does not.
  EXPECT_EQ(base, SymGetModuleBase64(GetCurrentProcess(),
                                     AddressOf(reinterpret_cast<void*>(&evtest::CallerOfProbe))));
  DWORD64 libc = SymGetModuleBase64(GetCurrentProcess(), AddressOf(reinterpret_cast<void*>(&abort)));
  EXPECT_NE(0u, libc);
  EXPECT_NE(base, libc);
  // Heap memory lies in no loaded object.
  std::vector<char> heap(64);
  EXPECT_EQ(0u, SymGetModuleBase64(GetCurrentProcess(), AddressOf(heap.data())));
  Symbol s(64);
  EXPECT_FALSE(SymFromAddr(GetCurrentProcess(), AddressOf(heap.data()), nullptr, s.info()));
  EXPECT_FALSE(SymFromAddr(GetCurrentProcess(), 0, nullptr, s.info()));
}

TEST_F(Symbols, NoLineTables) {
  IMAGEHLP_LINE64 line = {};
  line.SizeOfStruct = sizeof line;
  DWORD displacement = 5;
  EXPECT_FALSE(SymGetLineFromAddr64(GetCurrentProcess(),
                                    AddressOf(reinterpret_cast<void*>(&evtest::SymbolProbe)),
                                    &displacement, &line));
  EXPECT_EQ(nullptr, line.FileName);
}

BOOL OneLine(DWORD64 address, const char** file, DWORD* line) {
  if (address != 0x1234) return FALSE;
  *file = "src/one.cpp";
  *line = 17;
  return TRUE;
}

TEST_F(Symbols, LinesComeFromTheLookupGiven) {
  EvPlatSetLineLookup(OneLine);
  IMAGEHLP_LINE64 line = {};
  line.SizeOfStruct = sizeof line;
  DWORD displacement = 5;
  BOOL found = SymGetLineFromAddr64(GetCurrentProcess(), 0x1234, &displacement, &line);
  IMAGEHLP_LINE64 other = {};
  BOOL foundOther = SymGetLineFromAddr64(GetCurrentProcess(), 0x1235, nullptr, &other);
  EvPlatSetLineLookup(nullptr);
  ASSERT_TRUE(found);
  EXPECT_STREQ(line.FileName, "src/one.cpp");
  EXPECT_EQ(line.LineNumber, 17u);
  EXPECT_EQ(displacement, 0u);
  EXPECT_FALSE(foundOther);
  EXPECT_EQ(nullptr, other.FileName);
}

}  // namespace
