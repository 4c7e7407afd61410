// The records of an Excel 5.0/95 workbook (BIFF5, the stream "Book") where
// they differ from BIFF8: BOF, WRITEACCESS, CODEPAGE, the formatting group,
// sheet list, references and names, INDEX, DIMENSIONS, WINDOW2, header and
// footer, page breaks, and texts in 8 bits. What BIFF5 has no form for (the
// shared strings, drawings, merged cells, rules, validations, hyperlinks) is
// left out, with a warning when the workbook has any.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"
#include "spreadsheet/xls/BIFF_XFBiff5.h"

#include <algorithm>
#include <cmath>

using namespace biffwrite;

namespace {

// BOF of Excel 5.0/95: version, substream, build and year.
constexpr uint16_t Biff5Build = 3515, Biff5Year = 1998;

QByteArray Biff5Bof(uint16_t substream) {
    QByteArray b;
    PutWords(b, bofBiff5, substream, Biff5Build, Biff5Year);
    return b;
}

void WriteNothing(TXLSWriteII&, const TBiffRecord&) {}

// A record whose text goes on in CONTINUE records (8-bit characters, no option byte).
void PutContinued5(QByteArray& records, uint16_t id, const QByteArray& head, const QByteArray& text) {
    qsizetype at = std::min<qsizetype>(text.size(), BIFF5MaxRecordBody - head.size());
    PutWords(records, id, head.size() + at);
    records += head + text.left(at);
    while (at < text.size()) {
        const qsizetype n = std::min<qsizetype>(text.size() - at, BIFF5MaxRecordBody);
        PutWords(records, ridCONTINUE, n);
        records.append(text.constData() + at, n);
        at += n;
    }
}

}  // namespace

TXLSWriteII::THandler TXLSWriteII::Biff5GlobalsHandler(uint16_t id) {
    static const THandlerEntry handlers[] = {
        {ridBOF, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteGlobalsBof5(); }},
        {ridWRITEACCESS, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteAccess5(r); }},
        {ridCODEPAGE, [](TXLSWriteII& w,
                         const TBiffRecord& r) { w.FStream.WriteRecord(r.Id, Word16(uint16_t(w.FText->CodePage()))); }},
        {phFormatting, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteFormatting5(); }},
        {phBoundsheets, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteBoundsheet(); }},
        {phNames, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteNames(); }},
        // Records of BIFF8 alone.
        {ridDSF, WriteNothing},
        {ridTABID, WriteNothing},
        {ridPROT4REV, WriteNothing},
        {ridPROT4REVPASS, WriteNothing},
        {ridREFRESHALL, WriteNothing},
        {ridRECALCID, WriteNothing},
        {ridUSESELFS, WriteNothing},
        {ridSTYLEEXT, WriteNothing},
        {ridINTERFACEHDR, WriteNothing},
        {ridMMS, WriteNothing},
        {ridINTERFACEEND, WriteNothing},
        {phDrawingGroup, WriteNothing},
        {phSST, WriteNothing},
    };
    return Find(std::begin(handlers), std::end(handlers), id);
}

TXLSWriteII::THandler TXLSWriteII::Biff5SheetHandler(uint16_t id) {
    static const THandlerEntry handlers[] = {
        {ridBOF,
         [](TXLSWriteII& w, const TBiffRecord&) {
             w.FStream.WriteRecord(ridBOF, Biff5Bof(bofWorksheet));
             w.WriteIndex(*w.FWorksheet);
         }},
        {ridDIMENSIONS, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteDimensions(); }},
        {ridWINDOW2, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteWindow2_5(r); }},
        {phHeaderFooter, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteHeaderFooter5(); }},
        {phPageBreaks, [](TXLSWriteII& w, const TBiffRecord&) { w.WritePageBreaks5(); }},
        {phSheetObjects, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteSheetObjects5(); }},
        // The sheet's references as read: written anew from the sheets in their places.
        {ridEXTERNCOUNT, WriteNothing},
        {ridEXTERNSHEET, WriteNothing},
        // COUNTRY belongs to the workbook globals, which have theirs (Gnumeric puts one in each sheet).
        {ridCOUNTRY, WriteNothing},
        // The sheet's copy of the references, as Excel 5.0/95 workbooks have it, before DEFCOLWIDTH.
        {ridDEFCOLWIDTH,
         [](TXLSWriteII& w, const TBiffRecord& r) {
             if (w.FExternSheetsDue)
                 w.WriteExternSheets5();
             w.WriteDefColWidth(r);
         }},
        {phCells,
         [](TXLSWriteII& w, const TBiffRecord&) {
             w.FSheetName = w.FWorksheet->Name;
             w.WriteCells(*w.FWorksheet);
             w.FSheet->ExtraRecords().WriteAll(w.FStream);
         }},
    };
    return Find(std::begin(handlers), std::end(handlers), id);
}

// BOF and the interface records; a password has no RC4 form in Excel 5.0/95.
void TXLSWriteII::WriteGlobalsBof5() {
    FStream.WriteRecord(ridBOF, Biff5Bof(bofWorkbookGlobals));
    FStream.WriteRecord(ridINTERFACEHDR, QByteArray());
    FStream.WriteRecord(ridMMS, QByteArray(2, '\0'));
    FStream.WriteRecord(ridINTERFACEEND, QByteArray());
}

// The user name as a byte string, the body filled with spaces to its 112 bytes.
void TXLSWriteII::WriteAccess5(const TBiffRecord& r) {
    QByteArray b;
    const QString name = FManager.Workbook().UserName;
    FText->PutString8(b, FText->Holds(name) ? name.left(31) : QString(), QStringLiteral("The user name"), 31);
    b.append(QByteArray(112 - b.size(), ' '));
    FStream.WriteRecord(r.Id, b);
}

void TXLSWriteII::WriteFormatting5() {
    ForEachFont([this](const TXc12Font* f) {
        QByteArray b = FontBody(f).left(14);
        FText->PutString8(b, f->GetName().isEmpty() ? QStringLiteral("Arial") : f->GetName(),
                          QStringLiteral("The name of font \"%1\"").arg(f->GetName()));
        FStream.WriteRecord(ridFONT, b);
    });
    ForEachNumberFormat([this](int id, const QString& code) {
        QByteArray b;
        Put16(b, uint16_t(id));
        FText->PutString8(b, code, QStringLiteral("Number format \"%1\"").arg(code));
        FStream.WriteRecord(ridFORMAT, b);
    });
    THelperWriteXF xfWriter(FManager, FStream);
    xfWriter.Biff5 = true;
    WriteCellFormats(xfWriter);
    // Excel 5.0/95 workbooks always carry their palette.
    QByteArray b;
    Put16(b, 56);
    TXc12IndexColorObjs& colours = FManager.StyleSheet().IndexedColors();
    for (int i = 8; i < 64; ++i)
        Put32(b, (i < colours.Count() ? colours.GetItems(i)->GetRGB() : Xc12IndexedPalette[i]) & 0xFFFFFF);
    FStream.WriteRecord(ridPALETTE, b);
}

// A sheet reference of the model's tokens in the written file: through the
// EXTERNSHEET record of its first sheet, by the sheets' places (record n + 1
// names the sheet at place n).
TBiff5SheetRef TXLSWriteII::Biff5Sheet(int held) const {
    const int sheets = FManager.Worksheets().Count();
    auto ref = [this](int first, int last) {
        auto tab = [this](int s) { return uint16_t(s >= 0xFFFE ? s : FileTab(s)); };
        return TBiff5SheetRef{int16_t(-(first >= 0xFFFE ? 1 : FileTab(first) + 1)), tab(first), tab(last)};
    };
    if (held < TXLSFormulaHandler::KeptRefBase) {
        if (held >= sheets)
            throw Exception(QStringLiteral("its sheet is gone"));
        return ref(held, held);
    }
    const size_t k = size_t(held - TXLSFormulaHandler::KeptRefBase);
    const std::vector<TXLSExternSheet>& kept = FRoot.Formulas().Sheets;
    if (k >= kept.size() || kept[k].Book >= 0)
        throw Exception(QStringLiteral("references to other workbooks have no Excel 5.0/95 form here"));
    return ref(kept[k].First, kept[k].Last);
}

TBiff5FormulaContext TXLSWriteII::Biff5Context() {
    TBiff5FormulaContext cx;
    cx.ToBiff5Sheet = [this](int held) { return Biff5Sheet(held); };
    cx.Name = [this](int index) { return FileName(index); };
    cx.Text = FText.get();
    return cx;
}

// EXTERNCOUNT and one EXTERNSHEET per sheet in its place: its name, which 3-D
// references and local names go through.
void TXLSWriteII::WriteExternSheets5() {
    FStream.WriteRecord(ridEXTERNCOUNT, Word16(uint16_t(FBoundsheets.Count())));
    for (int k = 0; k < FBoundsheets.Count(); ++k) {
        const TBoundsheetData* e = &FBoundsheets.GetItems(k);
        QByteArray bytes("\x03", 1);
        bytes += FText->Bytes(e->Name, QStringLiteral("The name of sheet \"%1\"").arg(e->Name), 254);
        QByteArray b;
        Put8(b, uint8_t(bytes.size()));
        b.append(bytes);
        FStream.WriteRecord(ridEXTERNSHEET, b);
    }
}

// NAME of Excel 5.0/95: 8-bit texts, a local name's sheet and EXTERNSHEET record, BIFF5 tokens.
QByteArray TXLSWriteII::NameBody5(const TNameOut& o) {
    const TXc12DefinedName& n = *o.Name;
    const QString what = QStringLiteral("Defined name \"%1\"").arg(n.GetName());
    QByteArray tokens, extra;
    try {
        FormulaToBiff5(o.Tokens, o.Extra, Biff5Context(), tokens, extra);
    } catch (const Exception& e) {
        Warn(QStringLiteral("%1 is written as #REF!: %2").arg(what, e.Message()));
        tokens = RefErrorTokens();
        extra.clear();
    }
    const QByteArray texts[4] = {FText->Bytes(n.CustomMenu, what), FText->Bytes(n.Description, what),
                                 FText->Bytes(n.Help, what), FText->Bytes(n.StatusBar, what)};
    const QByteArray name = o.Code >= 0 ? QByteArray(1, char(o.Code)) : FText->Bytes(n.GetName(), what);
    QByteArray b;
    Put16(b, uint16_t((n.Hidden ? 1 : 0) | (n.Function ? 2 : 0) | (n.VbProcedure ? 4 : 0) | (n.Xlm ? 8 : 0) |
                      (o.Code >= 0 ? 0x20 : 0) | ((n.FunctionGroupId & 0x3F) << 6)));
    Put8(b, uint8_t(n.ShortcutKey.isEmpty() ? 0 : n.ShortcutKey.at(0).unicode() & 0xFF));
    Put8(b, uint8_t(name.size()));
    Put16(b, uint16_t(tokens.size()));
    for (int k = 0; k < 2; ++k)  // the EXTERNSHEET record and the place of a local name's sheet
        Put16(b, uint16_t(n.LocalSheetId < 0 ? 0 : FileTab(n.LocalSheetId) + 1));
    for (const QByteArray& t : texts)
        Put8(b, uint8_t(t.size()));
    b += name + tokens + extra;
    for (const QByteArray& t : texts)
        b += t;
    return b;
}

// WINDOW2 of Excel 5.0/95: options, first row and column, and the grid colour (automatic).
void TXLSWriteII::WriteWindow2_5(const TBiffRecord& r) {
    TBiffRecord r5;
    r5.Id = r.Id;
    r5.Body = r.Body.size() == 10 ? r.Body : r.Body.left(6) + QByteArray(4, '\0');
    WriteWindow2(r5);
}

void TXLSWriteII::WriteHeaderFooter5() {
    const TXc12HeaderFooter& hf = FWorksheet->HeaderFooter();
    for (auto [id, text] : {std::pair<uint16_t, QString>{ridHEADER, hf.OddHeader}, {ridFOOTER, hf.OddFooter}}) {
        QByteArray b;
        if (!text.isEmpty())
            FText->PutString8(b, text, QStringLiteral("The header or footer of sheet \"%1\"").arg(FWorksheet->Name));
        FStream.WriteRecord(id, b);
    }
}

// Page breaks of Excel 5.0/95: the rows or columns alone.
void TXLSWriteII::WritePageBreaks5() {
    TXc12DataWorksheet& ws = *FWorksheet;
    for (const auto& [id, breaks] :
         {std::pair<uint16_t, std::vector<TXc12Break>*>{ridHORIZONTALPAGEBREAKS, &ws.RowBreaks()},
          {ridVERTICALPAGEBREAKS, &ws.ColBreaks()}}) {
        const int limit = id == ridHORIZONTALPAGEBREAKS ? Biff5MaxRow : BiffMaxCol;
        QByteArray b;
        int n = 0;
        for (const TXc12Break& br : *breaks)
            if (br.Id > 0 && br.Id <= limit && n < 1026) {
                Put16(b, uint16_t(br.Id));
                ++n;
            }
        if (n)
            FStream.WriteRecord(id, Word16(uint16_t(n)) + b);
    }
}

// The view; what Excel 5.0/95 has no records for is named in a warning.
void TXLSWriteII::WriteSheetObjects5() {
    TXc12DataWorksheet& ws = *FWorksheet;
    const TXc12SheetView* view = ws.SheetViews().Count() == 0 ? nullptr : ws.SheetViews().GetItems(0);
    WriteSelections(*FSheet, view);
    QStringList left;
    if (ws.MergedCells().Count() > 0)
        left << QStringLiteral("merged cells");
    if (FSheet->ConditionalFormats().Count() > 0)
        left << QStringLiteral("conditional formats");
    if (ws.Hyperlinks().Count() > 0)
        left << QStringLiteral("hyperlinks");
    if (FSheet->Validations().Count() > 0)
        left << QStringLiteral("data validations");
    if (FSheet->DrawingObjects().Count() > 0)
        left << QStringLiteral("pictures, notes and charts");
    if (ws.AutoFilter().Present)
        left << QStringLiteral("its filter");
    if (!left.isEmpty())
        Warn(QStringLiteral("The %1 of sheet \"%2\" are not written: an Excel 5.0/95 workbook does not hold them; save "
                            "it as .xls of Excel 97-2003 or as .xlsx to keep them")
                 .arg(left.join(QStringLiteral(", ")), ws.Name));
}

// LABEL: the text in 8 bits (Excel 5.0/95 itself shows 255 characters of a cell).
void TXLSWriteII::PutLabel5(TBiffCellRecordsOf<QByteArray>& out, QByteArray& records, int row, int col, int xf,
                            const QString& text) {
    const QByteArray bytes = FText->Bytes(
        text, QStringLiteral("The text of cell %1 of sheet \"%2\"").arg(ColRowToRefStr(col, row), FSheetName), 0xFFFF);
    out.Flush();
    QByteArray head;
    PutWords(head, row, col, xf, bytes.size());
    PutContinued5(records, ridLABEL, head, bytes);
}

// STRING of Excel 5.0/95: a formula's text result in 8 bits.
void TXLSWriteII::PutString5(QByteArray& records, int row, int col, const QString& text) {
    const QByteArray bytes = FText->Bytes(text,
                                          QStringLiteral("The result of the formula in cell %1 of sheet \"%2\"")
                                              .arg(ColRowToRefStr(col, row), FSheetName),
                                          0xFFFF);
    PutContinued5(records, ridSTRING, Word16(uint16_t(bytes.size())), bytes);
}

void TXLSWriteII::CheckRow5(int row) const {
    if (row > Biff5MaxRow)
        throw Exception(QStringLiteral("Row %1 of sheet \"%2\" lies beyond the 16,384 rows of an Excel 5.0/95 sheet; "
                                       "save the workbook as .xls of Excel 97-2003 or as .xlsx")
                            .arg(row + 1)
                            .arg(FSheetName));
}
