/*
 * Runs the interactive calculator as a loop over one state record. Start-up resets the record and
 * paints the banner, then each pass edits the inputs, projects the total and asks for a choice,
 * until a pass returns false. The P choice prints from the same record, and a second question then
 * decides whether the loop goes on.
 */
#include "main/program.h"

#include "main/projection.h"
#include "main/report.h"
#include "main/texts.h"

namespace ira::main {

using console::FrameStyle;

namespace {

// A validity condition: the one-character choice is one of `letters`.
console::Validity one_of(const std::string& choice, std::string_view letters) {
  // The string is captured by reference so that the check sees the text as it stands when asked,
  // not as it was at creation; it must outlive the field.
  return [&choice, letters] {
    return choice.size() == 1 && letters.find(choice[0]) != std::string_view::npos;
  };
}

}  // namespace

Program::Program(console::Console& console, screenlib::Library& library)
    : con_(console), library_(library) {}

void Program::run() {
  state_ = State{};
  con_.screen().set_colour("w/b, w/r+,,,gr/gr+");
  con_.clear_screen();
  con_.screen().set_colour("w/rb+ ");
  con_.output().write_text(2, 13, kTitleLine);
  con_.output().write_text(3, 13, kContactLine);
  while (pass()) {
  }
}

bool Program::pass() {
  State& s = state_;
  con_.type_ahead().poll();

  con_.screen().set_colour("w/b");
  con_.output().write_text(5, 20, "This Program Will Compute the Value of");
  con_.output().write_text(6, 18, "Your IRA at Age 60, Assuming That $");
  con_.fields().create_field(&s.BASE, std::string(kContributionPicture));
  con_.output().write_text(7, 22, "is Added at the First of Each Year.");

  con_.screen().set_colour("n/bg");
  con_.output().write_text(9, 22, " Intrest is Compounded **Monthly** ");

  con_.screen().set_colour("w/b");
  con_.output().write_text(11, 20, "The Yearly Intrest Rate, Starting Age,");
  con_.output().write_text(12, 19, "and IRA Contribution are User Selectable.");

  con_.screen().set_colour("w/b+");
  con_.screen().draw_frame(1, 10, 22, 69, FrameStyle::kDouble);
  con_.screen().draw_frame(14, 12, 21, 67, FrameStyle::kSingle);

  con_.fields().edit_fields();
  con_.fields().discard_fields();

  // A 0 starts a new pass before rate and age are asked: BYPASS stays 1 for the rest of the run,
  // and BASE is 2,000 again.
  if (apply_zero_contribution(s)) return true;

  con_.output().write_text(15, 20, "Enter Yearly Intrest Rate:   ");
  con_.fields().create_field(&s.YEARINT, std::string(kRatePicture));
  con_.output().write_text(16, 20, "Enter Starting AGE to Begin: ");
  con_.fields().create_field(&s.AGEBGN, std::string(kAgePicture));
  con_.fields().edit_fields();
  con_.fields().discard_fields();

  // The total is taken before the next deposit: at rate 0 from age 58, 2,000 a year gives 2,000,
  // then 4,000.
  s = project(s);

  con_.output().write_text(19, 17, "Total Value of IRA at Age 60: $");
  con_.fields().create_field(&s.TOTVAL, "***,***,***.**");
  con_.fields().discard_fields();

  // A blank is not among the accepted letters, so the previous pass's choice cannot stand as the
  // answer.
  s.END = " ";
  con_.output().write_text(23, 12, "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT");
  con_.fields().create_field(&s.END, "!", one_of(s.END, "ENP"));
  con_.fields().edit_fields();
  con_.fields().discard_fields();

  if (s.END == "E" || (s.END == "P" && print_report() == Outcome::kExit)) {
    con_.clear_screen();
    return false;
  }
  return true;
}

Outcome Program::print_report() {
  State& s = state_;
  // Leaving here keeps AGEBGN as entered, since only the report's loop advances it.
  if (!library_.P_READY()) return Outcome::kNewValues;
  print_report_pages(con_, s);

  s.END = " ";
  con_.output().position(23, 0);
  con_.output().clear_to_eol();
  con_.output().write_text(23, 15, "Enter [E] to EXIT or [N] for NEW Value");
  con_.fields().create_field(&s.END, "!", one_of(s.END, "EN"));
  con_.fields().edit_fields();
  con_.fields().discard_fields();
  return s.END == "E" ? Outcome::kExit : Outcome::kNewValues;
}

}  // namespace ira::main
