#pragma once
// The binary workbooks that SheetJS wrote at test time (the fixture
// ss_xlsb_peers_make) and SheetJS's own reading of them, NAME.json beside
// each workbook.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "spreadsheet/xlsb/XLSBWorkbook.h"

namespace xlsbpeers {

inline QString Peer(const QString& name) { return QStringLiteral(XLSB_PEER_DIR "/") + name; }

// The sheets SheetJS read from the book, each with its name and cells.
inline QJsonArray Sheets(const QString& book) {
    QFile f(Peer(book + QStringLiteral(".json")));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing " << f.fileName().toStdString() << " (written by the test ss_xlsb_peers_make)";
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("sheets")).toArray();
}

// The cell texts of a sheet as SheetJS read it, from row 1 to the last used
// one and column A to the last used one; numbers without a date format as
// SheetJS's value in the reader's shortest text (the reader's own tests check
// that form).
inline std::vector<QStringList> Grid(const QJsonObject& sheet) {
    int rows = 0, cols = 0;
    const QJsonArray cells = sheet.value(QLatin1String("cells")).toArray();
    for (const QJsonValue& v : cells) {
        rows = std::max(rows, v[QLatin1String("r")].toInt() + 1);
        cols = std::max(cols, v[QLatin1String("c")].toInt() + 1);
    }
    std::vector<QStringList> grid(size_t(rows), QStringList(cols, QString()));
    for (const QJsonValue& v : cells) {
        const QJsonObject c = v.toObject();
        const QString t = c.value(QLatin1String("t")).toString();
        QString text;
        if (t == QLatin1String("s"))
            text = c.value(QLatin1String("v")).toString();
        else if (t == QLatin1String("b"))
            text = c.value(QLatin1String("v")).toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        else if (t == QLatin1String("e"))
            text = c.value(QLatin1String("w")).toString();
        else if (c.contains(QLatin1String("d")))
            text = c.value(QLatin1String("d")).toString();
        else
            text = TXLSBWorkbook::NumberText(c.value(QLatin1String("v")).toDouble());
        grid[size_t(c.value(QLatin1String("r")).toInt())][c.value(QLatin1String("c")).toInt()] = text;
    }
    return grid;
}

}  // namespace xlsbpeers
