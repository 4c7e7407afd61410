// Formulas, defined names and print areas of workbooks made by LibreOffice,
// Gnumeric, xlwt and openpyxl (formula_peers.py) through a sheet appended or
// replaced from the command line: LibreOffice opens the result with the same
// formula texts on the other sheets, the same names and print areas on the
// same sheets, and recalculating changes no value the file holds.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

const QString PeersDir = QStringLiteral(FORMULA_PEERS_DIR);

// Dir has to stay the first member: members are initialised in declaration order, and Session and
// Log call Dir.File() in their initialisers.
struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    // CSV (header row) into a sheet of an existing workbook.
    void ToExcel(const QString& csv, const QString& book, const QString& sheet) {
        // This assigns the whole key list, so anything a caller adds, such as SaveType, has to be
        // set after ToExcel() or it is lost.
        Keys = CsvSessionKeys(csv, book);
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        // The session file is written only here, so changes to Keys count up to the moment of the
        // run.
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

// Takes all files in one call. The result is an object with one entry per file, looked up by the
// same path string that was passed in.
QJsonObject Inspect(const QStringList& files) {
    SCOPED_TRACE("formula_peers.py inspect needs LibreOffice with python3-uno");
    return testsupport::ScriptJson(QStringLiteral(FORMULA_PEERS_SCRIPT), QStringList{QStringLiteral("inspect")} + files,
                                   900000);
}

// A missing or non-array value gives an empty list, not an error.
QStringList Strings(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// QJsonDocument holds only an object or an array, so any other value, a missing one included,
// prints as an empty array.
std::string Show(const QJsonValue& v) {
    return QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray()))
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

}  // namespace

TEST(ExcelFormulas, AppendedAndReplacedSheetsKeepFormulasNamesAndPrintAreas) {
    struct Case {
        const char* Book;
        bool Replace;  // "Report" replaced; else a sheet "New" appended
        bool Range;    // a formula sums Data:Calc!A1, so "New" goes after Calc
    };
    const Case cases[] = {
        {"formulas-libreoffice.xls", false, true},
        {"formulas-libreoffice.xls", true, true},
        {"formulas-gnumeric.xls", false, true},
        {"formulas-gnumeric.xls", true, true},
        {"formulas-xlwt.xls", false, false},
        {"formulas-xlwt.xls", true, false},
        {"formulas.xlsx", false, true},
        {"formulas.xlsx", true, true},
        {"formulas-libreoffice.xlsx", false, true},
        {"formulas-libreoffice.xlsx", true, true},
    };
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "k,v\nz,3\nw,4.5\n");
    QStringList originals, written;
    for (const Case& k : cases) {
        const QString original = PeersDir + u'/' + QLatin1String(k.Book);
        ASSERT_TRUE(QFile::exists(original)) << k.Book;
        // Each book occurs in two cases and QFile::copy does not overwrite, so the count in front
        // keeps the copies apart: 0-formulas-libreoffice.xls, then 1-formulas-libreoffice.xls.
        const QString book = dir.File(QString::number(written.size()) + u'-' + QLatin1String(k.Book));
        ASSERT_TRUE(QFile::copy(original, book));
        Job job;
        job.ToExcel(csv, book, k.Replace ? QStringLiteral("Report") : QStringLiteral("New"));
        Set(job.Keys, QStringLiteral("SaveType"), k.Replace ? QStringLiteral("Replace") : QStringLiteral("Append"));
        const auto result = job.Run();
        // A fatal check, because written[i] must belong to cases[i] in the second loop; carrying
        // on without a result would shift or spoil the pairs.
        ASSERT_EQ(result.ExitCode, 0) << k.Book << ": " << Text(job.Log).toStdString();
        EXPECT_FALSE(Text(job.Log).contains(QLatin1String("kept as its value")))
            << k.Book << ": " << Text(job.Log).toStdString();
        // Two cases share each original, so ten cases give five originals and ten written books to
        // inspect.
        if (!originals.contains(original))
            originals << original;
        written << book;
    }
    const QJsonObject found = Inspect(originals + written);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(std::string(k.Book) + (k.Replace ? " replace" : " append"));
        const QJsonObject before = found.value(PeersDir + u'/' + QLatin1String(k.Book)).toObject();
        const QJsonObject after = found.value(written[qsizetype(i)]).toObject();
        // A path absent from the result turns into an empty object, and two empty objects would
        // pass the comparisons of names and print areas below.
        ASSERT_FALSE(before.isEmpty());
        ASSERT_FALSE(after.isEmpty());
        QStringList sheets = Strings(before.value(QStringLiteral("sheets")));
        // With three sheets, New is expected at index 3, the end, when Range is set, and at index
        // 2 otherwise. A replaced sheet keeps its place, so the list stays as it was.
        if (!k.Replace)  // the new sheet goes before the last, unless that is inside Data:Calc
            sheets.insert(k.Range ? sheets.size() : sheets.size() - 1, QStringLiteral("New"));
        EXPECT_EQ(Strings(after.value(QStringLiteral("sheets"))), sheets);

        // On the replaced sheet the formulas are gone, and formulas over its
        // cells (directly or through the name Total) may give new values.
        auto kept = [&](const QString& key, const QString& formula) {
            return !k.Replace ||
                   (!key.startsWith(QLatin1String("Report!")) && !formula.contains(QLatin1String("Report")) &&
                    !formula.contains(QLatin1String("Total")));
        };
        const QJsonObject f0 = before.value(QStringLiteral("formulas")).toObject();
        const QJsonObject f1 = after.value(QStringLiteral("formulas")).toObject();
        int compared = 0;
        for (auto it = f0.begin(); it != f0.end(); ++it) {
            // Only formulas on Report itself are skipped. Those on other sheets that refer to
            // Report must keep their text, though kept() leaves their values out.
            if (it.key().startsWith(QLatin1String("Report!")) && k.Replace)
                continue;
            // A formula that was lost reads as an empty string here and so fails the comparison.
            EXPECT_EQ(f1.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
            ++compared;
        }
        // Keeps the loop above from passing because it found few or no formulas to compare.
        EXPECT_GE(compared, 4);
        if (k.Replace) {
            for (auto it = f1.begin(); it != f1.end(); ++it) {
                EXPECT_FALSE(it.key().startsWith(QLatin1String("Report!"))) << it.key().toStdString();
            }
        }
        QStringList stale0, stale1;
        for (const QString& s : Strings(before.value(QStringLiteral("stale")))) {
            // The part before the first colon is the cell's key, the same form that indexes the
            // formulas.
            const QString key = s.section(u':', 0, 0);
            if (kept(key, f0.value(key).toString()))
                stale0 << s;
        }
        for (const QString& s : Strings(after.value(QStringLiteral("stale")))) {
            const QString key = s.section(u':', 0, 0);
            if (kept(key, f1.value(key).toString()))
                stale1 << s;
        }
        // Compared with the original's list, not with an empty one, so a value that was already
        // stale before the run is accepted. The message shows the unfiltered list.
        EXPECT_EQ(stale1, stale0) << Show(after.value(QStringLiteral("stale")));
        // Compared whole in both modes, so replacing Report may not drop or change a name either.
        EXPECT_EQ(after.value(QStringLiteral("names")), before.value(QStringLiteral("names")))
            << Show(after.value(QStringLiteral("names")));
        EXPECT_EQ(after.value(QStringLiteral("print")), before.value(QStringLiteral("print")))
            << Show(after.value(QStringLiteral("print")));
    }
}
