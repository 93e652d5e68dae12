# One way to add a test: an executable from the given sources, linked with
# GoogleTest and the layers under test, registered with ctest. Every test runs
# headless and with a private home, so no test touches the user's desktop.
find_package(GTest REQUIRED)

# Every test program, so a build for the tests alone skips the tools.
add_custom_target(dup_tests)

function(dup_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  add_dependencies(dup_tests ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-home;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-home/.local/share;XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-home/.cache;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-home/.config"
    TIMEOUT 600)
endfunction()
