// The record loop of the reader: the substreams of a BIFF5 or BIFF8 record
// stream, the records that go on in CONTINUE records, and where each record
// goes (the model, the BIFF root's record lists, or nowhere).
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include <algorithm>

namespace {
QString Hex(uint32_t v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper(); }

// The manager counts the share of the stream read in millionths.
constexpr int ProgressSteps = 1000000;

// Records used at once and never kept: read in place.
bool ReadInPlace(uint16_t id) {
    switch (id) {
    case ridNUMBER:
    case ridRK:
    case ridMULRK:
    case ridBLANK:
    case ridMULBLANK:
    case ridLABELSST:
    case ridROW:
    case ridDBCELL: return true;
    default: return false;
    }
}

// Records whose text goes on in CONTINUE records (BIFF8: each with its option byte).
bool HoldsLongText(uint16_t id) { return id == ridLABEL || id == ridRSTRING || id == ridSTRING; }

// Where the text of such a record starts: after the cell's row, column and format.
int TextAt(uint16_t id) { return id == ridSTRING ? 0 : 6; }

void PutUtf16(QByteArray& out, const char* p, int count, bool wide) {
    for (int i = 0; i < count; ++i) {
        out.append(wide ? p[2 * i] : p[i]);
        out.append(wide ? p[2 * i + 1] : '\0');
    }
}
}  // namespace

TXLSReadII::TXLSReadII(TBIFF5& root) : FRoot(root), FManager(root.Manager()) {}

void TXLSReadII::Warn(const QString& text) {
    if (FRoot.OnWarning && ++FWarnings <= 100)
        FRoot.OnWarning(text);
}

// A direct read that wants no more cells of this sheet: its records are
// passed over up to its own EOF, which ends it as usual.
inline bool TXLSReadII::PassOver(uint16_t id, uint16_t length) {
    if (IsBofId(id))
        ++FPassNest;
    else if (id == ridEOF && FPassNest-- == 0)
        FPassNest = -1;
    if (FPassNest < 0)
        return false;
    FStream.SkipBody(length, id);
    return true;
}

void TXLSReadII::Read(const QByteArray& bytes) {
    FVersion = FStream.OpenBytes(bytes, FRoot.Filename());
    if (FVersion < 2 || FVersion > 6)
        throw Exception(QStringLiteral("The file is not an Excel workbook"));
    FRoot.SetVersion(FVersion);
    FRoot.DefaultStyles = false;
    if (FVersion <= 4) {
        FManager.Clear();
        FManager.SetVersion(xvExcel97);
        FManager.BeginRead();
        FCodePage = CodePageName(1252);
        ReadBiff4();
        return;
    }
    BeginRead();
    uint16_t id = 0, length = 0;
    for (;;) {
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length))
            break;
        if (FRoot.Aborted)
            return;
        try {
            // A record of any id passes (an unknown one is kept as read); only
            // a length past the stream's end is a fault of the file.
            if (FPassNest >= 0 && PassOver(id, length)) {
                ++FCount;
                continue;
            }
            ReadRecord(id, length, headerPos);
        } catch (const Exception& e) {
            throw RecordError(FCount, id, headerPos, e.Message());
        }
        if ((++FCount & 4095) == 0 && FStream.Size() > 0)
            FRoot.OnProgress(int(double(FStream.Position()) / double(FStream.Size()) * ProgressSteps));
        // After the last sheet's EOF the rest of the stream is padding.
        if (!FInGlobals && !FWorksheet && !FSkipDepth && FSubstream >= 0 && id == ridEOF &&
            size_t(FSubstream) + 1 >= FSheets.size())
            break;
    }
    EndRead();
}

void TXLSReadII::BeginRead() {
    // Other storages and streams are kept for writing back.
    FRoot.ExtraObjects().Assign(FStream.ExtraObjects());
    if (TXLSVBA::Present(FRoot.ExtraObjects())) {
        FRoot.SetVBAEnabled(true);
        FRoot.VBA()->Take(FRoot.ExtraObjects());
    }
    FManager.Clear();
    FSSTTexts.clear();
    FManager.SetVersion(xvExcel97);
    FManager.BeginRead();
    FManager.BeginProgress(xptReadFile, ProgressSteps);
    FCodePage = FVersion < 6 ? CodePageName(1252) : QString();
    FCount = 0;
}

void TXLSReadII::EndRead() {
    if (FInGlobals || FWorksheet || !FSeenGlobals)
        throw Exception(
            QStringLiteral("%1The workbook stream ends early at offset %2 (no complete workbook globals or sheet)")
                .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
                .arg(FStream.Position()));
    // Sheets announced but never found.
    for (const TBoundSheet& s : FSheets)
        if (s.Worksheet >= 0 && !FRoot.GetSheet(s.Worksheet).Prepared)
            FRoot.GetSheet(s.Worksheet).Records().CopyDefaults(), FRoot.GetSheet(s.Worksheet).Prepared = true;
    FRoot.CodePage = FVersion < 6 ? FRoot.CodePage : 1200;
    FManager.AfterRead();
    FManager.EndProgress();
}

void TXLSReadII::ReadRecord(uint16_t id, uint16_t length, qint64 headerPos) {
    const bool inPlace = FWorksheet && !FSkipDepth && ReadInPlace(id);
    QByteArray body = inPlace ? FStream.ReadBodyView(length, id) : FStream.Read(length, id);
    if (id == ridSST && !FSkipDepth && FInGlobals) {
        // The shared strings go on in CONTINUE records.
        std::vector<int> pieces;
        while (FStream.PeekRecordId() == ridCONTINUE) {
            if (body.size() + FStream.PeekRecordLength() > 256 * 1024 * 1024)
                throw Exception(QStringLiteral("Shared string table too large"));
            uint16_t cid, clen;
            FStream.ReadHeader(cid, clen);
            pieces.push_back(int(body.size()));
            body.append(FStream.Read(clen, cid));
        }
        ReadSST(body, pieces);
    } else {
        // References and name formulas go on in CONTINUE records.
        if ((id == ridEXTERNSHEET || id == ridNAME || id == ridNAME3) && FInGlobals && !FSkipDepth)
            AppendContinues(body, false);
        if (HoldsLongText(id) && !FSkipDepth)
            AppendContinuedText(body, TextAt(id));
        Record(id, body, headerPos);
    }
    if (FWorksheet && FManager.DirectRead && FManager.EventCell().SkipSheet) {
        FManager.EventCell().SkipSheet = false;
        FPending.Active = false;
        FPassNest = 0;
    }
}

void TXLSReadII::AppendContinues(QByteArray& body, bool text) {
    while (FStream.PeekRecordId() == ridCONTINUE && body.size() < 1024 * 1024) {
        uint16_t cid, clen;
        FStream.ReadHeader(cid, clen);
        const QByteArray more = FStream.Read(clen, cid);
        body.append(text && FVersion >= 6 ? more.mid(1) : more);
    }
}

// A BIFF8 text (16-bit count and option byte at offset at) whose characters
// go on in CONTINUE records, each piece with an option byte of its own that
// says whether its characters are 8 or 16 bits wide: the body becomes one
// text of 16-bit characters, followed by what the record holds after it.
void TXLSReadII::AppendContinuedText(QByteArray& body, int at) {
    if (FVersion < 6 || FStream.PeekRecordId() != ridCONTINUE || body.size() < at + 3) {
        AppendContinues(body, FVersion >= 6);
        return;
    }
    const int count = int(BodyU16(body, at));
    const uint8_t opt = uint8_t(body[at + 2]);
    const int head = at + 3 + ((opt & 8) ? 2 : 0) + ((opt & 4) ? 4 : 0);
    if (body.size() < head) {
        AppendContinues(body, true);
        return;
    }
    QByteArray out = body.left(head);
    out[at + 2] = char(opt | 1);
    QByteArray piece = body.mid(head);
    bool wide = opt & 1;
    int left = count;
    for (;;) {
        const int fits = std::min<int>(left, int(piece.size()) / (wide ? 2 : 1));
        PutUtf16(out, piece.constData(), fits, wide);
        left -= fits;
        piece.remove(0, fits * (wide ? 2 : 1));
        if (left == 0 || FStream.PeekRecordId() != ridCONTINUE || out.size() >= 1024 * 1024)
            break;
        uint16_t cid, clen;
        FStream.ReadHeader(cid, clen);
        piece = FStream.Read(clen, cid);
        if (piece.isEmpty())
            continue;
        wide = uint8_t(piece[0]) & 1;
        piece.remove(0, 1);
    }
    // Runs and phonetic data after the characters have no option bytes.
    out.append(piece);
    AppendContinues(out, false);
    body = out;
}

// One record of ReadSheetCells at its nesting depth; false at the sheet's EOF.
inline bool TXLSReadII::ReadSheetCellRecord(uint16_t id, uint16_t length, int& depth) {
    if (IsBofId(id)) {
        FStream.SkipBody(length, id);
        ++depth;
        return true;
    }
    if (id == ridEOF) {
        FStream.SkipBody(length, id);
        if (depth-- == 0) {
            FlushFormula();
            return false;
        }
        return true;
    }
    if (depth > 0) {
        FStream.SkipBody(length, id);
        return true;
    }
    switch (id) {
    case ridLABEL:
    case ridRSTRING:
    case ridSTRING: {
        QByteArray body = FStream.Read(length, id);
        AppendContinuedText(body, TextAt(id));
        Sheet(id, body);
        return true;
    }
    case ridFORMULA:
    case ridFORMULA4: Sheet(id, FStream.Read(length, id)); return true;  // kept until the records after it
    case ridNUMBER:
    case ridRK:
    case ridMULRK:
    case ridLABELSST:
    case ridBOOLERR:
    case ridDIMENSIONS: Sheet(id, FStream.ReadBodyView(length, id)); return true;
    default:
        FStream.SkipBody(length, id);
        if (!FollowsFormula(id) && id != ridCONTINUE)
            FlushFormula();
        return true;
    }
}

void TXLSReadII::ReadSheetCells(int worksheet) {
    const TBoundSheet* bs = nullptr;
    for (const TBoundSheet& s : FSheets)
        if (s.Worksheet == worksheet && s.Worksheet >= 0) {
            bs = &s;
            break;
        }
    if (!bs || bs->Found < 0 || !FManager.DirectRead || worksheet >= FManager.Worksheets().Count())
        return;
    // The sheet's records as Read takes them, only those that give cells:
    // whatever Read does between a FORMULA and the STRING after it is done
    // here too (a record other than ARRAY, SHRFMLA, TABLE or CONTINUE ends the
    // formula before it), and substreams nested in the sheet are passed over.
    struct TReset {
        TXLSReadII& R;
        ~TReset() {
            R.FWorksheet = nullptr;
            R.FPending.Active = false;
        }
    } reset{*this};
    FInGlobals = false;
    FSkipDepth = 0;
    FPassNest = -1;
    FRaw = nullptr;
    FSheet = nullptr;
    FPending.Active = false;
    FGroups.clear();
    FWorksheet = FManager.Worksheets().GetItems(worksheet);
    TXLSEventCell& e = FManager.EventCell();
    e.DeclaredLastRow = e.DeclaredLastCol = -1;
    e.SkipSheet = false;
    FStream.Seek(bs->Found);
    FCount = bs->FoundRecord;
    int depth = -1;  // the sheet's own BOF makes it 0
    uint16_t id = 0, length = 0;
    for (;;) {
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length) || FRoot.Aborted)
            return;
        try {
            if (!ReadSheetCellRecord(id, length, depth))
                return;
            if (e.SkipSheet) {
                e.SkipSheet = false;
                return;
            }
        } catch (const Exception& ex) {
            throw RecordError(FCount, id, headerPos, ex.Message());
        }
        ++FCount;
    }
}

Exception TXLSReadII::RecordError(int count, uint16_t id, qint64 headerPos, const QString& message) const {
    // The caller names the file.
    return Exception(QStringLiteral("Error on reading record # %1, %2 Offs: %3\r%4")
                         .arg(count)
                         .arg(Hex(id, 4))
                         .arg(Hex(uint32_t(headerPos), 8))
                         .arg(message));
}

void TXLSReadII::Store(uint16_t id, const QByteArray& body) {
    if (FVersion < 5)
        return;
    if (FInGlobals)
        FRoot.Globals().StoreRecord(id, body);
    else if (FSheet)
        FSheet->Records().StoreRecord(id, body);
}

void TXLSReadII::Placeholder(uint16_t id) {
    if (FVersion < 5)
        return;
    if (FInGlobals) {
        FRoot.Globals().StorePlaceholder(id);
    } else if (FSheet) {
        // Every cell asks for the cell placeholder; once stored it stays.
        if (id == phCells) {
            if (FCellsPlacedIn == FSheet)
                return;
            FCellsPlacedIn = FSheet;
        }
        FSheet->Records().StorePlaceholder(id);
    }
}

void TXLSReadII::Record(uint16_t id, const QByteArray& body, qint64 headerPos) {
    if (IsBofId(id)) {
        Bof(id, body, headerPos);
        FLast = dDrop;
        return;
    }
    if (FSkipDepth) {
        if (FRaw)
            KeepRaw(id, body);
        if (id == ridEOF && --FSkipDepth == 0)
            FRaw = nullptr;
        return;
    }
    if (FSkipUserViews) {
        if (id == ridUSERSVIEWEND)
            FSkipUserViews = false;
        return;
    }
    if (id == ridEOF) {
        Eof();
        FLast = dDrop;
        return;
    }
    if (!FInGlobals && !FWorksheet)
        return;  // outside every substream (padding after the last EOF)
    TDisposition d;
    if (id == ridCONTINUE)
        d = FLast == dObject ? dObject : FLast == dKeep ? dKeep : dDrop;
    else
        d = FInGlobals ? Globals(id, body) : Sheet(id, body);
    if (id != ridCONTINUE)
        FLast = d;
    if (FVersion >= 5)
        Keep(d, id, body);
}

// A record's place in the BIFF root: with the drawing objects, or with the
// records kept as read. Excel 5.0/95 objects and notes have records of their
// own form: kept in place.
void TXLSReadII::Keep(TDisposition d, uint16_t id, const QByteArray& body) {
    if (d == dObject && FVersion == 5)
        d = dKeep;
    if (d == dObject) {
        if (FInGlobals) {
            FRoot.DrawingGroup().AddRecord(id, body);
        } else if (FSheet) {
            FSheet->DispatchShape(id, body);
        }
    } else if (d == dKeep) {
        if (FInGlobals)
            FRoot.Globals().AddRecord(id, body);
        else if (FSheet)
            FSheet->Records().AddRecord(id, body);
    }
}

void TXLSReadII::KeepRaw(uint16_t id, const QByteArray& body) {
    if (FRawDropsIndex && (id == ridINDEX || id == ridDBCELL))
        return;
    // A chart series' link (AI) or a macro sheet's formula: its sheet and name
    // references are held in the model's form, which the writer turns into the written file's.
    QByteArray out = body;
    try {
        if (ChangeKeptFormula(id, out, [this](QByteArray& tokens, QByteArray& rest) {
                if (FVersion == 5)
                    Biff5ToBiff8(tokens, rest);
                WalkFormulaTokens(
                    tokens, rest, [this](int ixti, bool nameX) { return CellSheetRef(ixti, nameX); },
                    [this](int index) { return CellName(index); });
            }))
            FRoot.KeptSheetRefs = true;
    } catch (const Exception& e) {
        if (id == ridAI) {
            Warn(QStringLiteral("A chart's data reference is not kept: %1").arg(e.Message()));
            out.truncate(8);
            out[6] = out[7] = 0;
        } else {
            Warn(QStringLiteral("A formula of a macro sheet is kept as #REF!: %1").arg(e.Message()));
            ChangeKeptFormula(id, out, [](QByteArray& tokens, QByteArray&) { tokens = RefErrorTokens(); });
        }
    }
    FRaw->AddRecord(id, out);
}

void TXLSReadII::Bof(uint16_t id, const QByteArray& body, qint64 headerPos) {
    if ((FSkipDepth || FWorksheet) && SheetStartsAt(headerPos))
        EndOpenSubstream();
    // A chart sheet whose BOF comes twice (Gnumeric writes its chart sheets so,
    // with one EOF) is one substream.
    if (!FWorksheet && FSkipDepth == 1 && FRaw && FRaw->Count() == 1 &&
        BodyU16(FRaw->GetItems(0)->Body, 2) == BodyU16(body, 2))
        return;
    if (FSkipDepth || FWorksheet) {
        // A chart or other substream nested in a sheet: kept with the sheet's drawings.
        if (!FSkipDepth && FVersion >= 5 && FSheet && !FRaw)
            FRaw = FVersion >= 6 ? static_cast<TBaseRecordStorage*>(&FSheet->DrawingObjects())
                                 : &FSheet->Records();  // Excel 5.0/95: after its OBJ
        ++FSkipDepth;
        if (FRaw)
            KeepRaw(id, body);
        return;
    }
    TBiffCursor c(body, ridBOF);
    c.Skip(2);
    const uint16_t type = c.U16();
    FPending.Active = false;
    FGroups.clear();
    FSelectionsRead = false;
    if (type == bofWorkbookGlobals) {
        GlobalsBof(body);
        return;
    }
    if (type == bofWorkspace)
        throw Exception(QStringLiteral("BIFF4 Workbook unhandled"));
    FInGlobals = false;
    // The sheet whose BOUNDSHEET names this position, else the next in order.
    int found = -1;
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (FSheets[i].Position == uint32_t(headerPos) && int(i) > FSubstream) {
            found = int(i);
            break;
        }
    if (found < 0)
        found = FSubstream + 1;
    FSubstream = found;
    if (type != bofWorksheet || found >= int(FSheets.size()) || FSheets[size_t(found)].Worksheet < 0) {
        OtherSubstream(id, body, type, found);
        return;
    }
    TBoundSheet& bs = FSheets[size_t(found)];
    if (bs.Found < 0) {
        bs.Found = headerPos;
        bs.FoundRecord = FCount;
    }
    FWorksheet = FManager.Worksheets().GetItems(bs.Worksheet);
    FSheet = &FRoot.GetSheet(bs.Worksheet);
    FSheet->TabIndex = found;
    FSheet->Prepared = true;
    if (FManager.DirectRead) {
        TXLSEventCell& e = FManager.EventCell();
        e.DeclaredLastRow = e.DeclaredLastCol = -1;
        e.SkipSheet = false;
    }
    Store(ridBOF, body);
}

void TXLSReadII::GlobalsBof(const QByteArray& body) {
    if (body.size() > 256)
        throw Exception(QStringLiteral("Invalid BOF size"));
    FInGlobals = true;
    FSeenGlobals = true;
    QByteArray b = body;
    if (b.size() >= 6 && FVersion >= 6) {
        b[4] = char(6319 & 0xFF);
        b[5] = char(6319 >> 8);
    }
    Store(ridBOF, b);
}

void TXLSReadII::OtherSubstream(uint16_t id, const QByteArray& body, uint16_t type, int found) {
    const bool kept = type == bofMacroSheet || type == bofVisualBasic || type == bofChart;
    if (kept && found < int(FSheets.size()) && FVersion >= 5) {
        // Chart sheets, macro sheets and modules are kept whole for writing back.
        TSheetCharts::TSheetChart& chart = FRoot.SheetCharts().Add();
        chart.Name = FSheets[size_t(found)].Name;
        chart.State = FSheets[size_t(found)].State;
        chart.Type = FSheets[size_t(found)].Type;
        chart.TabIndex = found;
        FRaw = &chart.Records;
        FRawDropsIndex = type != bofChart;
        ++FSkipDepth;
        KeepRaw(id, body);
        return;
    }
    if (kept)
        Warn(QStringLiteral("Sheet %1 is a chart, macro or module sheet and is skipped")
                 .arg(found < int(FSheets.size()) ? FSheets[size_t(found)].Name : QString::number(found + 1)));
    ++FSkipDepth;
}

// Whether a sheet of the list not found yet starts at the position.
bool TXLSReadII::SheetStartsAt(qint64 headerPos) const {
    for (size_t i = size_t(std::max(FSubstream + 1, 0)); i < FSheets.size(); ++i)
        if (FSheets[i].Position == uint32_t(headerPos))
            return true;
    return false;
}

// A substream whose EOF is missing (Gnumeric writes a chart sheet with a BOF
// too many) ends where the next sheet of the list starts; what is kept of it
// gets the EOF records it lacks.
void TXLSReadII::EndOpenSubstream() {
    for (; FSkipDepth > 0; --FSkipDepth)
        if (FRaw)
            FRaw->AddRecord(ridEOF, QByteArray());
    FRaw = nullptr;
    if (FWorksheet)
        Eof();
}

void TXLSReadII::Eof() {
    if (FWorksheet)
        FlushFormula();
    FGroups.clear();
    if (FInGlobals && FVersion >= 6)
        KeepExternBooks();
    if (FInGlobals && FVersion >= 5)
        ReadNames();
    Store(ridEOF, QByteArray());  // brings every remaining default into the list
    FInGlobals = false;
    FWorksheet = nullptr;
    FSheet = nullptr;
}
