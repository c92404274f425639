# Read by CTest (a test include file), after a stub that names the program:
#
#   EV_SUITES_PROGRAM  the test program
#   EV_SUITES_TARGET   its target name, the prefix of its tests' names
#   EV_SUITES_DIR      where its tests run and this script writes its lists
#   EV_SUITES_LABEL    the tests' label
#   EV_SUITES_ENV      the tests' environment (a list)
#   EV_SUITES_TUNABLES the C library's tunables for the tests
#   EV_SUITES_COST     the cost CTest schedules by ("" for none)
#   EV_SUITES_ALONE    suites whose tests each need a fresh process
#   EV_SUITES_STUB     the stub itself: the lists are made again when it or
#                      this script changed, not only when the program did
#
# Each test suite of the program runs as one CTest test, "<target>.<suite>",
# in a process of its own: most tests cost less than starting their program,
# so one process per test spent most of the test run starting programs. A
# suite named in EV_SUITES_ALONE (its tests look at what the process loaded
# before them) gives each test a process of its own, "<suite>.<test>".
# Beside the tests this writes "<target>_cases": one line per CTest test, its
# name and how many tests of the program it runs, for test.sh's summary.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(_tests "${EV_SUITES_DIR}/${EV_SUITES_TARGET}_suites.cmake")
if(NOT EXISTS "${EV_SUITES_PROGRAM}")
  # A build that made only some programs (the thread-sanitizer build): the
  # others stand as one test each that fails, outside every label.
  add_test("${EV_SUITES_TARGET}_NOT_BUILT" "${EV_SUITES_TARGET}_NOT_BUILT")
elseif(NOT EXISTS "${_tests}" OR "${EV_SUITES_PROGRAM}" IS_NEWER_THAN "${_tests}"
       OR "${EV_SUITES_STUB}" IS_NEWER_THAN "${_tests}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_tests}")
  execute_process(COMMAND "${EV_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${EV_SUITES_DIR}"
                  OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _rc TIMEOUT 120)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${EV_SUITES_PROGRAM} --gtest_list_tests failed (${_rc}):\n${_listing}${_errors}")
  endif()

  # The listing: "Suite." lines, each followed by its "  Test" lines; typed
  # and value-parameterised names carry a "  # ..." comment after them.
  string(REPLACE ";" "\\;" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  set(_suite "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE " *#.*$" "" _line "${_line}")
    if(_line MATCHES "^([^ ].*)\\.$")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_names_${_suite} "")
    elseif(_line MATCHES "^  ([^ ]+)$" AND NOT _suite STREQUAL "")
      list(APPEND _names_${_suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(_common "LABELS ${EV_SUITES_LABEL} WORKING_DIRECTORY \"${EV_SUITES_DIR}\" ENVIRONMENT \"${EV_SUITES_ENV}\"")
  string(APPEND _common " ENVIRONMENT_MODIFICATION \"GLIBC_TUNABLES=set:${EV_SUITES_TUNABLES}\"")
  if(NOT EV_SUITES_COST STREQUAL "")
    string(APPEND _common " COST ${EV_SUITES_COST}")
  endif()

  set(_script "")
  set(_cases "")
  set(_names "")
  foreach(_suite IN LISTS _suites)
    list(LENGTH _names_${_suite} _count)
    if(_count EQUAL 0)
      continue()
    endif()
    if(_suite IN_LIST EV_SUITES_ALONE)
      foreach(_test IN LISTS _names_${_suite})
        set(_name "${_suite}.${_test}")
        string(APPEND _script "add_test(\"${_name}\" \"${EV_SUITES_PROGRAM}\" \"--gtest_filter=${_name}\")\n"
                              "set_tests_properties(\"${_name}\" PROPERTIES ${_common} TIMEOUT 120"
                              " SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n")
        string(APPEND _cases "${_name} 1\n")
        list(APPEND _names "${_name}")
      endforeach()
    else()
      # A skipped test does not make its suite "skipped": the suite's other
      # tests ran, and one of them may have failed.
      set(_name "${EV_SUITES_TARGET}.${_suite}")
      math(EXPR _timeout "120 + 10 * ${_count}")
      string(APPEND _script "add_test(\"${_name}\" \"${EV_SUITES_PROGRAM}\" \"--gtest_filter=${_suite}.*\")\n"
                            "set_tests_properties(\"${_name}\" PROPERTIES ${_common} TIMEOUT ${_timeout})\n")
      string(APPEND _cases "${_name} ${_count}\n")
      list(APPEND _names "${_name}")
    endif()
  endforeach()
  string(APPEND _script "set(${EV_SUITES_TARGET}_TESTS \"${_names}\")\n")
  file(WRITE "${EV_SUITES_DIR}/${EV_SUITES_TARGET}_cases" "${_cases}")
  file(WRITE "${_tests}" "${_script}")
endif()
if(EXISTS "${EV_SUITES_PROGRAM}")
  include("${_tests}")
endif()
cmake_policy(POP)
