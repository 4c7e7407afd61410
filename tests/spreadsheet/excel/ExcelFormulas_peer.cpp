// Formulas through the workbook interface, checked with the programs people
// use (formula_cases.py): formula texts set on cells that LibreOffice
// recalculates, tokens written by LibreOffice and Gnumeric decoded to the
// texts LibreOffice reports, shared formulas written back as shared, and
// references to a deleted sheet.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/Peers.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QString PeersDir = QStringLiteral(FORMULA_CASES_DIR);

QJsonObject Script(const QString& command, const QStringList& files) {
    return testsupport::ScriptJson(QStringLiteral(FORMULA_CASES_SCRIPT), QStringList{command} + files, 900000);
}

QString Peer(const char* name) { return PeersDir + u'/' + QLatin1String(name); }

// Every formula cell of a workbook by "Sheet!A1", with the text AsFormula gives.
std::map<QString, QString> Formulas(TXLSComponent5& book) {
    std::map<QString, QString> out;
    for (int s = 0; s < book.GetCount(); ++s) {
        TXLSWorksheet& ws = book.GetItems(s);
        TXLSCellMMU& cells = ws.ModelSheet().Cells();
        std::vector<std::pair<int, int>> at;
        if (cells.BeginIterate(0))
            while (cells.Next())
                if (TXLSCellMMU::GetCellType(cells.CurrentCell()) >= xctFloatFormula)
                    at.emplace_back(cells.CurrentCol(), cells.CurrentRow());
        for (auto [c, r] : at)
            out[ws.GetName() + u'!' + ColRowToRefStr(c, r)] = ws.GetAsFormula(c, r);
    }
    return out;
}

struct TSetCase {
    const char* Formula;
    const char* Value;  // as LibreOffice shows it after recalculation
};

const TSetCase SetCases[] = {
    {"SUM(Data!A1:A3)", "6"},
    {"=Data!A1*10+1", "11"},
    {"IF(Data!A2>1,\"big\",\"small\")", "big"},
    {"CONCATENATE(\"a\",\"b\"\"c\")", "ab\"c"},
    {"ROUND(PI(),2)", "3.14"},
    {"Data!A1>2", "FALSE"},
    {"MAX(Data!A1:A3,7)", "7"},
    {"SUM(B1:B2)*2", "10"},
    {"'My Data'!A1&\"!\"", "q!"},
    {"1/0", "#DIV/0!"},
    {"COUNTIF(Data!A1:A3,\">1\")", "2"},
    {"SUM(Total)", "6"},
};

void FillSetWorkbook(TXLSComponent5& book) {
    book.GetItems(0).SetName(QStringLiteral("Calc"));
    TXLSWorksheet& data = book.Add();
    data.SetName(QStringLiteral("Data"));
    for (int r = 0; r < 3; ++r)
        data.SetAsFloat(0, r, r + 1);
    TXLSWorksheet& my = book.Add();
    my.SetName(QStringLiteral("My Data"));
    my.SetAsString(0, 0, QStringLiteral("q"));
    TXc12DefinedName* total = book.Manager().Workbook().DefinedNames().Add(QStringLiteral("Total"), -1);
    total->SetContent(QStringLiteral("Data!$A$1:$A$3"));
    TXLSWorksheet& calc = book.GetItems(0);
    calc.SetAsFloat(1, 0, 2);
    calc.SetAsFloat(1, 1, 3);
    for (int i = 0; i < int(std::size(SetCases)); ++i)
        calc.SetAsFormula(0, i, QString::fromUtf8(SetCases[i].Formula));
}

}  // namespace

TEST(WorkbookFormulas, TextsSetOnCellsAreCalculatedByLibreOffice) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("set.xlsx")), xls = dir.filePath(QStringLiteral("set.xls"));
    {
        TXLSComponent5 book;
        FillSetWorkbook(book);
        TXLSWorksheet& calc = book.GetItems(0);
        EXPECT_EQ(calc.GetAsFormula(0, 1), QStringLiteral("Data!A1*10+1"));
        EXPECT_EQ(calc.GetAsString(0, 0), QString());
        book.ShowFormulas = true;
        EXPECT_EQ(calc.GetAsString(0, 0), QStringLiteral("SUM(Data!A1:A3)"));
        EXPECT_EQ(calc.GetAsFmtString(0, 2), QStringLiteral("IF(Data!A2>1,\"big\",\"small\")"));
        EXPECT_EQ(calc.GetAsString(1, 0), QStringLiteral("2"));
        book.SaveToFile(xlsx);
    }
    std::vector<QString> warnings;
    {
        TXLSComponent5 book;
        book.SetVersion(xvExcel97);
        book.OnWarning = [&](int, const QString& text) { warnings.push_back(text); };
        FillSetWorkbook(book);
        book.SaveToFile(xls);
        // Compiled for the file: the texts come back from the tokens.
        EXPECT_TRUE(book.FormulasCompiled());
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
    {
        TXLSComponent5 back;
        back.LoadFromFile(xls);
        TXLSWorksheet& calc = back.GetItems(0);
        for (int i = 0; i < int(std::size(SetCases)); ++i) {
            QString text = QString::fromUtf8(SetCases[i].Formula);
            if (text.startsWith(u'='))
                text = text.mid(1);
            EXPECT_EQ(calc.GetAsFormula(0, i), text);
        }
        EXPECT_THROW(calc.GetAsFormula(1, 0), Exception);
        EXPECT_THROW(calc.GetAsFormula(9, 9), Exception);
    }
    const QJsonObject found = Script(QStringLiteral("recalc"), {xlsx, xls});
    for (const QString& file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        const QJsonObject cells = found.value(file).toObject();
        for (int i = 0; i < int(std::size(SetCases)); ++i) {
            const QJsonObject cell = cells.value(QStringLiteral("Calc!A%1").arg(i + 1)).toObject();
            QString value = QString::fromUtf8(SetCases[i].Value);
            // LibreOffice shows a boolean of an .xls formula without a cached
            // boolean result as a number.
            if (file == xls && value == QLatin1String("FALSE"))
                value = QStringLiteral("0");
            EXPECT_EQ(cell.value(QStringLiteral("value")).toString(), value)
                << SetCases[i].Formula << " read by LibreOffice as "
                << cell.value(QStringLiteral("formula")).toString().toStdString();
        }
    }
}

// LibreOffice spells the constants TRUE, FALSE and #N/A as the functions
// TRUE(), FALSE() and NA(), and drops the reference error tokens that
// Gnumeric writes for a deleted sheet ("#REF!+1" reads "+1").
QString Spelling(QString text) {
    text.replace(QLatin1String("TRUE()"), QLatin1String("TRUE"))
        .replace(QLatin1String("FALSE()"), QLatin1String("FALSE"))
        .replace(QLatin1String("NA()"), QLatin1String("#N/A"));
    return text.remove(QLatin1String("#REF!"));
}

// The .xls files hold the tokens of the case table of formula_cases.py:
// relative, absolute and mixed references, 3-D references, quoted sheet
// names, names, functions with variable arguments, strings, errors,
// booleans, whole columns and rows, and references to a deleted sheet.
TEST(WorkbookFormulas, FormulasOfLibreOfficeAndGnumericReadAsLibreOfficeReadsThem) {
    // LibreOffice's .xlsx holds the texts themselves.
    const char* files[][2] = {{"cases-libreoffice.xls", "cases-libreoffice-back.xlsx"},
                              {"cases-gnumeric.xls", "cases-gnumeric-back.xlsx"},
                              {"cases-libreoffice-back.xlsx", "cases-libreoffice-back.xlsx"}};
    QStringList backs;
    for (auto& f : files)
        if (!backs.contains(Peer(f[1])))
            backs << Peer(f[1]);
    const QJsonObject expected = Script(QStringLiteral("formulas"), backs);
    for (auto& f : files) {
        SCOPED_TRACE(f[0]);
        TXLSComponent5 book;
        book.LoadFromFile(Peer(f[0]));
        const std::map<QString, QString> ours = Formulas(book);
        const QJsonObject theirs = expected.value(Peer(f[1])).toObject();
        ASSERT_GE(theirs.size(), 20);
        EXPECT_EQ(int(ours.size()), int(theirs.size()));
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            const auto our = ours.find(it.key());
            ASSERT_NE(our, ours.end()) << it.key().toStdString();
            EXPECT_EQ(Spelling(our->second), Spelling(it.value().toObject().value(QStringLiteral("text")).toString()))
                << it.key().toStdString();
        }
    }
}

// Shared formulas keep their master (ref, si) and their members (si only)
// through a sheet appended and another replaced, and LibreOffice computes the
// same values from them.
TEST(WorkbookFormulas, SharedFormulasAreWrittenBackShared) {
    QTemporaryDir dir;
    const QString source = Peer("shared.xlsx");
    const QString out = dir.filePath(QStringLiteral("shared-out.xlsx"));
    {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        ASSERT_EQ(book.GetCount(), 3);
        EXPECT_EQ(book.GetItems(0).GetAsFormula(1, 3), QStringLiteral("A4*2+$A$1"));
        EXPECT_EQ(book.GetItems(0).GetAsFormula(2, 2), QStringLiteral("SUM($A$1:A3)"));
        book.Insert(book.GetCount() - 1, 1);
        book.GetItems(book.GetCount() - 2).SetName(QStringLiteral("New"));
        book.GetItems(book.GetCount() - 2).SetAsFloat(0, 0, 1);
        TXLSWorksheet& report = book.Replace(1, QStringLiteral("Report"));
        report.SetAsFloat(0, 0, 20);
        book.SaveToFile(out);
    }
    const QJsonObject f = Script(QStringLiteral("formulas"), {source, out});
    const QJsonObject before = f.value(source).toObject(), after = f.value(out).toObject();
    int shared = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("Data!")))
            continue;
        EXPECT_EQ(after.value(it.key()).toObject(), it.value().toObject()) << it.key().toStdString();
        shared += it.value().toObject().value(QStringLiteral("t")).toString() == QLatin1String("shared");
    }
    EXPECT_EQ(shared, 8);
    EXPECT_EQ(after.value(QStringLiteral("Other!A1")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("SUM(Data!B1:B5)+Report!A1"));
    const QJsonObject r = Script(QStringLiteral("recalc"), {source, out});
    const QJsonObject v0 = r.value(source).toObject(), v1 = r.value(out).toObject();
    for (auto it = v0.begin(); it != v0.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("Data!")))
            continue;
        const QJsonObject a = v1.value(it.key()).toObject();
        EXPECT_EQ(a.value(QStringLiteral("formula")), it.value().toObject().value(QStringLiteral("formula")))
            << it.key().toStdString();
        EXPECT_EQ(a.value(QStringLiteral("value")), it.value().toObject().value(QStringLiteral("value")))
            << it.key().toStdString();
        EXPECT_EQ(a.value(QStringLiteral("stored")), a.value(QStringLiteral("value"))) << it.key().toStdString();
    }
}

// Formulas with structured references to a table (xlsxwriter's tables.xlsx)
// compile, as for an .xls file: they become references to the cells they
// cover, which openpyxl reads back and LibreOffice calculates to the values
// the structured references have. LibreOffice reads some of xlsxwriter's forms
// ("Sales[@Price]", "#All", "#Data", the totals row's "[Qty]") as #NAME?; where
// it reads them, it finds the same values in the source.
TEST(WorkbookFormulas, StructuredReferencesCompileToTheirTableCells) {
    QTemporaryDir dir;
    const QString source = Peer("tables.xlsx");
    const QString out = dir.filePath(QStringLiteral("tables-out.xlsx"));
    struct TCase {
        const char* Text;
        const char* Value;
        bool ReadByLibreOffice;
    };
    const std::map<QString, TCase> expected = {
        {"Sales!E1", {"SUM($B$2:$B$4)", "10", true}},
        {"Sales!E2", {"$B$2*2", "4", true}},
        {"Sales!E3", {"$C$3+1", "5", false}},
        {"Sales!E4", {"SUM($B$4:$C$4)", "5.25", true}},
        {"Sales!E6", {"COUNTA($A$1:$C$5)", "14", false}},
        {"Sales!E7", {"ROWS($A$2:$C$4)", "3", false}},
        {"Sales!E8", {"$C$1", "Price", true}},
        {"Sales!E9", {"$B$5", "10", false}},
        {"Sales!E10", {"SUM($B$2:$C$4)", "15.75", true}},
        {"Sales!B5", {"SUBTOTAL(109,$B$2:$B$4)", "10", false}},
        {"Report!A1", {"SUM(Sales!$C$2:$C$4)", "5.75", true}},
        {"Report!A2", {"COUNTA(Sales!$A$1:$A$4)", "4", true}},
    };
    {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        ASSERT_EQ(book.GetCount(), 2);
        EXPECT_EQ(book.GetItems(0).GetAsFormula(4, 1), QStringLiteral("Sales[[#This Row],[Qty]]*2"));
        book.CompileFormulas();
        EXPECT_TRUE(book.FormulasCompiled());
        const std::map<QString, QString> compiled = Formulas(book);
        ASSERT_EQ(compiled.size(), expected.size());
        for (const auto& [cell, c] : expected)
            EXPECT_EQ(compiled.count(cell) ? compiled.at(cell) : QString(), QString::fromUtf8(c.Text))
                << cell.toStdString();
        book.SaveToFile(out);
    }
    const QJsonObject f = Script(QStringLiteral("formulas"), {out}).value(out).toObject();
    const QJsonObject r = Script(QStringLiteral("recalc"), {source, out});
    const QJsonObject theirs = r.value(source).toObject(), ours = r.value(out).toObject();
    for (const auto& [cell, c] : expected) {
        SCOPED_TRACE(cell.toStdString());
        EXPECT_EQ(f.value(cell).toObject().value(QStringLiteral("text")).toString(), QString::fromUtf8(c.Text));
        EXPECT_EQ(ours.value(cell).toObject().value(QStringLiteral("value")).toString(), QString::fromUtf8(c.Value));
        if (c.ReadByLibreOffice) {
            EXPECT_EQ(theirs.value(cell).toObject().value(QStringLiteral("value")).toString(),
                      QString::fromUtf8(c.Value));
        }
    }
}

// Renaming a sheet of openpyxl's cases.xlsx, whose formulas and defined name
// are held as text: the saved texts name the new sheet, and LibreOffice
// calculates every formula (SUM(Total) through the name too) as before.
TEST(WorkbookFormulas, RenamedSheetIsRenamedInTextFormulasAndNames) {
    QTemporaryDir dir;
    const QString source = Peer("cases.xlsx");
    const QString out = dir.filePath(QStringLiteral("renamed.xlsx"));
    {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        ASSERT_EQ(book.GetItems(1).GetName(), QStringLiteral("Data"));
        book.GetItems(1).SetName(QStringLiteral("Input's"));
        EXPECT_FALSE(book.FormulasCompiled());
        book.SaveToFile(out);
    }
    // A cell of the renamed sheet by its new name.
    auto moved = [](const QString& cell) {
        return cell.startsWith(QLatin1String("Data!")) ? QStringLiteral("Input's") + cell.mid(4) : cell;
    };
    const QJsonObject f = Script(QStringLiteral("formulas"), {source, out});
    const QJsonObject before = f.value(source).toObject(), after = f.value(out).toObject();
    int renamed = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QString text = it.value().toObject().value(QStringLiteral("text")).toString();
        const QString want = QString(text).replace(QStringLiteral("Data!"), QStringLiteral("'Input''s'!"));
        renamed += want != text;
        EXPECT_EQ(after.value(moved(it.key())).toObject().value(QStringLiteral("text")).toString(), want)
            << it.key().toStdString();
    }
    EXPECT_EQ(renamed, 3);
    const QJsonObject r = Script(QStringLiteral("recalc"), {source, out});
    const QJsonObject theirs = r.value(source).toObject(), ours = r.value(out).toObject();
    ASSERT_FALSE(theirs.isEmpty());
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        EXPECT_EQ(ours.value(moved(it.key())).toObject().value(QStringLiteral("value")).toString(),
                  it.value().toObject().value(QStringLiteral("value")).toString())
            << it.key().toStdString();
    EXPECT_EQ(ours.value(QStringLiteral("Cases!C15")).toObject().value(QStringLiteral("value")).toString(),
              QStringLiteral("6"));
}

// A text formula that names a deleted sheet reads #REF! there, in the model
// and for LibreOffice; one that names a sheet after it still names that sheet.
TEST(WorkbookFormulas, TextReferencesToADeletedSheetBecomeRefErrors) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("deleted.xlsx"));
    {
        TXLSComponent5 book;
        book.LoadFromFile(Peer("shared.xlsx"));
        book.Delete(1, 1);  // Report
        ASSERT_EQ(book.GetCount(), 2);
        EXPECT_EQ(book.GetItems(1).GetAsFormula(0, 0), QStringLiteral("SUM(Data!B1:B5)+#REF!"));
        book.SaveToFile(out);
    }
    const QJsonObject cell =
        Script(QStringLiteral("recalc"), {out}).value(out).toObject().value(QStringLiteral("Other!A1")).toObject();
    EXPECT_TRUE(cell.value(QStringLiteral("formula")).toString().contains(QLatin1String("#REF!")))
        << cell.value(QStringLiteral("formula")).toString().toStdString();
    EXPECT_FALSE(cell.value(QStringLiteral("formula")).toString().contains(QLatin1String("Report")));
    EXPECT_EQ(cell.value(QStringLiteral("value")).toString(), QStringLiteral("#REF!"));
}
