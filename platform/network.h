// Network port: the host name and its address through Windows Sockets 1.1,
// and the NetBIOS adapter status that gives a LAN adapter's MAC address.

#ifndef KVINTA_PLATFORM_NETWORK_H_
#define KVINTA_PLATFORM_NETWORK_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

// The six bytes of an adapter address, in wire order.
using AdapterAddress = std::array<uint8_t, 6>;

class Network {
 public:
  virtual ~Network() = default;

  // WSAStartup(0x0101), gethostname with a 128-byte buffer, WSACleanup: this
  // machine's host name. Fails when sockets cannot be started or the name
  // does not fit.
  virtual Status HostName(std::string* name) = 0;
  // WSAStartup(0x0101), gethostbyname(name), WSACleanup: the IPv4 addresses
  // the name resolves to, dotted (inet_ntoa), in the resolver's order. Fails
  // (NotFound) when the name does not resolve.
  virtual Status ResolveHost(const std::string& name, std::vector<std::string>* addresses) = 0;

  // Netbios NCBENUM: the LAN adapter numbers (LANAs) of the machine, in the
  // order the enumeration gives them; empty when there is none.
  virtual Status EnumerateLanas(std::vector<uint8_t>* lanas) = 0;
  // Netbios NCBRESET on lana. Fails when the adapter cannot be reset.
  virtual Status ResetAdapter(uint8_t lana) = 0;
  // Netbios NCBASTAT on lana with the call name "*": the adapter's address.
  // REQUIRES: ResetAdapter(lana) succeeded.
  virtual Status AdapterStatus(uint8_t lana, AdapterAddress* address) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_NETWORK_H_
