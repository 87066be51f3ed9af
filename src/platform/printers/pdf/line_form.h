#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The pages a line printer on continuous forms makes of a byte stream.
namespace ira::platform::printers::pdf {

// The size of the printable form in character cells.
struct FormGeometry {
  int lines_per_page = 60;  // whole lines between the top and bottom margins
  int columns = 80;         // whole columns from the left margin to the page's edge
};

// One character struck on a page, in cells counted from 0 at the top left.
struct Strike {
  int line = 0;
  int col = 0;
  std::uint8_t code = 0;  // code page 437, 21h and above (a blank strikes nothing)
};

// A sheet of the form: its strikes in the order they were made.
struct FormPage {
  std::vector<Strike> strikes;
};

// The print head and the paper. CR returns to column 0, LF advances a line, FF ends
// the page, a line past the last one starts a new page, TAB goes to the next
// multiple of 8; other bytes below 20h do nothing. A page exists once something
// is struck on it or the paper moves on it, so a final FF leaves no empty page.
class LineForm {
 public:
  explicit LineForm(FormGeometry geometry);

  // Starts a job on a fresh page: the page in the printer is ended unless untouched.
  void start_job();
  // Prints the bytes.
  void feed(std::span<const std::uint8_t> bytes);

  // The pages made so far, the last one possibly still in the printer.
  const std::vector<FormPage>& pages() const { return pages_; }

 private:
  // The page under the head, begun when it is not yet.
  FormPage& page();
  void end_page();

  FormGeometry geometry_;
  std::vector<FormPage> pages_;
  bool page_begun_ = false;  // pages_.back() is the page under the head
  int line_ = 0;
  int col_ = 0;
};

}  // namespace ira::platform::printers::pdf
