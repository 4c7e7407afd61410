#pragma once
#include <QByteArray>

// Whether a local TCP port is listening: read from /proc/net/tcp and tcp6, or,
// where those cannot be read, by trying to connect to it on the loopback address.
namespace PortProbe {

bool IsListening(int port);
// True when a /proc/net/tcp-style table has a socket in the listening state on the port.
bool TableHasListener(const QByteArray& table, int port);

}  // namespace PortProbe
