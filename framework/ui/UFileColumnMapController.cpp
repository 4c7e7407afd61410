/*
 * Fills the field map with one row per source column and carries the user's own settings over when
 * the source changes. The controller keeps a snapshot of the rows as last proposed; whatever
 * differs from it in the grid counts as the user's work. A refill collects those differences,
 * writes new proposals, takes a new snapshot and then puts the differences back. Settings whose
 * column is gone become notes, which wait until TakeResetNotes collects them.
 */
#include "framework/ui/UFileColumnMapController.h"

#include <QTableWidget>

#include "framework/model/UDestOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

// Starts from the list SetDateFormats has just stored, so the extra entry is added once. It must
// go through SetChoices: SetDateFormats would call this method again without end.
void TFileColumnMapView::DateFormatsSet() {
    QStringList formats = DateFormats();
    formats.prepend(QStringLiteral("Not A Date"));
    SetChoices(formats);
}

// The numeric column has index 5, so it exists only from six columns up.
bool TFileColumnMapView::HasRowFlag() const { return Grid()->columnCount() >= 6; }

bool TFileColumnMapView::GetRowFlag(int row) const { return HasRowFlag() && CellChecked(row, ColNumeric); }

void TFileColumnMapView::SetRowFlag(int row, bool flag) {
    if (Grid()->columnCount() >= 6)
        SetCellChecked(row, ColNumeric, flag);
}

void TFileColumnMapController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TFieldMapUIPackage>(package, QStringLiteral("TPartUIPackage"));
    SetFieldMapView(std::make_unique<TFileColumnMapView>(*bundle));
    // PrepareView is called here and in SetDestOptions and returns early while the view or the
    // options are missing, so either may arrive first.
    PrepareView();
}

// The names are compared only if both ends are files; any other pairing passes.
bool TFileColumnMapController::DoValidate() {
    auto* source = dynamic_cast<TFileSourceOptions*>(FSourceOptions);
    auto* dest = dynamic_cast<TFileDestOptions*>(FDestOptions);
    if (source && dest && dest->GetDestFile() == source->GetFileName()) {
        UiServices().ShowMessage(FFieldMapView ? FFieldMapView->Grid()->window() : nullptr,
                                 TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Destination file can not same as source file."));
        return false;
    }
    return true;
}

QString TFileColumnMapController::MatchDateFormat(const QString& columnName, int column) {
    const QString format = TFieldMapController::MatchDateFormat(columnName, column);
    // These two formats are never proposed for a file destination; the empty result means no
    // match.
    if (format == QStringLiteral("yyyymm") || format == QStringLiteral("yymmdd"))
        return QString();
    return format;
}

TFileColumnMapController::TRowState TFileColumnMapController::RowState(int row) const {
    TRowState state;
    state.Source = FFieldMapView->GetSourceName(row);
    state.Checked = FFieldMapView->IsRowChecked(row);
    state.Dest = FFieldMapView->GetDestName(row);
    state.DateFormat = FFieldMapView->GetDateFormat(row);
    state.NullIf = FFieldMapView->GetNullIf(row);
    state.Flag = FFieldMapView->GetRowFlag(row);
    return state;
}

// A new source (or new source settings) proposes every row afresh; what the
// user set on a row since the last proposal stays with the column of the same
// name (the n-th of equal names with the n-th). The settings of a column that
// is gone are noted for the window to tell.
void TFileColumnMapController::FillRows() {
    if (!FFieldMapView || !FSourceOptions)
        return;
    struct TUserRow {
        TRowState Was, Now;
    };
    QList<TUserRow> userRows;
    const int oldRows = FFieldMapView->RowCount();
    // Only rows present in both the grid and the snapshot can be compared. On the first fill the
    // snapshot is empty, so nothing counts as a user setting.
    for (int row = 0; row < oldRows && row < FFilled.size(); ++row) {
        const TRowState now = RowState(row);
        const TRowState& was = FFilled[row];
        // A row whose source name no longer matches the snapshot is passed over, since its
        // differences could not be tied to a column.
        if (now.Source == was.Source &&
            (now.Checked != was.Checked || now.Dest != was.Dest || now.DateFormat != was.DateFormat ||
             now.NullIf != was.NullIf || now.Flag != was.Flag))
            userRows.append({was, now});
    }

    // A source without names of its own (no header) names its columns by place
    // on both sides; its first record is data, not names.
    const QStringList names = FSourceOptions->ColumnNames;
    const bool sourceNames = FSourceOptions->UseColumnNames();
    QStringList shown;
    for (int i = 0; i < names.size(); ++i)
        shown << (sourceNames ? names[i] : QStringLiteral("Column_") + QString::number(i + 1));
    // Rows are resized first, as the setters below need them to exist. Every cell is then
    // overwritten, so old text cannot linger in a reused row.
    FFieldMapView->SetRowCount(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        FFieldMapView->SetRowChecked(i, true);
        FFieldMapView->SetSourceName(i, shown[i]);
        FFieldMapView->SetDestName(i, sourceNames ? CleanColumnName(names[i]) : shown[i]);
        FFieldMapView->SetNullIf(i, QStringLiteral("NULL"));
        FillDateFormat(names[i], i);
        FillNumericFlag(names[i], i);
    }
    // The snapshot is taken before the user's settings return. If the user renamed "id" to "key",
    // the snapshot says "id" while the grid will say "key", so the next refill still recognises
    // the change and carries it on.
    FFilled.clear();
    for (int i = 0; i < names.size(); ++i)
        FFilled.append(RowState(i));

    // Marks the new rows already matched, so that two user rows of the same source name cannot
    // land on one column.
    QList<bool> taken(names.size(), false);
    for (const TUserRow& user : userRows) {
        int row = -1;
        for (int i = 0; i < names.size() && row < 0; ++i)
            if (!taken[i] && shown[i] == user.Was.Source)
                row = i;
        if (row >= 0) {
            taken[row] = true;
            // Only the fields the user changed are written back; the others keep the new proposal.
            // A changed tick thus does not bring back an outdated date format.
            if (user.Now.Checked != user.Was.Checked)
                FFieldMapView->SetRowChecked(row, user.Now.Checked);
            if (user.Now.Dest != user.Was.Dest)
                FFieldMapView->SetDestName(row, user.Now.Dest);
            if (user.Now.DateFormat != user.Was.DateFormat)
                FFieldMapView->SetDateFormat(row, user.Now.DateFormat);
            if (user.Now.NullIf != user.Was.NullIf)
                FFieldMapView->SetNullIf(row, user.Now.NullIf);
            if (user.Now.Flag != user.Was.Flag)
                FFieldMapView->SetRowFlag(row, user.Now.Flag);
            continue;
        }
        // No column of that name is left, so the note lists what is lost. For a column "age"
        // renamed to "years" and unticked, the list reads: its name "years", its exclusion.
        QStringList what;
        if (user.Now.Dest != user.Was.Dest)
            what << QStringLiteral("its name \"") + user.Now.Dest + QStringLiteral("\"");
        if (user.Now.Checked != user.Was.Checked)
            what << (user.Now.Checked ? QStringLiteral("its inclusion") : QStringLiteral("its exclusion"));
        if (user.Now.DateFormat != user.Was.DateFormat)
            what << QStringLiteral("its date format");
        if (user.Now.NullIf != user.Was.NullIf)
            what << QStringLiteral("its NullIf text");
        if (user.Now.Flag != user.Was.Flag)
            what << QStringLiteral("its number flag");
        const QString note = QStringLiteral("The source has no column \"") + user.Was.Source +
                             QStringLiteral("\" any more: ") + what.join(QStringLiteral(", ")) +
                             QStringLiteral(" on the Target page was dropped.");
        // Repeated refills may lose the same setting again; the user is told once per collection.
        if (!FResetNotes.contains(note))
            FResetNotes << note;
    }
}

// Makes the session's values the new baseline. Without this, a later refill would take them for
// changes made by the user.
void TFileColumnMapController::RowsFilledBySession() {
    FFilled.clear();
    for (int row = 0; row < FFieldMapView->RowCount(); ++row)
        FFilled.append(RowState(row));
}

QStringList TFileColumnMapController::TakeResetNotes() {
    QStringList notes;
    // The swap hands the notes over and empties the store in one step, so no note is reported
    // twice.
    notes.swap(FResetNotes);
    return notes;
}

void TFileColumnMapController::SetDestOptions(TDestOptions* options) {
    TFieldMapController::SetDestOptions(options);
    PrepareView();
}

void TFileColumnMapController::SourceSetChanged(QObject*) { FillRows(); }

void TFileColumnMapController::DestSetChanged(QObject*) {
    if (DateMatchingOn()) {
        // The drop-down is refreshed before the rows are matched again.
        RefreshDateFormatChoices();
        RematchDateFormats();
    }
}

void TFileColumnMapController::PrepareView() {
    if (!FFieldMapView || !FDestOptions)
        return;
    // Lets Validate pass ticked rows that have no destination name.
    FFieldMapView->AllowEmptyDestNames = true;
    if (DateMatchingOn())
        RefreshDateFormatChoices();
}

void TFileColumnMapController::RematchDateFormats() {
    for (int row = 0; row < FFieldMapView->RowCount(); ++row)
        FillDateFormat(FFieldMapView->GetDestName(row), row);
}

// Applies to proposed names only; a name the user typed is put back unchanged. For a "Sql"
// destination "a.b/c" becomes "a_b_c", while other destinations keep it as it is.
QString TFileColumnMapController::CleanColumnName(const QString& name) const {
    auto* dest = dynamic_cast<TFileDestOptions*>(FDestOptions);
    if (!dest || dest->DestType() != QStringLiteral("Sql"))
        return name;
    QString clean = name;
    for (QChar c : {u'.', u':', u'\\', u'/'})
        clean.replace(c, u'_');
    return clean;
}
