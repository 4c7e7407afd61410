#include "spreadsheet/xls/BIFF_ByteText5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

TBiffByteText::TBiffByteText(int codePage) {
    FName = CodePageName(codePage);
    FCodePage = codePage;
    if (FName.isEmpty()) {
        FCodePage = 1252;
        FName = CodePageName(1252);
    }
    FEncoder = std::make_unique<TCodePageEncoder>(FName);
}

TBiffByteText::~TBiffByteText() = default;

bool TBiffByteText::Holds(const QString& text) { return FEncoder->FirstUnencodable(text) < 0; }

QByteArray TBiffByteText::Bytes(const QString& text, const QString& what, int maxBytes) {
    QByteArray out;
    const qsizetype bad = FEncoder->Append(text, out);
    if (bad >= 0)
        throw Exception(QStringLiteral("%1 holds the character U+%2, which an Excel 5.0/95 workbook in code page %3 "
                                       "can not hold; save it as .xls of Excel 97-2003 or as .xlsx")
                            .arg(what)
                            .arg(uint(text.at(bad).unicode()), 4, 16, QLatin1Char('0'))
                            .arg(FCodePage));
    if (out.size() > maxBytes)
        throw Exception(QStringLiteral("%1 has %2 characters, more than the %3 an Excel 5.0/95 workbook holds there; "
                                       "save it as .xls of Excel 97-2003 or as .xlsx")
                            .arg(what)
                            .arg(text.size())
                            .arg(maxBytes));
    return out;
}

QString TBiffByteText::Text(const QByteArray& bytes) const {
    return DecodeBytes(bytes.constData(), int(bytes.size()), FName);
}

void TBiffByteText::PutString8(QByteArray& b, const QString& text, const QString& what, int maxBytes) {
    const QByteArray bytes = Bytes(text, what, std::min(maxBytes, 255));
    Put8(b, uint8_t(bytes.size()));
    b.append(bytes);
}

void TBiffByteText::PutString16(QByteArray& b, const QString& text, const QString& what, int maxBytes) {
    const QByteArray bytes = Bytes(text, what, std::min(maxBytes, 0xFFFF));
    Put16(b, uint16_t(bytes.size()));
    b.append(bytes);
}
