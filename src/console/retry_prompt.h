#pragma once

#include <exception>
#include <string_view>

#include "platform/api.h"

// The retry prompt on row 0, shared by every failure the user may retry.
IRA60_API_BEGIN
namespace ira::console {

class TypeAhead;
class Screen;

// Thrown when the user ends the program at a retry prompt (N). The program's
// entry point catches it and ends normally.
class ProgramEnd : public std::exception {
 public:
  const char* what() const noexcept override { return "program ended by the user"; }
};

class RetryPrompt {
 public:
  RetryPrompt(Screen& screen, TypeAhead& type_ahead);

  // Clears row 0 and shows "Proc <routine> line <line>, <problem>" at (0, 0) and
  // "Retry? (Y/N)" at (0, 65) on the screen, whatever the output routing, then
  // waits for Y or N. Returns after clearing row 0 again on Y; throws ProgramEnd on N.
  void ask(std::string_view routine, int line, std::string_view problem);

 private:
  // Blanks row 0 in the current attribute, cursor to (0, 0).
  void clear_row_zero();

  Screen& screen_;
  TypeAhead& type_ahead_;
};

}  // namespace ira::console
IRA60_API_END
