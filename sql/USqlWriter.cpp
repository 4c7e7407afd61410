#include "sql/USqlWriter.h"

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

void TSqlWriter::ReadSourceSample(const QList<QStringList>& sampleRows) { FCreator->ReadSourceSample(sampleRows); }

void TSqlWriter::BeforeWork() {
    // A session without a field list writes the source's columns.
    if (DestTableStruct() && DestTableStruct()->GetColumnNames().isEmpty() && !FColumnNames.isEmpty())
        DestTableStruct()->SetColumnNames(FColumnNames);
    FTemplateText = FCreator->GetStatementTemplate() + QStringLiteral(";\r\n");
    const QString head =
        DestTableStruct() && DestTableStruct()->LoadMode.compare(QLatin1String("Replace"), Qt::CaseInsensitive) == 0
            ? FCreator->GetDeleteSql() + QStringLiteral(";\r\n")
            : QString();
    OpenFile();
    if (!head.isEmpty())
        WriteText(head);
    const size_t n = size_t(GetColumnCount());
    FValues.assign(n, QString());
    FValueSet.assign(n, 0);
}

void TSqlWriter::BeginRow() { std::fill(FValueSet.begin(), FValueSet.end(), 0); }

void TSqlWriter::SetValue(int columnIndex, const QString& value) {
    CheckEncodable(columnIndex, value);  // a literal never holds a '?' in its place
    QString expr = FCreator->ValueExpr(columnIndex, value);
    if (size_t(columnIndex) >= FValues.size()) {
        FValues.resize(size_t(columnIndex) + 1);
        FValueSet.resize(size_t(columnIndex) + 1, 0);
    }
    FValues[size_t(columnIndex)] = std::move(expr);
    FValueSet[size_t(columnIndex)] = 1;
}

void TSqlWriter::Write() {
    FStatement = FCreator->StatementTemplate().Fill(FValues, FValueSet, u";\r\n");
    WriteText(FStatement);
}
