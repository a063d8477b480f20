# Shared compile settings for every target of ours.
add_library(tessaly_options INTERFACE)
target_compile_options(tessaly_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(tessaly_options INTERFACE
  SPDLOG_FMT_EXTERNAL
  TESSALY_EDITION="${EDITION}"
  TESSALY_VERSION="${PROJECT_VERSION}")
if(TESSALY_SANITIZE)
  target_compile_options(tessaly_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tessaly_options INTERFACE -fsanitize=address,undefined)
endif()

# tessaly_library(NAME <target> DIR <folder> DEPS ...)
# Every source under <folder>/src belongs to the library; headers are reached
# as "<folder>/src/..." relative to the repository root, or through the
# library's include/ folder where it has one.
function(tessaly_library)
  cmake_parse_arguments(L "" "NAME;DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/src/*.cpp)
  if(NOT srcs)
    # A layer with nothing in it yet still carries its dependencies.
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} INTERFACE tessaly_options ${L_DEPS})
    return()
  endif()
  add_library(${L_NAME} STATIC ${srcs})
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${L_NAME} PUBLIC tessaly_options ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# tessaly_tests(NAME <target> DIR <folder> DEPS ...)
# One test program per library, built from <folder>/tests/*.cpp.
function(tessaly_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS" ${ARGN})
  if(NOT TESSALY_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${T_NAME} ${srcs})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} tessaly_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${T_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "TESSALY_TEST=1")
endfunction()
