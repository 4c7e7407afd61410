#pragma once
#include <memory>
#include <vector>

#include "framework/engine/UFlatFileWriter.h"
#include "sql/USqlCreator.h"

// Writes the records as a file of SQL statements, one per record ending with
// ";" CR LF; in Replace mode a delete of the whole table comes first.
class TSqlWriter : public TFlatFileWriter {
    QUORLANE_CLASS(TSqlWriter)
public:
    TSqlWriter();
    ~TSqlWriter() override;

    // The builder's structure; the writer's columns become the structure's.
    void SetTableStruct(TTableStruct* tableStruct);

    void InitBySourceTableStruct(TTableStruct* tableStruct) override;
    bool WantsSourceSample() const override { return true; }
    bool WantsExactNumbers() const override { return true; }
    void ReadSourceSample(const QList<QStringList>& sampleRows) override;
    // Builds the statement template (a mode the columns can not carry fails
    // here, before any file is touched), opens the file, writes the delete head.
    void BeforeWork() override;
    void BeginRow() override;
    void SetValue(int columnIndex, const QString& value) override;
    // Takes the value when the output is UTF-8 and the builder writes it from
    // its bytes (AppendValueUtf8); false for any other. Raises nothing.
    bool SetValueUtf8(int columnIndex, QByteArrayView value) override;
    void Write() override;

    TSqlCreator* Creator() const { return FCreator.get(); }
    // The statement template followed by ";" CR LF, from BeforeWork on.
    const TSqlTemplate& Template() const { return FTemplate; }
    // The statement of the current record: the template with the values SetValue gave it.
    const TSqlStatement& Current() const { return FCurrent; }

private:
    // The source's columns become the structure's when the session names none.
    void TakeSourceColumns();

    std::unique_ptr<TSqlCreator> FCreator;
    TSqlTemplate FTemplate;
    TSqlStatement FCurrent;

    // UTF-8 output: each record is built in the file's bytes. The expressions
    // of the record's values lie one after the other in FRecord (reused from
    // record to record); FSpans[i] says where column i's is, Size < 0 for unset.
    struct TSpan {
        qsizetype Begin = 0;
        qsizetype Size = -1;
    };
    void KeepSpan(int columnIndex, qsizetype begin);
    bool FUtf8 = false;
    QByteArray FRecord;
    std::vector<TSpan> FSpans;
    std::vector<QByteArray> FFragments;  // the template's fragments in UTF-8
    std::vector<int> FSlots;
};
