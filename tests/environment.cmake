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

