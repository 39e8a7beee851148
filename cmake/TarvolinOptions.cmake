# One place for the warnings and sanitizers of every target we build.
function(tarvolin_target_options target)
  # Designated initializers leave fields to their defaults on purpose; GCC 12 warns about that.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(TARVOLIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TARVOLIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TARVOLIN_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# A GoogleTest executable of its own for each test file, discovered case by case by ctest.
function(tarvolin_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/sanitizer_defaults.cpp)
  tarvolin_target_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarvolin_testsupport GTest::gtest)
  # The test main sets the offscreen platform and the reference-file folder itself.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# A library of src/<folder>. Its headers are reached as "<folder>/name.h" through an include
# root of its own in the build tree, which only targets that link the library see: an include
# that climbs to a layer the target does not link fails to compile.
function(tarvolin_library folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h *.ui)
  add_library(tarvolin_${folder} STATIC ${sources})
  tarvolin_target_options(tarvolin_${folder})
  target_include_directories(tarvolin_${folder} PUBLIC ${root})
endfunction()
