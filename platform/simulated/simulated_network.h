// The network port of the simulated machine: host name, addresses and the
// MAC address of its first LAN adapter from [Hardware] of machine.ini, or,
// without a profile, the host's own (gethostname, getaddrinfo, the first
// network interface with a hardware address under /sys/class/net).

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_NETWORK_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_NETWORK_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/network.h"

namespace kv {

struct NetworkFacts {
  // Ask the host itself instead of the fields below.
  bool host = false;
  std::string host_name;
  // What host_name resolves to; empty: it does not resolve.
  std::vector<std::string> addresses;
  // The first NetBIOS LAN adapter's address; none: no adapter at all.
  std::optional<AdapterAddress> mac;
};

class SimulatedNetwork : public Network {
 public:
  explicit SimulatedNetwork(NetworkFacts facts);

  Status HostName(std::string* name) override;
  Status ResolveHost(const std::string& name, std::vector<std::string>* addresses) override;
  Status EnumerateLanas(std::vector<uint8_t>* lanas) override;
  Status ResetAdapter(uint8_t lana) override;
  Status AdapterStatus(uint8_t lana, AdapterAddress* address) override;

 private:
  NetworkFacts facts_;
};

// "00-1A-2B-3C-4D-5E" or "00:1a:2b:3c:4d:5e" as six bytes; false for
// anything else.
bool ParseAdapterAddress(const std::string& text, AdapterAddress* address);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_NETWORK_H_
