// The printer as a device or a file named by a path.
#include "platform/printers/file/path_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "platform/pc_status.h"
#include "platform/printers/file/descriptor_write.h"
#include "platform/printers/file/lp_status.h"

namespace ira::platform::printers {

namespace {

// The directory a missing file would be created in.
std::string directory_of(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

}  // namespace

PathPrinter::PathPrinter(std::string path, bool create_missing)
    : path_(std::move(path)), create_missing_(create_missing) {}

PathPrinter::~PathPrinter() {
  close_fd();
}

std::uint8_t PathPrinter::status() {
  drop_if_reader_gone();
  status_read_failed_ = false;
  failure_.clear();
  if (!ensure_open(false)) {
    // A file that does not exist yet is ready when it could be created; the
    // job creates it, the query does not.
    if (last_error_ == ENOENT && create_missing_) {
      const std::string dir = directory_of(path_);
      if (::access(dir.c_str(), W_OK | X_OK) == 0) return last_status_ = kPcReady;
      last_error_ = errno;
    }
    return last_status_ = kPcNoPrinter;
  }
  if (!sigpipe_.in_job() && locked_by_another()) {
    failure_ = lock_reason();
    return last_status_ = kPcSelected;  // selected, but busy
  }
  if (!lp_device_) return last_status_ = kPcReady;
  int lp_status = 0;
  if (ioctl(fd_, LPGETSTATUS, &lp_status) < 0) {
    last_error_ = errno;
    status_read_failed_ = true;
    return last_status_ = kPcNoPrinter;
  }
  return last_status_ = pc_status_from_lp(lp_status);
}

std::string PathPrinter::not_ready_reason() {
  if (!failure_.empty()) return failure_;
  if (last_status_ == kPcReady) return {};
  if (status_read_failed_)
    return "the status of " + path_ + " cannot be read: " + std::strerror(last_error_);
  if (fd_ >= 0) return "the printer at " + path_ + " is " + pc_status_words(last_status_);
  return open_failure_reason();
}

std::string PathPrinter::open_failure_reason() const {
  const std::string parent = std::filesystem::path(path_).parent_path().string();
  struct stat st {};
  switch (last_error_) {
    case ENOENT:
      if (create_missing_ && !parent.empty() && !std::filesystem::exists(parent))
        return "the directory " + parent + " does not exist";
      return path_ + " does not exist";
    case ENOTDIR:
      return "a part of " + path_ + " is not a directory";
    case EISDIR:
      return path_ + " is a directory";
    case EACCES:
    case EPERM:
      return "no permission to write to " + path_;
    case EROFS:
      return path_ + " is on a read-only file system";
    case ENXIO:
      if (::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return "nobody is reading the pipe " + path_;
      return "there is no device behind " + path_;
    case ENODEV:
      return "there is no device behind " + path_;
    case EBUSY:
      return path_ + " is busy (in use by another program)";
    default:
      return path_ + " cannot be opened for writing: " + std::strerror(last_error_);
  }
}

PrinterWrite PathPrinter::write(std::span<const std::uint8_t> bytes) {
  PrinterWrite result;
  if (bytes.empty()) return result;
  if (!ensure_open(true)) {
    failure_ = open_failure_reason();
    result.status = PrinterWrite::Status::kFailed;
    return result;
  }
  if (sigpipe_.in_job() && !take_lock()) {
    // Another process prints into the same file: wait for it as for a printer
    // that takes nothing, so that the stall prompt comes after the same time.
    failure_ = lock_reason();
    result.status = PrinterWrite::Status::kAgain;
    return result;
  }
  std::optional<SigpipeGuard> own_guard;
  SigpipeGuard& guard = sigpipe_.for_write(own_guard);
  const DescriptorWrite done = write_descriptor(fd_, bytes, WhenBlocked::kReturn);
  result.written = done.written;
  if (done.written > 0) note_written(bytes.first(done.written));
  if (done.end == DescriptorWrite::End::kBlocked) {
    result.status = PrinterWrite::Status::kAgain;
    if (result.written == 0) {
      note_stall();
      // The printer is waited for: a SIGPIPE sent meanwhile must not wait with it.
      guard.let_foreign_through();
    }
    return result;
  }
  if (done.end == DescriptorWrite::End::kError) {
    // An error, or a device that takes nothing without saying why. The next
    // attempt opens a pipe or device afresh (a new reader, paper loaded); a
    // file stays open, and locked, so that the job stays one piece in it.
    last_error_ = done.error;
    failure_ = "writing to " + path_ + " failed: " + std::strerror(last_error_);
    if (last_error_ == EPIPE) guard.note_raised();
    guard.let_foreign_through();
    if (!regular_ || !sigpipe_.in_job()) close_fd();
    result.status = PrinterWrite::Status::kFailed;
    return result;
  }
  stalled_since_.reset();
  return result;
}

void PathPrinter::note_written(std::span<const std::uint8_t> bytes) {
  stalled_since_.reset();
  if (!sigpipe_.in_job()) return;
  sent_in_job_ += bytes.size();
  if (!regular_) return;
  job_bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  in_file_ += bytes.size();
}

void PathPrinter::note_stall() {
  const auto now = std::chrono::steady_clock::now();
  if (!stalled_since_) stalled_since_ = now;
  // Whole seconds, rounded in integers: the program loads no maths library.
  const auto tenths =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *stalled_since_).count() / 100;
  const std::string waited = std::to_string((tenths + 5) / 10) + " s";
  failure_ = fifo_ ? "nobody has read the FIFO " + path_ + " for " + waited
                   : path_ + " has taken nothing for " + waited;
}

std::string PathPrinter::lock_reason() const {
  return "another process holds the lock on " + path_;
}

bool PathPrinter::take_lock() {
  if (locked_) return true;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
    // A file system without locks prints without one.
    locked_ = true;
    stalled_since_.reset();
    if (regular_) {
      struct stat st {};
      file_start_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
      in_file_ = 0;
    }
    return true;
  }
  if (!stalled_since_) stalled_since_ = std::chrono::steady_clock::now();
  return false;
}

bool PathPrinter::locked_by_another() const {
  // Another copy printing holds the lock for the moment its report takes; a lock
  // held longer than this is held by something else.
  constexpr auto kLockLook = std::chrono::milliseconds(1000);
  const auto until = std::chrono::steady_clock::now() + kLockLook;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      ::flock(fd_, LOCK_UN);
      return false;
    }
    if (errno != EWOULDBLOCK) return false;
    if (std::chrono::steady_clock::now() >= until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void PathPrinter::abandon_job() {
  if (!sigpipe_.in_job() || sent_in_job_ == 0) return;
  const std::string part = std::to_string(sent_in_job_) + " bytes of the report";
  if (fd_ < 0 || !regular_ || !locked_) {
    failure_ += "; the " + part + " already sent to " + path_ + " cannot be taken back";
    return;
  }
  // Under the job's lock only a writer that takes no lock can have added to the
  // file; then what is ours cannot be told from what is theirs.
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size != file_start_ + static_cast<off_t>(in_file_)) {
    failure_ += "; the " + part + " already in " + path_ +
                " stay there, as another program has written to it since";
    return;
  }
  if (::ftruncate(fd_, file_start_) != 0) {
    failure_ += "; the " + part + " already in " + path_ +
                " stay there (it cannot be cut back: " + std::strerror(errno) + ")";
    return;
  }
  failure_ += "; what was written of it has been taken back";
  in_file_ = 0;
}

void PathPrinter::begin_job() {
  if (sigpipe_.in_job()) return;
  sigpipe_.begin_job();
  sent_in_job_ = 0;
  job_bytes_.clear();
  job_file_.reset();
  job_file_changed_ = false;
  rewrite_ = false;
  // A file kept open since the status query belongs to this job.
  if (fd_ >= 0 && regular_) {
    struct stat st {};
    if (fstat(fd_, &st) == 0) job_file_ = Identity{st.st_dev, st.st_ino};
  }
}

bool PathPrinter::end_job() {
  const bool whole = rewrite_ ? write_job_again() : job_file_at_path();
  close_fd();
  if (!whole) {
    if (failure_.empty())
      failure_ =
          "the file the report went into is no longer " + path_ + " (removed or renamed meanwhile)";
    rewrite_ = true;
    return false;
  }
  sigpipe_.end_job();
  job_bytes_.clear();
  job_file_.reset();
  rewrite_ = false;
  return true;
}

bool PathPrinter::job_file_at_path() const {
  if (!job_file_) return true;  // nothing went to a regular file
  if (job_file_changed_) return false;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || st.st_nlink == 0) return false;
  return Identity{st.st_dev, st.st_ino} == *job_file_;
}

bool PathPrinter::write_job_again() {
  failure_.clear();
  job_file_.reset();
  job_file_changed_ = false;
  if (!ensure_open(true)) {
    failure_ = open_failure_reason();
    return false;
  }
  if (!take_lock()) {
    failure_ = lock_reason();
    return false;
  }
  const auto job =
      std::span(reinterpret_cast<const std::uint8_t*>(job_bytes_.data()), job_bytes_.size());
  const DescriptorWrite done = write_descriptor(fd_, job, WhenBlocked::kWait);
  if (done.end != DescriptorWrite::End::kAll) {
    last_error_ = done.error;
    failure_ = "writing to " + path_ + " failed: " + std::strerror(last_error_);
    // The next try writes the whole job again: what this one wrote goes.
    if (::ftruncate(fd_, file_start_) != 0) {
      failure_ += " (and the part written could not be taken back)";
    }
    return false;
  }
  return job_file_at_path();
}

bool PathPrinter::ensure_open(bool create) {
  if (fd_ >= 0) return true;
  // O_NONBLOCK keeps the open from waiting for a pipe's reader (it fails with
  // ENXIO instead) or for a device, and keeps the writes from waiting later.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (create && create_missing_) flags |= O_CREAT;
  const int fd = ::open(path_.c_str(), flags, 0644);
  if (fd < 0) {
    last_error_ = errno;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) < 0) {
    last_error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  lp_device_ = S_ISCHR(st.st_mode) && major(st.st_rdev) == LP_MAJOR;
  fifo_ = S_ISFIFO(st.st_mode);
  regular_ = S_ISREG(st.st_mode);
  if (sigpipe_.in_job() && regular_) {
    const Identity opened{st.st_dev, st.st_ino};
    if (!job_file_)
      job_file_ = opened;
    else if (!(*job_file_ == opened))
      job_file_changed_ = true;
  }
  return true;
}

void PathPrinter::drop_if_reader_gone() {
  if (fd_ < 0 || !fifo_) return;
  pollfd p{fd_, POLLOUT, 0};
  // The write end of a pipe whose readers have all closed reports POLLERR.
  if (poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0) close_fd();
}

void PathPrinter::close_fd() {
  // Closing gives the lock back.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = false;
  lp_device_ = false;
  fifo_ = false;
  regular_ = false;
}

}  // namespace ira::platform::printers
