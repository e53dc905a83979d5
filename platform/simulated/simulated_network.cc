/*
 * Answers host name, address and LAN adapter queries from one NetworkFacts value. Its host flag
 * picks the source for names and addresses: the stored fields, or live gethostname and getaddrinfo
 * calls. The adapter address is settled once, in the constructor, and the three adapter methods
 * then share it without looking at the flag.
 */
#include "platform/simulated/simulated_network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/ascii.h"

namespace kv {
namespace {

// WSAHOST_NOT_FOUND and the NetBIOS "invalid LANA" outcome.
constexpr int kHostNotFound = 11001;
constexpr int kNetbiosBadLana = 0x23;

// Returns 0 to 15, or -1 for a character that is no hex digit, which lets the caller test both
// digits of a pair with one sign check.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first interface (by name) with a hardware address that is not all
// zeros; the loopback has none.
std::optional<AdapterAddress> HostAdapterAddress() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  // With the error code overload a folder that can't be opened gives an empty loop instead of an
  // exception, so the result is no adapter.
  for (const fs::directory_entry& e : fs::directory_iterator("/sys/class/net", ec)) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorting keeps the chosen interface the same from run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in("/sys/class/net/" + name + "/address");
    std::string text;
    AdapterAddress a;
    if (std::getline(in, text) && ParseAdapterAddress(text, &a) &&
        std::any_of(a.begin(), a.end(), [](uint8_t b) { return b != 0; })) {
      return a;
    }
  }
  return std::nullopt;
}

}  // namespace

bool ParseAdapterAddress(const std::string& text, AdapterAddress* address) {
  // Six pairs of digits and five separators make 17 characters, so the fixed offsets below stay
  // inside the text.
  if (text.size() != 17) return false;
  AdapterAddress a;
  for (size_t i = 0; i < 6; ++i) {
    const size_t at = i * 3;
    const int hi = HexDigit(text[at]);
    const int lo = HexDigit(text[at + 1]);
    if (hi < 0 || lo < 0) return false;
    // The last pair has no separator after it. Each separator is checked by itself, so a mix of
    // '-' and ':' passes.
    if (i < 5 && text[at + 2] != '-' && text[at + 2] != ':') return false;
    // For example "1A" gives 1 * 16 + 10 = 26.
    a[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  *address = a;
  return true;
}

SimulatedNetwork::SimulatedNetwork(NetworkFacts facts) : facts_(std::move(facts)) {
  // Replaces any address passed in. It is read just this once, so later changes to the host's
  // interfaces don't show.
  if (facts_.host) facts_.mac = HostAdapterAddress();
}

Status SimulatedNetwork::HostName(std::string* name) {
  if (!facts_.host) {
    // The limit matches the 128-byte buffer below: 127 characters and the terminating zero.
    if (facts_.host_name.empty() || facts_.host_name.size() >= 128) {
      return Status::IOError("gethostname failed", 10014);  // WSAEFAULT
    }
    *name = facts_.host_name;
    return Status::OK();
  }
  char buffer[128] = {};
  if (::gethostname(buffer, sizeof(buffer) - 1) != 0) {
    return Status::IOError("gethostname failed", 10014);
  }
  *name = buffer;
  return Status::OK();
}

Status SimulatedNetwork::ResolveHost(const std::string& name, std::vector<std::string>* addresses) {
  addresses->clear();
  if (!facts_.host) {
    const std::string a = AsciiLower(name), b = AsciiLower(facts_.host_name);
    if (a != b || facts_.addresses.empty()) {
      return Status::NotFound("Этот хост неизвестен.", kHostNotFound);
    }
    *addresses = facts_.addresses;
    return Status::OK();
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return Status::NotFound("Этот хост неизвестен.", kHostNotFound);
  }
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr) {
      addresses->push_back(text);
    }
  }
  ::freeaddrinfo(list);
  if (addresses->empty()) return Status::NotFound("Этот хост неизвестен.", kHostNotFound);
  return Status::OK();
}

Status SimulatedNetwork::EnumerateLanas(std::vector<uint8_t>* lanas) {
  lanas->clear();
  // The single adapter is number 0, the one number ResetAdapter and AdapterStatus accept.
  if (facts_.mac) lanas->push_back(0);
  return Status::OK();
}

Status SimulatedNetwork::ResetAdapter(uint8_t lana) {
  if (!facts_.mac || lana != 0) return Status::IOError("NCBRESET failed", kNetbiosBadLana);
  return Status::OK();
}

Status SimulatedNetwork::AdapterStatus(uint8_t lana, AdapterAddress* address) {
  if (!facts_.mac || lana != 0) return Status::IOError("NCBASTAT failed", kNetbiosBadLana);
  *address = *facts_.mac;
  return Status::OK();
}

}  // namespace kv
