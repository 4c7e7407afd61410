#pragma once
#include <QString>

// Describes one kind of session file.
struct TSessionFileSetting {
    QString RegistrySubKey;  // subkey of the recent-session list under the product key
    QString Filter;          // file filter of the open and save dialogs
    QString DefaultExt;      // default extension, without the point
    QString Section;         // the INI section of the session
};
