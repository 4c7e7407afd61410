#pragma once
#include <QString>
#include <array>

// The program's own version is set by the build; a Windows executable carries its
// own version record (platform/UFileVersionInfo.h); other files have none.

// The program's version as four dotted parts ("0.1.0.0").
QString AppVersionString();
// AppVersionString for the program's own file; the version record of a Windows
// executable; "x.x.x.x" for any other file.
QString FileVersionString(const QString& fileName);
// The texts before the first, second and third dot and the rest; an empty part reads "x".
std::array<QString, 4> SplitVersion(const QString& version);
// "major.minor" of FileVersionString.
QString FileVersionMajorMinor(const QString& fileName);
