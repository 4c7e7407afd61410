#pragma once
#include <QByteArrayView>
#include <QString>
#include <array>

// The version record of a Windows executable or library (a PE file), read
// without the Windows API: the fixed version block (signature 0xFEEF04BD) of
// its version resource.
namespace FileVersionInfo {

struct TResult {
    bool Found = false;                 // the file is a PE file with a version record
    int ErrorCode = 0;                  // errno when the file cannot be opened, else 0
    QString ErrorText;                  // strerror of ErrorCode
    std::array<quint16, 4> Parts = {};  // major, minor, release, build
};

TResult Read(const QString& fileName);
// The version record of a PE image held in memory (never an error code).
TResult Parse(QByteArrayView bytes);

}  // namespace FileVersionInfo
