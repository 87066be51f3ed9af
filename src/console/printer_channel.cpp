// Handing printed bytes to the printer, a line at a time.
#include "console/printer_channel.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <utility>

namespace ira::console {

namespace {

// How long to let a printer that takes no bytes right now catch up before trying again.
constexpr std::chrono::milliseconds kRetryWait{10};

}  // namespace

PrinterChannel::PrinterChannel(platform::Printer& printer, platform::Clock& clock, Hooks hooks)
    : printer_(printer), clock_(clock), hooks_(std::move(hooks)) {}

void PrinterChannel::send(std::string_view bytes) {
  queue_.append(bytes);
  const std::size_t end = queue_.find_last_of("\n\f");
  if (end != std::string::npos) hand_over(end + 1);
}

void PrinterChannel::send_all(std::string_view bytes) {
  queue_.append(bytes);
  flush();
}

void PrinterChannel::hand_over(std::size_t count) {
  // Since when the printer has taken nothing; unset while it makes progress.
  std::optional<std::int64_t> stalled_since;
  while (count > 0) {
    hooks_.collect_keys();
    const platform::PrinterWrite result =
        printer_.write(std::span(reinterpret_cast<const std::uint8_t*>(queue_.data()), count));
    const std::size_t taken = std::min(result.written, count);
    // Taken bytes leave the queue at once, so a prompt that ends the program, or a
    // retry, never sends them again.
    queue_.erase(0, taken);
    count -= taken;
    if (result.status == platform::PrinterWrite::Status::kFailed) {
      hooks_.failed();
      stalled_since.reset();
      continue;
    }
    if (taken > 0) {
      stalled_since.reset();
      continue;
    }
    const std::int64_t now = clock_.now_cs();
    if (!stalled_since) stalled_since = now;
    if (now - *stalled_since >= kStallLimitCs) {
      // Y waits for the printer again, another full stall limit.
      hooks_.failed();
      stalled_since.reset();
      continue;
    }
    hooks_.show();
    clock_.idle(kRetryWait);
  }
}

void PrinterChannel::end_job() {
  std::optional<std::int64_t> working_since;
  for (;;) {
    const platform::JobEnd state = printer_.end_job_within(std::chrono::milliseconds(0));
    if (state == platform::JobEnd::kDone) return;
    if (state == platform::JobEnd::kFailed) {
      hooks_.failed();
      working_since.reset();
      continue;
    }
    hooks_.collect_keys();
    const std::int64_t now = clock_.now_cs();
    if (!working_since) working_since = now;
    if (now - *working_since >= kStallLimitCs) {
      hooks_.failed();
      working_since.reset();
      continue;
    }
    hooks_.show();
    clock_.idle(kRetryWait);
  }
}

}  // namespace ira::console
