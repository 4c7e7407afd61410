// Direct read and write of the workbook component, cell by cell against the
// cell store, on workbooks made by openpyxl, xlwt and LibreOffice
// (direct_cases.py) and read back by openpyxl.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/package/XLSErrorSink.h"
#include "spreadsheet/model/Xc12Manager.h"

#include "DirectFeeder.h"

namespace {

using TCells = std::map<std::tuple<int, int, int>, QString>;  // sheet, row, column -> kind and value

QString Number(double v) { return QStringLiteral("n:") + QString::number(v, 'g', 17); }

// Every cell with a value, as the cell store holds it.
TCells StoreCells(TXLSComponent5& c) {
    TCells out;
    for (int i = 0; i < c.GetCount(); ++i) {
        TXLSWorksheet& ws = c.GetItems(i);
        TXLSCellMMU& cells = c.Manager().Worksheets().GetItems(i)->Cells();
        if (!cells.BeginIterate(0))
            continue;
        std::vector<std::pair<int, int>> places;
        while (cells.Next())
            places.emplace_back(cells.CurrentCol(), cells.CurrentRow());
        for (const auto& [col, row] : places) {
            TXLSCellItem item;
            cells.FindCell(col, row, item);
            QString v;
            switch (TXLSCellMMU::GetCellType(item)) {
            case xctBoolean:
            case xctBooleanFormula:
                v = ws.GetAsVariant(col, row).toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
                break;
            case xctFloat:
            case xctFloatFormula: v = Number(ws.GetAsVariant(col, row).toDouble()); break;
            case xctError:
            case xctErrorFormula: v = QStringLiteral("e:") + ws.GetAsString(col, row); break;
            case xctString:
            case xctStringFormula: v = QStringLiteral("s:") + ws.GetAsString(col, row); break;
            default: continue;
            }
            out[{i, row, col}] = v;
        }
    }
    return out;
}

QString EventValue(const TXLSEventCell& e) {
    switch (e.GetCellType()) {
    case xctBoolean:
    case xctBooleanFormula: return e.GetBoolean() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case xctFloat:
    case xctFloatFormula: return Number(e.GetFloat());
    case xctError:
    case xctErrorFormula: return QStringLiteral("e:") + CellErrorToErrorText(e.GetError());
    case xctString:
    case xctStringFormula: return QStringLiteral("s:") + e.GetString();
    default: return QString();
    }
}

QString CasesDir() { return QStringLiteral(DIRECT_CASES_DIR); }

// Each cell of the workbook read by openpyxl (.xlsx) or xlrd (.xls), one a line, sorted.
QStringList PeerCells(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(DIRECT_CASES_SCRIPT), QStringLiteral("read"), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

struct TReadCase {
    const char* File;
    int Sheets;
};

class ExcelDirectRead : public ::testing::TestWithParam<TReadCase> {};

// Every cell that reaches the cell store reaches the read-cell event, with
// the same value, on the same sheet and place; nothing is kept in the store.
TEST_P(ExcelDirectRead, SameCellsAsTheCellStore) {
    const QString path = CasesDir() + u'/' + QString::fromLatin1(GetParam().File);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    TXLSComponent5 stored;
    stored.LoadFromFile(path);
    ASSERT_EQ(stored.GetCount(), GetParam().Sheets);
    const TCells expected = StoreCells(stored);
    ASSERT_GT(expected.size(), 100u);

    TXLSComponent5 direct;
    TCells got;
    QStringList names;
    direct.SetDirectRead(true);
    direct.SetOnReadCell([&](TXLSEventCell& e) {
        const QString v = EventValue(e);
        EXPECT_FALSE(v.isEmpty()) << "a cell without a value at " << e.Col << "," << e.Row;
        EXPECT_TRUE(got.emplace(std::make_tuple(e.SheetIndex, e.Row, e.Col), v).second)
            << "twice " << e.Col << "," << e.Row;
        if (names.size() <= e.SheetIndex)
            names.resize(e.SheetIndex + 1);
        names[e.SheetIndex] = e.SheetName;
    });
    direct.LoadFromFile(path);
    EXPECT_EQ(got, expected);
    ASSERT_EQ(direct.GetCount(), GetParam().Sheets);
    for (int i = 0; i < names.size(); ++i) {
        if (!names[i].isEmpty()) {
            EXPECT_EQ(names[i], direct.GetItems(i).GetName());
        }
    }
    EXPECT_TRUE(StoreCells(direct).empty());
}

// A handler that wants no more of a sheet after its first row gets that row
// and the one cell that told it, of every sheet, and each sheet's declared
// extent covers its values (exactly so from xlwt, which declares the cells it writes).
TEST_P(ExcelDirectRead, SheetsPassedOverAfterTheirFirstRow) {
    const QString path = CasesDir() + u'/' + QString::fromLatin1(GetParam().File);
    TXLSComponent5 stored;
    stored.LoadFromFile(path);
    const TCells all = StoreCells(stored);
    std::map<int, std::pair<int, int>> last;  // sheet -> last row and column with a value
    TCells expected;
    std::set<int> told;
    for (const auto& [at, v] : all) {
        const auto [sheet, row, col] = at;
        auto& l = last.try_emplace(sheet, -1, -1).first->second;
        l = {std::max(l.first, row), std::max(l.second, col)};
        if (row == 0 || told.insert(sheet).second)
            expected[at] = v;
    }
    TXLSComponent5 direct;
    TCells got;
    std::map<int, std::pair<int, int>> declared;
    direct.SetDirectRead(true);
    direct.SetOnReadCell([&](TXLSEventCell& e) {
        if (!declared.count(e.SheetIndex))
            declared[e.SheetIndex] = {e.DeclaredLastRow, e.DeclaredLastCol};
        EXPECT_TRUE(got.emplace(std::make_tuple(e.SheetIndex, e.Row, e.Col), EventValue(e)).second)
            << "after the sheet was passed over: " << e.SheetIndex << " " << e.Col << "," << e.Row;
        if (e.Row > 0)
            e.SkipSheet = true;
    });
    direct.LoadFromFile(path);
    EXPECT_EQ(got, expected);
    ASSERT_EQ(declared.size(), last.size());
    for (const auto& [sheet, l] : last) {
        const auto [row, col] = declared[sheet];
        EXPECT_GE(row, l.first) << sheet;
        EXPECT_GE(col, l.second) << sheet;
        if (path.contains(QLatin1String("xlwt"))) {
            EXPECT_EQ(row, l.first) << sheet;
            EXPECT_EQ(col, l.second) << sheet;
        }
    }
}

// A workbook held open after a read that passed over each sheet after its
// first row: each sheet read again, in any order and more than once, gets
// every cell of the sheet the cell store gets, and only those.
TEST_P(ExcelDirectRead, SheetReadAgainFromTheWorkbookHeldOpen) {
    const QString path = CasesDir() + u'/' + QString::fromLatin1(GetParam().File);
    TXLSComponent5 stored;
    stored.LoadFromFile(path);
    const TCells all = StoreCells(stored);
    TXLSComponent5 direct;
    direct.KeepOpen = true;
    direct.SetDirectRead(true);
    direct.SetOnReadCell([](TXLSEventCell& e) {
        if (e.Row > 0)
            e.SkipSheet = true;
    });
    direct.LoadFromFile(path);
    ASSERT_TRUE(direct.HoldsOpen());
    ASSERT_EQ(direct.GetCount(), GetParam().Sheets);
    for (const int sheet : {GetParam().Sheets - 1, 0, GetParam().Sheets - 1}) {
        TCells got, expected;
        for (const auto& [at, v] : all)
            if (std::get<0>(at) == sheet)
                expected[at] = v;
        direct.SetOnReadCell([&](TXLSEventCell& e) {
            EXPECT_TRUE(got.emplace(std::make_tuple(e.SheetIndex, e.Row, e.Col), EventValue(e)).second)
                << "twice " << e.Col << "," << e.Row;
        });
        ASSERT_TRUE(direct.ReadSheetAgain(sheet));
        EXPECT_EQ(got, expected) << sheet;
    }
    EXPECT_TRUE(StoreCells(direct).empty());
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelDirectRead,
                         ::testing::Values(TReadCase{"openpyxl-one.xlsx", 1}, TReadCase{"openpyxl-many.xlsx", 3},
                                           TReadCase{"xlwt-one.xls", 1}, TReadCase{"xlwt-many.xls", 3},
                                           TReadCase{"lo-many.xlsx", 3}, TReadCase{"lo-many.xls", 3},
                                           TReadCase{"xlwt-big.xls", 2}, TReadCase{"lo-big.xls", 2},
                                           TReadCase{"lo-kinds.xls", 3}, TReadCase{"gnumeric-kinds.xls", 3},
                                           TReadCase{"gnumeric-kinds95.xls", 3}),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.File);
                             return n.replace(u'-', u'_').replace(u'.', u'_').toStdString();
                         });

// The cells a direct sheet gets: a header, numbers, texts, booleans, an
// error, gaps within rows and whole rows left out.
struct TWriteCell {
    int Col, Row;
    char Kind;  // n, s, b, e
    double Num;
    QString Text;
};

std::vector<TWriteCell> SheetCells(int seed) {
    std::vector<TWriteCell> out;
    for (int c = 0; c < 4; ++c)
        out.push_back({c, 0, 's', 0, QStringLiteral("col %1").arg(c)});
    for (int r = 1; r < 300; ++r) {
        if (r % 17 == 0)
            continue;
        out.push_back({0, r, 'n', double(r + seed), {}});
        out.push_back({1, r, 's', 0, QStringLiteral("text %1 ü").arg(r % 9)});
        if (r % 3)
            out.push_back({2, r, 'n', r / 7.0 - 3, {}});
        out.push_back({3, r, 'b', double(r % 2), {}});
        if (r == 7)
            out.push_back({4, r, 's', 0, QStringLiteral("Order_x0020_Id")});
        if (r == 8)
            out.push_back({4, r, 's', 0, QString()});
        if (r % 50 == 1)
            out.push_back({5, r, 'e', double(errNA), {}});
        if (r == 5 || r == 6)  // longer than a LABEL record holds; the longest a cell holds
            out.push_back({6, r, 's', 0, QString(r == 5 ? 256 : 32767, QChar(u'x' + r))});
    }
    out.push_back({200, 299, 's', 0, QStringLiteral(" spaced ")});
    return out;
}

void StoreSheet(TXLSComponent5& c, int sheet, const std::vector<TWriteCell>& cells) {
    TXLSWorksheet& ws = c.GetItems(sheet);
    TXLSCellMMU& store = c.Manager().Worksheets().GetItems(sheet)->Cells();
    for (const TWriteCell& w : cells) {
        switch (w.Kind) {
        case 'n': ws.SetAsFloat(w.Col, w.Row, w.Num); break;
        case 's': ws.SetAsString(w.Col, w.Row, w.Text); break;
        case 'b': store.SetBoolean(w.Col, w.Row, 0, w.Num != 0); break;
        default: store.SetError(w.Col, w.Row, 0, int(w.Num)); break;
        }
    }
}

struct TWriteCase {
    const char* Name;
    TExcelVersion Version;
    bool ExtraSheets;
};

class ExcelDirectWrite : public ::testing::TestWithParam<TWriteCase> {};

// A workbook whose sheets take their cells from the write-cell event reads
// back (here and in openpyxl) as the same workbook written from the cell
// store; a sheet between them keeps its stored cells.
TEST_P(ExcelDirectWrite, SameWorkbookAsTheCellStore) {
    const TWriteCase& tc = GetParam();
    auto build = [&](TXLSComponent5& c) {
        c.SetVersion(tc.Version);
        c.GetItems(0).SetName(QStringLiteral("First"));
        if (tc.ExtraSheets) {
            c.Add().SetName(QStringLiteral("Kept"));
            c.Add().SetName(QStringLiteral("Third"));
            c.GetItems(1).SetAsString(2, 3, QStringLiteral("kept text"));
            c.GetItems(1).SetAsFloat(0, 0, 42);
        }
    };
    TXLSComponent5 stored;
    build(stored);
    StoreSheet(stored, 0, SheetCells(0));
    if (tc.ExtraSheets)
        StoreSheet(stored, 2, SheetCells(1000));

    TXLSComponent5 direct;
    build(direct);
    TDirectFeeder<TWriteCell> feeder([](const TWriteCell& w, TXLSEventCell& e) {
        switch (w.Kind) {
        case 'n': e.SetFloat(w.Num); break;
        case 's': e.SetString(w.Text); break;
        case 'b': e.SetBoolean(w.Num != 0); break;
        default: e.SetError(int(w.Num)); break;
        }
    });
    feeder.Sheets[0] = SheetCells(0);
    if (tc.ExtraSheets) {
        feeder.Sheets[2] = SheetCells(1000);
        direct.Manager().OnDirectWriteSheet = [](int i) { return i != 1; };
    }
    TXLSEventCell& e = direct.Manager().EventCell();
    e.LastCol = 255;
    e.LastRow = 65535;
    direct.SetDirectWrite(true);
    direct.SetOnWriteCell([&feeder](TXLSEventCell& cell) { feeder(cell); });

    QTemporaryDir dir;
    const QString ext = tc.Version == xvExcel97 ? QStringLiteral(".xls") : QStringLiteral(".xlsx");
    const QString a = dir.filePath(QStringLiteral("stored") + ext), b = dir.filePath(QStringLiteral("direct") + ext);
    stored.SaveToFile(a);
    direct.SaveToFile(b);

    TXLSComponent5 backA, backB;
    backA.LoadFromFile(a);
    backB.LoadFromFile(b);
    ASSERT_EQ(backB.GetCount(), backA.GetCount());
    for (int i = 0; i < backA.GetCount(); ++i)
        EXPECT_EQ(backB.GetItems(i).GetName(), backA.GetItems(i).GetName());
    const TCells cellsA = StoreCells(backA);
    EXPECT_GT(cellsA.size(), 1000u);
    EXPECT_EQ(StoreCells(backB), cellsA);
    for (int i = 0; i < backA.GetCount(); ++i) {
        backA.GetItems(i).CalcDimensions();
        backB.GetItems(i).CalcDimensions();
        EXPECT_EQ(backB.GetItems(i).GetLastRow(), backA.GetItems(i).GetLastRow());
    }
    EXPECT_EQ(PeerCells(b), PeerCells(a));
    // An .xls gets the very records the cell store gives it.
    if (tc.Version == xvExcel97) {
        auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        EXPECT_TRUE(bytes(b) == bytes(a));
    }
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelDirectWrite,
                         ::testing::Values(TWriteCase{"xlsx_one", xvExcel2007, false},
                                           TWriteCase{"xlsx_extra", xvExcel2007, true},
                                           TWriteCase{"xls_one", xvExcel97, false},
                                           TWriteCase{"xls_extra", xvExcel97, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A handler that goes back to a place written before gives error 1005 of
// the error manager: it fails the write unless the manager's handler takes
// the error; then the cell is skipped and the write goes on.
TEST(ExcelDirectWriteErrors, SamePlaceTwiceIsError1005) {
    const QString text = QStringLiteral("E1005: Direct write: Cell columna and row can not be the same as previous");
    for (const TExcelVersion version : {xvExcel2007, xvExcel97}) {
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << (taken ? ", taken" : ""));
            TXLSComponent5 c;
            c.SetVersion(version);
            QStringList errors;
            if (taken)
                SetXLSErrorListener(*c.Manager().ErrorManager(), [&](int code, bool warning, const QString& message) {
                    if (!warning)
                        errors << QString::number(code) + u' ' + message;
                });
            c.SetDirectWrite(true);
            int calls = 0;
            c.SetOnWriteCell([&](TXLSEventCell& e) {
                if (++calls > 4) {
                    e.Stopped = true;
                    return;
                }
                // 1 at A1, 2 and 3 at A1 again, 4 at B2.
                e.Col = calls == 4 ? 1 : 0;
                e.Row = calls == 4 ? 1 : 0;
                e.SetFloat(calls);
            });
            QByteArray bytes;
            try {
                bytes = c.SaveToBytes();
                EXPECT_TRUE(taken) << "no error";
            } catch (const Exception& ex) {
                EXPECT_FALSE(taken) << ex.Message().toStdString();
                EXPECT_EQ(ex.Message(), text);
                continue;
            }
            EXPECT_EQ(errors, QStringList({QStringLiteral("1005 ") + text, QStringLiteral("1005 ") + text}));
            TXLSComponent5 back;
            back.LoadFromBytes(bytes);
            const TCells cells = StoreCells(back);
            EXPECT_EQ(cells, (TCells{{{0, 0, 0}, Number(1)}, {{0, 1, 1}, Number(4)}}));
        }
    }
}

}  // namespace
