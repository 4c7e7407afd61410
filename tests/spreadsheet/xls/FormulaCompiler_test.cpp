// Cell formulas: texts compiled to BIFF8 tokens and decoded again, the tokens
// compared with those xlwt makes for the same texts, hand-made tokens of forms
// other producers write (sum and space attributes, CHOOSE jumps, add-in
// functions, array constants, relative tokens) decoded, and texts that must
// not compile.
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"
#include "spreadsheet/xls/XLSFormulaWorkbook5.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TXLSFormulaContext Context() {
    TXLSFormulaContext cx;
    const QStringList sheets = {QStringLiteral("Sheet1"), QStringLiteral("My Sheet"), QStringLiteral("Data"),
                                QStringLiteral("It's"), QStringLiteral("A1")};
    cx.SheetIndex = [sheets](const QString& name) {
        for (int i = 0; i < sheets.size(); ++i)
            if (sheets[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    cx.SheetName = [sheets](int i) { return i >= 0 && i < sheets.size() ? sheets[i] : QString(); };
    cx.NameIndex = [](const QString& name) {
        return name.compare(QStringLiteral("Rate"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    };
    cx.NameText = [](int n) { return n == 1 ? QStringLiteral("Rate") : QString(); };
    cx.NameXText = [](int, int n) { return n == 1 ? QStringLiteral("_xlfn.IFERROR") : QString(); };
    return cx;
}

QString RoundTrip(const QString& text, const TXLSFormulaContext& cx) {
    QByteArray tokens, extra;
    if (!CompileFormula(text, 0, cx, tokens, extra))
        return QStringLiteral("<no compile>");
    return DecodeFormula(tokens, extra, cx);
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

TEST(FormulaCompiler, TextsSurviveCompileAndDecode) {
    const TXLSFormulaContext cx = Context();
    // Text, and the text that comes back when it is not the same.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1+2*3", nullptr},
        {"(1+2)*3", nullptr},
        {"1-(2-3)", nullptr},
        {"2^3^2", nullptr},
        {"-A1^2", nullptr},
        {"A1%", nullptr},
        {"-(-A1)", nullptr},
        {"A1&\"x\"\"y\"", nullptr},
        {"A1<>B1", nullptr},
        {"A1<=B1", nullptr},
        {"$A$1+A$2+$B3", nullptr},
        {"SUM(A1:B2)", nullptr},
        {"SUM(A1:B2,C3,4)", nullptr},
        {"SUM(A:A)", nullptr},
        {"SUM($1:$3)", nullptr},
        {"IF(A1>0,\"pos\",IF(A1<0,\"neg\",\"zero\"))", nullptr},
        {"IF(A1,1)", nullptr},
        {"COUNT(A1:A9)+AVERAGE(B1:B9)-MIN(C1,C2)*MAX(D1:D2)", nullptr},
        {"ROUND(1.25,1)", nullptr},
        {"VLOOKUP(A1,Data!$A$1:$C$9,3,FALSE)", nullptr},
        {"HLOOKUP(A1,B1:D3,2)", nullptr},
        {"INDEX(A1:B3,MATCH(5,A1:A3,0),2)", nullptr},
        {"AND(A1,OR(B1,NOT(C1)))", nullptr},
        {"CONCATENATE(LEFT(A1,2),RIGHT(A1),MID(A1,2,3),LEN(A1))", nullptr},
        {"ABS(INT(MOD(-7,3)))", nullptr},
        {"NOW()-TODAY()+DATE(2024,2,29)", nullptr},
        {"SUMIF(A1:A9,\">3\",B1:B9)+COUNTIF(A1:A9,\"x\")", nullptr},
        {"'My Sheet'!A1:B2", nullptr},
        {"SUM('My Sheet'!A1:B2,Sheet1!C3)", nullptr},
        {"'It''s'!A1+'A1'!B2", nullptr},
        {"Rate*2", nullptr},
        {"SUM((A1,B2))", nullptr},
        {"SUM(A1:B3 B2:C4)", nullptr},
        {"{1,2;\"a\",TRUE}", nullptr},
        {"SUM({1,-2.5,3})", nullptr},
        {"IF(ISNA(A1),#N/A,#DIV/0!)", nullptr},
        {"TRUE<>FALSE", nullptr},
        {"70000+0.1+1E+100", nullptr},
        {"ROUND(A1,)", nullptr},
        {"\"\"", nullptr},
        {"=sum(a1)", "SUM(A1)"},
        {"  1 +  2", "1+2"},
        {"1.50", "1.5"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RoundTrip(QString::fromUtf8(text), cx), QString::fromUtf8(expected ? expected : text)) << text;
}

TEST(FormulaCompiler, ListSeparatorSeparatesArguments) {
    TXLSFormulaContext cx = Context();
    cx.ListSeparator = QLatin1Char(';');
    EXPECT_EQ(RoundTrip(QStringLiteral("IF(A1;1,5;SUM(B1;C1))"), cx), QStringLiteral("<no compile>"));
    EXPECT_EQ(RoundTrip(QStringLiteral("IF(A1;1.5;SUM(B1;C1))"), cx), QStringLiteral("IF(A1;1.5;SUM(B1;C1))"));
}

TEST(FormulaCompiler, TextsThatDoNotCompile) {
    const TXLSFormulaContext cx = Context();
    for (const char* text : {"",
                             "=",
                             "1+",
                             "(1",
                             "1)",
                             "SUM(",
                             "NOSUCHFUNC(1)",
                             "ROUND(1)",
                             "ROUND(1,2,3)",
                             "Nowhere!A1",
                             "Unknown+1",
                             "A1:",
                             "\"open",
                             "#BAD!",
                             "{1,2;3}",
                             "IV1+IW1",
                             "A65537",
                             "1 2",
                             "'My Sheet'A1",
                             "MID(\"a\",1)"}) {
        QByteArray tokens("x"), extra("y");
        EXPECT_FALSE(CompileFormula(QString::fromUtf8(text), 0, cx, tokens, extra)) << text;
        EXPECT_TRUE(tokens.isEmpty()) << text;
    }
    // Deep nesting fails instead of exhausting the stack.
    QByteArray tokens, extra;
    EXPECT_FALSE(CompileFormula(QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')')), 0,
                                cx, tokens, extra));
}

// Tokens as xlwt (a Python writer of .xls files) compiles the same texts.
TEST(FormulaCompiler, TokensMatchXlwt) {
    const QStringList texts = {QStringLiteral("IF(A1>0,1,2)"),
                               QStringLiteral("IF(A1,\"a\",IF(B1,C1,D1))"),
                               QStringLiteral("SUM(A1:B2)"),
                               QStringLiteral("-A1^2"),
                               QStringLiteral("A1&\"x\""),
                               QStringLiteral("VLOOKUP(A1,B1:C9,2,FALSE)"),
                               QStringLiteral("SUMPRODUCT(A1:A3,B1:B3)"),
                               QStringLiteral("ROUND(1.5,0)"),
                               QStringLiteral("NOW()"),
                               QStringLiteral("MAX(1,2)"),
                               QStringLiteral("CONCATENATE(\"a\",B1)"),
                               QStringLiteral("COUNTIF(A1:A9,\">3\")"),
                               QStringLiteral("$A$1+A$2"),
                               QStringLiteral("AND(1,NOT(B1))"),
                               QStringLiteral("1.5E+20*3"),
                               QStringLiteral("(1+2)*3"),
                               QStringLiteral("LEFT(\"abc\",2)"),
                               QStringLiteral("2%"),
                               QStringLiteral("TRUE"),
                               QStringLiteral("MOD(7,3)"),
                               QStringLiteral("AVERAGE(A1:A4)/COUNT(B1:B4)"),
                               QStringLiteral("MATCH(3,A1:A5,0)")};
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, xlwt\n"
                                                   "for t in sys.stdin.read().splitlines():\n"
                                                   "    print(xlwt.Formula(t).rpn()[2:].hex())\n")});
    ASSERT_TRUE(py.waitForStarted());
    py.write(texts.join(QLatin1Char('\n')).toUtf8() + '\n');
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(60000));
    const QList<QByteArray> lines = py.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), texts.size()) << py.readAllStandardError().toStdString();
    const TXLSFormulaContext cx = Context();
    for (int i = 0; i < texts.size(); ++i) {
        QByteArray tokens, extra;
        ASSERT_TRUE(CompileFormula(texts[i], 0, cx, tokens, extra)) << texts[i].toStdString();
        // xlwt gives IF, which returns a reference, the reference class
        // where the cell takes a value.
        QByteArray theirs =
            QByteArray::fromHex(QByteArray(lines[i]).replace("22030100", "42030100").replace("22020100", "42020100"));
        EXPECT_EQ(tokens.toHex().toStdString(), theirs.toHex().toStdString()) << texts[i].toStdString();
        EXPECT_EQ(DecodeFormula(QByteArray::fromHex(lines[i]), QByteArray(), cx).toStdString(), texts[i].toStdString());
    }
}

// Forms that Excel and LibreOffice write and the compiler does not make.
TEST(FormulaCompiler, DecodesTokensOfOtherProducers) {
    TXLSFormulaContext cx = Context();
    cx.Row = 4;
    cx.Col = 2;
    struct Case {
        const char* Tokens;
        const char* Extra;
        const char* Text;
    };
    const std::vector<Case> cases = {
        // Sum attribute over an area, with a volatile attribute first.
        {"19010000"
         "2500000400"
         "00c000c0"
         "19100000",
         "", "SUM(A1:A5)"},
        // Two spaces before the operand, one new line before the second.
        {"19400002"
         "1e0100"
         "19400101"
         "1e0200"
         "03",
         "", "  1+\n2"},
        // CHOOSE with its jump table and gotos.
        {"1e0100"
         "190402000a000d001000"
         "1e0a00"
         "19080700"
         "1e1400"
         "19080000"
         "42036400",
         "", "CHOOSE(1,10,20)"},
        // Missing argument and an error constant.
        {"1e0100"
         "16"
         "42021b00"
         "1c07"
         "03",
         "", "ROUND(1,)+#DIV/0!"},
        // Add-in function: its name as an external name first.
        {"39000001000000"
         "44000000c0"
         "1e0000"
         "4203ff00",
         "", "IFERROR(A1,0)"},
        // Relative tokens of a shared formula, seen from C5.
        {"4cffff01c0"
         "2dfeff0000ffc000c0"
         "03",
         "", "D4+B3:C5"},
        // Reference and area to a deleted sheet, intersected.
        {"3cffff00000000"
         "2a00000000"
         "0f",
         "", "#REF! #REF!"},
        // Array constant with a wide string and an error.
        {"4000000000000000",
         "01"
         "0000"
         "02"
         "0100"
         "01"
         "3100"
         "10"
         "2a"
         "00000000000000",
         "{\"1\",#N/A}"},
        // Mem area wrapper: its area list comes first in the extra data.
        {"26000000000900"
         "250000020000c001c0"
         "4000000000000000"
         "03",
         "0100"
         "0000000000000000"
         "00"
         "0000"
         "01"
         "000000000000f03f",
         "A1:B3+{1}"},
    };
    for (const Case& c : cases)
        try {
            EXPECT_EQ(DecodeFormula(Hex(c.Tokens), Hex(c.Extra), cx), QString::fromUtf8(c.Text)) << c.Tokens;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.Tokens << ": " << e.Message().toStdString();
        }
}

// A name of another workbook is an external name token: the reference index
// and the name's index that the context gives, in the class of its place.
TEST(FormulaCompiler, NamesOfOtherWorkbooks) {
    TXLSFormulaContext cx = Context();
    cx.NameXRef = [](const QString& book, const QString& name, int& ref, int& index) {
        if (book != QLatin1String("[1]") || name.compare(QLatin1String("Rate"), Qt::CaseInsensitive) != 0)
            return false;
        ref = 0x8003;
        index = 2;
        return true;
    };
    const struct {
        const char* Text;
        const char* Tokens;  // empty: no compile
    } cases[] = {
        {"[1]!Rate*2",
         "59038002000000"
         "1e0200"
         "05"},
        {"SUM([1]!rate,1)",
         "39038002000000"
         "1e0100"
         "42020400"},
        {"[1]!Other", ""},
        {"[2]!Rate", ""},
        {"[1]!", ""},
        {"[1]!Rate(1)", ""},
    };
    for (const auto& c : cases) {
        QByteArray tokens, extra;
        const bool compiled = CompileFormula(QString::fromUtf8(c.Text), 0, cx, tokens, extra);
        EXPECT_EQ(compiled, *c.Tokens != 0) << c.Text;
        EXPECT_EQ(tokens.toHex().toStdString(), c.Tokens) << c.Text;
    }
}

TEST(FormulaCompiler, BrokenTokensRaise) {
    const TXLSFormulaContext cx = Context();
    for (const char* hex : {"", "03", "1e01",
                            "1e0100"
                            "1e0200",
                            "4205ff00", "4202ff00", "ff", "2300000000", "4000000000000000", "0100000000", "17050061"}) {
        EXPECT_THROW(DecodeFormula(Hex(hex), QByteArray(), cx), Exception) << hex;
    }
}

// Sheets A, B, C, D, the block B:C deleted: what a text formula then says.
TEST(FormulaCompiler, TextReferencesFollowDeletedSheets) {
    const QStringList before = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("My D")};
    auto sheets = [&](QString& first, QString& last) {
        auto pos = [&](const QString& n) {
            for (int i = 0; i < before.size(); ++i)
                if (before[i].compare(n, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        const int f = pos(first), l = last.isEmpty() ? f : pos(last);
        if (f < 0 || l < 0)
            return true;
        auto alive = [](int i) { return i < 1 || i > 2; };
        if (!alive(f) && !alive(l))
            return false;
        first = before[alive(f) ? f : 3];
        if (!last.isEmpty())
            last = before[alive(l) ? l : 0];
        if (last == first)
            last.clear();
        return true;
    };
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        {"B!A1+1", "#REF!+1"},
        {"SUM('C'!A1:B2,A!A1)", "SUM(#REF!,A!A1)"},
        {"SUM(b!$A:$A)", "SUM(#REF!)"},
        {"'My D'!A1*2", "'My D'!A1*2"},
        {"SUM(A:C!A1)", "SUM(A!A1)"},
        {"SUM('B:My D'!A1)", "SUM('My D'!A1)"},
        {"SUM(B:C!A1)", "SUM(#REF!)"},
        {"\"B!A1\"&B1", "\"B!A1\"&B1"},
        {"[1]B!A1+Table1[[#This Row],[B]]", "[1]B!A1+Table1[[#This Row],[B]]"},
        {"#REF!+Other!A1+LOG10(B1)", "#REF!+Other!A1+LOG10(B1)"},
        {"IF(A!A1,B!A1:C!A1)", "IF(A!A1,#REF!:#REF!)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RewriteSheetRefs(QString::fromUtf8(c.Text), sheets).toStdString(), c.Result) << c.Text;
}

// Structured references become absolute references to the cells they cover:
// the table "Sales" on sheet "Data" (index 2) spans B3:D8, a header row,
// four data rows (4..7) and a totals row; "Empty" on sheet 0 has neither. The
// formula's cell lies in Sales: a reference without a table name is to it.
TEST(FormulaCompiler, StructuredReferencesCoverTheirTableCells) {
    TXLSFormulaContext cx = Context();
    cx.Table = [](const QString& name, TXLSFormulaTable& t) {
        t = TXLSFormulaTable();
        if (name.isEmpty() || name.compare(QStringLiteral("Sales"), Qt::CaseInsensitive) == 0) {
            t.Sheet = 2;
            t.Row1 = 2, t.Row2 = 7, t.Col1 = 1, t.Col2 = 3;
            t.TotalsRows = 1;
            t.Columns = QStringList{QStringLiteral("Item"), QStringLiteral("Unit [kg]"), QStringLiteral("Price")};
            return true;
        }
        if (name == QLatin1String("Empty")) {
            t.Sheet = 0;
            t.Row1 = 0, t.Row2 = 1, t.Col1 = 0, t.Col2 = 0;
            t.HeaderRows = 0;
            t.Columns = QStringList{QStringLiteral("Only")};
            return true;
        }
        return false;
    };
    cx.Row = 4;  // the formula's cell is in the second data row
    const std::vector<std::pair<const char*, const char*>> onData = {
        {"SUM(Sales[Price])", "SUM(Data!$D$4:$D$7)"},
        {"sales[ITEM]", "Data!$B$4:$B$7"},
        {"Sales[[#This Row],[Price]]*2", "Data!$D$5*2"},
        {"Sales[@Price]", "Data!$D$5"},
        {"Sales[@[Unit '[kg']]]", "Data!$C$5"},
        {"Sales[[#This Row],[Item]:[Price]]", "Data!$B$5:$D$5"},
        {"Sales[#All]", "Data!$B$3:$D$8"},
        {"Sales[]", "Data!$B$4:$D$7"},
        {"Sales[#Data]", "Data!$B$4:$D$7"},
        {"Sales[#Headers]", "Data!$B$3:$D$3"},
        {"Sales[#Totals]", "Data!$B$8:$D$8"},
        {"Sales[[#Headers],[#Data],[Price]]", "Data!$D$3:$D$7"},
        {"Sales[[#Data], [#Totals], [Item]]", "Data!$B$4:$B$8"},
        {"SUM(Sales[[Unit '[kg']]:[Price]])", "SUM(Data!$C$4:$D$7)"},
        {"Sales[[#Totals],[Price]]", "Data!$D$8"},
        {"Sales[[#All],[Price]]", "Data!$D$3:$D$8"},
        {"Empty[Only]", "$A$1:$A$2"},
        {"SUBTOTAL(109,[Price])", "SUBTOTAL(109,Data!$D$4:$D$7)"},
        {"[@Item]&[[#Totals],[Item]]", "Data!$B$5&Data!$B$8"},
        {"[1]Sheet1!A1", "<no compile>"},
        // What the tables do not hold.
        {"Sales[Cost]", "<no compile>"},
        {"Empty[#Headers]", "<no compile>"},
        {"Empty[#Totals]", "<no compile>"},
        {"Sales[[#Headers],[#Totals]]", "<no compile>"},
        {"Other[Price]", "<no compile>"},
        {"Sales[Price", "<no compile>"},
        {"Sales[[#Nothing],[Price]]", "<no compile>"},
        {"Sales[[Item],[Price]]", "<no compile>"},
    };
    for (const auto& [text, expected] : onData)
        EXPECT_EQ(RoundTrip(QString::fromUtf8(text), cx), QString::fromUtf8(expected)) << text;
    // "#This Row" outside the data rows covers nothing.
    for (int row : {2, 7, 9}) {
        cx.Row = row;
        EXPECT_EQ(RoundTrip(QStringLiteral("Sales[@Price]"), cx), QStringLiteral("<no compile>")) << row;
    }
    // Without tables the text does not compile, as before.
    cx.Table = nullptr;
    EXPECT_EQ(RoundTrip(QStringLiteral("SUM(Sales[Price])"), cx), QStringLiteral("<no compile>"));
}
