/*
 * Keeps a column selection over a source and supplies the reader that delivers it. PrepareConvert
 * takes the steps of a run in order: sample, check of the selection, table structure, configured
 * reader. Columns and SelectedColumnNames are parallel lists, and ResolveSelectedColumn matches
 * each position with ColumnNames, which every sample renews. DataReader gives the plain reader
 * when all columns stand in their own places, and otherwise a wrapper working from Columns.
 * AfterConstruction must have made the reader and the table structure before any of this.
 */
#include "framework/model/USourceOptions.h"

#include <algorithm>
#include <climits>

#include "framework/engine/UDataReader.h"
#include "framework/engine/UPartColumnDataReaderAdapter.h"
#include "framework/engine/UTableStruct.h"
#include "framework/core/UDataStructUtil.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyColumns = QStringLiteral("Columns");
const QString KeySelectedColumnNames = QStringLiteral("SelectedColumnNames");
const QString KeyMapColumns = QStringLiteral("MapColumns");

// Text that is no integer raises instead of passing as 0, which would silently mean the first
// column.
int ToInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + LogSafeText(text) +
                        QStringLiteral("' is not a valid integer value for ") + KeyColumns);
    return v;
}

// Columns are written 1-based; a position without a name (an older file held
// Columns alone) gets the column's current name. An empty list keeps what the
// options hold.
}  // namespace

const TOptionKeys<TSourceOptions>& TSourceOptions::KeyTable() {
    using T = TSourceOptions;
    // Built on the first call and shared by all instances. Each custom key brings a writer, a
    // reader and a comparison.
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeyColumns, TKeyForm::NumberList,
            [](const T& o, TSessionWriter& w, const QString& s) {
                QStringList columns;
                // Numbers are 0-based in memory and 1-based in the file: 0 and 2 are written as
                // 1|3.
                for (const QString& c : o.Columns)
                    columns.append(QString::number(ToInt(c) + 1));
                w.WriteList(s, KeyColumns, columns);
            },
            [](T& o, const TSessionReader& r, const QString& s) {
                const QStringList columns = r.ReadList(s, KeyColumns);
                if (columns.isEmpty())
                    return;
                QStringList zeroBased;
                // The minimum of 1 refuses a stored 0, which would become -1. The numbers gather
                // in a separate list, so a bad one raises before the options change.
                for (const QString& c : columns)
                    zeroBased.append(QString::number(SessionInteger(c, KeyColumns, r.FileName(), 1, INT_MAX) - 1));
                o.Columns = zeroBased;
            },
            [](const T& a, const T& b) { return a.Columns == b.Columns; }),
        CustomKey<T>(
            KeySelectedColumnNames, TKeyForm::List,
            [](const T& o, TSessionWriter& w, const QString& s) {
                QStringList names;
                // One name is written for each number, so the two lists stay parallel in the file.
                // A missing name is taken from the last sample, and is empty when that has no such
                // column.
                for (qsizetype i = 0; i < o.Columns.size(); ++i)
                    names.append(i < o.SelectedColumnNames.size() ? o.SelectedColumnNames[i]
                                                                  : o.ColumnNames.value(ToInt(o.Columns[i])));
                w.WriteList(s, KeySelectedColumnNames, names);
            },
            [](T& o, const TSessionReader& r, const QString& s) {
                const QStringList names = r.ReadList(s, KeySelectedColumnNames);
                if (!names.isEmpty())
                    o.SelectedColumnNames = names;
            },
            [](const T& a, const T& b) { return a.SelectedColumnNames == b.SelectedColumnNames; }),
        BoolKey(KeyMapColumns, &T::MapColumns, false),
    };
    return keys;
}

TSourceOptions::TSourceOptions() : FColumnReaderAdapter(std::make_unique<TPartColumnDataReaderAdapter>()) {}

TSourceOptions::~TSourceOptions() {
    // The order matters: the wrapper must be gone before the reader it refers to.
    FColumnReaderAdapter.reset();  // the wrapper refers to the reader
    FReader.reset();
}

// CreateDataReader belongs to the format subclass, which a base constructor cannot reach, so this
// runs once the object is complete. The table structure already exists when the format makes its
// reader.
void TSourceOptions::AfterConstruction() {
    CreateTableStruct();
    CreateDataReader();
}

void TSourceOptions::CreateTableStruct() { FTableStruct = std::make_unique<TTableStruct>(); }

void TSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TKeyedOptions::LoadFromFile(fileName, section);
    // The temporary reader serves only to expand the path. The name is set after the load, so a
    // load that raises leaves the earlier one.
    FSessionFile = TSessionReader(fileName).FileName();
}

void TSourceOptions::ReadSourceSample() {
    // Names and rows are appended below; without this a second sample would double them.
    ClearSample();
    ConfigDataReader();
    TDataReader* reader = Reader();
    reader->OpenForPreview(SampleCount);
    // The progress total: an exact count of a big file would read it whole
    // before the conversion reads it once more.
    bool estimated = false;
    int n = reader->GetProgressTotal(estimated);
    const int c = reader->GetColumnCount();
    for (int i = 0; i < c; ++i)
        ColumnNames.append(reader->GetColumnName(i));
    // A total of 5000 gives 10 rows and a total of 4 gives 4.
    if (n > SampleCount)
        n = SampleCount;
    // An estimated total may promise more records than there are.
    for (int row = 0; row < n && reader->HasMore(); ++row) {
        reader->Next();
        QStringList values;
        for (int i = 0; i < c; ++i)
            values.append(reader->GetColumnValue(i));
        SampleRows.append(values);
    }
    reader->Close();
}

QString TSourceOptions::ToString() const {
    return TDataConvertModel::ToString() + QStringLiteral("\r\nSource:") + GetShownSourceText();
}

QString TSourceOptions::GetShownSourceText() const { return LogSafeText(UrlForLog(GetSourceText()), true); }

TDataReader* TSourceOptions::DataReader() {
    if (UsesAllColumns())
        return Reader();
    // This raises before Columns is touched; the numbers are then rebuilt from the names before
    // the wrapper gets the list's address.
    CheckSelectedColumns();
    SyncColumnsFromNames();
    TPartColumnDataReader* wrapper = FColumnReaderAdapter->Wrap(Reader(), &Columns);
    // The origin names where the column numbers came from: the session file if one was loaded,
    // else the source.
    if (FSessionFile.isEmpty())
        wrapper->SetMapOrigin(KeyColumns + QStringLiteral(" of source \"") + GetShownSourceText() +
                              QStringLiteral("\""));
    else
        wrapper->SetMapOrigin(KeyColumns + QStringLiteral(" in session file \"") + FSessionFile +
                              QStringLiteral("\"."));
    return wrapper;
}

void TSourceOptions::BuildTableStruct() {
    QList<int> columns;
    // A name that resolves to no column gives -1 and still takes its position, so names and
    // columns stay equal in length.
    for (qsizetype i = 0; i < SelectedColumnNames.size(); ++i)
        columns.append(ResolveSelectedColumn(i));
    FillTableStruct(SelectedColumnNames, columns);
}

namespace {
TSampleRows SampleOfColumns(const TSampleRows& sample, const QList<int>& columns) {
    TSampleRows rows;
    rows.reserve(sample.size());
    for (const QStringList& record : sample) {
        QStringList values;
        values.reserve(columns.size());
        // value() gives an empty text for an index outside the record, so -1 or a short record
        // yields an empty cell. Columns 2, 0, -1 of the record a, b, c give c, a and an empty
        // text.
        for (int c : columns)
            values.append(record.value(c));
        rows.append(values);
    }
    return rows;
}
}  // namespace

QList<QStringList> TSourceOptions::SelectedSampleRows() const {
    if (UsesAllColumns())
        return SampleRows;
    QList<int> columns;
    // SelectionSize also counts positions that have only a number or only a name.
    for (qsizetype i = 0; i < SelectionSize(); ++i)
        columns.append(ResolveSelectedColumn(i));
    return SampleOfColumns(SampleRows, columns);
}

void TSourceOptions::FillTableStruct(const QStringList& names, const QList<int>& columns) {
    const TSampleRows rows = SampleOfColumns(SampleRows, columns);
    // Formats and number columns of the earlier sample go first, so none of them sticks to a
    // selection that has since changed.
    FTableStruct->ClearDateFormats();
    FTableStruct->ClearNumberColumns();
    FTableStruct->SetColumnNames(names);
    FTableStruct->ReadSourceSampleForFieldTypes(rows);
    FTableStruct->ReadSourceSampleForToFile(rows);
}

QStringList TSourceOptions::GetSelectedColumnNames() const {
    QStringList names;
    // These names come from the numbers and the last sample, not from the stored
    // SelectedColumnNames.
    for (const QString& c : Columns)
        names.append(ColumnNames.value(ToInt(c)));
    return names;
}

void TSourceOptions::DropStaleSelection() {
    for (const QString& c : Columns)
        if (ToInt(c) > ColumnNames.size() - 1) {
            // One number past the last column empties the whole list: with 3 columns, 3 clears it
            // and 2 does not. The loop must end here, since clearing invalidates its iterators.
            // The chosen names are kept.
            Columns.clear();
            return;
        }
}

int TSourceOptions::IndexOfColumn(const QString& name) const { return IndexOfName(ColumnNames, name); }

void TSourceOptions::DropColumnsOutOfRange() {
    // Before a sample has given any names there is no count to check against.
    if (ColumnNames.isEmpty())
        return;
    // A number the source has no column for fails the run: converting other
    // columns than the ones chosen would go unnoticed.
    for (const QString& c : Columns) {
        bool ok = false;
        const int n = c.toInt(&ok);
        if (!ok || n < 0 || n >= ColumnNames.size()) {
            const QString count = QString::number(ColumnNames.size());
            // Shown 1-based, as the file holds it: a stored 5 appears as 6. INT_MAX cannot be
            // raised by one, so its text is shown as it stands.
            const QString shown = ok && n < INT_MAX ? QString::number(n + 1) : LogSafeText(c);
            throw Exception(KeyColumns + QStringLiteral(": column ") + shown + QStringLiteral(" is not one of the ") +
                            count + QStringLiteral(" columns of the source \"") + GetShownSourceText() +
                            QStringLiteral("\"; set ") + KeyColumns + QStringLiteral(" to numbers from 1 to ") + count +
                            QStringLiteral(", or leave it empty to convert every column."));
        }
    }
}

TDataReader* TSourceOptions::PrepareConvert() {
    BeforeReadSample();
    ReadSourceSample();
    // Needs the fresh ColumnNames, so it cannot run before the sample.
    DropStaleSelection();
    // A selection by names is rebuilt from the names when the reader is taken.
    if (!(UseColumnNames() && !SelectedColumnNames.isEmpty()))
        DropColumnsOutOfRange();
    // Names without numbers (a hand-written file) are found by name.
    if (Columns.isEmpty() && SelectedColumnNames.isEmpty())
        SelectAllColumns();
    // The selection must be final here, because the structure takes its fields from
    // SelectedColumnNames.
    BuildTableStruct();
    return ApplyToReader();
}

void TSourceOptions::SelectAllColumns() {
    // Both lists are replaced together so that they stay parallel; three columns give the numbers
    // 0, 1 and 2.
    Columns.clear();
    for (qsizetype i = 0; i < ColumnNames.size(); ++i)
        Columns.append(QString::number(i));
    SelectedColumnNames = ColumnNames;
}

// The selection is left alone, so it outlives a new sample and can be matched against the new
// names.
void TSourceOptions::ClearSample() {
    ColumnNames.clear();
    SampleRows.clear();
    // There is no table structure before AfterConstruction.
    if (FTableStruct)
        FTableStruct->Clear();
}

void TSourceOptions::ClearSelection() {
    Columns.clear();
    SelectedColumnNames.clear();
}

void TSourceOptions::ClearSelectionUnlessMapped() {
    if (!MapColumns)
        ClearSelection();
}

// The number is 0-based. Duplicates are not filtered, so one source column can fill two output
// positions.
void TSourceOptions::AddSelectedColumn(int number, const QString& name) {
    Columns.append(QString::number(number));
    SelectedColumnNames.append(name);
}

// Numbers are compared as text, so entries must be in the plain decimal form that QString::number
// gives.
bool TSourceOptions::IsColumnSelected(int number) const { return Columns.contains(QString::number(number)); }

// Gives the first position that holds the number, or -1 when it is not selected.
int TSourceOptions::SelectedIndexOf(int number) const {
    return static_cast<int>(Columns.indexOf(QString::number(number)));
}

// An empty selection over 4 columns is not "all", as 0 differs from 4; with no column names and no
// selection the answer is true. Numbers 0, 2, 1 fail at the second position.
bool TSourceOptions::UsesAllColumns() const {
    // Every column, and each in its own place: a reordering needs the wrapper.
    if (SelectionSize() != ColumnNames.size())
        return false;
    for (qsizetype i = 0; i < ColumnNames.size(); ++i)
        if (ResolveSelectedColumn(i) != i)
            return false;
    return true;
}

qsizetype TSourceOptions::SelectionSize() const { return std::max(Columns.size(), SelectedColumnNames.size()); }

// The stored number is tried first, then the name. With number 1 and name City over Id, Name,
// City, column 1 bears another name, so the search gives 2. A name found more than once gives -1.
int TSourceOptions::ResolveSelectedColumn(qsizetype i, QString* problem) const {
    bool ok = false;
    // A position beyond Columns reads as empty text, which leaves ok false.
    const int n = Columns.value(i).trimmed().toInt(&ok);
    const bool stored = ok && n >= 0 && n < ColumnNames.size();
    // A position without a name (a file of an older version), or a source
    // whose names are its first record's values, is read by its number.
    if (i >= SelectedColumnNames.size() || (stored && !UseColumnNames())) {
        if (stored)
            return n;
        // The 64-bit sum keeps INT_MAX + 1 from overflowing.
        if (problem)
            *problem = QStringLiteral("column ") +
                       (ok ? QString::number(qint64(n) + 1) : LogSafeText(Columns.value(i))) +
                       QStringLiteral(" is not one of its ") + QString::number(ColumnNames.size()) +
                       QStringLiteral(" columns");
        return -1;
    }
    const QString& name = SelectedColumnNames[i];
    // A matching number settles duplicate names: with Amount at 1 and 3 and a stored 3, the answer
    // is 3.
    if (stored && ColumnNames[n] == name)
        return n;
    // The exact name first; ignoring case only where no column has the exact
    // name, and one column alone differs from it only in case.
    QList<int> found;
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (qsizetype k = 0; k < ColumnNames.size(); ++k)
            if (ColumnNames[k].compare(name, cs) == 0)
                found.append(int(k));
        // An exact match ends the search, so matches without case never mix with it. A chosen "id"
        // over "Id" and "ID" finds two and stays unresolved.
        if (!found.isEmpty())
            break;
    }
    if (found.size() == 1)
        return found.first();
    const QString chosen = QStringLiteral("the chosen column \"") + LogSafeText(name) + QLatin1Char('"');
    if (found.isEmpty()) {
        // A format may know the name in another spelling.
        const int other = IndexOfColumn(name);
        // IndexOfColumn is virtual, so a format's own naming rule has the last word before the
        // name counts as missing.
        if (other < 0 && problem)
            *problem = chosen + QStringLiteral(" is not one of its columns");
        return other;
    }
    if (problem) {
        QStringList places;
        for (int k : found)
            places.append(QString::number(k + 1));
        *problem = chosen + QStringLiteral(" stands ") + QString::number(found.size()) +
                   QStringLiteral(" times in it (columns ") + places.join(QStringLiteral(", ")) + QLatin1Char(')') +
                   (ok ? QStringLiteral(", not at column ") + QString::number(qint64(n) + 1) +
                             QStringLiteral(" where it was chosen")
                       : QString());
    }
    return -1;
}

void TSourceOptions::CheckSelectedColumns() const {
    // Numbers alone are checked when the sample is read (DropColumnsOutOfRange)
    // and by the column wrapper.
    if (ColumnNames.isEmpty())
        return;
    QStringList problems;
    for (qsizetype i = 0; i < SelectedColumnNames.size(); ++i) {
        QString problem;
        // Problems are collected instead of raising at the first, so one message covers every
        // position that failed.
        if (ResolveSelectedColumn(i, &problem) < 0)
            problems.append(problem);
    }
    if (problems.isEmpty())
        return;
    // A wide source lists its first 30 names in the message, followed by "...".
    constexpr qsizetype Shown = 30;
    QStringList names;
    for (const QString& name : ColumnNames.mid(0, Shown))
        names.append(QLatin1Char('"') + LogSafeText(name) + QLatin1Char('"'));
    if (ColumnNames.size() > Shown)
        names.append(QStringLiteral("..."));
    throw Exception(
        QStringLiteral("The source \"") + GetShownSourceText() + QStringLiteral("\" does not hold the columns chosen") +
        (FSessionFile.isEmpty() ? QString() : QStringLiteral(" in session file \"") + FSessionFile + QLatin1Char('"')) +
        QStringLiteral(": ") + problems.join(QStringLiteral("; ")) + QStringLiteral(". Its columns: ") +
        names.join(QStringLiteral(", ")) +
        QStringLiteral(". Choose the columns again, or leave Columns and SelectedColumnNames empty to "
                       "convert every column."));
}

void TSourceOptions::SyncColumnsFromNames() {
    // Without names the stored numbers are the whole selection and stay as they are.
    if (SelectedColumnNames.isEmpty())
        return;
    QStringList columns;
    for (qsizetype i = 0; i < SelectionSize(); ++i) {
        int column = ResolveSelectedColumn(i);
        // A position that finds no column here either is kept as -1, so later positions do not
        // shift.
        if (column < 0 && i < SelectedColumnNames.size())
            column = IndexOfColumn(SelectedColumnNames[i]);
        columns.append(QString::number(column));
    }
    // Assigned only after the loop, because ResolveSelectedColumn reads the old Columns while it
    // runs.
    Columns = columns;
}
