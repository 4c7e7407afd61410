/*
 * Turns records into SQL statements in a file; the creator supplies the template and the value
 * expressions. BeforeWork prepares the template and opens the file, then each record goes through
 * BeginRow, SetValue or SetValueUtf8, and Write. For UTF-8 the expressions gather as bytes in
 * FRecord and Write copies them between encoded fragments. For other encodings Write joins the
 * text held by FCurrent.
 */
#include "sql/USqlWriter.h"

#include <cstring>

#include "framework/engine/UTableStruct.h"

TSqlWriter::TSqlWriter() : FCreator(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
    FCreator->SetTableStruct(tableStruct);
    SetDestTableStruct(tableStruct);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct* tableStruct) {
    TFlatFileWriter::InitBySourceTableStruct(tableStruct);
    FCreator->InitBySourceFieldTypes(FieldTypes());
}

void TSqlWriter::TakeSourceColumns() {
    // A session without a field list writes the source's columns.
    if (DestTableStruct() && DestTableStruct()->GetColumnNames().isEmpty() && !FColumnNames.isEmpty())
        DestTableStruct()->SetColumnNames(FColumnNames);
}

void TSqlWriter::ReadSourceSample(const QList<QStringList>& sampleRows) {
    // BeforeWork makes the same call again; once the structure has column names, it changes
    // nothing.
    TakeSourceColumns();
    FCreator->ReadSourceSample(sampleRows);
}

void TSqlWriter::BeforeWork() {
    TakeSourceColumns();
    FCreator->GetStatementTemplate();
    FTemplate = FCreator->StatementTemplate().WithTail(QStringLiteral(";\r\n"));
    const QString head =
        DestTableStruct() && DestTableStruct()->LoadMode.compare(QLatin1String("Replace"), Qt::CaseInsensitive) == 0
            ? FCreator->GetDeleteSql() + QStringLiteral(";\r\n")
            : QString();
    OpenFile();
    FUtf8 = FEncoding == TWriterEncoding::Utf8 || FEncoding == TWriterEncoding::Utf8Bom;
    // The fragments are encoded once here, so that Write only copies bytes for each record.
    FFragments.clear();
    for (const QString& fragment : Template().Fragments())
        FFragments.push_back(EncodeWriterText(FEncoding, fragment));
    FSlots = Template().Slots();
    FRecord.resize(0);
    if (!head.isEmpty())
        WriteText(head);
    FCurrent.Start(Template(), size_t(GetColumnCount()));
    FSpans.assign(size_t(GetColumnCount()), TSpan());
}

// The current statement starts as a copy of the template, no value set.
void TSqlWriter::BeginRow() {
    FCurrent.Start(Template(), size_t(GetColumnCount()));
    std::fill(FSpans.begin(), FSpans.end(), TSpan());
    FRecord.resize(0);
}

// Must follow the append directly, since the size is what FRecord grew by: with begin 5 and 4
// bytes added, the span is {5, 4}. A column set twice points to the later bytes, and the earlier
// ones are not written.
void TSqlWriter::KeepSpan(int columnIndex, qsizetype begin) {
    if (size_t(columnIndex) >= FSpans.size())
        FSpans.resize(size_t(columnIndex) + 1);
    FSpans[size_t(columnIndex)] = TSpan{begin, FRecord.size() - begin};
}

bool TSqlWriter::SetValueUtf8(int columnIndex, QByteArrayView value) {
    if (!FUtf8 || columnIndex < 0)
        return false;
    const qsizetype begin = FRecord.size();
    // On refusal no span is kept, so the column still counts as unset and can go through SetValue.
    // On success FCurrent is not updated; Write does not read it for UTF-8.
    if (!FCreator->AppendValueUtf8(columnIndex, value, FRecord))
        return false;
    KeepSpan(columnIndex, begin);
    return true;
}

void TSqlWriter::SetValue(int columnIndex, const QString& value) {
    CheckEncodable(columnIndex, value);  // a literal never holds a '?' in its place
    FCreator->SetValue(FCurrent, columnIndex, value);
    if (FUtf8) {
        qsizetype begin = FRecord.size();
        AppendWriterText(FEncoding, Current().Expr(columnIndex), FRecord);
        KeepSpan(columnIndex, begin);
        // The key's value may also fill a second slot, a negative number meaning there is none.
        // That slot needs its own span, or Write would put "null" there.
        const int compare = FCreator->KeyCompareSlot();
        if (compare >= 0 && columnIndex == FCreator->KeyIndex()) {
            begin = FRecord.size();
            AppendWriterText(FEncoding, Current().Expr(compare), FRecord);
            KeepSpan(compare, begin);
        }
    }
}

void TSqlWriter::Write() {
    if (FUtf8) {
        qsizetype size = 0;
        for (const QByteArray& f : FFragments)
            size += f.size();
        // This must apply the same test as the copy loop below, as the space requested has to
        // equal the bytes put. An expression of size 0 counts as set and adds nothing; an unset
        // one takes the 4 bytes of "null".
        for (int c : FSlots)
            size += size_t(c) < FSpans.size() && FSpans[size_t(c)].Size >= 0 ? FSpans[size_t(c)].Size : 4;
        char* d = AppendSpace(size);
        auto put = [&d](const char* data, qsizetype n) {
            if (n > 0)
                std::memcpy(d, data, size_t(n));
            d += n;
        };
        for (size_t k = 0; k < FSlots.size(); ++k) {
            put(FFragments[k].constData(), FFragments[k].size());
            const size_t c = size_t(FSlots[k]);
            if (c < FSpans.size() && FSpans[c].Size >= 0)
                put(FRecord.constData() + FSpans[c].Begin, FSpans[c].Size);
            else
                put("null", 4);
        }
        put(FFragments.back().constData(), FFragments.back().size());
        EndAppend();
        return;
    }
    WriteText(Current().Text());
}
