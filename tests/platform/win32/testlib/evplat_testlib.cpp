// A tiny shared library loaded by the dynamic-library tests.
extern "C" __attribute__((visibility("default"))) int EvPlatTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) const char* EvPlatTestName() {
  return "evplat_testlib";
}
