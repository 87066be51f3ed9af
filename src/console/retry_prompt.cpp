// The retry prompt: one form for the printer failure and the settings file.
#include "console/retry_prompt.h"

#include <string>

#include "console/cell_buffer.h"
#include "console/screen.h"
#include "console/type_ahead.h"

namespace ira::console {

namespace {

// The column of "Retry? (Y/N)".
constexpr int kRetryCol = 65;

}  // namespace

RetryPrompt::RetryPrompt(Screen& screen, TypeAhead& type_ahead)
    : screen_(screen), type_ahead_(type_ahead) {}

void RetryPrompt::ask(std::string_view routine, int line, std::string_view problem) {
  // Saved because the prompt moves the cursor; only the Y path puts it back, as N leaves by the
  // exception with the prompt still in the cells.
  const int row = screen_.row(), col = screen_.col();
  clear_row_zero();
  screen_.put_text("Proc " + std::string(routine) + " line " + std::to_string(line) + ", " +
                   std::string(problem));
  screen_.move_cursor(0, kRetryCol);
  screen_.put_text("Retry? (Y/N)");
  for (;;) {
    // Zero seconds means no deadline, so this waits until a key comes. Keys already buffered are
    // taken first, and one that is neither Y nor N is dropped.
    const int key = type_ahead_.INKEY(0);
    if (key == 'N' || key == 'n') throw ProgramEnd();
    if (key == 'Y' || key == 'y') break;
  }
  clear_row_zero();
  screen_.move_cursor(row, col);
}

void RetryPrompt::clear_row_zero() {
  // Goes straight to the cells, as put_text would advance the cursor and wrap it at the row's end.
  for (int c = 0; c < CellBuffer::kCols; ++c) screen_.cells().put(0, c, ' ', screen_.attribute());
  screen_.move_cursor(0, 0);
}

}  // namespace ira::console
