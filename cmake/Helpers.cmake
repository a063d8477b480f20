# Shared compile settings for every target of ours. Warnings are errors in
# our code (libraries, programs, tests); third-party headers come in through
# imported targets as system headers, so their warnings never show.
option(TESSALY_WERROR "Treat warnings in our code as errors" ON)
add_library(tessaly_options INTERFACE)
# -Wmismatched-new-delete: GCC 12 with optimisation takes the frames of
# Boost.Asio's coroutines (their own operator new/delete pair) for a
# mismatched pair; the warning is raised inside Asio's header by our
# coroutines, so the system-header exemption does not cover it.
target_compile_options(tessaly_options INTERFACE -Wall -Wextra -Wno-unused-parameter
  $<$<NOT:$<CONFIG:Debug>>:-Wno-mismatched-new-delete> $<$<BOOL:${TESSALY_WERROR}>:-Werror>)
target_compile_definitions(tessaly_options INTERFACE
  SPDLOG_FMT_EXTERNAL
  TESSALY_EDITION="${EDITION}"
  TESSALY_VERSION="${PROJECT_VERSION}")
if(TESSALY_SANITIZE)
  target_compile_options(tessaly_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tessaly_options INTERFACE -fsanitize=address,undefined)
endif()

# tessaly_include_root(<target> <folder>)
# Headers are reached by their path from the repository root
# ("core-lib/src/paths/walks.h"), but a target does not see the whole
# repository: its include root in the build tree holds a link to its own
# folder only, and it sees other folders through the roots of the libraries
# it links. Including a header of a library that is not a declared dependency
# is therefore a build error ("No such file or directory").
function(tessaly_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# tessaly_library(NAME <target> SRC <folder> [TESTS <folder>]
#                 DEPS ... [PRIVATE_DEPS ...] [TEST_DEPS ...])
# Every source under <folder> (relative to the repository root) belongs to
# the library; the tests under the TESTS folder become its own test program,
# <target without "tessaly_">_tests.
function(tessaly_library)
  cmake_parse_arguments(L "" "NAME;SRC;TESTS" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${L_SRC}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "${L_NAME}: no sources in ${L_SRC}")
  endif()
  add_library(${L_NAME} STATIC ${srcs})
  tessaly_include_root(${L_NAME} ${L_SRC})
  target_link_libraries(${L_NAME} PUBLIC tessaly_options ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  if(L_TESTS)
    string(REGEX REPLACE "^tessaly_" "" short ${L_NAME})
    tessaly_tests(NAME ${short}_tests DIR ${L_TESTS} DEPS ${L_NAME} ${L_TEST_DEPS})
  endif()
endfunction()

# tessaly_tests(NAME <target> DIR <folder> DEPS ...)
# One test program from <folder>/*.cpp (relative to the repository root). The
# program runs whole, as one test: its cases share a process, as they would
# in the engine, and a run starts one process instead of one per case.
function(tessaly_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS" ${ARGN})
  if(NOT TESSALY_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${T_NAME} ${srcs})
  # Tests build records naming only the fields a case is about, and put
  # EXPECT_* under a bare if (the macros guard their own else).
  target_compile_options(${T_NAME} PRIVATE -Wno-missing-field-initializers -Wno-dangling-else)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} tessaly_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/${T_DIR})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "TESSALY_TEST=1" LABELS unit)
endfunction()
