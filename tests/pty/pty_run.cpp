#include "pty/pty_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/leftover_processes.hpp"

namespace ivra::test {

namespace {

// What the job-control parent tells the test, one record at a time.
struct Report {
  char kind;  // 'P' pid, 'S' stopped, 'C' continued, 'E' ended (value: wait status)
  int value;
};

void send_report(int fd, char kind, int value) {
  const Report r{kind, value};
  [[maybe_unused]] ssize_t n = ::write(fd, &r, sizeof r);
}

[[noreturn]] void fail_child(const char* what) {
  std::fprintf(stderr, "pty harness: %s: %s\n", what, std::strerror(errno));
  ::_exit(127);
}

// In the session leader: starts the program as a foreground job of its own
// and reports what becomes of it, as a shell would see it.
[[noreturn]] void job_control_parent(int slave, int report_fd, const PtyOptions& options) {
  if (::setsid() < 0) fail_child("setsid");
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail_child("TIOCSCTTY");
  // A shell ignores the job-control signals it does not want to suffer.
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job < 0) fail_child("fork");
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpgrp());
    ::signal(SIGTTOU, SIG_DFL);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    if (slave > 2) ::close(slave);
    ::close(report_fd);
    for (const auto& [name, value] : options.environment) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    for (int signo : options.ignored_signals) ::signal(signo, SIG_IGN);
    const rlimit no_core{0, 0};  // a test that kills with SIGQUIT wants no core file
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(options.program.c_str(), argv.data());
    fail_child("execv");
  }
  ::setpgid(job, job);
  ::tcsetpgrp(slave, job);
  send_report(report_fd, 'P', job);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(job, &status, WUNTRACED | WCONTINUED);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::_exit(126);
    }
    if (WIFSTOPPED(status)) {
      send_report(report_fd, 'S', WSTOPSIG(status));
    } else if (WIFCONTINUED(status)) {
      send_report(report_fd, 'C', 0);
    } else {
      send_report(report_fd, 'E', status);
      ::_exit(0);
    }
  }
}

}  // namespace

PtyRun::PtyRun(PtyOptions options)
    : screen_(25, 80), reply_link_rate_(options.reply_link_bits_per_second) {
  if (options.answer_as) profile_.emplace(*options.answer_as);
  adopt_orphans();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  termios* found = options.mode ? &*options.mode : nullptr;
  if (::openpty(&master_, &slave_, nullptr, found, &size) != 0)
    throw std::runtime_error("openpty failed");
  mode_at_start_ = mode();
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  show(options.earlier_output);

  parent_ = ::fork();
  if (parent_ < 0) throw std::runtime_error("fork failed");
  if (parent_ == 0) {
    ::close(master_);
    ::close(pipe_fds[0]);
    job_control_parent(slave_, pipe_fds[1], options);
  }
  ::close(pipe_fds[1]);
  reports_ = pipe_fds[0];
  ::fcntl(reports_, F_SETFL, O_NONBLOCK);
  if (!wait_until([&] { return pid_ > 0 || status_.has_value(); }))
    throw std::runtime_error("the job never started");
}

PtyRun::~PtyRun() {
  // A program that ended on its own must have taken what it started with it.
  const bool ended = status_.has_value();
  if (pid_ > 0 && !ended) {
    ::kill(pid_, SIGKILL);
    ::kill(pid_, SIGCONT);
    // Reading what the dying program still writes can fail; that must not
    // end the whole test program from a destructor.
    try {
      wait_until([&] { return status_.has_value(); }, milliseconds(5000));
    } catch (...) {
    }
  }
  if (parent_ > 0) ::waitpid(parent_, nullptr, 0);
  if (ended) {
    const std::string left = processes_left_behind();
    EXPECT_EQ(left, "") << "the program left them running";
  } else {
    // Killed by the harness: what it started goes with it.
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
    (void)processes_left_behind();
  }
  ::close(reports_);
  ::close(master_);
  ::close(slave_);
}

void PtyRun::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(10);  // the program is busy drawing: read what it wrote meanwhile
      continue;
    }
    if (n < 0) throw std::runtime_error("write to the pty failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyRun::signal(int signo) {
  if (::kill(pid_, signo) != 0) throw std::runtime_error("kill failed");
}

void PtyRun::signal_group(int signo) {
  if (::kill(-pid_, signo) != 0) throw std::runtime_error("kill failed");
}

void PtyRun::resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

termios PtyRun::mode() const {
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr failed");
  return t;
}

void PtyRun::show(std::string_view bytes) {
  transcript_.append(bytes);
  screen_.feed(bytes);
}

void PtyRun::send_due_replies() {
  const auto now = std::chrono::steady_clock::now();
  while (!held_replies_.empty() && held_replies_.front().due <= now) {
    const std::string bytes = std::move(held_replies_.front().bytes);
    held_replies_.pop_front();
    type(bytes);
  }
}

void PtyRun::take_output(std::string_view bytes) {
  show(bytes);
  std::string replies = screen_.take_replies();
  if (profile_) {
    replies.clear();
    for (const auto& sentinel : profile_->feed(bytes)) {
      if (!profile_->answers_sentinel()) continue;
      replies += sentinel.answers;
      if (sentinel.cursor_asked) {
        const platform::Position at = screen_.cursor();
        replies += "\x1b[" + std::to_string(at.row) + ";" + std::to_string(at.col) + "R";
      }
      replies += "\x1b[?1;2c";
    }
  }
  if (holding_) {
    if (!replies.empty())
      held_replies_.push_back({std::chrono::steady_clock::time_point::max(), std::move(replies)});
  } else if (reply_link_rate_ > 0) {
    // The link carries the output first; a reply can only start back
    // once the query has crossed.
    const auto now = std::chrono::steady_clock::now();
    carried_at_ = std::max(carried_at_, now) +
                  std::chrono::microseconds(static_cast<long long>(bytes.size()) * 10 *
                                            1'000'000LL / reply_link_rate_);
    if (!replies.empty()) held_replies_.push_back({carried_at_, std::move(replies)});
  } else if (!replies.empty()) {
    type(replies);
  }
}

void PtyRun::pump(int timeout_ms) {
  if (!held_replies_.empty() &&
      held_replies_.front().due != std::chrono::steady_clock::time_point::max()) {
    const auto left = std::chrono::duration_cast<milliseconds>(held_replies_.front().due -
                                                               std::chrono::steady_clock::now());
    timeout_ms = std::max<int>(0, std::min<int>(timeout_ms, static_cast<int>(left.count()) + 1));
  }
  pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms);
  send_due_replies();
  if (ready <= 0) return;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    // Over a paced link a terminal reads the bytes in order and answers a
    // query once it has crossed, not once the whole read has: one read may
    // hold a query and the screen written after it. So the read is taken a
    // slice at a time there, and each reply leaves after its own slice.
    const std::size_t slice = reply_link_rate_ > 0 ? 32 : static_cast<std::size_t>(got);
    for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += slice) {
      take_output(
          std::string_view(buffer + at, std::min(slice, static_cast<std::size_t>(got) - at)));
    }
  }
  Report r{};
  while (::read(reports_, &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
    switch (r.kind) {
      case 'P':
        pid_ = r.value;
        break;
      case 'S':
        stopped_ = true;
        break;
      case 'C':
        stopped_ = false;
        break;
      case 'E':
        stopped_ = false;
        status_ = r.value;
        replies_held_at_end_ = !held_replies_.empty();
        break;
    }
  }
}

namespace {

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The signals waiting for `pid`, its own and its process's, as a mask.
unsigned long long pending_signals(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  unsigned long long pending = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      pending |= std::stoull(line.substr(7), nullptr, 16);
  return pending;
}

long system_call_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

}  // namespace

pid_t PtyRun::worker() const {
  if (pid_ <= 0) return pid_;
  const std::string name = command_name(pid_);
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  pid_t child = 0;
  while (children >> child)
    if (command_name(child) == name) return child;
  return pid_;
}

bool PtyRun::signals_taken() const {
  if (pid_ <= 0 || exited()) return false;
  const pid_t work = worker();
  if (pending_signals(work) != 0) return false;
  return work == pid_ ||
         (pending_signals(pid_) == 0 && system_call_of(pid_) == SYS_rt_sigtimedwait);
}

bool PtyRun::waiting() const {
  if (pid_ <= 0 || exited() || stopped_) return false;
  // "running", or the number of the system call it is blocked in.
  std::ifstream in("/proc/" + std::to_string(worker()) + "/syscall");
  long number = -1;
  if (!(in >> number)) return false;
  return number != SYS_write && number != SYS_writev && number != SYS_pwrite64;
}

bool PtyRun::wait_until(const std::function<bool()>& done, milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Returns as soon as the program writes or its state changes.
    pump(static_cast<int>(std::min<milliseconds::rep>(left.count(), 100)));
  }
}

std::string mode_differences(const termios& a, const termios& b) {
  std::string out;
  char line[96];
  auto flag = [&](const char* name, tcflag_t x, tcflag_t y) {
    if (x == y) return;
    std::snprintf(line, sizeof line, "%s: %#o before, %#o after\n", name, x, y);
    out += line;
  };
  flag("c_iflag", a.c_iflag, b.c_iflag);
  flag("c_oflag", a.c_oflag, b.c_oflag);
  flag("c_cflag", a.c_cflag, b.c_cflag);
  flag("c_lflag", a.c_lflag, b.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] == b.c_cc[i]) continue;
    std::snprintf(line, sizeof line, "c_cc[%d]: %d before, %d after\n", i, a.c_cc[i], b.c_cc[i]);
    out += line;
  }
  if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) out += "speeds\n";
  return out;
}

}  // namespace ivra::test
