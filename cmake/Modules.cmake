# Shared build rules: warnings, sanitizers and the add_module() helper that
# turns one folder into a library, its test program and its benchmarks.

set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(ENABLE_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ENABLE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

set(CORPORA_DIR "${PROJECT_SOURCE_DIR}/../shared/corpora")

# add_module(<name> [DEPS libs...] [TEST_DEPS libs...] [QT])
#   Sources: every *.cpp directly in the calling folder.
#   Tests:   tests/*.cpp except tests/bench_*.cpp -> <name>_tests, registered in CTest.
#   Benchmarks: tests/bench_*.cpp -> <name>_bench (built, never run by CTest).
#   Test support files shared by tests and benchmarks: tests/support/*.cpp.
function(add_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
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
  if(support AND (BUILD_TESTING OR BUILD_BENCHMARKS))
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
           CORPORA_DIR="${CORPORA_DIR}"
           PROJECT_ROOT_DIR="${PROJECT_SOURCE_DIR}")

  if(tests AND BUILD_TESTING)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${support_lib} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_tests PRIVATE ${defs})
    target_compile_options(${name}_tests PRIVATE ${PROJECT_WARNINGS})
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${name}."
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 300)
  endif()

  if(benches AND BUILD_BENCHMARKS)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} ${support_lib} ${M_TEST_DEPS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name}_bench PRIVATE ${defs})
    target_compile_options(${name}_bench PRIVATE ${PROJECT_WARNINGS})
  endif()
endfunction()
