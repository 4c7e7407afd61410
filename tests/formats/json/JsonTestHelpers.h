#pragma once
// Helpers of the JSON source tests: a reader run over a whole file.
#include <QString>
#include <QStringList>

#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonReader.h"
#include "support/TestSupport.h"

namespace jsontest {

// Path of a fixture below tests/data/json.
inline QString Data(const char* name) { return testsupport::DataPath(QStringLiteral("json/") + QLatin1String(name)); }

// The keys of a JSON-to-CSV session of the command line; tests change what they need.
inline QList<QPair<QString, QString>> JsonToCsvKeys(const QString& source, const QString& dataItem,
                                                    const QString& dest) {
    return {{"ConvertType", "FileToFile"},
            {"SourceType", "Json"},
            {"DestType", "Csv"},
            {"SourceFile", source},
            {"DataItem", dataItem},
            {"Sublevel", "1"},
            {"RecordOn", ""},
            {"ArrayDataMode", "Use First Item"},
            {"DestFile", dest},
            {"Encoding", "UTF-8"},
            {"DestDelimiter", ","},
            {"DestQuotedBy", "\""},
            {"DestHeader", "-1"},
            {"ErrorsToAllow", "50"}};
}

// While it lives, every JSON document is read a piece at a time, in pieces of this size.
struct TStreamed {
    explicit TStreamed(qsizetype pieceSize) {
        TJsonNodeCache::Clear();
        qputenv("QUORLANE_JSON_STREAM", "0:" + QByteArray::number(pieceSize));
    }
    ~TStreamed() {
        TJsonNodeCache::Clear();
        qunsetenv("QUORLANE_JSON_STREAM");
    }
    TStreamed(const TStreamed&) = delete;
    TStreamed& operator=(const TStreamed&) = delete;
};

struct TSettings {
    TSettings(QString dataItem = QString(), int sublevel = 1, QString recordOn = QString(),
              QString arrayDataMode = QStringLiteral("Use First Item"))
        : DataItem(std::move(dataItem)), Sublevel(sublevel), RecordOn(std::move(recordOn)),
          ArrayDataMode(std::move(arrayDataMode)) {}
    QString DataItem;
    int Sublevel;
    QString RecordOn;
    QString ArrayDataMode;
    // Records read through the value tree only (TJsonReader::DirectRecords off).
    bool TreeOnly = false;
    // A read error is followed by the values the reader keeps for the bad-row file.
    bool Extras = false;
};

// The header and every row as the conversion reads them (GotoIndex 0, then
// Next while HasMore); values joined by "|". Read errors become "ERROR: message"
// (and " TEXT: " with the extra values joined by "|" when asked for).
inline QStringList ReadAll(const QString& file, const TSettings& s = {}, int* total = nullptr) {
    TJsonReader r;
    r.InitFile(file);
    r.DataItem = s.DataItem;
    r.Sublevel = s.Sublevel;
    r.RecordOn = s.RecordOn;
    r.ArrayDataMode = s.ArrayDataMode;
    r.DirectRecords = !s.TreeOnly;
    r.Open();
    QStringList out;
    QStringList header;
    for (int i = 0; i < r.GetColumnCount(); ++i)
        header << r.GetColumnName(i);
    out << header.join(QLatin1Char('|'));
    if (total)
        *total = r.GetTotalRows();
    if (r.GetTotalRows() > 0)
        r.GotoIndex(0);
    int guard = 0;
    while (r.HasMore() && guard++ < 100000) {
        try {
            r.Next();
        } catch (const Exception& e) {
            out << QStringLiteral("ERROR: ") + e.Message() +
                       (s.Extras ? QStringLiteral(" TEXT: ") + r.GetExtraValues().join(QLatin1Char('|')) : QString());
            continue;
        }
        QStringList row;
        for (int i = 0; i < r.GetColumnCount(); ++i)
            row << r.GetColumnValue(i);
        out << row.join(QLatin1Char('|'));
    }
    r.Close();
    return out;
}

inline QString WriteFile(const testsupport::TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.File(name);
    testsupport::WriteBytes(path, bytes);
    return path;
}

}  // namespace jsontest
