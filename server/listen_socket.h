// The server's listening socket, made before the HTTP library starts so that
// port 0 can be told back as the port the system chose.
#ifndef TWSERVE_LISTEN_SOCKET_H
#define TWSERVE_LISTEN_SOCKET_H

#include <cstdint>
#include <string>

namespace twserve {

// Binds and listens on host:port (a numeric IPv4 or IPv6 address, or a name
// that resolves to one). Returns the socket, or -1 with error set; bound is
// the address it got ("127.0.0.1:41234", "[::1]:8080"); ipv6 says which family.
int open_listen_socket(const std::string& host, uint16_t port, std::string& bound, bool& ipv6,
                       std::string& error);

} // namespace twserve

#endif
