# Tests of the ncursesw terminal platform's pieces; those that need a terminal make
# a pseudo-terminal of their own.
list(APPEND PLATFORM_TEST_SOURCES
  terminal/colours_test.cpp
  terminal/cp437_test.cpp
  terminal/key_decoder_test.cpp
  terminal/layout_test.cpp
  terminal/restore_test.cpp
  terminal/terminal_idle_test.cpp
  terminal/terminal_lifetime_test.cpp
  terminal/terminfo_keys_test.cpp)
list(APPEND PLATFORM_TEST_LIBS ira_platform_terminal)
