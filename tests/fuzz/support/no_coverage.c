/* The fuzzing build compiles everything with edge coverage, its own programs
   too: the ones that make the sample client's data at build time (the tools,
   the pack writer, the client that writes the scene NPC index) run outside
   AFL++ and get this callback, which records nothing. */
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc(void) {}
