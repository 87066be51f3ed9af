// A file's objects read from its bytes and the forms they are compared by: any
// bytes, never a crash or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/printers/pdf/pdf_objects.h"
#include "platform/printers/pdf/pdf_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ira::platform::printers::pdf;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PdfValue trailer;
  const auto objects = PdfObjects::of_file(bytes, trailer);
  if (!objects) return 0;
  PdfObjects::Offsets offsets;
  for (int id = 1; id <= 8; ++id) {
    if (const PdfObject* object = objects->object(id, 0)) {
      std::string out;
      write_value(object->value, out, [](const PdfValue&, std::string& o) { o += "R"; });
    }
  }
  // Objects 1 to 8 where their headers first stand, and the forms from each.
  for (int id = 1; id <= 8; ++id) {
    const std::size_t at = bytes.find("\n" + std::to_string(id) + " 0 obj");
    if (at != std::string_view::npos) offsets[{id, 0}] = static_cast<long long>(at) + 1;
  }
  for (int id = 1; id <= 8; ++id) static_cast<void>(form_in(bytes, offsets, id, 0));
  return 0;
}
