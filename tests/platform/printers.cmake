# Tests of the printers, one folder each as the printers are: real files, pipes and
# devices, and, where libcups is built in, a private CUPS server started by the
# tests themselves.
list(APPEND PLATFORM_TEST_SOURCES
  printers/file/lp_status_test.cpp
  printers/file/path_printer_test.cpp
  printers/job_buffer_test.cpp
  printers/module/printer_abi_test.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/printers/module/printer_ops.cpp
  printers/printer_factory_test.cpp
  printers/printer_kinds_test.cpp)
list(APPEND PLATFORM_TEST_LIBS ira_platform_printers)
# The table of kinds is checked against the manual page's list.
set_source_files_properties(printers/printer_kinds_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "IRA60_MAN_PAGE=\"${PROJECT_SOURCE_DIR}/doc/ira60.1.in\"")
if(CUPS_FOUND)
  list(APPEND PLATFORM_TEST_SOURCES
    printers/spooler/cups_printer_test.cpp)
  list(APPEND PLATFORM_TEST_LIBS ira_platform_cups)
  list(APPEND PLATFORM_TEST_MODULES ira60_spooler)
  # The factory's spooler values are then also tried against a private spooler.
  set_source_files_properties(printers/printer_factory_test.cpp
    PROPERTIES COMPILE_DEFINITIONS IRA60_HAVE_CUPS=1)
endif()
# Tests of the PDF printer, where it is built: the printer through its interface and
# the module through the printer mapping, read back with poppler-utils and qpdf;
# hostile documents made with zlib (which qpdf's headers bring).
if(TARGET ira_platform_pdf)
  find_package(ZLIB REQUIRED)
  list(APPEND PLATFORM_TEST_SOURCES printers/pdf/pdf_printer_test.cpp
    printers/pdf/object_frames_test.cpp printers/pdf/pdf_update_test.cpp)
  list(APPEND PLATFORM_TEST_LIBS ira_platform_pdf ira_platform_pdf_syntax ira_platform_pdf_read
    ZLIB::ZLIB)
  list(APPEND PLATFORM_TEST_MODULES ira60_pdf ira60_pdf_draw ira60_pdf_read)
endif()
