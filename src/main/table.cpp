#include "main/table.h"

#include <nlohmann/json.hpp>

#include "console/format.h"
#include "main/amounts.h"
#include "main/projection.h"

namespace ira::main {

std::vector<YearRow> yearly_rows(const Inputs& inputs) {
  State s = state_for(inputs);
  std::vector<YearRow> rows;
  report_years(s, [&rows](const State& year) {
    // The amounts as the report prints them (rounded half up at the cents), as numbers.
    rows.push_back({static_cast<int>(year.AGEBGN), console::text_to_number(amount_text(year.BASED)),
                    console::text_to_number(amount_text(year.TOTVAL))});
  });
  return rows;
}

std::string table_csv(const Inputs& inputs) {
  std::string csv = "age,invested,total\r\n";
  for (const YearRow& row : yearly_rows(inputs))
    csv += std::to_string(row.age) + "," + amount_text(row.invested) + "," +
           amount_text(row.total) + "\r\n";
  return csv;
}

std::string table_json(const Inputs& inputs) {
  const State s = state_for(inputs);
  nlohmann::ordered_json years = nlohmann::ordered_json::array();
  for (const YearRow& row : yearly_rows(inputs))
    years.push_back({{"age", row.age}, {"invested", row.invested}, {"total", row.total}});
  // The inputs as the projection used them: a contribution of 0 is a single deposit
  // of 2,000, as on the screen.
  const nlohmann::ordered_json table = {
      {"rate", s.YEARINT},
      {"age", static_cast<int>(s.AGEBGN)},
      {"contribution", s.BASE},
      {"single_deposit", s.BYPASS != 0},
      {"total", console::text_to_number(total_text(inputs))},
      {"years", years},
  };
  return table.dump(2) + "\n";
}

}  // namespace ira::main
