#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace ira::platform::printers::pdf {

// A child process that works for the printer (reads a document, draws and adds a
// job), so that the memory it takes goes with it. It has limits on its address
// space and its processor time, ends at its first allocation past that limit, is
// ended when its time is up, dies with the program (the program's ending signals
// end it before the program goes), and says what it meets as lines on a pipe.
class PdfChild {
 public:
  // The child's work: its exit status, 0 when it went well. `note_fd` takes its lines.
  using Work = std::function<int(int note_fd)>;

  // The address space a child may take beyond what it has when it starts.
  static constexpr unsigned long long kMemoryBytes = 1ULL << 30;
  // The exit status of a child whose memory ran out.
  static constexpr int kOutOfMemoryStatus = 254;

  PdfChild() = default;
  // Ends a child still at work: nothing it would do is done after the printer goes.
  ~PdfChild() { stop(); }
  PdfChild(const PdfChild&) = delete;
  PdfChild& operator=(const PdfChild&) = delete;

  // Starts `work` in a child that may run for `time` (on the clock and on the
  // processor); false when no child could be made.
  bool start(const Work& work, std::chrono::seconds time);
  // Whether a child was started and has not been waited for.
  bool running() const { return pid_ > 0; }
  // Waits `wait` at most for the child to end; true when it has (or none runs).
  bool wait_for(std::chrono::milliseconds wait);
  // Ends the child at once and waits for it.
  void stop();

  // Once it ended: whether its work went well, and everything it said.
  bool succeeded() const { return succeeded_; }
  const std::string& said() const { return said_; }
  // The last line it said; empty when none.
  std::string last_line() const;
  // Why it failed, in words: its time or memory ran out, how it was ended, or its
  // last line; `what` names its work ("reading PATH").
  std::string failure(const std::string& what) const;
  // The exit status of a child that failed without a signal (ENOMEM when its
  // memory ran out); 0 otherwise.
  int exit_code() const { return exit_code_; }

 private:
  // Reads what the child said so far; false at the end of the pipe.
  bool read_notes();
  void reap(bool killed);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::chrono::steady_clock::time_point time_up_{};
  std::chrono::seconds time_{0};
  std::string said_;
  bool succeeded_ = false;
  bool timed_out_ = false;
  bool out_of_memory_ = false;
  int signal_ = 0;
  int exit_code_ = 0;
};

}  // namespace ira::platform::printers::pdf
