/*
 * Holds the records of an .xls workbook between reading and writing, and keeps its sheets in step
 * with the model. A read empties this root, lets a TXLSReadII fill it, and may keep that reader so
 * that a sheet's cells can be read again later. A write first brings the records of external links
 * up to date, then lets a TXLSWriteII turn the root into bytes. Worksheets and the other sheets of
 * the file sit in separate lists, and their TabIndex values place them in one common order.
 */
#include "spreadsheet/xls/BIFF5.h"

#include <algorithm>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_ReadII5.h"
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include <QFile>
#include <QSaveFile>

// A new root starts with one sheet and as BIFF8 (version 6), so it can be written without a read
// before it.
TBIFF5::TBIFF5(TXc12Manager& manager) : FManager(manager) {
    FSheets.AddSheet(0);
    SetVersion(6);
}

TBIFF5::~TBIFF5() = default;

// Returns the root to its state before a read. The file name, FVersion, the password, KeepReader
// and the callbacks stay as they were. The held reader goes first, since it was made on this root
// and its records.
void TBIFF5::Clear() {
    FReader.reset();
    FGlobals.SetDefaults();
    FSheets.Reset();
    FExtra.Clear();
    // The macro project is emptied but stays switched on, so the next read can fill it again.
    if (FVBA)
        FVBA->Clear();
    FFormulas.Clear();
    FStyles.Clear();
    FSheetCharts.Clear();
    FDrawingGroup.Clear();
    FDirectCells.reset();
    KeptSheetRefs = false;
    DefaultStyles = true;
    XFTypeWords.clear();
    FFileSharing.clear();
    Aborted = false;
    FVersionRead = 0;
    CodePage = 1252;
}

void TBIFF5::SetVersion(int version) { FVersion = version; }

namespace {
const QString VBAStorage = QStringLiteral("_VBA_PROJECT_CUR");
}  // namespace

bool TXLSVBA::Present(const TExtraObjects& extra) {
    const TCompoundEntry* e = extra.Root().Find(VBAStorage);
    return e && e->IsStorage();
}

// Moves the first storage of that name, in any case, out of the tree and remembers its index for
// Give. When there is none, what was held before stays.
void TXLSVBA::Take(TExtraObjects& extra) {
    auto& children = extra.Root().Children;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->IsStorage() && children[i]->Name.compare(VBAStorage, Qt::CaseInsensitive) == 0) {
            FStorage = std::move(children[i]);
            FPosition = i;
            children.erase(children.begin() + qsizetype(i));
            return;
        }
}

void TXLSVBA::Give(TExtraObjects& extra) const {
    if (!FStorage)
        return;
    // Removing a storage of the same name first keeps the project from being there twice.
    extra.Root().Remove(FStorage->Name);
    auto& children = extra.Root().Children;
    // The index is cut to the present number of children: a project read at 5 goes to the end, at
    // 3, when three children are left. A clone is inserted, so the project stays here for another
    // write.
    children.insert(children.begin() + qsizetype(std::min(FPosition, children.size())), FStorage->Clone());
}

void TBIFF5::SetVBAEnabled(bool value) {
    // Switching on twice keeps the project already held; switching off drops it.
    if (value && !FVBA)
        FVBA = std::make_unique<TXLSVBA>();
    else if (!value)
        FVBA.reset();
}

// A sheet goes where the sheet it is inserted before stands among all sheets
// of the file, chart sheets included; one added at the end after all of them.
int TBIFF5::NextTabIndex() const {
    // One past the highest place in both lists: worksheets at 0 and 2 and a chart sheet at 1 give
    // 3. With no sheets it is 0.
    int tab = 0;
    for (int i = 0; i < FSheets.Count(); ++i)
        tab = std::max(tab, FSheets.GetSheet(i).TabIndex + 1);
    for (int i = 0; i < FSheetCharts.Count(); ++i)
        tab = std::max(tab, FSheetCharts.GetItems(i).TabIndex + 1);
    return tab;
}

TSheet& TBIFF5::AddSheet() {
    // Taken before the sheet is added, which would otherwise count itself.
    const int tab = NextTabIndex();
    TSheet& sheet = FSheets.AddSheet(0);
    sheet.TabIndex = tab;
    return sheet;
}

TSheet& TBIFF5::InsertSheet(int index) {
    // The new sheet shares the TabIndex of the sheet it goes before; the others are not renumbered
    // here. An index outside the list gets the next free place instead.
    const int tab = index >= 0 && index < FSheets.Count() ? FSheets.GetSheet(index).TabIndex : NextTabIndex();
    TSheet& sheet = FSheets.InsertSheet(index);
    sheet.TabIndex = tab;
    return sheet;
}

void TBIFF5::DeleteSheet(int index) { FSheets.DeleteSheet(index, false); }

TSheet& TBIFF5::ReplaceSheet(int index) { return FSheets.ReplaceSheet(index); }

int TBIFF5::SheetIndexByName(const QString& name) const {
    // The lookup gives a sheet, not its position, so the position is found by comparing addresses.
    // With no match the loop does not run and the result is -1.
    const TSheet* sheet = FSheets.FindByName(name);
    for (int i = 0; sheet && i < FSheets.Count(); ++i)
        if (&FSheets.GetSheet(i) == sheet)
            return i;
    return -1;
}

QString TBIFF5::SheetNameByIndex(int index) const {
    return index >= 0 && index < FSheets.Count() ? FSheets.GetSheet(index).Name() : QString();
}

void TBIFF5::SyncSheets() {
    QStringList names;
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        names << FManager.Worksheets().GetItems(i)->Name;
    // Both values are needed from before Resize, which changes the count. Sheets added by it all
    // get the same tab, after the sheets that were there.
    const int before = FSheets.Count(), tab = NextTabIndex();
    FSheets.Resize(names);
    for (int i = before; i < FSheets.Count(); ++i)
        FSheets.GetSheet(i).TabIndex = tab;
}

// Besides the chart sheets' records this moves the references in conditional formats and
// validations, and tells the drawing objects of each sheet.
void TBIFF5::AdjustKeptSheetRefs(int index, int delta) {
    if (!KeptSheetRefs || delta == 0)
        return;
    auto shift = [index, delta](QByteArray& tokens) {
        WalkFormulaTokens(tokens, QByteArray(), [index, delta](int ixti, bool nameX) {
            // Indexes from KeptRefBase up stand for entries of FFormulas.Sheets, which refer to
            // other workbooks, so moving sheets of this one must not change them.
            if (nameX || ixti >= TXLSFormulaHandler::KeptRefBase)
                return ixti;
            return TXLSFormulaHandler::ShiftSheet(ixti, index, delta);
        });
    };
    NotifyControls(index, delta);
    for (int i = 0; i < FSheets.Count(); ++i) {
        FSheets.GetSheet(i).ConditionalFormats().AdjustFormulas(shift);
        FSheets.GetSheet(i).Validations().AdjustFormulas(shift);
    }
    for (int i = 0; i < FSheetCharts.Count(); ++i)
        ShiftKeptSheetRefs(FSheetCharts.GetItems(i).Records, index, delta);
}

void TBIFF5::NotifyControls(int index, int delta) {
    for (int i = 0; i < FSheets.Count(); ++i)
        FSheets.GetSheet(i).NotifyControls(index, delta);
}

void TBIFF5::Read() {
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open file \"%1\": %2").arg(FFileName, f.errorString()));
    ReadFromStream(f.readAll());
}

void TBIFF5::ReadFromStream(const QByteArray& bytes) {
    Clear();
    // Clear leaves the sheet list reset for an empty workbook; the reader has to start from no
    // sheets at all.
    FSheets.ClearSheets();
    try {
        auto reader = std::make_unique<TXLSReadII>(*this);
        reader->Read(bytes);
        // Kept apart from FVersion, which SetVersion may change afterwards to write another
        // format.
        FVersionRead = FVersion;
        if (OnAfterRead)
            OnAfterRead(*this);
        // The reader is kept after OnAfterRead, so an exception thrown there leaves none held.
        if (KeepReader && FManager.DirectRead && FVersion >= 5)
            FReader = std::move(reader);
    } catch (...) {
        // A failed read keeps the sheets it got as far as making, but never leaves the root
        // without any; the exception then goes on to the caller.
        if (FSheets.Count() == 0)
            FSheets.Reset();
        throw;
    }
    if (FSheets.Count() == 0)
        FSheets.Reset();
    for (int i = 0; i < FSheets.Count(); ++i)
        FSheets.GetSheet(i).TakeDimensions();
}

void TBIFF5::OnProgress(int position) { FManager.Progress(position); }

bool TBIFF5::ReadSheetCells(int index) {
    if (!FReader)
        return false;
    FReader->ReadSheetCells(index);
    return true;
}

// Looks for the link's book, then for the same sheet range in it, and adds what is not found. The
// result is the position in FFormulas.Sheets plus KeptRefBase, so equal references share one index
// and entries must not change place.
int TBIFF5::ExternSheetRef(int link, int first, int last) {
    std::vector<TXLSExternBook>& books = FFormulas.Books;
    int book = -1;
    for (size_t i = 0; i < books.size() && book < 0; ++i)
        if (books[i].Link == link)
            book = int(i);
    if (book < 0) {
        book = int(books.size());
        // Just the link number is set; SupBook stays empty until SyncExternBooks builds it.
        books.emplace_back().Link = link;
    }
    std::vector<TXLSExternSheet>& sheets = FFormulas.Sheets;
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].Book == book && sheets[i].First == first && sheets[i].Last == last)
            return TXLSFormulaHandler::KeptRefBase + int(i);
    // Keeps the highest index given out at 0xFFFE, below 0xFFFF.
    if (sheets.size() >= size_t(0xFFFF - TXLSFormulaHandler::KeptRefBase))
        throw Exception(QStringLiteral("too many references to other workbooks"));
    sheets.push_back({book, first, last});
    return TXLSFormulaHandler::KeptRefBase + int(sheets.size() - 1);
}

void TBIFF5::SyncExternBooks() {
    TXc12DataXLinks& links = FManager.XLinks();
    std::vector<TXLSExternBook>& books = FFormulas.Books;
    for (int i = 0; i < links.Count(); ++i) {
        const TXc12ExternalLink& link = *links.GetItems(i);
        auto it = std::find_if(books.begin(), books.end(), [i](const TXLSExternBook& b) { return b.Link == i; });
        // Records still matching the link's path and sheet names are left as they are; a book
        // added by ExternSheetRef has an empty SupBook and is built here.
        if (it != books.end() && !it->SupBook.isEmpty() && it->LinkPath == link.Path &&
            it->LinkSheets == link.SheetNames)
            continue;
        TXLSExternBook built;
        try {
            built = ExternBookFromLink(link);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("The link to \"%1\" (external link %2) can not be saved in an .xls "
                                           "workbook: %3")
                                .arg(link.Path)
                                .arg(i + 1)
                                .arg(e.Message()));
        }
        built.Link = i;
        built.LinkPath = link.Path;
        built.LinkSheets = link.SheetNames;
        // Replaced in place, because the entries of FFormulas.Sheets refer to books by position.
        if (it != books.end())
            *it = std::move(built);
        else
            books.push_back(std::move(built));
    }
    // References kept for links gone from the model find no book to write.
    for (const TXLSExternBook& b : books)
        if (b.SupBook.isEmpty())
            throw Exception(QStringLiteral("A formula refers to external link %1, which the workbook does not have")
                                .arg(b.Link + 1));
}

// Excel 5.0/95 workbooks are written in their own form; an Excel 4.0 worksheet,
// whose form holds one sheet and no compound file, as an Excel 97-2003 workbook.
void TBIFF5::PrepareWrite() {
    if (FVersion == 2 || FVersion == 3)
        throw Exception(QStringLiteral("Can not write Excel 2.1/3.0 files"));
    Aborted = false;
    SyncExternBooks();
    if (FVersion == 4 && OnWarning)
        OnWarning(QStringLiteral("The Excel 4.0 worksheet is written as an Excel 97-2003 workbook"));
}

QByteArray TBIFF5::WriteToStream() {
    // Has to come before the writer, which needs the external books built. Version 5 is written as
    // such; 4 and 6 both give 6.
    PrepareWrite();
    TXLSWriteII writer(*this, FVersion == 5 ? 5 : 6);
    return writer.Write();
}

void TBIFF5::Write() {
    if (FFileName.isEmpty())
        throw Exception(QStringLiteral("Filename is missing"));
    // The bytes are made before the file is opened, so an exception while building them leaves an
    // existing file untouched. QSaveFile replaces that file on commit, not before.
    const QByteArray bytes = WriteToStream();
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("Can not write file \"%1\": %2").arg(FFileName, f.errorString()));
}
