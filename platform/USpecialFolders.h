#pragma once
#include <QString>

// The user's special folders (XDG): created when missing, returned without a
// trailing separator; the empty text when the folder cannot be had.
namespace SpecialFolders {

QString AppData();    // the application-data location ($XDG_DATA_HOME, ~/.local/share)
QString Documents();  // the documents folder (~/Documents)

}  // namespace SpecialFolders
