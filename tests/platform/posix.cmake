# Tests of the POSIX platform: real files, pipes and devices, and, where libcups
# is built in, a private CUPS server started by the tests themselves.
list(APPEND PLATFORM_TEST_SOURCES
  posix/files_test.cpp
  posix/lp_status_test.cpp
  posix/path_printer_test.cpp
  posix/printer_abi_test.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/posix/printer_ops.cpp
  posix/printer_factory_test.cpp)
list(APPEND PLATFORM_TEST_LIBS ira_platform_posix)
if(CUPS_FOUND)
  list(APPEND PLATFORM_TEST_SOURCES
    posix/cups_printer_test.cpp)
  list(APPEND PLATFORM_TEST_LIBS ira_platform_cups)
  list(APPEND PLATFORM_TEST_MODULES ira60_spooler)
  # The factory's spooler values are then also tried against a private spooler.
  set_source_files_properties(posix/printer_factory_test.cpp
    PROPERTIES COMPILE_DEFINITIONS IRA60_HAVE_CUPS=1)
endif()
