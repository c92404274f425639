// Checks shared by the tests of the libraries opened at their first use
// (evplat/win32/lib_loader.h): a table's functions against what the dynamic
// linker binds those names to, and whether a library is in the process.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace libtest {

struct TableRow {
  const char* name;
  void* address;
  const char* library;  // the start of the file name it must come from
};

// Each address is exactly the symbol of its own name in its own library.
inline void ExpectRowsAreTheirLibrarysSymbols(const std::vector<TableRow>& rows) {
  for (const TableRow& row : rows) {
    ASSERT_NE(row.address, nullptr) << row.name;
    Dl_info info;
    ASSERT_NE(dladdr(row.address, &info), 0) << row.name;
    ASSERT_NE(info.dli_sname, nullptr) << row.name;
    EXPECT_STREQ(info.dli_sname, row.name);
    EXPECT_EQ(info.dli_saddr, row.address) << row.name;
    const char* file = std::strrchr(info.dli_fname, '/');
    file = file ? file + 1 : info.dli_fname;
    EXPECT_EQ(std::strncmp(file, row.library, std::strlen(row.library)), 0)
        << row.name << " from " << info.dli_fname;
  }
}

// Whether the library is loaded, without loading it.
inline bool Mapped(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace libtest
