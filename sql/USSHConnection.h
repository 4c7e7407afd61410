#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "common/src/base/UObject.h"

// A server key the known-hosts file lacks.
struct TSSHServerKey {
    QString Host;         // "host:port"
    QString Fingerprint;  // "SHA256:..."
    QString KeyType;      // "ssh-ed25519", "ssh-rsa", ...
    int Bits = 0;         // the key's size in bits
};

// The size in bits of a public key in its wire form (RFC 4253): the modulus
// of RSA, the prime p of DSA, the curve of ECDSA, 256 for Ed25519; 0 for a
// kind it does not know.
int SshKeyBits(const QByteArray& blob);
// The SHA-256 of a public key's wire form as OpenSSH shows it: "SHA256:" and
// the digest in base64 without padding.
QString SshSha256Fingerprint(const QByteArray& blob);
// The window's question about an unknown server key.
QString UnknownServerKeyQuestion(const TSSHServerKey& key);

// A local port forwarding through an SSH server: Open logs on, listens on a
// free port of 127.0.0.1 (never on another address) and forwards every
// connection made to it to the destination port on the SSH host. The server's
// key is checked against the product's own known-hosts file: a changed key is
// always refused; an unknown key is refused unless OnUnknownServerKey accepts
// it (the window asks the person; the command line has no one to ask), in
// which case it is stored.
class TSSHConnection : public TObject {
    QUORLANE_CLASS(TSSHConnection)
public:
    TSSHConnection();
    ~TSSHConnection() override;

    QString Host;
    int Port = 22;
    QString UserName;
    QString Password;
    QString KeyFile;  // a private key file: public-key logon, the password its passphrase
    QString AuthenticationKind = QStringLiteral("Password");
    int LocalPort = 4217;  // keeps the last port found free
    int DestPort = 0;
    // "known_hosts" in the product's folder unless set.
    QString KnownHostsFile;
    // Asked about a key the known-hosts file lacks; true accepts the key and stores it.
    std::function<bool(const TSSHServerKey& key)> OnUnknownServerKey;
    // Whether a local port is taken (the port probe unless replaced).
    std::function<bool(int port)> IsPortListening;

    // Raises Exception on failure; the tunnel is then closed.
    void Open();
    void Close();
    bool Connected() const { return FRunning; }

private:
    struct TState;
    void ApplySettings();
    void ValidateServerKey();
    void Authenticate();
    void Listen();
    void Forward();

    std::unique_ptr<TState> FState;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRunning{false};
};
