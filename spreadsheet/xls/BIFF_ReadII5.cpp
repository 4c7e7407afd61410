#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_XFBiff5.h"

#include <cmath>
#include <cstring>

namespace {
constexpr size_t MaxSheets = 4096;
const QString DefaultPassword = QStringLiteral("VelvetSweatshop");

QString Hex(uint32_t v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

TXLSReadII::TXLSReadII(TBIFF5& root) : FRoot(root), FManager(root.Manager()) {}

void TXLSReadII::Warn(const QString& text) {
    if (FRoot.OnWarning && ++FWarnings <= 100)
        FRoot.OnWarning(text);
}

void TXLSReadII::Read(const QByteArray& bytes) {
    FVersion = FStream.OpenBytes(bytes, FRoot.Filename());
    if (FVersion < 2 || FVersion > 6)
        throw Exception(QStringLiteral("The file is not an Excel workbook"));
    FRoot.SetVersion(FVersion);
    if (FVersion <= 4) {
        FManager.Clear();
        FManager.SetVersion(xvExcel97);
        FManager.BeginRead();
        FCodePage = CodePageName(1252);
        ReadBiff4();
        return;
    }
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
    // The manager counts the share of the stream read in millionths.
    constexpr int ProgressSteps = 1000000;
    FManager.BeginProgress(xptReadFile, ProgressSteps);
    FCodePage = FVersion < 6 ? CodePageName(1252) : QString();
    FCount = 0;
    uint16_t id = 0, length = 0;
    bool ended = false;
    for (;;) {
        const qint64 headerPos = FStream.Position();
        if (!FStream.ReadHeader(id, length))
            break;
        if (FRoot.Aborted)
            return;
        try {
            if (id & 0x8000)
                throw Exception(QStringLiteral("Bad record in file"));
            // A direct read that wants no more cells of this sheet: its
            // records are passed over up to its own EOF, which ends it as usual.
            if (FPassNest >= 0) {
                if ((id & 0xFF) == 0x09)
                    ++FPassNest;
                else if (id == 0x000A && FPassNest-- == 0)
                    FPassNest = -1;
                if (FPassNest >= 0) {
                    FStream.SkipBody(length, id);
                    ++FCount;
                    continue;
                }
            }
            // Cell records are used at once and never kept: read in place.
            const bool cell = FWorksheet && !FSkipDepth &&
                              (id == 0x0203 || id == 0x027E || id == 0x00BD || id == 0x0201 || id == 0x00BE ||
                               id == 0x00FD || id == 0x0208 || id == 0x00D7);
            QByteArray body = cell ? FStream.ReadBodyView(length, id) : FStream.ReadBody(length, id);
            if (id == 0x00FC && !FSkipDepth && FInGlobals) {
                // The shared strings go on in CONTINUE records.
                std::vector<int> pieces;
                while (FStream.PeekRecordId() == 0x003C) {
                    uint16_t cid, clen;
                    FStream.ReadHeader(cid, clen);
                    pieces.push_back(int(body.size()));
                    body.append(FStream.ReadBody(clen, cid));
                    if (body.size() > 256 * 1024 * 1024)
                        throw Exception(QStringLiteral("Shared string table too large"));
                }
                SST(body, pieces);
            } else {
                if ((id == 0x0017 || id == 0x0018 || id == 0x0218) && FInGlobals && !FSkipDepth) {
                    // References and name formulas go on in CONTINUE records.
                    while (FStream.PeekRecordId() == 0x003C && body.size() < 1024 * 1024) {
                        uint16_t cid, clen;
                        FStream.ReadHeader(cid, clen);
                        body.append(FStream.ReadBody(clen, cid));
                    }
                }
                if ((id == 0x0204 || id == 0x00D6 || id == 0x0207) && !FSkipDepth) {
                    // A long text goes on in CONTINUE records (BIFF8: each with its option byte).
                    while (FStream.PeekRecordId() == 0x003C && body.size() < 1024 * 1024) {
                        uint16_t cid, clen;
                        FStream.ReadHeader(cid, clen);
                        const QByteArray more = FStream.ReadBody(clen, cid);
                        body.append(FVersion >= 6 ? more.mid(1) : more);
                    }
                }
                Record(id, body, headerPos);
            }
            if (FWorksheet && FManager.DirectRead && FManager.EventCell().SkipSheet) {
                FManager.EventCell().SkipSheet = false;
                FPending.Active = false;
                FPassNest = 0;
            }
        } catch (const Exception& e) {
            throw RecordError(id, headerPos, e.Message());
        }
        if ((++FCount & 4095) == 0 && FStream.Size() > 0)
            FManager.Progress(int(double(FStream.Position()) / double(FStream.Size()) * ProgressSteps));
        if (!FInGlobals && !FWorksheet && !FSkipDepth && FSubstream >= 0 && id == 0x000A) {
            // After the last sheet's EOF the rest of the stream is padding.
            bool more = false;
            for (size_t i = size_t(FSubstream) + 1; i < FSheets.size(); ++i)
                more = true;
            if (!more) {
                ended = true;
                break;
            }
        }
    }
    (void)ended;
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
            if (id & 0x8000)
                throw Exception(QStringLiteral("Bad record in file"));
            if ((id & 0xFF) == 0x09) {
                FStream.SkipBody(length, id);
                ++depth;
            } else if (id == 0x000A) {
                FStream.SkipBody(length, id);
                if (depth-- == 0) {
                    FlushFormula();
                    return;
                }
            } else if (depth > 0) {
                FStream.SkipBody(length, id);
            } else if (id == 0x0204 || id == 0x00D6 || id == 0x0207) {
                // LABEL, RSTRING, STRING: a long text goes on in CONTINUE records.
                QByteArray body = FStream.ReadBody(length, id);
                while (FStream.PeekRecordId() == 0x003C && body.size() < 1024 * 1024) {
                    uint16_t cid, clen;
                    FStream.ReadHeader(cid, clen);
                    const QByteArray more = FStream.ReadBody(clen, cid);
                    body.append(FVersion >= 6 ? more.mid(1) : more);
                }
                Sheet(id, body);
            } else if (id == 0x0006 || id == 0x0406) {
                Sheet(id, FStream.ReadBody(length, id));  // kept until the records after it
            } else if (id == 0x0203 || id == 0x027E || id == 0x00BD || id == 0x00FD || id == 0x0205 || id == 0x0200) {
                Sheet(id, FStream.ReadBodyView(length, id));
            } else {
                FStream.SkipBody(length, id);
                if (id != 0x00BC && id != 0x04BC && id != 0x0221 && id != 0x0236 && id != 0x003C)
                    FlushFormula();
            }
            if (e.SkipSheet) {
                e.SkipSheet = false;
                return;
            }
        } catch (const Exception& ex) {
            throw RecordError(id, headerPos, ex.Message());
        }
        ++FCount;
    }
}

Exception TXLSReadII::RecordError(uint16_t id, qint64 headerPos, const QString& message) const {
    return Exception(QStringLiteral("%1Error on reading record # %2, %3 Offs: %4\r%5")
                         .arg(FRoot.Filename().isEmpty() ? QString() : FRoot.Filename() + QStringLiteral(": "))
                         .arg(FCount)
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
        if (id == 0x8105) {
            if (FCellsPlacedIn == FSheet)
                return;
            FCellsPlacedIn = FSheet;
        }
        FSheet->Records().StorePlaceholder(id);
    }
}

void TXLSReadII::Record(uint16_t id, const QByteArray& body, qint64 headerPos) {
    if ((id & 0xFF) == 0x09) {
        Bof(id, body, headerPos);
        FLast = dDrop;
        return;
    }
    if (FSkipDepth) {
        if (FRaw)
            KeepRaw(id, body);
        if (id == 0x000A && --FSkipDepth == 0)
            FRaw = nullptr;
        return;
    }
    if (FSkipUserViews) {
        if (id == 0x01AB)
            FSkipUserViews = false;
        return;
    }
    if (id == 0x000A) {
        Eof();
        FLast = dDrop;
        return;
    }
    if (!FInGlobals && !FWorksheet)
        return;  // outside every substream (padding after the last EOF)
    TDisposition d;
    if (id == 0x003C && FLast == dObject)
        d = dObject;
    else if (id == 0x003C)
        d = FLast == dKeep ? dKeep : dDrop;
    else if (FInGlobals)
        d = Globals(id, body);
    else
        d = Sheet(id, body);
    if (id != 0x003C)
        FLast = d;
    // Excel 5.0/95 objects and notes have records of their own form: kept in place.
    if (d == dObject && FVersion == 5)
        d = dKeep;
    if (d == dObject && FVersion >= 6) {
        if (FInGlobals)
            FRoot.DrawingGroup().AddRecord(id, body);
        else if (FSheet) {
            FSheet->DrawingObjects().AddRecord(id, body);
            if (id == 0x005D)
                FSheet->ControlsObjects().Add(body, FSheet->DrawingObjects().Count() - 1);
        }
    }
    if (d == dKeep && FVersion >= 5) {
        if (FInGlobals)
            FRoot.Globals().AddRecord(id, body);
        else if (FSheet)
            FSheet->Records().AddRecord(id, body);
    }
}

void TXLSReadII::KeepRaw(uint16_t id, const QByteArray& body) {
    if (FRawDropsIndex && (id == 0x020B || id == 0x00D7))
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
    TBiffCursor c(body, 0x0809);
    c.Skip(2);
    const uint16_t type = c.U16();
    FPending.Active = false;
    FGroups.clear();
    FSelectionsRead = false;
    if (type == 0x0005) {
        if (body.size() > 256)
            throw Exception(QStringLiteral("Invalid BOF size"));
        FInGlobals = true;
        FSeenGlobals = true;
        QByteArray b = body;
        if (b.size() >= 6 && FVersion >= 6) {
            b[4] = char(6319 & 0xFF);
            b[5] = char(6319 >> 8);
        }
        Store(0x0809, b);
        return;
    }
    if (type == 0x0100)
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
    if (type != 0x0010 || found >= int(FSheets.size()) || FSheets[size_t(found)].Worksheet < 0) {
        // Chart sheets, macro sheets and modules are kept whole for writing back.
        if ((type == 0x0040 || type == 0x0006 || type == 0x0020) && found < int(FSheets.size()) && FVersion >= 5) {
            TSheetCharts::TSheetChart& chart = FRoot.SheetCharts().Add();
            chart.Name = FSheets[size_t(found)].Name;
            chart.State = FSheets[size_t(found)].State;
            chart.Type = FSheets[size_t(found)].Type;
            chart.TabIndex = found;
            FRaw = &chart.Records;
            FRawDropsIndex = type != 0x0020;
            ++FSkipDepth;
            KeepRaw(id, body);
            return;
        }
        if (type == 0x0040 || type == 0x0006 || type == 0x0020)
            Warn(QStringLiteral("Sheet %1 is a chart, macro or module sheet and is skipped")
                     .arg(found < int(FSheets.size()) ? FSheets[size_t(found)].Name : QString::number(found + 1)));
        ++FSkipDepth;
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
    Store(0x0809, body);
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
            FRaw->AddRecord(0x000A, QByteArray());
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
    Store(0x000A, QByteArray());  // brings every remaining default into the list
    FInGlobals = false;
    FWorksheet = nullptr;
    FSheet = nullptr;
}

void TXLSReadII::FilePass(const QByteArray& body) {
    TBiffCursor c(body, 0x002F);
    const uint16_t type = c.U16();
    if (type != 1 || body.size() < 6)
        throw Exception(QStringLiteral("Unknown type of encryption"));
    const uint16_t major = c.U16();
    if (major >= 2)
        throw Exception(QStringLiteral("Unknown type of encryption"));
    if (body.size() < TXLSCrypt::FilePassSize)
        throw Exception(QStringLiteral("Unknown type of encryption"));
    // The password given (or the one Excel uses for workbooks that are only
    // write-protected) first; another one is asked for once.
    const QString given = FRoot.Password.isEmpty() ? DefaultPassword : FRoot.Password;
    if (FStream.SetReadPassword(body, given)) {
        FRoot.Password = given;
        return;
    }
    QString password = FRoot.Password;
    if (!FRoot.OnPassword || !FRoot.OnPassword(password) || password.isEmpty() || password == given) {
        if (FRoot.Password.isEmpty())
            throw Exception(
                QStringLiteral("File is encrypted, password missing. If you think the file is unencrypted, try \"%1\"")
                    .arg(DefaultPassword));
        throw Exception(QStringLiteral("File is encrypted, password is wrong."));
    }
    if (!FStream.SetReadPassword(body, password))
        throw Exception(QStringLiteral("File is encrypted, password is wrong."));
    FRoot.Password = password;
}

void TXLSReadII::WriteAccess(QByteArray body) {
    if (FVersion < 6 && !body.isEmpty()) {
        body.insert(1, QByteArray(2, '\0'));
    }
    if (body.size() < 112)
        body.append(QByteArray(112 - int(body.size()), ' '));
    body.truncate(112);
    TBiffCursor c(body, 0x005C);
    try {
        const int n = c.U16();
        const uint8_t opt = c.U8();
        FManager.Workbook().UserName = c.Chars(std::min(n, c.Left() / ((opt & 1) ? 2 : 1)), opt & 1).trimmed();
    } catch (const Exception&) {
    }
    Store(0x005C, body);
}

void TXLSReadII::BoundSheet(const QByteArray& body) {
    TBiffCursor c(body, 0x0085);
    TBoundSheet s;
    s.Position = c.U32();
    s.State = c.U8() & 3;
    s.Type = c.U8();
    s.Name = FVersion >= 6 ? c.Biff8String8() : c.ByteString8(FCodePage);
    Placeholder(0x8002);
    if (FSheets.size() >= MaxSheets)
        throw Exception(QStringLiteral("More than %1 sheets").arg(MaxSheets));
    if (s.Type == 0) {
        TXc12DataWorksheet* ws = FManager.Worksheets().Add(FManager.Worksheets().Count() + 1);
        ws->Name = s.Name;
        s.Worksheet = ws->Index;
        TSheet& sheet = FRoot.AddSheet();
        sheet.AssignName(s.Name);
        sheet.Hidden = THiddenState(std::min<int>(s.State, 2));
        TXc12Sheet* ms = FManager.Workbook().Sheets.Add();
        ms->Name = s.Name;
        ms->SheetId = FManager.Worksheets().Count();
        ms->State = s.State;
    }
    FSheets.push_back(s);
}

void TXLSReadII::Font(const QByteArray& body) {
    TBiffCursor c(body, 0x0031);
    TXc12Font* f = FManager.StyleSheet().Fonts().Add();
    const uint16_t height = c.U16();
    const uint16_t options = c.U16();
    const uint16_t colour = c.U16();
    const uint16_t weight = c.U16();
    const uint16_t escapement = c.U16();
    const uint8_t underline = c.U8();
    f->SetFamily(c.U8());
    f->SetCharset(c.U8());
    c.U8();
    f->SetName(FVersion >= 6 ? c.Biff8String8() : c.ByteString8(FCodePage));
    uint8_t style = 0;
    if (weight >= 700)
        style |= 1;
    if (options & 2)
        style |= 2;
    if (options & 8)
        style |= 8;
    f->SetStyle(style);
    f->SetSubSuperscript(escapement == 1 ? xssSuperscript : escapement == 2 ? xssSubscript : xssNone);
    switch (underline) {
    case 1: f->SetUnderline(xulSingle); break;
    case 2: f->SetUnderline(xulDouble); break;
    case 0x21: f->SetUnderline(xulSingleAccount); break;
    case 0x22: f->SetUnderline(xulDoubleAccount); break;
    default: break;
    }
    TXc12Color col;
    MakeXc12ColorIndexed(col, colour < 256 ? colour : 0);
    f->SetColor(col);
    f->SetSize(height / 20.0);
    f->SetKept(true);
    // File font indexes skip 4.
    if (FFileFonts.size() == 4)
        FFileFonts.push_back(0);
    FFileFonts.push_back(f->Index);
}

void TXLSReadII::Format(const QByteArray& body) {
    TBiffCursor c(body, 0x041E);
    const uint16_t id = c.U16();
    const QString code = FVersion >= 6 ? c.Biff8String16() : c.ByteString8(FCodePage);
    FManager.StyleSheet().NumFmts().SetFormatAt(code, id)->SetKept(true);
}

void TXLSReadII::XF(const QByteArray& read) {
    const QByteArray body = FVersion == 5 ? XFBodyToBiff8(read) : read;  // Excel 5.0/95: its own layout
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    TBiffCursor c(body, 0x00E0);
    const uint16_t font = c.U16();
    const uint16_t fmt = c.U16();
    const uint16_t options = c.U16();
    TXc12XF* xf = ss.XFs().Add();
    xf->SetKept(true);
    const int modelFont = font < FFileFonts.size() ? FFileFonts[font] : 0;
    xf->SetFont(ss.Fonts().GetItems(modelFont < ss.Fonts().Count() ? modelFont : 0));
    xf->SetNumberFormat(ss.NumFmts().GetItems(fmt < ss.NumFmts().Count() ? fmt : 0));
    xf->SetProtection(uint8_t(options & 3));
    xf->SetQuotePrefix(options & 8);
    xf->SetFill(ss.Fills().GetItems(0));
    xf->SetBorder(ss.Borders().GetItems(0));
    if (body.size() >= 20) {
        const uint16_t align = c.U16();
        const uint16_t indent = c.U16();
        const uint16_t lines = c.U16();
        const uint16_t colours = c.U16();
        const uint32_t more = c.U32();
        const uint16_t fill = c.U16();
        TXc12CellAlignment& a = xf->GetAlignment();
        a.SetHorizAlignment(uint8_t(align & 7));
        a.SetVertAlignment(uint8_t((align >> 4) & 7));
        a.SetRotation(align >> 8);
        a.SetOptions(uint8_t(((align & 8) ? 1 : 0) | ((indent & 0x10) ? 2 : 0)));
        a.SetIndent(indent & 0x0F);
        a.SetReadingOrder(uint8_t((indent >> 6) & 3));
        const uint8_t pattern = uint8_t(more >> 26);
        if (pattern && pattern <= 18) {
            TXc12Fill* f = ss.Fills().Add();
            f->SetPatternType(TXc12FillPattern(pattern));
            TXc12Color fg, bg;
            MakeXc12ColorIndexed(fg, fill & 0x7F);
            MakeXc12ColorIndexed(bg, std::min((fill >> 7) & 0x7F, 64));
            f->SetFgColor(fg);
            f->SetBgColor(bg);
            xf->SetFill(f);
        }
        const int diagonal = (colours >> 14) & 3, diagonalStyle = (more >> 21) & 0xF;
        if (lines || (diagonal && diagonalStyle)) {
            TXc12Border* b = ss.Borders().Add();
            auto side = [&](TXc12Border::Line line, int style, int colour) {
                TXc12BorderPr& p = b->GetLine(line);
                p.Style = TXc12CellBorderStyle(std::min(style, 13));
                MakeXc12ColorIndexed(p.Color, colour);
            };
            side(TXc12Border::Left, lines & 0xF, colours & 0x7F);
            side(TXc12Border::Right, (lines >> 4) & 0xF, (colours >> 7) & 0x7F);
            side(TXc12Border::Top, (lines >> 8) & 0xF, more & 0x7F);
            side(TXc12Border::Bottom, (lines >> 12) & 0xF, (more >> 7) & 0x7F);
            if (diagonal && diagonalStyle) {
                side(TXc12Border::Diagonal, diagonalStyle, (more >> 14) & 0x7F);
                b->SetOptions(uint8_t(diagonal));  // 1 down, 2 up, 3 both
            }
            xf->SetBorder(b);
        }
    }
    ss.XFEditor().UseXF(xf);
    ++FFileXFs;
}

void TXLSReadII::Palette(const QByteArray& body) {
    TBiffCursor c(body, 0x0092);
    int n = std::min<int>(c.U16(), 56);
    TXc12IndexColorObjs& list = FManager.StyleSheet().IndexedColors();
    while (list.Count() > 0)
        list.RemoveAt(list.Count() - 1);
    for (int i = 0; i < 8; ++i)
        list.Add()->SetRGB(Xc12IndexedPalette[i]);
    for (int i = 0; i < n; ++i)
        list.Add()->SetRGB(c.U32() & 0xFFFFFF);
}

void TXLSReadII::SST(const QByteArray& body, const std::vector<int>& pieces) {
    TBiffCursor c(body, 0x00FC);
    c.U32();
    const uint32_t unique = c.U32();
    TXc12DataSST& sst = FManager.SST();
    FSSTTexts.clear();
    std::u16string text;
    size_t nextPiece = 0;
    auto boundaryAfter = [&](int pos) {
        while (nextPiece < pieces.size() && pieces[nextPiece] <= pos)
            ++nextPiece;
        return nextPiece < pieces.size() ? pieces[nextPiece] : int(body.size());
    };
    for (uint32_t i = 0; i < unique; ++i) {
        if (c.Left() <= 0)
            break;  // fewer strings than announced
        const int count = c.U16();
        const uint8_t opt = c.U8();
        if (opt & 0xF2)
            throw Exception(QStringLiteral("STT: Unhandled string type in Read (%1)").arg(Hex(opt, 2)));
        const int runs = (opt & 8) ? c.U16() : 0;
        const int ext = (opt & 4) ? int(c.U32()) : 0;
        bool wide = opt & 1;
        text.clear();
        text.reserve(size_t(count));
        while (int(text.size()) < count) {
            const int b = boundaryAfter(c.Pos());
            int avail = (b - c.Pos()) / (wide ? 2 : 1);
            if (avail <= 0) {
                if (c.Pos() >= int(body.size()))
                    throw Exception(QStringLiteral("CONTINUE record is missing in SST"));
                if (c.Pos() == b || (wide && b - c.Pos() == 1)) {
                    if (c.Pos() != b)
                        c.Skip(1);
                    wide = c.U8() & 1;
                    continue;
                }
            }
            const int n = std::min(avail, count - int(text.size()));
            if (n > 0) {
                // Within the piece: avail counts the characters left in it.
                const auto* p = reinterpret_cast<const uint8_t*>(body.constData()) + c.Pos();
                const size_t at = text.size();
                text.resize(at + size_t(n));
                char16_t* to = text.data() + at;
                if (wide)
                    for (int k = 0; k < n; ++k)
                        to[k] = char16_t(p[2 * k] | (p[2 * k + 1] << 8));
                else
                    for (int k = 0; k < n; ++k)
                        to[k] = p[k];
                c.Skip(wide ? 2 * n : n);
            } else {
                c.Chars(n, wide);  // refuses the count
            }
            if (int(text.size()) < count && c.Pos() == boundaryAfter(c.Pos() - 1) && c.Pos() < int(body.size()))
                wide = c.U8() & 1;  // a continued string starts its piece with an option byte
        }
        c.Skip(std::min(c.Left(), 4 * runs));
        c.Skip(std::min(c.Left(), std::max(0, ext)));
        sst.AddRawWide(int(text.size()), text.data());
    }
}

void TXLSReadII::Window1(const QByteArray& body) {
    Store(0x003D, body);
    TBiffCursor c(body, 0x003D);
    TXc12BookViews& views = FManager.Workbook().BookViews;
    TXc12BookView* v = views.Count() ? views.GetItems(0) : views.Add();
    v->XWindow = int16_t(c.U16());
    v->YWindow = int16_t(c.U16());
    v->WindowWidth = c.U16();
    v->WindowHeight = c.U16();
    const uint16_t opt = c.U16();
    v->FirstSheet = c.U16();
    v->ActiveTab = c.U16();
    c.U16();
    v->TabRatio = c.U16();
    v->Visibility = opt & 1;
    v->Minimized = opt & 2;
    v->ShowHorizontalScroll = opt & 8;
    v->ShowVerticalScroll = opt & 16;
    v->ShowSheetTabs = opt & 32;
    v->AutoFilterDateGrouping = !(opt & 64);
}

TXLSReadII::TDisposition TXLSReadII::Globals(uint16_t id, const QByteArray& body) {
    TXc12DataWorkbook& wb = FManager.Workbook();
    auto word = [&]() {
        TBiffCursor c(body, id);
        return c.U16();
    };
    switch (id) {
    case 0x002F: FilePass(body); return dDrop;
    case 0x0042: {
        const int cp = word();
        FRoot.CodePage = cp;
        if (FVersion < 6)
            FCodePage = CodePageName(cp);
        Store(id, body);
        return dStore;
    }
    case 0x0022:
        wb.WorkbookPr.Date1904 = word() == 1;
        Store(id, body);
        return dStore;
    case 0x000E:
        wb.CalcPr.FullPrecision = word() == 1;
        Store(id, body);
        return dStore;
    case 0x0019:
        wb.WorkbookProtection.LockWindows = word() == 1;
        Store(id, body);
        return dStore;
    case 0x0040:
        wb.WorkbookPr.BackupFile = word() == 1;
        Store(id, body);
        return dStore;
    case 0x01B7:
        wb.WorkbookPr.RefreshAllConnections = word() == 1;
        Store(id, body);
        return dStore;
    case 0x0013:
        wb.WorkbookProtection.WorkbookPassword = word();
        Store(id, body);
        return dStore;
    case 0x00DA: {
        const uint16_t v = word();
        Store(id, body);
        Placeholder(0x8001);
        wb.WorkbookPr.SaveExternalLinkValues = v & 1;
        wb.WorkbookPr.UpdateLinks = uint8_t((v >> 5) & 3);
        return dStore;
    }
    case 0x0012:
    case 0x008C:
    case 0x008D:
    case 0x009C:
    case 0x0161:
    case 0x01AF:
    case 0x01C1:
    case 0x013D: Store(id, body); return dStore;
    case 0x005C: WriteAccess(body); return dStore;
    case 0x003D: Window1(body); return dStore;
    case 0x0085: BoundSheet(body); return dDrop;
    case 0x0031:
    case 0x0231: Font(body); return dDrop;
    case 0x041E:
    case 0x001E: Format(body); return dDrop;
    case 0x00E0: XF(body); return dDrop;
    case 0x0092: Palette(body); return dDrop;
    case 0x0293: FRoot.Styles().Add(body); return dDrop;
    case 0x0892:
        if (FVersion >= 6)
            FRoot.Styles().AddExt(body);
        return dDrop;
    case 0x00FF: return dDrop;
    case 0x0018:
    case 0x0218:
    case 0x0017:
    case 0x0023:
    case 0x0223:
    case 0x01AE:
    case 0x0059:
    case 0x005A:
    case 0x0016:
        // Names go to the model; references to other workbooks are kept for the formulas.
        if (FVersion >= 6) {
            Placeholder(0x8003);
            if (id == 0x01AE)
                SupBook(body);
            else if ((id == 0x0023 || id == 0x0223 || id == 0x0059 || id == 0x005A) && !FFileBooks.empty() &&
                     FFileBooks.back().Records.size() < 65536)
                FFileBooks.back().Records.emplace_back(id, body);
            else if (id == 0x0017)
                ExternSheet(body);
            else if ((id & 0xFF) == 0x18 && FNames.size() < 65536)
                FNames.push_back(body);
        } else if (FVersion == 5 && id == 0x0018 && FNames.size() < 65536) {
            FNames.push_back(body);  // read as BIFF8 names at the globals' end
        }
        return dDrop;
    case 0x00EB: Placeholder(0x8004); return dObject;
    case 0x01AA: FSkipUserViews = true; return dDrop;
    case 0x01A9:
    case 0x01AB: return dDrop;
    case 0x0863:
    case 0x087C:
    case 0x087D:
    case 0x088C:
    case 0x088E:
    case 0x0896:
    case 0x089A:
    case 0x089B:
    case 0x08A3:
    case 0x00E1:
    case 0x00C1:
    case 0x00E2: return dDrop;
    default: return dKeep;
    }
}
