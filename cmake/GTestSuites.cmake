# Run by CTest before the tests (add_gtests(... SUITES) names the file that
# calls it): lists the tests of a GoogleTest program and registers one CTest
# test per suite, <prefix>.<suite>, that runs the suite's tests in one process.
# Each test program's start (the sanitizers' set-up, the libraries' loading, the
# leak check at its end) costs more than most of its tests: one start per suite
# rather than per test keeps the test command within its budget.
#
# The registrations are kept in CACHE and made again when the program is newer.
# A test program that cannot list its tests stops CTest, naming it.

function(gtest_suites)
  cmake_parse_arguments(PARSE_ARGV 0 S "" "PROGRAM;PREFIX;FILTER;WORKING_DIRECTORY;ENVIRONMENT;TIMEOUT;CACHE" "")
  if(EXISTS "${S_CACHE}" AND "${S_CACHE}" IS_NEWER_THAN "${S_PROGRAM}"
     AND "${S_CACHE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("${S_CACHE}")
    return()
  endif()

  # The filter leaves tests out ("-A.*:B.*"), from the list and from each suite.
  set(filter "")
  if(S_FILTER)
    set(filter "--gtest_filter=${S_FILTER}")
  endif()
  execute_process(COMMAND "${S_PROGRAM}" --gtest_list_tests ${filter}
                  WORKING_DIRECTORY "${S_WORKING_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${S_PROGRAM} --gtest_list_tests failed (${result}):\n${output}${errors}")
  endif()

  set(script "")
  string(REPLACE "\n" ";" lines "${output}")
  foreach(line IN LISTS lines)
    # Suite lines stand at the start ("Suite." or "Prefix/Suite/0.  # TypeParam = ...");
    # test lines are indented, and gtest_main's first line names its source.
    if(line MATCHES "^ " OR line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
      continue()
    endif()
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    set(name "${S_PREFIX}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${S_PROGRAM}]==] [==[--gtest_filter=${suite}.*${S_FILTER}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${S_WORKING_DIRECTORY}]==]\n"
      "  ENVIRONMENT [==[${S_ENVIRONMENT}]==]\n"
      "  TIMEOUT ${S_TIMEOUT}\n"
      "  FAIL_REGULAR_EXPRESSION [==[Running 0 tests]==]\n"
      "  SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]|YOU HAVE [0-9]+ DISABLED TESTS?]==])\n")
  endforeach()
  file(WRITE "${S_CACHE}" "${script}")
  include("${S_CACHE}")
endfunction()
