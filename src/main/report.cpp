/*
 * Prints the report by switching console output to the printer, writing a header from the inputs
 * and letting report_years call back once for each projected year. The callback places its row
 * relative to the printer's current row, so the table continues from wherever the header stopped.
 * Output returns to the screen at the end.
 */
#include "main/report.h"

#include <string>

#include "console/format.h"
#include "main/projection.h"
#include "main/texts.h"

namespace ira::main {

using console::Value;

void print_report_pages(console::Console& con, State& state) {
  con.printer().route_to_printer();

  con.output().write_text(3, 4, kReportContactLine);
  con.output().write_text(5, 11, "This Program Will Compute the Value of Your IRA at Age 60,");
  con.output().write_text(6, 11, "Assuming That $");
  con.output().position(6, 27);
  con.output().write(Value{console::Number{state.BASE}}, "99,999");
  con.output().write_text(6, 34, "is Added at the First of Each Year.");
  con.output().write_text(8, 20, "   Intrest is Compounded **Monthly**");
  con.output().write_text(10, 11, "The Yearly Intrest Rate, Starting Age to Begin Computing,");
  con.output().write_text(11, 11, "    and Yearly IRA Contribution are User Selectable.     ");
  con.output().write_text(13, 15,
                          "Yearly Intrest Rate Entered Was: [ " +
                              console::number_to_text(state.YEARINT, 4, 1) + " ] Per Cent.");
  // The starting age has to be written before report_years runs, because that call advances
  // AGEBGN.
  con.output().write_text(15, 12,
                          "Starting AGE to Begin Computation Was: [ " +
                              console::number_to_text(state.AGEBGN, 2, 0) + " ] Years Old.");
  con.output().write_text(17, 10, std::string(59, '*'));
  con.output().write_text(18, 1, " ");

  report_years(state, [&con](const State& year) {
    con.type_ahead().poll();
    // LINESP is the same for the whole table, so the spacing never changes midway: starting at 37
    // gives 23 years on successive rows, starting at 38 gives 22 with a blank row between.
    const int row = con.printer().printer_row() + (year.LINESP > 22 ? 1 : 2);
    con.output().write_text(row, 10,
                            "At Age " + console::number_to_text(year.AGEBGN, 2, 0) + ", $");
    con.output().position(con.printer().printer_row(), 23);
    con.output().write(Value{console::Number{year.BASED}}, "99,999");
    con.output().write_text(con.printer().printer_row(), 30, "Was invested. TOTAL Return is $");
    con.output().position(con.printer().printer_row(), 62);
    con.output().write(Value{console::Number{year.TOTVAL}}, "***,***,***.**");
    con.output().write_text(con.printer().printer_row(), 76, " .");
  });
  // The eject comes while output is still routed to the printer.
  con.printer().eject();
  con.printer().route_to_screen();
}

}  // namespace ira::main
