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
constexpr int MaxMergedPerRecord = 1026;
constexpr int RowsPerBlock = 32;
constexpr int RowRecordSize = 20;

int Get16At(const QByteArray& b, qint64 at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

// Appends 16-bit values in one step (the cell records' hot path).
template <typename... T>
void PutWords(QByteArray& b, T... values)
{
    const qsizetype at = b.size();
    b.resize(at + qsizetype(2 * sizeof...(values)));
    char* p = b.data() + at;
    ((p[0] = char(uint16_t(values) & 0xFF), p[1] = char(uint16_t(values) >> 8), p += 2), ...);
}

uint8_t ColourIndex(const TXc12Color& c, uint8_t automatic)
{
    return c.Kind == 1 && c.Index < 128 ? c.Index : automatic;
}

void Patch32(QByteArray& b, qint64 at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
} // namespace

TXLSWriteII::TXLSWriteII(TBIFF5& root) : FRoot(root), FManager(root.Manager()) {}

int TXLSWriteII::FileFont(const TXc12Font* font) const
{
    // A workbook read from a file has the file's fonts from model font 1 on, and
    // its first font stands for the model's default; file index 4 does not exist.
    const int count = FManager.StyleSheet().Fonts().Count();
    if (!font || font->Index <= 0 || count == 1)
        return 0;
    const int p = font->Index - 1;
    return p < 4 ? p : p + 1;
}

int TXLSWriteII::FileXF(int modelXF) const
{
    if (modelXF < 0 || modelXF >= int(FXFMap.size()))
        return FirstCellXF;
    return FXFMap[size_t(modelXF)];
}

void TXLSWriteII::CollectStrings()
{
    FModelToFileSST.assign(size_t(FManager.SST().Count()), -1);
    // Texts of the shared strings are distinct already; the index by text is
    // needed (and built) only once a formula's text result comes along.
    bool indexed = false;
    auto add = [&](const QString& text, bool formula) {
        ++FStringUses;
        if (formula && !indexed) {
            for (size_t k = 0; k < FStrings.size(); ++k)
                FTextToFileSST.insert(FStrings[k], int(k));
            indexed = true;
        }
        if (indexed) {
            auto it = FTextToFileSST.constFind(text);
            if (it != FTextToFileSST.constEnd())
                return it.value();
        }
        const int i = int(FStrings.size());
        FStrings.push_back(text);
        if (indexed)
            FTextToFileSST.insert(text, i);
        return i;
    };
    for (int s = 0; s < FManager.Worksheets().Count(); ++s) {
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
                        ++FStringUses;
                } else if (t == xctStringFormula) {
                    const QString text = TXLSCellMMU::GetFormulaString(item);
                    if (!text.isEmpty())
                        add(text, true);
                }
            }
        }
    }
}

QByteArray TXLSWriteII::Write()
{
    FRoot.SyncSheets();
    if (FManager.Worksheets().Count() == 0)
        throw Exception(QStringLiteral("A workbook needs at least one worksheet"));
    if (FRoot.Password.size() > TXLSCrypt::MaxPasswordLength)
        throw Exception(QStringLiteral("The password is longer than %1 characters").arg(TXLSCrypt::MaxPasswordLength));
    FProgressTotal = FManager.SST().Count();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        FProgressTotal += 2 * std::clamp(FManager.Worksheets().GetItems(i)->Cells().LastRow() + 1, 0, MaxRow + 1);
    FProgressDone = 0;
    FManager.BeginProgress(xptWriteFile, FProgressTotal);
    FStream.CreateWrite(6);
    // Cell formats: 15 style formats first, then the model's in order.
    const int xfCount = FManager.StyleSheet().XFs().Count();
    FXFMap.resize(size_t(xfCount));
    for (int i = 0; i < xfCount; ++i)
        FXFMap[size_t(i)] = FirstCellXF + i;
    CollectStrings();
    std::vector<qint64> boundsheetAt;
    WriteGlobals(boundsheetAt);
    for (int i = 0; i < FManager.Worksheets().Count(); ++i) {
        Patch32(FStream.Data(), boundsheetAt.at(size_t(i)), uint32_t(FStream.Data().size()));
        WriteSheet(i);
    }
    const TSheetCharts& charts = FRoot.SheetCharts();
    for (int i = 0; i < charts.Count(); ++i) {
        Patch32(FStream.Data(), boundsheetAt.at(size_t(FManager.Worksheets().Count() + i)),
                uint32_t(FStream.Data().size()));
        WriteKept(charts.GetItems(i).Records);
    }
    if (!FRoot.Password.isEmpty()) {
        TXLSCrypt crypt;
        QByteArray filePass;
        Put16(filePass, 1);
        Put16(filePass, 1);
        Put16(filePass, 1);
        crypt.MakeFilePass(filePass, FRoot.Password);
        // FILEPASS follows the globals BOF (4 + its body).
        const qint64 at = 4 + 16 + 4;
        FStream.Data().replace(at, TXLSCrypt::FilePassSize, filePass);
        FStream.EncryptStream(crypt);
    }
    for (const auto& c : FRoot.ExtraObjects().Root().Children)
        FStream.ExtraObjects().Root().Children.push_back(c->Clone());
    QByteArray bytes = FStream.ContainerBytes();
    FManager.EndProgress();
    return bytes;
}

// One more row or string done; the manager hears of it every 1024.
void TXLSWriteII::StepProgress() {
    if ((++FProgressDone & 1023) == 0)
        FManager.Progress(std::min(FProgressDone, FProgressTotal));
}

void TXLSWriteII::WriteGlobals(std::vector<qint64>& boundsheetAt)
{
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
        case 0x005C: FStream.WriteRecord(r->Id, TRecordStorageGlobals::WriteAccessBody(FManager.Workbook().UserName)); break;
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
                b[10] = b[11] = b[12] = b[13] = 0; // first visible and active sheet
                b[14] = 1;
                b[15] = 0;
            }
            FStream.WriteRecord(r->Id, b);
            break;
        }
        case phFormatting: WriteFormatting(); break;
        case phBoundsheets: {
            // The characters the format forbids in sheet names are replaced, as in .xlsx.
            QStringList names;
            for (int s = 0; s < sheets; ++s)
                names << FManager.Worksheets().GetItems(s)->Name;
            names = Xc12SafeSheetNames(names);
            for (int s = 0; s < sheets; ++s) {
                QByteArray b;
                Put32(b, 0);
                int hidden = FRoot.GetSheet(s).Hidden;
                if (hidden == hsVisible && s < FManager.Workbook().Sheets.Count())
                    hidden = FManager.Workbook().Sheets.GetItems(s)->State; // a workbook read from .xlsx
                Put8(b, uint8_t(std::min(hidden, 2)));
                Put8(b, 0);
                PutString8(b, names[s]);
                boundsheetAt.push_back(FStream.Data().size() + 4);
                FStream.WriteRecord(0x0085, b);
            }
            // Chart sheets, macro sheets and modules follow the worksheets, so
            // that the sheet references of formulas keep their worksheets.
            for (int s = 0; s < FRoot.SheetCharts().Count(); ++s) {
                const TSheetCharts::TSheetChart& chart = FRoot.SheetCharts().GetItems(s);
                QByteArray b;
                Put32(b, 0);
                Put8(b, uint8_t(std::min<int>(chart.State, 2)));
                Put8(b, chart.Type);
                PutString8(b, chart.Name.left(31));
                boundsheetAt.push_back(FStream.Data().size() + 4);
                FStream.WriteRecord(0x0085, b);
            }
            break;
        }
        case phDrawingGroup: FRoot.DrawingGroup().WriteAll(FStream); break;
        case phNames: WriteNames(); break;
        case phSST: WriteSST(); break;
        default:
            if (!r->IsPlaceholder())
                FStream.WriteRecord(r->Id, r->Body);
            break;
        }
    }
}

void TXLSWriteII::WriteFormatting()
{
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
            font(fonts.GetItems(1)); // at least four before the gap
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
    // Style formats.
    for (int i = 0; i < FirstCellXF; ++i) {
        QByteArray b;
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0xFFF5);
        Put16(b, 0x20);
        Put16(b, i == 0 ? 0 : 0xF400);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put16(b, 0x20C0);
        FStream.WriteRecord(0x00E0, b);
    }
    // A cell format, or as a style format (attributes all its own, no parent).
    auto xfBody = [&](const TXc12XF* xf, bool asStyle) {
        QByteArray b;
        const TXc12CellAlignment& a = xf->GetAlignment();
        Put16(b, uint16_t(FileFont(xf->GetFont())));
        Put16(b, uint16_t(xf->GetNumberFormat() ? xf->GetNumberFormat()->Index : 0));
        // Locked, hidden and the quote prefix; parent: the Normal style.
        Put16(b, uint16_t((xf->GetProtection() & 3) | (xf->GetQuotePrefix() ? 8 : 0) | (asStyle ? 0xFFF4 : 0)));
        Put16(b, uint16_t((a.GetHorizAlignment() & 7) | ((a.GetOptions() & 1) ? 8 : 0) | ((a.GetVertAlignment() & 7) << 4) |
                          ((a.GetRotation() & 0xFF) << 8)));
        // Every attribute is the cell format's own (not its style's).
        Put16(b, uint16_t(std::clamp(a.GetIndent(), 0, 15) | ((a.GetOptions() & 2) ? 0x10 : 0) |
                          ((a.GetReadingOrder() & 3) << 6) | (asStyle ? 0 : 0xFC00)));
        const TXc12Border* br = xf->GetBorder();
        uint16_t lines = 0, colours = 0;
        uint32_t more = 0;
        if (br) {
            auto st = [&](TXc12Border::Line l) { return uint32_t(br->GetLine(l).Style) & 0xF; };
            auto co = [&](TXc12Border::Line l) { return uint32_t(ColourIndex(br->GetLine(l).Color, 64)) & 0x7F; };
            lines = uint16_t(st(TXc12Border::Left) | (st(TXc12Border::Right) << 4) | (st(TXc12Border::Top) << 8) |
                             (st(TXc12Border::Bottom) << 12));
            colours = uint16_t(co(TXc12Border::Left) | (co(TXc12Border::Right) << 7));
            more = co(TXc12Border::Top) | (co(TXc12Border::Bottom) << 7);
            if ((br->GetOptions() & 3) && st(TXc12Border::Diagonal)) {
                colours |= uint16_t((br->GetOptions() & 3) << 14);
                more |= (co(TXc12Border::Diagonal) << 14) | (st(TXc12Border::Diagonal) << 21);
            }
        }
        uint16_t fillWord = 0x20C0;
        if (const TXc12Fill* f = xf->GetFill(); f && !f->GetIsGradient() && f->GetPatternType() != efpNone &&
                                                f->GetPatternType() <= efpGray0625) {
            more |= uint32_t(f->GetPatternType()) << 26;
            fillWord = uint16_t((ColourIndex(f->GetFgColor(), 64) & 0x7F) | ((ColourIndex(f->GetBgColor(), 65) & 0x7F) << 7));
        }
        Put16(b, lines);
        Put16(b, colours);
        Put32(b, more);
        Put16(b, fillWord);
        return b;
    };
    TXc12XFs& xfs = ss.XFs();
    for (int i = 0; i < xfs.Count(); ++i) {
        const TXc12XF* xf = xfs.GetItems(i);
        if (!xf) {
            QByteArray b;
            Put16(b, 0);
            Put16(b, 0);
            Put16(b, 0x0001);
            Put16(b, 0x20);
            Put16(b, 0);
            Put16(b, 0);
            Put16(b, 0);
            Put32(b, 0);
            Put16(b, 0x20C0);
            FStream.WriteRecord(0x00E0, b);
            continue;
        }
        FStream.WriteRecord(0x00E0, xfBody(xf, false));
    }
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
        FStream.WriteRecord(0x00E0, xfBody(xfs.GetItems(model), true));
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

void TXLSWriteII::WriteSST()
{
    const int max = BIFF8MaxRecordBody;
    QByteArray body;
    Put32(body, FStringUses);
    Put32(body, uint32_t(FStrings.size()));
    uint16_t id = 0x00FC;
    qint64 recordAt = FStream.Data().size();
    const int perBucket = std::max<int>(8, int(FStrings.size() / 128) + 1);
    QByteArray ext;
    Put16(ext, uint16_t(perBucket));
    body.reserve(max + 16);
    auto flush = [&]() {
        FStream.WriteRecord(id, body);
        body.resize(0);
        id = 0x003C;
        recordAt = FStream.Data().size();
    };
    for (size_t i = 0; i < FStrings.size(); ++i) {
        StepProgress();
        const QString& s = FStrings[i];
        bool wide = false;
        for (QChar ch : s)
            if (ch.unicode() > 0xFF)
                wide = true;
        const int cs = wide ? 2 : 1;
        if (body.size() + 3 + (s.isEmpty() ? 0 : cs) > max)
            flush();
        if (i % size_t(perBucket) == 0) {
            Put32(ext, uint32_t(recordAt + 4 + body.size()));
            Put16(ext, uint16_t(4 + body.size()));
            Put16(ext, 0);
        }
        Put16(body, uint16_t(s.size()));
        Put8(body, wide ? 1 : 0);
        int done = 0;
        while (done < s.size()) {
            int n = std::min<int>(int(s.size()) - done, (max - int(body.size())) / cs);
            if (n <= 0) {
                flush();
                Put8(body, wide ? 1 : 0);
                continue;
            }
            const qsizetype at = body.size();
            body.resize(at + qsizetype(n) * cs);
            char* p = body.data() + at;
            const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16()) + done;
            for (int k = 0; k < n; ++k) {
                if (wide) {
                    p[2 * k] = char(u[k] & 0xFF);
                    p[2 * k + 1] = char(u[k] >> 8);
                } else {
                    p[k] = char(u[k]);
                }
            }
            done += n;
        }
    }
    flush();
    FStream.WriteRecord(0x00FF, ext);
}

void TXLSWriteII::WriteColumns(TXc12DataWorksheet& ws)
{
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

void TXLSWriteII::WriteCells(TXc12DataWorksheet& ws)
{
    TXLSCellMMU& cells = ws.Cells();
    FSheetName = ws.Name;
    QByteArray rows, cellRecords;
    int rowsInBlock = 0;
    std::vector<int> firstCell; // per row of the block: its first cell record in cellRecords, -1 for none
    auto flushBlock = [&]() {
        if (!rowsInBlock)
            return;
        const qint64 start = FStream.Data().size();
        FStream.WriteRaw(rows);
        FStream.WriteRaw(cellRecords);
        // DBCELL: back to the first ROW, then each row's first cell from the
        // previous one's (the first from the second ROW record).
        const qint64 at = FStream.Data().size();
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
    // RK numbers or blanks in consecutive columns of a row: a run of two or
    // more is one MULRK or MULBLANK record, a single cell its own RK or BLANK.
    enum TRunKind { rkNone, rkNumber, rkBlank };
    TRunKind runKind = rkNone;
    int runRow = 0, runFirst = 0, runLast = 0, runCount = 0;
    QByteArray runCells; // per cell: xf, then the RK value for numbers
    auto flushRun = [&]() {
        if (runKind == rkNone)
            return;
        const bool single = runCount == 1;
        PutWords(cellRecords, runKind == rkNumber ? (single ? 0x027E : 0x00BD) : (single ? 0x0201 : 0x00BE),
                 4 + runCells.size() + (single ? 0 : 2), runRow, runFirst);
        cellRecords.append(runCells);
        if (!single)
            Put16(cellRecords, uint16_t(runLast));
        runKind = rkNone;
        runCells.resize(0);
        runCount = 0;
    };
    auto addToRun = [&](TRunKind kind, int row, int col, int xf) {
        if (runKind != kind || runRow != row || runLast + 1 != col)
            flushRun();
        if (runKind == rkNone) {
            runKind = kind;
            runRow = row;
            runFirst = col;
        }
        runLast = col;
        ++runCount;
        PutWords(runCells, xf);
    };
    // A record of its own for one cell: header, row, column and XF; the value follows.
    auto record = [&](uint16_t id, int length, int row, int col, int xf) {
        flushRun();
        PutWords(cellRecords, id, length, row, col, xf);
    };
    auto blank = [&](int row, int col, int xf) { addToRun(rkBlank, row, col, xf); };
    auto number = [&](int row, int col, int xf, double v) {
        uint32_t rk;
        if (EncodeRK(v, rk)) {
            addToRun(rkNumber, row, col, xf);
            PutWords(runCells, rk & 0xFFFF, rk >> 16);
        } else {
            record(0x0203, 14, row, col, xf);
            PutF64(cellRecords, v);
        }
    };
    auto boolerr = [&](int row, int col, int xf, uint8_t v, uint8_t isError) {
        record(0x0205, 8, row, col, xf);
        Put8(cellRecords, v);
        Put8(cellRecords, isError);
    };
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
            case xctString:
            {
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
                Put32(cellRecords, uint32_t(FTextToFileSST.value(text)));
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

void TXLSWriteII::WriteSheetObjects(TXc12DataWorksheet& ws, int index)
{
    (void)index;
    const TXc12SheetView* view = ws.SheetViews().empty() ? nullptr : ws.SheetViews().front().get();
    uint8_t activePane = 3;
    if (view && view->Pane.State == 1 && (view->Pane.XSplit > 0 || view->Pane.YSplit > 0)) {
        const TXc12Pane& p = view->Pane;
        QByteArray b;
        Put16(b, uint16_t(std::lround(p.XSplit)));
        Put16(b, uint16_t(std::lround(p.YSplit)));
        Put16(b, uint16_t(std::max(0, p.TopLeftCell.Row1)));
        Put16(b, uint16_t(std::max(0, p.TopLeftCell.Col1)));
        activePane = p.XSplit > 0 && p.YSplit > 0 ? 0 : p.YSplit > 0 ? 2 : 1;
        Put16(b, activePane);
        FStream.WriteRecord(0x0041, b);
    }
    // The selections of the panes the sheet has; the first cell when none is left.
    const bool hasX = view && view->Pane.State == 1 && view->Pane.XSplit > 0;
    const bool hasY = view && view->Pane.State == 1 && view->Pane.YSplit > 0;
    auto paneExists = [&](int pane) {
        switch (pane) {
        case 3: return true;
        case 2: return hasY;
        case 1: return hasX;
        default: return hasX && hasY;
        }
    };
    int written = 0;
    if (view)
        for (const auto& s : view->Selections) {
            if (!paneExists(s->Pane) || s->Sqref.Count() == 0)
                continue;
            QByteArray sel;
            Put8(sel, s->Pane);
            const int row = std::clamp(s->ActiveCell.Row1, 0, MaxRow), col = std::clamp(s->ActiveCell.Col1, 0, MaxCol);
            Put16(sel, uint16_t(row));
            Put16(sel, uint16_t(col));
            const int n = std::min(s->Sqref.Count(), 1000);
            Put16(sel, uint16_t(std::clamp(s->ActiveCellId, 0, n - 1)));
            Put16(sel, uint16_t(n));
            for (int k = 0; k < n; ++k) {
                const TCellArea* a = s->Sqref.GetItems(k);
                Put16(sel, uint16_t(std::clamp(a->Row1(), 0, MaxRow)));
                Put16(sel, uint16_t(std::clamp(a->Row2(), 0, MaxRow)));
                Put8(sel, uint8_t(std::clamp(a->Col1(), 0, MaxCol)));
                Put8(sel, uint8_t(std::clamp(a->Col2(), 0, MaxCol)));
            }
            FStream.WriteRecord(0x001D, sel);
            ++written;
        }
    if (!written) {
        QByteArray sel;
        Put8(sel, activePane);
        Put16(sel, 0);
        Put16(sel, 0);
        Put16(sel, 0);
        Put16(sel, 1);
        Put16(sel, 0);
        Put16(sel, 0);
        Put8(sel, 0);
        Put8(sel, 0);
        FStream.WriteRecord(0x001D, sel);
    }
    TXc12MergedCells& merged = ws.MergedCells();
    std::vector<TXLSCellArea> areas;
    for (int i = 0; i < merged.Count(); ++i) {
        const TCellArea* a = merged.GetItems(i);
        if (a->Col2() > MaxCol || a->Row2() > MaxRow || a->Col1() < 0 || a->Row1() < 0)
            continue;
        TXLSCellArea x;
        x.Col1 = a->Col1();
        x.Col2 = a->Col2();
        x.Row1 = a->Row1();
        x.Row2 = a->Row2();
        areas.push_back(x);
    }
    for (size_t at = 0; at < areas.size(); at += MaxMergedPerRecord) {
        const size_t n = std::min<size_t>(MaxMergedPerRecord, areas.size() - at);
        QByteArray b;
        Put16(b, uint16_t(n));
        for (size_t k = 0; k < n; ++k) {
            const TXLSCellArea& a = areas[at + k];
            Put16(b, uint16_t(a.Row1));
            Put16(b, uint16_t(a.Row2));
            Put16(b, uint16_t(a.Col1));
            Put16(b, uint16_t(a.Col2));
        }
        FStream.WriteRecord(0x00E5, b);
    }
}

// Texts go into LABEL records, which hold up to 255 characters; numbers into
// RK or NUMBER records, booleans and errors into BOOLERR. A formula's text is
// not written, its result is.
void TXLSWriteII::PullDirectRows(TXc12DataWorksheet& ws) {
    FDirectRows.clear();
    TXLSEventCell& e = FManager.EventCell();
    e.SheetIndex = ws.Index;
    e.SheetName = ws.Name;
    e.Reset();
    e.Stopped = false;
    while (true) {
        FManager.DoWriteCellEvent(true);
        if (!e.IsActive())
            break;
        TDirectRow row;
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
            }
            row.Last = e.Col;
            const int xf = FileXF(e.Style ? e.Style->Index : 0);
            QByteArray& b = row.Cells;
            switch (type) {
            case xctBoolean:
            case xctBooleanFormula:
            case xctError:
            case xctErrorFormula: {
                const bool isError = type == xctError || type == xctErrorFormula;
                PutWords(b, 0x0205, 8, e.Row, e.Col, xf);
                Put8(b, isError ? CellErrorToErrorCode(TXc12CellError(e.GetError())) : (e.GetBoolean() ? 1 : 0));
                Put8(b, isError ? 1 : 0);
                break;
            }
            case xctString:
            case xctStringFormula: {
                const QString text = e.GetString();
                if (text.size() > 255)
                    throw Exception(
                        QStringLiteral("Direct write: the text of cell %1 of sheet \"%2\" has %3 characters, "
                                       "more than the 255 an .xls cell written this way holds")
                            .arg(ColRowToRefStr(e.Col, e.Row), ws.Name)
                            .arg(text.size()));
                QByteArray body;
                PutWords(body, e.Row, e.Col, xf);
                PutString16(body, text);
                PutWords(b, 0x0204, int(body.size()));
                b.append(body);
                break;
            }
            default: {
                const double v = e.GetFloat();
                uint32_t rk;
                if (EncodeRK(v, rk)) {
                    PutWords(b, 0x027E, 10, e.Row, e.Col, xf, rk & 0xFFFF, rk >> 16);
                } else {
                    PutWords(b, 0x0203, 14, e.Row, e.Col, xf);
                    PutF64(b, v);
                }
                break;
            }
            }
            e.Clear();
        }
        if (row.Row >= 0) {
            StepProgress();
            FDirectRows.push_back(std::move(row));
        }
        if (e.Stopped)
            break;
    }
}

// The rows in blocks of 32 as WriteCells writes them: ROW records, the cells, DBCELL.
void TXLSWriteII::WriteDirectCells() {
    for (size_t at = 0; at < FDirectRows.size(); at += RowsPerBlock) {
        const size_t end = std::min(FDirectRows.size(), at + RowsPerBlock);
        QByteArray rows;
        for (size_t i = at; i < end; ++i) {
            const TDirectRow& r = FDirectRows[i];
            PutWords(rows, 0x0208, 16, r.Row, r.First, r.Last + 1, 255, 0, 0);
            Put32(rows, 0x100 | (uint32_t(FirstCellXF) << 16));
        }
        const qint64 start = FStream.Data().size();
        FStream.WriteRaw(rows);
        QByteArray b;
        qint64 previous = start + RowRecordSize;
        for (size_t i = at; i < end; ++i) {
            const qint64 pos = FStream.Data().size();
            FStream.WriteRaw(FDirectRows[i].Cells);
            Put16(b, uint16_t(pos - previous));
            previous = pos;
        }
        const qint64 dbcell = FStream.Data().size();
        QByteArray body;
        Put32(body, uint32_t(dbcell - start));
        body.append(b);
        FStream.WriteRecord(0x00D7, body);
        FDbCells.push_back(uint32_t(dbcell));
    }
}

void TXLSWriteII::WriteSheet(int index)
{
    TXc12DataWorksheet& ws = *FManager.Worksheets().GetItems(index);
    FDirectSheet = FManager.IsDirectWriteSheet(index);
    if (FDirectSheet)
        PullDirectRows(ws);
    TSheet& sheet = FRoot.GetSheet(index);
    TRecordStorageSheet& rs = sheet.Records();
    if (!sheet.Prepared || rs.Count() == 0) {
        rs.CopyDefaults();
        sheet.Prepared = true;
    }
    const TXc12SheetView* view = ws.SheetViews().empty() ? nullptr : ws.SheetViews().front().get();
    for (int i = 0; i < rs.Count(); ++i) {
        const TBiffRecord* r = rs.GetItems(i);
        switch (r->Id) {
        case 0x0809:
            FStream.WriteRecord(r->Id, DefaultBofBody(0x0010));
            WriteIndex(ws);
            break;
        case 0x020B: case 0x00D7: break; // INDEX and DBCELL are written with the cells
        case 0x0055:
            FDefColWidthAt = FStream.Data().size();
            FStream.WriteRecord(r->Id, r->Body);
            break;
        case 0x0200: {
            TXLSCellArea d;
            if (FDirectSheet) {
                for (const TDirectRow& r : FDirectRows) {
                    d.Col1 = d.Col1 < 0 ? r.First : std::min(d.Col1, r.First);
                    d.Col2 = std::max(d.Col2, r.Last);
                }
                if (!FDirectRows.empty()) {
                    d.Row1 = FDirectRows.front().Row;
                    d.Row2 = FDirectRows.back().Row;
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
        case phSheetObjects: WriteSheetObjects(ws, index); break;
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
        case phMargins: {
            const TXc12PageMargins& m = ws.PageMargins();
            const std::pair<uint16_t, double> margins[] = {{0x0026, m.Left}, {0x0027, m.Right}, {0x0028, m.Top}, {0x0029, m.Bottom}};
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
    PatchIndex();
    FDirectRows.clear();
    FDirectSheet = false;
}

// INDEX after the BOF: the rows of the sheet and one DBCELL position per block
// of 32 rows, filled in once the cells are written.
void TXLSWriteII::WriteIndex(TXc12DataWorksheet& ws)
{
    TXLSCellMMU& cells = ws.Cells();
    int rows = 0;
    FFirstRow = FRowEnd = 0;
    if (FDirectSheet) {
        rows = int(FDirectRows.size());
        if (rows > 0) {
            FFirstRow = FDirectRows.front().Row;
            FRowEnd = FDirectRows.back().Row + 1;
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
    FIndexAt = FStream.Data().size();
    FStream.WriteRecord(0x020B, QByteArray(16 + 4 * ((rows + RowsPerBlock - 1) / RowsPerBlock), '\0'));
}

void TXLSWriteII::PatchIndex()
{
    if (FIndexAt < 0)
        return;
    QByteArray& d = FStream.Data();
    const int entries = (Get16At(d, FIndexAt + 2) - 16) / 4;
    if (int(FDbCells.size()) != entries)
        throw Exception(QStringLiteral("The sheet's row blocks changed while it was written"));
    const qint64 body = FIndexAt + 4;
    Patch32(d, body + 4, uint32_t(FFirstRow));
    Patch32(d, body + 8, uint32_t(FRowEnd));
    Patch32(d, body + 12, uint32_t(FDefColWidthAt));
    for (int i = 0; i < entries; ++i)
        Patch32(d, body + 16 + 4 * i, FDbCells[size_t(i)]);
    FIndexAt = -1;
}

int TXLSWriteII::FileSheetRef(int held) const
{
    const int sheets = FManager.Worksheets().Count();
    if (held < TXLSFormulaHandler::KeptRefBase)
        return held < sheets ? held : -1;
    const int k = held - TXLSFormulaHandler::KeptRefBase;
    return k < int(FRoot.Formulas().Sheets.size()) ? sheets + k : -1;
}

bool TXLSWriteII::WriteFormula(TXLSCellMMU& cells, const TXLSCellItem& item, int row, int col, int xf, QByteArray& out)
{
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
                FRoot.OnWarning(QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: %3")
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
                WalkFormulaTokens(
                    tokens, b.mid(8 + cce),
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
