#pragma once
#include <QByteArray>
#include <QString>

// The program-wide "ANSI" code page (the system code page of the original
// platform): Windows-1252 unless set otherwise. Conversion goes through iconv;
// characters that the code page cannot hold become '?'.
namespace AnsiCodePage {

QString Name();                      // iconv name, e.g. "WINDOWS-1252"
void SetName(const QString& name);   // raises Exception for a name iconv does not know

QByteArray Encode(const QString& text);
QString Decode(const char* data, qsizetype size);
inline QString Decode(const QByteArray& bytes) { return Decode(bytes.constData(), bytes.size()); }

// Conversion with any iconv code page name; raises Exception for an unknown name.
QByteArray EncodeAs(const QString& codePage, const QString& text);
QString DecodeAs(const QString& codePage, const char* data, qsizetype size);

}  // namespace AnsiCodePage
