// Defined names of the workbook globals: the SUPBOOK and EXTERNSHEET their sheet
// references go through (one reference per sheet), then one NAME per name.
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_Names5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"

// NAME: options, lengths, the name, its formula and the four texts.
QByteArray TXLSWriteII::NameBody(const TNameOut& o) const {
    const TXc12DefinedName& n = *o.Name;
    // Each length is stored in one byte, hence the cut at 255.
    const QString texts[4] = {n.CustomMenu.left(255), n.Description.left(255), n.Help.left(255), n.StatusBar.left(255)};
    QByteArray b;
    // Bit 0x20 marks a built-in name and the function group takes the six bits from 0x40 up. A
    // function in group 3 gives 2 | 3 << 6 = 0xC2.
    Put16(b, uint16_t((n.Hidden ? 1 : 0) | (n.Function ? 2 : 0) | (n.VbProcedure ? 4 : 0) | (n.Xlm ? 8 : 0) |
                      (o.Code >= 0 ? 0x20 : 0) | ((n.FunctionGroupId & 0x3F) << 6)));
    Put8(b, uint8_t(n.ShortcutKey.isEmpty() ? 0 : n.ShortcutKey.at(0).unicode() & 0xFF));
    // The length fits its byte because CollectNames leaves out names of more than 255 characters.
    Put8(b, uint8_t(o.Code >= 0 ? 1 : n.GetName().size()));
    Put16(b, uint16_t(o.Tokens.size()));
    Put16(b, 0);
    // Zero stands for a name of the whole workbook, so a sheet's tab is stored one higher: tab 0
    // as 1.
    Put16(b, uint16_t(n.LocalSheetId < 0 ? 0 : FileTab(n.LocalSheetId) + 1));
    for (const QString& t : texts)
        Put8(b, uint8_t(t.size()));
    if (o.Code >= 0) {
        // A built-in name is one 8-bit character, its code, after the option byte 0; other names
        // are written as 16-bit characters after the option byte 1.
        Put8(b, 0);
        Put8(b, uint8_t(o.Code));
    } else {
        Put8(b, 1);
        for (QChar ch : n.GetName())
            Put16(b, ch.unicode());
    }
    b.append(o.Tokens);
    b.append(o.Extra);
    // The lengths above already tell a reader which texts follow, so an empty one gets no option
    // byte either.
    for (const QString& t : texts)
        if (!t.isEmpty()) {
            Put8(b, 1);
            for (QChar ch : t)
                Put16(b, ch.unicode());
        }
    return b;
}

// The names that have a form in the file, in model order; the others are warned of.
std::vector<TXLSWriteII::TNameOut> TXLSWriteII::CollectNames() {
    const int sheets = FManager.Worksheets().Count();
    auto sheetIndex = [this](const QString& name) { return FRoot.SheetIndexByName(name); };
    std::vector<TNameOut> out;
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        const TXc12DefinedName* n = names.GetItems(i);
        if (!n || n->Free || n->LocalSheetId >= sheets)
            continue;
        TNameOut o{n, BuiltInNameCode(*n), {}, {}};
        // A built-in name is stored as its code, so the limits on the length of the name do not
        // concern it.
        if (o.Code < 0 && (n->GetName().isEmpty() || n->GetName().size() > 255))
            continue;
        bool ok = false;
        // The compiled tokens are tried first. If they cannot be split, or the walk throws, ok
        // stays false and the formula's text is compiled instead.
        if (SplitNameFormula(n->Compiled, o.Tokens, o.Extra)) {
            // Sheet references hold model sheet indexes, which are our reference indexes.
            try {
                WalkNameTokens(o.Tokens, o.Extra, [sheets](int sheet) { return sheet < sheets ? sheet : -1; });
                ok = true;
            } catch (const Exception&) {
            }
        }
        if (!ok)
            ok = CompileNameFormula(n->GetContent(), sheetIndex, n->LocalSheetId, o.Tokens, o.Extra);
        if (!ok) {
            if (FRoot.OnWarning)
                FRoot.OnWarning(
                    QStringLiteral("Defined name %1 is not written: its formula \"%2\" is not a reference or constant")
                        .arg(o.Code >= 0 ? BuiltInNameText(o.Code) : n->GetName(), n->GetContent()));
            continue;
        }
        out.push_back(std::move(o));
    }
    // Has to come before the indexes are given out, since each name dropped moves the later ones
    // up.
    if (Biff5())
        DropNamesWithoutBiff5Form(out);
    // Maps a name's place in the model to its place in the file, counted from 1. If the second of
    // three names is left out, the result is 1, 0, 2, and FileName throws for the 0.
    FNameIndex.assign(size_t(names.Count()), 0);
    for (size_t k = 0; k < out.size(); ++k)
        for (int i = 0; i < names.Count(); ++i)
            if (names.GetItems(i) == out[k].Name)
                FNameIndex[size_t(i)] = int(k) + 1;
    return out;
}

// A name whose formula has no Excel 5.0/95 form is left out, before the
// names' indexes are fixed (the names it uses keep theirs here).
void TXLSWriteII::DropNamesWithoutBiff5Form(std::vector<TNameOut>& out) {
    TBiff5FormulaContext cx = Biff5Context();
    cx.Name = nullptr;
    // The conversion is only a trial and its result is discarded. k moves on only on success,
    // because an erase brings the next name to the same place.
    for (size_t k = 0; k < out.size();) {
        try {
            QByteArray tokens, extra;
            FormulaToBiff5(out[k].Tokens, out[k].Extra, cx, tokens, extra);
            ++k;
        } catch (const Exception& e) {
            const TNameOut& o = out[k];
            Warn(QStringLiteral("Defined name %1 is not written: %2")
                     .arg(o.Code >= 0 ? BuiltInNameText(o.Code) : o.Name->GetName(), e.Message()));
            out.erase(out.begin() + qsizetype(k));
        }
    }
}

void TXLSWriteII::WriteNames() {
    // Called even if no record follows, because it also fills the name indexes that FileName
    // reads.
    const std::vector<TNameOut> out = CollectNames();
    const TXLSFormulaHandler& kept = FRoot.Formulas();
    // The sheet list is needed by names, cell formulas, kept external books and kept sheet
    // references alike; with none of them, no record is written.
    FExternSheetsDue = !(out.empty() && !FAnyFormula && kept.Books.empty() && !FRoot.KeptSheetRefs);
    if (!FExternSheetsDue)
        return;
    if (Biff5()) {
        WriteExternSheets5();
        for (const TNameOut& o : out)
            FStream.WriteRecord(ridNAME, NameBody5(o));
        return;
    }
    WriteExternSheets();
    for (const TNameOut& o : out)
        FStream.WriteRecord(ridNAME, NameBody(o));
}

// This workbook first, one reference per sheet, then the kept references.
void TXLSWriteII::WriteExternSheets() {
    const int sheets = FManager.Worksheets().Count();
    const TXLSFormulaHandler& kept = FRoot.Formulas();
    QByteArray supbook;
    // The sheet count and the mark 0x0401 make this SUPBOOK the workbook itself. It must be the
    // first one, as the entries below refer to it as book 0.
    Put16(supbook, uint16_t(sheets));
    Put16(supbook, 0x0401);
    FStream.WriteRecord(ridSUPBOOK, supbook);
    for (const TXLSExternBook& book : kept.Books) {
        FStream.WriteRecord(ridSUPBOOK, book.SupBook);
        for (const auto& [id, body] : book.Records)
            FStream.WriteRecord(id, body);
    }
    QByteArray externs;
    const size_t refs = size_t(sheets) + kept.Sheets.size();
    // The record stores the number of references in one word.
    if (refs > 0xFFFF)
        throw Exception(QStringLiteral("Too many sheet references for the EXTERNSHEET record"));
    Put16(externs, uint16_t(refs));
    // Entry i stands for model sheet i, with its tab in the file as both first and last sheet.
    // Formulas can therefore use the model's sheet index as the reference index.
    for (int i = 0; i < sheets; ++i) {
        Put16(externs, 0);
        Put16(externs, uint16_t(FileTab(i)));
        Put16(externs, uint16_t(FileTab(i)));
    }
    // A range of this workbook's sheets holds model sheet indexes (or the file's deleted-sheet marks).
    auto tab = [this, sheets](const TXLSExternSheet& e, int sheet) {
        // Sheets of other books, and values from the sheet count up, pass unchanged.
        return e.Book < 0 && sheet < sheets ? FileTab(sheet) : sheet;
    };
    for (const TXLSExternSheet& e : kept.Sheets) {
        // A kept book of -1 is this workbook and becomes 0; kept book 0 becomes 1, the first
        // SUPBOOK after our own.
        Put16(externs, uint16_t(e.Book + 1));
        Put16(externs, uint16_t(tab(e, e.First)));
        Put16(externs, uint16_t(tab(e, e.Last)));
    }
    FStream.WriteRecord(ridEXTERNSHEET, externs);
}
