# One library per module directory. Sources are picked up from the
# directory's src/ tree so adding a source file needs no list edits.
#
#   ev_module(<target> <dir> [BATCH [PACK]] [PUBLIC_INCLUDE <dir>...] [DEPS <lib>...])
#
# BATCH compiles the sources in units of EV_LIB_BATCH (see ev_source_batches);
# such a module has the source root on its include path. PACK lets its folders
# share units (see ev_library_batches).
set(EV_LIB_BATCH 8 CACHE STRING "Library sources compiled together as one unit, of one folder or (PACK) folder after folder (1: each alone)")
# The modules are static libraries. The sanitizer build makes them shared:
# its seventy fuzz harnesses each linked most of the sanitized game library
# again (about 90 MB a program, a third of that build's time).
option(EV_SHARED_LIBS "Make the module libraries shared libraries" OFF)
if(EV_SHARED_LIBS)
  set(EV_LIB_KIND SHARED)
else()
  set(EV_LIB_KIND STATIC)
endif()
function(ev_module target dir)
  cmake_parse_arguments(M "BATCH;PACK" "" "PUBLIC_INCLUDE;DEPS" ${ARGN})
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
  if(M_BATCH AND M_PACK)
    ev_library_batches(${target} PACK ${srcs})
  elseif(M_BATCH)
    ev_library_batches(${target} ${srcs})
  else()
    add_library(${target} ${EV_LIB_KIND} ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${M_PUBLIC_INCLUDE}
                             PRIVATE ${dir}/src)
  if(M_DEPS)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  endif()
endfunction()

# Makes the library <target> from <source>..., EV_LIB_BATCH files of a
# folder to a unit. A library file's cost at full optimisation is still mostly
# the project's headers. PACK lets the folders follow one another in the same
# units, for a library of many small folders that each paid for the game
# headers alone; a new file then reshuffles the units after it.
#
#   ev_library_batches(<target> [PACK] <source>...)
function(ev_library_batches target)
  add_library(${target} ${EV_LIB_KIND})
  ev_source_batches(${target} ${EV_LIB_BATCH} ${CMAKE_SOURCE_DIR} "sources" ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  if(EV_LIB_BATCH GREATER 1)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One GoogleTest executable per library, from tests/<dir>/*.cpp.
#
#   ev_test(<target> <dir> [LABEL <label>] [DEPS <lib>...] [EXCLUDE <regex>...]
#           [SOLO <regex>...] [COST <cost>] [PER_TEST] [ALONE <suite>...])
#
# Its tests run a suite to a process (PER_TEST: a test to a process); the
# tests of an ALONE suite each get a process of their own.
#
# A test file's cost is mostly the project's headers it reads (about 40 % of a
# unit of eight), so a program's files are compiled EV_TEST_BATCH at a time as
# one unit, folder after folder (see ev_test_batches): sixteen to a unit took
# 30 % less than eight, letting the folders share units another 40 %, and
# thirty-two to a unit a quarter less CPU again than sixteen (test_base,
# test_actor, test_scene, test_game_client_gl: 152 CPU-s against 202), and
# sixty-four a tenth less than thirty-two (test_shared, test_game_client,
# test_base and test_ui: 358 CPU-s against 403).
# Files matching a SOLO pattern are left to themselves.
set(EV_TEST_BATCH 64 CACHE STRING "Test sources of one program compiled together as one unit (1: each alone)")
function(ev_test target dir)
  cmake_parse_arguments(T "PER_TEST" "LABEL;COST" "DEPS;EXCLUDE;SOLO;ALONE" ${ARGN})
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
  set(batched ${srcs})
  foreach(pattern ${T_SOLO})
    list(FILTER batched EXCLUDE REGEX "${pattern}")
  endforeach()
  set(solo ${srcs})
  list(REMOVE_ITEM solo ${batched})
  add_executable(${target} ${solo})
  ev_test_batches(${target} ${batched})
  if(EV_TEST_OBJECTS_FROM)
    ev_reuse_test_objects(${target})
  endif()
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  ev_program_link_threads(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # A fixture in an anonymous namespace is right in its own file; the warning
  # only says the file is now read through a batch unit.
  target_compile_options(${target} PRIVATE ${EV_TEST_OPTIMIZE} -Wno-subobject-linkage)
  target_compile_definitions(${target} PRIVATE
    EV_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    EV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # Each test process builds its fixtures from nothing: on 4 KB pages much of
  # its time went to faulting in fresh heap, so the C library's heap asks for
  # huge pages (same allocations, fewer faults). The heap grows 2 MB at a time
  # from an unaligned start, and a huge page needs a whole aligned 2 MB of it
  # untouched: with 16 MB kept spare at its top the heap has such blocks
  # before the first allocation lands in them.
  set(tunables "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=16777216")
  # Every test runs on the null window, the recording device and the silent
  # audio driver.
  set(environment "EVPLAT_WINDOW=null;EVPLAT_D3D8=record;SDL_AUDIODRIVER=dummy")
  # The software rasterizer of the drawing tests works on one thread: their
  # frames are small, and a thread per core in each of the processes a
  # parallel run starts only adds hand-overs between them.
  if(T_LABEL STREQUAL "gl")
    string(APPEND environment ";LP_NUM_THREADS=1")
  endif()
  if(NOT T_PER_TEST)
    # A process per test suite (cmake/EvTestSuites.cmake).
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_stub.cmake)
    file(GENERATE OUTPUT ${stub} CONTENT
      "set(EV_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(EV_SUITES_TARGET ${target})
set(EV_SUITES_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(EV_SUITES_LABEL ${T_LABEL})
set(EV_SUITES_ENV \"${environment}\")
set(EV_SUITES_TUNABLES \"${tunables}\")
set(EV_SUITES_COST \"${T_COST}\")
set(EV_SUITES_ALONE \"${T_ALONE}\")
set(EV_SUITES_STUB \"${stub}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/EvTestSuites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${stub})
    return()
  endif()
  # PER_TEST: a process per test, for programs whose tests take many seconds
  # each (side by side they end sooner than one after another in a suite).
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 120 ENVIRONMENT_MODIFICATION "GLIBC_TUNABLES=set:${tunables}")
  # The discovered tests' properties are one flat list, where a list value
  # loses its later items, so the environment is set by a script read after
  # the discovered tests.
  # COST: tests that take many seconds each start first in a parallel run
  # (a fresh build has no measured costs), not at its end alone.
  set(cost "")
  if(T_COST)
    set(cost " COST ${T_COST}")
  endif()
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${env_script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES${cost} ENVIRONMENT\n"
    "    \"${environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

# The sanitizer build may take the test programs' own objects from the main
# build of the same checkout (EV_TEST_OBJECTS_FROM names its folder): the
# sanitizers watch the code under test, which this build compiles, and
# recompiling the tests' sources with them cost about a third of this build.
# A unit is taken only when the other build's unit holds the same files; the
# rest is compiled here. Before linking, the other build brings the objects
# up to date, one such step at a time.
set(EV_TEST_OBJECTS_FROM "" CACHE PATH "Main build of this checkout whose test objects the test programs link")
if(EV_TEST_OBJECTS_FROM)
  get_filename_component(EV_TEST_OBJECTS_FROM ${EV_TEST_OBJECTS_FROM} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(from_cache ${EV_TEST_OBJECTS_FROM}/CMakeCache.txt)
  set(from_home "")
  if(EXISTS ${from_cache})
    file(STRINGS ${from_cache} from_home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
    string(REGEX REPLACE "^[^=]*=" "" from_home "${from_home}")
  endif()
  if(NOT from_home STREQUAL CMAKE_SOURCE_DIR OR EV_TEST_OBJECTS_FROM STREQUAL CMAKE_BINARY_DIR)
    message(WARNING "EV_TEST_OBJECTS_FROM=${EV_TEST_OBJECTS_FROM} is not another build of "
                    "${CMAKE_SOURCE_DIR}: the test programs compile their own sources")
    set(EV_TEST_OBJECTS_FROM "")
  endif()
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS ev_other_build=1)
endif()

#   ev_data_target(<name> <output>...)
#
# The target that makes sample data in the checkout's client/ folder, which
# every build of the checkout shares. A build that takes its test objects
# from the main build asks the main build to make it, with the main build's
# own tools, instead of building those tools again.
function(ev_data_target name)
  if(EV_TEST_OBJECTS_FROM)
    add_custom_target(${name}
      COMMAND ${CMAKE_COMMAND} --build ${EV_TEST_OBJECTS_FROM} --target ${name}
      JOB_POOL ev_other_build
      COMMENT "Bringing ${name} in ${EV_TEST_OBJECTS_FROM} up to date"
      VERBATIM)
  else()
    add_custom_target(${name} ALL DEPENDS ${ARGN})
  endif()
endfunction()

#   ev_reuse_test_objects(<target> [<step>])
#
# <step> is the other build's target that brings the objects up to date
# (default <target>): many programs can share one such step.
function(ev_reuse_test_objects target)
  set(step ${target})
  if(ARGC GREATER 1)
    set(step ${ARGV1})
  endif()
  file(RELATIVE_PATH subdir ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(other_bin ${EV_TEST_OBJECTS_FROM}/${subdir})
  set(other_objs ${other_bin}/CMakeFiles/${target}.dir)
  get_target_property(srcs ${target} SOURCES)
  set(kept "")
  set(taken "")
  foreach(src ${srcs})
    set(obj "")
    string(FIND "${src}" "${CMAKE_CURRENT_BINARY_DIR}/" at)
    if(at EQUAL 0)
      # A generated unit: the same name there, and the same include lines.
      file(RELATIVE_PATH name ${CMAKE_CURRENT_BINARY_DIR} ${src})
      if(EXISTS ${other_bin}/${name} AND EXISTS ${other_objs}/${name}.o)
        file(STRINGS ${src} mine REGEX "^#include")
        file(STRINGS ${other_bin}/${name} theirs REGEX "^#include")
        if(mine STREQUAL theirs)
          set(obj ${other_objs}/${name}.o)
        endif()
      endif()
    else()
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      if(EXISTS ${other_objs}/${rel}.o)
        set(obj ${other_objs}/${rel}.o)
      endif()
    endif()
    if(obj)
      list(APPEND taken ${obj})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  if(NOT taken)
    return()
  endif()
  set_source_files_properties(${taken} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${taken})
  # Many programs may share one step (the fuzz harnesses' fuzz_all), and
  # only one step may name an output: one step per <step>, made once all
  # programs are known.
  get_property(origins GLOBAL PROPERTY EV_OTHER_OBJECT_ORIGINS)
  if(NOT origins)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ev_other_objects_steps)
  endif()
  if(NOT step IN_LIST origins)
    set_property(GLOBAL APPEND PROPERTY EV_OTHER_OBJECT_ORIGINS ${step})
  endif()
  set_property(GLOBAL APPEND PROPERTY EV_OTHER_OBJECTS_${step} ${taken})
  set_property(GLOBAL APPEND PROPERTY EV_OTHER_OBJECT_USERS_${step} ${target})
endfunction()

# The steps that bring the other build's objects up to date before linking.
function(ev_other_objects_steps)
  get_property(origins GLOBAL PROPERTY EV_OTHER_OBJECT_ORIGINS)
  foreach(step ${origins})
    get_property(objs GLOBAL PROPERTY EV_OTHER_OBJECTS_${step})
    get_property(users GLOBAL PROPERTY EV_OTHER_OBJECT_USERS_${step})
    list(REMOVE_DUPLICATES objs)
    add_custom_target(${step}_other_objects
      COMMAND ${CMAKE_COMMAND} --build ${EV_TEST_OBJECTS_FROM} --target ${step}
      BYPRODUCTS ${objs}
      JOB_POOL ev_other_build
      COMMENT "Bringing the test objects of ${step} in ${EV_TEST_OBJECTS_FROM} up to date"
      VERBATIM)
    foreach(user ${users})
      add_dependencies(${user} ${step}_other_objects)
    endforeach()
  endforeach()
endfunction()

# Compiles the test sources of <target> folder after folder, EV_TEST_BATCH
# files to a unit across folder ends: the project's headers are read once per
# unit instead of once per file. A test file whose own helpers have the name of another file's in its
# unit keeps them in a namespace named after the file.
#
#   ev_test_batches(<target> <source>...)
function(ev_test_batches target)
  ev_source_batches(${target} ${EV_TEST_BATCH} ${CMAKE_SOURCE_DIR}/tests "test sources" PACK ${ARGN})
endfunction()

# Adds <source>... to <target> folder by folder, <size> files to a generated
# unit that includes them by their path under <root> (which must be on the
# target's include path): a unit reads the same in every checkout, so the
# compiler cache shares it. Grouping by folder keeps a new file from
# reshuffling the units of other folders (and so their cached objects); the
# files keep their order, so a unit runs their static set-up in the order the
# separate objects did. With PACK the folders follow one another in the same
# units: a folder of one or two files no longer pays for the headers alone,
# at the price of a new file reshuffling every unit after it. The test
# programs pack, and so do the two game libraries, whose many small folders
# each paid for the game headers alone.
#
#   ev_source_batches(<target> <size> <root> <what> [PACK] <source>...)
function(ev_source_batches target size root what)
  set(sources ${ARGN})
  set(pack FALSE)
  if(sources AND "${ARGV4}" STREQUAL "PACK")
    list(REMOVE_AT sources 0)
    set(pack TRUE)
  endif()
  if(size LESS 2)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  set(dirs "")
  foreach(src ${sources})
    get_filename_component(d ${src} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(ordered "")
  foreach(d ${dirs})
    set(files "")
    foreach(src ${sources})
      get_filename_component(sd ${src} DIRECTORY)
      if(sd STREQUAL d)
        list(APPEND files ${src})
      endif()
    endforeach()
    if(pack)
      list(APPEND ordered ${files})
    else()
      ev_batch_chunks(${target} ${size} ${root} "${what}" FALSE ${files})
    endif()
  endforeach()
  if(pack)
    ev_batch_chunks(${target} ${size} ${root} "${what}" TRUE ${ordered})
  endif()
endfunction()

# Cuts <source>... into units of <size> files in their order. A unit is named
# after its first file's folder: <folder>_<n>, or <n>_<folder> when <packed>
# (the units of one program then sort in their order). A lone file is
# compiled as it is.
function(ev_batch_chunks target size root what packed)
  list(LENGTH ARGN count)
  if(count LESS 2)
    target_sources(${target} PRIVATE ${ARGN})
    return()
  endif()
  list(GET ARGN -1 last)
  set(index 0)
  set(n 0)
  set(content "")
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${root} ${src})
    if(n EQUAL 0)
      get_filename_component(reldir ${rel} DIRECTORY)
      string(REGEX REPLACE "[^A-Za-z0-9]" "_" tag "${reldir}")
    endif()
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR n "${n} + 1")
    if(n EQUAL size OR src STREQUAL "${last}")
      if(packed)
        set(name ${index}_${tag})
      else()
        set(name ${tag}_${index})
      endif()
      ev_batch_unit(${target} ${name} "${what}" "${content}")
      math(EXPR index "${index} + 1")
      set(n 0)
      set(content "")
    endif()
  endforeach()
endfunction()

# One generated unit of <target> holding the given include lines.
function(ev_batch_unit target name what content)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/batch/${target}_${name}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: ${what} of ${target} compiled as one unit.\n${content}")
  target_sources(${target} PRIVATE ${unit})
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

# One Google Benchmark program per source file under bench/<name>.cpp; the
# ratio reporter (ev_bench_support, made in bench/) is compiled once for all.
#
#   ev_bench(<name> [DEPS <lib>...])
function(ev_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp $<TARGET_OBJECTS:ev_bench_support>)
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  ev_program_link_threads(bench_${name})
endfunction()

# The test and bench programs link with one linker thread: with lld's own
# threads their links took half as much CPU again for the same output, and
# the build links many programs side by side anyway.
function(ev_program_link_threads target)
  if(EV_HAVE_LLD)
    target_link_options(${target} PRIVATE -Wl,--threads=1)
  endif()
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
  if(EV_SHARED_LIBS)
    # A shared library keeps every object.
    return()
  endif()
  foreach(lib ${ARGN})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()
