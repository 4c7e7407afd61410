#pragma once
// The 8-bit texts of Excel 5.0/95 records (BIFF5): characters in the
// workbook's code page, each one byte or more, with an 8-bit or 16-bit count.
#include "platform/UAnsiCodePage.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TBiffByteText {
public:
    // The CODEPAGE value of the workbook; one that holds no 8-bit texts (UTF-16) gives Windows-1252.
    explicit TBiffByteText(int codePage);
    ~TBiffByteText();
    int CodePage() const { return FCodePage; }

    // The bytes of a text; raises naming what holds it when the code page
    // cannot hold one of its characters or when it takes more than maxBytes.
    QByteArray Bytes(const QString& text, const QString& what, int maxBytes = 255);
    // Whether the code page holds every character of the text.
    bool Holds(const QString& text) { return FirstUnheld(text) < 0; }
    // The index of the first character of text that the code page does not
    // hold as a character (a C1 control, which some code pages pass as the
    // byte of that value, included); -1 when it holds them all.
    qsizetype FirstUnheld(QStringView text);
    QString Text(const QByteArray& bytes) const;

    // The byte string of a text: its byte count (8-bit), then its bytes.
    void PutString8(QByteArray& b, const QString& text, const QString& what, int maxBytes = 255);
    // The same with a 16-bit count.
    void PutString16(QByteArray& b, const QString& text, const QString& what, int maxBytes);

private:
    int FCodePage;
    QString FName;  // iconv name
    std::unique_ptr<TCodePageEncoder> FEncoder;
};
