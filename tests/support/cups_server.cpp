// The private spooler and the loopback printer of the spooler tests.
#include "cups_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace ira::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child until `deadline`; its exit code, or -1 when it did not end.
int wait_until(pid_t pid, Clock::time_point deadline) {
  // A child that is still running at the deadline is not reaped here, so the caller has to kill it
  // and wait for it. The status is asked for before the clock is read, so even a deadline already
  // past gets one check.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A death by signal is reported as the shell does it: SIGKILL, signal 9, gives 128 + 9 = 137.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

// Starts the program with its output on `out_fd`. The child is killed when the
// test process dies, so that even a test ended by force leaves no server behind.
pid_t spawn(const std::vector<std::string>& argv, int out_fd) {
  // The pointer list is built before fork() because allocating memory in the child could hang on a
  // lock that another thread held. The pointers lead into `argv`, which must outlive the call.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // In the child only calls that are safe after fork().
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after prctl(). If it died before, the child
  // already has another parent and ends itself here.
  if (getppid() != parent) _exit(127);
  const int null_fd = open("/dev/null", O_RDONLY);
  // Descriptors made by dup2() stay open across execv(), while `out_fd` itself, opened
  // close-on-exec by its callers, goes away.
  dup2(null_fd, 0);
  dup2(out_fd, 1);
  dup2(out_fd, 2);
  execv(args[0], args.data());
  // Reached only when execv() failed. _exit() skips the exit handlers and the output buffers
  // copied from the test process, which would otherwise be run and written twice.
  _exit(127);
}

sockaddr_un unix_address(const std::string& path) {
  // The structure starts zeroed and the copy stops one byte short of its end, so the path is
  // terminated whatever its length.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A connection to the Unix socket at `path`; -1 when there is none.
int connect_unix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = unix_address(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

// A listening Unix socket at `path`, and the pipe that ends its thread.
int listen_unix(const std::string& path, int wake[2]) {
  // The socket file must not exist yet, or bind() fails and the test process aborts; callers
  // therefore get a valid descriptor or do not return.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = unix_address(path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      listen(fd, 16) < 0 || pipe2(wake, O_CLOEXEC) < 0)
    std::abort();
  // Connecting to a Unix socket takes write permission on its file, and clients may run as another
  // user.
  chmod(path.c_str(), 0777);
  return fd;
}

void stop_thread(int wake[2], std::thread& thread, int listen_fd) {
  // The thread waits for this byte: without it, the join would never return.
  const char stop = 0;
  // The byte is not read by the serving threads, so the pipe stays readable and whichever poll
  // comes next sees it.
  while (write(wake[1], &stop, 1) != 1) {
    if (errno != EINTR) std::abort();
  }
  thread.join();
  // The descriptors are closed after the join because the thread still polls them until then; a
  // number closed earlier could be reused for another file.
  close(listen_fd);
  close(wake[0]);
  close(wake[1]);
}

bool socket_answers(const std::string& path) {
  const int fd = connect_unix(path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// A connection to the byte sink and what came on it.
struct Connection {
  int fd;
  std::string data;
};

// Reads what came on `c`; false when the sender is done.
bool read_more(Connection& c) {
  char buffer[4096];
  const ssize_t n = read(c.fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  c.data.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

// One deadline covers both reading the output and waiting for the end. A program that overruns it
// is killed and has a negative exit code, with the output read so far kept.
CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  CommandResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) < 0) return result;
  const pid_t pid = spawn(argv, out[1]);
  // The parent must give up its copy of the write end, or read() would not report the end of the
  // output after the program has gone.
  close(out[1]);
  const Clock::time_point deadline = Clock::now() + limit;
  if (pid > 0) {
    char buffer[4096];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{out[0], POLLIN, 0};
      // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
      // go on.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    // A program may close its output and still run; it gets whatever time is left.
    result.exit_code = wait_until(pid, deadline);
    if (result.exit_code < 0) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait returns, and it leaves no zombie.
      waitpid(pid, nullptr, 0);
    }
  }
  close(out[0]);
  return result;
}

std::string find_program(const std::string& name) {
  std::string dirs = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::istringstream list(dirs);
  for (std::string dir; std::getline(list, dir, ':');) {
    // With PATH unset the list begins with a colon and its first piece is empty. Such a piece is
    // skipped rather than taken as the root directory.
    if (dir.empty()) continue;
    const std::string path = dir + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string cups_unavailable_reason() {
  if (geteuid() != 0) return "the spooler tests start their own cupsd, which needs root";
  const std::map<std::string, std::string> programs = {
      {"cupsd", "cups-daemon (package cups)"},
      {"lpadmin", "cups-client"},
      {"lpstat", "cups-client"},
      {"cupsenable", "cups-client"},
      {"cupsreject", "cups-client"},
  };
  // The map is walked in the order of its keys, so cupsd is looked for first, and the first
  // missing program is the one reported.
  for (const auto& [program, package] : programs) {
    if (find_program(program).empty())
      return program + " is not installed (Debian: " + package + ")";
  }
  if (access("/usr/lib/cups/backend/socket", X_OK) != 0) {
    return "the spooler's socket backend is not installed (Debian: cups-daemon)";
  }
  return "";
}

CupsServer::CupsServer(const std::string& extra_config, const std::string& extra_files)
    : socket_path_(dir_ / "cups.sock") {
  // The jobs' files are read by the spooler's helpers, which run as another user.
  chmod(dir_.path().c_str(), 0755);
  // start() opens its output file in "log", so the directories have to exist before the first
  // start.
  for (const char* sub : {"root", "cache", "state", "spool", "tmp", "log"}) {
    mkdir((dir_ / sub).c_str(), 0755);
  }
  // The caller's lines come after the defaults. Listening on a socket file in the server's own
  // directory keeps several servers from competing for a port.
  write_file(dir_ / "cupsd.conf",
             "Listen " + socket_path_ +
                 "\n"
                 "LogLevel warn\n"
                 "Browsing No\n"
                 "BrowseLocalProtocols none\n"
                 "WebInterface No\n"
                 "DefaultAuthType None\n"
                 "DefaultShared No\n"
                 "DirtyCleanInterval 0\n"
                 "ErrorPolicy abort-job\n"
                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" +
                 extra_config);
  write_file(dir_ / "cups-files.conf",
             "ServerRoot " + (dir_ / "root") + "\nCacheDir " + (dir_ / "cache") + "\nStateDir " +
                 (dir_ / "state") + "\nRequestRoot " + (dir_ / "spool") + "\nTempDir " +
                 (dir_ / "tmp") + "\nErrorLog " + (dir_ / "log/error_log") + "\nAccessLog " +
                 (dir_ / "log/access_log") + "\nPageLog " + (dir_ / "log/page_log") +
                 "\nPrintcap " + (dir_ / "printcap") + "\nSystemGroup root\n" + extra_files);
}

CupsServer::~CupsServer() {
  // The body runs before the members are destroyed, so the server has ended by the time its
  // directory goes.
  stop();
}

bool CupsServer::start(std::string* error) {
  if (pid_ > 0) return true;
  const int log_fd =
      open((dir_ / "log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // With -f cupsd stays in the foreground and remains this process's direct child; if it put
  // itself in the background, `pid_` would name a process that had already ended.
  pid_ = spawn(
      {find_program("cupsd"), "-f", "-c", dir_ / "cupsd.conf", "-s", dir_ / "cups-files.conf"},
      log_fd);
  close(log_fd);
  if (pid_ <= 0) {
    *error = "cupsd could not be started";
    pid_ = -1;
    return false;
  }
  const Clock::time_point deadline = Clock::now() + 15s;
  while (Clock::now() < deadline) {
    if (socket_answers(socket_path_)) return true;
    int status = 0;
    // This call also reaps the child, so `pid_` is reset at once: a later stop() must not signal a
    // number that the system may have given to another process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "cupsd ended at start: " + read_file(dir_ / "log/cupsd.out") + log();
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  *error = "cupsd did not take connections within 15 s: " + log();
  // The server runs but does not answer. Without stopping it, the next start() would find `pid_`
  // set and report success.
  stop();
  return false;
}

void CupsServer::stop() {
  if (pid_ <= 0) return;
  // A suspended process does not act on SIGTERM until it is continued; without this, stopping
  // would take the full 10 s and end in SIGKILL.
  thaw();
  kill(pid_, SIGTERM);
  if (wait_until(pid_, Clock::now() + 10s) < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void CupsServer::freeze() {
  // The kernel still completes connections to a suspended server's socket while its queue has
  // room, so clients connect and then wait for an answer.
  if (pid_ > 0 && kill(pid_, SIGSTOP) == 0) frozen_ = true;
}

void CupsServer::thaw() {
  if (pid_ > 0 && frozen_) kill(pid_, SIGCONT);
  frozen_ = false;
}

CommandResult CupsServer::add_raw_queue(const std::string& name, int port) const {
  // The place of -E matters: after -p it enables the queue and lets it accept jobs, before it
  // would ask for encryption. The raw model passes the job's bytes on unfiltered.
  return client("lpadmin", {"-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port),
                            "-m", "raw"});
}

CommandResult CupsServer::client(const std::string& program,
                                 const std::vector<std::string>& args) const {
  // The tools take the server from the environment, as the printer does.
  setenv("CUPS_SERVER", socket_path_.c_str(), 1);
  // A program that is not installed gives an empty path; execv() then fails and the result has
  // exit code 127. The environment variable set above stays set for the whole test process.
  std::vector<std::string> argv = {find_program(program), "-h", socket_path_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

std::string CupsServer::log() const {
  return read_file(dir_ / "log/error_log");
}

ByteSink::ByteSink() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  socklen_t length = sizeof address;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
      listen(listen_fd_, 8) < 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) < 0 ||
      pipe2(wake_, O_CLOEXEC) < 0) {
    std::abort();
  }
  // The port is stored before the thread starts and does not change afterwards, so port() needs no
  // lock.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ByteSink::~ByteSink() {
  stop_thread(wake_, thread_, listen_fd_);
}

std::vector<std::string> ByteSink::wait_for(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The result may hold fewer than `count` entries after a timeout, or more when others finished
  // meanwhile. They stand in the order in which the connections ended, not in which they began.
  finished_changed_.wait_for(lock, limit, [&] { return finished_.size() >= count; });
  return finished_;
}

void ByteSink::serve() {
  std::vector<Connection> open;
  for (;;) {
    // Slot 0 is the wake pipe, slot 1 the listener, and slot i belongs to open[i - 2]. The list is
    // rebuilt each round because connections come and go.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    if (frozen_) {
      // Frozen: nothing is taken or read; only the end is looked for.
      if (poll(fds.data(), 1, 20) > 0) break;
      continue;
    }
    for (const Connection& c : open) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 20) < 0) continue;
    if (fds[0].revents != 0) break;
    if (fds[1].revents != 0) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) open.push_back({fd, ""});
    }
    // A connection accepted just above has no slot in `fds` yet, so the loop runs over `fds` and
    // leaves it for the next round.
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0 || read_more(open[i - 2])) continue;
      // The sender is done: close, which tells the spooler that the printer is too.
      Connection& c = open[i - 2];
      close(c.fd);
      c.fd = -1;
      const std::lock_guard lock(mutex_);
      finished_.push_back(std::move(c.data));
      finished_changed_.notify_all();
    }
    // Removal waits until the loop is over, since erasing inside it would shift the indexes that
    // tie `open` to `fds`.
    std::erase_if(open, [](const Connection& c) { return c.fd < 0; });
  }
  for (const Connection& c : open) close(c.fd);
}

SpoolerProxy::SpoolerProxy(std::string target, std::string marker, std::function<void()> on_hold)
    : socket_path_(dir_ / "proxy.sock"),
      target_(std::move(target)),
      marker_(std::move(marker)),
      on_hold_(std::move(on_hold)) {
  chmod(dir_.path().c_str(), 0755);
  listen_fd_ = listen_unix(socket_path_, wake_);
  thread_ = std::thread([this] { serve(); });
}

SpoolerProxy::~SpoolerProxy() {
  stop_thread(wake_, thread_, listen_fd_);
}

// A client's connection and the one to the spooler it stands for.
struct SpoolerProxy::Pair {
  int client;
  int server;
  // Stays true after release(), so the code tests it together with `released_`; pass_on() uses it
  // to tell when the held connection has closed.
  bool held = false;
  std::string tail;     // the end of what the client sent, for a marker across reads
  std::string pending;  // what the client sent while held, for release()

  void close() {
    ::close(client);
    ::close(server);
    client = server = -1;
  }
};

void SpoolerProxy::serve() {
  std::vector<Pair> pairs;
  for (;;) {
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const Pair& p : pairs) {
      // A held connection is not even read: its client waits as for a frozen server.
      const short events = p.held && !released_ ? 0 : POLLIN;
      // Both sides keep their slots even when held, so pair i is at 2 + 2i and 3 + 2i: pair 1 has
      // slots 4 and 5.
      fds.push_back({p.client, events, 0});
      fds.push_back({p.server, events, 0});
    }
    // release() does not wake this poll; the 20 ms timeout is what makes the thread notice it.
    if (poll(fds.data(), fds.size(), 20) < 0) continue;
    if (fds[0].revents != 0) break;
    const std::size_t polled = pairs.size();  // a connection taken now is read next time
    if (fds[1].revents != 0) {
      const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = client >= 0 ? connect_unix(target_) : -1;
      if (server >= 0)
        pairs.push_back({client, server, false, {}, {}});
      else if (client >= 0)
        close(client);
    }
    // Pairs without events are visited too, because the pending data of a held pair is due once it
    // is released, not when something arrives.
    for (std::size_t i = 0; i < polled; ++i)
      relay(pairs[i], fds[2 + 2 * i].revents != 0, fds[3 + 2 * i].revents != 0);
    std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
  }
  for (Pair& p : pairs) p.close();
}

void SpoolerProxy::relay(Pair& p, bool from_client, bool from_server) {
  if (p.held && released_ && !p.pending.empty()) {
    // This goes out before anything new is read, which keeps the client's bytes in order.
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // test process.
    static_cast<void>(send(p.server, p.pending.data(), p.pending.size(), MSG_NOSIGNAL));
    p.pending.clear();
  }
  for (const bool client_side : {true, false}) {
    // Checked before each side, because passing on the client's data may have closed the pair or
    // put it on hold.
    if (p.client < 0 || (p.held && !released_)) return;
    if (client_side ? from_client : from_server) pass_on(p, client_side);
  }
}

void SpoolerProxy::pass_on(Pair& p, bool from_client) {
  char buffer[4096];
  const ssize_t n = read(from_client ? p.client : p.server, buffer, sizeof buffer);
  if (n <= 0) {
    // relay() does not come here for a pair still on hold, so a held pair that closes has been
    // released.
    if (p.held) drained_ = true;
    p.close();
    return;
  }
  const std::string chunk(buffer, static_cast<std::size_t>(n));
  // Once one connection has been held the search is off for all of them. An empty marker would
  // match at once, so it turns holding off.
  if (from_client && !held_ && !marker_.empty()) watch_for_marker(p, chunk);
  if (p.held && !released_) {
    p.pending += chunk;  // the piece with the marker waits too
    return;
  }
  static_cast<void>(
      send(from_client ? p.server : p.client, chunk.data(), chunk.size(), MSG_NOSIGNAL));
}

void SpoolerProxy::watch_for_marker(Pair& p, const std::string& chunk) {
  p.tail += chunk;
  if (p.tail.find(marker_) != std::string::npos) {
    // The flags are set before the callback, so held() is already true inside it. The callback
    // runs on the proxy's thread, and all relaying waits until it returns.
    p.held = true;
    held_ = true;
    if (on_hold_) on_hold_();
  }
  // Keeping as many bytes as the marker has is enough to find one split across reads: for "ABCD",
  // the reads "xxAB" and "CDyy" join to "xxABCDyy".
  p.tail.erase(0, p.tail.size() > marker_.size() ? p.tail.size() - marker_.size() : 0);
}

EndlessSpooler::EndlessSpooler(std::chrono::milliseconds interval)
    : socket_path_(dir_ / "endless.sock"), interval_(interval) {
  chmod(dir_.path().c_str(), 0755);
  listen_fd_ = listen_unix(socket_path_, wake_);
  thread_ = std::thread([this] { serve(); });
}

EndlessSpooler::~EndlessSpooler() {
  stop_thread(wake_, thread_, listen_fd_);
}

void EndlessSpooler::serve() {
  std::vector<int> open;  // connections being answered
  // No empty line follows, here or later, so the client keeps waiting for the end of the headers.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n";
  const std::string line = "X-Endless: " + std::string(60, 'x') + "\r\n";
  // At least 1 ms, so that an interval of 0 does not make an idle poll spin.
  const int timeout = static_cast<int>(std::max<std::chrono::milliseconds>(interval_, 1ms).count());
  for (;;) {
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const int fd : open) fds.push_back({fd, static_cast<short>(POLLIN | POLLOUT), 0});
    if (poll(fds.data(), fds.size(), timeout) < 0) continue;
    if (fds[0].revents != 0) break;
    const std::size_t polled = open.size();  // a connection taken now is answered next time
    if (fds[1].revents != 0) {
      // Non-blocking, so that a client that stops reading cannot hold up the thread and with it
      // the destructor's join.
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        static_cast<void>(send(fd, head.data(), head.size(), MSG_NOSIGNAL));
        open.push_back(fd);
      }
    }
    for (std::size_t i = 0; i < polled; ++i) {
      const short got = fds[2 + i].revents;
      char buffer[4096];
      // The request is read and forgotten; a client that has gone is let go.
      const bool gone = (got & (POLLERR | POLLHUP)) != 0 ||
                        ((got & POLLIN) != 0 && read(open[i], buffer, sizeof buffer) == 0);
      if (gone) {
        close(open[i]);
        open[i] = -1;
      } else if ((got & POLLOUT) != 0) {
        static_cast<void>(send(open[i], line.data(), line.size(), MSG_NOSIGNAL));
      }
    }
    std::erase_if(open, [](int fd) { return fd < 0; });
    // A connected client is usually writable and poll returns at once, so this sleep sets the
    // pace: 100 ms gives about ten lines a second. Destruction may have to wait for it to end.
    if (interval_ > 0ms) std::this_thread::sleep_for(interval_);
  }
  for (const int fd : open) close(fd);
}

}  // namespace ira::testing
