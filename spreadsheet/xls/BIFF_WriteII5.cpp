#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/model/Xc12SheetNames.h"

#include <algorithm>
#include <cstring>

#include <cmath>

namespace {
constexpr int MaxCol = 255;
constexpr int MaxRow = 65535;
constexpr int FirstCellXF = 15;
constexpr int RowsPerBlock = 32;
constexpr int RowRecordSize = 20;
constexpr int MaxCellText = 32767;

// Appends 16-bit values in one step (the cell records' hot path).
template <typename... T>
void PutWords(QByteArray& b, T... values) {
    const qsizetype at = b.size();
    b.resize(at + qsizetype(2 * sizeof...(values)));
    char* p = b.data() + at;
    ((p[0] = char(uint16_t(values) & 0xFF), p[1] = char(uint16_t(values) >> 8), p += 2), ...);
}

uint8_t ColourIndex(const TXc12Color& c, uint8_t automatic) {
    return c.Kind == 1 && c.Index < 128 ? c.Index : automatic;
}
}  // namespace

TXLSWriteII::TXLSWriteII(TBIFF5& root) : FRoot(root), FManager(root.Manager()) {}

int TXLSWriteII::FileXF(int modelXF) const {
    if (modelXF < 0 || modelXF >= int(FXFMap.size()))
        return FirstCellXF;
    return FXFMap[size_t(modelXF)];
}

void TXLSWriteII::CollectStrings() {
    FModelToFileSST.assign(size_t(FManager.SST().Count()), -1);
    // Texts of the shared strings are distinct already; the index by text is
    // needed (and built) only once a formula's text result comes along.
    auto add = [&](const QString& text, bool formula) { return FSST.Add(text, formula); };
    const int sheets = FManager.Worksheets().Count();
    FPulledSheets.clear();
    FPulledSheets.resize(size_t(sheets));
    FDirectSheets.assign(size_t(sheets), false);
    // Cells made ahead: their strings come first, at the indexes their records name.
    if (FMadeCells) {
        FSST.Seed(std::move(FMadeCells->Strings));
        for (size_t s = 0; s < FMadeCells->Sheets.size() && s < size_t(sheets); ++s)
            if (FMadeCells->Sheets[s]) {
                FPulledSheets[s] = std::move(*FMadeCells->Sheets[s]);
                FDirectSheets[s] = true;
            }
        FMadeCells.reset();
    }
    for (int s = 0; s < sheets; ++s) {
        if (FDirectSheets[size_t(s)])
            continue;
        if (FManager.IsDirectWriteSheet(s)) {
            FDirectSheets[size_t(s)] = true;
            PullDirectRows(*FManager.Worksheets().GetItems(s), FPulledSheets[size_t(s)]);
            continue;
        }
        TXLSCellMMU& cells = FManager.Worksheets().GetItems(s)->Cells();
        cells.SetIterateRows(-1);
        while (cells.NextRow()) {
            if (cells.CurrentRow() > MaxRow)
                break;
            StepProgress();
            cells.ResetColumnCursor();
            while (cells.NextInRow()) {
                if (cells.CurrentCol() > MaxCol)
                    continue;
                const TXLSCellItem item = cells.CurrentCell();
                const TXLSCellType t = TXLSCellMMU::GetCellType(item);
                if (t >= xctFloatFormula)
                    FAnyFormula = true;
                if (t == xctString) {
                    const int pos = TXLSCellMMU::GetSSTIndex(item);
                    if (pos >= int(FModelToFileSST.size()))
                        FModelToFileSST.resize(size_t(pos) + 1, -1);
                    if (FModelToFileSST[size_t(pos)] < 0)
                        FModelToFileSST[size_t(pos)] = add(cells.GetSSTText(item), false);
                    else
                        FSST.Use();
                } else if (t == xctStringFormula) {
                    const QString text = TXLSCellMMU::GetFormulaString(item);
                    if (!text.isEmpty())
                        add(text, true);
                }
            }
        }
    }
}

QByteArray TXLSWriteII::Write() {
    FRoot.SyncSheets();
    if (FManager.Worksheets().Count() == 0)
        throw Exception(QStringLiteral("A workbook needs at least one worksheet"));
    if (FRoot.Password.size() > TXLSCrypt::MaxPasswordLength)
        throw Exception(QStringLiteral("The password is longer than %1 characters").arg(TXLSCrypt::MaxPasswordLength));
    FProgressTotal = FManager.SST().Count();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        FProgressTotal += 2 * std::clamp(FManager.Worksheets().GetItems(i)->Cells().LastRow() + 1, 0, MaxRow + 1);
    FProgressDone = 0;
    FMadeCells = FRoot.TakeDirectCells();
    if (FMadeCells) {
        // Rows made while converting: their strings and one step a row as written.
        FProgressTotal += FMadeCells->Strings.Count();
        for (const auto& sheet : FMadeCells->Sheets)
            if (sheet)
                FProgressTotal += int(std::min<size_t>(sheet->Rows.size(), size_t(MaxRow) + 1));
    }
    FManager.BeginProgress(xptWriteFile, FProgressTotal);
    FStream.CreateWrite(6, true);
    // Cell formats: 15 style formats first, then the model's in order.
    const int xfCount = FManager.StyleSheet().XFs().Count();
    FXFMap.resize(size_t(xfCount));
    for (int i = 0; i < xfCount; ++i)
        FXFMap[size_t(i)] = FirstCellXF + i;
    CollectStrings();
    // Rows made ahead are most of the stream: room for them, the shared
    // strings and the container image made around the stream, which then
    // grows in place.
    qsizetype made = 0;
    for (const TBiffSheetCells& sheet : FPulledSheets)
        made += sheet.Records.size() + qsizetype(sheet.Rows.size()) * (RowRecordSize + 2) +
                qsizetype(sheet.Rows.size()) / RowsPerBlock * 8 + 8;
    if (made > 0) {
        made += FSST.Size() + 64 * 1024;
        FStream.Reserve(made + made / 64 + 16 * 512);
    }
    // The sheet list. The characters the format forbids in sheet names are
    // replaced, as in .xlsx. Chart sheets, macro sheets and modules follow the
    // worksheets, so that the sheet references of formulas keep their worksheets.
    FBoundsheets.Clear();
    QStringList names;
    for (int s = 0; s < FManager.Worksheets().Count(); ++s)
        names << FManager.Worksheets().GetItems(s)->Name;
    names = Xc12SafeSheetNames(names);
    for (int s = 0; s < names.size(); ++s) {
        int hidden = FRoot.GetSheet(s).Hidden;
        if (hidden == hsVisible && s < FManager.Workbook().Sheets.Count())
            hidden = FManager.Workbook().Sheets.GetItems(s)->State;  // a workbook read from .xlsx
        FBoundsheets.AddSheet(s, names[s], uint8_t(hidden), 0);
    }
    const TSheetCharts& charts = FRoot.SheetCharts();
    for (int s = 0; s < charts.Count(); ++s)
        FBoundsheets.AddChart(s, charts.GetItems(s).Name, charts.GetItems(s).State, charts.GetItems(s).Type);
    WriteGlobals();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i) {
        FBoundsheets.GetSheets(i)->PatchOffset(FStream);
        WriteSheet(i);
    }
    for (int i = 0; i < charts.Count(); ++i) {
        FBoundsheets.GetCharts(i)->PatchOffset(FStream);
        WriteKept(charts.GetItems(i).Records);
    }
    FBoundsheets.Clear();
    if (!FRoot.Password.isEmpty()) {
        TXLSCrypt crypt;
        QByteArray filePass;
        Put16(filePass, 1);
        Put16(filePass, 1);
        Put16(filePass, 1);
        crypt.MakeFilePass(filePass, FRoot.Password);
        // FILEPASS follows the globals BOF (4 + its body).
        const qint64 at = 4 + 16 + 4;
        FStream.Patch(at, filePass.constData(), TXLSCrypt::FilePassSize);
        FStream.EncryptStream(crypt);
    }
    FStream.ExtraObjects().Assign(FRoot.ExtraObjects());
    if (FRoot.VBA() && FRoot.PreserveMacros)
        FRoot.VBA()->Give(FStream.ExtraObjects());
    QByteArray bytes = FStream.TakeContainerBytes();
    FManager.EndProgress();
    return bytes;
}

// One more row or string done; the manager hears of it every 1024.
void TXLSWriteII::StepProgress() {
    if ((++FProgressDone & 1023) == 0)
        FManager.Progress(std::min(FProgressDone, FProgressTotal));
}

void TXLSWriteII::WriteGlobals() {
    TRecordStorageGlobals& g = FRoot.Globals();
    if (g.Count() == 0 || FRoot.VersionRead() == 0)
        g.CopyDefaults();
    const int sheets = FManager.Worksheets().Count();
    for (int i = 0; i < g.Count(); ++i) {
        const TBiffRecord* r = g.GetItems(i);
        switch (r->Id) {
        case 0x0809: {
            FStream.WriteRecord(0x0809, DefaultBofBody(0x0005));
            if (!FRoot.Password.isEmpty())
                FStream.WriteRecord(0x002F, QByteArray(TXLSCrypt::FilePassSize, '\0'));
            QByteArray cp;
            Put16(cp, 1200);
            FStream.WriteRecord(0x00E1, cp);
            FStream.WriteRecord(0x00C1, QByteArray(2, '\0'));
            FStream.WriteRecord(0x00E2, QByteArray());
            break;
        }
        case 0x005C:
            FStream.WriteRecord(r->Id, TRecordStorageGlobals::WriteAccessBody(FManager.Workbook().UserName));
            break;
        case 0x0042: {
            QByteArray b;
            Put16(b, 1200);
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case 0x013D: {
            QByteArray b;
            for (int s = 0; s < sheets + FRoot.SheetCharts().Count(); ++s)
                Put16(b, uint16_t(s + 1));
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case 0x0022: {
            QByteArray b;
            Put16(b, FManager.Workbook().WorkbookPr.Date1904 ? 1 : 0);
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case 0x003D: {
            QByteArray b = r->Body;
            if (b.size() >= 18) {
                b[10] = b[11] = b[12] = b[13] = 0;  // first visible and active sheet
                b[14] = 1;
                b[15] = 0;
            }
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case phFormatting: WriteFormatting(); break;
        case phBoundsheets: FBoundsheets.Write(FStream); break;
        case 0x00D3:  // OBPROJ: the workbook has a macro project
            if (FRoot.PreserveMacros && FRoot.VBA() && !FRoot.VBA()->Empty())
                FStream.WriteRecord(r->Id, r->Body);
            break;
        case phDrawingGroup: FRoot.DrawingGroup().WriteAll(FStream); break;
        case phNames: WriteNames(); break;
        case phSST: FSST.Write([this] { StepProgress(); }); break;
        default:
            if (!r->IsPlaceholder())
                FStream.WriteRecord(r->Id, r->Body);
            break;
        }
    }
}

void TXLSWriteII::WriteFormatting() {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    auto font = [&](const TXc12Font* f) {
        QByteArray b;
        Put16(b, uint16_t(std::lround(std::clamp(f->GetSize(), 1.0, 409.0) * 20)));
        Put16(b, uint16_t(((f->GetStyle() & 2) ? 2 : 0) | ((f->GetStyle() & 8) ? 8 : 0)));
        Put16(b, ColourIndex(f->GetColor(), 0x7F) == 0x7F ? 0x7FFF : ColourIndex(f->GetColor(), 0x7F));
        Put16(b, (f->GetStyle() & 1) ? 700 : 400);
        Put16(b, f->GetSubSuperscript() == xssSuperscript ? 1 : f->GetSubSuperscript() == xssSubscript ? 2 : 0);
        static const uint8_t underline[] = {0, 1, 2, 0x21, 0x22};
        Put8(b, underline[std::min<int>(f->GetUnderline(), 4)]);
        Put8(b, uint8_t(f->GetFamily()));
        Put8(b, uint8_t(f->GetCharset()));
        Put8(b, 0);
        PutString8(b, f->GetName().isEmpty() ? QStringLiteral("Arial") : f->GetName().left(255));
        FStream.WriteRecord(0x0031, b);
    };
    TXc12Fonts& fonts = ss.Fonts();
    if (fonts.Count() == 1) {
        for (int i = 0; i < 4; ++i)
            font(fonts.GetItems(0));
    } else {
        for (int i = 1; i < fonts.Count(); ++i)
            font(fonts.GetItems(i));
        for (int i = fonts.Count() - 1; i < 4; ++i)
            font(fonts.GetItems(1));  // at least four before the gap
    }
    TXc12NumberFormats& fmts = ss.NumFmts();
    for (int i = 1; i < fmts.Count(); ++i) {
        const TXc12NumberFormat* f = fmts.GetItems(i);
        if (!f || f->GetFormatCode().isEmpty())
            continue;
        if (i <= 49 && !f->Redefined() && f->GetFormatCode() == Xc12BuiltInNumberFormat(i))
            continue;
        QByteArray b;
        Put16(b, uint16_t(i));
        PutString16(b, f->GetFormatCode().left(255));
        FStream.WriteRecord(0x041E, b);
    }
    THelperWriteXF xfWriter(FManager, FStream);
    xfWriter.WriteStyleXFs();
    xfWriter.WriteXFs();
    TXc12XFs& xfs = ss.XFs();
    // The file's styles other than Normal: each gets a style format made from
    // the cell format its STYLE named (that format is written as a cell format).
    const TStyles& styles = FRoot.Styles();
    std::vector<std::pair<int, int>> styleXF;  // kept style -> written style format, -1 for none
    int nextXF = FirstCellXF + xfs.Count();
    for (int i = 0; i < styles.Count(); ++i) {
        const QByteArray& body = styles.GetItems(i).Body;
        if (body.size() < 4)
            continue;
        const uint16_t word = uint16_t(uint8_t(body[0]) | (uint8_t(body[1]) << 8));
        if ((word & 0x8000) && uint8_t(body[2]) == 0)
            continue;  // Normal: written below
        const int model = (word & 0x0FFF) + 1;
        if (model >= xfs.Count() || !xfs.GetItems(model) || nextXF >= 4000)
            continue;
        xfWriter.Write(xfs.GetItems(model), true);
        styleXF.emplace_back(i, nextXF++);
    }
    QByteArray style;
    Put16(style, 0x8000);
    Put8(style, 0);
    Put8(style, 0xFF);
    FStream.WriteRecord(0x0293, style);
    for (const auto& [kept, written] : styleXF) {
        QByteArray b = styles.GetItems(kept).Body;
        const uint16_t word = uint16_t((uint16_t(uint8_t(b[1]) << 8) & 0x8000) | written);
        b[0] = char(word & 0xFF);
        b[1] = char(word >> 8);
        FStream.WriteRecord(0x0293, b);
        if (!styles.GetItems(kept).Ext.isEmpty())
            FStream.WriteRecord(0x0892, styles.GetItems(kept).Ext);
    }
    // The colours of the palette, when they were read or set.
    TXc12IndexColorObjs& colours = ss.IndexedColors();
    if (colours.Count() > 8) {
        QByteArray b;
        const int n = std::min(colours.Count() - 8, 56);
        Put16(b, uint16_t(n));
        for (int i = 0; i < n; ++i)
            Put32(b, colours.GetItems(8 + i)->GetRGB() & 0xFFFFFF);
        FStream.WriteRecord(0x0092, b);
    }
}

void TXLSWriteII::WriteColumns(TXc12DataWorksheet& ws) {
    TXc12Columns& cols = ws.Columns();
    for (int i = 0; i < cols.Count(); ++i) {
        const TXc12Column* c = cols.GetItems(i);
        if (c->Min > MaxCol)
            continue;
        QByteArray b;
        Put16(b, uint16_t(c->Min));
        Put16(b, uint16_t(std::min(c->Max, MaxCol)));
        Put16(b, uint16_t(std::clamp(std::lround(c->Width * 256), 0L, 65535L)));
        Put16(b, uint16_t(FileXF(c->Style ? c->Style->Index : 0)));
        Put16(b, uint16_t((c->Flags & 1) | ((c->OutlineLevel & 7) << 8) | ((c->Flags & 16) ? 0x1000 : 0)));
        Put16(b, 0);
        FStream.WriteRecord(0x007D, b);
    }
}

void TXLSWriteII::WriteCells(TXc12DataWorksheet& ws) {
    TXLSCellMMU& cells = ws.Cells();
    FSheetName = ws.Name;
    QByteArray rows, cellRecords;
    int rowsInBlock = 0;
    std::vector<int> firstCell;  // per row of the block: its first cell record in cellRecords, -1 for none
    auto flushBlock = [&]() {
        if (!rowsInBlock)
            return;
        const qint64 start = FStream.WritePos();
        FStream.WriteRaw(rows);
        FStream.WriteRaw(cellRecords);
        // DBCELL: back to the first ROW, then each row's first cell from the
        // previous one's (the first from the second ROW record).
        const qint64 at = FStream.WritePos();
        QByteArray b;
        Put32(b, uint32_t(at - start));
        qint64 previous = start + RowRecordSize;
        for (int off : firstCell) {
            if (off < 0) {
                Put16(b, 0);
                continue;
            }
            const qint64 pos = start + rows.size() + off;
            Put16(b, uint16_t(pos - previous));
            previous = pos;
        }
        FStream.WriteRecord(0x00D7, b);
        FDbCells.push_back(uint32_t(at));
        rows.resize(0);
        cellRecords.resize(0);
        firstCell.clear();
        rowsInBlock = 0;
    };
    rows.reserve(RowsPerBlock * RowRecordSize);
    cellRecords.reserve(64 * 1024);
    TBiffCellRecordsOf<QByteArray> out(cellRecords);
    auto record = [&](uint16_t id, int length, int row, int col, int xf) { out.Record(id, length, row, col, xf); };
    auto blank = [&](int row, int col, int xf) { out.Blank(row, col, xf); };
    auto number = [&](int row, int col, int xf, double v) { out.Number(row, col, xf, v); };
    auto boolerr = [&](int row, int col, int xf, uint8_t v, uint8_t isError) { out.BoolErr(row, col, xf, v, isError); };
    auto flushRun = [&] { out.Flush(); };
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        const int row = cells.CurrentRow();
        if (row > MaxRow)
            break;
        StepProgress();
        const uint8_t* rowRecord = cells.CurrentRowRecord();
        const int cellsBefore = int(cellRecords.size());
        int first = -1, last = -1;
        cells.ResetColumnCursor();
        while (cells.NextInRow()) {
            const int col = cells.CurrentCol();
            if (col > MaxCol)
                continue;
            if (first < 0)
                first = col;
            last = col;
            const TXLSCellItem item = cells.CurrentCell();
            const int xf = FileXF(TXLSCellMMU::GetXFIndex(item));
            const TXLSCellType type = TXLSCellMMU::GetCellType(item);
            if (type >= xctFloatFormula) {
                flushRun();
                if (WriteFormula(cells, item, row, col, xf, cellRecords))
                    continue;
            }
            switch (type) {
            case xctBlank: blank(row, col, xf); break;
            case xctFloat: number(row, col, xf, TXLSCellMMU::GetFloat(item)); break;
            case xctFloatFormula: number(row, col, xf, TXLSCellMMU::GetFormulaFloat(item)); break;
            case xctBoolean: boolerr(row, col, xf, TXLSCellMMU::GetBoolean(item) ? 1 : 0, 0); break;
            case xctBooleanFormula: boolerr(row, col, xf, TXLSCellMMU::GetFormulaBoolean(item) ? 1 : 0, 0); break;
            case xctError:
                boolerr(row, col, xf, CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetError(item))), 1);
                break;
            case xctErrorFormula:
                boolerr(row, col, xf, CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetFormulaError(item))), 1);
                break;
            case xctString: {
                record(0x00FD, 10, row, col, xf);
                const uint32_t index = uint32_t(FModelToFileSST.at(size_t(TXLSCellMMU::GetSSTIndex(item))));
                PutWords(cellRecords, index & 0xFFFF, index >> 16);
                break;
            }
            case xctStringFormula: {
                const QString text = TXLSCellMMU::GetFormulaString(item);
                if (text.isEmpty()) {
                    blank(row, col, xf);
                    break;
                }
                record(0x00FD, 10, row, col, xf);
                Put32(cellRecords, uint32_t(FSST.IndexOf(text)));
                break;
            }
            default: break;
            }
        }
        flushRun();
        firstCell.push_back(cellRecords.size() > cellsBefore ? cellsBefore : -1);
        QByteArray& r = rows;
        PutWords(r, 0x0208, 16, row, first < 0 ? 0 : first, last < 0 ? 0 : last + 1);
        uint32_t flags = 0x100;
        uint16_t height = 255;
        if (rowRecord) {
            const TXLSRowRecord rr = ReadRowRecord(rowRecord);
            if (rr.Height != 0xFFFF && (rr.Flags & 2)) {
                height = rr.Height & 0x7FFF;
                flags |= 0x40;
            }
            if (rr.Flags & 1)
                flags |= 0x20;
            if (rr.Flags & 4)
                flags |= 0x10;
            flags |= rr.OutlineLevel & 7;
            if (rr.Style) {
                flags |= 0x80;
                flags |= uint32_t(FileXF(rr.Style) & 0xFFF) << 16;
            } else {
                flags |= uint32_t(FirstCellXF) << 16;
            }
        } else {
            flags |= uint32_t(FirstCellXF) << 16;
        }
        Put16(r, height);
        Put16(r, 0);
        Put16(r, 0);
        Put32(r, flags);
        if (++rowsInBlock == RowsPerBlock)
            flushBlock();
    }
    flushBlock();
}

namespace {

// UTF-16 with a closing NUL.
void AppendUtf16(QByteArray& b, const QString& s) {
    for (QChar ch : s)
        Put16(b, ch.unicode());
    Put16(b, 0);
}

// A hyperlink string: its length in characters with the closing NUL, then the characters.
void PutHyperlinkString(QByteArray& b, const QString& s) {
    Put32(b, uint32_t(s.size() + 1));
    AppendUtf16(b, s);
}

}  // namespace

// HLINK: the area, the standard link class id and a hyperlink object with
// the display text, the moniker of a URL or file, a network path, and the
// place in the workbook, each when given.
static QByteArray HlinkBody(const TXc12Hyperlink& h, const QString& sheet) {
    static const char linkClsid[] = "\xD0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
    static const char urlClsid[] = "\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
    static const char fileClsid[] = "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
    const bool inBook = h.Type == 4 || (h.Address.isEmpty() && !h.Location.isEmpty());
    const QString location = inBook ? (h.Address.isEmpty() ? h.Location : h.Address) : h.Location;
    uint8_t kind = inBook ? 4 : h.Type;
    if (kind == 0 && !h.Address.isEmpty())
        kind = h.Address.startsWith(QLatin1String("\\\\")) ? 3 : h.Address.contains(QLatin1String("://")) ? 1 : 2;
    if (kind < 1 || kind > 4)
        throw Exception(QStringLiteral("The hyperlink at %1 of sheet \"%2\" has no address")
                            .arg(CellAreaToRefStr(h.GetRec()), sheet));
    if (h.Row2() > MaxRow || h.Col2() > MaxCol)
        throw Exception(QStringLiteral("The hyperlink at %1 of sheet \"%2\" lies outside an .xls sheet")
                            .arg(CellAreaToRefStr(h.GetRec()), sheet));
    QByteArray b;
    PutWords(b, h.Row1(), h.Row2(), h.Col1(), h.Col2());
    b.append(linkClsid, 16);
    Put32(b, 2);
    uint32_t flags = kind == 1 ? 0x03 : kind == 2 ? 0x01 : kind == 3 ? 0x103 : 0;
    if (!location.isEmpty())
        flags |= 0x08;
    if (!h.Display.isEmpty())
        flags |= 0x14;
    Put32(b, flags);
    if (!h.Display.isEmpty())
        PutHyperlinkString(b, h.Display);
    if (kind == 1) {
        b.append(urlClsid, 16);
        Put32(b, uint32_t(2 * (h.Address.size() + 1)));
        AppendUtf16(b, h.Address);
    } else if (kind == 2) {
        // The leading "..\" (or "../") become the up-level count; the path
        // goes in 8 bits and again in UTF-16.
        QString path = h.Address;
        uint16_t up = 0;
        while (path.startsWith(QLatin1String("..\\")) || path.startsWith(QLatin1String("../"))) {
            path.remove(0, 3);
            ++up;
        }
        b.append(fileClsid, 16);
        Put16(b, up);
        QByteArray ansi;
        for (QChar ch : path)
            ansi.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '_');
        Put32(b, uint32_t(ansi.size() + 1));
        b.append(ansi);
        b.append('\0');
        b.append("\xFF\xFF\xAD\xDE", 4);
        b.append(QByteArray(20, '\0'));
        if (path.isEmpty()) {
            Put32(b, 0);
        } else {
            Put32(b, uint32_t(2 * path.size() + 6));
            Put32(b, uint32_t(2 * path.size()));
            Put16(b, 3);
            for (QChar ch : path)
                Put16(b, ch.unicode());
        }
    } else if (kind == 3) {
        PutHyperlinkString(b, h.Address);
    }
    if (!location.isEmpty())
        PutHyperlinkString(b, location);
    return b;
}

namespace {

// A DOPER of an AUTOFILTER record: the comparison (1 <, 2 =, 3 <=, 4 >, 5 <>,
// 6 >=) and its value as text (appended to texts; numbers too, as LibreOffice
// writes them and as it reads them back), or a test for blanks.
QByteArray FilterDoper(uint8_t sign, const QString& value, QByteArray& texts) {
    QByteArray d;
    if (value.isEmpty()) {
        Put8(d, sign == 5 ? 0x0E : 0x0C);
        Put8(d, 0);
        d.append(QByteArray(8, '\0'));
        return d;
    }
    const QString text = value.left(255);
    Put8(d, 0x06);
    Put8(d, sign);
    Put32(d, 0);
    Put8(d, uint8_t(text.size()));
    Put8(d, 0);
    Put16(d, 0);
    bool wide = false;
    for (QChar ch : text)
        wide = wide || ch.unicode() > 0xFF;
    Put8(texts, wide ? 1 : 0);
    for (QChar ch : text)
        if (wide)
            Put16(texts, ch.unicode());
        else
            Put8(texts, uint8_t(ch.unicode()));
    return d;
}

}  // namespace

void TXLSWriteII::WriteAutoFilter(TXc12DataWorksheet& ws) {
    const TXc12AutoFilter& af = ws.AutoFilter();
    const TXLSCellArea& a = af.Ref;
    if (!af.Present || a.Col1 < 0 || a.Row1 < 0 || a.Col2 < a.Col1 || a.Row2 < a.Row1)
        return;
    if (a.Col2 > MaxCol || a.Row2 > MaxRow)
        throw Exception(QStringLiteral("The filter of sheet \"%1\" on %2 lies outside an .xls sheet")
                            .arg(ws.Name, CellAreaToRefStr(a)));
    std::vector<QByteArray> columns;
    for (int i = 0; i < af.Count(); ++i) {
        const TXc12AutoFilterColumn& c = *af.GetItems(i);
        const QString where = QStringLiteral("The filter of column %1 of sheet \"%2\"").arg(c.ColId + 1).arg(ws.Name);
        if (c.ColId < 0 || c.ColId > a.Col2 - a.Col1)
            throw Exception(where + QStringLiteral(" lies outside the filter's area"));
        uint16_t flags = 0;
        QByteArray dopers, texts;
        // Equal (2) to each value, or joined by or (1).
        static const uint8_t sign[6] = {2, 1, 3, 5, 6, 4};
        if (c.HasTop10) {
            const int n = int(std::lround(c.Val));
            if (n < 1 || n > 500)
                throw Exception(where + QStringLiteral(" keeps %1 top items; an .xls workbook keeps 1 to 500").arg(n));
            flags = uint16_t(0x10 | (c.Top ? 0x20 : 0) | (c.Percent ? 0x40 : 0) | (n << 7));
            dopers = QByteArray(20, '\0');
        } else if (c.HasFilters) {
            QStringList values = c.Filters;
            if (c.Blank)
                values << QString();
            if (values.size() > 2 || !c.DateGroupItems.empty())
                throw Exception(where + QStringLiteral(" shows %1 values; an .xls workbook holds at most two; save it "
                                                       "as .xlsx")
                                            .arg(values.size()));
            if (values.isEmpty())
                continue;
            flags = values.size() == 2 ? 0x01 : 0;
            for (int k = 0; k < 2; ++k) {
                if (k < values.size()) {
                    if (!values[k].isEmpty())
                        flags |= k == 0 ? 0x04 : 0x08;
                    dopers += FilterDoper(2, values[k], texts);
                } else {
                    dopers += QByteArray(10, '\0');
                }
            }
        } else if (c.HasCustomFilters && !c.CustomFilters.empty()) {
            flags = c.And || c.CustomFilters.size() < 2 ? 0 : 0x01;
            for (size_t k = 0; k < 2; ++k) {
                if (k < c.CustomFilters.size()) {
                    const TXc12CustomFilter& f = c.CustomFilters[k];
                    if (f.Operator > 5)
                        throw Exception(where + QStringLiteral(" has an unknown comparison"));
                    dopers += FilterDoper(sign[f.Operator], f.Val, texts);
                } else {
                    dopers += QByteArray(10, '\0');
                }
            }
        } else {
            if (c.DynamicType != 255 || c.HasColorFilter || c.HasIconFilter)
                throw Exception(where + QStringLiteral(" filters by date, colour or icon, which an .xls workbook does "
                                                       "not hold; save it as .xlsx"));
            continue;
        }
        QByteArray b;
        Put16(b, uint16_t(c.ColId));
        Put16(b, flags);
        b += dopers;
        b += texts;
        columns.push_back(b);
    }
    if (!columns.empty())
        FStream.WriteRecord(0x009B, QByteArray());
    QByteArray info;
    Put16(info, uint16_t(a.Col2 - a.Col1 + 1));
    FStream.WriteRecord(0x009D, info);
    for (const QByteArray& b : columns)
        FStream.WriteRecord(0x009E, b);
}

void TXLSWriteII::WriteSheetObjects(TXc12DataWorksheet& ws, int index) {
    TSheet& sheet = FRoot.GetSheet(index);
    const TXc12SheetView* view = ws.SheetViews().Count() == 0 ? nullptr : ws.SheetViews().GetItems(0);
    // The pane, the selections and the merged cells in their BIFF form, from the model.
    TPane& pane = sheet.Pane();
    pane.Clear();
    if (view && view->Pane.State == 1 && (view->Pane.XSplit > 0 || view->Pane.YSplit > 0)) {
        const TXc12Pane& p = view->Pane;
        pane.PaneType = ptFrozen;
        pane.SplitColX = int(std::lround(p.XSplit));
        pane.SplitRowY = int(std::lround(p.YSplit));
        pane.TopRow = p.TopLeftCell.Row1;
        pane.LeftCol = p.TopLeftCell.Col1;
        pane.ActivePane = p.XSplit > 0 && p.YSplit > 0 ? 0 : p.YSplit > 0 ? 2 : 1;
        FStream.WriteRecord(0x0041, pane.Body());
    }
    // The selections of the panes the sheet has; the first cell when none is left.
    const bool hasX = pane.PaneType != ptNone && view->Pane.XSplit > 0;
    const bool hasY = pane.PaneType != ptNone && view->Pane.YSplit > 0;
    auto paneExists = [&](int p) {
        switch (p) {
        case 3: return true;
        case 2: return hasY;
        case 1: return hasX;
        default: return hasX && hasY;
        }
    };
    int written = 0;
    if (view)
        for (int si = 0; si < view->Selections.Count(); ++si) {
            const TXc12Selection* s = view->Selections.GetItems(si);
            if (!paneExists(s->Pane) || s->Sqref.Count() == 0)
                continue;
            TSelectedAreas sel;
            sel.Pane = s->Pane;
            sel.ActiveCol = s->ActiveCell.Col1;
            sel.ActiveRow = s->ActiveCell.Row1;
            sel.ActiveIndex = s->ActiveCellId;
            sel.Delete(0);
            for (int k = 0; k < s->Sqref.Count(); ++k) {
                const TCellArea* a = s->Sqref.GetItems(k);
                sel.Add(a->Col1(), a->Row1(), a->Col2(), a->Row2());
            }
            FStream.WriteRecord(0x001D, sel.Body());
            if (sel.Pane == pane.ActivePane)
                sheet.SelectedAreas() = sel;
            ++written;
        }
    if (!written) {
        TSelectedAreas& sel = sheet.SelectedAreas();
        sel.Clear();
        sel.Pane = pane.ActivePane;
        FStream.WriteRecord(0x001D, sel.Body());
    }
    TMergedCells& merged = sheet.MergedCells();
    merged.Clear();
    for (int i = 0; i < ws.MergedCells().Count(); ++i) {
        const TCellArea* a = ws.MergedCells().GetItems(i);
        merged.Add(a->Col1(), a->Row1(), a->Col2(), a->Row2());
    }
    merged.Write(FStream);
    sheet.ConditionalFormats().Write(
        FStream, [this](QByteArray& tokens) { FormulaToFile(tokens); }, [this](const QString& m) { Warn(m); });
    // The model's hyperlinks (those an .xls file was read with stay kept records).
    for (int i = 0; i < ws.Hyperlinks().Count(); ++i) {
        const TXc12Hyperlink& h = *ws.Hyperlinks().Hyperlink(i);
        FStream.WriteRecord(0x01B8, HlinkBody(h, ws.Name));
        if (!h.Tooltip.isEmpty()) {
            QByteArray tip;
            PutWords(tip, 0x0800, h.Row1(), h.Row2(), h.Col1(), h.Col2());
            AppendUtf16(tip, h.Tooltip.left(255));
            FStream.WriteRecord(0x0800, tip);
        }
    }
}

namespace {

QByteArray Word16(uint16_t v) {
    QByteArray b;
    Put16(b, v);
    return b;
}

// The SETUP record with the model's paper, scale, orientation and header and
// footer margins. Paper, scale and orientation stay undefined (fNoPls) as read
// while the model gives no orientation.
QByteArray SetupBody(TXc12DataWorksheet& ws, QByteArray b) {
    if (b.size() < 34)
        return b;
    auto put16 = [&b](int at, uint16_t v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    const TXc12PageSetup& ps = ws.PageSetup();
    uint16_t opt = uint16_t(uint8_t(b[10]) | (uint8_t(b[11]) << 8));
    if (!(opt & 0x04) || ps.Orientation != 0) {
        opt &= uint16_t(~0x04);
        if (ps.PaperSize > 0)
            put16(0, uint16_t(ps.PaperSize));
        if (ps.Scale >= 10 && ps.Scale <= 400)
            put16(2, uint16_t(ps.Scale));
        if (ps.Orientation != 0)
            opt = uint16_t((opt & ~0x42) | (ps.Orientation == 1 ? 0x02 : 0));
        put16(10, opt);
    }
    QByteArray margins;
    PutF64(margins, ws.PageMargins().Header);
    PutF64(margins, ws.PageMargins().Footer);
    b.replace(16, 16, margins);
    return b;
}

}  // namespace
// Texts go into the shared strings, numbers into RK, MULRK or NUMBER records,
// booleans and errors into BOOLERR, as WriteCells writes them. A formula's
// text is not written, its result is. Runs while the strings are collected,
// before the shared-string table is written.
void TXLSWriteII::PullDirectRows(TXc12DataWorksheet& ws, TBiffSheetCells& sheet) {
    sheet = TBiffSheetCells();
    TXLSEventCell& e = FManager.EventCell();
    e.SheetIndex = ws.Index;
    e.SheetName = ws.Name;
    e.Reset();
    e.Stopped = false;
    TBiffCellRecords out(sheet.Records);
    while (true) {
        FManager.DoWriteCellEvent(true);
        if (!e.IsActive())
            break;
        TBiffCellRow row;
        row.Row = -1;
        while (true) {
            FManager.DoWriteCellEvent(false);
            if (!e.IsActive())
                break;
            if (!FManager.SyncEventCellPosition())
                throw Exception(QStringLiteral("Direct write: Cell columna and row can not be the same as previous"));
            const TXLSCellType type = e.GetCellType();
            if (type == xctNone || type == xctBlank || e.Col > MaxCol || e.Row > MaxRow) {
                e.Clear();
                continue;
            }
            if (row.Row < 0) {
                row.Row = e.Row;
                row.First = e.Col;
                row.At = sheet.Records.size();
            }
            row.Last = e.Col;
            const int xf = FileXF(e.Style ? e.Style->Index : 0);
            switch (type) {
            case xctBoolean:
            case xctBooleanFormula: out.BoolErr(e.Row, e.Col, xf, e.GetBoolean() ? 1 : 0, 0); break;
            case xctError:
            case xctErrorFormula:
                out.BoolErr(e.Row, e.Col, xf, CellErrorToErrorCode(TXc12CellError(e.GetError())), 1);
                break;
            case xctString:
            case xctStringFormula: {
                const QString& text = e.GetString();
                if (text.size() > MaxCellText)
                    throw Exception(QStringLiteral("Direct write: the text of cell %1 of sheet \"%2\" has %3 "
                                                   "characters, more than the %4 a cell holds")
                                        .arg(ColRowToRefStr(e.Col, e.Row), ws.Name)
                                        .arg(text.size())
                                        .arg(MaxCellText));
                out.LabelSst(e.Row, e.Col, xf, uint32_t(FSST.Add(text, true)));
                break;
            }
            default: out.Number(e.Row, e.Col, xf, e.GetFloat()); break;
            }
            e.Clear();
        }
        if (row.Row >= 0) {
            out.Flush();
            row.Size = sheet.Records.size() - row.At;
            StepProgress();
            sheet.Rows.push_back(row);
        }
        if (e.Stopped)
            break;
    }
}

// The rows in blocks of 32 as WriteCells writes them: ROW records, the cells, DBCELL.
void TXLSWriteII::WriteDirectCells() {
    const std::vector<TBiffCellRow>& all = FDirectCells.Rows;
    const char* const records = FDirectCells.Records.constData();
    auto put16 = [](char*& p, uint32_t v) {
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p += 2;
    };
    for (size_t at = 0; at < all.size(); at += RowsPerBlock) {
        const size_t end = std::min(all.size(), at + RowsPerBlock);
        const qsizetype rows = qsizetype(end - at);
        qsizetype cells = 0;
        for (size_t i = at; i < end; ++i)
            cells += all[i].Size;
        const qsizetype dbcellBody = 4 + 2 * rows;
        const qint64 start = FStream.WritePos();
        char* p = FStream.WriteSpace(rows * RowRecordSize + cells + 4 + dbcellBody);
        char* const first = p;
        for (size_t i = at; i < end; ++i) {
            const TBiffCellRow& r = all[i];
            for (const uint32_t w : {0x0208u, 16u, uint32_t(r.Row), uint32_t(r.First), uint32_t(r.Last + 1), 255u, 0u,
                                     0u, 0x100u, uint32_t(FirstCellXF)})
                put16(p, w);
        }
        // DBCELL: back to the first ROW, then each row's first cell from the
        // previous one's (the first from the second ROW record).
        uint16_t offsets[RowsPerBlock];
        qint64 previous = start + RowRecordSize;
        for (size_t i = at; i < end; ++i) {
            StepProgress();
            const qint64 pos = start + (p - first);
            std::memcpy(p, records + all[i].At, size_t(all[i].Size));
            p += all[i].Size;
            offsets[i - at] = uint16_t(pos - previous);
            previous = pos;
        }
        const qint64 dbcell = start + (p - first);
        put16(p, 0x00D7);
        put16(p, uint32_t(dbcellBody));
        const uint32_t back = uint32_t(dbcell - start);
        put16(p, back & 0xFFFF);
        put16(p, back >> 16);
        for (qsizetype i = 0; i < rows; ++i)
            put16(p, offsets[i]);
        FDbCells.push_back(uint32_t(dbcell));
    }
}

void TXLSWriteII::WriteSheet(int index) {
    TXc12DataWorksheet& ws = *FManager.Worksheets().GetItems(index);
    FDirectSheet = IsDirectSheet(index);
    if (FDirectSheet)
        FDirectCells = std::move(FPulledSheets[size_t(index)]);
    TSheet& sheet = FRoot.GetSheet(index);
    TRecordStorageSheet& rs = sheet.Records();
    if (!sheet.Prepared || rs.Count() == 0) {
        rs.CopyDefaults();
        sheet.Prepared = true;
    }
    const TXc12SheetView* view = ws.SheetViews().Count() == 0 ? nullptr : ws.SheetViews().GetItems(0);
    // The validations follow the hyperlinks kept after the sheet objects.
    bool validationsDue = false;
    for (int i = 0; i < rs.Count(); ++i) {
        const TBiffRecord* r = rs.GetItems(i);
        if (validationsDue && r->Id != 0x01B8 && r->Id != 0x0800 && r->Id != 0x003C) {
            WriteValidations(sheet);
            validationsDue = false;
        }
        switch (r->Id) {
        case 0x0809:
            FStream.WriteRecord(r->Id, DefaultBofBody(0x0010));
            WriteIndex(ws);
            break;
        case 0x020B:
        case 0x00D7: break;  // INDEX and DBCELL are written with the cells
        case 0x0081: {
            // WSBOOL: the model's page breaks, fit to page and outline settings; the other bits as kept.
            QByteArray b = r->Body;
            if (b.size() >= 2) {
                const TXc12SheetPr& pr = ws.SheetPr();
                uint16_t w = uint16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8)) & uint16_t(~0x01E1);
                w |= uint16_t((pr.PageSetupPr.AutoPageBreaks ? 0x0001 : 0) | (pr.OutlinePr.ApplyStyles ? 0x0020 : 0) |
                              (pr.OutlinePr.SummaryBelow ? 0x0040 : 0) | (pr.OutlinePr.SummaryRight ? 0x0080 : 0) |
                              (pr.PageSetupPr.FitToPage ? 0x0100 : 0));
                b[0] = char(w & 0xFF);
                b[1] = char(w >> 8);
            }
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case 0x0055:
            FDefColWidthAt = FStream.WritePos();
            FStream.WriteRecord(r->Id, r->Body);
            WriteAutoFilter(ws);
            break;
        case 0x009B:
        case 0x009D:
        case 0x009E:
            // Filter records the model could not hold; the model's filter replaces them.
            if (!ws.AutoFilter().Present)
                FStream.WriteRecord(r->Id, r->Body);
            break;
        case 0x0200: {
            TXLSCellArea d;
            if (FDirectSheet) {
                const std::vector<TBiffCellRow>& rows = FDirectCells.Rows;
                for (const TBiffCellRow& r : rows) {
                    d.Col1 = d.Col1 < 0 ? r.First : std::min(d.Col1, r.First);
                    d.Col2 = std::max(d.Col2, r.Last);
                }
                if (!rows.empty()) {
                    d.Row1 = rows.front().Row;
                    d.Row2 = rows.back().Row;
                }
            } else {
                ws.Cells().CalcDimension();
                d = ws.Cells().GetDimension();
            }
            QByteArray b;
            if (d.Row1 < 0 || d.Col1 < 0) {
                b = QByteArray(14, '\0');
            } else {
                Put32(b, uint32_t(std::min(d.Row1, MaxRow)));
                Put32(b, uint32_t(std::min(d.Row2, MaxRow) + 1));
                Put16(b, uint16_t(std::min(d.Col1, MaxCol)));
                Put16(b, uint16_t(std::min(d.Col2, MaxCol) + 1));
                Put16(b, 0);
            }
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case 0x023E: {
            QByteArray b = r->Body;
            uint16_t opt = uint16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8));
            opt &= uint16_t(~(0x0200 | 0x0400 | 0x0008 | 0x0100));
            if (index == 0)
                opt |= 0x0600;
            if (view) {
                opt = uint16_t((opt & ~0x17) | (view->ShowFormulas ? 1 : 0) | (view->ShowGridLines ? 2 : 0) |
                               (view->ShowRowColHeaders ? 4 : 0) | (view->ShowZeros ? 16 : 0));
                if (view->Pane.State == 1 && (view->Pane.XSplit > 0 || view->Pane.YSplit > 0))
                    opt |= 0x0108;
            }
            b[0] = char(opt & 0xFF);
            b[1] = char(opt >> 8);
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case phColumns: WriteColumns(ws); break;
        case phCells:
            if (FDirectSheet)
                WriteDirectCells();
            else
                WriteCells(ws);
            WriteKept(sheet.DrawingObjects());
            break;
        case phPageBreaks: WritePageBreaks(ws); break;
        case phSheetObjects:
            WriteSheetObjects(ws, index);
            validationsDue = true;
            break;
        case phHeaderFooter: {
            const TXc12HeaderFooter& hf = ws.HeaderFooter();
            for (auto [id, text] : {std::pair<uint16_t, QString>{0x0014, hf.OddHeader}, {0x0015, hf.OddFooter}}) {
                QByteArray b;
                if (!text.isEmpty())
                    PutString16(b, text.left(255));
                FStream.WriteRecord(id, b);
            }
            break;
        }
        case 0x00A1: FStream.WriteRecord(r->Id, SetupBody(ws, r->Body)); break;
        case 0x0012: {
            const TXc12SheetProtection& sp = ws.SheetProtection();
            FStream.WriteRecord(r->Id, Word16(sp.Sheet ? 1 : 0));
            // A password the sheet did not have goes right after.
            bool hasPassword = false;
            for (int k = 0; k < rs.Count() && !hasPassword; ++k)
                hasPassword = rs.GetItems(k)->Id == 0x0013;
            if (sp.Sheet && sp.Password && !hasPassword)
                FStream.WriteRecord(0x0013, Word16(sp.Password));
            break;
        }
        case 0x0013: FStream.WriteRecord(r->Id, Word16(ws.SheetProtection().Password)); break;
        case phMargins: {
            const TXc12PageMargins& m = ws.PageMargins();
            const std::pair<uint16_t, double> margins[] = {
                {0x0026, m.Left}, {0x0027, m.Right}, {0x0028, m.Top}, {0x0029, m.Bottom}};
            for (const auto& [id, v] : margins) {
                QByteArray b;
                PutF64(b, v);
                FStream.WriteRecord(id, b);
            }
            break;
        }
        default:
            if (!r->IsPlaceholder())
                FStream.WriteRecord(r->Id, r->Body);
            break;
        }
    }
    if (validationsDue)
        WriteValidations(sheet);
    PatchIndex();
    FDirectCells = TBiffSheetCells();
    FDirectSheet = false;
}

// INDEX after the BOF: the rows of the sheet and one DBCELL position per block
// of 32 rows, filled in once the cells are written.
void TXLSWriteII::WriteIndex(TXc12DataWorksheet& ws) {
    TXLSCellMMU& cells = ws.Cells();
    int rows = 0;
    FFirstRow = FRowEnd = 0;
    if (FDirectSheet) {
        rows = int(FDirectCells.Rows.size());
        if (rows > 0) {
            FFirstRow = FDirectCells.Rows.front().Row;
            FRowEnd = FDirectCells.Rows.back().Row + 1;
        }
    } else {
        cells.SetIterateRows(-1);
        while (cells.NextRow() && cells.CurrentRow() <= MaxRow) {
            if (!rows++)
                FFirstRow = cells.CurrentRow();
            FRowEnd = cells.CurrentRow() + 1;
        }
    }
    FDbCells.clear();
    FDefColWidthAt = 0;
    FIndexAt = FStream.WritePos();
    FStream.WriteRecord(0x020B, QByteArray(16 + 4 * ((rows + RowsPerBlock - 1) / RowsPerBlock), '\0'));
}

void TXLSWriteII::PatchIndex() {
    if (FIndexAt < 0)
        return;
    const int entries = (FStream.Peek16(FIndexAt + 2) - 16) / 4;
    if (int(FDbCells.size()) != entries)
        throw Exception(QStringLiteral("The sheet's row blocks changed while it was written"));
    const qint64 body = FIndexAt + 4;
    FStream.Patch32(body + 4, uint32_t(FFirstRow));
    FStream.Patch32(body + 8, uint32_t(FRowEnd));
    FStream.Patch32(body + 12, uint32_t(FDefColWidthAt));
    for (int i = 0; i < entries; ++i)
        FStream.Patch32(body + 16 + 4 * i, FDbCells[size_t(i)]);
    FIndexAt = -1;
}

int TXLSWriteII::FileSheetRef(int held) const {
    const int sheets = FManager.Worksheets().Count();
    if (held < TXLSFormulaHandler::KeptRefBase)
        return held < sheets ? held : -1;
    const int k = held - TXLSFormulaHandler::KeptRefBase;
    return k < int(FRoot.Formulas().Sheets.size()) ? sheets + k : -1;
}

bool TXLSWriteII::WriteFormula(TXLSCellMMU& cells, const TXLSCellItem& item, int row, int col, int xf,
                               QByteArray& out) {
    cells.LoadFormula(item);
    const TXLSFormulaHelper& h = cells.FormulaHelper();
    QByteArray tokens, extra, group;
    auto heldTokens = [&](QByteArray& t, QByteArray& x) {
        const QByteArray held(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
        if (!SplitNameFormula(held, t, x))
            return false;
        try {
            WalkFormulaTokens(
                t, x, [this](int ixti, bool) { return FileSheetRef(ixti); },
                [this](int index) {
                    if (index < 1 || size_t(index) > FNameIndex.size() || !FNameIndex[size_t(index) - 1])
                        throw Exception(QStringLiteral("the defined name it uses is not written"));
                    return FNameIndex[size_t(index) - 1];
                });
        } catch (const Exception& e) {
            if (FRoot.OnWarning)
                FRoot.OnWarning(
                    QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: %3")
                        .arg(ColRowToRefStr(col, row), FSheetName, e.Message()));
            return false;
        }
        return true;
    };
    auto groupRef = [&](QByteArray& b) {
        PutWords(b, h.RefRow1, h.RefRow2);
        Put8(b, uint8_t(h.RefCol1));
        Put8(b, uint8_t(h.RefCol2));
    };
    auto pointer = [&](uint8_t token, int anchorRow, int anchorCol) {
        Put8(tokens, token);
        PutWords(tokens, anchorRow, anchorCol);
    };
    auto uncompiled = [&]() {
        if (!h.Formula.isEmpty() && FRoot.OnWarning)
            FRoot.OnWarning(QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: "
                                           "\"%3\" has no .xls form")
                                .arg(ColRowToRefStr(col, row), FSheetName, h.Formula.left(200)));
        return false;
    };
    switch (h.Form) {
    case xcftNormal:
        if (!h.HasPtgs())
            return uncompiled();
        if (!heldTokens(tokens, extra))
            return false;
        break;
    case xcftArray: {
        QByteArray t, x;
        if (h.HasRef && !h.HasPtgs())
            return uncompiled();
        if (!h.HasRef || !h.HasPtgs() || !heldTokens(t, x))
            return false;
        groupRef(group);
        PutWords(group, 0, 0, 0, uint16_t(t.size()));
        group.append(t);
        group.append(x);
        group.prepend(QByteArray("\x21\x02\0\0", 4));
        pointer(0x01, row, col);
        break;
    }
    case xcftArrayChild:
    case xcftArrayChild97: pointer(0x01, h.AnchorRow, h.AnchorCol); break;
    case xcftDataTable:
        if (!h.HasRef)
            return false;
        groupRef(group);
        PutWords(group, h.DataTableFlags, h.R1Row, h.R1Col, h.R2Row, h.R2Col);
        group.prepend(QByteArray("\x36\x02\0\0", 4));
        pointer(0x02, row, col);
        break;
    case xcftDataTableChild: pointer(0x02, h.AnchorRow, h.AnchorCol); break;
    }
    if (group.size() > 4 + 8224 || 22 + tokens.size() + extra.size() > 8224)
        return false;
    if (!group.isEmpty()) {
        const int n = int(group.size()) - 4;
        group[2] = char(n & 0xFF);
        group[3] = char(n >> 8);
    }
    uint8_t result[8] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    QString text;
    switch (h.ResultType()) {
    case xctFloatFormula: {
        const double v = h.GetResultFloat();
        std::memcpy(result, &v, 8);
        break;
    }
    case xctStringFormula:
        text = h.GetResultString();
        result[0] = text.isEmpty() ? 3 : 0;
        break;
    case xctBooleanFormula:
        result[0] = 1;
        result[2] = h.GetResultBoolean() ? 1 : 0;
        break;
    case xctErrorFormula:
        result[0] = 2;
        result[2] = CellErrorToErrorCode(h.GetResultError());
        break;
    default: return false;
    }
    PutWords(out, 0x0006, 22 + tokens.size() + extra.size(), row, col, xf);
    out.append(reinterpret_cast<const char*>(result), 8);
    PutWords(out, 0, 0, 0, tokens.size());
    out.append(tokens);
    out.append(extra);
    out.append(group);
    if (!text.isEmpty()) {
        // STRING, its characters going on in CONTINUE records (each with its option byte).
        constexpr int FirstChars = (8224 - 3) / 2, MoreChars = (8224 - 1) / 2;
        int at = 0, n = std::min<int>(int(text.size()), FirstChars);
        PutWords(out, 0x0207, 3 + 2 * n, text.size());
        for (;;) {
            Put8(out, 1);
            for (int i = at; i < at + n; ++i)
                Put16(out, text.at(i).unicode());
            at += n;
            if (at >= text.size())
                break;
            n = std::min<int>(int(text.size()) - at, MoreChars);
            PutWords(out, 0x003C, 1 + 2 * n);
        }
    }
    return true;
}

void TXLSWriteII::WritePageBreaks(TXc12DataWorksheet& ws) {
    for (const auto& [id, breaks] :
         {std::pair<uint16_t, std::vector<TXc12Break>*>{0x001B, &ws.RowBreaks()}, {0x001A, &ws.ColBreaks()}}) {
        if (breaks->empty())
            continue;
        const int limit = id == 0x001B ? MaxRow : MaxCol;
        QByteArray b;
        Put16(b, 0);
        int n = 0;
        for (const TXc12Break& br : *breaks) {
            if (br.Id <= 0 || br.Id > limit || n >= 1026)
                continue;
            Put16(b, uint16_t(br.Id));
            Put16(b, uint16_t(std::clamp(br.Min, 0, 0xFFFF)));
            Put16(b, uint16_t(std::clamp(br.Max, 0, 0xFFFF)));
            ++n;
        }
        if (!n)
            continue;
        b[0] = char(n & 0xFF);
        b[1] = char(n >> 8);
        FStream.WriteRecord(id, b);
    }
}

void TXLSWriteII::FormulaToFile(QByteArray& tokens, const QByteArray& extra) {
    WalkFormulaTokens(
        tokens, extra,
        [this](int ixti, bool) {
            const int f = FileSheetRef(ixti);
            if (f < 0)
                throw Exception(QStringLiteral("its sheet is gone"));
            return f;
        },
        [this](int index) {
            if (index < 1 || size_t(index) > FNameIndex.size() || !FNameIndex[size_t(index) - 1])
                throw Exception(QStringLiteral("the defined name it uses is not written"));
            return FNameIndex[size_t(index) - 1];
        });
}

void TXLSWriteII::WriteValidations(TSheet& sheet) {
    sheet.Validations().Write(
        FStream, [this](QByteArray& tokens) { FormulaToFile(tokens); }, [this](const QString& m) { Warn(m); });
}

void TXLSWriteII::Warn(const QString& message) {
    if (FRoot.OnWarning)
        FRoot.OnWarning(message);
}

void TXLSWriteII::WriteKept(const TBaseRecordStorage& records) {
    for (int i = 0; i < records.Count(); ++i) {
        const TBiffRecord* r = records.GetItems(i);
        if (r->Id != 0x1051 || r->Body.size() < 8) {
            FStream.WriteRecord(r->Id, r->Body);
            continue;
        }
        // AI: the model's sheet and name references become the written file's.
        QByteArray b = r->Body;
        const int cce = uint8_t(b[6]) | (uint8_t(b[7]) << 8);
        if (cce > 0 && 8 + cce <= b.size()) {
            QByteArray tokens = b.mid(8, cce);
            try {
                FormulaToFile(tokens, b.mid(8 + cce));
                b.replace(8, cce, tokens);
            } catch (const Exception& e) {
                if (FRoot.OnWarning)
                    FRoot.OnWarning(QStringLiteral("A chart's data reference is not written: %1").arg(e.Message()));
                b.truncate(8);
                b[6] = b[7] = 0;
            }
        }
        FStream.WriteRecord(r->Id, b);
    }
}
