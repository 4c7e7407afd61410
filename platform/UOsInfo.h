#pragma once
#include <QString>

// Facts about the operating system, from uname(2) and /etc/os-release.
namespace OsInfo {

struct TOsFacts {
    QString Name;   // PRETTY_NAME of os-release, else the kernel name ("Linux")
    int Major = 0;  // kernel release, e.g. 6.1.0 -> 6, 1, 0
    int Minor = 0;
    int Build = 0;
    QString Machine;  // "x86_64", "aarch64", ...
    bool Is64Bit = false;
};

TOsFacts Facts();
// The login name of the user running the program (the password database,
// else $USER, else $LOGNAME); empty when none is known.
QString CurrentUserName();
// Whether the program runs with the administrator's rights (as root).
bool IsUserAnAdmin();
// Full path of the running executable (/proc/self/exe).
QString ExecutablePath();
// PRETTY_NAME (else NAME) of an os-release text; empty when it has neither.
QString PrettyNameFromOsRelease(const QByteArray& text);

}  // namespace OsInfo
