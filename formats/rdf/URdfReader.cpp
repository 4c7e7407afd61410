/*
 * Reads records by driving a file structure obtained from the shared cache. Open sets the mode and
 * class type on the structure, takes the column names and total from it and fetches the first
 * values; Next and GotoIndex then refill the same value list, from which the columns are served.
 * The structure can be shared with other holders, while the row values, the total and the warning
 * state belong to this reader.
 */
#include "formats/rdf/URdfReader.h"

#include <limits>

#include "common/src/base/UException.h"
#include "formats/rdf/URdfFileStruct.h"
#include "formats/rdf/URdfFileStructCache.h"
#include "formats/rdf/URdfTerms.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"

namespace {

// A mode the page does not offer (an empty one from a session without the
// key, a misspelt one) reads as Relational; the run log says so.
void WarnUnknownMode(const QString& mode) {
    const QString message = QStringLiteral("RdfDataMode \"") + mode +
                            QStringLiteral("\" is not \"S-P-O\": the records are read in the Relational mode");
    LogToRun(llWarn, message);
}

}  // namespace

TRdfReader::~TRdfReader() = default;

void TRdfReader::Open() {
    Close();
    FFaultsTaken = false;
    LogFileInfo();
    FFileStruct = TRdfFileStructCache::GetFileStruct(FFileName);
    const bool relational = !IsRdfSpoMode(FDataMode);
    // Warns once for a mode until another unknown one is met. FWarnedMode starts without a value,
    // not as an empty text, so an empty mode is reported as well.
    if (relational && FDataMode != QLatin1String("Relational") && FWarnedMode != FDataMode) {
        FWarnedMode = FDataMode;
        WarnUnknownMode(FDataMode);
    }
    // Set at every open, because a structure from the cache may have been used with a different
    // mode before.
    FFileStruct->SetDataMode(FDataMode);
    if (relational) {
        FFileStruct->SetClassType(FClassType);
        FColumnNames = FFileStruct->DisplayNames();
    } else {
        FColumnNames = FFileStruct->ColumnNames();
    }
    FTotalRows = FFileStruct->GetTotalRows();
    FFileStruct->OpenAll();
    FFileStruct->ReadRowValues(FRowValues);
    RowIndex = 0;
}

void TRdfReader::Close() {
    if (FFileStruct)
        FFileStruct->Close();
}

void TRdfReader::GotoIndex(int index) {
    // An estimated total is no limit. With an exact total of 10, index 9 passes and 10 throws;
    // index 0 passes even for an empty source.
    if (!IsTotalEstimated() && index >= FTotalRows && index > 0)
        throw Exception(QStringLiteral("Index out range. Index: ") + QString::number(index) +
                        QStringLiteral(", Total: ") + QString::number(FTotalRows));
    RowIndex = index;
    if (!FFileStruct)
        return;
    FFileStruct->GotoRow(index);
    FFileStruct->ReadRowValues(FRowValues);
}

bool TRdfReader::HasMore() { return FFileStruct && FFileStruct->HasMore(); }

// Values are taken before the structure moves on, so afterwards the columns show the row just
// passed. Needs a preceding Open, as the structure is not tested here.
void TRdfReader::Next() {
    FFileStruct->ReadRowValues(FRowValues);
    ++RowIndex;
    FFileStruct->Next();
}

// Capped at the largest int, so a huge count does not wrap to a negative one.
int TRdfReader::GetTotalRows() { return int(qMin<qint64>(FTotalRows, std::numeric_limits<int>::max())); }

bool TRdfReader::IsTotalEstimated() { return FFileStruct && FFileStruct->IsTotalEstimated(); }

// An index outside the row gives an empty text.
QString TRdfReader::ColumnValueNoFileName(int index) { return FRowValues.value(index); }

QStringList TRdfReader::TakeSourceFaults() {
    if (FFaultsTaken || !FFileStruct)
        return {};
    // Set before the offset is examined, so a call that finds no fault also uses up the one report
    // of this open.
    FFaultsTaken = true;
    const qint64 at = FFileStruct->FirstInvalidUtf8Offset();
    if (at < 0)
        return {};
    return {QStringLiteral("File \"") + FFileName + QStringLiteral("\": invalid UTF-8 at byte offset ") +
            QString::number(at) + QStringLiteral("; each bad byte was read as U+FFFD")};
}
