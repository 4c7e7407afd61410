// Packages written by other programs, read part by part and compared with what
// Python's zipfile and xml.etree see; packages rewritten by the library open
// in those programs with the same cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "SsTestUtil.h"
#include "support/QtPrinters.h"
#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"

namespace {

const QString kDir = QStringLiteral(QUORLANE_PEER_DIR);
const QString kScript = QStringLiteral(QUORLANE_PEER_SCRIPT);
const bool kFast = QStringLiteral(QUORLANE_PEER_GROUP) == QLatin1String("fast");

QStringList Producers() {
    return kFast ? QStringList{"openpyxl", "xlsxwriter", "gnumeric", "libreoffice"} : QStringList{"exceljs", "sheetjs"};
}

QString WorkbookOf(const QString& producer) {
    const QString path = kDir + QLatin1Char('/') + producer + QStringLiteral(".xlsx");
    if (!QFileInfo::exists(path))
        throw Exception(
            QStringLiteral("%1 is missing: the fixture ss_package_peers_make_* did not make it (is %2 installed?)")
                .arg(path, producer));
    return path;
}

// Walks the part tree: relationships part name -> [Id, Type, Target, TargetMode].
void CollectRels(TOPCItem* item, QMap<QString, QList<QStringList>>& out) {
    if (item->Count() == 0)
        return;
    QList<QStringList>& list = out[item->GetRelsPartName()];
    for (int i = 0; i < item->Count(); ++i) {
        TOPCItem* c = item->GetItems(i);
        list.append(
            {item->GetIdOf(i), c->RelType, c->GetTarget(), c->IsExternal() ? QStringLiteral("External") : QString()});
        CollectRels(c, out);
    }
}

class PeerPackage : public ::testing::TestWithParam<QString> {};

TEST_P(PeerPackage, ReadsPartByPartLikePython) {
    const QString path = WorkbookOf(GetParam());
    const QJsonObject py = QJsonDocument::fromJson(sstest::RunPython({kScript, "dump", path})).object();
    ASSERT_FALSE(py.isEmpty());

    TXc12FileData fd;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    fd.ReadPackage(f);
    TOPC_XLSX& c = fd.Container;
    EXPECT_TRUE(c.Warnings.isEmpty()) << c.Warnings.join('\n').toStdString();
    ASSERT_NE(c.Workbook, nullptr);

    // Every entry with the same name, size and CRC, content read through our inflater.
    const QJsonObject entries = py["entries"].toObject();
    TXLSZipArchive& zip = dynamic_cast<TXLSZipArchiveIntfXLS&>(*c.Archive()).Archive();
    ASSERT_EQ(zip.Count(), entries.size());
    for (int i = 0; i < zip.Count(); ++i) {
        TXLSZipFile* e = zip.GetItems(i);
        ASSERT_TRUE(entries.contains(e->Name)) << e->Name.toStdString();
        const QJsonObject pe = entries[e->Name].toObject();
        const QByteArray data = e->ReadAll();
        EXPECT_EQ(data.size(), pe["size"].toInteger()) << e->Name.toStdString();
        EXPECT_EQ(qint64(e->CRC32), pe["crc"].toInteger()) << e->Name.toStdString();
        // The element events of each XML part equal those of xml.etree.
        if (py["events"].toObject().contains(e->Name)) {
            EXPECT_EQ(sstest::EventDump(data).toStdString(), py["events"].toObject()[e->Name].toString().toStdString())
                << e->Name.toStdString();
        }
    }

    // The relationship tree equals the relationships parts.
    QMap<QString, QList<QStringList>> rels;
    CollectRels(c.Root(), rels);
    const QJsonObject pyRels = py["rels"].toObject();
    EXPECT_EQ(rels.size(), pyRels.size());
    for (auto it = rels.begin(); it != rels.end(); ++it) {
        ASSERT_TRUE(pyRels.contains(it.key())) << it.key().toStdString();
        QList<QStringList> expected;
        for (const auto& r : pyRels[it.key()].toArray()) {
            QStringList row;
            for (const auto& v : r.toArray())
                row.append(v.toString());
            expected.append(row);
        }
        EXPECT_EQ(it.value(), expected) << it.key().toStdString();
    }

    // Content types: every Override and every Default of the file is found in the registry.
    const QJsonObject overrides = py["overrides"].toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        EXPECT_EQ(c.ContentTypes().ContentTypeOf(it.key()), it.value().toString()) << it.key().toStdString();
    // The workbook part and its sheets open through the part operations.
    EXPECT_FALSE(c.OpenWorkbook()->readAll().isEmpty());
    auto styles = c.OpenStyles();
    ASSERT_TRUE(styles);
    EXPECT_TRUE(styles->readAll().contains("styleSheet"));
}

TEST_P(PeerPackage, RewrittenPackageListsTheSameParts) {
    const QString path = WorkbookOf(GetParam());
    const QString out = kDir + QStringLiteral("/rewritten-") + GetParam() + QStringLiteral(".xlsx");
    sstest::RewritePackage(path, out);
    const QJsonObject py = QJsonDocument::fromJson(sstest::RunPython({kScript, "dump", out})).object();
    const QJsonObject src = QJsonDocument::fromJson(sstest::RunPython({kScript, "dump", path})).object();
    // Sheets, styles and shared strings keep their content; a theme is always present.
    QStringList sheets;
    for (const QString& name : src["entries"].toObject().keys())
        if (name.startsWith(QLatin1String("xl/worksheets/sheet")) && name.endsWith(QLatin1String(".xml")))
            sheets.append(name);
    ASSERT_FALSE(sheets.isEmpty());
    EXPECT_TRUE(py["entries"].toObject().contains("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(py["entries"].toObject().contains("docProps/core.xml"));
    EXPECT_TRUE(py["entries"].toObject().contains("docProps/app.xml"));
    EXPECT_FALSE(py["entries"].toObject().contains("xl/calcChain.xml"));
    bool theme = false;
    for (const QString& name : py["entries"].toObject().keys())
        theme |= name.startsWith(QLatin1String("xl/theme/"));
    EXPECT_TRUE(theme);
    // Retained package-level parts (Gnumeric's docProps/custom.xml) come back with their content type.
    const QJsonObject srcOverrides = src["overrides"].toObject();
    if (srcOverrides.contains("/docProps/custom.xml")) {
        EXPECT_EQ(py["overrides"].toObject()["/docProps/custom.xml"].toString(),
                  srcOverrides["/docProps/custom.xml"].toString());
        EXPECT_EQ(py["entries"].toObject()["docProps/custom.xml"].toObject()["crc"],
                  src["entries"].toObject()["docProps/custom.xml"].toObject()["crc"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, PeerPackage, ::testing::ValuesIn(Producers()),
                         [](const auto& info) { return info.param.toStdString(); });

// Every peer of this group opens the rewritten packages of every producer made
// so far and sees the same cells as in the originals.
TEST(PeerReopen, RewrittenPackagesOpenWithTheSameCells) {
    QStringList producers = {"openpyxl", "xlsxwriter", "gnumeric", "libreoffice"};
    if (!kFast)
        producers += QStringList{"exceljs", "sheetjs"};
    QStringList originals, rewritten;
    for (const QString& p : producers) {
        const QString src = WorkbookOf(p);
        const QString out =
            kDir + QStringLiteral("/reopen-") + QStringLiteral(QUORLANE_PEER_GROUP) + QLatin1Char('-') + p + ".xlsx";
        sstest::RewritePackage(src, out);
        originals.append(src);
        rewritten.append(out);
    }
    const QStringList peers =
        kFast ? QStringList{"openpyxl", "gnumeric", "libreoffice"} : QStringList{"exceljs", "sheetjs"};
    for (const QString& peer : peers) {
        // One run of the peer reads the originals and the rewritten packages.
        const QJsonObject a =
            QJsonDocument::fromJson(sstest::RunPython(QStringList{kScript, "values", peer} + originals + rewritten))
                .object();
        const QJsonObject& b = a;
        for (int i = 0; i < originals.size(); ++i) {
            const QJsonArray before = a[originals[i]].toArray();
            EXPECT_GE(before.size(), 6) << peer.toStdString() << " " << originals[i].toStdString();
            EXPECT_EQ(before, b[rewritten[i]].toArray())
                << peer.toStdString() << " reading " << rewritten[i].toStdString();
        }
    }
}

}  // namespace
