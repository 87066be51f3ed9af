// A document's objects checked in their frames: any bytes, any offsets, never a
// crash or a read outside the document.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/printers/pdf/object_frames.h"

// The input: a count of objects (at most 8), an offset of four bytes for each
// (objects 1, 2, ... of generation 0), then the document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t count = data[0] % 9;
  if (size < 1 + 4 * count) return 0;
  std::vector<ira::platform::printers::pdf::PlacedObject> placed;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t offset = 0;
    std::memcpy(&offset, data + 1 + 4 * i, 4);
    placed.push_back({static_cast<int>(i) + 1, 0, static_cast<long long>(offset)});
  }
  const std::size_t head = 1 + 4 * count;
  const std::string_view document(reinterpret_cast<const char*>(data + head), size - head);
  static_cast<void>(ira::platform::printers::pdf::objects_framed(document, placed));
  return 0;
}
