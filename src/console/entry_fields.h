#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "console/value.h"
#include "platform/api.h"

// Entry fields: the pending-field list, showing a field, insert mode, and the
// edit of the pending fields (entry_fields_edit.cpp).
IRA60_API_BEGIN
namespace ira::console {

class TypeAhead;
class PrinterRouting;
class Screen;

// The program variable an entry field edits.
using FieldVar = std::variant<double*, std::string*>;
// A validity condition, evaluated when the user leaves the field.
using Validity = std::function<bool()>;

class EntryFields {
 public:
  struct Field {
    FieldVar var;
    int row, col;
    std::string picture;
    Validity valid;
  };

  EntryFields(Screen& screen, TypeAhead& type_ahead, PrinterRouting& printer);

  // Creates a field at the cursor (one column on) and shows it.
  void create_field(FieldVar var, std::string picture, Validity valid = {});
  // Runs the edit of all pending fields; leaves the cursor at (23, 0).
  void edit_fields();
  // Empties the pending-field list.
  void discard_fields();
  // Insert mode: off at start, kept across fields and edits.
  bool insert_mode() const { return insert_mode_; }
  // Switches insert mode on or off.
  void toggle_insert_mode() { insert_mode_ = !insert_mode_; }

  // The pending fields, in the order they were created.
  std::vector<Field>& pending() { return fields_; }
  // Writes the field's variable with its picture in the unselected colour.
  void show_field(const Field& field);
  // The field's variable as its picture writes it.
  static std::string field_text(const Field& field);

 private:
  static Value field_value(double* var);
  static Value field_value(std::string* var);

  Screen& screen_;
  TypeAhead& type_ahead_;
  PrinterRouting& printer_;
  std::vector<Field> fields_;
  bool insert_mode_ = false;
};

}  // namespace ira::console
IRA60_API_END
