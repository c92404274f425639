// The heap settings are in force from the start of any program that links
// the platform library: memory freed at the top of the main heap or of a
// thread's heap stays with the process instead of going back to the system.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "evplat/win32/process_heap.h"
#include "support/sanitizer_allocator.h"

namespace {

// The sanitizer's allocator ignores the settings.
const bool kOwnAllocator = evtest::SanitizerAllocator();

// Bytes the heaps of every arena hold from the system.
size_t HeapBytes() { return mallinfo2().arena; }

// Many blocks, freed again last first: together far more than glibc's
// default trim threshold lands free at the heap's top. Answers the heap's
// bytes while all the blocks were held.
size_t AllocateAndFree(size_t blockBytes, int blocks) {
  std::vector<void*> held;
  for (int i = 0; i < blocks; ++i) {
    void* p = malloc(blockBytes);
    if (!p) break;
    static_cast<volatile char*>(p)[0] = 1;
    held.push_back(p);
  }
  const size_t peak = HeapBytes();
  for (auto it = held.rbegin(); it != held.rend(); ++it) free(*it);
  return peak;
}

TEST(ProcessHeapTest, TheSettingsAreTheOnesThePlatformNames) {
  const evplat::ProcessHeapSettings& s = evplat::GetProcessHeapSettings();
  EXPECT_GE(s.trimThreshold, size_t(128) << 20);
  EXPECT_GE(s.topPad, size_t(64) << 20);
  EXPECT_EQ(s.mmapThreshold, size_t(32) << 20);
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
  EXPECT_TRUE(evplat::ProcessHeapSettingsApplied());
}

TEST(ProcessHeapTest, FreeingTheTopOfTheMainHeapDoesNotShrinkIt) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
  // 1 MiB blocks are mappings of their own by default; here they come from
  // the heap, and neither they nor the small ones go back once freed.
  for (size_t block : {size_t(96) << 10, size_t(1) << 20}) {
    const char* top = static_cast<const char*>(sbrk(0));
    const size_t held = AllocateAndFree(block, 40);
    EXPECT_GE(static_cast<const char*>(sbrk(0)), top) << block;
    EXPECT_GE(HeapBytes(), held) << block;
  }
}

TEST(ProcessHeapTest, FreeingInAThreadsHeapDoesNotShrinkIt) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
  size_t held = 0, after = 0;
  std::thread worker([&] {
    held = AllocateAndFree(64 << 10, 300);
    after = HeapBytes();
  });
  worker.join();
  EXPECT_GT(held, size_t(300) * (64 << 10));
  EXPECT_GE(after, held);
}

}  // namespace
