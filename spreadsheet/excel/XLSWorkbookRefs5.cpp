// The references of the workbook's formulas: the names a formula's sheet,
// name and external references stand for, and the sheet references held as
// tokens shifted when sheets are inserted or deleted.
#include "spreadsheet/excel/XLSSheetData5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"
#include "spreadsheet/xls/XLSFormulaWorkbook5.h"

#include <algorithm>
#include <cstring>

// Translates between the reference numbers inside formula tokens and the names written in formula
// text, and moves those references when sheets come or go. FormulaContext packs the lookups for
// one formula: SheetName, NameText and NameXText turn numbers into text, while SheetIndex,
// NameIndex and NameXRef turn text into numbers. A reference below KeptRefBase is a sheet
// position; from there up it indexes the kept Sheets list, which lives in the BIFF root or, once
// HoldKeptRefs has moved it out, in FHeldRefs. HoldKeptRefs therefore has to run before the root
// is dropped. New references into other workbooks are made only while the root exists.
const TXLSFormulaHandler* TXLSWorkbook::KeptRefs() const {
    if (FBiff)
        return &FBiff->Formulas();
    return FHeldRefs.get();
}

void TXLSWorkbook::HoldKeptRefs() {
    // The handler is moved, not copied, so the root's own formulas are not to be used afterwards.
    // Without a root the assignment clears FHeldRefs, so a second call after the drop loses what
    // the first one held.
    FHeldRefs = FBiff ? std::make_unique<TXLSFormulaHandler>(std::move(FBiff->Formulas())) : nullptr;
}

int TXLSWorkbook::AddExternalBook(const QString& path, const QStringList& sheetNames) {
    if (path.isEmpty())
        throw Exception(QStringLiteral("An external workbook link needs a file name"));
    TXc12ExternalLink& link = *FManager.XLinks().Add();
    link.ExternalBook = true;
    link.Path = path;
    link.SheetNames = sheetNames;
    // The count after adding is the link's number from 1, while the Link fields and GetItems count
    // from 0: the third link returns 3 and is GetItems(2).
    return FManager.XLinks().Count();
}

namespace {

// "[n]" and the sheet names of a held reference into external link n; the
// reference names the link's sheets by position.
QString ExternSheetText(const TXc12DataXLinks& links, const TXLSExternBook& book, const TXLSExternSheet& e) {
    if (book.Link < 0 || book.Link >= links.Count())
        throw Exception(QStringLiteral("references to other workbooks than the external links have no text here"));
    const TXc12ExternalLink& link = *links.GetItems(book.Link);
    // Positions count from 0 but the message counts from 1: position 2 in link 0 with two sheets
    // raises "reference to sheet 3 of external link 1, which has 2 sheets".
    auto name = [&](int i) {
        if (i < 0 || i >= link.SheetNames.size())
            throw Exception(QStringLiteral("reference to sheet %1 of external link %2, which has %3 sheets")
                                .arg(i + 1)
                                .arg(book.Link + 1)
                                .arg(link.SheetNames.size()));
        return link.SheetNames.at(i);
    };
    const QString first = name(e.First), last = name(e.Last);
    const QString prefix = QStringLiteral("[%1]").arg(book.Link + 1);
    // A tab separates the two ends of a sheet range, and the prefix stands once, before the first:
    // sheets Jan to Mar of link 0 give "[1]Jan", a tab, then "Mar". ContextSheetName joins ranges
    // of own sheets the same way.
    return e.First == e.Last ? QString(prefix + first) : QString(prefix + first + QLatin1Char('\t') + last);
}

// The external link (from 0) that "[n]" or "[file]" (the file's name with or
// without its folder) at the start of text names, and the rest of the text;
// -1 when it names no link to a workbook.
int FindExternBook(const TXc12DataXLinks& links, const QString& text, QString& rest) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    // At least one character has to stand between the brackets; in "[]Sheet" the closing one is at
    // 1, and without one indexOf gives -1.
    if (!text.startsWith(QLatin1Char('[')) || close < 2)
        return -1;
    const QString book = text.mid(1, close - 1);
    rest = text.mid(close + 1);
    bool number = false;
    const int n = book.toInt(&number);
    int link = -1;
    // Text that reads as a number is taken only as a link number, so a number outside 1 to Count
    // finds nothing even if a file bears that name.
    if (number) {
        if (n >= 1 && n <= links.Count())
            link = n - 1;
    } else {
        for (int i = 0; i < links.Count() && link < 0; ++i) {
            // With one kind of separator the last section is the bare file name:
            // "C:\data\Book.xls" is found as "Book.xls". The first match wins when two links share
            // a file name.
            const QString path = QString(links.GetItems(i)->Path).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (path.compare(book, Qt::CaseInsensitive) == 0 ||
                path.section(QLatin1Char('/'), -1).compare(book, Qt::CaseInsensitive) == 0)
                link = i;
        }
    }
    return link >= 0 && links.GetItems(link)->IsBook() ? link : -1;
}

// External link n and its sheet of a reference text "[n]Sheet" or "[file]Sheet";
// false when there is none.
bool FindExternSheet(const TXc12DataXLinks& links, const QString& text, int& link, int& sheet) {
    QString name;
    // link is overwritten even when the search fails, and sheet is set only on success, so callers
    // may use them only after true.
    link = FindExternBook(links, text, name);
    if (link < 0)
        return false;
    const QStringList& sheets = links.GetItems(link)->SheetNames;
    for (int i = 0; i < sheets.size(); ++i)
        if (XLSSameSheetName(sheets.at(i), name)) {
            sheet = i;
            return true;
        }
    return false;
}

}  // namespace

QString TXLSWorkbook::ContextSheetName(int ref) const {
    const TXc12DataWorksheets& sheets = FManager.Worksheets();
    // A position outside the list gives an empty name instead of raising.
    auto name = [&](int i) { return i >= 0 && i < sheets.Count() ? sheets.GetItems(i)->Name : QString(); };
    if (ref < TXLSFormulaHandler::KeptRefBase)
        return name(ref);
    const size_t k = size_t(ref - TXLSFormulaHandler::KeptRefBase);
    const TXLSFormulaHandler* kept = KeptRefs();
    if (!kept || k >= kept->Sheets.size())
        throw Exception(QStringLiteral("reference %1 is not kept").arg(ref));
    const TXLSExternSheet& e = kept->Sheets[k];
    // A negative Book marks a reference to this workbook's own sheets.
    if (e.Book >= 0) {
        if (size_t(e.Book) >= kept->Books.size())
            throw Exception(QStringLiteral("reference %1 names a workbook that is not kept").arg(ref));
        return ExternSheetText(FManager.XLinks(), kept->Books[size_t(e.Book)], e);
    }
    // These values are not sheet positions: in BIFF, 0xFFFE is a workbook-level reference and
    // 0xFFFF a deleted sheet.
    if (e.First >= 0xFFFE || e.Last >= 0xFFFE)
        return QString();
    const QString first = name(e.First), last = name(e.Last);
    if (first.isEmpty() || last.isEmpty())
        return QString();
    return e.First == e.Last ? first : first + QLatin1Char('\t') + last;
}

QString TXLSWorkbook::ContextNameXText(int ref, int index) const {
    const TXLSFormulaHandler* kept = KeptRefs();
    const size_t k = size_t(ref - TXLSFormulaHandler::KeptRefBase);
    // The test against KeptRefBase comes first because k wraps to a huge value for a smaller ref;
    // the size tests have to precede the indexing they guard.
    if (ref < TXLSFormulaHandler::KeptRefBase || !kept || k >= kept->Sheets.size() || kept->Sheets[k].Book < 0 ||
        size_t(kept->Sheets[k].Book) >= kept->Books.size())
        throw Exception(QStringLiteral("names of other workbooks have no text here"));
    const TXLSExternBook& book = kept->Books[size_t(kept->Sheets[k].Book)];
    const TXc12DataXLinks& links = FManager.XLinks();
    // A reference made since the file was read: the records come from the link's names.
    const bool built = book.SupBook.isEmpty() && book.Link >= 0 && book.Link < links.Count();
    const std::vector<TXc12XDefinedName>* names = built ? &links.GetItems(book.Link)->DefinedNames : nullptr;
    // Name indexes count from 1, so index 2 reads names->at(1). names is null unless built is
    // true, and only that branch touches it.
    const QString name = !built                                         ? ExternNameText(book, index)
                         : index >= 1 && size_t(index) <= names->size() ? names->at(size_t(index) - 1).Name
                                                                        : QString();
    if (name.isEmpty())
        throw Exception(QStringLiteral("external name %1 is not kept").arg(index));
    // A name of a linked workbook, or an add-in function.
    if (book.Link >= 0 && book.Link < FManager.XLinks().Count())
        return QStringLiteral("[%1]!").arg(book.Link + 1) + name;
    return name;
}

bool TXLSWorkbook::ContextNameXRef(const QString& bookText, const QString& name, int& ref, int& index) {
    QString rest;
    const int link = FBiff ? FindExternBook(FManager.XLinks(), bookText, rest) : -1;
    // Only a bare "[n]" or "[file]" is accepted here; a sheet name after the bracket leaves rest
    // non-empty and is refused.
    if (link < 0 || !rest.isEmpty())
        return false;
    // The EXTERNNAME records written are the kept ones while the link is
    // as they were read, else one per name of the link, in its order.
    const TXc12ExternalLink& l = *FManager.XLinks().GetItems(link);
    QStringList names;
    const std::vector<TXLSExternBook>& books = FBiff->Formulas().Books;
    const auto kept = std::find_if(books.begin(), books.end(), [&](const TXLSExternBook& b) {
        // A changed path or sheet list means the kept records no longer describe the link, so its
        // own names are numbered instead.
        return b.Link == link && !b.SupBook.isEmpty() && b.LinkPath == l.Path && b.LinkSheets == l.SheetNames;
    });
    if (kept != books.end()) {
        try {
            for (const auto& [id, body] : kept->Records)
                if (id == ridEXTERNNAME || id == ridEXTERNNAME3)
                    names << ExternNameText(*kept, int(names.size()) + 1);
        } catch (const Exception&) {
            return false;
        }
    } else {
        for (const TXc12XDefinedName& d : l.DefinedNames)
            names << d.Name;
    }
    index = 0;
    // 0 means not found, so the loop ends at the first match and a duplicate name resolves to the
    // earlier one.
    for (qsizetype i = 0; i < names.size() && !index; ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            index = int(i) + 1;
    if (index == 0 || index > 0xFFFF)
        return false;
    // A workbook-level reference into the other workbook's SUPBOOK.
    ref = FBiff->ExternSheetRef(link, 0xFFFE, 0xFFFE);
    return true;
}

TXLSFormulaContext TXLSWorkbook::FormulaContext(int sheet, int col, int row) {
    TXLSFormulaContext cx;
    cx.Col = col;
    cx.Row = row;
    cx.Table = WorkbookTables(FManager, sheet, col, row);
    // The lookups capture this and read the workbook when called, so the context must not outlive
    // the workbook. Only the table data is gathered up front.
    cx.SheetName = [this](int ref) { return ContextSheetName(ref); };
    cx.SheetIndex = [this](const QString& name) {
        int link = -1, at = -1;
        // On an .xls workbook the external links are tried first; text that names no linked sheet
        // is then looked up as a sheet of this workbook.
        if (FBiff && FindExternSheet(FManager.XLinks(), name, link, at))
            return FBiff->ExternSheetRef(link, at, at);
        return FManager.Worksheets().Find(name);
    };
    cx.NameText = [this](int n) {
        TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
        // Tokens number defined names from 1, so n 1 is GetItems(0). A freed name keeps its slot
        // but has no text.
        if (n < 1 || n > names.Count())
            return QString();
        TXc12DefinedName* d = names.GetItems(n - 1);
        return d && !d->Free ? d->GetName() : QString();
    };
    cx.NameIndex = [this, sheet](const QString& name) {
        const int i = FManager.Workbook().DefinedNames().Find(name, sheet);
        // Find's -1 becomes 0, meaning no such name; position 4 becomes number 5.
        return i < 0 ? 0 : i + 1;
    };
    cx.NameXText = [this](int ref, int index) { return ContextNameXText(ref, index); };
    cx.NameXRef = [this](const QString& bookText, const QString& name, int& ref, int& index) {
        return ContextNameXRef(bookText, name, ref, index);
    };
    return cx;
}

QString TXLSWorkbook::DecodeHeld(const QByteArray& held, int sheet) {
    QByteArray tokens, extra;
    if (!SplitNameFormula(held, tokens, extra))
        throw Exception(QStringLiteral("the stored tokens are damaged"));
    // The context is given no cell, so the formula is decoded as standing at column 0, row 0.
    return DecodeFormula(tokens, extra, FormulaContext(sheet));
}

void TXLSWorkbook::AdjustSheetRefs(int index, int delta) {
    if (delta == 0)
        return;
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        TXLSCellMMU& cells = sheets.GetItems(s)->Cells();
        if (!cells.BeginIterate(0))
            continue;
        while (cells.Next()) {
            const TXLSCellItem item = cells.CurrentCell();
            // The comparison relies on the formula cell types being ordered from xctFloatFormula
            // up. Formulas held as text are skipped, since they name their sheets by name.
            if (TXLSCellMMU::GetCellType(item) < xctFloatFormula || !cells.IsFormulaCompiled(item))
                continue;
            const uint8_t* tokens = nullptr;
            const int n = cells.GetCurrentFormulaPtgs(tokens);
            QByteArray held(reinterpret_cast<const char*>(tokens), n);
            // The adjusted copy is written back over the cell's own bytes, so it is stored only
            // when its length is unchanged; a longer one would overrun them.
            if (TXLSFormulaHandler::AdjustHeld(held, index, delta) && held.size() == n)
                std::memcpy(const_cast<uint8_t*>(tokens), held.constData(), size_t(n));
        }
    }
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        TXc12DefinedName* n = names.GetItems(i);
        if (!n || n->Free)
            continue;
        if (n->LocalSheetId >= 0) {
            // With two sheets deleted at 1 (delta -2), a name local to sheet 3 moves to 1, while
            // one local to sheet 2 gives a negative result and is removed.
            const int local = TXLSFormulaHandler::ShiftSheet(n->LocalSheetId, index, delta);
            if (local < 0) {
                n->Clear();
                // The name is marked free but stays in the list, because tokens refer to names by
                // position and removing it would renumber those after it.
                n->Free = true;
                continue;
            }
            n->LocalSheetId = local;
        }
        if (!n->Compiled.isEmpty())
            TXLSFormulaHandler::AdjustHeld(n->Compiled, index, delta);
    }
    // The same choice as in KeptRefs: the root's references while there is a root, else the held
    // ones.
    if (FBiff) {
        FBiff->Formulas().AdjustSheetRefs(index, delta);
        FBiff->AdjustKeptSheetRefs(index, delta);
    } else if (FHeldRefs) {
        FHeldRefs->AdjustSheetRefs(index, delta);
    }
}

// Ranges held as tokens name their sheets through the kept references; those
// held as text (.xlsx formulas) by name.
QString TXLSWorkbook::SheetRangeAround(int index) {
    // For sheets 1 to 3, an insert at 2 or 3 falls inside; at 1 it pushes the whole range along,
    // and at 4 it comes after it.
    const auto inside = [index](int first, int last) { return first < index && index <= last; };
    const auto rangeText = [this](int first, int last) {
        return GetItems(first).GetName() + u':' + GetItems(last).GetName();
    };
    if (const TXLSFormulaHandler* kept = KeptRefs())
        for (const TXLSExternSheet& s : kept->Sheets)
            if (s.Book < 0 && s.First < GetCount() && s.Last < GetCount() && inside(s.First, s.Last))
                return rangeText(s.First, s.Last);
    const auto position = [this](const QString& name) {
        for (int i = 0; i < GetCount(); ++i)
            if (XLSSameSheetName(GetItems(i).GetName(), name))
                return i;
        return -1;
    };
    QString found;
    const auto look = [&](QString& first, QString& last) {
        // An empty last is a reference to a single sheet, which no insert can fall inside. Ends
        // written in reverse order are sorted before the test.
        const int f = position(first), l = last.isEmpty() ? f : position(last);
        if (found.isEmpty() && f >= 0 && l >= 0 && inside(std::min(f, l), std::max(f, l)))
            found = rangeText(std::min(f, l), std::max(f, l));
        return true;
    };
    // The walk over the text formulas is used only for reading: the rewritten text is discarded
    // and the original returned, so nothing is stored.
    ChangeFormulaTexts([&look](const QString& text) {
        RewriteSheetRefs(text, look);
        return text;
    });
    return found;
}
