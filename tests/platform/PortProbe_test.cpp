/*
 * Checks the detection of listening TCP ports twice: on a fixed text laid out like Linux's
 * /proc/net/tcp, then on a real loopback socket taken from bound to listening.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/UPortProbe.h"

TEST(PortProbe, ReadsListeningSocketsFromTheTable) {
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1\n"
        "   1: 0100007F:0050 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 2\n";
    // The local port is the hexadecimal part after the colon: 1F90 is 8080 and 0050 is 80. State
    // 0A means listening.
    EXPECT_TRUE(PortProbe::TableHasListener(table, 8080));
    EXPECT_FALSE(PortProbe::TableHasListener(table, 80));  // established, not listening
    EXPECT_FALSE(PortProbe::TableHasListener(table, 443));
}

TEST(PortProbe, SeesARealListener) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    // Binding to port 0 let the system choose a free port; this call fetches its number.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    EXPECT_FALSE(PortProbe::IsListening(port));
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_TRUE(PortProbe::IsListening(port));
    ::close(fd);
}
