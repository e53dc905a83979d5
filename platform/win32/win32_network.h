// The network port on Windows Sockets 1.1 (gethostname, gethostbyname,
// inet_ntoa) and Netbios (NCBENUM, NCBRESET, NCBASTAT).

#ifndef KVINTA_PLATFORM_WIN32_WIN32_NETWORK_H_
#define KVINTA_PLATFORM_WIN32_WIN32_NETWORK_H_

#include "platform/network.h"

namespace kv {

class Win32Network : public Network {
 public:
  Status HostName(std::string* name) override;
  Status ResolveHost(const std::string& name, std::vector<std::string>* addresses) override;
  Status EnumerateLanas(std::vector<uint8_t>* lanas) override;
  Status ResetAdapter(uint8_t lana) override;
  Status AdapterStatus(uint8_t lana, AdapterAddress* address) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_NETWORK_H_
