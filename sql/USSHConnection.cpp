#include "sql/USSHConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

#include "common/src/base/UException.h"
#include "framework/core/USystemUtil.h"
#include "platform/UPortProbe.h"

namespace {

struct TForward {
    int Socket = -1;
    ssh_channel Channel = nullptr;
};

bool SendAll(int fd, const char* data, int size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

void CloseForward(TForward& f) {
    if (f.Channel) {
        if (ssh_channel_is_open(f.Channel)) {
            ssh_channel_send_eof(f.Channel);
            ssh_channel_close(f.Channel);
        }
        ssh_channel_free(f.Channel);
        f.Channel = nullptr;
    }
    if (f.Socket >= 0) {
        ::close(f.Socket);
        f.Socket = -1;
    }
}

}  // namespace

struct TSSHConnection::TState {
    ssh_session Session = nullptr;
    int Listener = -1;
    std::vector<TForward> Forwards;
};

TSSHConnection::TSSHConnection() : FState(std::make_unique<TState>()) {
    IsPortListening = [](int port) { return PortProbe::IsListening(port); };
}

TSSHConnection::~TSSHConnection() { Close(); }

void TSSHConnection::Close() {
    FStop = true;
    if (FWorker.joinable())
        FWorker.join();
    FStop = false;
    FRunning = false;
    for (TForward& f : FState->Forwards)
        CloseForward(f);
    FState->Forwards.clear();
    if (FState->Listener >= 0) {
        ::close(FState->Listener);
        FState->Listener = -1;
    }
    if (FState->Session) {
        if (ssh_is_connected(FState->Session))
            ssh_disconnect(FState->Session);
        ssh_free(FState->Session);
        FState->Session = nullptr;
    }
}

void TSSHConnection::ApplySettings() {
    Close();
    FState->Session = ssh_new();
    if (!FState->Session)
        throw Exception(QStringLiteral("Can not create the SSH session."));
    ssh_session s = FState->Session;
    const QByteArray host = Host.toUtf8(), user = UserName.toUtf8();
    QString known = KnownHostsFile;
    if (known.isEmpty())
        known = QDir(ProductFolder()).filePath(QStringLiteral("known_hosts"));
    QDir().mkpath(QFileInfo(known).absolutePath());
    const QByteArray knownBytes = QFile::encodeName(known);
    const unsigned int port = unsigned(Port > 0 ? Port : 22);
    const long timeout = 15;
    const int noConfig = 0;
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);  // no user config may redirect the tunnel
    ssh_options_set(s, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty())
        ssh_options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownBytes.constData());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
}

void TSSHConnection::ValidateServerKey() {
    ssh_session s = FState->Session;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK)
        throw Exception(QStringLiteral("Can not read the SSH server key: ") + QString::fromUtf8(ssh_get_error(s)));
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    QString fingerprint, keyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        fingerprint = QString::fromLatin1(text);
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    const QString where = Host + u':' + QString::number(Port);
    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK: return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        throw Exception(QStringLiteral("The SSH server key of ") + where +
                        QStringLiteral(" has changed (fingerprint ") + fingerprint +
                        QStringLiteral("); the connection is refused. Remove the old key from \"") +
                        (KnownHostsFile.isEmpty() ? QDir(ProductFolder()).filePath(QStringLiteral("known_hosts"))
                                                  : KnownHostsFile) +
                        QStringLiteral("\" only when the change is known to be right."));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        if (OnUnknownServerKey && OnUnknownServerKey(where, fingerprint, keyType)) {
            if (ssh_session_update_known_hosts(s) != SSH_OK)
                throw Exception(QStringLiteral("Can not store the SSH server key: ") +
                                QString::fromUtf8(ssh_get_error(s)));
            return;
        }
        throw Exception(QStringLiteral("The SSH server key of ") + where + QStringLiteral(" is not known (") + keyType +
                        QStringLiteral(" fingerprint ") + fingerprint +
                        QStringLiteral("); the connection is refused. Accept the key once in the logon window."));
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw Exception(QStringLiteral("Can not check the SSH server key: ") + QString::fromUtf8(ssh_get_error(s)));
    }
}

void TSSHConnection::Authenticate() {
    ssh_session s = FState->Session;
    const QByteArray password = Password.toUtf8();
    int rc;
    if (!KeyFile.isEmpty() || AuthenticationKind != QLatin1String("Password")) {
        ssh_key key = nullptr;
        const QByteArray file = QFile::encodeName(KeyFile);
        if (ssh_pki_import_privkey_file(file.constData(), password.isEmpty() ? nullptr : password.constData(), nullptr,
                                        nullptr, &key) != SSH_OK)
            throw Exception(QStringLiteral("Can not read the SSH key file \"") + KeyFile + QStringLiteral("\"."));
        rc = ssh_userauth_publickey(s, nullptr, key);
        ssh_key_free(key);
    } else {
        rc = ssh_userauth_password(s, nullptr, password.constData());
    }
    if (rc != SSH_AUTH_SUCCESS)
        throw Exception(QStringLiteral("SSH logon of user \"") + UserName + QStringLiteral("\" failed: ") +
                        QString::fromUtf8(ssh_get_error(s)));
}

void TSSHConnection::Listen() {
    for (int tried = 0; tried < 20; ++tried) {
        if (tried > 0)
            ++LocalPort;
        if (IsPortListening && IsPortListening(LocalPort))
            continue;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(LocalPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 8) == 0) {
            FState->Listener = fd;
            return;
        }
        ::close(fd);
    }
    throw Exception(QStringLiteral("Can not use SSH tunneling: bind listen port error."));
}

void TSSHConnection::Open() {
    try {
        ApplySettings();
        ssh_session s = FState->Session;
        if (ssh_connect(s) != SSH_OK)
            throw Exception(QStringLiteral("SSH connect to ") + Host + u':' + QString::number(Port) +
                            QStringLiteral(" failed: ") + QString::fromUtf8(ssh_get_error(s)));
        ValidateServerKey();
        Authenticate();
        Listen();
    } catch (...) {
        Close();
        throw;
    }
    FStop = false;
    FRunning = true;
    FWorker = std::thread([this] { Forward(); });
}

// Runs on the worker thread, which alone uses the session while the tunnel is open.
void TSSHConnection::Forward() {
    ssh_session s = FState->Session;
    std::vector<TForward>& forwards = FState->Forwards;
    const QByteArray destination = Host.toUtf8();
    std::vector<char> buffer(32 * 1024);
    while (!FStop) {
        std::vector<pollfd> fds;
        fds.push_back({FState->Listener, POLLIN, 0});
        fds.push_back({ssh_get_fd(s), POLLIN, 0});
        for (const TForward& f : forwards)
            fds.push_back({f.Socket, POLLIN, 0});
        if (::poll(fds.data(), nfds_t(fds.size()), 50) < 0 && errno != EINTR)
            break;
        if (!ssh_is_connected(s))
            break;
        if (fds[0].revents & POLLIN) {
            TForward f;
            f.Socket = ::accept4(FState->Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (f.Socket >= 0) {
                f.Channel = ssh_channel_new(s);
                if (!f.Channel || ssh_channel_open_forward(f.Channel, destination.constData(), DestPort, "127.0.0.1",
                                                           LocalPort) != SSH_OK)
                    CloseForward(f);
                else
                    forwards.push_back(f);
            }
        }
        for (size_t i = 0; i < forwards.size(); ++i) {
            TForward& f = forwards[i];
            bool done = false;
            const short events = fds[i + 2 < fds.size() ? i + 2 : 0].revents;
            if (i + 2 < fds.size() && fds[i + 2].fd == f.Socket && (events & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(f.Socket, buffer.data(), buffer.size(), 0);
                if (n <= 0 || ssh_channel_write(f.Channel, buffer.data(), uint32_t(n)) == SSH_ERROR)
                    done = true;
            }
            while (!done) {
                const int n = ssh_channel_read_nonblocking(f.Channel, buffer.data(), uint32_t(buffer.size()), 0);
                if (n > 0) {
                    if (!SendAll(f.Socket, buffer.data(), n))
                        done = true;
                    continue;
                }
                if (n < 0 || ssh_channel_is_eof(f.Channel) || ssh_channel_is_closed(f.Channel))
                    done = true;
                break;
            }
            if (done)
                CloseForward(f);
        }
        std::erase_if(forwards, [](const TForward& f) { return f.Socket < 0; });
    }
    FRunning = false;
}
