// Excel 2.1, 3.0 and 4.0 files (BIFF2 to BIFF4) in a plain record stream: a
// worksheet, or an Excel 4.0 workbook whose globals list its sheets and whose
// sheet substreams follow them, each with its own fonts and formats. Read into
// the model; nothing is kept for writing.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_RecordTable5.h"

#include <cstring>
#include <set>

namespace {
// FORMAT records past this many are ignored rather than refused, so the file still loads and cells
// that point at a dropped code fall back to General.
constexpr int MaxFormats = 4096;
// Bounds the number of listed sheets and also the number of passes in ReadBiff4Workbook when the
// globals list none.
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

// Looks at the first record, rewinds, then hands the whole stream to one of two paths. A stream
// that opens with no BOF, or with a body shorter than four bytes, leaves type at 0 and goes down
// the single sheet path, where the checks in TBiff4Sheet apply.
void TXLSReadII::ReadBiff4() {
    // The substream type of the first BOF tells a workbook from a single sheet.
    uint16_t id = 0, length = 0, type = 0;
    if (FStream.ReadHeader(id, length) && IsBofId(id)) {
        const QByteArray body = FStream.Read(length, id);
        if (body.size() >= 4)
            type = uint16_t(BodyU16(body, 2));
    }
    // Both readers expect to meet the BOF themselves, so the record read above has to be given
    // back.
    FStream.Seek(0);
    if (type == bofWorkspace)
        ReadBiff4Workbook();
    else
        ReadBiff4Sheet(QStringLiteral("Sheet1"), hsVisible, false);
    // Runs once, after the last sheet. An exception from either reader passes it by.
    FManager.AfterRead();
}

// The globals of an Excel 4.0 workbook: code page, date system and the list of sheets.
std::vector<TXLSReadII::TBiff4Bundle> TXLSReadII::ReadBiff4Globals() {
    std::vector<TBiff4Bundle> bundles;
    // Index of the current record, used to recognise the first one and to place it in error
    // messages.
    int count = 0;
    uint16_t id = 0, length = 0;
    bool ended = false;
    while (!ended) {
        // Taken before the header is read, so that an error names the start of the record and not
        // a point inside it.
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length))
            break;
        try {
            const QByteArray body = FStream.Read(length, id);
            TBiffCursor c(body, id);
            switch (id) {
            case ridBOF4:
                // Only the first record may be the BOF. A later one means a sheet substream has
                // begun before the globals reached their EOF.
                if (count > 0)
                    throw Exception(QStringLiteral("A BOF inside the workbook globals"));
                break;
            case ridEOF: ended = true; break;
            case ridFILEPASS:
                throw Exception(QStringLiteral("Encrypted Excel 2.1 to 4.0 worksheets are not supported"));
            // Sheet names are decoded with whatever code page is set at that moment, so this
            // record takes effect only for the names that come after it.
            case ridCODEPAGE: {
                const int cp = c.U16();
                FRoot.CodePage = cp;
                FCodePage = CodePageName(cp);
                break;
            }
            case ridDATEMODE: FManager.Workbook().WorkbookPr.Date1904 = c.U16() == 1; break;
            case ridBUNDLESHEET:  // the sheet's BOF position, options, name
            case ridBOUNDSHEET:   // the same without the position
            {
                if (bundles.size() >= MaxBundleSheets)
                    throw Exception(QStringLiteral("More than %1 sheets").arg(MaxBundleSheets));
                TBiff4Bundle b;
                if (id == ridBUNDLESHEET)
                    b.Position = c.U32();
                // The two low bits give the state, and 3 is brought down to 2 so that the cast
                // stays on the values 0 to 2.
                b.State = THiddenState(std::min(c.U16() & 3, 2));
                b.Name = c.ByteString8(FCodePage);
                // Offset 0 is where the globals themselves begin, and ReadBiff4Workbook takes a
                // zero Position to mean that none was given. An offset equal to the file size is
                // refused too, since no byte is left there.
                if (id == ridBUNDLESHEET && (b.Position == 0 || b.Position >= FStream.Size()))
                    throw Exception(QStringLiteral("Sheet \"%1\" starts at offset %2, outside the file")
                                        .arg(b.Name)
                                        .arg(b.Position));
                bundles.push_back(b);
                break;
            }
            default: break;
            }
        } catch (const Exception& e) {
            // Errors thrown in the cases above, the sheet checks included, are thrown again with
            // the record's index, id and offset added.
            throw RecordError(count, id, headerPos, e.Message());
        }
        ++count;
    }
    // Reached without an EOF when no further header could be read, so the list of sheets may be
    // incomplete and is not used.
    if (!ended)
        throw Exception(QStringLiteral("%1The workbook globals end early at offset %2 (no EOF record)")
                            .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
                            .arg(FStream.Position()));
    return bundles;
}

// Reads the globals, then one substream for each listed sheet. Without a list it takes the
// substreams in stream order and makes up their names. Chart and macro sheets are passed over and
// do not count as sheets read.
void TXLSReadII::ReadBiff4Workbook() {
    const std::vector<TBiff4Bundle> bundles = ReadBiff4Globals();
    // The sheet substreams: where their BUNDLESHEET says, or one after the
    // other (records between them, such as BUNDLEHEADER, are passed over).
    auto nextBof = [&]() {
        // The id is only peeked at, so the BOF is still unread when ReadBiff4Sheet starts. The
        // search begins where the stream stands, which is after the globals or after the sheet
        // read last.
        while (!IsBofId(FStream.PeekRecordId()))
            if (!FStream.SkipRecord())
                return false;
        return true;
    };
    // Holds upper case names, so "Data" and "DATA" count as the same sheet name.
    std::set<QString> used;
    auto freeName = [&](QString name) {
        const QString base = name.isEmpty() ? QStringLiteral("Sheet") : name;
        // An empty name starts at 1 and a taken one at 2: unnamed sheets become "Sheet1",
        // "Sheet2", and a second "Data" becomes "Data2", a third "Data3". The number is added to
        // base, not to the last attempt, so it doesn't pile up as "Data23".
        for (int n = name.isEmpty() ? 1 : 2; name.isEmpty() || used.count(XLSUpperCase(name)); ++n)
            name = base + QString::number(n);
        used.insert(XLSUpperCase(name));
        return name;
    };
    size_t sheets = 0;
    // With a list, one pass for each entry. With an empty list the limit only bounds the loop,
    // which normally ends at the break when no BOF is left.
    for (size_t i = 0; i < bundles.size() || (bundles.empty() && i < MaxBundleSheets); ++i) {
        // Returning here also skips the check for an empty workbook below, so an abort is not
        // reported as a file without worksheets.
        if (FRoot.Aborted)
            return;
        // A BOUNDSHEET entry has no position, and its sheet is the next BOF found from the current
        // place.
        if (i < bundles.size() && bundles[i].Position)
            FStream.Seek(bundles[i].Position);
        else if (!nextBof()) {
            // Without a list, running out of BOFs is the normal end and gives no warning.
            if (i < bundles.size())
                Warn(QStringLiteral("Sheet \"%1\" is missing from the file").arg(bundles[i].Name));
            break;
        }
        const TBiff4Bundle b = i < bundles.size() ? bundles[i] : TBiff4Bundle{};
        // The name is claimed before the sheet type is known. If the first unlisted substream is a
        // chart, it uses up "Sheet1" and the worksheet after it is "Sheet2".
        if (ReadBiff4Sheet(freeName(b.Name), b.State, true))
            ++sheets;
    }
    if (!sheets)
        throw Exception(QStringLiteral("%1The Excel 4.0 workbook holds no worksheet")
                            .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": ")));
}

// One worksheet substream of BIFF2 to BIFF4: its own fonts, number formats
// and cell formats, read into a new model sheet made at its BOF.
class TXLSReadII::TBiff4Sheet {
public:
    // The object keeps references to the reader and its style sheet and serves a single substream.
    // ReadBiff4Sheet makes a new one each time, which keeps the format and XF tables of one sheet
    // apart from the next.
    TBiff4Sheet(TXLSReadII& reader, const QString& name, THiddenState state, bool inWorkbook);
    // Up to the sheet's EOF; false for a chart or macro sheet of a workbook, which is passed over.
    bool Read();

private:
    using THandler = void (TBiff4Sheet::*)(uint16_t id, TBiffCursor& c);
    // BOF, EOF and FILEPASS: true when the record is taken.
    bool Structure(uint16_t id, TBiffCursor& c);
    void Bof(TBiffCursor& c);
    void AddSheet();
    void Record(uint16_t id, TBiffCursor& c);
    void CodePage(uint16_t id, TBiffCursor& c);
    void DateMode(uint16_t id, TBiffCursor& c);
    void Font(uint16_t id, TBiffCursor& c);
    void Format(uint16_t id, TBiffCursor& c);
    void XF(uint16_t id, TBiffCursor& c);
    void Ixfe(uint16_t id, TBiffCursor& c);
    void Blank(uint16_t id, TBiffCursor& c);
    void Integer(uint16_t id, TBiffCursor& c);
    void Number(uint16_t id, TBiffCursor& c);
    void Rk(uint16_t id, TBiffCursor& c);
    void Label(uint16_t id, TBiffCursor& c);
    void BoolErr(uint16_t id, TBiffCursor& c);
    void Formula(uint16_t id, TBiffCursor& c);
    void FormulaString(uint16_t id, TBiffCursor& c);

    // Where the cells of this version hold their format.
    TBiffCellFormat CellFormat() const;
    // The model XF of a cell's format as its record holds it.
    int ModelXF(int xf);
    // A code gets one model id for all the sheets of a workbook.
    int FormatId(int index);
    int NewXF(int fontIndex, int formatIndex);
    QString Text8(TBiffCursor& c, int count) const;

    // State that outlasts the sheet lives here: the code page, the date system and the ids given
    // to format codes. A CODEPAGE in one sheet therefore stays in force for the next until another
    // replaces it.
    TXLSReadII& R;
    TXc12DataStyleSheet& FStyles;
    const QString FName;
    const THiddenState FState;
    const bool FInWorkbook;
    // File format index -> code, from the FORMAT records in order (the defaults first).
    QStringList FFormats;
    // FORMAT records taken so far, which is also the slot in FFormats that the next one fills.
    int FFormatCount = 0;
    // Set once the codes have gone into the model, which happens with the first XF made.
    bool FFormatsStored = false;
    std::vector<int> FFileXF;    // file XF -> model XF
    std::map<int, int> FAttrXF;  // BIFF2 cell attributes (format and font) -> model XF
    // Null until Bof accepts a worksheet. Structure uses this to detect records before the BOF,
    // and Read to tell whether a sheet was made.
    TXc12DataWorksheet* FWs = nullptr;
    int FSkipDepth = 0;  // nested substreams of a sheet passed over
    bool FEnded = false;
    bool FSkipped = false;  // a chart or macro sheet passed over to its EOF
    // A formula whose text result the STRING record after it holds.
    struct TPendingText {
        bool Active = false;
        int Col = 0, Row = 0, XF = 0;
    } FPendingText;
};

TXLSReadII::TBiff4Sheet::TBiff4Sheet(TXLSReadII& reader, const QString& name, THiddenState state, bool inWorkbook)
    : R(reader), FStyles(reader.FManager.StyleSheet()), FName(name), FState(state), FInWorkbook(inWorkbook) {
    // Each sheet starts from its own copy of the defaults, so codes replaced by one sheet's FORMAT
    // records don't show up in another.
    for (const char* f : Biff4Formats)
        FFormats << QString::fromLatin1(f);
}

bool TXLSReadII::ReadBiff4Sheet(const QString& name, THiddenState state, bool inWorkbook) {
    TBiff4Sheet sheet(*this, name, state, inWorkbook);
    return sheet.Read();
}

// Takes records until the EOF. Structure sees each one first, and what it does not take goes to
// Record and its handlers. On a normal end, or when a chart is passed over, the stream stands just
// after the substream's EOF, where the search for the next sheet goes on.
bool TXLSReadII::TBiff4Sheet::Read() {
    TXLSStream& stream = R.FStream;
    int count = 0;
    uint16_t id = 0, length = 0;
    while (!FEnded) {
        const qint64 headerPos = stream.Position();
        if (!stream.ReadHeader(id, length))
            break;
        // An aborted read still reports true if the sheet had been added to the model, with the
        // cells read up to then.
        if (R.FRoot.Aborted)
            return FWs != nullptr;
        try {
            const QByteArray body = stream.Read(length, id);
            TBiffCursor c(body, id);
            // Set for each record, since a CODEPAGE record may have changed it since the last one.
            c.CodePage = R.FCodePage;
            if (!Structure(id, c))
                Record(id, c);
            if (FSkipped)
                return false;
        } catch (const Exception& e) {
            throw R.RecordError(count, id, headerPos, e.Message());
        }
        ++count;
    }
    if (!FEnded)
        throw Exception(QStringLiteral("%1The worksheet ends early at offset %2 (no EOF record)")
                            .arg(R.FRoot.Filename().isEmpty() ? QString() : R.FRoot.Filename() + QStringLiteral(": "))
                            .arg(stream.Position()));
    // AddSheet pointed the reader at this worksheet. It is cleared so that nothing is written to a
    // finished sheet.
    R.FWorksheet = nullptr;
    return FWs != nullptr;
}

bool TXLSReadII::TBiff4Sheet::Structure(uint16_t id, TBiffCursor& c) {
    // Skipping goes before everything else, so the records of a chart are not checked or handled.
    // Bof sets the depth to 1; an embedded BOF makes it 2, its EOF 1 again, and the chart's own
    // EOF brings it to 0 and ends the skip.
    if (FSkipDepth) {
        if (IsBofId(id))
            ++FSkipDepth;
        else if (id == ridEOF && --FSkipDepth == 0)
            FSkipped = true;
        return true;
    }
    // A text result counts only if its STRING record directly follows the formula. Any other
    // record drops the wait, so a later STRING can't land in the wrong cell.
    if (id != ridSTRING2 && id != ridSTRING)
        FPendingText.Active = false;
    switch (id) {
    case ridBOF2:
    case ridBOF3:
    case ridBOF4: Bof(c); return true;
    case ridEOF: FEnded = true; return true;
    case ridFILEPASS: throw Exception(QStringLiteral("Encrypted Excel 2.1 to 4.0 worksheets are not supported"));
    default:
        // Reached for ordinary records only. The handlers can therefore rely on FWs being set.
        if (!FWs)
            throw Exception(QStringLiteral("The sheet does not start with a BOF record"));
        return IsBofId(id);
    }
}

void TXLSReadII::TBiff4Sheet::Bof(TBiffCursor& c) {
    if (FWs)
        throw Exception(QStringLiteral("A second BOF: only single worksheets of Excel 2.1 to 4.0 are read"));
    // The type is the second word, the same one ReadBiff4 looks at. The first is stepped over,
    // since the version is taken from the reader.
    c.U16();
    const uint16_t type = c.U16();
    if (type == bofWorkspace)
        throw Exception(QStringLiteral("An Excel 4.0 workbook inside a workbook"));
    // Inside a workbook the other sheets may still be worth reading, so this is a warning. In a
    // file that holds a single sheet there would be nothing left to read, and the next check
    // throws.
    if (type != bofWorksheet && FInWorkbook) {
        R.Warn(QStringLiteral("Sheet \"%1\" is a chart or macro sheet: not read").arg(FName));
        FSkipDepth = 1;
        return;
    }
    if (type != bofWorksheet)
        throw Exception(QStringLiteral("Only Excel 2.1 to 4.0 worksheets are read (this is a chart or macro sheet)"));
    AddSheet();
}

// A sheet has three entries, the worksheet with its cells, the root's sheet and the workbook's
// sheet list. They must be added together with the same name and state to stay in step. With two
// sheets present, n is 2 and the new one gets id 3.
void TXLSReadII::TBiff4Sheet::AddSheet() {
    TXc12Manager& m = R.FManager;
    const int n = m.Worksheets().Count();
    FWs = m.Worksheets().Add(n + 1);
    FWs->Name = FName;
    TSheet& sheet = R.FRoot.AddSheet();
    sheet.AssignName(FWs->Name);
    sheet.Hidden = FState;
    sheet.Prepared = true;
    TXc12Sheet* ms = m.Workbook().Sheets.Add();
    ms->Name = FWs->Name;
    ms->SheetId = n + 1;
    ms->State = FState;
    R.FWorksheet = FWs;
}

// Finds the handler by record id. One handler serves the ids of several versions and gets the id
// because the layouts differ. Ids not in the table are ignored, and as Read has already taken the
// whole body, the stream stays in step.
void TXLSReadII::TBiff4Sheet::Record(uint16_t id, TBiffCursor& c) {
    static constexpr TBiffRecordTable<THandler> table = {
        {{ridCODEPAGE}, &TBiff4Sheet::CodePage},
        {{ridDATEMODE}, &TBiff4Sheet::DateMode},
        {{ridFONT, ridFONT3}, &TBiff4Sheet::Font},
        {{ridFORMAT2, ridFORMAT}, &TBiff4Sheet::Format},
        {{ridXF2, ridXF3, ridXF4}, &TBiff4Sheet::XF},
        {{ridIXFE}, &TBiff4Sheet::Ixfe},
        {{ridBLANK2, ridBLANK}, &TBiff4Sheet::Blank},
        {{ridINTEGER}, &TBiff4Sheet::Integer},
        {{ridNUMBER2, ridNUMBER}, &TBiff4Sheet::Number},
        {{ridRK}, &TBiff4Sheet::Rk},
        {{ridLABEL2, ridLABEL}, &TBiff4Sheet::Label},
        {{ridBOOLERR2, ridBOOLERR}, &TBiff4Sheet::BoolErr},
        {{ridFORMULA, ridFORMULA3, ridFORMULA4}, &TBiff4Sheet::Formula},
        {{ridSTRING2, ridSTRING}, &TBiff4Sheet::FormulaString},
    };
    if (const THandler handler = table.Find(id))
        (this->*handler)(id, c);
}

// Affects only text decoded from here on. Font names, format codes and labels read earlier keep
// the decoding they had.
void TXLSReadII::TBiff4Sheet::CodePage(uint16_t, TBiffCursor& c) {
    const int cp = c.U16();
    R.FRoot.CodePage = cp;
    R.FCodePage = CodePageName(cp);
}

// The date system belongs to the whole workbook, so the last DATEMODE read, from the globals or
// any sheet, decides it for all sheets.
void TXLSReadII::TBiff4Sheet::DateMode(uint16_t, TBiffCursor& c) {
    R.FManager.Workbook().WorkbookPr.Date1904 = c.U16() == 1;
}

void TXLSReadII::TBiff4Sheet::Font(uint16_t id, TBiffCursor& c) {
    TXc12Font* f = FStyles.Fonts().Add();
    // The height is stored in twentieths of a point: 200 gives 10 points.
    f->SetSize(c.U16() / 20.0);
    const uint16_t options = c.U16();
    f->SetStyle(FontStyle(options & 1, options));
    if (options & 4)
        f->SetUnderline(xulSingle);
    // The colour word lies between the options and the name in this form only. Reading it from the
    // older record would swallow the start of the name.
    if (id == ridFONT3) {
        TXc12Color col;
        const uint16_t colour = c.U16();
        // Values outside the indexed range, such as 32767, become index 0.
        MakeXc12ColorIndexed(col, colour < 256 ? colour : 0);
        f->SetColor(col);
    }
    f->SetName(c.ByteString8(R.FCodePage));
    if (FStyles.Fonts().Count() == 5)
        FStyles.Fonts().Add();  // the model's placeholder at index 4, as for later versions
}

void TXLSReadII::TBiff4Sheet::Format(uint16_t id, TBiffCursor& c) {
    // The newer record has an extra word before the code. It is skipped, as a code's index comes
    // from the order of the records.
    if (id == ridFORMAT)
        c.U16();
    if (FFormatCount >= MaxFormats)
        return;
    const QString code = c.ByteString8(R.FCodePage);
    // Needed only beyond the 34 defaults. The first 34 records replace slots 0 to 33; for the next
    // one the count and the size are both 34, so one slot is added and then filled.
    while (FFormats.size() <= FFormatCount)
        FFormats << QStringLiteral("General");
    FFormats[FFormatCount] = code;
    ++FFormatCount;
}

void TXLSReadII::TBiff4Sheet::XF(uint16_t, TBiffCursor& c) {
    // Later XF records are dropped, and cells that use them get model XF 0 in ModelXF.
    if (FFileXF.size() >= 4050)
        return;
    const uint8_t font = c.U8();
    const uint8_t format = c.U8();
    // Pushed in file order, so the position in the vector is the index that cells refer to. Fonts
    // and XFs must come before the cells that use them.
    FFileXF.push_back(NewXF(font, format));
}

// BIFF2: the XF index of the next cell; its format and font are read from
// the cell's attributes.
void TXLSReadII::TBiff4Sheet::Ixfe(uint16_t, TBiffCursor& c) { c.U16(); }

void TXLSReadII::TBiff4Sheet::Blank(uint16_t, TBiffCursor& c) {
    const TBiffCell cell = DecodeCellHead(c, CellFormat());
    const int xf = ModelXF(cell.XF);
    // CellPlace decides whether the position is accepted. If it returns false, the cell is left
    // out and reading goes on, here as in the other cell handlers.
    if (R.CellPlace(cell.Col, cell.Row))
        FWs->Cells().SetBlank(cell.Col, cell.Row, xf);
}

// INTEGER (BIFF2): the head, then an unsigned 16-bit number.
void TXLSReadII::TBiff4Sheet::Integer(uint16_t, TBiffCursor& c) {
    const TBiffCell cell = DecodeCellHead(c, CellFormat());
    const int xf = ModelXF(cell.XF);
    const double v = c.U16();
    if (R.CellPlace(cell.Col, cell.Row))
        R.PutFloat(cell.Col, cell.Row, xf, v);
}

void TXLSReadII::TBiff4Sheet::Number(uint16_t id, TBiffCursor& c) {
    const TBiffNumberCell cell = DecodeNumber(c.Body(), id, CellFormat());
    const int xf = ModelXF(cell.XF);
    if (R.CellPlace(cell.Col, cell.Row))
        R.PutFloat(cell.Col, cell.Row, xf, cell.Value);
}

void TXLSReadII::TBiff4Sheet::Rk(uint16_t, TBiffCursor& c) {
    const TBiffNumberCell cell = DecodeRk(c.Body(), CellFormat());
    const int xf = ModelXF(cell.XF);
    if (R.CellPlace(cell.Col, cell.Row))
        R.PutFloat(cell.Col, cell.Row, xf, cell.Value);
}

void TXLSReadII::TBiff4Sheet::Label(uint16_t id, TBiffCursor& c) {
    const TBiffCell cell = DecodeCellHead(c, CellFormat());
    const int xf = ModelXF(cell.XF);
    // The length is one byte in the older record, so up to 255, and two bytes in the newer.
    const int n = id == ridLABEL2 ? c.U8() : c.U16();
    const QString text = Text8(c, n);
    if (R.CellPlace(cell.Col, cell.Row))
        R.StoreString(cell.Col, cell.Row, xf, text);
}

void TXLSReadII::TBiff4Sheet::BoolErr(uint16_t, TBiffCursor& c) {
    const TBiffCell cell = DecodeCellHead(c, CellFormat());
    const int xf = ModelXF(cell.XF);
    // The value comes first and the flag that says how to read it second. Declarators are
    // evaluated from left to right, so their order must stay.
    const uint8_t v = c.U8(), isError = c.U8();
    if (!R.CellPlace(cell.Col, cell.Row))
        return;
    if (isError)
        R.PutError(cell.Col, cell.Row, xf, ErrorCodeToCellError(v));
    else
        R.PutBoolean(cell.Col, cell.Row, xf, v != 0);
}

// FORMULA: its value as the file holds it.
void TXLSReadII::TBiff4Sheet::Formula(uint16_t, TBiffCursor& c) {
    const TBiffCell cell = DecodeCellHead(c, CellFormat());
    const int col = cell.Col, row = cell.Row, xf = ModelXF(cell.XF);
    // These eight bytes are either a double or a tagged result. The formula's expression after
    // them is not read, so the cell gets a plain value.
    const QByteArray result = c.Bytes(8);
    if (!R.CellPlace(col, row))
        return;
    // Both top bytes at 0xFF would make the double a NaN, so the pattern is free to mark a result
    // that is not a number. The value 1.0 ends in F0 3F and is taken as a number.
    if (uint8_t(result[6]) != 0xFF || uint8_t(result[7]) != 0xFF) {
        double v;
        // Copied because the buffer need not be aligned for a double.
        std::memcpy(&v, result.constData(), 8);
        R.PutFloat(col, row, xf, v);
        return;
    }
    // Byte 0 tells the kind and byte 2 holds the boolean or error code. Kind 0 has its text in the
    // next record, so only the place and format are kept. Kind 3 is empty text and is stored at
    // once, with no STRING to wait for.
    switch (uint8_t(result[0])) {
    case 0: FPendingText = {true, col, row, xf}; break;
    case 1: R.PutBoolean(col, row, xf, result[2] != 0); break;
    case 2: R.PutError(col, row, xf, ErrorCodeToCellError(uint8_t(result[2]))); break;
    case 3: R.StoreString(col, row, xf, QString()); break;
    default: break;
    }
}

// STRING: the text result of the formula before.
void TXLSReadII::TBiff4Sheet::FormulaString(uint16_t id, TBiffCursor& c) {
    // Also covers a formula whose cell was refused by CellPlace: it set nothing pending, so its
    // text is ignored.
    if (!FPendingText.Active)
        return;
    const int n = id == ridSTRING2 ? c.U8() : c.U16();
    R.StoreString(FPendingText.Col, FPendingText.Row, FPendingText.XF, Text8(c, n));
    FPendingText.Active = false;
}

// Tells the decoders what to put in the cell's XF value. ModelXF tests the same version to
// interpret it, so the two must change together.
TBiffCellFormat TXLSReadII::TBiff4Sheet::CellFormat() const {
    return R.FVersion == 2 ? TBiffCellFormat::Attributes : TBiffCellFormat::XFIndex;
}

// BIFF2 cells carry their number format and font in their attribute bytes,
// later versions an XF index.
int TXLSReadII::TBiff4Sheet::ModelXF(int xf) {
    // An index beyond the XF records read so far gives model XF 0.
    if (R.FVersion != 2)
        return xf < int(FFileXF.size()) ? FFileXF[size_t(xf)] : 0;
    // The high byte packs the format in its low six bits and the font in the top two. For 0x4200
    // the byte is 0x42, which gives format 2 and font 1, and the key is 2 + 256 = 258.
    const int a1 = (xf >> 8) & 0xFF;
    const int format = a1 & 0x3F, font = a1 >> 6;
    const int key = format | (font << 8);
    // Cells with the same format and font share one model XF. Without the map every BIFF2 cell
    // would add its own.
    auto it = FAttrXF.find(key);
    if (it == FAttrXF.end())
        it = FAttrXF.emplace(key, NewXF(font, format)).first;
    return it->second;
}

int TXLSReadII::TBiff4Sheet::FormatId(int index) {
    // An index with no code behind it is treated as General, which has id 0 in any letter case.
    if (index < 0 || index >= FFormats.size())
        return 0;
    const QString& code = FFormats[index];
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return 0;
    auto it = R.FBiff4Formats.constFind(code);
    if (it != R.FBiff4Formats.constEnd())
        return it.value();
    // The map's size is read before the insert, so ids run on without gaps: the first new code
    // gets 165, the second 166. A code seen before, in this or an earlier sheet, returned above
    // and uses up no number.
    const int id = 165 + int(R.FBiff4Formats.size());
    R.FBiff4Formats.insert(code, id);
    FStyles.NumFmts().SetFormatAt(code, id);
    return id;
}

int TXLSReadII::TBiff4Sheet::NewXF(int fontIndex, int formatIndex) {
    // All codes go into the model in index order with the first XF, even those no cell uses. A
    // FORMAT record that comes later is still added by FormatId when an XF asks for it.
    if (!FFormatsStored) {
        FFormatsStored = true;
        for (int i = 0; i < FFormats.size(); ++i)
            FormatId(i);
    }
    TXc12XF* xf = FStyles.XFs().Add();
    const int font = fontIndex + 1;
    xf->SetFont(FStyles.Fonts().GetItems(font < FStyles.Fonts().Count() ? font : 0));
    const int id = FormatId(formatIndex);
    xf->SetNumberFormat(FStyles.NumFmts().GetItems(id < FStyles.NumFmts().Count() ? id : 0));
    // Fill and border are not taken from the file, so each XF gets the defaults.
    xf->SetFill(FStyles.Fills().GetDefault());
    xf->SetBorder(FStyles.Borders().GetDefault());
    FStyles.XFEditor().UseXF(xf);
    return xf->Index;
}

QString TXLSReadII::TBiff4Sheet::Text8(TBiffCursor& c, int count) const {
    // The length is cut to what the record still holds: 20 characters announced with 5 bytes left
    // give 5, not an error.
    const QByteArray raw = c.Bytes(std::min(count, c.Left()));
    return DecodeBytes(raw.constData(), int(raw.size()), R.FCodePage);
}
