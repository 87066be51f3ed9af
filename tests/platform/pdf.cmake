# Tests of the PDF printer, where it is built: the printer through its interface and
# the module through the printer mapping, read back with poppler-utils and qpdf.
if(TARGET ira_platform_pdf)
  list(APPEND PLATFORM_TEST_SOURCES pdf/pdf_printer_test.cpp pdf/pdf_tools.h)
  list(APPEND PLATFORM_TEST_LIBS ira_platform_pdf)
  list(APPEND PLATFORM_TEST_MODULES ira60_pdf ira60_pdf_draw)
endif()
