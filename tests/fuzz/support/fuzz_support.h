// What every fuzz harness shares: the engine base started once per process
// with a silent log, a scratch directory that is the working directory while
// the harness runs (so whatever an input names on disk lands there), and a
// reader that takes typed fields off the front of an input. A harness defines
// LLVMFuzzerTestOneInput; it must return 0 whatever the input holds, and any
// crash, sanitizer report, hang or runaway allocation is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace evfuzz {

// Largest input a structured harness gives any single field, so one input
// never asks for more than a bounded amount of work.
constexpr size_t kMaxField = 1 << 20;

// Starts the engine base on first use (plain files, every log line formatted
// and dropped) and makes the scratch directory the working directory. The
// ini text is the whole start-up configuration of that first call; the
// default starts no engine.
void StartBase(const char* ini = nullptr);

// The scratch directory, created on first use and removed at exit.
const std::string& ScratchDir();

// Writes bytes to a file of that name in the scratch directory; false when
// the file cannot be written. Returns the name as given (relative to it).
bool WriteScratchFile(const char* name, const void* data, size_t size);

// Typed fields off the front of an input; past the end every read gives 0 or
// an empty run, so a harness never needs to test for the end itself.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}

  bool Empty() const { return m_left == 0; }
  size_t Left() const { return m_left; }

  uint8_t U8() {
    if (!m_left) return 0;
    --m_left;
    return *m_p++;
  }
  // Little-endian fields, one read per statement: the order in which the
  // operands of one expression (or the arguments of one call) are evaluated
  // is unspecified, and the builds do differ, which would make one input
  // mean different things in different builds. Harnesses follow the same
  // rule: never two reads in one expression or one call.
  uint16_t U16() {
    const uint16_t low = U8();
    const uint16_t high = U8();
    return static_cast<uint16_t>(low | (high << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    const uint32_t high = U16();
    return low | (high << 16);
  }
  uint64_t U64() {
    const uint64_t low = U32();
    const uint64_t high = U32();
    return low | (high << 32);
  }
  bool Bool() { return (U8() & 1) != 0; }

  // Up to n bytes (fewer at the end).
  std::string Bytes(size_t n) {
    if (n > m_left) n = m_left;
    std::string out(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    m_left -= n;
    return out;
  }
  // A u16 length, then that many bytes.
  std::string Field() { return Bytes(U16()); }
  // Everything that is left.
  std::string Rest() { return Bytes(m_left); }

 private:
  const uint8_t* m_p;
  size_t m_left;
};

}  // namespace evfuzz
