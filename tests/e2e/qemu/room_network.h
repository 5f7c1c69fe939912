#pragma once
// The room suite's own network: bridges and tap devices in the suite's own
// network namespace, hosts (a server, a room's DHCP server) in namespaces
// of their own, each with one NIC on a bridge, and the daemons run in them.
// Nothing is attached to a host interface, and nothing is left behind
// however the suite ends: the namespaces are this process's own (see
// EnterOwnNamespaces), and every process it starts is killed when it ends.
#include <sys/types.h>

#include <string>
#include <vector>

class RoomNetwork {
 public:
  RoomNetwork() = default;
  RoomNetwork(const RoomNetwork&) = delete;
  RoomNetwork& operator=(const RoomNetwork&) = delete;
  ~RoomNetwork() { Close(); }

  // Moves this process into a network namespace and a mount namespace of
  // its own (as root), with its loopback up and a private /run/netns on
  // which the hosts' namespaces are named: all of them go when the process
  // ends. Called once, before any thread or child is started.
  static bool EnterOwnNamespaces(std::string& error);

  bool AddBridge(const std::string& bridge, std::string& error);
  // A host: the network namespace ns with one NIC of the name nic and the
  // address ("192.168.77.1/24"), its other end on the bridge.
  bool AddHost(const std::string& ns, const std::string& nic, const std::string& address, const std::string& bridge,
               std::string& error);
  // A tap device on the bridge, for a QEMU PC.
  bool AddTap(const std::string& tap, const std::string& bridge, std::string& error);
  // Starts argv in the host ns, its output in the file log, with the
  // environment's assignments ("NAME=VALUE") added. It is killed when this
  // process ends.
  bool Start(const std::string& ns, const std::vector<std::string>& argv, const std::string& log,
             const std::vector<std::string>& environment, std::string& error);
  // Runs argv in the host ns to its end: whether it succeeded, and what it
  // said.
  bool Run(const std::string& ns, const std::vector<std::string>& argv, std::string& output);
  // Whether the process Start started as the n-th still runs.
  bool Running(size_t n);

  // Ends every process started, removes the taps, the bridges and the
  // hosts' namespaces.
  void Close();
  // Kills the processes started alone, for a signal handler.
  static void KillStarted();

 private:
  bool Ip(const std::vector<std::string>& words, std::string& error);
  std::vector<pid_t> started_;
  std::vector<std::string> hosts_, links_;
};
