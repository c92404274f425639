/* The fuzzing build compiles everything with edge coverage and the
   sanitizers, its own programs too: the ones that make the sample client's
   data at build time (the tools, the pack writer, the client that writes the
   scene NPC index) run outside AFL++ and get this callback, which records
   nothing. They are no harnesses: what they leave allocated at their exit
   (the client's UI, say) is not looked for, as in the sanitizer build's unit
   programs; any other report still fails the build. */
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc(void) {}

const char* __asan_default_options(void) { return "detect_leaks=0"; }
