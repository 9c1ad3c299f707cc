# Shared build rules: warnings, sanitizers and the add_module() helper that
# turns one folder into a library, its test program and its benchmarks.

set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# The sanitizer builds exist to run the tests, and are built for that: line
# tables only (enough for the sanitizers' reports and a debugger's stack),
# the code under test at -O1 (what the sanitizers are meant for: their
# checks stay, and the build takes a third less than at -O2), and the test
# programs' own code unoptimised: a test body is long straight-line code of
# assertions that an optimiser works hard on for nothing.
set(TEST_CODE_OPTIONS ${PROJECT_WARNINGS})
if(ENABLE_SANITIZERS OR ENABLE_TSAN)
  add_compile_options(-g1 -O1)
  list(APPEND TEST_CODE_OPTIONS -O0)
endif()

if(ENABLE_FUZZING)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ENABLE_FUZZING needs clang (libFuzzer): configure with CC=clang-14 CXX=clang++-14")
  endif()
  # Every library gets libFuzzer's coverage; only the harnesses link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ENABLE_SANITIZERS OR ENABLE_FUZZING)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ENABLE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Real test inputs come from Debian's Go source packages, installed by
# scripts/setup.sh; tools/test_corpora.h names the folders inside them.
set(GO_SRC_DIR "/usr/share/go-1.19/src" CACHE PATH "Root of the golang-1.19-src package's sources")
set(GO_X_NET_DIR "/usr/share/gocode/src/golang.org/x/net" CACHE PATH "Root of the golang-golang-x-net-dev package's sources")
function(check_corpus folder package)
  if((BUILD_TESTING OR BUILD_BENCHMARKS) AND NOT IS_DIRECTORY "${folder}")
    message(WARNING "${folder} is missing: the tests that read it fail until the Debian package "
                    "${package} is installed (scripts/setup.sh installs it)")
  endif()
endfunction()
check_corpus("${GO_SRC_DIR}/image/testdata" golang-1.19-src)
check_corpus("${GO_X_NET_DIR}/html/testdata" golang-golang-x-net-dev)

# add_module(<name> [DEPS libs...] [TEST_DEPS libs...] [X_SERVER_TESTS filter])
#   Sources: every *.cpp directly in the calling folder.
#   Tests:   tests/*.cpp except tests/bench_*.cpp -> <name>_tests, registered in CTest
#            (off screen; the tests that X_SERVER_TESTS, a GoogleTest filter,
#            names are left to a registration of the module's own on an X server).
#   Benchmarks: tests/bench_*.cpp -> <name>_bench (built, never run by CTest).
#   Test support files shared by tests and benchmarks: tests/support/*.cpp.
function(add_module name)
  cmake_parse_arguments(M "" "X_SERVER_TESTS" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(support AND (BUILD_TESTING OR BUILD_BENCHMARKS OR ENABLE_FUZZING))
    add_library(${name}_testsupport STATIC ${support})
    target_link_libraries(${name}_testsupport PUBLIC ${name} ${M_TEST_DEPS})
    target_compile_options(${name}_testsupport PRIVATE ${PROJECT_WARNINGS})
    set(support_lib ${name}_testsupport)
  else()
    set(support_lib "")
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/bench_*.cpp)
  if(benches)
    list(REMOVE_ITEM tests ${benches})
  endif()
  set(defs TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
           GO_SRC_DIR="${GO_SRC_DIR}"
           GO_X_NET_DIR="${GO_X_NET_DIR}"
           PROJECT_ROOT_DIR="${PROJECT_SOURCE_DIR}")

  if(tests AND BUILD_TESTING)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${support_lib} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_tests PRIVATE ${defs})
    target_compile_options(${name}_tests PRIVATE ${TEST_CODE_OPTIONS})
    if(M_X_SERVER_TESTS)
      set(filter FILTER "-${M_X_SERVER_TESTS}")
    else()
      set(filter "")
    endif()
    add_gtests(${name}_tests ${name} ${filter} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C")
  endif()

  if(benches AND BUILD_BENCHMARKS)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} ${support_lib} ${M_TEST_DEPS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name}_bench PRIVATE ${defs})
    target_compile_options(${name}_bench PRIVATE ${PROJECT_WARNINGS})
  endif()

  # The module's name for add_fuzzer() calls that follow in the same folder.
  set(MODULE_NAME ${name} PARENT_SCOPE)
endfunction()

# add_gtests(<program> <prefix> [FILTER gtest-filter] [ENVIRONMENT "A=1;B=2"])
#   Registers every test of a GoogleTest program (or those FILTER names) in
#   CTest as <prefix>.<suite>.<test>,
#   listed from the program itself before the tests run, so a new or renamed
#   test runs by its own name; a program that runs no test for the name it was
#   given fails. (A test that skips itself shows as not run, which
#   scripts/test.sh counts as a failure.)
function(add_gtests program prefix)
  cmake_parse_arguments(G "" "FILTER" "ENVIRONMENT" ${ARGN})
  set(properties TIMEOUT 300 FAIL_REGULAR_EXPRESSION "Running 0 tests")
  if(G_ENVIRONMENT)
    # One value: its entries' separators go through the discovery script escaped.
    string(REPLACE ";" "\\\\\\\\\\\\\\\\;" environment "${G_ENVIRONMENT}")
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${prefix}."
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${G_FILTER}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties})
endfunction()

# add_fuzzer(<name> [DEPS libs...])  -- after add_module() in the same folder.
#   Harness: tests/fuzz/<name>.cpp, defining LLVMFuzzerTestOneInput; it links
#   the module's library and DEPS. Inputs: tests/fuzz/<name>/seeds/ (the seed
#   corpus, small files) and tests/fuzz/<name>/crashers/ (inputs that once
#   failed, saved by scripts/fuzz.sh).
#   With ENABLE_FUZZING: fuzz_<name>, a libFuzzer program (scripts/fuzz.sh).
#   Otherwise: fuzz_<name> replays the seeds and crashers (tools/fuzz_replay.cpp),
#   registered in CTest as fuzz.<name>.
function(add_fuzzer name)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
  set(target fuzz_${name})
  if(ENABLE_FUZZING)
    add_executable(${target} ${dir}/${name}.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  elseif(BUILD_TESTING)
    if(NOT TARGET fuzz_replay)
      add_library(fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/tools/fuzz_replay.cpp)
      target_compile_options(fuzz_replay PRIVATE ${PROJECT_WARNINGS})
    endif()
    add_executable(${target} ${dir}/${name}.cpp)
    target_link_libraries(${target} PRIVATE fuzz_replay)
    add_test(NAME fuzz.${name} COMMAND ${target} ${dir}/${name}/seeds ${dir}/${name}/crashers)
    set_tests_properties(fuzz.${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 300)
  else()
    return()
  endif()
  target_link_libraries(${target} PRIVATE ${MODULE_NAME} ${F_DEPS})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
endfunction()
