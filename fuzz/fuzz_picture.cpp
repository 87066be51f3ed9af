// Number to text, text to number, and numbers and texts written with pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/format.h"

// Cuts the input into a number, width, decimals, picture and text, runs the conversions on them
// and aborts when a checked length is wrong.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  double number;
  std::memcpy(&number, data, sizeof number);
  std::int32_t width, decimals;
  std::memcpy(&width, data + 8, 4);
  std::memcpy(&decimals, data + 12, 4);
  const std::string rest(reinterpret_cast<const char*>(data + 16), size - 16);
  // From 21 input bytes, rest holds 5: picture gets 2, text 3.
  const std::string picture = rest.substr(0, rest.size() / 2);
  const std::string text = rest.substr(rest.size() / 2);

  using namespace ira::console;
  const std::string t = number_to_text(number, width, decimals);
  // A width of 0 or less gives 10 characters; 300 gives 255.
  const int w = width <= 0 ? 10 : std::min(width, 255);
  if (t.size() != static_cast<std::size_t>(w)) std::abort();

  (void)text_to_number(text);
  (void)text_to_number(t);

  // A number must fill its picture exactly, while a text may come out shorter.
  if (number_with_picture(number, picture).size() != picture.size()) std::abort();
  if (text_with_picture(text, picture).size() > picture.size()) std::abort();
  (void)value_with_picture(Value{Number{number, width % 64, decimals % 64}}, picture);
  (void)default_text(Value{Number{number, width % 64, decimals % 64}});
  return 0;
}
