// Every SpreadsheetML part of workbooks made by other programs, read into the
// element model and written back, holds the same XML as the original.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <iostream>
#include <QRegularExpression>

#include "SmlTestUtil.h"
#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSZip5.h"
#include "support/QtPrinters.h"
#include "../package/SsTestUtil.h"

namespace {

// The three macros must expand to quoted string literals, as QStringLiteral takes nothing else.
// The group goes to the script as an argument, and the value "fast" also turns on the check of
// part kinds at the end of the test.
const QString kDir = QStringLiteral(QUORLANE_PEER_DIR);
const QString kScript = QStringLiteral(QUORLANE_PEER_SCRIPT);
const QString kGroup = QStringLiteral(QUORLANE_PEER_GROUP);

// Where the first difference of two canonical forms lies, with some context.
std::string FirstDifference(const QString& a, const QString& b) {
    const QStringList la = a.split('\n'), lb = b.split('\n');
    int i = 0;
    // Stops at the first unequal line, or at the end of the shorter list when one form is the
    // beginning of the other; the missing side is then shown as <end>.
    while (i < la.size() && i < lb.size() && la[i] == lb[i])
        ++i;
    QString s = QStringLiteral("line %1\n").arg(i + 1);
    for (int k = std::max(0, i - 3); k < i; ++k)
        s += QStringLiteral("   %1\n").arg(la[k]);
    s += QStringLiteral(" - %1\n + %2\n").arg(i < la.size() ? la[i] : "<end>", i < lb.size() ? lb[i] : "<end>");
    return s.toStdString();
}

TEST(SmlPeerRoundTrip, EveryPartOfEveryWorkbookIsWrittenBackEqual) {
    const QStringList books =
        QString::fromUtf8(sstest::RunPython({kScript, "list", kGroup})).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(books.isEmpty());
    int parts = 0;
    QSet<int> kinds;
    for (const QString& book : books) {
        const QString path = kDir + '/' + book + ".xlsx";
        // An assertion leaves the whole test at the first missing workbook, whereas a part that
        // fails further down is recorded and the loop goes on.
        ASSERT_TRUE(QFileInfo::exists(path))
            << path.toStdString()
            << " is missing: the fixture sml_peers_make_* did not make it (are its peers installed?)";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TXLSZipArchive zip;
        zip.LoadFromStream(f);
        for (int i = 0; i < zip.Count(); ++i) {
            TXLSZipFile* e = zip.GetItems(i);
            // Relationship parts end in .rels and so drop out, as do the content types and
            // document properties, which lie outside xl/.
            if (!e->Name.endsWith(QLatin1String(".xml")) || !e->Name.startsWith(QLatin1String("xl/")))
                continue;
            const QByteArray original = e->ReadAll();
            SCOPED_TRACE((book + ": " + e->Name).toStdString());
            smltest::TRoundTrip rt;
            try {
                rt = smltest::RoundTrip(original);
            } catch (const Exception& ex) {
                ADD_FAILURE() << ex.Message().toStdString();
                continue;
            }
            if (rt.Kind == TSmlPart::None)
                continue;
            // Counted before the comparison, so the total also includes parts that turn out
            // different.
            ++parts;
            kinds.insert(int(rt.Kind));
            EXPECT_TRUE(rt.Errors.isEmpty()) << rt.Errors.join('\n').toStdString();
            try {
                const QString a = smltest::Canonical(original);
                const QString b = smltest::Canonical(rt.Written);
                // Compared inside EXPECT_TRUE so that a failure prints a few lines around the
                // difference; EXPECT_EQ would print both documents in full.
                EXPECT_TRUE(a == b) << FirstDifference(a, b);
            } catch (const Exception& ex) {
                ADD_FAILURE() << ex.Message().toStdString() << "\n" << rt.Written.left(3000).toStdString();
            }
        }
    }
    // Without this the test would pass when no part at all was recognised.
    EXPECT_GT(parts, 0);
    std::cout << parts << " parts of " << books.size() << " workbooks written back\n";
    if (kGroup == QLatin1String("fast")) {
        // Workbook, styles, shared strings, worksheets, comments, tables and a chart sheet.
        for (TSmlPart k : {TSmlPart::Workbook, TSmlPart::StyleSheet, TSmlPart::Sst, TSmlPart::Worksheet,
                           TSmlPart::Comments, TSmlPart::Table, TSmlPart::Chartsheet})
            EXPECT_TRUE(kinds.contains(int(k))) << "no part of kind " << int(k);
    }
}

}  // namespace
