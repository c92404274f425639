/* Edge coverage for AFL++ from GCC's -fsanitize-coverage=trace-pc: every
   basic block calls this with its own address as the return address. The
   edge (previous block, this block) is hashed into AFL's shared map, which
   AFL's run-time maps before the fork server starts; until then the pointer
   aims at a private block of at least the map's size. */
#include <stdint.h>

extern uint8_t* __afl_area_ptr;

enum { kMapMask = (1 << 16) - 1 };

static __thread uint32_t s_previous;

__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined")))
void __sanitizer_cov_trace_pc(void) {
  uintptr_t pc = (uintptr_t)__builtin_return_address(0);
  uint32_t block = (uint32_t)((pc ^ (pc >> 15)) * 0x9E3779B1u) >> 16;
  __afl_area_ptr[(block ^ s_previous) & kMapMask]++;
  s_previous = block >> 1;
}
