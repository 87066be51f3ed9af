#pragma once

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pane_capture.h"
#include "shell_text.h"

namespace ira::testing {

// The real ira60 binary (IRA60_BINARY, defined by the suite that runs it) in a tmux
// pane of its own server, typed at and read back as a person would.
class TmuxSession {
 public:
  struct Options {
    std::string term = "tmux-256color";
    std::map<std::string, std::string> env;
    std::filesystem::path dir;  // current directory of the program; a fresh one when empty
    int width = 80;
    int height = 25;
    std::string command;                    // instead of the calculator
    std::vector<std::string> tmux_options;  // "alternate-screen off", set before the program starts
  };

  explicit TmuxSession(Options options) : options_(std::move(options)) {
    static int counter = 0;
    socket_ = "ira60-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (options_.dir.empty()) {
      options_.dir = std::filesystem::temp_directory_path() / socket_;
      std::filesystem::create_directories(options_.dir);
      own_dir_ = true;
    }
    // The program runs under a shell that stays behind, as the user's shell would, and
    // prints the program's exit status.
    std::string program = "env TERM=" + quote(options_.term) + " LANG=C.UTF-8 LC_ALL=C.UTF-8";
    for (const auto& [k, v] : options_.env) program += " " + quote(k + "=" + v);
    program += " " + (options_.command.empty() ? quote(IRA60_BINARY) : options_.command);
    program = "sh -c " + quote(program + "; echo ira60-exit=$?; exec sleep 600");
    std::string settings;
    for (const auto& o : options_.tmux_options) settings += "set -g " + o + " \\; ";
    tmux("-f /dev/null start-server \\; set -g status off \\; " + settings + "new-session -d -x " +
         std::to_string(options_.width) + " -y " + std::to_string(options_.height) + " -c " +
         quote(options_.dir.string()) + " " + quote(program));
  }
  ~TmuxSession() {
    // tmux leaves its socket file behind when the server is killed.
    const std::string socket_path = format("#{socket_path}");
    tmux("kill-server");
    if (!socket_path.empty() && socket_path.find(socket_) != std::string::npos) {
      std::error_code ec;
      std::filesystem::remove(socket_path, ec);
    }
    if (own_dir_) {
      std::error_code ec;
      std::filesystem::remove_all(options_.dir, ec);
    }
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::filesystem::path& dir() const { return options_.dir; }

  // tmux command on this session's server.
  std::string tmux(const std::string& args) const {
    return run("tmux -u -L " + socket_ + " " + args + " 2>&1");
  }
  // Sends keys by tmux name ("Enter", "C-Left", ...) or literal text with -l.
  void keys(const std::string& names) const { tmux("send-keys -t 0 " + names); }
  void type(const std::string& text) const { tmux("send-keys -t 0 -l " + quote(text)); }

  // The pane's rows as they show; with escapes, the SGR sequences of the colours
  // and the line-drawing set's shifts too.
  std::vector<std::string> screen(bool escapes = false) const {
    const std::string captured = tmux("capture-pane -p -N -e -t 0");
    const std::string out = escapes ? captured : shown_text(captured);
    std::vector<std::string> rows(1);
    for (char c : out) {
      if (c == '\n')
        rows.emplace_back();
      else
        rows.back() += c;
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
  }
  std::string row(int r, bool escapes = false) const {
    const auto rows = screen(escapes);
    return r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : std::string();
  }
  // A tmux format of the pane, such as "#{alternate_on}".
  std::string format(const std::string& f) const {
    std::string out = tmux("display -p -t 0 " + quote(f));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The program's exit status once it has ended (128 + the signal when one killed it).
  std::optional<int> exit_status() const {
    constexpr std::string_view kMarker = "ira60-exit=";  // printed by the pane's shell
    // The rows joined, so that a marker wrapped at the pane's edge (after a tracer's
    // message on the same line) is still found.
    std::string all;
    for (const auto& r : screen()) all += r;
    const auto at = all.find(kMarker);
    if (at == std::string::npos || at + kMarker.size() >= all.size()) return std::nullopt;
    if (!std::isdigit(static_cast<unsigned char>(all[at + kMarker.size()]))) return std::nullopt;
    return std::stoi(all.substr(at + kMarker.size()));
  }
  bool ended() const { return exit_status().has_value(); }
  // The program's process id (the child of the pane's shell), or -1.
  int pid() const {
    const std::string out = run("pgrep -P " + format("#{pane_pid}") + " 2>/dev/null");
    return out.empty() ? -1 : std::stoi(out);
  }

  // Polls until `ready` holds; false after `limit` (a guard against hangs, not a timing check).
  bool wait_until(const std::function<bool()>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
  }
  // Waits until the screen shows `text` somewhere.
  bool wait_for_text(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return wait_until(
        [&] {
          for (const auto& r : screen())
            if (r.find(text) != std::string::npos) return true;
          return false;
        },
        limit);
  }
  bool wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return wait_until([&] { return ended(); }, limit);
  }

  // Resizes the window (and its only pane) as a user resizing the terminal would.
  void resize(int width, int height) const {
    tmux("resize-window -t 0 -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  // The pane's size as "WIDTHxHEIGHT".
  std::string size() const { return format("#{pane_width}x#{pane_height}"); }

 private:
  Options options_;
  std::string socket_;
  bool own_dir_ = false;
};

}  // namespace ira::testing
