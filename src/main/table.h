#pragma once

#include <string>
#include <vector>

#include "main/inputs.h"

// The yearly table of the printed report as data: rows for spreadsheets (CSV) and
// scripts (JSON), with the report's arithmetic and rounding and every amount in full.
namespace ira::main {

// One projected year, as a row of the printed report shows it.
struct YearRow {
  int age = 0;          // the age at the end of the year
  double invested = 0;  // dollars deposited up to then
  double total = 0;     // the account's value then, rounded to cents as printed
};

// The report's rows for the inputs; none for a starting age of 60 or more.
std::vector<YearRow> yearly_rows(const Inputs& inputs);

// The rows as CSV: a header "age,invested,total", two decimals, CR LF line ends.
std::string table_csv(const Inputs& inputs);

// The inputs, the total and the rows as a JSON object, ending in a newline.
std::string table_json(const Inputs& inputs);

}  // namespace ira::main
