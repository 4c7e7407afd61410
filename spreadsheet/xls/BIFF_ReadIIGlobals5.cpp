// The workbook globals of the reader: a table of record id -> handler, the
// handlers by record group (protection and settings, sheets, formatting,
// shared strings, names and references, drawings).
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_RecordTable5.h"
#include "spreadsheet/xls/BIFF_WorkbookWords5.h"
#include "spreadsheet/xls/BIFF_XFBiff5.h"

namespace {
// Turns the records of the globals into the model's sheets, fonts, formats, cell formats and
// strings, one handler per record, and answers with a disposition that tells the caller what
// becomes of the record. The handlers build on one another, so the records have to come in file
// order. Fonts fill FFileFonts, through which cell formats and the runs of shared strings reach
// the model's fonts, and the code page must be known before 8-bit names are read. Shared strings
// come in by ReadSST instead of the table, with one cursor passed down through ReadString to the
// readers of characters and runs.
constexpr size_t MaxSheets = 4096;
// Tried when no password is given: the default password of encrypted
// workbooks, then the one that workbooks only protected against writing carry.
const QString DefaultPasswords[] = {QStringLiteral("QuartzPivotMild"), QStringLiteral("VelvetSweatshop")};
// The numbered errors of encryption.
constexpr int ErrUnknownEncryption = 1002, ErrPasswordMissing = 1003, ErrPasswordWrong = 1004;

Exception EncryptionError(int code) { return Exception(TXLSErrorManager::MessageTableText(code)); }

QString HexByte(uint32_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

uint16_t RecordWord(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    return c.U16();
}
}  // namespace

TXLSReadII::TDisposition TXLSReadII::Globals(uint16_t id, const QByteArray& body) {
    static constexpr TBiffRecordTable<THandler> table = {
        {{ridFILEPASS}, &TXLSReadII::ReadFilePass},
        {{ridCODEPAGE}, &TXLSReadII::CodePage},
        {{ridDATEMODE, ridPRECISION, ridWINDOWPROTECT, ridBACKUP, ridREFRESHALL, ridPASSWORD},
         &TXLSReadII::WorkbookWord},
        {{ridBOOKBOOL}, &TXLSReadII::BookBool},
        {{ridPROTECT, ridCOUNTRY, ridHIDEOBJ, ridFNGROUPCOUNT, ridDSF, ridPROT4REV, ridRECALCID, ridTABID},
         &TXLSReadII::KeepStored},
        {{ridWRITEACCESS}, &TXLSReadII::WriteAccess},
        {{ridFILESHARING}, &TXLSReadII::FileSharing},
        {{ridWINDOW1}, &TXLSReadII::Window1},
        {{ridBOUNDSHEET}, &TXLSReadII::ReadBoundsheet},
        {{ridFONT, ridFONT3}, &TXLSReadII::ReadFont},
        {{ridFORMAT, ridFORMAT2}, &TXLSReadII::Format},
        {{ridXF}, &TXLSReadII::ReadXF},
        {{ridPALETTE}, &TXLSReadII::Palette},
        {{ridSTYLE, ridSTYLEEXT}, &TXLSReadII::Style},
        {{ridNAME, ridNAME3, ridEXTERNSHEET, ridEXTERNNAME, ridEXTERNNAME3, ridSUPBOOK, ridXCT, ridCRN, ridEXTERNCOUNT},
         &TXLSReadII::NameOrReference},
        {{ridMSODRAWINGGROUP}, &TXLSReadII::DrawingGroup},
        {{ridUSERSVIEWBEGIN}, &TXLSReadII::UserViews},
        // Made anew by the writer, or of no use to it.
        {{ridEXTSST, ridUSERBVIEW, ridUSERSVIEWEND, ridBOOKEXT, ridXFCRC, ridXFEXT, ridCOMPAT12, ridTABLESTYLES,
          ridTHEME, ridMTRSETTINGS, ridCOMPRESSPICTURES, ridFORCEFULLCALCULATION, ridINTERFACEHDR, ridMMS,
          ridINTERFACEEND},
         &TXLSReadII::Drop},
    };
    const THandler handler = table.Find(id);
    // An id with no entry in the table is answered with dKeep, not dropped.
    return handler ? (this->*handler)(id, body) : dKeep;
}

TXLSReadII::TDisposition TXLSReadII::CodePage(uint16_t id, const QByteArray& body) {
    const int cp = RecordWord(id, body);
    FRoot.CodePage = cp;
    // Sheet names, font names and number formats of these versions are byte strings decoded with
    // FCodePage. The number in FRoot serves Biff5Text, which makes a new converter when it
    // changes.
    if (FVersion < 6)
        FCodePage = CodePageName(cp);
    Store(id, body);
    return dStore;
}

// A setting of the workbook in one word.
TXLSReadII::TDisposition TXLSReadII::WorkbookWord(uint16_t id, const QByteArray& body) {
    // The lookup's result is used as it comes, so an id routed here in the table of Globals must
    // also be one that FindBiffWorkbookWord knows.
    FindBiffWorkbookWord(id)->Set(FManager.Workbook(), RecordWord(id, body));
    Store(id, body);
    return dStore;
}

TXLSReadII::TDisposition TXLSReadII::BookBool(uint16_t id, const QByteArray& body) {
    const uint16_t v = RecordWord(id, body);
    Store(id, body);
    // Set after the record is stored, so that the place marked for the formatting follows
    // BOOKBOOL.
    Placeholder(phFormatting);
    TXc12DataWorkbook& wb = FManager.Workbook();
    wb.WorkbookPr.SaveExternalLinkValues = v & 1;
    FindBiffWorkbookWord(id)->Set(wb, v);
    return dStore;
}

TXLSReadII::TDisposition TXLSReadII::KeepStored(uint16_t id, const QByteArray& body) {
    Store(id, body);
    return dStore;
}

// Kept by the root, and as read: the writer writes it back where it was.
TXLSReadII::TDisposition TXLSReadII::FileSharing(uint16_t, const QByteArray& body) {
    FRoot.SetFileSharing(body);
    return dKeep;
}

TXLSReadII::TDisposition TXLSReadII::Style(uint16_t id, const QByteArray& body) {
    if (id == ridSTYLE)
        FRoot.Styles().Add(body);
    else if (FVersion >= 6)
        FRoot.Styles().AddExt(body);
    return dDrop;
}

// Names go to the model; references to other workbooks are kept for the formulas.
TXLSReadII::TDisposition TXLSReadII::NameOrReference(uint16_t id, const QByteArray& body) {
    if (FVersion == 5 && id == ridNAME && FNames.size() < 65536)
        FNames.push_back(body);  // read as BIFF8 names at the globals' end
    // BIFF5 tokens carry their sheets themselves, so the reference records of these versions are
    // not needed; just the names of version 5 were collected above.
    if (FVersion < 6)
        return dDrop;
    Placeholder(phNames);
    // External names and cached cells belong to the SUPBOOK before them, hence they go to the last
    // entry of FFileBooks. Those that come before any SUPBOOK are passed over.
    if (id == ridSUPBOOK)
        SupBook(body);
    else if ((id == ridEXTERNNAME || id == ridEXTERNNAME3 || id == ridXCT || id == ridCRN) && !FFileBooks.empty() &&
             FFileBooks.back().Records.size() < 65536)
        FFileBooks.back().Records.emplace_back(id, body);
    else if (id == ridEXTERNSHEET)
        ExternSheet(body);
    else if ((id == ridNAME || id == ridNAME3) && FNames.size() < 65536)
        FNames.push_back(body);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::DrawingGroup(uint16_t, const QByteArray&) {
    Placeholder(phDrawingGroup);
    return dObject;
}

// The custom views are passed over up to their end.
TXLSReadII::TDisposition TXLSReadII::UserViews(uint16_t, const QByteArray&) {
    // Only raises the flag; the records of the views themselves do not pass through this handler's
    // logic.
    FSkipUserViews = true;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Drop(uint16_t, const QByteArray&) { return dDrop; }

TXLSReadII::TDisposition TXLSReadII::ReadFilePass(uint16_t, const QByteArray& body) {
    TBiffCursor c(body, ridFILEPASS);
    const uint16_t type = c.U16();
    // The size is tested before the next word is read, and again below against the full size that
    // SetReadPassword works on.
    if (type != 1 || body.size() < 6)
        throw EncryptionError(ErrUnknownEncryption);
    const uint16_t major = c.U16();
    if (major >= 2 || body.size() < TXLSCrypt::FilePassSize)
        throw EncryptionError(ErrUnknownEncryption);
    // The password given (or the default ones) first; another one is asked for once.
    const QStringList tried = FRoot.Password.isEmpty()
                                  ? QStringList(std::begin(DefaultPasswords), std::end(DefaultPasswords))
                                  : QStringList{FRoot.Password};
    // Stops at the first password the stream accepts and leaves it in FRoot.Password, even when it
    // is one of the defaults.
    for (const QString& given : tried)
        if (FStream.SetReadPassword(body, given)) {
            FRoot.Password = given;
            return dDrop;
        }
    QString password = FRoot.Password;
    // The callback gets the present password and may replace it; an empty answer or one already
    // tried counts as no answer. With no password set and none supplied the error is 1003; with a
    // wrong one set and the same one returned it is 1004.
    if (!FRoot.OnPassword || !FRoot.OnPassword(password) || password.isEmpty() || tried.contains(password))
        throw EncryptionError(FRoot.Password.isEmpty() ? ErrPasswordMissing : ErrPasswordWrong);
    if (!FStream.SetReadPassword(body, password))
        throw EncryptionError(ErrPasswordWrong);
    FRoot.Password = password;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::WriteAccess(uint16_t, const QByteArray& record) {
    QByteArray body = record;
    // Before version 6 the name has a one-byte length and no option byte. Two zeros after the
    // first byte make the BIFF8 head of it: 05 followed by the text becomes 05 00 00 and the text,
    // a length word of 5 and option 0 for 8-bit characters.
    if (FVersion < 6 && !body.isEmpty()) {
        body.insert(1, QByteArray(2, '\0'));
    }
    // The stored record is always 112 bytes, filled up with spaces or cut; the trimming below
    // takes the filling off the user name.
    if (body.size() < 112)
        body.append(QByteArray(112 - int(body.size()), ' '));
    body.truncate(112);
    TBiffCursor c(body, ridWRITEACCESS);
    try {
        const int n = c.U16();
        const uint8_t opt = c.U8();
        // The length is limited to what the record holds. After the three bytes of the head 109
        // are left, so a length of 8224 reads 109 8-bit characters or 54 wide ones.
        FManager.Workbook().UserName = c.Chars(std::min(n, c.Left() / ((opt & 1) ? 2 : 1)), opt & 1).trimmed();
    } catch (const Exception&) {
    }
    Store(ridWRITEACCESS, body);
    return dStore;
}

// Every sheet goes into FSheets in file order, but only type 0 also gets a worksheet in the model,
// a sheet in the root and an entry in the workbook's list. Worksheet ties the file's entry to the
// model's, as the two lists differ in position once another type comes between.
TXLSReadII::TDisposition TXLSReadII::ReadBoundsheet(uint16_t, const QByteArray& body) {
    TBiffCursor c(body, ridBOUNDSHEET);
    TBoundSheet s;
    s.Position = c.U32();
    s.State = c.U8() & 3;
    s.Type = c.U8();
    s.Name = FVersion >= 6 ? c.Biff8String8() : c.ByteString8(FCodePage);
    Placeholder(phBoundsheets);
    // Tested before anything is added, so the lists stay in step when it throws.
    if (FSheets.size() >= MaxSheets)
        throw Exception(QStringLiteral("More than %1 sheets").arg(MaxSheets));
    if (s.Type == 0) {
        TXc12DataWorksheet* ws = FManager.Worksheets().Add(FManager.Worksheets().Count() + 1);
        ws->Name = s.Name;
        s.Worksheet = ws->Index;
        TSheet& sheet = FRoot.AddSheet();
        sheet.AssignName(s.Name);
        // State can be 3 after the mask, which THiddenState is not given; it is taken as 2.
        sheet.Hidden = THiddenState(std::min<int>(s.State, 2));
        TXc12Sheet* ms = FManager.Workbook().Sheets.Add();
        ms->Name = s.Name;
        // The count already includes the sheet just added, so the ids run from 1.
        ms->SheetId = FManager.Worksheets().Count();
        ms->State = s.State;
    }
    FSheets.push_back(s);
    return dDrop;
}

// The model's style of a font: bold, and the italic (2) and strike-out (8) bits of its options.
uint8_t TXLSReadII::FontStyle(bool bold, uint16_t options) { return uint8_t((bold ? 1 : 0) | (options & 0x0A)); }

// Adds one model font per record and notes its index in FFileFonts, the only way from a font
// number of the file to the model. A number must therefore never be used on the model's list
// directly.
TXLSReadII::TDisposition TXLSReadII::ReadFont(uint16_t, const QByteArray& body) {
    TBiffCursor c(body, ridFONT);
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
    f->SetStyle(FontStyle(weight >= 700, options));
    f->SetSubSuperscript(escapement == 1 ? xssSuperscript : escapement == 2 ? xssSubscript : xssNone);
    switch (underline) {
    case 1: f->SetUnderline(xulSingle); break;
    case 2: f->SetUnderline(xulDouble); break;
    case 0x21: f->SetUnderline(xulSingleAccount); break;
    case 0x22: f->SetUnderline(xulDoubleAccount); break;
    default: break;
    }
    TXc12Color col;
    // 0x7FFF: the automatic colour, which stays automatic (the system's text colour).
    MakeXc12ColorIndexed(col, colour < 256 ? colour : 64);
    f->SetColor(col);
    // The height is in twentieths of a point: 200 gives 10 points.
    f->SetSize(height / 20.0);
    f->SetKept(true);
    // File font indexes skip 4.
    if (FFileFonts.size() == 4)
        FFileFonts.push_back(0);
    // Entries 0 to 3 are the first four fonts and entry 4 is a filler for model font 0, so the
    // fifth font record lands at 5, the number by which the file refers to it.
    FFileFonts.push_back(f->Index);
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Format(uint16_t, const QByteArray& body) {
    TBiffCursor c(body, ridFORMAT);
    const uint16_t id = c.U16();
    const QString code = FVersion >= 6 ? c.Biff8String16() : c.ByteString8(FCodePage);
    // The format is put at the file's own number, which is why ReadXF can use its format number as
    // an index without a map.
    FManager.StyleSheet().NumFmts().SetFormatAt(code, id)->SetKept(true);
    return dDrop;
}

// Adds one cell format per record, in file order, with the type word of each kept alongside in
// FRoot.XFTypeWords. Font and number format must have been read before; a number out of range
// falls back to item 0. Fill and border start as the defaults and are replaced only when the
// record really has a pattern or a line.
TXLSReadII::TDisposition TXLSReadII::ReadXF(uint16_t, const QByteArray& read) {
    const QByteArray body = FVersion == 5 ? XFBodyToBiff8(read) : read;  // Excel 5.0/95: its own layout
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    TBiffCursor c(body, ridXF);
    const uint16_t font = c.U16();
    const uint16_t fmt = c.U16();
    const uint16_t options = c.U16();
    auto made = std::make_unique<TXc12XF>();
    TXc12XF* xf = made.get();
    xf->SetKept(true);
    FRoot.XFTypeWords.push_back(options);
    const int modelFont = font < FFileFonts.size() ? FFileFonts[font] : 0;
    xf->SetFont(ss.Fonts().GetItems(modelFont < ss.Fonts().Count() ? modelFont : 0));
    xf->SetNumberFormat(ss.NumFmts().GetItems(fmt < ss.NumFmts().Count() ? fmt : 0));
    xf->SetProtection(uint8_t(options & 3));
    xf->SetQuotePrefix(options & 8);
    xf->SetFill(ss.Fills().GetDefault());
    xf->SetBorder(ss.Borders().GetDefault());
    // A shorter body ends after the type word here and keeps the default alignment, fill and
    // border.
    if (body.size() >= 20) {
        const uint16_t align = c.U16();
        const uint16_t indent = c.U16();
        const uint16_t lines = c.U16();
        const uint16_t colours = c.U16();
        const uint32_t more = c.U32();
        const uint16_t fill = c.U16();
        TXc12CellAlignment& a = xf->GetAlignment();
        // The word packs horizontal alignment in bits 0 to 2, wrapping in bit 3, vertical
        // alignment in bits 4 to 6 and rotation in the high byte. 0x5A12 gives horizontal 2,
        // vertical 1, no wrapping and rotation 90.
        a.SetHorizAlignment(uint8_t(align & 7));
        a.SetVertAlignment(uint8_t((align >> 4) & 7));
        a.SetRotation(align >> 8);
        // Wrapping becomes bit 0 of the options, and shrinking to fit, bit 4 of the other word,
        // becomes bit 1.
        a.SetOptions(uint8_t(((align & 8) ? 1 : 0) | ((indent & 0x10) ? 2 : 0)));
        a.SetIndent(indent & 0x0F);
        a.SetReadingOrder(uint8_t((indent >> 6) & 3));
        const uint8_t pattern = uint8_t(more >> 26);
        // Pattern 0 means no fill and numbers above 18 have no pattern type; both keep the default
        // fill.
        if (pattern && pattern <= 18) {
            TXc12Fill* f = ss.Fills().Add();
            f->SetPatternType(TXc12FillPattern(pattern));
            TXc12Color fg, bg;
            // Two colour indexes of seven bits share the word: 0x20C0 is foreground 64 and
            // background 65.
            MakeXc12ColorIndexed(fg, fill & 0x7F);
            MakeXc12ColorIndexed(bg, ClampColorIndex((fill >> 7) & 0x7F));
            f->SetFgColor(fg);
            f->SetBgColor(bg);
            xf->SetFill(f);
        }
        const int diagonal = (colours >> 14) & 3, diagonalStyle = (more >> 21) & 0xF;
        // A diagonal counts only with both a direction and a style, so a record with just one of
        // them makes no border by itself.
        if (lines || (diagonal && diagonalStyle)) {
            TXc12Border* b = ss.Borders().Add();
            auto side = [&](TXc12Border::Line line, int style, int colour) {
                TXc12BorderPr& p = b->GetLine(line);
                // The style field has four bits and can hold 14 and 15, which lie past the last
                // line style, 13.
                p.Style = TXc12CellBorderStyle(std::min(style, 13));
                MakeXc12ColorIndexed(p.Color, colour);
            };
            // Each side has four bits of style in lines: 0x1021 is left 1, right 2, top 0, bottom
            // 1. The colours take seven bits each, left and right in one word, top, bottom and
            // diagonal in the low 21 bits of the double word.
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
    // The list takes ownership here; xf stays usable below because it points to the same object.
    ss.XFs().AddXF(std::move(made));
    ss.XFEditor().UseXF(xf);
    ++FFileXFs;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Palette(uint16_t, const QByteArray& body) {
    TBiffCursor c(body, ridPALETTE);
    int n = std::min<int>(c.U16(), 56);
    TXc12IndexColorObjs& list = FManager.StyleSheet().IndexedColors();
    while (list.Count() > 0)
        list.RemoveAt(list.Count() - 1);
    // The file's palette starts at index 8, so the eight fixed colours come first and its first
    // colour becomes item 8. With at most 56 from the file the list ends at 64.
    for (int i = 0; i < 8; ++i)
        list.Add()->SetRGB(Xc12IndexedPalette[i]);
    for (int i = 0; i < n; ++i)
        list.Add()->SetRGB(c.U32() & 0xFFFFFF);
    return dDrop;
}

// Gives the first start of a piece strictly behind pos, or the end of the body. With starts at 100
// and 200, 99 gives 100 but 100 gives 200. Next only moves forward, so calls must come with
// positions that do not go back.
int TXLSReadII::TSSTPieces::After(int pos) {
    while (Next < Starts.size() && Starts[Next] <= pos)
        ++Next;
    return Next < Starts.size() ? Starts[Next] : End;
}

// Works on the body of SST joined with those of its CONTINUE records; pieces holds the offsets
// where the continued parts begin. Strings are added in file order, since cells refer to them by
// position. Plain strings go in raw, 8-bit where possible, and those with runs as rich strings.
void TXLSReadII::ReadSST(const QByteArray& body, const std::vector<int>& pieces) {
    TBiffCursor c(body, ridSST);
    c.U32();
    const uint32_t unique = c.U32();
    TXc12DataSST& sst = FManager.SST();
    FSSTTexts.clear();
    std::u16string text;
    std::vector<TXc12FontRun> runs;
    TSSTPieces at{pieces, int(body.size())};
    for (uint32_t i = 0; i < unique; ++i) {
        if (c.Left() <= 0)
            break;  // fewer strings than announced
        const bool wide = ReadString(c, at, text, runs);
        if (runs.empty() && wide) {
            sst.AddRawWide(int(text.size()), text.data());
        } else if (runs.empty()) {
            // The text is held in 16-bit units whatever its form in the file; as none of its
            // pieces was wide, each unit fits a byte and nothing is lost.
            const std::vector<uint8_t> bytes(text.begin(), text.end());  // every piece was 8-bit
            sst.AddRawAnsi(int(bytes.size()), bytes.data());
        } else {
            sst.AddRichString(QString::fromUtf16(text.data(), qsizetype(text.size())), runs.data(), int(runs.size()));
            FManager.StyleSheet().XFEditor().UseFontRuns(runs.data(), int(runs.size()));
        }
    }
}

bool TXLSReadII::ReadString(TBiffCursor& c, TSSTPieces& pieces, std::u16string& text, std::vector<TXc12FontRun>& runs) {
    const int count = c.U16();
    const uint8_t opt = c.U8();
    // Bits 0, 2 and 3 stand for wide characters, extended data and font runs; any other bit is
    // refused, because the layout that follows would be unknown. The two counts come before the
    // characters, their data behind them in the same order.
    if (opt & 0xF2)
        throw Exception(QStringLiteral("STT: Unhandled string type in Read (%1)").arg(HexByte(opt)));
    const int runCount = (opt & 8) ? c.U16() : 0;
    const int ext = (opt & 4) ? int(c.U32()) : 0;
    const bool wide = ReadSplitString(c, pieces, count, opt & 1, text);
    // The runs go on across CONTINUE records without an option byte.
    ReadRuns(c, runCount, count, runs);
    // Limited at both ends: a size that turns negative as an int skips nothing, and one too large
    // stops at the end of the body.
    c.Skip(std::min(c.Left(), std::max(0, ext)));
    return wide;
}

void TXLSReadII::ReadRuns(TBiffCursor& c, int runCount, int length, std::vector<TXc12FontRun>& runs) {
    runs.clear();
    TXc12Fonts& fonts = FManager.StyleSheet().Fonts();
    int k = 0;
    for (; k < runCount && c.Left() >= 4; ++k) {
        const int first = c.U16();
        const size_t font = c.U16();
        if (first >= length)
            continue;  // formats no character
        // Same mapping as in ReadXF: file number to model index, with font 0 for one out of range.
        const int model = font < FFileFonts.size() ? FFileFonts[font] : 0;
        runs.push_back(TXc12FontRun{first, fonts.GetItems(model < fonts.Count() ? model : 0)});
    }
    // Has an effect only when the body ended early, passing over the one to three bytes too few
    // for a run.
    c.Skip(std::min(c.Left(), 4 * (runCount - k)));
}

// Copies the characters piece by piece, as a string may change between 8-bit and wide at each
// CONTINUE. Ten characters with four 8-bit ones left in the piece: four are widened, the option
// byte of the next piece is read, and if it is 1 the other six take twelve bytes. The result is
// true when any piece was marked wide.
bool TXLSReadII::ReadSplitString(TBiffCursor& c, TSSTPieces& pieces, int count, bool wide, std::u16string& text) {
    const QByteArray& body = c.Body();
    bool anyWide = wide;
    text.clear();
    text.reserve(size_t(count));
    while (int(text.size()) < count) {
        const int b = pieces.After(c.Pos());
        int avail = (b - c.Pos()) / (wide ? 2 : 1);
        if (avail <= 0) {
            if (c.Pos() >= int(body.size()))
                throw Exception(QStringLiteral("CONTINUE record is missing in SST"));
            if (c.Pos() == b || (wide && b - c.Pos() == 1)) {
                // A single byte before the boundary cannot hold a wide character; it is skipped to
                // reach the option byte.
                if (c.Pos() != b)
                    c.Skip(1);
                wide = c.U8() & 1;
                anyWide = anyWide || wide;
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
        // Asks from one position back because After looks strictly ahead and would step over a
        // boundary the cursor stands on. A string that ends exactly there reads no option byte, as
        // what follows is not a continuation of its characters.
        if (int(text.size()) < count && c.Pos() == pieces.After(c.Pos() - 1) && c.Pos() < int(body.size())) {
            wide = c.U8() & 1;  // a continued string starts its piece with an option byte
            anyWide = anyWide || wide;
        }
    }
    return anyWide;
}

TXLSReadII::TDisposition TXLSReadII::Window1(uint16_t, const QByteArray& body) {
    Store(ridWINDOW1, body);
    TBiffCursor c(body, ridWINDOW1);
    TXc12BookViews& views = FManager.Workbook().BookViews;
    // Reuses the first view, so a second WINDOW1 overwrites it instead of adding another.
    TXc12BookView* v = views.Count() ? views.GetItems(0) : views.Add();
    // The position is signed, as a window may lie left of or above the screen: 0xFFF1 is -15.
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
    // The file's bit switches the grouping off, so it is turned round here: options 0x38 show both
    // scroll bars and the tabs and leave the grouping on.
    v->AutoFilterDateGrouping = !(opt & 64);
    return dStore;
}
