#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell_text.h"
#include "temp_dir.h"

// A private print spooler for tests: a cupsd of its own under a temporary
// directory, listening only on its own Unix socket, and a TCP listener on the
// loopback address that plays the printer behind a queue.
namespace ira::testing {

using namespace std::chrono_literals;

// Runs the program (an absolute path) with the arguments, ending it after `limit`.
CommandResult run_command(const std::vector<std::string>& argv,
                          std::chrono::milliseconds limit = 15s);

// The program's absolute path, looked for on PATH and in the system directories;
// empty when it is not installed.
std::string find_program(const std::string& name);

// Why a private spooler cannot run here; empty when it can.
std::string cups_unavailable_reason();

// A cupsd with its configuration, spool, state and logs under a temporary directory.
class CupsServer {
 public:
  // More lines for cupsd.conf (limits, policies) and for cups-files.conf.
  explicit CupsServer(const std::string& extra_config = "", const std::string& extra_files = "");
  // Stops the server and removes its directory.
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Starts the server (again, after stop()) and waits until it takes connections;
  // false with the reason in `error` when it did not within 15 s.
  bool start(std::string* error);
  // Ends the server (SIGTERM; SIGKILL when it has not ended after 10 s).
  void stop();
  // Suspends and resumes the server: it holds its connections and answers nothing.
  void freeze();
  void thaw();

  // The server's socket, for CUPS_SERVER.
  const std::string& socket_path() const { return socket_path_; }
  // The directory that the server's files live in; also a HOME without lpoptions.
  std::string directory() const { return dir_.path().string(); }
  // Runs a client program of the spooler (lpadmin, lpstat, cupsenable, ...)
  // against this server.
  CommandResult client(const std::string& program, const std::vector<std::string>& args) const;
  // Adds a raw queue, enabled and accepting jobs, that prints to a listener on
  // the loopback port.
  CommandResult add_raw_queue(const std::string& name, int port) const;
  // The server's error log, for failure messages.
  std::string log() const;

 private:
  TempDir dir_;
  std::string socket_path_;
  pid_t pid_ = -1;
  bool frozen_ = false;
};

// A TCP listener on 127.0.0.1 that keeps what each connection sent; a connection
// counts once its sender has finished (shut down its side) and it was closed.
class ByteSink {
 public:
  ByteSink();
  ~ByteSink();
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  int port() const { return port_; }
  // The data of the finished connections, once there are `count` of them or
  // `limit` has passed.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit = 20s);
  // Stops and resumes taking connections and reading them: a printer that hangs,
  // which keeps the queue printing its job.
  void freeze() { frozen_ = true; }
  void thaw() { frozen_ = false; }

 private:
  void serve();

  std::atomic<bool> frozen_ = false;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::vector<std::string> finished_;
  std::thread thread_;
};

// A go-between on a Unix socket of its own that passes every connection on to
// a spooler's socket, and holds the first connection whose request carries
// `marker` from that point on: to its client the spooler is frozen in mid-upload, while
// other connections go through. `on_hold` runs when it holds one.
class SpoolerProxy {
 public:
  SpoolerProxy(std::string target, std::string marker, std::function<void()> on_hold = {});
  ~SpoolerProxy();
  SpoolerProxy(const SpoolerProxy&) = delete;
  SpoolerProxy& operator=(const SpoolerProxy&) = delete;

  // The proxy's socket, for CUPS_SERVER.
  const std::string& socket_path() const { return socket_path_; }
  // Whether a connection was held.
  bool held() const { return held_; }
  // Passes on what it held, and everything after, as if the spooler thawed.
  void release() { released_ = true; }
  // Whether the held connection has been passed on and closed since release().
  bool drained() const { return drained_; }

 private:
  struct Pair;
  void serve();
  // Passes on what came from the client and from the server of `p`, as polled;
  // first, once released, what the client sent while it was held.
  void relay(Pair& p, bool from_client, bool from_server);
  // Reads what came from one side of `p` and sends it to the other, or keeps it
  // while `p` is held; a side that is done closes both.
  void pass_on(Pair& p, bool from_client);
  // Holds `p` once its client has sent the marker, which may come across reads.
  void watch_for_marker(Pair& p, const std::string& chunk);

  TempDir dir_;
  std::string socket_path_;
  std::string target_;
  std::string marker_;
  std::function<void()> on_hold_;
  std::atomic<bool> held_ = false;
  std::atomic<bool> released_ = false;
  std::atomic<bool> drained_ = false;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// A spooler on a Unix socket of its own that answers every request with an
// answer that never ends: header lines as fast as the client takes them, or
// one every `interval`.
class EndlessSpooler {
 public:
  explicit EndlessSpooler(std::chrono::milliseconds interval);
  ~EndlessSpooler();
  EndlessSpooler(const EndlessSpooler&) = delete;
  EndlessSpooler& operator=(const EndlessSpooler&) = delete;

  const std::string& socket_path() const { return socket_path_; }

 private:
  void serve();

  TempDir dir_;
  std::string socket_path_;
  std::chrono::milliseconds interval_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace ira::testing
