// Work with a peer done in a child process that is killed at its deadline.
#include "platform/printers/spooler/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ira::platform::printers {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Messages go as a 4-byte length and the bytes, so that any text may pass.
void send_message(int fd, std::string_view text) {
  const auto length = static_cast<std::uint32_t>(text.size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame.append(text);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::write(fd, frame.data() + sent, frame.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    sent += static_cast<std::size_t>(n);
  }
}

// Takes the whole frames at the front of `buffer`: messages ("m" and the text)
// into the run, the end ("e") as its end; true when one or more came.
bool take_frames(std::string& buffer, BoundedRun& run) {
  bool took = false;
  for (;;) {
    std::uint32_t length = 0;
    if (buffer.size() < sizeof length) return took;
    std::memcpy(&length, buffer.data(), sizeof length);
    if (buffer.size() < sizeof length + length) return took;
    const std::string frame = buffer.substr(sizeof length, length);
    buffer.erase(0, sizeof length + length);
    if (frame == "e") run.finished = true;
    if (frame.starts_with('m')) run.messages.push_back(frame.substr(1));
    took = true;
  }
}

// In the child: the program's handlers (which give the terminal back) are not the
// child's business; a peer that goes away fails a write instead of a signal.
void become_plain_child(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before the request above: then nobody waits for us.
  if (::getppid() != parent) _exit(1);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::signal(s, s == SIGPIPE ? SIG_IGN : SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: does the work, sending each message marked as one and, when the
// work is done, the end marker ("e" alone) down `out`.
[[noreturn]] void run_child(pid_t parent, int out, const std::function<void(const Report&)>& work) {
  become_plain_child(parent);
  try {
    work([out](std::string_view text) { send_message(out, "m" + std::string(text)); });
  } catch (...) {
    _exit(1);  // no end marker: the parent counts the work as not done
  }
  send_message(out, "e");
  _exit(0);
}

// In the parent: reads the child's messages from `in` into `run` until the end
// marker, the child's end, or a deadline: `total` from the start, or `step` after
// the last messages came, whichever is sooner.
void collect(int in, std::chrono::milliseconds step, std::chrono::milliseconds total,
             BoundedRun& run) {
  const SteadyClock::time_point end = SteadyClock::now() + total;
  SteadyClock::time_point next = std::min(end, SteadyClock::now() + step);
  std::string buffer;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now()).count();
    if (left <= 0) return;
    pollfd p{in, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left) + 1);
    if (ready <= 0) continue;  // interrupted, or the deadline, which is looked at above
    char chunk[4096];
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the child ended without its last message
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (!take_frames(buffer, run)) continue;
    if (run.finished) return;
    next = std::min(end, SteadyClock::now() + step);
  }
}

}  // namespace

BoundedRun run_bounded(std::chrono::milliseconds step, std::chrono::milliseconds total,
                       const std::function<void(const Report&)>& work) {
  BoundedRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (child == 0) {
    ::close(fds[0]);
    run_child(parent, fds[1], work);
  }
  ::close(fds[1]);
  collect(fds[0], step, total, run);
  ::close(fds[0]);
  if (!run.finished) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return run;
}

}  // namespace ira::platform::printers
