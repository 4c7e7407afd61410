/*
 * Carries local TCP connections through an SSH session to a port on the server's side. Open runs
 * the steps in a fixed order: settings, connect, check of the server key, logon, local listener,
 * and then a worker thread that moves the bytes. The thread and the opening code share TState but
 * never use it at the same time, because Close stops and joins the thread before it releases
 * anything. A failure on the way to an open tunnel is thrown as an Exception after everything made
 * so far has been closed. Calls into libssh go through the table that Ssh() returns.
 */
#include "sql/USSHConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QtEndian>
#include <cerrno>
#include <vector>

#include "common/src/base/UException.h"
#include "framework/core/USystemUtil.h"
#include "platform/UPortProbe.h"
#include "platform/USharedLibrary.h"

namespace {

// libssh's functions, from the library opened by the first tunnel: few
// jobs use one, and libssh with the Kerberos libraries it links would
// otherwise be loaded by every start of the program.
struct TSshApi {
    // decltype takes the type from libssh's header without using the function, so the program
    // needs no link to the library. Each pointer stays null until Ssh() binds it.
    decltype(&ssh_channel_close) channel_close = nullptr;
    decltype(&ssh_channel_free) channel_free = nullptr;
    decltype(&ssh_channel_is_closed) channel_is_closed = nullptr;
    decltype(&ssh_channel_is_eof) channel_is_eof = nullptr;
    decltype(&ssh_channel_is_open) channel_is_open = nullptr;
    decltype(&ssh_channel_new) channel_new = nullptr;
    decltype(&ssh_channel_open_forward) channel_open_forward = nullptr;
    decltype(&ssh_channel_read_nonblocking) channel_read_nonblocking = nullptr;
    decltype(&ssh_channel_send_eof) channel_send_eof = nullptr;
    decltype(&ssh_channel_write) channel_write = nullptr;
    decltype(&ssh_clean_pubkey_hash) clean_pubkey_hash = nullptr;
    decltype(&ssh_connect) connect = nullptr;
    decltype(&ssh_disconnect) disconnect = nullptr;
    decltype(&ssh_free) free = nullptr;
    decltype(&ssh_get_error) get_error = nullptr;
    decltype(&ssh_get_fd) get_fd = nullptr;
    decltype(&ssh_get_fingerprint_hash) get_fingerprint_hash = nullptr;
    decltype(&ssh_get_publickey_hash) get_publickey_hash = nullptr;
    decltype(&ssh_get_server_publickey) get_server_publickey = nullptr;
    decltype(&ssh_is_connected) is_connected = nullptr;
    decltype(&ssh_key_free) key_free = nullptr;
    decltype(&ssh_key_type) key_type = nullptr;
    decltype(&ssh_key_type_to_char) key_type_to_char = nullptr;
    decltype(&ssh_new) new_session = nullptr;
    decltype(&ssh_options_set) options_set = nullptr;
    decltype(&ssh_pki_export_pubkey_base64) pki_export_pubkey_base64 = nullptr;
    decltype(&ssh_pki_import_privkey_file) pki_import_privkey_file = nullptr;
    decltype(&ssh_session_is_known_server) session_is_known_server = nullptr;
    decltype(&ssh_session_update_known_hosts) session_update_known_hosts = nullptr;
    decltype(&ssh_string_free_char) string_free_char = nullptr;
    decltype(&ssh_userauth_password) userauth_password = nullptr;
    decltype(&ssh_userauth_publickey) userauth_publickey = nullptr;
};

// Opens libssh once per process, whichever thread comes first; throws when it
// cannot be loaded.
const TSshApi& Ssh() {
    static TOnDemandLibrary<TSshApi> ssh("libssh.so.4", [](TSharedLibrary& library, TSshApi& api) {
        // Every pointer in TSshApi needs its line here; one left out would stay null and crash at
        // its first call.
        library.Bind(api.channel_close, "ssh_channel_close");
        library.Bind(api.channel_free, "ssh_channel_free");
        library.Bind(api.channel_is_closed, "ssh_channel_is_closed");
        library.Bind(api.channel_is_eof, "ssh_channel_is_eof");
        library.Bind(api.channel_is_open, "ssh_channel_is_open");
        library.Bind(api.channel_new, "ssh_channel_new");
        library.Bind(api.channel_open_forward, "ssh_channel_open_forward");
        library.Bind(api.channel_read_nonblocking, "ssh_channel_read_nonblocking");
        library.Bind(api.channel_send_eof, "ssh_channel_send_eof");
        library.Bind(api.channel_write, "ssh_channel_write");
        library.Bind(api.clean_pubkey_hash, "ssh_clean_pubkey_hash");
        library.Bind(api.connect, "ssh_connect");
        library.Bind(api.disconnect, "ssh_disconnect");
        library.Bind(api.free, "ssh_free");
        library.Bind(api.get_error, "ssh_get_error");
        library.Bind(api.get_fd, "ssh_get_fd");
        library.Bind(api.get_fingerprint_hash, "ssh_get_fingerprint_hash");
        library.Bind(api.get_publickey_hash, "ssh_get_publickey_hash");
        library.Bind(api.get_server_publickey, "ssh_get_server_publickey");
        library.Bind(api.is_connected, "ssh_is_connected");
        library.Bind(api.key_free, "ssh_key_free");
        library.Bind(api.key_type, "ssh_key_type");
        library.Bind(api.key_type_to_char, "ssh_key_type_to_char");
        library.Bind(api.new_session, "ssh_new");
        library.Bind(api.options_set, "ssh_options_set");
        library.Bind(api.pki_export_pubkey_base64, "ssh_pki_export_pubkey_base64");
        library.Bind(api.pki_import_privkey_file, "ssh_pki_import_privkey_file");
        library.Bind(api.session_is_known_server, "ssh_session_is_known_server");
        library.Bind(api.session_update_known_hosts, "ssh_session_update_known_hosts");
        library.Bind(api.string_free_char, "ssh_string_free_char");
        library.Bind(api.userauth_password, "ssh_userauth_password");
        library.Bind(api.userauth_publickey, "ssh_userauth_publickey");
    });
    QString failure;
    const TSshApi* api = ssh.Get(failure);
    if (!api)
        throw Exception(QStringLiteral("Can not use SSH tunneling: ") + failure);
    return *api;
}

// One local client and the SSH channel that serves it. It is copied freely and has no destructor,
// so CloseForward has to release both; Socket -1 marks an entry as closed.
struct TForward {
    int Socket = -1;
    ssh_channel Channel = nullptr;
};

// Sends the whole block or returns false. send may take only a part: of 1000 bytes with 600 taken,
// the next round starts 600 further on with 400 left.
bool SendAll(int fd, const char* data, int size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a client that has gone away an error here; otherwise SIGPIPE could
        // end the program.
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

// Also takes a half-made entry, with a socket but no channel, and does nothing on a second call
// because both fields are reset.
void CloseForward(TForward& f) {
    if (f.Channel) {
        const TSshApi& ssh = Ssh();
        if (ssh.channel_is_open(f.Channel)) {
            // Tells the server that no more data will come before the channel is closed; a channel
            // that never opened is only freed.
            ssh.channel_send_eof(f.Channel);
            ssh.channel_close(f.Channel);
        }
        ssh.channel_free(f.Channel);
        f.Channel = nullptr;
    }
    if (f.Socket >= 0) {
        ::close(f.Socket);
        f.Socket = -1;
    }
}

}  // namespace

// What an open tunnel owns. ApplySettings sets the session, Listen the listener and the worker
// thread the forwards; Close releases them all.
struct TSSHConnection::TState {
    ssh_session Session = nullptr;
    int Listener = -1;
    std::vector<TForward> Forwards;
};

TSSHConnection::TSSHConnection() : FState(std::make_unique<TState>()) {
    // The default check; it can be replaced, and Listen also accepts an empty one.
    IsPortListening = [](int port) { return PortProbe::IsListening(port); };
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined here
// at the latest.
TSSHConnection::~TSSHConnection() { Close(); }

// Can be called at any time, also twice or on a tunnel that was never opened. The order matters:
// first the worker, since it uses the session, then the channels, then the session they belong to.
void TSSHConnection::Close() {
    // The worker sees this at the head of its loop, after a poll of at most 50 ms and the work of
    // that round. A worker that ended by itself still has to be joined.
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
        // Asked for only when there is a session, so closing an unused tunnel does not load
        // libssh.
        const TSshApi& ssh = Ssh();
        if (ssh.is_connected(FState->Session))
            ssh.disconnect(FState->Session);
        ssh.free(FState->Session);
        FState->Session = nullptr;
    }
}

// Starts from a closed state and leaves a new session that is not connected yet. The session is
// stored before anything else can fail, so that Close in Open's handler frees it.
void TSSHConnection::ApplySettings() {
    Close();
    const TSshApi& ssh = Ssh();
    FState->Session = ssh.new_session();
    if (!FState->Session)
        throw Exception(QStringLiteral("Can not create the SSH session."));
    ssh_session s = FState->Session;
    const QByteArray host = Host.toUtf8(), user = UserName.toUtf8();
    QString known = KnownHostsFile;
    if (known.isEmpty())
        known = QDir(ProductFolder()).filePath(QStringLiteral("known_hosts"));
    // The folder has to exist by the time an accepted key is written to the file.
    QDir().mkpath(QFileInfo(known).absolutePath());
    const QByteArray knownBytes = QFile::encodeName(known);
    // libssh reads option values through untyped pointers, so the types count: unsigned int for
    // the port, long for the timeout, which is in seconds.
    const unsigned int port = unsigned(Port > 0 ? Port : 22);
    const long timeout = 15;
    const int noConfig = 0;
    ssh.options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);  // no user config may redirect the tunnel
    ssh.options_set(s, SSH_OPTIONS_HOST, host.constData());
    ssh.options_set(s, SSH_OPTIONS_PORT, &port);
    // Without a name, libssh uses that of the local account.
    if (!user.isEmpty())
        ssh.options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh.options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownBytes.constData());
    ssh.options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
}

namespace {
// The next RFC 4251 string of the blob at pos (advanced past it); empty at the end.
QByteArray NextSshString(const QByteArray& blob, qsizetype& pos) {
    // A string is a length of four bytes, highest byte first, and then its content: 00 00 00 07
    // and "ssh-rsa" move pos from 0 to 11.
    if (pos + 4 > blob.size())
        return {};
    const quint32 size = qFromBigEndian<quint32>(blob.constData() + pos);
    // The length comes from the blob, so it is compared with what is left before it is used. On a
    // mismatch pos goes to the end, and later calls return empty as well.
    if (size > quint64(blob.size() - pos - 4)) {
        pos = blob.size();
        return {};
    }
    const QByteArray value = blob.mid(pos + 4, qsizetype(size));
    pos += 4 + qsizetype(size);
    return value;
}

// The bits of an mpint: its length without the leading zero bytes and zero bits.
int MpintBits(const QByteArray& value) {
    qsizetype i = 0;
    while (i < value.size() && value[i] == 0)
        ++i;
    if (i == value.size())
        return 0;
    // Whole bytes below the top one count eight bits each, and the loop adds the used bits of the
    // top byte. A modulus of 257 bytes with one leading zero and a top byte of 0x80 or more gives
    // 255 * 8 + 8 = 2048.
    int bits = int(value.size() - i - 1) * 8;
    for (auto top = quint8(value[i]); top != 0; top >>= 1)
        ++bits;
    return bits;
}
}  // namespace

// Works from the public key blob, whose first string names the type and decides what follows. An
// unknown type or a cut-off blob gives 0.
int SshKeyBits(const QByteArray& blob) {
    qsizetype pos = 0;
    const QByteArray type = NextSshString(blob, pos);
    if (type == "ssh-rsa") {
        // The exponent comes before the modulus and has to be read to move pos past it.
        NextSshString(blob, pos);  // e
        return MpintBits(NextSshString(blob, pos));
    }
    if (type == "ssh-dss")
        return MpintBits(NextSshString(blob, pos));  // p
    if (type == "ssh-ed25519")
        return 256;
    if (type == "ssh-ed448")
        return 456;
    if (type.startsWith("ecdsa-sha2-nistp") || type.startsWith("sk-ecdsa-sha2-nistp")) {
        const QByteArray curve = NextSshString(blob, pos);
        // The curve name carries the size: "nistp256" gives 256.
        return curve.startsWith("nistp") ? curve.mid(5).toInt() : 0;
    }
    return 0;
}

// The form that OpenSSH prints: the 32 bytes of the hash become 43 Base64 characters, without the
// "=" at the end.
QString SshSha256Fingerprint(const QByteArray& blob) {
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

// Takes the same facts that ValidateServerKey hands to OnUnknownServerKey. Bits is 0 in the text
// when the size could not be told.
QString UnknownServerKeyQuestion(const TSSHServerKey& key) {
    return QStringLiteral("The authenticity of server can not be verified.") + QStringLiteral("\r\n") +
           QStringLiteral("Fingerprint for the key received from server: ") + key.Fingerprint + u'.' +
           QStringLiteral("\r\n") + QStringLiteral("Key length: ") + QString::number(key.Bits) +
           QStringLiteral(" bits.") + QStringLiteral("\r\n") +
           QStringLiteral("Are you sure you want to continue connecting?");
}

// Has to run after connect and before Authenticate, so that no password goes to a server whose key
// was refused. It returns only for a known or newly accepted key and throws in every other case.
void TSSHConnection::ValidateServerKey() {
    const TSshApi& ssh = Ssh();
    ssh_session s = FState->Session;
    ssh_key key = nullptr;
    if (ssh.get_server_publickey(s, &key) != SSH_OK)
        throw Exception(QStringLiteral("Can not read the SSH server key: ") + QString::fromUtf8(ssh.get_error(s)));
    TSSHServerKey facts;
    facts.KeyType = QString::fromLatin1(ssh.key_type_to_char(ssh.key_type(key)));
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    if (ssh.get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == 0) {
        char* text = ssh.get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        facts.Fingerprint = QString::fromLatin1(text);
        ssh.string_free_char(text);
        // Hash and text are libssh's memory and go back through its own functions. When no hash
        // can be had, the fingerprint stays empty and is worked out from the blob below.
        ssh.clean_pubkey_hash(&hash);
    }
    char* base64 = nullptr;
    if (ssh.pki_export_pubkey_base64(key, &base64) == SSH_OK) {
        const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
        ssh.string_free_char(base64);
        if (facts.Fingerprint.isEmpty())
            facts.Fingerprint = SshSha256Fingerprint(blob);
        facts.Bits = SshKeyBits(blob);
    }
    // Freed before the decision, because most ways out of the switch throw.
    ssh.key_free(key);
    const QString& fingerprint = facts.Fingerprint;
    const QString& keyType = facts.KeyType;
    const QString where = Host + u':' + QString::number(Port);
    facts.Host = where;
    switch (ssh.session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK: return;
    // A different key, or one of another type than the stored one, is refused without asking; the
    // user has to remove the old entry by hand.
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        throw Exception(QStringLiteral("The SSH server key of ") + where +
                        QStringLiteral(" has changed (fingerprint ") + fingerprint +
                        QStringLiteral("); the connection is refused. Remove the old key from \"") +
                        (KnownHostsFile.isEmpty() ? QDir(ProductFolder()).filePath(QStringLiteral("known_hosts"))
                                                  : KnownHostsFile) +
                        QStringLiteral("\" only when the change is known to be right."));
    // No known-hosts file yet, or no entry for this host: the handler decides. Without a handler
    // the answer is no, so an unattended run never accepts a new key.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        if (OnUnknownServerKey && OnUnknownServerKey(facts)) {
            // Stored at once, so that the next connection finds the key as known.
            if (ssh.session_update_known_hosts(s) != SSH_OK)
                throw Exception(QStringLiteral("Can not store the SSH server key: ") +
                                QString::fromUtf8(ssh.get_error(s)));
            return;
        }
        throw Exception(QStringLiteral("The SSH server key of ") + where + QStringLiteral(" is not known (") + keyType +
                        QStringLiteral(" fingerprint ") + fingerprint +
                        QStringLiteral("); the connection is refused. Accept the key once in the logon window."));
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw Exception(QStringLiteral("Can not check the SSH server key: ") + QString::fromUtf8(ssh.get_error(s)));
    }
}

void TSSHConnection::Authenticate() {
    const TSshApi& ssh = Ssh();
    ssh_session s = FState->Session;
    const QByteArray password = Password.toUtf8();
    int rc;
    // A key file wins even when the kind is "Password". In this branch Password is the passphrase
    // of the key, not the user's password on the server.
    if (!KeyFile.isEmpty() || AuthenticationKind != QLatin1String("Password")) {
        ssh_key key = nullptr;
        const QByteArray file = QFile::encodeName(KeyFile);
        // An empty passphrase is passed as null, and no callback is given to ask for one, so an
        // encrypted key then fails here.
        if (ssh.pki_import_privkey_file(file.constData(), password.isEmpty() ? nullptr : password.constData(), nullptr,
                                        nullptr, &key) != SSH_OK)
            throw Exception(QStringLiteral("Can not read the SSH key file \"") + KeyFile + QStringLiteral("\"."));
        rc = ssh.userauth_publickey(s, nullptr, key);
        ssh.key_free(key);
    } else {
        rc = ssh.userauth_password(s, nullptr, password.constData());
    }
    // Partial success, where the server wants a further method, also counts as failure.
    if (rc != SSH_AUTH_SUCCESS)
        throw Exception(QStringLiteral("SSH logon of user \"") + UserName + QStringLiteral("\" failed: ") +
                        QString::fromUtf8(ssh.get_error(s)));
}

// Tries up to 20 ports from LocalPort upwards and leaves the one in use in LocalPort: with 3307
// and 3308 taken, it ends at 3309. The address to connect to is therefore known only after Open.
void TSSHConnection::Listen() {
    for (int tried = 0; tried < 20; ++tried) {
        if (tried > 0)
            ++LocalPort;
        if (IsPortListening && IsPortListening(LocalPort))
            continue;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without a socket another port would not help, so the loop ends in the exception below.
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(LocalPort));
        // Only programs on this machine can reach the tunnel's entrance.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Lets the port be bound again while old connections on it are still in their closing
        // wait.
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

// Returns with the worker running or throws with everything closed again. The listener comes last,
// so that no client can connect before the logon has succeeded.
void TSSHConnection::Open() {
    try {
        ApplySettings();
        const TSshApi& ssh = Ssh();
        ssh_session s = FState->Session;
        if (ssh.connect(s) != SSH_OK)
            throw Exception(QStringLiteral("SSH connect to ") + Host + u':' + QString::number(Port) +
                            QStringLiteral(" failed: ") + QString::fromUtf8(ssh.get_error(s)));
        ValidateServerKey();
        Authenticate();
        Listen();
    } catch (...) {
        Close();
        throw;
    }
    // Both flags are set before the thread starts, since the worker clears FRunning when it ends
    // and a later write here could undo that.
    FStop = false;
    FRunning = true;
    FWorker = std::thread([this] { Forward(); });
}

// Runs on the worker thread, which alone uses the session while the tunnel is open.
void TSSHConnection::Forward() {
    const TSshApi& ssh = Ssh();
    ssh_session s = FState->Session;
    std::vector<TForward>& forwards = FState->Forwards;
    // The target is looked up by the SSH server: its own host name with DestPort.
    const QByteArray destination = Host.toUtf8();
    std::vector<char> buffer(32 * 1024);
    while (!FStop) {
        // Built anew each round with fixed places: 0 is the listener, 1 the session, and i + 2
        // belongs to forwards[i].
        std::vector<pollfd> fds;
        fds.push_back({FState->Listener, POLLIN, 0});
        fds.push_back({ssh.get_fd(s), POLLIN, 0});
        for (const TForward& f : forwards)
            fds.push_back({f.Socket, POLLIN, 0});
        // The timeout lets the loop notice FStop and look for channel data that libssh has already
        // taken off the socket. After an interrupted call the revents are still 0, so the round
        // goes on without socket events.
        if (::poll(fds.data(), nfds_t(fds.size()), 50) < 0 && errno != EINTR)
            break;
        // A lost session ends the loop; what is still open is released by Close.
        if (!ssh.is_connected(s))
            break;
        if (fds[0].revents & POLLIN) {
            TForward f;
            f.Socket = ::accept4(FState->Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (f.Socket >= 0) {
                f.Channel = ssh.channel_new(s);
                // The last two arguments only tell the server where the connection came from. If
                // the server refuses, this client alone is closed and the tunnel stays up.
                if (!f.Channel || ssh.channel_open_forward(f.Channel, destination.constData(), DestPort, "127.0.0.1",
                                                           LocalPort) != SSH_OK)
                    CloseForward(f);
                else
                    forwards.push_back(f);
            }
        }
        for (size_t i = 0; i < forwards.size(); ++i) {
            TForward& f = forwards[i];
            bool done = false;
            // A client accepted in this round has no place in fds yet: with two older forwards fds
            // has 4 entries, and the new one would be at 4. Index 0 only keeps the read in range,
            // and the condition below skips it.
            const short events = fds[i + 2 < fds.size() ? i + 2 : 0].revents;
            if (i + 2 < fds.size() && fds[i + 2].fd == f.Socket && (events & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(f.Socket, buffer.data(), buffer.size(), 0);
                // Zero bytes mean that the client has closed its side, which ends the forward like
                // an error does.
                if (n <= 0 || ssh.channel_write(f.Channel, buffer.data(), uint32_t(n)) == SSH_ERROR)
                    done = true;
            }
            // Runs for each forward whatever poll said, because data for one channel may arrive
            // while libssh serves another. It reads until nothing is waiting, then tells a quiet
            // channel from a finished one.
            while (!done) {
                const int n = ssh.channel_read_nonblocking(f.Channel, buffer.data(), uint32_t(buffer.size()), 0);
                if (n > 0) {
                    if (!SendAll(f.Socket, buffer.data(), n))
                        done = true;
                    continue;
                }
                if (n < 0 || ssh.channel_is_eof(f.Channel) || ssh.channel_is_closed(f.Channel))
                    done = true;
                break;
            }
            if (done)
                CloseForward(f);
        }
        // Removed only after the loop, so that the places in forwards and fds still match while it
        // runs.
        std::erase_if(forwards, [](const TForward& f) { return f.Socket < 0; });
    }
    // Also reached when the session broke, so the flag turns false without a call of Close.
    FRunning = false;
}
