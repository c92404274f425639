// Shared set-up of the pack tests: a fresh working directory per test, the
// base object started with a root log that the test can read, and helpers
// to read and patch raw bytes of files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "pack/pack_file.h"
#include "pack/pack_lib.h"
#include "sdk/base/base_test_support.h"

namespace pack_test {

class PackTest : public evtest::StartedBaseTest {
 protected:
  PackTest() : StartedBaseTest("+[base.engine]\n[base]\nName=packtest\n") {}

  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    std::string pattern = std::string(EV_TEST_BINARY_DIR) + "/packtest_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    m_dir = buf.data();
    ASSERT_EQ(0, chdir(m_dir.c_str()));
    StartedBaseTest::SetUp();
  }

  void TearDown() override {
    StartedBaseTest::TearDown();
    ASSERT_EQ(0, chdir(m_oldCwd.c_str()));
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
  }

  // Messages logged at ERRO since the start of the test, or since ClearLog.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const EvLogEvent& e : m_seen)
      if (e.m_priority == EV_LOG_ERRO) out.push_back(e.m_message);
    return out;
  }
  bool LoggedError(const char* part) const {
    for (const std::string& m : Errors())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  void ClearLog() { m_seen.clear(); }

  std::string m_dir;
  std::string m_oldCwd;
};

// A pack library started for each test as well.
class PackLibraryTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    m_lib.reset(new CPackErrStd);
    m_lib->Init();
  }
  void TearDown() override {
    m_lib.reset();
    PackTest::TearDown();
  }

  CCompress* Mode(int mode) { return m_lib->FindCompress(mode, 0); }

  std::unique_ptr<CPackErrStd> m_lib;
};

inline std::string ReadAll(const char* path) {
  std::string out;
  FILE* f = fopen(path, "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

inline void WriteAll(const char* path, const std::string& bytes) {
  evtest::WriteFileBytes(path, bytes);
}

inline uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

inline void PutU32At(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (8 * i));
}

// Deterministic test content that compresses but is not trivial.
inline std::string Content(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = char('a' + (x >> 16) % 7 + (i % 64 == 0 ? 10 : 0));
  }
  return s;
}

// A memory pack file that runs out of room after a budget of written bytes,
// like a disk that fills up.
class FullDiskPackFile : public CMemoryPackFile {
 public:
  int Write(const void* source, int n) override {
    if (m_budget < 0) return CMemoryPackFile::Write(source, n);
    const int take = n < m_budget ? n : m_budget;
    m_budget -= take;
    return take > 0 ? CMemoryPackFile::Write(source, take) : 0;
  }
  // -1: no limit.
  void SetBudget(int bytes) { m_budget = bytes; }

 private:
  int m_budget = -1;
};

}  // namespace pack_test
