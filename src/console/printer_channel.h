#pragma once

// The byte channel under printer routing: hands the printer what it takes, waits
// for the rest with the keyboard answered, and tells a failure from a slow
// printer. PrinterRouting builds one per job; a program does not use it alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/platform.h"

IRA60_API_BEGIN
namespace ira::console {

// The byte stream to the printer. Bytes are gathered into lines and each line is
// handed over in one write when its line feed or form feed arrives; a printer that
// takes part of a line gets the rest later, one that fails or takes nothing for
// kStallLimitCs gets the failure prompt, and a retry goes on from the first byte
// the printer did not take. So every byte reaches the printer exactly once.
class PrinterChannel {
 public:
  // What the channel asks of the console while it hands bytes over.
  struct Hooks {
    std::function<void()> collect_keys;  // looks at the keyboard once
    std::function<void()> show;          // shows the screen before a wait
    std::function<void()> failed;        // the failure prompt: returns to retry or throws
  };

  // A printer that has taken no byte for this long (hundredths of a second) has failed.
  static constexpr std::int64_t kStallLimitCs = 500;

  // Hooks are called only while bytes are handed over.
  PrinterChannel(platform::Printer& printer, platform::Clock& clock, Hooks hooks);

  // Queues the bytes and hands the printer every whole line queued (up to the last
  // line feed or form feed); returns when the printer has taken them.
  void send(std::string_view bytes);
  // Queues the bytes and hands the printer everything queued, in one write.
  void send_all(std::string_view bytes);
  // Hands the printer every byte still queued.
  void flush() { hand_over(queue_.size()); }
  // Ends the printer's job. While the printer is at it the channel keeps
  // collecting keys and showing the screen; a printer that fails to end it, or is
  // still at it after kStallLimitCs, gets the failure prompt, and a retry goes on
  // waiting for the same job or, once it failed, ends it again.
  void end_job();
  // Bytes queued that the printer has not taken yet.
  std::size_t queued() const { return queue_.size(); }

 private:
  // Hands over the first `count` queued bytes, waiting and prompting as needed.
  void hand_over(std::size_t count);

  platform::Printer& printer_;
  platform::Clock& clock_;
  Hooks hooks_;
  std::string queue_;
};

}  // namespace ira::console
IRA60_API_END
