#pragma once
// Helpers of the .xls tests: a fresh workbook model, peer programs, dumps of cells.
#include "spreadsheet/model/Xc12Manager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <tuple>

struct TTestModel {
    TXc12ClassFactory Factory;
    std::unique_ptr<TXc12Manager> Manager;
    TTestModel();
    TXc12DataWorksheet* AddSheet(const QString& name);
    // A cell format with that number format code (custom id from 164 on).
    int FormatXF(const QString& code);
};

// A cell as both sides describe it: kind ("text", "number", "boolean", "error"), value text.
struct TDumpCell {
    QString Kind;
    QString Value;
    QString Format;
    bool operator==(const TDumpCell& o) const { return Kind == o.Kind && Value == o.Value; }
};
using TDumpSheet = std::map<std::pair<int, int>, TDumpCell>;
struct TDump {
    int DateMode = 0;
    QStringList Names;
    std::vector<QStringList> Hyperlinks;
    std::vector<int> Visibility;
    std::vector<TDumpSheet> Sheets;
};

// The cells of a model as the dump of the peer script shows them.
TDump DumpModel(TXc12Manager& m);
// Runs /usr/bin/python3 with the arguments; its standard output (fails the test on error).
QByteArray RunPython(const QStringList& args, int timeoutMs = 600000);
TDump ParseDump(const QByteArray& json);
QString NumberText(double v);
QByteArray ReadFileBytes(const QString& path);
