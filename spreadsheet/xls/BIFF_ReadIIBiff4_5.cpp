// Excel 2.1, 3.0 and 4.0 files (BIFF2 to BIFF4) in a plain record stream: a
// worksheet, or an Excel 4.0 workbook whose globals list its sheets and whose
// sheet substreams follow them, each with its own fonts and formats. Read into
// the model; nothing is kept for writing.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"

#include <cstring>
#include <set>

namespace {
constexpr int MaxCol = 255;
constexpr int MaxRow = 65535;
constexpr int MaxFormats = 4096;
constexpr size_t MaxBundleSheets = 4096;

// The number formats an Excel 4.0 file starts from, by index.
const char* const Biff4Formats[] = {"General",
                                    "0",
                                    "0.00",
                                    "#,##0",
                                    "#,##0.00",
                                    "#,##0\\ _$;\\-#,##0\\ _$",
                                    "#,##0\\ _$;[Red]\\-#,##0\\ _$",
                                    "#,##0.00\\ _$;\\-#,##0.00\\ _$",
                                    "#,##0.00\\ _$;[Red]\\-#,##0.00\\ _$",
                                    "#,##0\\ \"kr\";\\-#,##0\\ \"kr\"",
                                    "#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\"",
                                    "#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\"",
                                    "#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\"",
                                    "0%",
                                    "0.00%",
                                    "0.00E+00",
                                    "#\" \"?/?",
                                    "#\" \"?\?/??",  // \? keeps the text from reading as a trigraph
                                    "yyyy/mm/dd",
                                    "dd/mmm/yy",
                                    "dd/mmm",
                                    "mmm/yy",
                                    "h:mm\\ AM/PM",
                                    "h:mm:ss\\ AM/PM",
                                    "hh:mm",
                                    "hh:mm:ss",
                                    "yyyy/mm/dd\\ hh:mm",
                                    "##0.0E+0",
                                    "mm:ss",
                                    "@",
                                    "_-* #,##0\\ \"$\"_-;\\-* #,##0\\ \"$\"_-;_-* \"-\"\\ \"$\"_-;_-@_-",
                                    "_-* #,##0\\ _$_-;\\-* #,##0\\ _$_-;_-* \"-\"\\ _$_-;_-@_-",
                                    "_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"??\\ \"kr\"_-;_-@_-",
                                    "_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"??\\ _$_-;_-@_-"};
}  // namespace

QString TXLSReadII::Biff4Error(int count, uint16_t id, qint64 headerPos, const QString& message) const {
    return QStringLiteral("%1Error on reading record # %2, %3 Offs: %4\r%5")
        .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
        .arg(count)
        .arg(QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper())
        .arg(QStringLiteral("%1").arg(uint32_t(headerPos), 8, 16, QLatin1Char('0')).toUpper())
        .arg(message);
}

void TXLSReadII::ReadBiff4() {
    // The substream type of the first BOF tells a workbook from a single sheet.
    uint16_t id = 0, length = 0, type = 0;
    if (FStream.ReadHeader(id, length) && (id & 0xFF) == 0x09) {
        const QByteArray body = FStream.ReadBody(length, id);
        if (body.size() >= 4)
            type = uint16_t(uint8_t(body[2]) | (uint8_t(body[3]) << 8));
    }
    FStream.Seek(0);
    if (type == 0x0100)
        ReadBiff4Workbook();
    else
        ReadBiff4Sheet(QStringLiteral("Sheet1"), hsVisible, false);
    FManager.AfterRead();
}

void TXLSReadII::ReadBiff4Workbook() {
    // The globals: code page, date system and the list of sheets.
    struct TBundle {
        QString Name;
        uint32_t Position = 0;  // of the sheet's BOF; 0 when the record does not say
        THiddenState State = hsVisible;
    };
    std::vector<TBundle> bundles;
    int count = 0;
    uint16_t id = 0, length = 0;
    bool ended = false;
    while (!ended) {
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length))
            break;
        try {
            const QByteArray body = FStream.ReadBody(length, id);
            TBiffCursor c(body, id);
            switch (id) {
            case 0x0409:
                if (count > 0)
                    throw Exception(QStringLiteral("A BOF inside the workbook globals"));
                break;
            case 0x000A: ended = true; break;
            case 0x002F: throw Exception(QStringLiteral("Encrypted Excel 2.1 to 4.0 worksheets are not supported"));
            case 0x0042: {
                const int cp = c.U16();
                FRoot.CodePage = cp;
                FCodePage = CodePageName(cp);
                break;
            }
            case 0x0022: FManager.Workbook().WorkbookPr.Date1904 = c.U16() == 1; break;
            case 0x008E:    // BUNDLESHEET: the sheet's BOF position, options, name
            case 0x0085: {  // the same without the position
                if (bundles.size() >= MaxBundleSheets)
                    throw Exception(QStringLiteral("More than %1 sheets").arg(MaxBundleSheets));
                TBundle b;
                if (id == 0x008E)
                    b.Position = c.U32();
                b.State = THiddenState(std::min(c.U16() & 3, 2));
                b.Name = c.ByteString8(FCodePage);
                if (id == 0x008E && (b.Position == 0 || b.Position >= FStream.Size()))
                    throw Exception(QStringLiteral("Sheet \"%1\" starts at offset %2, outside the file")
                                        .arg(b.Name)
                                        .arg(b.Position));
                bundles.push_back(b);
                break;
            }
            default: break;
            }
        } catch (const Exception& e) {
            throw Exception(Biff4Error(count, id, headerPos, e.Message()));
        }
        ++count;
    }
    if (!ended)
        throw Exception(QStringLiteral("%1The workbook globals end early at offset %2 (no EOF record)")
                            .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
                            .arg(FStream.Position()));
    // The sheet substreams: where their BUNDLESHEET says, or one after the
    // other (records between them, such as BUNDLEHEADER, are passed over).
    auto nextBof = [&]() {
        while (true) {
            const qint64 at = FStream.Position();
            if (!FStream.ReadHeader(id, length))
                return false;
            if ((id & 0xFF) == 0x09) {
                FStream.Seek(at);
                return true;
            }
            FStream.ReadBody(length, id);
        }
    };
    std::set<QString> used;
    auto freeName = [&](QString name) {
        const QString base = name.isEmpty() ? QStringLiteral("Sheet") : name;
        for (int n = name.isEmpty() ? 1 : 2; name.isEmpty() || used.count(name.toUpper()); ++n)
            name = base + QString::number(n);
        used.insert(name.toUpper());
        return name;
    };
    size_t sheets = 0;
    for (size_t i = 0; i < bundles.size() || (bundles.empty() && i < MaxBundleSheets); ++i) {
        if (FRoot.Aborted)
            return;
        if (i < bundles.size() && bundles[i].Position)
            FStream.Seek(bundles[i].Position);
        else if (!nextBof()) {
            if (i < bundles.size())
                Warn(QStringLiteral("Sheet \"%1\" is missing from the file").arg(bundles[i].Name));
            break;
        }
        const TBundle b = i < bundles.size() ? bundles[i] : TBundle{};
        if (ReadBiff4Sheet(freeName(b.Name), b.State, true))
            ++sheets;
    }
    if (!sheets)
        throw Exception(QStringLiteral("%1The Excel 4.0 workbook holds no worksheet")
                            .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": ")));
}

bool TXLSReadII::ReadBiff4Sheet(const QString& name, THiddenState state, bool inWorkbook) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    // File format index -> code, from the FORMAT records in order (the defaults first).
    QStringList formats;
    for (const char* f : Biff4Formats)
        formats << QString::fromLatin1(f);
    int formatCount = 0;
    bool formatsStored = false;
    std::vector<int> fileXF;    // file XF -> model XF
    std::map<int, int> attrXF;  // BIFF2 cell attributes (format index) -> model XF
    int nextXF = -1;            // BIFF2: the IXFE of the next cell
    // A code gets one model id for all the sheets of a workbook.
    auto formatId = [&](int index) {
        if (index < 0 || index >= formats.size())
            return 0;
        const QString& code = formats[index];
        if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            return 0;
        auto it = FBiff4Formats.constFind(code);
        if (it != FBiff4Formats.constEnd())
            return it.value();
        const int id = 165 + int(FBiff4Formats.size());
        FBiff4Formats.insert(code, id);
        ss.NumFmts().SetFormatAt(code, id);
        return id;
    };
    auto storeFormats = [&]() {
        if (formatsStored)
            return;
        formatsStored = true;
        for (int i = 0; i < formats.size(); ++i)
            formatId(i);
    };
    auto newXF = [&](int fontIndex, int formatIndex) {
        storeFormats();
        TXc12XF* xf = ss.XFs().Add();
        const int font = fontIndex + 1;
        xf->SetFont(ss.Fonts().GetItems(font < ss.Fonts().Count() ? font : 0));
        const int id = formatId(formatIndex);
        xf->SetNumberFormat(ss.NumFmts().GetItems(id < ss.NumFmts().Count() ? id : 0));
        xf->SetFill(ss.Fills().GetItems(0));
        xf->SetBorder(ss.Borders().GetItems(0));
        ss.XFEditor().UseXF(xf);
        return xf->Index;
    };
    // The model XF of a cell: BIFF2 cells carry their number format in their
    // attribute bytes, later versions an XF index.
    auto cellXF = [&](TBiffCursor& c) {
        if (FVersion == 2) {
            const uint8_t a0 = c.U8(), a1 = c.U8();
            c.U8();
            int xfIndex = a0 & 0x3F;
            if (xfIndex == 63 && nextXF >= 0)
                xfIndex = nextXF;
            nextXF = -1;
            const int format = a1 & 0x3F, font = a1 >> 6;
            (void)xfIndex;
            const int key = format | (font << 8);
            auto it = attrXF.find(key);
            if (it == attrXF.end())
                it = attrXF.emplace(key, newXF(font, format)).first;
            return it->second;
        }
        const int index = c.U16();
        return index < int(fileXF.size()) ? fileXF[size_t(index)] : 0;
    };
    auto place = [&](int col, int row) {
        if (col < 0 || col > MaxCol || row < 0 || row > MaxRow) {
            Warn(QStringLiteral("Cell outside the grid skipped: column %1, row %2 of sheet \"%3\"")
                     .arg(col + 1)
                     .arg(row + 1)
                     .arg(FWorksheet->Name));
            return false;
        }
        return true;
    };
    auto text8 = [&](TBiffCursor& c, int count) {
        const QByteArray raw = c.Bytes(std::min(count, c.Left()));
        return DecodeBytes(raw.constData(), int(raw.size()), FCodePage);
    };

    // The worksheet, made at its BOF: a chart or macro sheet of a workbook is passed over.
    TXc12DataWorksheet* ws = nullptr;
    auto addSheet = [&]() {
        const int n = FManager.Worksheets().Count();
        ws = FManager.Worksheets().Add(n + 1);
        ws->Name = name;
        TSheet& sheet = FRoot.AddSheet();
        sheet.AssignName(ws->Name);
        sheet.Hidden = state;
        sheet.Prepared = true;
        TXc12Sheet* ms = FManager.Workbook().Sheets.Add();
        ms->Name = ws->Name;
        ms->SheetId = n + 1;
        ms->State = state;
        FWorksheet = ws;
    };
    int skipDepth = 0;  // nested substreams of a sheet passed over

    struct TPendingText {
        bool Active = false;
        int Col = 0, Row = 0, XF = 0;
    } pendingText;
    int count = 0;
    uint16_t id = 0, length = 0;
    bool ended = false;
    while (!ended) {
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length))
            break;
        if (FRoot.Aborted)
            return ws != nullptr;
        try {
            const QByteArray body = FStream.ReadBody(length, id);
            TBiffCursor c(body, id);
            c.CodePage = FCodePage;
            if (skipDepth) {
                if ((id & 0xFF) == 0x09)
                    ++skipDepth;
                else if (id == 0x000A && --skipDepth == 0)
                    return false;
                ++count;
                continue;
            }
            if (id != 0x0007 && id != 0x0207)
                pendingText.Active = false;
            switch (id) {
            case 0x0009:
            case 0x0209:
            case 0x0409: {
                if (count > 0)
                    throw Exception(
                        QStringLiteral("A second BOF: only single worksheets of Excel 2.1 to 4.0 are read"));
                c.U16();
                const uint16_t type = c.U16();
                if (type == 0x0100)
                    throw Exception(QStringLiteral("An Excel 4.0 workbook inside a workbook"));
                if (type != 0x0010 && inWorkbook) {
                    Warn(QStringLiteral("Sheet \"%1\" is a chart or macro sheet: not read").arg(name));
                    skipDepth = 1;
                    break;
                }
                if (type != 0x0010)
                    throw Exception(
                        QStringLiteral("Only Excel 2.1 to 4.0 worksheets are read (this is a chart or macro sheet)"));
                addSheet();
                break;
            }
            case 0x000A: ended = true; break;
            case 0x002F: throw Exception(QStringLiteral("Encrypted Excel 2.1 to 4.0 worksheets are not supported"));
            default:
                if (!ws)
                    throw Exception(QStringLiteral("The sheet does not start with a BOF record"));
                break;
            }
            if (ended || (id & 0xFF) == 0x09) {
                ++count;
                continue;
            }
            TXLSCellMMU& cells = ws->Cells();
            switch (id) {
            case 0x0042: {
                const int cp = c.U16();
                FRoot.CodePage = cp;
                FCodePage = CodePageName(cp);
                break;
            }
            case 0x0022: FManager.Workbook().WorkbookPr.Date1904 = c.U16() == 1; break;
            case 0x0031:
            case 0x0231: {
                TXc12Font* f = ss.Fonts().Add();
                f->SetSize(c.U16() / 20.0);
                const uint16_t options = c.U16();
                uint8_t style = 0;
                if (options & 1)
                    style |= 1;
                if (options & 2)
                    style |= 2;
                if (options & 8)
                    style |= 8;
                f->SetStyle(style);
                if (options & 4)
                    f->SetUnderline(xulSingle);
                if (id == 0x0231) {
                    TXc12Color col;
                    const uint16_t colour = c.U16();
                    MakeXc12ColorIndexed(col, colour < 256 ? colour : 0);
                    f->SetColor(col);
                }
                f->SetName(c.ByteString8(FCodePage));
                if (ss.Fonts().Count() == 5)
                    ss.Fonts().Add();  // the model's placeholder at index 4, as for later versions
                break;
            }
            case 0x001E:
            case 0x041E: {
                if (id == 0x041E)
                    c.U16();
                if (formatCount < MaxFormats) {
                    const QString code = c.ByteString8(FCodePage);
                    while (formats.size() <= formatCount)
                        formats << QStringLiteral("General");
                    formats[formatCount] = code;
                    ++formatCount;
                }
                break;
            }
            case 0x0043:
            case 0x0243:
            case 0x0443: {
                if (fileXF.size() >= 4050)
                    break;
                const uint8_t font = c.U8();
                const uint8_t format = c.U8();
                fileXF.push_back(newXF(font, format));
                break;
            }
            case 0x0044: nextXF = c.U16(); break;  // IXFE (BIFF2)
            case 0x0001:
            case 0x0201: {  // BLANK
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                if (place(col, row))
                    cells.SetBlank(col, row, xf);
                break;
            }
            case 0x0002: {  // INTEGER (BIFF2)
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const double v = c.U16();
                if (place(col, row))
                    PutFloat(col, row, xf, v);
                break;
            }
            case 0x0003:
            case 0x0203: {  // NUMBER
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const double v = c.F64();
                if (place(col, row))
                    PutFloat(col, row, xf, v);
                break;
            }
            case 0x027E: {  // RK
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const double v = DecodeRK(c.U32());
                if (place(col, row))
                    PutFloat(col, row, xf, v);
                break;
            }
            case 0x0004:
            case 0x0204: {  // LABEL
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const int n = id == 0x0004 ? c.U8() : c.U16();
                const QString text = text8(c, n);
                if (place(col, row))
                    StoreString(col, row, xf, text);
                break;
            }
            case 0x0005:
            case 0x0205: {  // BOOLERR
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const uint8_t v = c.U8(), isError = c.U8();
                if (!place(col, row))
                    break;
                if (isError)
                    PutError(col, row, xf, ErrorCodeToCellError(v));
                else
                    PutBoolean(col, row, xf, v != 0);
                break;
            }
            case 0x0006:
            case 0x0206:
            case 0x0406: {  // FORMULA: its value as the file holds it
                const int row = c.U16(), col = c.U16(), xf = cellXF(c);
                const QByteArray result = c.Bytes(8);
                if (!place(col, row))
                    break;
                if (uint8_t(result[6]) == 0xFF && uint8_t(result[7]) == 0xFF) {
                    switch (uint8_t(result[0])) {
                    case 0: pendingText = {true, col, row, xf}; break;
                    case 1: PutBoolean(col, row, xf, result[2] != 0); break;
                    case 2: PutError(col, row, xf, ErrorCodeToCellError(uint8_t(result[2]))); break;
                    case 3: StoreString(col, row, xf, QString()); break;
                    default: break;
                    }
                } else {
                    double v;
                    std::memcpy(&v, result.constData(), 8);
                    PutFloat(col, row, xf, v);
                }
                break;
            }
            case 0x0007:
            case 0x0207: {  // STRING: the text result of the formula before
                if (pendingText.Active) {
                    const int n = id == 0x0007 ? c.U8() : c.U16();
                    StoreString(pendingText.Col, pendingText.Row, pendingText.XF, text8(c, n));
                    pendingText.Active = false;
                }
                break;
            }
            default: break;
            }
        } catch (const Exception& e) {
            throw Exception(Biff4Error(count, id, headerPos, e.Message()));
        }
        ++count;
    }
    if (!ended)
        throw Exception(QStringLiteral("%1The worksheet ends early at offset %2 (no EOF record)")
                            .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
                            .arg(FStream.Position()));
    FWorksheet = nullptr;
    return ws != nullptr;
}
