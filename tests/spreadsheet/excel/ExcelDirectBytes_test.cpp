// Direct write to .xlsx: the cells formatted straight into bytes give the
// same package, byte for byte, as the element model writing every cell, on a
// table of cases; openpyxl reads each case back.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12Manager.h"

#include "DirectFeeder.h"

namespace {

// One case: what the writer is given and what the peer must read back. Col and Row count from
// zero.
struct TByteCell {
    int Col, Row;
    char Kind;  // n number, d number in a date format, s text, b boolean, e error, f formula, - no value
    // Carries whatever the kind needs: the number, nonzero for true, the error code, or a
    // formula's result. Text cells don't use it.
    double Num;
    QString Text;
    // What openpyxl reads: kind (n, d, s, b, e, f) and value; no kind: not checked.
    const char* PeerKind;
    // The expected value as text. Numbers are parsed back to double before the comparison, so
    // their spelling does not matter.
    QString Peer;
};

QString U(const char16_t* s) { return QString::fromUtf16(s); }

// The cases stand in ascending row order, and within a row in ascending column order, nearly all
// on a row of their own, so a failing reference points to one case.
std::vector<TByteCell> Cases() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<TByteCell> c;
    int row = 0;
    // Seventeen significant digits are enough for the expected text to parse back to the very same
    // double.
    auto num = [&](double v, const char* peer = "n") {
        c.push_back({0, row++, 'n', v, {}, peer, QString::number(v, 'g', 17)});
    };
    auto text = [&](const QString& t) { c.push_back({0, row++, 's', 0, t, "s", t}); };
    num(0);
    c.push_back({0, row++, 'n', -0.0, {}, "n", QStringLiteral("0")});
    num(1e-300);
    num(5e-324);
    num(1.7976931348623157e308);
    num(-2.5);
    // The sum is 0.30000000000000004, which fewer than 17 digits would turn into another number.
    num(0.1 + 0.2);
    num(123456789012345.0);
    num(1234567890123456.0);
    // Above 2^53 doubles are two apart here, so the value held is 12345678901234568.
    num(12345678901234567.0);
    num(0.0001);
    num(0.00001234);
    num(1e15);
    num(99999999999999.9);
    // A cell's number can't be infinite or NaN, so both are expected back as an error cell.
    c.push_back({0, row++, 'n', inf, {}, "e", QStringLiteral("#NUM!")});
    c.push_back({0, row++, 'n', std::nan(""), {}, "e", QStringLiteral("#NUM!")});
    c.push_back({0, row++, 'd', 45306, {}, "d", QStringLiteral("2024-01-15T00:00:00")});
    // The fraction is the time of day: 0.75 of 24 hours is 18:00.
    c.push_back({0, row++, 'd', 45306.75, {}, "d", QStringLiteral("2024-01-15T18:00:00")});
    c.push_back({0, row++, 'b', 1, {}, "b", QStringLiteral("true")});
    c.push_back({0, row++, 'b', 0, {}, "b", QStringLiteral("false")});
    c.push_back({0, row++, 'e', double(errNA), {}, "e", QStringLiteral("#N/A")});
    c.push_back({0, row++, 'e', double(errDiv0), {}, "e", QStringLiteral("#DIV/0!")});
    c.push_back({0, row++, 'e', 1000, {}, nullptr, {}});  // no text for the code: left to the element model
    c.push_back({0, row++, 'f', 3, QStringLiteral("=1+2"), "f", QStringLiteral("=1+2")});
    c.push_back({0, row++, '-', 0, {}, nullptr, {}});
    // An empty text is still a cell and must be read back as one, unlike the '-' case above, which
    // must leave no cell.
    text(QString());
    text(QStringLiteral("plain"));
    text(QStringLiteral(" leading"));
    text(QStringLiteral("trailing\t"));
    text(QStringLiteral("a&b<c>\"d'e"));
    text(QStringLiteral("under_score"));
    // Literal text that looks like an escape must come back unchanged, not as a space.
    text(QStringLiteral("Order_x0020_Id"));
    // Control characters go as their _xHHHH_ escape, which openpyxl leaves as
    // it is in inline text.
    c.push_back({0, row++, 's', 0, QStringLiteral("line\r\nbreak"), "s", QStringLiteral("line_x000D_\nbreak")});
    // Each control character gets an escape of its own, so the closing and opening underscores of
    // two neighbours stand side by side.
    c.push_back({0, row++, 's', 0, U(u"ctl\u0001\u001f"), "s", QStringLiteral("ctl_x0001__x001F_")});
    // Characters of two, three and four bytes in UTF-8; the last is a surrogate pair in UTF-16.
    text(U(u"\u00fc\u20ac\U0001F600"));
    c.push_back({0, row++, 's', 0, U(u"lone \xD800 surrogate"), "s", U(u"lone \uFFFD surrogate")});
    // XML 1.0 does not allow this character, so only the comparison of the two packages covers it.
    c.push_back({0, row++, 's', 0, U(u"\uFFFE"), nullptr, {}});
    text(QString(32767, u'x'));
    // A wide row: every column, and a row's first cell on a later column.
    for (int col = 0; col < 16384; ++col)
        c.push_back({col, row, col % 2 ? 's' : 'n', double(col), QStringLiteral("c%1").arg(col), nullptr, {}});
    ++row;
    // Six entries follow the wide row, and the test finds that row through the eighth entry from
    // the end. With more than one entry added after it, that index would land on another row.
    c.push_back({16383, row++, 's', 0, QStringLiteral("last column"), "s", QStringLiteral("last column")});
    c.push_back({3, row, 'n', 7, {}, "n", QStringLiteral("7")});
    c.push_back({700, row, 'n', 8, {}, "n", QStringLiteral("8")});
    // Column 702 is AAA, the first with three letters; 700 is ZY. Only this last cell moves on to
    // the next row.
    c.push_back({702, row++, 'n', 9, {}, "n", QStringLiteral("9")});
    // The last row of a sheet.
    c.push_back({0, 1048575, 'n', 1, {}, "n", QStringLiteral("1")});
    c.push_back({16383, 1048575, 's', 0, QStringLiteral("end"), "s", QStringLiteral("end")});
    return c;
}

// Builds the same workbook for either setting of bytes, so any difference between two results
// comes from the writing path.
QByteArray Write(const std::vector<TByteCell>& cells, bool bytes) {
    TXLSComponent5 c;
    c.SetVersion(xvExcel2007);
    c.GetItems(0).SetName(QStringLiteral("Cases"));
    // Save times in the package would make two saves differ even with equal cells.
    c.Manager().StampTimes = false;
    c.Manager().DirectWriteBytes = bytes;
    TXc12DataStyleSheet& ss = c.Manager().StyleSheet();
    TXc12XF* date = ss.XFs().Add();
    date->SetNumberFormat(ss.NumFmts().GetItems(14));
    date->SetFont(ss.Fonts().GetDefault());
    date->SetFill(ss.Fills().GetDefault());
    date->SetBorder(ss.Borders().GetDefault());
    date->SetApply(0x01);
    date->SetKept(true);
    TDirectFeeder<TByteCell> feeder([date](const TByteCell& w, TXLSEventCell& e) {
        switch (w.Kind) {
        case 'n': e.SetFloat(w.Num); break;
        case 'd':
            e.SetFloat(w.Num);
            e.Style = date;
            break;
        case 's': e.SetString(w.Text); break;
        case 'b': e.SetBoolean(w.Num != 0); break;
        case 'e': e.SetError(int(w.Num)); break;
        case 'f':
            // A formula cell takes two values, its text and its result.
            e.SetFormula(w.Text);
            e.SetFloat(w.Num);
            break;
        default: break;
        }
    });
    feeder.Sheets[0] = cells;
    TXLSEventCell& e = c.Manager().EventCell();
    // Zero-based limits of an .xlsx sheet, XFD1048576, which the last case reaches.
    e.LastCol = 16383;
    e.LastRow = 1048575;
    c.SetDirectWrite(true);
    // The feeder is captured by reference and has to live until SaveToBytes returns.
    c.SetOnWriteCell([&feeder](TXLSEventCell& cell) { feeder(cell); });
    return c.SaveToBytes();
}

// A timeout or a nonzero exit code is recorded as a failure, yet the output is still returned and
// the test goes on.
QString RunScript(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(DIRECT_BYTES_SCRIPT)} + args);
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString CellRef(int col, int row) {
    QString letters;
    // Letters have no zero digit, hence the n - 1. Column 702 starts at n = 703 and goes 703, 27,
    // 1, giving A each time: AAA.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row + 1);
}

TEST(ExcelDirectBytes, SamePackageAsTheElementModelAndOpenpyxlReadsEachCase) {
    const std::vector<TByteCell> cells = Cases();
    QTemporaryDir dir;
    const QString fast = dir.filePath(QStringLiteral("bytes.xlsx")), model = dir.filePath(QStringLiteral("model.xlsx"));
    for (const auto& [path, bytes] : {std::pair{fast, true}, std::pair{model, false}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope, before the script opens it.
        f.write(Write(cells, bytes));
    }
    EXPECT_EQ(RunScript({QStringLiteral("parts"), fast, model}), QString()) << "parts that differ";

    std::map<QString, QJsonObject> read;
    for (const QString& line : RunScript({QStringLiteral("read"), fast}).split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        read[o.value(QStringLiteral("r")).toString()] = o;
    }
    for (const TByteCell& w : cells) {
        const QString ref = CellRef(w.Col, w.Row);
        if (!w.PeerKind) {
            if (w.Kind == '-') {
                EXPECT_EQ(read.count(ref), 0u) << ref.toStdString();
            }
            continue;
        }
        // Must stop the test here, as read[ref] below would insert an empty object for a missing
        // cell.
        ASSERT_EQ(read.count(ref), 1u) << ref.toStdString();
        const QJsonObject& o = read[ref];
        EXPECT_EQ(o.value(QStringLiteral("t")).toString(), QString::fromLatin1(w.PeerKind)) << ref.toStdString();
        const QJsonValue v = o.value(QStringLiteral("v"));
        // The JSON type of the value read picks the comparison; the kind was checked just before.
        if (v.isDouble())
            EXPECT_EQ(v.toDouble(), w.Peer.toDouble()) << ref.toStdString();
        else if (v.isBool())
            EXPECT_EQ(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"), w.Peer) << ref.toStdString();
        else
            EXPECT_EQ(v.toString(), w.Peer) << ref.toStdString();
    }
    // The wide row, every column.
    const int wide = cells[cells.size() - 8].Row;
    // The step is odd, so the 17 sampled columns alternate between numbers and texts.
    for (int col = 0; col < 16384; col += 997) {
        const QJsonObject& o = read[CellRef(col, wide)];
        if (col % 2)
            EXPECT_EQ(o.value(QStringLiteral("v")).toString(), QStringLiteral("c%1").arg(col));
        else
            EXPECT_EQ(o.value(QStringLiteral("v")).toDouble(), double(col));
    }
}

}  // namespace
