// The XML source options: session keys, the legacy record tag, item names and
// the reader they configure.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlDocShape.h"
#include "formats/xml/UXmlReader.h"
#include "formats/xml/UXmlSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {
std::unique_ptr<TXmlSourceOptions> NewOptions() {
    return TRttiUtil::CreateObjectAs<TXmlSourceOptions>(QStringLiteral("UXmlSourceOptions.TXmlSourceOptions"));
}
}  // namespace

TEST(XmlSourceOptions, SavesAndLoadsItsKeys) {
    testsupport::TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    testsupport::WriteBytes(session, "[Convert]\r\n");
    auto o = NewOptions();
    o->SetDataItem(QStringLiteral("<root>|<list>|<item>"));
    o->Sublevel = 3;
    o->RecordOn = QStringLiteral("a/b");
    o->SaveToFile(session, QStringLiteral("Convert"));
    const QString text = QString::fromUtf8(testsupport::ReadBytes(session));
    EXPECT_TRUE(text.contains(QStringLiteral("DataItem=<root>|<list>|<item>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sublevel=3")));
    EXPECT_TRUE(text.contains(QStringLiteral("RecordOn=a/b")));
    auto back = NewOptions();
    back->LoadFromFile(session, QStringLiteral("Convert"));
    EXPECT_TRUE(back->Equals(*o));
    EXPECT_EQ(back->ItemName, "list");
    back->Sublevel = 2;
    EXPECT_FALSE(back->Equals(*o));
}

TEST(XmlSourceOptions, LegacyRecordTagAndDefaults) {
    testsupport::TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    testsupport::WriteBytes(session, "[Convert]\r\nRecordTag=item\r\n");
    auto o = NewOptions();
    o->LoadFromFile(session, QStringLiteral("Convert"));
    EXPECT_EQ(o->DataItem(), "|item");
    EXPECT_EQ(o->Sublevel, 1);
    EXPECT_EQ(o->RecordOn, "");
}

TEST(XmlSourceOptions, ItemNames) {
    EXPECT_EQ(TXmlSourceOptions::ItemNameFromDataItem(QStringLiteral("<root>|<item>")), "root");
    EXPECT_EQ(TXmlSourceOptions::ItemNameFromDataItem(QStringLiteral("<root>|<list>|<item>")), "list");
    EXPECT_EQ(TXmlSourceOptions::ItemNameFromDataItem(QStringLiteral("<root>")), "root");
}

TEST(XmlSourceOptions, ColumnsWithAndWithoutCarets) {
    auto o = NewOptions();
    o->ColumnNames = QStringList{"a", "b^1", "c"};
    EXPECT_EQ(o->IndexOfColumn(QStringLiteral("b")), 1);
    EXPECT_EQ(o->IndexOfColumn(QStringLiteral("c^2")), 2);
    EXPECT_EQ(o->IndexOfColumn(QStringLiteral("z")), -1);
}

TEST(XmlSourceOptions, FolderFilesFallBackToTheirOwnRoot) {
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("other.xml"));
    testsupport::WriteBytes(f, "<feed><entry><t>1</t></entry><entry><t>2</t></entry></feed>");
    auto o = NewOptions();
    o->SetFileName(f);
    o->SetType = QStringLiteral("SetTypeNToN");
    o->SetDataItem(QStringLiteral("<root>|<item>"));
    o->ApplyToReader();
    EXPECT_EQ(o->XmlReader()->DataItem, "<feed>|<entry>");
    o->ReadSourceSample();
    EXPECT_EQ(o->ColumnNames, (QStringList{"t"}));
    EXPECT_EQ(o->SampleRows.size(), 2);
}

// A big file is never held whole: the records of a session without DataItem
// are proposed, and a folder's file is tried (its saved path, else its own
// root and first child), by reading it as a stream; the conversion's open
// takes the rows of that read. Both once loaded the whole document.
TEST(XmlSourceOptions, BigFilesAreProposedAndTriedAsAStream) {
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("feed.xml"));
    QByteArray xml = "<feed v=\"1\"><title>t</title>";
    for (int i = 0; i < 30; ++i)
        xml += "<entry id=\"" + QByteArray::number(i) + "\"><t>" + QByteArray::number(i) + "</t></entry>";
    testsupport::WriteBytes(f, xml + "</feed>");
    const struct {
        const char* SetType;
        const char* DataItem;
        const char* Used;
    } cases[] = {
        {"SetType1To1", "", "<feed>|<entry>"},
        {"SetTypeNToN", "", "<feed>|<entry>"},
        {"SetTypeNToN", "<feed>|<entry>", "<feed>|<entry>"},
        {"SetTypeNToN", "<root>|<item>", "<feed>|<title>"},
    };
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.SetType) + " " + c.DataItem);
        TXmlDocCache::Clear();
        const int loads = TXmlDocCache::LoadCount();
        auto o = NewOptions();
        o->SetFileName(f);
        o->SetType = QLatin1String(c.SetType);
        o->SetDataItem(QLatin1String(c.DataItem));
        o->ApplyToReader();
        EXPECT_EQ(o->XmlReader()->DataItem, QLatin1String(c.Used));
        o->ReadSourceSample();
        const bool entries = QLatin1String(c.Used) == QLatin1String("<feed>|<entry>");
        EXPECT_EQ(o->ColumnNames, entries ? QStringList({"id", "t"}) : QStringList({"title"}));
        EXPECT_EQ(o->SampleRows.size(), entries ? 10 : 1);
        EXPECT_EQ(TXmlDocCache::LoadCount(), loads);
        EXPECT_EQ(TXmlDocCache::Count(), 0);
    }
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}

// The records of a session without DataItem are proposed by one read of a big
// file for the sample and the conversion after it (each once read it again),
// and by a read of its own once the file is replaced, though with its size
// and time as they were.
TEST(XmlSourceOptions, AProposalIsReadOnceWhileTheFileIsTheOneRead) {
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("feed.xml"));
    QByteArray xml = "<feed>";
    for (int i = 0; i < 30; ++i)
        xml += "<entry id=\"" + QByteArray::number(i) + "\"><t>" + QByteArray::number(i) + "</t></entry>";
    testsupport::WriteBytes(f, xml + "</feed>");
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", "0");
    TXmlDocCache::Clear();
    auto o = NewOptions();
    o->SetFileName(f);
    const int reads = TXmlDocShape::FileReads();
    o->ApplyToReader();
    o->ReadSourceSample();
    o->ApplyToReader();
    EXPECT_EQ(o->XmlReader()->DataItem, QStringLiteral("<feed>|<entry>"));
    EXPECT_EQ(TXmlDocShape::FileReads(), reads + 1);
    const QDateTime modified = QFileInfo(f).lastModified();
    testsupport::WriteBytes(f, xml.replace("feed", "fead").replace("entry", "event") + "</fead>");
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    o->ApplyToReader();
    EXPECT_EQ(o->XmlReader()->DataItem, QStringLiteral("<fead>|<event>"));
    EXPECT_EQ(TXmlDocShape::FileReads(), reads + 2);
    o->ReadSourceSample();
    EXPECT_EQ(o->SampleRows.size(), 10);
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}
