#pragma once
// Helpers of the source page tests: the preview grid's texts, the rows the
// command line writes for the same source keys, and screenshots under Xvfb.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

namespace sourcepage {

// The grid's names row and its record rows, without the record number column.
inline QList<QStringList> GridRows(const QTableWidget* grid) {
    QList<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            row << (item ? item->text() : QString());
        }
        rows << row;
    }
    return rows;
}

// Converts the source given by its session keys to CSV with the quorlane
// binary; the header and the first `limit` records as Python's csv reads them.
inline QList<QStringList> CommandLineRows(const QList<QPair<QString, QString>>& sourceKeys, int limit) {
    testsupport::TempDir dir;
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    const QString dest = dir.File(QStringLiteral("out.csv"));
    QList<QPair<QString, QString>> keys = {{"ConvertType", "FileToFile"}, {"DestType", "Csv"}};
    keys += sourceKeys;
    keys += QList<QPair<QString, QString>>{{"DestFile", dest},     {"Encoding", "UTF-8"}, {"DestDelimiter", ","},
                                           {"DestQuotedBy", "\""}, {"DestHeader", "-1"},  {"DestReplaceCRLF", "0"},
                                           {"ErrorsToAllow", "50"}};
    e2e::WriteSession(session, keys);
    const auto result = e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    EXPECT_EQ(result.ExitCode, 0) << e2e::Text(log).toStdString();
    QList<QStringList> rows;
    for (const QString& line : e2e::CsvRecords(dest)) {
        if (rows.size() > limit)
            break;
        QStringList row;
        for (const QJsonValue& v : QJsonDocument::fromJson(line.toUtf8()).array())
            row << v.toString();
        rows << row;
    }
    return rows;
}

// A picture of the page in QUORLANE_SCREENSHOT_DIR (set under Xvfb), else in
// "screenshots/pages" in the test's working folder.
inline void Shoot(QWidget& widget, const QString& name) {
    const QString named = qEnvironmentVariable("QUORLANE_SCREENSHOT_DIR");
    const QString folder = QDir(named.isEmpty() ? QStringLiteral("screenshots/pages") : named).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    widget.resize(QSize(900, 640));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50);
    const QString file = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 1000) << file.toStdString();
    std::printf("screenshot: %s\n", qPrintable(file));
}

}  // namespace sourcepage
