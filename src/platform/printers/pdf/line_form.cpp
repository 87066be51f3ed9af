// The line printer's pages: where each byte of the stream lands.
#include "platform/printers/pdf/line_form.h"

namespace ira::platform::printers::pdf {

namespace {

// Moves a print head over pages as bytes arrive and records the visible characters as strikes. The
// position outlives a call to feed, so a stream may be split anywhere. page() opens a sheet only
// when something needs it, and end_page() merely closes it.
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kBlank = 0x20;
constexpr int kTabStop = 8;

}  // namespace

LineForm::LineForm(FormGeometry geometry) : geometry_(geometry) {}

void LineForm::start_job() {
  if (page_begun_) end_page();
  col_ = 0;
}

void LineForm::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    switch (byte) {
      case kCarriageReturn:
        col_ = 0;
        break;
      case kLineFeed:
        page();
        if (++line_ >= geometry_.lines_per_page) end_page();
        break;
      case kFormFeed:
        page();
        end_page();
        break;
      case kTab:
        // Column 3 goes to 8, and column 8 to 16.
        col_ = (col_ / kTabStop + 1) * kTabStop;
        break;
      default:
        if (byte < kBlank) break;
        // Past the right edge the head moves on and strikes nothing.
        if (byte != kBlank && col_ < geometry_.columns)
          page().strikes.push_back({line_, col_, byte});
        ++col_;
        break;
    }
  }
}

FormPage& LineForm::page() {
  if (!page_begun_) {
    pages_.emplace_back();
    page_begun_ = true;
  }
  return pages_.back();
}

// The column stays, so printing goes on there until a carriage return.
void LineForm::end_page() {
  page_begun_ = false;
  line_ = 0;
}

}  // namespace ira::platform::printers::pdf
