// Two machines of a fleet on this one, as the configuration engine reaches
// them: an sshd on each of two loopback addresses with host keys of its
// own, in a mount namespace whose account files know an unprivileged user,
// fleet, who logs in by key and becomes root through sudo without a
// password. Both stop when the object ends.
#ifndef QUILLON_TESTS_SUPPORT_LOOPBACK_HOSTS_H_
#define QUILLON_TESTS_SUPPORT_LOOPBACK_HOSTS_H_

#include <string>
#include <vector>

#include "support/test_support.h"

class LoopbackHosts {
 public:
  // The hosts' names, in the order of the inventory.
  static const std::vector<std::string>& Names();

  // Why the hosts cannot run here, or empty.
  static std::string Unusable();

  LoopbackHosts();
  ~LoopbackHosts();
  LoopbackHosts(const LoopbackHosts&) = delete;
  LoopbackHosts& operator=(const LoopbackHosts&) = delete;

  // Whether both answer; else why not, in started_error().
  bool started() const { return error_.empty(); }
  const std::string& started_error() const { return error_; }

  // An inventory group named group of both hosts, with what the engine
  // needs to reach each as fleet and become root there.
  std::string Inventory(const std::string& group) const;

  // The controller's own home, where the engine keeps its state.
  std::string Home() const { return dir_.File("controller"); }

 private:
  std::string Start();

  TempDir dir_;
  int port_ = 0;
  std::string error_;
};

#endif  // QUILLON_TESTS_SUPPORT_LOOPBACK_HOSTS_H_
