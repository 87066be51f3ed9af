# Tests of the terminal platform's pieces; those that need a terminal make
# a pseudo-terminal of their own.
list(APPEND PLATFORM_TEST_SOURCES
  terminal/colours_test.cpp
  terminal/key_decoder_test.cpp
  terminal/layout_test.cpp
  terminal/renderer_test.cpp
  terminal/restore_test.cpp
  terminal/terminal_idle_test.cpp
  terminal/terminal_frames_test.cpp
  terminal/terminal_lifetime_test.cpp
  terminal/terminal_parts_test.cpp
  terminal/terminfo_keys_test.cpp
  terminal/terminfo_test.cpp)
list(APPEND PLATFORM_TEST_LIBS ira_platform_terminal)

# The renderer replayed by a terminal emulator (libvterm), with the calculator's own
# frames: a test executable of its own, as it runs the layers above the platform.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_executable(renderer_vterm_tests terminal/renderer_vterm_test.cpp)
target_link_libraries(renderer_vterm_tests PRIVATE ira_platform_terminal ira_main ira_screenlib
                      ira_platform_virtual PkgConfig::VTERM ira_test_main)
gtest_discover_tests(renderer_vterm_tests DISCOVERY_TIMEOUT 30)
