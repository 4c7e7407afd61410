// The per-file document cache: one parse per unchanged file, eviction of the
// first loaded, shared ownership, and reloads.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "support/TestSupport.h"

TEST(XmlDocCache, ParsesAnUnchangedFileOnce) {
    TXmlDocCache::Clear();
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("a.xml"));
    testsupport::WriteBytes(f, "<a>1</a>");
    const int loads = TXmlDocCache::LoadCount();
    auto first = TXmlDocCache::GetDocument(f);
    auto second = TXmlDocCache::GetDocument(f);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TXmlDocCache::LoadCount(), loads + 1);
    // rewritten at once with other bytes of another size: parsed anew
    testsupport::WriteBytes(f, "<a>22</a>");
    auto third = TXmlDocCache::GetDocument(f);
    EXPECT_NE(third, first);
    EXPECT_EQ(third->Root()->GetValue(), "22");
    EXPECT_EQ(first->Root()->GetValue(), "1");  // still valid for its holder
}

TEST(XmlDocCache, EvictsTheFirstLoadedButNeverWhatIsHeld) {
    TXmlDocCache::Clear();
    testsupport::TempDir dir;
    std::shared_ptr<TXmlDocument> held;
    for (int i = 0; i < 22; ++i) {
        const QString f = dir.File(QStringLiteral("f%1.xml").arg(i));
        testsupport::WriteBytes(f, QByteArray("<r n='") + QByteArray::number(i) + "'/>");
        auto doc = TXmlDocCache::GetDocument(f);
        if (i == 0)
            held = doc;
    }
    EXPECT_EQ(TXmlDocCache::Count(), TXmlDocCache::MaxDocuments);
    EXPECT_EQ(held->Root()->GetAttributeValueByName("n"), "0");  // evicted yet alive
    const int loads = TXmlDocCache::LoadCount();
    TXmlDocCache::GetDocument(dir.File(QStringLiteral("f0.xml")));
    EXPECT_EQ(TXmlDocCache::LoadCount(), loads + 1);
}

TEST(XmlDocCache, AFailedReloadDropsTheEntry) {
    TXmlDocCache::Clear();
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("a.xml"));
    testsupport::WriteBytes(f, "<a/>");
    TXmlDocCache::GetDocument(f);
    EXPECT_EQ(TXmlDocCache::Count(), 1);
    testsupport::WriteBytes(f, "<?xml version='1.0' encoding='x-unknown'?><a/>");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { TXmlDocCache::GetDocument(f); }),
              QStringLiteral("File \"") + f + QStringLiteral("\": unsupported encoding (x-unknown)"));
    EXPECT_EQ(TXmlDocCache::Count(), 0);
}

// A file replaced with its size and modification time as they were (cp -p,
// touch -r), in place or renamed over it, is parsed anew: the entry was once
// kept while size and time were unchanged.
TEST(XmlDocCache, AFileReplacedWithItsSizeAndTimeIsParsedAnew) {
    TXmlDocCache::Clear();
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("a.xml"));
    testsupport::WriteBytes(f, "<a>1</a>");
    EXPECT_EQ(TXmlDocCache::GetDocument(f)->Root()->GetValue(), "1");
    const QDateTime modified = QFileInfo(f).lastModified();
    auto putTimeBack = [&modified](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    testsupport::WriteBytes(f, "<a>2</a>");
    putTimeBack(f);
    EXPECT_EQ(TXmlDocCache::GetDocument(f)->Root()->GetValue(), "2");
    const QString other = dir.File(QStringLiteral("b.xml"));
    testsupport::WriteBytes(other, "<a>3</a>");
    putTimeBack(other);
    ASSERT_TRUE(QFile::remove(f) && QFile::rename(other, f));
    EXPECT_EQ(TXmlDocCache::GetDocument(f)->Root()->GetValue(), "3");
    const int loads = TXmlDocCache::LoadCount();
    EXPECT_EQ(TXmlDocCache::GetDocument(f)->Root()->GetValue(), "3");
    EXPECT_EQ(TXmlDocCache::LoadCount(), loads);
}
