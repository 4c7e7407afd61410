/*
 * Looks a port up in the kernel's IPv4 and IPv6 socket tables, stopping at the first listener
 * found. A connection attempt stands in only when neither table opens. That attempt tries just the
 * IPv4 loopback address, so it misses a socket that listens on another address alone.
 */
#include "platform/UPortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QList>

namespace PortProbe {

bool TableHasListener(const QByteArray& table, int port) {
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line is the heading
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // "sl local_address rem_address st ...", local_address is ADDR:PORT in hex
        if (fields.size() < 4)
            continue;
        const qsizetype colon = fields[1].lastIndexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const int localPort = fields[1].mid(colon + 1).toInt(&ok, 16);
        // Port 8080 stands in the table as 1F90; state 0A is listening, so a connected socket on
        // that port does not count.
        if (ok && localPort == port && fields[3] == "0A")
            return true;
    }
    return false;
}

namespace {

bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool IsListening(int port) {
    // Also keeps the later cast to uint16_t from wrapping: 65616 would become 80.
    if (port <= 0 || port > 65535)
        return false;
    bool readAny = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        readAny = true;
        if (TableHasListener(f.readAll(), port))
            return true;
    }
    // One readable table without the port is enough to answer false.
    return readAny ? false : CanConnect(port);
}

}  // namespace PortProbe
