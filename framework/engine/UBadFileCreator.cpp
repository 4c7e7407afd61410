#include "framework/engine/UBadFileCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/engine/UDataReader.h"
#include "framework/engine/UTxtWriter.h"
#include "platform/USpecialFolders.h"

namespace {
void LogDebug(const char* what, const QString& message) {
    TLog::Global()->Debug(QLatin1String(what) + message);
}
}  // namespace

TBadFileCreator::TBadFileCreator() { MakeWriter(); }

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::MakeWriter() {
    FWriter = std::make_unique<TTxtWriter>();
    FWriter->SetEncodingName(QStringLiteral("UTF-8 + BOM"));
    FWriter->SetDelimiter(QStringLiteral(","));
    FWriter->SetQuote(QStringLiteral("\""));
    FWriter->SetHeader(FHeader);
    FWriter->SetColumnNames(FColumnNames);
    FWriter->SetSourceColumnNames(FColumnNames);
}

void TBadFileCreator::Prepare(TDataReader* reader) {
    FReader = reader;
    FBadFileName = reader->GetBadFileName();
    FHeader = reader->GetHeader();
    FColumnCount = reader->GetColumnCount();
    FColumnNames.clear();
    for (int i = 0; i < FColumnCount; ++i)
        FColumnNames.append(reader->GetColumnName(i));
    if (!FOpened) {
        FWriter->SetHeader(FHeader);
        FWriter->SetColumnNames(FColumnNames);
        FWriter->SetSourceColumnNames(FColumnNames);
    }
}

void TBadFileCreator::StartCreate() {
    FRowWritten = false;
    FCreatedThisRun = false;
}

void TBadFileCreator::WriteBadRecord() {
    if (!FReader)
        return;
    QStringList values;
    try {
        for (int i = 0; i < FColumnCount; ++i)
            values.append(FReader->GetColumnValue(i));
    } catch (const Exception& e) {
        LogDebug("Write bad file error: ", e.Message());
        return;
    }
    WriteBadRecord(values);
}

void TBadFileCreator::WriteBadRecord(const QStringList& values) {
    try {
        EnsureCreated();
        if (!FOpened)
            return;
        FWriter->BeginRow();
        for (int i = 0; i < values.size(); ++i)
            FWriter->SetValue(i, values[i]);
        FWriter->Write();
        FRowWritten = true;
    } catch (const Exception& e) {
        LogDebug("Write bad file error: ", e.Message());
    }
}

void TBadFileCreator::WriteText(const QString& text) {
    try {
        EnsureCreated();
        if (!FOpened)
            return;
        FWriter->WriteText(text + QStringLiteral("\r\n"));
        FRowWritten = true;
    } catch (const Exception& e) {
        LogDebug("Write bad file error: ", e.Message());
    }
}

void TBadFileCreator::EnsureCreated() {
    if (FOpened)
        return;
    try {
        FRowWritten = false;
        CheckFolder();
        FWriter->SetHeader(FHeader);
        FWriter->SetColumnNames(FColumnNames);
        FWriter->SetSourceColumnNames(FColumnNames);
        FWriter->SetFileName(FBadFileName);
        FWriter->BeforeWork();
        FOpened = true;
    } catch (const Exception& e) {
        FWriter->CancelFile();
        LogDebug("Create bad file error: ", e.Message());
    }
}

void TBadFileCreator::CheckFolder() {
    const QFileInfo info(FBadFileName);
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.quorlane_probe_XXXXXX"));
    if (probe.open())
        return;  // the probe removes itself
    const QString folder =
        SpecialFolders::DocumentsLocation() + QStringLiteral("/Quorlane");
    QDir().mkpath(folder);
    FBadFileName = folder + QLatin1Char('/') + info.fileName();
}

void TBadFileCreator::Finish() {
    Close();
    DeleteIfNoRows();
}

void TBadFileCreator::Close() {
    if (!FOpened)
        return;
    FOpened = false;
    try {
        if (FRowWritten) {
            FWriter->AfterWork();
            FCreatedThisRun = true;
        } else {
            FWriter->CancelFile();
        }
    } catch (const Exception& e) {
        LogDebug("Close bad file error: ", e.Message());
    }
}

void TBadFileCreator::DeleteIfNoRows() {
    if (FRowWritten || !FCreatedThisRun)
        return;
    QFile::remove(FBadFileName);
    FCreatedThisRun = false;
}
