// Excel 5.0/95 workbooks (BIFF5) read into the model as BIFF8 ones are: their
// formulas and names in BIFF8 tokens, their cell formats in the BIFF8 form.
// BIFF5 tokens name the sheets of a 3-D reference themselves; here they go
// through references of this workbook made as a BIFF8 file's EXTERNSHEET has them.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

namespace {

// Characters after an option byte: 8-bit when every one fits.
void PutOptionChars(QByteArray& b, const QString& s) {
    bool wide = false;
    for (QChar ch : s)
        wide = wide || ch.unicode() > 0xFF;
    Put8(b, wide ? 1 : 0);
    for (QChar ch : s)
        wide ? Put16(b, ch.unicode()) : Put8(b, uint8_t(ch.unicode()));
}

}  // namespace

TBiffByteText& TXLSReadII::Biff5Text() {
    if (!FBiff5Text || FBiff5Text->CodePage() != FRoot.CodePage)
        FBiff5Text = std::make_unique<TBiffByteText>(FRoot.CodePage);
    return *FBiff5Text;
}

// A reference to sheets of this workbook: the reference of this reader's list
// that stands for them, added when there is none yet.
int TXLSReadII::Biff5SheetRef(const TBiff5SheetRef& r) {
    if (r.Ixals > 0)
        throw Exception(QStringLiteral("reference to another workbook"));
    if (FSupBookSelf.empty()) {
        FSupBookSelf.push_back(true);
        FBookMap.assign(1, -1);
    }
    for (size_t i = 0; i < FExternSheets.size(); ++i)
        if (FExternSheets[i].First == r.First && FExternSheets[i].Last == r.Last)
            return int(i);
    if (FExternSheets.size() >= 0xFFFF)
        throw Exception(QStringLiteral("too many sheet references"));
    FExternSheets.push_back({0, r.First, r.Last});
    return int(FExternSheets.size()) - 1;
}

// BIFF5 tokens and the bytes after them in BIFF8 form; rest keeps only the
// extra data they use. Returns the size of that data in the BIFF5 form.
int TXLSReadII::Biff5ToBiff8(QByteArray& tokens, QByteArray& rest) {
    TBiff5FormulaContext cx;
    cx.ToBiff8Sheet = [this](const TBiff5SheetRef& r) { return Biff5SheetRef(r); };
    cx.Text = &Biff5Text();
    QByteArray tokens8, extra8;
    const int used = FormulaToBiff8(tokens, rest, cx, tokens8, extra8);
    tokens = tokens8;
    rest = extra8;
    return used;
}

// NAME of Excel 5.0/95 in the BIFF8 form: 8-bit texts in the code page, BIFF5 tokens.
QByteArray TXLSReadII::Biff5NameToBiff8(const QByteArray& body) {
    TBiffCursor c(body, ridNAME);
    const uint16_t options = c.U16();
    const uint8_t key = c.U8();
    const int length = c.U8();
    const int cce = c.U16();
    c.U16();  // the EXTERNSHEET record of a local name's sheet
    const int itab = c.U16();
    int lengths[4];
    for (int& n : lengths)
        n = c.U8();
    const QByteArray name = c.Bytes(length);
    QByteArray tokens = c.Bytes(cce), rest = body.mid(c.Pos());
    c.Skip(Biff5ToBiff8(tokens, rest));
    TBiffByteText& text = Biff5Text();
    const QString nameText = (options & 0x20) && !name.isEmpty() ? QString(QChar(uint8_t(name[0]))) : text.Text(name);
    QString texts[4];
    for (int k = 0; k < 4; ++k)
        texts[k] = text.Text(c.Bytes(std::min(lengths[k], c.Left())));
    QByteArray b;
    Put16(b, options);
    Put8(b, key);
    Put8(b, uint8_t(nameText.size()));
    Put16(b, uint16_t(tokens.size()));
    Put16(b, 0);
    Put16(b, uint16_t(itab));
    for (const QString& t : texts)
        Put8(b, uint8_t(t.size()));
    PutOptionChars(b, nameText);
    b += tokens + rest;
    for (const QString& t : texts)
        if (!t.isEmpty())
            PutOptionChars(b, t);
    return b;
}
