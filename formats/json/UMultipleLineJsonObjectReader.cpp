/*
 * Reads a file of JSON objects that span several lines, one object at a time, finding their ends
 * by the line layout instead of by parsing. An object ends at a line "}" or "}," when the next
 * line that counts is exactly "{" or when none follows. That "{" has been read by then, so it is
 * kept as the pending line and opens the next object. Open estimates the number of objects and
 * Load parses the first one; both rewind, so reading starts at the top.
 */
#include "formats/json/UMultipleLineJsonObjectReader.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/engine/UFileLineCountCache.h"

TMultipleLineJsonObjectReader::TMultipleLineJsonObjectReader(QString fileName)
    : TJsonObjectReader(std::move(fileName)) {}
TMultipleLineJsonObjectReader::~TMultipleLineJsonObjectReader() = default;

void TMultipleLineJsonObjectReader::EnsureOpen() {
    if (FTextReader)
        return;
    FTextReader = std::make_unique<TBlockTextReader>();
    // Objects are read once each: the file streams through a block (the first
    // is kept for the passes that start over) instead of being held whole.
    FTextReader->SetBufferSizes(kBlockSize, 0);
    OpenJsonTextReader(*FTextReader, FFileName);
}

qint64 TMultipleLineJsonObjectReader::FirstInvalidUtf8Offset() const {
    return FTextReader ? LowerOffset(FFirstInvalidUtf8, FTextReader->FirstInvalidUtf8Offset()) : FFirstInvalidUtf8;
}

void TMultipleLineJsonObjectReader::CloseText() {
    // Saved before the reader goes, as its offset would be lost with it. A later reader's offset
    // is then combined with this one.
    FFirstInvalidUtf8 = FirstInvalidUtf8Offset();
    FTextReader.reset();
}

void TMultipleLineJsonObjectReader::Load() {
    Open();
    ReadNextObject();
    try {
        FFirstValue = TqlJSONValue::ParseString(FCurrentText, TqlJSONDuplicates::KeepLast, TqlJSONRest::Checked);
    } catch (const EqlJSONException& e) {
        throw EqlJSONException(e.Message() + QStringLiteral(", in the object from line ") +
                               QString::number(FObjectLine) + QStringLiteral(" of ") + FFileName);
    }
    // The first object was read only to be parsed as a sample; rewinding lets it be read again as
    // a record.
    Restart();
}

void TMultipleLineJsonObjectReader::Open() {
    Restart();
    ReadNextObject();
    auto count = FTextReader->HeadLineCount();
    if (!count)
        count = TFileLineCountCache::GetLineCount(FFileName);
    // Takes the first object as typical: 1000 lines at 8 lines an object give 125. The lower bound
    // of 1 avoids a division by zero when no object was found. It has to come before Restart,
    // which clears the line count.
    FObjectCount = count->Count / std::max(1, FLinesInObject);
    FCountEstimated = true;
    Restart();
}

void TMultipleLineJsonObjectReader::Restart() {
    TJsonObjectReader::Restart();
    EnsureOpen();
    FTextReader->Reset();
    // A line left pending by a pass that stopped midway would otherwise open the first object of
    // the new pass.
    FPendingLine.clear();
    FObjectLine = 0;
    FLinesInObject = 0;
}

bool TMultipleLineJsonObjectReader::HasMore() {
    // The reader alone may be at its end while the opening line of one more object is still
    // pending.
    return FTextReader && (!FPendingLine.isEmpty() || FTextReader->HasNext());
}

void TMultipleLineJsonObjectReader::Append(const QString& line) {
    FCurrentText += line;
    FCurrentText += QLatin1String("\r\n");
    ++FLinesInObject;
}

void TMultipleLineJsonObjectReader::ReadNextObject() {
    FLinesInObject = 0;
    FCurrentText.clear();
    if (!FTextReader)
        return;
    if (!FPendingLine.isEmpty()) {
        Append(FPendingLine);
        FObjectLine = FPendingLineNumber;
        FPendingLine.clear();
    }
    while (FTextReader->HasNext()) {
        FTextReader->ReadLine();
        QString line = TrimJsonRight(FTextReader->Line());
        if (FLinesInObject == 0) {
            // Blank and comment lines before an object belong to no object.
            const QString t = TrimJson(line);
            if (t.isEmpty() || IsJsonCommentLine(t))
                continue;
            FObjectLine = FTextReader->LineNumber();
        }
        Append(line);
        bool complete = false;
        // The indent is kept on the left, so only a brace in the first column counts as an end.
        // The next line that counts then decides: "{" starts a new object, while anything else,
        // such as "]", still belongs to this one and is tested in turn.
        while (IsJsonObjectEndLine(line)) {
            QString next;
            bool found = false;
            while (FTextReader->HasNext()) {
                FTextReader->ReadLine();
                const QString t = TrimJson(FTextReader->Line());
                if (t.isEmpty() || IsJsonCommentLine(t))
                    continue;
                // Trimmed on the right only, so an indented "{" does not pass for the start of a
                // new object.
                next = TrimJsonRight(FTextReader->Line());
                found = true;
                break;
            }
            if (!found) {
                complete = true;
                break;
            }
            if (next == QLatin1String("{")) {
                FPendingLine = next;
                FPendingLineNumber = FTextReader->LineNumber();
                complete = true;
                break;
            }
            Append(next);
            line = next;
        }
        if (complete)
            break;
    }
    ++FReadCount;
}
