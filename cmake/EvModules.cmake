# One static library per module directory. Sources are picked up from the
# directory's src/ tree so adding a source file needs no list edits.
#
#   ev_module(<target> <dir> [PUBLIC_INCLUDE <dir>...] [DEPS <lib>...])
function(ev_module target dir)
  cmake_parse_arguments(M "" "" "PUBLIC_INCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/src/*.cpp ${dir}/src/*.c)
  if(NOT srcs)
    # Headers only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${M_PUBLIC_INCLUDE})
    if(M_DEPS)
      target_link_libraries(${target} INTERFACE ${M_DEPS})
    endif()
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${M_PUBLIC_INCLUDE}
                             PRIVATE ${dir}/src)
  if(M_DEPS)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  endif()
endfunction()

# One GoogleTest executable per library, from tests/<dir>/*.cpp.
#
#   ev_test(<target> <dir> [LABEL <label>] [DEPS <lib>...] [EXCLUDE <regex>...])
function(ev_test target dir)
  cmake_parse_arguments(T "" "LABEL" "DEPS;EXCLUDE" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(pattern ${T_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE ${EV_TEST_OPTIMIZE})
  target_compile_definitions(${target} PRIVATE
    EV_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    EV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 120 ENVIRONMENT "EVPLAT_WINDOW=null;EVPLAT_D3D8=record;SDL_AUDIODRIVER=dummy")
endfunction()

# Compiles the named test sources of <target> as one unit, for files whose
# cost is mostly the same heavy templates: the unit instantiates them once.
# The unit names its files relative to tests/, so that it reads the same in
# every checkout and the compiler cache shares it.
#
#   ev_test_unity(<target> <name> <source>...)
function(ev_test_unity target name)
  if(NOT TARGET ${target})
    return()
  endif()
  set(content "// Generated: the ${name} tests of ${target} as one unit.\n")
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(APPEND content "#include \"${rel}\"\n")
  endforeach()
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${unit})
endfunction()

# One Google Benchmark program per source file under bench/<name>.cpp.
#
#   ev_bench(<name> [DEPS <lib>...])
function(ev_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# A shared library that a test loads at run time, put next to the test
# binaries and built before the test that loads it.
#
#   ev_test_library(<target> <dir> <test> [DEPS <lib>...])
function(ev_test_library target dir test)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs OR NOT TARGET ${test})
    return()
  endif()
  add_library(${target} SHARED ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/sdk)
  if(L_DEPS)
    target_link_libraries(${target} PRIVATE ${L_DEPS})
  endif()
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(${test} ${target})
endfunction()

# Links every object of the named static libraries into <target>, wherever
# they appear in its link: their classes are made by name, so nothing else
# would pull their records in.
#
#   ev_whole_archive(<target> <lib>...)
function(ev_whole_archive target)
  foreach(lib ${ARGN})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()
