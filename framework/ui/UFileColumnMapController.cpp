#include "framework/ui/UFileColumnMapController.h"

#include <QTableWidget>

#include "framework/model/UDestOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

void TFileColumnMapView::DateFormatsSet() {
    QStringList formats = DateFormats();
    formats.prepend(QStringLiteral("Not A Date"));
    SetChoices(formats);
}

bool TFileColumnMapView::GetRowFlag(int row) const {
    return Grid()->columnCount() >= 6 && CellChecked(row, ColNumeric);
}

void TFileColumnMapView::SetRowFlag(int row, bool flag) {
    if (Grid()->columnCount() >= 6)
        SetCellChecked(row, ColNumeric, flag);
}

void TFileColumnMapController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TFieldMapUIPackage>(package, QStringLiteral("TPartUIPackage"));
    SetFieldMapView(std::make_unique<TFileColumnMapView>(*bundle));
    PrepareView();
}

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
    if (format == QStringLiteral("yyyymm") || format == QStringLiteral("yymmdd"))
        return QString();
    return format;
}

namespace {

// Whether the source's own column names are taken: a delimited text source
// answers with its header setting.
bool UsesSourceNames(TSourceOptions& source) {
    if (auto* text = dynamic_cast<TTxtSourceOptions*>(&source))
        return text->GetHeader();
    return source.UseColumnNames();
}

}  // namespace

void TFileColumnMapController::FillRows() {
    if (!FFieldMapView || !FSourceOptions)
        return;
    const QStringList names = FSourceOptions->ColumnNames;
    FFieldMapView->SetRowCount(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        FFieldMapView->SetRowChecked(i, true);
        FFieldMapView->SetSourceName(i, names[i]);
        FFieldMapView->SetDestName(i, UsesSourceNames(*FSourceOptions)
                                          ? CleanColumnName(names[i])
                                          : QStringLiteral("Column_") + QString::number(i + 1));
        FFieldMapView->SetNullIf(i, QStringLiteral("NULL"));
        FillDateFormat(names[i], i);
        FillNumericFlag(names[i], i);
    }
}

void TFileColumnMapController::SetDestOptions(TDestOptions* options) {
    TFieldMapController::SetDestOptions(options);
    PrepareView();
}

void TFileColumnMapController::SourceSetChanged(QObject*) { FillRows(); }

void TFileColumnMapController::DestSetChanged(QObject*) {
    if (DateMatchingOn()) {
        RefreshDateFormatChoices();
        RematchDateFormats();
    }
}

void TFileColumnMapController::PrepareView() {
    if (!FFieldMapView || !FDestOptions)
        return;
    FFieldMapView->AllowEmptyDestNames = true;
    if (DateMatchingOn())
        RefreshDateFormatChoices();
}

void TFileColumnMapController::RematchDateFormats() {
    for (int row = 0; row < FFieldMapView->RowCount(); ++row)
        FillDateFormat(FFieldMapView->GetDestName(row), row);
}

QString TFileColumnMapController::CleanColumnName(const QString& name) const {
    auto* dest = dynamic_cast<TFileDestOptions*>(FDestOptions);
    if (!dest || dest->DestType() != QStringLiteral("Sql"))
        return name;
    QString clean = name;
    for (QChar c : {u'.', u':', u'\\', u'/'})
        clean.replace(c, u'_');
    return clean;
}
