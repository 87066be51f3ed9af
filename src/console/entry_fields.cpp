// Entry fields: creating, showing and discarding them.
#include "console/entry_fields.h"

#include "console/format.h"
#include "console/printer_routing.h"
#include "console/screen.h"

namespace ira::console {

EntryFields::EntryFields(Screen& screen, TypeAhead& type_ahead, PrinterRouting& printer)
    : screen_(screen), type_ahead_(type_ahead), printer_(printer) {}

void EntryFields::create_field(FieldVar var, std::string picture, Validity valid) {
  // While output is routed to the printer, no field is added and the cursor stays put.
  if (printer_.routed_to_printer()) return;
  // In the last column the cursor cannot step on, so the field starts there.
  if (screen_.col() + 1 <= CellBuffer::kLastCol)
    screen_.move_cursor(screen_.row(), screen_.col() + 1);
  // Only the pointer is kept, so the variable must outlive the pending field.
  fields_.push_back(Field{var, screen_.row(), screen_.col(), std::move(picture), std::move(valid)});
  show_field(fields_.back());
}

// Reads the variable, not the edit buffer, so an edit must store its buffer first.
void EntryFields::show_field(const Field& field) {
  screen_.use_attribute(screen_.unselected_attribute());
  screen_.move_cursor(field.row, field.col);
  screen_.put_text(field_text(field));
  screen_.use_standard();
}

std::string EntryFields::field_text(const Field& field) {
  return std::visit([&](auto* var) { return value_with_picture(field_value(var), field.picture); },
                    field.var);
}

Value EntryFields::field_value(double* var) {
  // Width 10 and 0 decimals count only with an empty picture: 2.5 then shows as 3 after nine
  // blanks.
  return Number{*var, 10, 0};
}
Value EntryFields::field_value(std::string* var) {
  return *var;
}

void EntryFields::discard_fields() {
  fields_.clear();
}

}  // namespace ira::console
