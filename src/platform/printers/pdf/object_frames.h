#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Whether the objects of a PDF document stand where its cross-reference sections
// say and end where their own syntax says, checked from the bytes alone: what a
// reader would otherwise warn about (and repair) only once it parses every object.
namespace ira::platform::printers::pdf {

// An object the cross-reference sections place at an offset of the file.
struct PlacedObject {
  int id = 0;
  int generation = 0;
  long long offset = 0;
};

// Whether every object of `placed` is in `document` as "ID GEN obj", a value of
// well-formed syntax, and "endobj"; a stream's data exactly as long as its
// /Length says (written in place, or an integer object of its own among
// `placed`), followed by "endstream". Nothing is decoded.
bool objects_framed(std::string_view document, const std::vector<PlacedObject>& placed);

}  // namespace ira::platform::printers::pdf
