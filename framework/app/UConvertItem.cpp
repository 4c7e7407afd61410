#include "framework/app/UConvertItem.h"

#include <filesystem>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/engine/UBadFileCreator.h"
#include "framework/engine/UDataReader.h"
#include "framework/engine/UDataWriter.h"
#include "framework/engine/UPartRowDataReader.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/USourceOptions.h"

namespace {
void Step(const QString& text) { TLog::Global()->Debug(text); }

// Two names of one existing file, whatever their spelling.
bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code ec;
    bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdString()),
                                            std::filesystem::path(b.toStdString()), ec);
    return !ec && same;
}

}  // namespace

TConvertItem::TConvertItem() : FBadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Config(bool isMultiItem, TConvertTypeOptions* convertTypeOptions, TSourceOptions* sourceOptions,
                          TDestOptions* destOptions, TConvertRowsSelectOptions* rowsSelectOptions,
                          TConvertMiscOptions* miscOptions) {
    FIsMultiItem = isMultiItem;
    FConvertTypeOptions = convertTypeOptions;
    FSourceOptions = sourceOptions;
    FDestOptions = destOptions;
    FRowsSelectOptions = rowsSelectOptions;
    FMiscOptions = miscOptions;
}

bool TConvertItem::StartsWriterWork() const {
    return !FDestOptions || !FDestOptions->InNTo1Run || FDestOptions->IsFirstItem;
}

bool TConvertItem::EndsWriterWork() const { return !FDestOptions || !FDestOptions->InNTo1Run || FDestOptions->IsLastItem; }

void TConvertItem::CheckLogFileIsNotSource() const {
    auto* fileSource = dynamic_cast<TFileSourceOptions*>(FSourceOptions);
    if (!fileSource)
        return;
    const QString source = fileSource->GetSourceText();
    const QString sessionLog = FMiscOptions ? FMiscOptions->LogFile : QString();
    if (SameFile(sessionLog, source) || SameFile(FRunLogFile, source))
        throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

void TConvertItem::Prepare() {
    Step(QStringLiteral("ConvertItem.Prepare"));
    // The row window of an earlier item wraps a reader that may be gone by now.
    FDataReader = nullptr;
    FRowWindow.reset();
    CheckLogFileIsNotSource();

    Step(QStringLiteral("SourceOptions.PrepareConvert"));
    FSourceOptions->PrepareConvert();
    Step(QStringLiteral("SourceOptions.DataReader"));
    FDataReader = FSourceOptions->DataReader();

    if (StartsWriterWork()) {
        Step(QStringLiteral("DestOptions.PrepareConvert"));
        FDestOptions->PrepareConvert();
        Step(QStringLiteral("DestOptions.DataWriter"));
        FDataWriter = FDestOptions->DataWriter;
    } else if (FDestOptions->NeedRefreshAfterNTo1First()) {
        Step(QStringLiteral("SourceOptions.SelectAllColumns"));
        FSourceOptions->SelectAllColumns();
        Step(QStringLiteral("DestOptions.RefreshAfterNTo1First"));
        FDestOptions->RefreshAfterNTo1First(FSourceOptions->ColumnNames);
        Step(QStringLiteral("DestOptions.DataWriter"));
        FDataWriter = FDestOptions->DataWriter;
    }
    if (!FDataWriter)
        throw Exception(QStringLiteral("TConvertItem.Prepare: the destination has no writer."));

    Step(QStringLiteral("ConfigDataReaderWithConvertRowsSelectOptions"));
    ConfigDataReaderWithConvertRowsSelectOptions();

    if (FDataWriter->WantsSourceTableStruct()) {
        Step(QStringLiteral("FDataWriter.InitBySourceTableStruct"));
        FDataWriter->InitBySourceTableStruct(FSourceOptions->TableStruct());
    }
    if (FIsMultiItem || (FConvertTypeOptions && FConvertTypeOptions->DestType == QLatin1String("Table"))) {
        if (FDataWriter->WantsSourceSample()) {
            Step(QStringLiteral("FDataWriter.ReadSourceSample"));
            FDataWriter->ReadSourceSample(FSourceOptions->SampleRows);
        }
    }
    Step(FSourceOptions->ToString());
    Step(FDestOptions->ToString());
    Step(FDataReader->GetDescription());
    Step(FDataWriter->GetDescription());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    if (!FRowsSelectOptions || !FRowsSelectOptions->IsPartRows())
        return;
    const int skipRows = FRowsSelectOptions->SkipRows;
    const int total = FDataReader->GetTotalRows();
    if (total > 0 && skipRows >= total)
        throw Exception(QStringLiteral("Error: Skip rows (") + QString::number(skipRows) +
                        QStringLiteral(") >= Total rows (") + QString::number(total) + QStringLiteral(")"));
    FRowWindow = std::make_unique<TPartRowDataReader>(FDataReader, skipRows + 1, FRowsSelectOptions->LoadRows);
    FDataReader = FRowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    FBadFileCreator->Prepare(FDataReader);
    CheckColumnCounts();
}

void TConvertItem::CheckColumnCounts() {
    const int readCount = FDataReader->GetColumnCount();
    const int writeCount = FDataWriter->GetColumnCount();
    if (writeCount < readCount)
        throw Exception(QString::asprintf(
            "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
            "SourceOptions.OriginColumnCount: %d. ",
            readCount, writeCount, FSourceOptions ? int(FSourceOptions->Columns.size()) : 0,
            FSourceOptions ? int(FSourceOptions->ColumnNames.size()) : 0));
}

bool TConvertItem::NeedConvert() const { return FDestOptions->NeedConvert(); }

int TConvertItem::GetErrorsToAllow() const { return FMiscOptions ? FMiscOptions->ErrorsToAllow : 0; }
