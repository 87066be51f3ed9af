# Tests of the POSIX clock and files, on real files.
list(APPEND PLATFORM_TEST_SOURCES
  posix/files_test.cpp)
list(APPEND PLATFORM_TEST_LIBS ira_platform_posix)
