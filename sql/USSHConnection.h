#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "common/src/base/UObject.h"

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
    // Asked about a key the known-hosts file lacks: host, "SHA256:..." fingerprint
    // and key type; true accepts the key and stores it.
    std::function<bool(const QString& host, const QString& fingerprint, const QString& keyType)> OnUnknownServerKey;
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
