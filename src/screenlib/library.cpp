#include "screenlib/library.h"

#include <string>
#include <variant>

namespace ira::screenlib {

namespace {

// INITSUP sets this type-ahead capacity on its first call.
constexpr int kTypeaheadCapacity = 100;
// The routine and line number the open-failure prompt shows: INITSUP has one
// read, this one.
constexpr std::string_view kOpenErrorRoutine = "INITSUP";
constexpr int kOpenErrorLine = 1;

// "open error COLORS.MEM (13)".
std::string open_error_text(int error_code) {
  return "open error " + std::string(kColorsMem) + " (" + std::to_string(error_code) + ")";
}

}  // namespace

Library::Library(console::Console& console) : console_(console) {}

bool Library::INITSUP() {
  if (settings_.exists[Settings::kNormCol] && console::has_value(settings_.C_NORMCOL)) return true;
  for (int id = 0; id < Settings::kCount; ++id) {
    if (settings_.exists[static_cast<std::size_t>(id)]) continue;
    settings_.exists[static_cast<std::size_t>(id)] = true;
    settings_[static_cast<Settings::Id>(id)] = console::Value{false};
  }
  // The file is never looked at on a monochrome screen.
  if (console_.screen().ISCOLOR() && console_.files().exists(std::string(kColorsMem)) &&
      read_settings_file()) {
    repair_settings(settings_);
  } else {
    assign_defaults(settings_, console_.screen().ISCOLOR());
  }
  console_.type_ahead().set_capacity(kTypeaheadCapacity);
  return true;
}

bool Library::read_settings_file() {
  const std::string name(kColorsMem);
  for (;;) {
    const platform::ReadResult result = console_.files().read_all(name, kColorsMemLimit);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&result)) {
      read_colors_mem(*bytes, settings_);
      return true;
    }
    // Output goes to the screen from here on. The prompt returns on Y to try
    // again; N ends the program with ProgramEnd.
    console_.printer().drop_to_screen();
    console_.retry_prompt().ask(kOpenErrorRoutine, kOpenErrorLine,
                                open_error_text(std::get<int>(result)));
    // A file that is gone by the retry is no settings file, not an open error.
    if (!console_.files().exists(name)) return false;
  }
}

}  // namespace ira::screenlib
