// Defined names of the workbook globals: NAME records with the SUPBOOK and
// EXTERNSHEET records their sheet references go through.
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_Names5.h"
#include "spreadsheet/xls/BIFF_ReadII5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include "common/src/base/UException.h"

// Turns the sheet references and defined names of the file into those of the model. SUPBOOK bodies
// are gathered first, KeepExternBooks then moves the books that are not this workbook to the
// formula handler, and EXTERNSHEET gives the triples a reference index points into. NameSheet and
// CellSheetRef resolve such an index for names and for cell formulas. ReadNames decodes the
// gathered NAME records and notes their positions, which CellName needs later. FSupBookSelf and
// FBookMap both follow the file's SUPBOOK order, so neither may be reordered.
void TXLSReadII::SupBook(const QByteArray& body) {
    TBiffCursor c(body, ridSUPBOOK);
    c.U16();
    const uint16_t kind = body.size() == 4 ? c.U16() : 0;
    // An EXTERNSHEET entry names its book by a 16-bit number, so a book past 65536 could not be
    // referred to.
    if (FSupBookSelf.size() < 65536) {
        FSupBookSelf.push_back(kind == sbSelf);
        FFileBooks.emplace_back().SupBook = body;
    }
}

void TXLSReadII::KeepExternBooks() {
    TXLSFormulaHandler& kept = FRoot.Formulas();
    // Books of this workbook stay at -1. Own, other, other gives the map -1, 0, 1 when the handler
    // held no books before.
    FBookMap.assign(FFileBooks.size(), -1);
    for (size_t i = 0; i < FFileBooks.size(); ++i)
        if (!FSupBookSelf[i]) {
            FBookMap[i] = int(kept.Books.size());
            kept.Books.push_back(std::move(FFileBooks[i]));
            // Called on the book in its final place, so that the link fields are set on the kept
            // copy and not on the moved-from one.
            TakeExternLink(kept.Books.back(), int(i));
        }
    FFileBooks.clear();
}

// Another workbook becomes an external link of the model; records that do not
// decode stay as read, for the .xls only.
void TXLSReadII::TakeExternLink(TXLSExternBook& book, int index) {
    TXc12ExternalLink link;
    try {
        if (!ExternBookToLink(book, link))
            return;
    } catch (const Exception& e) {
        Warn(QStringLiteral("%1; the reference to another workbook of SUPBOOK record %2 is kept for the .xls only")
                 .arg(e.Message())
                 .arg(index + 1));
        return;
    }
    TXc12DataXLinks& links = FManager.XLinks();
    // The count before Add is the index the new link gets. Path and sheet names are copied here
    // because the link is moved away afterwards.
    book.Link = links.Count();
    book.LinkPath = link.Path;
    book.LinkSheets = link.SheetNames;
    *links.Add() = std::move(link);
}

int TXLSReadII::CellSheetRef(int ixti, bool nameX) {
    if (ixti < 0 || size_t(ixti) >= FExternSheets.size())
        throw Exception(QStringLiteral("reference index %1 outside the EXTERNSHEET list").arg(ixti));
    const TExternSheet& e = FExternSheets[size_t(ixti)];
    // FBookMap is filled by KeepExternBooks, so a reference resolved before that call raises here
    // instead of reading past the map.
    if (size_t(e.SupBook) >= FSupBookSelf.size() || size_t(e.SupBook) >= FBookMap.size())
        throw Exception(QStringLiteral("reference index %1 names a SUPBOOK that does not exist").arg(ixti));
    const bool self = FSupBookSelf[size_t(e.SupBook)];
    auto model = [this](int fileSheet) {
        // Values from 0xFFFE up are no sheet positions and pass through unchanged.
        if (fileSheet >= 0xFFFE)
            return fileSheet;
        if (size_t(fileSheet) >= FSheets.size() || FSheets[size_t(fileSheet)].Worksheet < 0)
            throw Exception(QStringLiteral("reference to sheet %1, which is not a worksheet").arg(fileSheet + 1));
        return FSheets[size_t(fileSheet)].Worksheet;
    };
    // A single sheet of this workbook needs no kept entry: First = Last = 2 with
    // FSheets[2].Worksheet = 1 returns 1. Ranges, special values and name references go on to the
    // kept list.
    if (self && !nameX && e.First == e.Last && e.First < 0xFFFE)
        return model(e.First);
    // A reference index met before returns its earlier entry, so repeated use does not lengthen
    // the list.
    const auto found = FKeptRefs.find(ixti);
    if (found != FKeptRefs.end())
        return TXLSFormulaHandler::KeptRefBase + found->second;
    TXLSFormulaHandler& kept = FRoot.Formulas();
    // Keeps KeptRefBase plus the position below 0xFFFF.
    if (kept.Sheets.size() >= size_t(0xFFFF - TXLSFormulaHandler::KeptRefBase))
        throw Exception(QStringLiteral("too many references to other workbooks"));
    TXLSExternSheet k;
    if (self) {
        // Both lookups can raise, and they come before the push, so a failed reference leaves no
        // entry behind.
        k.First = model(e.First);
        k.Last = model(e.Last);
    } else {
        k.Book = FBookMap[size_t(e.SupBook)];
        k.First = e.First;
        k.Last = e.Last;
    }
    const int n = int(kept.Sheets.size());
    kept.Sheets.push_back(k);
    FKeptRefs[ixti] = n;
    return TXLSFormulaHandler::KeptRefBase + n;
}

void TXLSReadII::ExternSheet(const QByteArray& body) {
    TBiffCursor c(body, ridEXTERNSHEET);
    const int n = c.U16();
    FExternSheets.clear();
    // The announced count holds only as far as whole 6-byte entries follow: a count of 3 with 12
    // bytes left gives two.
    for (int i = 0; i < n && c.Left() >= 6; ++i) {
        TExternSheet e;
        e.SupBook = c.U16();
        e.First = c.U16();
        e.Last = c.U16();
        FExternSheets.push_back(e);
    }
}

// The model sheet a reference index of the file stands for; -1 for a deleted
// sheet. Raises for other workbooks and ranges of sheets.
int TXLSReadII::NameSheet(int ixti) const {
    if (ixti < 0 || size_t(ixti) >= FExternSheets.size())
        throw Exception(QStringLiteral("reference index %1 outside the EXTERNSHEET list").arg(ixti));
    const TExternSheet& e = FExternSheets[size_t(ixti)];
    if (size_t(e.SupBook) >= FSupBookSelf.size() || !FSupBookSelf[size_t(e.SupBook)])
        throw Exception(QStringLiteral("reference to another workbook"));
    // Tested before the range check, so a special or unknown first sheet gives -1 whatever Last
    // says.
    if (e.First >= 0xFFFE || e.First < 0 || size_t(e.First) >= FSheets.size())
        return -1;
    if (e.Last != e.First)
        throw Exception(QStringLiteral("reference to a range of sheets"));
    const int ws = FSheets[size_t(e.First)].Worksheet;
    if (ws < 0)
        throw Exception(QStringLiteral("reference to a chart sheet"));
    return ws;
}

void TXLSReadII::ReadNames() {
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    FNamePositions.assign(FNames.size(), -1);
    for (size_t i = 0; i < FNames.size(); ++i) {
        try {
            // The position is noted only when the list grew. A name that raised keeps -1, and a
            // formula using it then raises in CellName.
            const int before = names.Count();
            ReadName(FNames[i]);
            if (names.Count() > before)
                FNamePositions[i] = names.Count() - 1;
        } catch (const Exception& e) {
            Warn(QStringLiteral("Defined name %1 is skipped: %2").arg(i + 1).arg(e.Message()));
        }
    }
    FNames.clear();
}

void TXLSReadII::ReadName(const QByteArray& read) {
    // Older records are brought to the BIFF8 layout first, so that one decoder serves both.
    const QByteArray body = FVersion == 5 ? Biff5NameToBiff8(read) : read;
    TBiffCursor c(body, ridNAME);
    const uint16_t options = c.U16();
    const uint8_t key = c.U8();
    const int length = c.U8();
    const int cce = c.U16();
    c.U16();
    const int itab = c.U16();
    int texts[4];
    for (int& t : texts)
        t = c.U8();
    QString name;
    c.ReadFlaggedStr(length, name);
    QByteArray tokens = c.Bytes(cce);
    const QByteArray rest = body.mid(c.Pos());
    // The walk resolves the sheet references through NameSheet and tells how many bytes after the
    // tokens belong to the formula. The optional texts start behind those bytes.
    const int extraSize = WalkNameTokens(tokens, rest, [this](int ixti) { return NameSheet(ixti); });
    const QByteArray extra = rest.left(extraSize);
    c.Skip(extraSize);
    QString text[4];
    for (int k = 0; k < 4; ++k)
        if (texts[k] && c.Left() > 0) {
            const uint8_t opt = c.U8();
            // The length is cut to what the record still holds: 10 wide characters announced with
            // 6 bytes left reads 3.
            text[k] = c.Chars(std::min(texts[k], c.Left() / ((opt & 1) ? 2 : 1)), opt & 1);
        }

    int local = -1;
    // The sheet number counts from 1, with 0 for a name of the whole workbook: 3 means FSheets[2].
    if (itab > 0) {
        if (size_t(itab) > FSheets.size() || FSheets[size_t(itab) - 1].Worksheet < 0)
            throw Exception(QStringLiteral("local to sheet %1, which is not a worksheet").arg(itab));
        local = FSheets[size_t(itab) - 1].Worksheet;
    }
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    TXc12DefinedName* n;
    if (options & 0x20) {
        if (name.isEmpty())
            throw Exception(QStringLiteral("built-in name without its code"));
        // A built-in name is stored as a one-character code. A code without a known kind is added
        // under its text instead.
        const int code = name.at(0).unicode();
        const int kind = BuiltInNameKind(code);
        n = kind != bnNone ? names.AddBuiltIn(kind, local) : names.Add(BuiltInNameText(code), local);
    } else {
        if (name.isEmpty())
            throw Exception(QStringLiteral("empty name"));
        n = names.Add(name, local);
        n->SetNameText(name);  // an ordinary name stays one whatever its text
        n->CustomMenu = text[0];
        n->Description = text[1];
        n->Help = text[2];
        n->StatusBar = text[3];
    }
    n->Hidden = options & 1;
    n->Function = options & 2;
    n->VbProcedure = options & 4;
    n->Xlm = options & 8;
    // Six bits from bit 6 on: options 0x0380 gives group 14.
    n->FunctionGroupId = (options >> 6) & 0x3F;
    if (key)
        n->ShortcutKey = QChar(key);
    // The held tokens serve later readers too: the sheet's filter range is taken from them.
    n->Compiled = NameFormulaHeld(tokens, extra);
    n->SetContent(NameFormulaText(tokens, extra, [this](int sheet) { return FRoot.SheetNameByIndex(sheet); }));
}

// The model form of a defined name's index in a cell formula: its position + 1.
int TXLSReadII::CellName(int index) const {
    if (index < 1 || size_t(index) > FNamePositions.size() || FNamePositions[size_t(index) - 1] < 0)
        throw Exception(QStringLiteral("the defined name %1 it uses was not read").arg(index));
    // Skipped names shift the numbers: if the second of three names failed, file index 3 sits at
    // position 1 and returns 2.
    return FNamePositions[size_t(index) - 1] + 1;
}
