#pragma once
#include <QString>

// The user's special folders (XDG): created when missing, returned without a
// trailing separator; the empty text when the folder cannot be had.
namespace SpecialFolders {

QString AppData();    // the application-data location ($XDG_DATA_HOME, ~/.local/share)
QString Documents();  // the documents folder (~/Documents)

// The same places as they are named, without creating anything (the empty text
// when there is none): for reading settings and for building fall-back paths.
QString AppDataLocation();
QString DocumentsLocation();
QString ConfigLocation();  // the user's configuration folder ($XDG_CONFIG_HOME, ~/.config)

}  // namespace SpecialFolders
