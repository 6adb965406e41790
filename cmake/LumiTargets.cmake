# Each src/ folder is an OBJECT library lumi_<folder> (platform: one per service folder,
# lumi_platform_<service>). Executables list the object libraries they need, since objects
# are not passed on transitively; lumi_all_libs() gives every one registered so far.
function(lumi_all_libs out)
  get_property(libs GLOBAL PROPERTY LUMI_ALL_LIBS)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# lumi_folder_library(NAME [DEPS...]): OBJECT library of every .cpp under the current folder.
function(lumi_folder_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*Main\\.cpp$")
  add_library(${name} OBJECT ${sources})
  set_property(GLOBAL APPEND PROPERTY LUMI_ALL_LIBS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC LUMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# lumi_test_suite(NAME LIBS...): one GoogleTest executable of every .cpp under the current
# folder, registered with ctest test by test.
function(lumi_test_suite name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# lumi_benchmark(NAME SOURCES... LIBS libs...): a Google Benchmark program in build/bench/.
function(lumi_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# lumi_fuzz_target(NAME SOURCES... LIBS libs...): a libFuzzer program in build/fuzz/.
function(lumi_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# lumi_app_test_suite(NAME): a test suite over every object library, with tests/support/.
function(lumi_app_test_suite name)
  lumi_all_libs(libs)
  lumi_test_suite(${name} ${libs})
  if(TARGET ${name})
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
    target_sources(${name} PRIVATE ${support})
  endif()
endfunction()

# lumi_add_child_folders(): add_subdirectory for every child folder of the current one that has
# a CMakeLists.txt (each area's tests, benchmarks, tools or service folder).
function(lumi_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
