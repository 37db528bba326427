# Shared warning flags and the helpers that turn a folder into a target.
set(ORVO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

function(orvo_warnings target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${ORVO_WARNINGS})
  # GCC 12 reports -Wrestrict inside std::string at -O3 where nothing overlaps (GCC bug 105329).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(ORVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orvo_layer(NAME [DEPS ...]): a static library of every .cpp in the calling folder (except
# main.cpp); headers are included as "layer/file.h" from src/.
function(orvo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    orvo_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvo_gtest(NAME LABEL DEPS...): one GoogleTest executable of every .cpp in the folder.
function(orvo_gtest name label)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  orvo_warnings(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()

# orvo_qtest(LABEL DEPS...): one Qt Test executable per test_*.cpp in the folder, run offscreen.
function(orvo_qtest label)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  foreach(src ${sources})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${label}_${base})
    add_executable(${exe} ${src} ${helpers})
    target_link_libraries(${exe} PRIVATE ${ARGN} Qt6::Test Threads::Threads)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    orvo_warnings(${exe})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES LABELS ${label} TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# orvo_user_locales(TARGET LABEL): the GoogleTest executable takes its locale from the
# environment, and its tests run once more under a German and a Japanese locale (numbers with a
# decimal comma, dates in another order and script), where nothing written may change.
set(ORVO_TEST_LOCALES de_DE.UTF-8 ja_JP.UTF-8)
function(orvo_user_locales target label)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/user_locale.cpp)
  foreach(locale ${ORVO_TEST_LOCALES})
    gtest_discover_tests(${target} TEST_PREFIX "${locale}/" DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT "LC_ALL=${locale}")
  endforeach()
endfunction()
