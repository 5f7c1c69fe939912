/*
 * Builds a virtual network by running the `ip` tool and records what it made, so that Close can
 * undo it. The process enters its own namespaces first; bridges come next, then the hosts and taps
 * that attach to them, then the processes run inside the hosts. Pids are kept twice: in started_,
 * which one object polls and reaps, and in process-wide atomics that a signal handler can read
 * without an object.
 */
#include "room_network.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "guest.h"

namespace {

// Where `ip netns` names its namespaces: a tmpfs of this process's mount
// namespace, so the names go with it.
const char* const NetnsDir = "/run/netns";

// The processes started, for a signal handler: written before each fork.
constexpr size_t MaxStarted = 64;
std::atomic<pid_t> StartedPids[MaxStarted];
std::atomic<size_t> StartedCount{0};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool RoomNetwork::EnterOwnNamespaces(std::string& error) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return error = Errno("unshare(CLONE_NEWNET | CLONE_NEWNS)"), false;
  // A new mount namespace can inherit shared propagation; without this the tmpfs below could also
  // appear on the host's /run/netns and hide the names there.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return error = Errno("making the mounts private"), false;
  mkdir("/run", 0755);
  mkdir(NetnsDir, 0755);
  if (mount("kestrow-room", NetnsDir, "tmpfs", 0, "mode=755") != 0)
    return error = Errno(std::string("mounting a tmpfs on ") + NetnsDir), false;
  std::string out;
  // A new network namespace starts with its loopback down.
  if (RunProgram({"ip", "link", "set", "lo", "up"}, &out) != 0) return error = "ip link set lo up: " + out, false;
  return true;
}

bool RoomNetwork::Ip(const std::vector<std::string>& words, std::string& error) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), words.begin(), words.end());
  std::string out;
  if (RunProgram(argv, &out) == 0) return true;
  error = "ip";
  for (const std::string& w : words) error += " " + w;
  error += ": " + out;
  return false;
}

bool RoomNetwork::AddBridge(const std::string& bridge, std::string& error) {
  if (!Ip({"link", "add", bridge, "type", "bridge"}, error)) return false;
  // Recorded before the next step can fail, so Close also removes a half-configured bridge.
  links_.push_back(bridge);
  return Ip({"link", "set", bridge, "up"}, error);
}

// The port name is cut to 2 + 13 = 15 characters, the longest interface name Linux accepts, so
// host names must differ within their first 13.
bool RoomNetwork::AddHost(const std::string& ns, const std::string& nic, const std::string& address,
                          const std::string& bridge, std::string& error) {
  // The bridge's end of the pair, named for the host.
  std::string port = "v-" + ns.substr(0, 13);
  if (!Ip({"netns", "add", ns}, error)) return false;
  hosts_.push_back(ns);
  if (!Ip({"link", "add", port, "type", "veth", "peer", "name", nic, "netns", ns}, error)) return false;
  // Only this end is recorded, as deleting one end of a veth pair removes the other.
  links_.push_back(port);
  return Ip({"link", "set", port, "master", bridge, "up"}, error) && Ip({"-n", ns, "link", "set", "lo", "up"}, error) &&
         Ip({"-n", ns, "link", "set", nic, "up"}, error) && Ip({"-n", ns, "addr", "add", address, "dev", nic}, error);
}

bool RoomNetwork::AddTap(const std::string& tap, const std::string& bridge, std::string& error) {
  if (!Ip({"tuntap", "add", tap, "mode", "tap"}, error)) return false;
  links_.push_back(tap);
  return Ip({"link", "set", tap, "master", bridge, "up"}, error);
}

// True means only that the fork succeeded. A child that fails later exits with 126 (log or
// namespace) or 127 (exec), which the caller sees as Running turning false.
bool RoomNetwork::Start(const std::string& ns, const std::vector<std::string>& argv, const std::string& log,
                        const std::vector<std::string>& environment, std::string& error) {
  int netns = open((std::string(NetnsDir) + "/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (netns < 0) return error = Errno("opening the namespace " + ns), false;
  // The count never goes down, so the limit covers every process started in this process's
  // lifetime, not those still running.
  if (StartedCount >= MaxStarted) return close(netns), error = "too many processes for the room", false;
  pid_t pid = fork();
  if (pid < 0) return close(netns), error = Errno("fork"), false;
  if (pid == 0) {
    // The setting outlives execvp, so it holds for the program started too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || setns(netns, CLONE_NEWNET) != 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    // putenv keeps the pointer itself; the strings stay valid in the child's copy of memory until
    // execvp.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(netns);
  StartedPids[StartedCount++] = pid;
  started_.push_back(pid);
  return true;
}

bool RoomNetwork::Run(const std::string& ns, const std::vector<std::string>& argv, std::string& output) {
  std::vector<std::string> words = {"ip", "netns", "exec", ns};
  words.insert(words.end(), argv.begin(), argv.end());
  return RunProgram(words, &output) == 0;
}

bool RoomNetwork::Running(size_t n) {
  if (n >= started_.size() || started_[n] <= 0) return false;
  // waitpid gives 0 while the child runs and its pid once it has ended, which also reaps it. The
  // -1 keeps later calls from waiting for or signalling that pid again.
  if (waitpid(started_[n], nullptr, WNOHANG) == started_[n]) started_[n] = -1;
  return started_[n] > 0;
}

void RoomNetwork::KillStarted() {
  // Uses only atomics and kill, which a signal handler may call. A slot counted but not yet filled
  // holds 0 and is skipped, since kill(0) would hit the whole process group.
  for (size_t i = 0; i < StartedCount; ++i)
    if (pid_t pid = StartedPids[i]; pid > 0) kill(pid, SIGKILL);
}

void RoomNetwork::Close() {
  // The daemons first asked to end, so they close their files, then killed.
  for (pid_t pid : started_)
    if (pid > 0) kill(pid, SIGTERM);
  // One deadline shared by all: if the first process uses up the 5 seconds, the others get a last
  // check and then SIGKILL.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (pid_t& pid : started_) {
    while (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  started_.clear();
  std::string ignored;
  // Newest first, so ports and taps go before the bridge they were attached to. Errors are
  // ignored, and the emptied lists make a second Close, such as the destructor's, do nothing.
  for (auto l = links_.rbegin(); l != links_.rend(); ++l) Ip({"link", "del", *l}, ignored);
  links_.clear();
  for (auto h = hosts_.rbegin(); h != hosts_.rend(); ++h) Ip({"netns", "del", *h}, ignored);
  hosts_.clear();
}
