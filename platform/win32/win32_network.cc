/*
 * Answers questions about the host name, IPv4 addresses and network adapters. The two name methods
 * each hold a SocketsSession on the stack, so Winsock runs just for that call, and they convert
 * names between the program's strings and ANSI by way of UTF-16. The three adapter methods each
 * fill a zeroed NCB and pass it to Netbios. Nothing is kept between calls, but Netbios itself
 * expects a LANA number from the enumeration to be reset before its status is asked for.
 */
#include "platform/win32/win32_network.h"

// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>

#include "platform/win32/win32_common.h"

#include <nb30.h>

#include <cstring>

namespace kv {
namespace {

// WSAStartup(1.1) for the life of one call, WSACleanup after it.
class SocketsSession {
 public:
  // WSAStartup returns its error directly; WSAGetLastError cannot be relied on until it has
  // succeeded.
  SocketsSession() {
    WSADATA data;
    error_ = WSAStartup(MAKEWORD(1, 1), &data);
  }
  ~SocketsSession() {
    // Winsock counts startups, so a failed one must not be paired with a cleanup.
    if (error_ == 0) WSACleanup();
  }
  int error() const { return error_; }

 private:
  int error_;
};

// An NCB return code is not a Win32 error, so it goes into the text only and the status carries
// one fixed error number.
Status NetbiosFailure(const char* what, UCHAR code) {
  return Status::IOError(std::string("Netbios ") + what + " failed with code " +
                             std::to_string(static_cast<int>(code)),
                         win_error::kNotSupported);
}

}  // namespace

Status Win32Network::HostName(std::string* name) {
  SocketsSession session;
  if (session.error() != 0) return win32::StatusFromError(static_cast<DWORD>(session.error()));
  char buffer[128] = {};
  if (gethostname(buffer, sizeof buffer) != 0) {
    // The error is read before the session's destructor runs WSACleanup.
    return win32::StatusFromError(static_cast<DWORD>(WSAGetLastError()));
  }
  // The host name is ANSI text.
  const int n = MultiByteToWideChar(CP_ACP, 0, buffer, -1, nullptr, 0);
  // With length -1 the count includes the terminator: "PC1" gives 4. A failed conversion leaves
  // one zero character, hence an empty name.
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, buffer, -1, wide.data(), n);
  *name = win32::Narrow(wide.c_str());
  return Status::OK();
}

Status Win32Network::ResolveHost(const std::string& name, std::vector<std::string>* addresses) {
  addresses->clear();
  SocketsSession session;
  if (session.error() != 0) return win32::StatusFromError(static_cast<DWORD>(session.error()));
  const std::wstring wide = win32::Wide(name);
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  const hostent* host = gethostbyname(ansi.c_str());
  if (host == nullptr || host->h_addrtype != AF_INET) {
    return Status::NotFound("The host name " + name + " does not resolve",
                            WSAGetLastError() != 0 ? WSAGetLastError() : win_error::kFileNotFound);
  }
  for (char** entry = host->h_addr_list; entry != nullptr && *entry != nullptr; ++entry) {
    in_addr address;
    // Each entry points to four raw bytes in network order; copying them avoids relying on their
    // alignment.
    std::memcpy(&address, *entry, sizeof address);
    // inet_ntoa reuses one buffer per thread, so the text is copied into the vector before the
    // next round.
    addresses->push_back(inet_ntoa(address));
  }
  if (addresses->empty()) return Status::NotFound("The host name " + name + " has no address");
  return Status::OK();
}

Status Win32Network::EnumerateLanas(std::vector<uint8_t>* lanas) {
  lanas->clear();
  NCB ncb = {};
  LANA_ENUM lana_enum = {};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lana_enum);
  ncb.ncb_length = sizeof lana_enum;
  const UCHAR r = Netbios(&ncb);
  if (r != NRC_GOODRET) return NetbiosFailure("NCBENUM", r);
  // The second bound is the size of the lana array.
  for (UCHAR i = 0; i < lana_enum.length && i < MAX_LANA + 1; ++i) {
    lanas->push_back(lana_enum.lana[i]);
  }
  return Status::OK();
}

Status Win32Network::ResetAdapter(uint8_t lana) {
  NCB ncb = {};
  ncb.ncb_command = NCBRESET;
  ncb.ncb_lana_num = lana;
  const UCHAR r = Netbios(&ncb);
  if (r != NRC_GOODRET) return NetbiosFailure("NCBRESET", r);
  return Status::OK();
}

Status Win32Network::AdapterStatus(uint8_t lana, AdapterAddress* address) {
  struct {
    ADAPTER_STATUS status;
    NAME_BUFFER names[30];
  } answer = {};
  NCB ncb = {};
  ncb.ncb_command = NCBASTAT;
  ncb.ncb_lana_num = lana;
  std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
  // The call name is a fixed field padded with blanks; "*" asks for the local adapter.
  ncb.ncb_callname[0] = '*';
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&answer);
  ncb.ncb_length = sizeof answer;
  const UCHAR r = Netbios(&ncb);
  if (r != NRC_GOODRET) return NetbiosFailure("NCBASTAT", r);
  // The length comes from AdapterAddress, which must not be longer than the six bytes of
  // adapter_address.
  std::memcpy(address->data(), answer.status.adapter_address, address->size());
  return Status::OK();
}

}  // namespace kv
