# What every test is given, C++ and JavaScript alike:
# - the title the tests expect of the program's window, and its WM_CLASS
#   class (the desktop entry's StartupWMClass), written here apart from the
#   program so that a typo in either fails;
# - LeakSanitizer off: it reports Mesa's and GLX's own allocations at exit,
#   and leaks are valgrind's to find.
set(expected_title "Tavirel OpenGL Quarnish; Kestrovan")
string(REPLACE ";" "\\;" escaped_title "${expected_title}")
set(SHAPES_TEST_ENVIRONMENT "SHAPES_EXPECTED_TITLE=${escaped_title};SHAPES_EXPECTED_WM_CLASS=ShapesDemo"
                             "ASAN_OPTIONS=detect_leaks=0")

# Gives the tests that gtest_discover_tests finds in `target` the
# environment above. Discovery hands its properties on as a flat list, which
# splits an environment of more than one entry; so the environment is set
# by a file of its own, which ctest reads after the discovered tests.
function(set_discovered_test_environment target)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "set_tests_properties(\${${target}_TESTS} PROPERTIES
  ENVIRONMENT [==[${SHAPES_TEST_ENVIRONMENT}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
