#pragma once
// Workbooks of the page tests, written at test time by xlwt, and their cells
// as xlrd reads them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

namespace exceltest {

using e2e::DebianPython;

// "People": a header row (ID, Name, Birth Date) and 24 persons; "Numbers":
// 12 rows of numbers only; "Empty": no cells at all.
inline void WritePeopleWorkbook(const QString& path) {
    DebianPython(QStringLiteral("import sys,xlwt\n"
                                "b=xlwt.Workbook()\n"
                                "s=b.add_sheet('People')\n"
                                "for c,t in enumerate(['ID','Name','Birth Date']): s.write(0,c,t)\n"
                                "for i in range(1,25):\n"
                                "  s.write(i,0,i); s.write(i,1,'Person %d' % i); s.write(i,2,'2020-01-%02d' % i)\n"
                                "n=b.add_sheet('Numbers')\n"
                                "for i in range(12): n.write(i,0,i*1.5); n.write(i,1,i*10)\n"
                                "b.add_sheet('Empty')\n"
                                "b.save(sys.argv[1])\n"),
                 {path});
}

// A workbook whose sheets have the names given, each with one cell.
inline void WriteSheets(const QString& path, const QStringList& names) {
    DebianPython(QStringLiteral("import sys,xlwt\n"
                                "b=xlwt.Workbook()\n"
                                "for n in sys.argv[2:]: b.add_sheet(n).write(0,0,'x')\n"
                                "b.save(sys.argv[1])\n"),
                 QStringList{path} + names);
}

// The rows of a sheet as xlrd reads them, numbers that are whole shown without
// a fraction (as the sheet's General format shows them).
inline QList<QStringList> XlrdRows(const QString& path, const QString& sheet) {
    const QString out = DebianPython(
        QStringLiteral("import sys,json,xlrd\n"
                       "s=xlrd.open_workbook(sys.argv[1]).sheet_by_name(sys.argv[2])\n"
                       "def show(v):\n"
                       "  if isinstance(v,float): return str(int(v)) if v==int(v) else repr(v)\n"
                       "  return str(v)\n"
                       "print(json.dumps([[show(v) for v in s.row_values(r)] for r in range(s.nrows)]))\n"),
        {path, sheet});
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(out.toUtf8()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace exceltest
