#pragma once
#include <QStringList>
#include <memory>
#include <optional>

#include "framework/engine/UFileReader.h"

class TRdfFileStruct;

// Reads the records of one data mode of an RDF file, through the
// loaded-file cache: "S-P-O", or Relational for any other name.
class TRdfReader : public TFileReader {
    QUORLANE_CLASS(TRdfReader)
public:
    TRdfReader() { Header = true; }
    ~TRdfReader() override;

    // Lines are not counted for the log: that would read the file once more.
    bool CountsLinesOnDemand() override { return true; }

    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasMore() override;
    void Next() override;
    int GetTotalRows() override;
    bool IsTotalEstimated() override;
    QString ColumnValueNoFileName(int index) override;
    // Bytes that are not UTF-8, once per open.
    QStringList TakeSourceFaults() override;

    void SetDataMode(const QString& mode) { FDataMode = mode; }
    void SetClassType(const QString& classType) { FClassType = classType; }
    const QString& DataMode() const { return FDataMode; }
    const QString& ClassType() const { return FClassType; }
    TRdfFileStruct* FileStruct() const { return FFileStruct.get(); }

private:
    QString FDataMode;
    QString FClassType;
    qint64 FTotalRows = 0;
    std::shared_ptr<TRdfFileStruct> FFileStruct;
    QStringList FRowValues;
    bool FFaultsTaken = false;
    std::optional<QString> FWarnedMode;  // the unknown mode the log named last
};
