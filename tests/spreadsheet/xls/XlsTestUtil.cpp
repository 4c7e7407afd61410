/*
 * Builds workbook models in memory and brings cells from two sources into one form, TDump, so that
 * a test can compare them. DumpModel walks the cells of a model, while ParseDump reads the JSON
 * text of a peer program, such as RunPython returns. Both put numbers through NumberText, write
 * booleans as true or false and errors as their integer code, and key a cell by row and column, so
 * a difference between two dumps lies in the data and not in the spelling.
 */
#include "XlsTestUtil.h"

#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <gtest/gtest.h>

// Factory is declared ahead of Manager, so it is already constructed when the manager gets it
// here, and it is destroyed after the manager.
TTestModel::TTestModel() {
    Manager = std::make_unique<TXc12Manager>(Factory);
    Manager->CreateData();
    Manager->SetVersion(xvExcel97);
}

TXc12DataWorksheet* TTestModel::AddSheet(const QString& name) {
    // The argument is one past the sheets there are: 1 while the model has none.
    TXc12DataWorksheet* ws = Manager->Worksheets().Add(Manager->Worksheets().Count() + 1);
    ws->Name = name;
    return ws;
}

int TTestModel::FormatXF(const QString& code) {
    TXc12DataStyleSheet& ss = Manager->StyleSheet();
    // Ids below 164 belong to Excel's built-in formats, so a count of 50 still gives 164, while a
    // count of 170 gives 170.
    const int id = std::max(164, ss.NumFmts().Count());
    TXc12XF* xf = ss.XFs().Add();
    xf->SetFont(ss.Fonts().GetItems(0));
    xf->SetFill(ss.Fills().GetItems(0));
    xf->SetBorder(ss.Borders().GetItems(0));
    xf->SetNumberFormat(ss.NumFmts().SetFormatAt(code, id));
    ss.XFEditor().UseXF(xf);
    return xf->Index;
}

QString NumberText(double v) {
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Seventeen significant digits tell any two different doubles apart: 0.1 becomes
    // 0.10000000000000001, and 42 stays 42.
    return QString::number(v, 'g', 17);
}

TDump DumpModel(TXc12Manager& m) {
    TDump d;
    d.DateMode = m.Date1904() ? 1 : 0;
    for (int s = 0; s < m.Worksheets().Count(); ++s) {
        TXc12DataWorksheet* ws = m.Worksheets().GetItems(s);
        d.Names << ws->Name;
        // Each sheet is entered as 0 whatever the model holds, and Hyperlinks stays empty, so a
        // comparison with a parsed dump has to allow for both.
        d.Visibility.push_back(0);
        TDumpSheet sheet;
        TXLSCellMMU& cells = ws->Cells();
        cells.SetIterateRows(-1);
        while (cells.NextRow()) {
            cells.ResetColumnCursor();
            while (cells.NextInRow()) {
                const TXLSCellItem item = cells.CurrentCell();
                TDumpCell c;
                switch (TXLSCellMMU::GetCellType(item)) {
                case xctFloat: c = {QStringLiteral("number"), NumberText(TXLSCellMMU::GetFloat(item)), {}}; break;
                case xctString: c = {QStringLiteral("text"), cells.GetSSTText(item), {}}; break;
                case xctBoolean:
                    c = {QStringLiteral("boolean"),
                         TXLSCellMMU::GetBoolean(item) ? QStringLiteral("true") : QStringLiteral("false"),
                         {}};
                    break;
                case xctError:
                    c = {QStringLiteral("error"),
                         QString::number(CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetError(item)))),
                         {}};
                    break;
                // Formulas as their stored results.
                case xctFloatFormula:
                    c = {QStringLiteral("number"), NumberText(TXLSCellMMU::GetFormulaFloat(item)), {}};
                    break;
                case xctStringFormula: c = {QStringLiteral("text"), TXLSCellMMU::GetFormulaString(item), {}}; break;
                case xctBooleanFormula:
                    c = {QStringLiteral("boolean"),
                         TXLSCellMMU::GetFormulaBoolean(item) ? QStringLiteral("true") : QStringLiteral("false"),
                         {}};
                    break;
                case xctErrorFormula:
                    c = {QStringLiteral("error"),
                         QString::number(CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetFormulaError(item)))),
                         {}};
                    break;
                // The continue goes on with the next cell of the row, so a cell of another type,
                // such as a blank one with a format, gets no entry.
                default: continue;
                }
                TXc12XF* xf = m.StyleSheet().XFs().GetItems(TXLSCellMMU::GetXFIndex(item));
                // Format stays empty for a built-in number format. TDumpCell's operator== leaves
                // Format out, so a test that cares about it must compare it separately.
                if (xf && xf->GetNumberFormat() && xf->GetNumberFormat()->Index >= 164)
                    c.Format = xf->GetNumberFormat()->GetFormatCode();
                sheet[{cells.CurrentRow(), cells.CurrentCol()}] = c;
            }
        }
        d.Sheets.push_back(sheet);
    }
    return d;
}

QByteArray RunPython(const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "/usr/bin/python3 can not be started";
        return {};
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        ADD_FAILURE() << "python3 timed out: " << args.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    // A failed run marks the test as failed but does not stop it; the caller still gets whatever
    // the script printed.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "python3 " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TDump ParseDump(const QByteArray& json) {
    TDump d;
    // Text that is no JSON object gives an empty object here, and so a dump without sheets.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    d.DateMode = root.value(QStringLiteral("datemode")).toInt();
    for (const QJsonValue& sv : root.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject so = sv.toObject();
        d.Names << so.value(QStringLiteral("name")).toString();
        d.Visibility.push_back(so.value(QStringLiteral("visibility")).toInt());
        QStringList links;
        for (const QJsonValue& l : so.value(QStringLiteral("hyperlinks")).toArray())
            links << l.toString();
        d.Hyperlinks.push_back(links);
        TDumpSheet sheet;
        for (const QJsonValue& cv : so.value(QStringLiteral("cells")).toArray()) {
            // A cell is an array of row, column, kind, value and format, in that order.
            const QJsonArray a = cv.toArray();
            TDumpCell c;
            c.Kind = a.at(2).toString();
            if (c.Kind == QLatin1String("number")) {
                // Numbers arrive as text, since JSON has no infinities. They are parsed and
                // written anew, so "0.10" and "0.1" both end as 0.10000000000000001.
                const QString t = a.at(3).toString();
                double v = t == QLatin1String("inf") ? INFINITY : t == QLatin1String("-inf") ? -INFINITY : t.toDouble();
                c.Value = NumberText(v);
            } else if (c.Kind == QLatin1String("boolean")) {
                c.Value = a.at(3).toBool() ? QStringLiteral("true") : QStringLiteral("false");
            } else if (c.Kind == QLatin1String("error")) {
                c.Value = QString::number(a.at(3).toInt());
            } else {
                c.Value = a.at(3).toString();
            }
            c.Format = a.at(4).toString();
            sheet[{a.at(0).toInt(), a.at(1).toInt()}] = c;
        }
        d.Sheets.push_back(sheet);
    }
    return d;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    // A file that can not be opened reads as empty, without a test failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
