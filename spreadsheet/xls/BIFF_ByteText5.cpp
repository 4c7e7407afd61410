/*
 * Converts text to and from the bytes of a workbook's code page, for the strings of Excel 5.0/95
 * records. The two Put methods get their bytes from Bytes, which throws for text that can not be
 * held, and write the length in front of them.
 */
#include "spreadsheet/xls/BIFF_ByteText5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

TBiffByteText::TBiffByteText(int codePage) {
    FName = CodePageName(codePage);
    FCodePage = codePage;
    // A code page without a known name is replaced by 1252, in the number too, so that messages
    // name the page really used.
    if (FName.isEmpty()) {
        FCodePage = 1252;
        FName = CodePageName(1252);
    }
    FEncoder = std::make_unique<TCodePageEncoder>(FName);
}

TBiffByteText::~TBiffByteText() = default;

// Readers of the format decode a byte the code page leaves undefined as an
// error, not as the control character of that value.
qsizetype TBiffByteText::FirstUnheld(QStringView text) {
    const qsizetype bad = FEncoder->FirstUnencodable(text);
    // Looks for characters 0x80 to 0x9F before the first one the encoder refuses, so the earlier
    // of the two is returned: U+0085 at index 2 gives 2 even if the encoder takes it. Negative
    // means that all the text can be held.
    const qsizetype end = bad < 0 ? text.size() : bad;
    for (qsizetype i = 0; i < end; ++i)
        if (text[i].unicode() >= 0x80 && text[i].unicode() < 0xA0)
            return i;
    return bad;
}

QByteArray TBiffByteText::Bytes(const QString& text, const QString& what, int maxBytes) {
    QByteArray out;
    const qsizetype bad = FEncoder->Append(text, out);
    if (bad >= 0)
        throw Exception(QStringLiteral("%1 holds %2, which an Excel 5.0/95 workbook in code page %3 "
                                       "can not hold; save it as .xls of Excel 97-2003 or as .xlsx")
                            .arg(what, CharacterText(text, bad), QString::number(FCodePage)));
    // The limit is in bytes: in a double-byte code page, text can exceed it with fewer characters.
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
    // The length has to fit its single byte, so a maxBytes of 1000 still allows 255. Bytes throws
    // before anything is added to b.
    const QByteArray bytes = Bytes(text, what, std::min(maxBytes, 255));
    Put8(b, uint8_t(bytes.size()));
    b.append(bytes);
}

void TBiffByteText::PutString16(QByteArray& b, const QString& text, const QString& what, int maxBytes) {
    // The same with a two-byte length, hence the limit of 0xFFFF.
    const QByteArray bytes = Bytes(text, what, std::min(maxBytes, 0xFFFF));
    Put16(b, uint16_t(bytes.size()));
    b.append(bytes);
}
