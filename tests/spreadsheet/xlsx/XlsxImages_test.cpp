// The workbook's image list: pictures of workbooks made by openpyxl,
// xlsxwriter and LibreOffice (one image shown on two sheets) read once each
// into the graphic manager, written from it, also with a sheet appended whose
// new picture shows an image the workbook has; every image part is stored
// once however many drawings show it.
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"

#include <algorithm>

namespace xlsx_images_test {

using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_IMAGES_SCRIPT);

QString RunScript(const QStringList& args) { return xlsxpeer::PeerScriptOutput(Script, args).trimmed(); }

// What the script reads of a workbook, for comparing.
std::string Reading(const QString& path) { return RunScript({QStringLiteral("read"), path}).toStdString(); }

// As the script shows an image's bytes.
QString Digest(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(12));
}

// The line of the package's image parts, and the lines of the sheets.
QString MediaLine(const QString& reading) {
    const QStringList lines = reading.split(QLatin1Char('\n'));
    return lines.isEmpty() ? QString() : lines.last();
}

QString SheetLines(const QString& reading) {
    QStringList lines = reading.split(QLatin1Char('\n'));
    if (!lines.isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

TEST(XlsxImages, PicturesOfPeerWorkbooksReadOnceAndWrittenFromTheImageList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names = RunScript({QStringLiteral("make"), dir.path()}).split(QLatin1Char('\n'));
    ASSERT_EQ(names.size(), 3);
    const QByteArray shared = ReadFile(dir.filePath(QStringLiteral("image.png")));
    ASSERT_FALSE(shared.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString made = dir.filePath(name + QStringLiteral(".xlsx"));
        const QString before = RunScript({QStringLiteral("read"), made});
        ASSERT_TRUE(before.startsWith(QStringLiteral("sheet First"))) << before.toStdString();
        TXLSComponent5 book;
        book.LoadFromBytes(ReadFile(made));

        // One entry per image part, with its bytes: xlsxwriter and LibreOffice
        // store the shared image once, openpyxl twice.
        const TXc12GraphicImages& images = book.Manager().GraphicManager().Images();
        const int parts = int(MediaLine(before).count(QLatin1Char(',')) + 1);
        ASSERT_EQ(images.Count(), parts);
        ASSERT_NE(images.Find(shared), nullptr);
        EXPECT_TRUE(images.Find(shared)->Name.startsWith(QStringLiteral("xl/media/")));
        EXPECT_EQ(images.Find(shared)->ContentType, QStringLiteral("image/png"));

        const QString again = dir.filePath(name + QStringLiteral("_again.xlsx"));
        WriteFile(again, book.SaveToBytes());
        EXPECT_EQ(Reading(again), before.toStdString());

        // A new sheet showing the shared image names the part the workbook has.
        TXLSWorksheet& ws = book.Add();
        ws.SetAsString(0, 0, QStringLiteral("appended"));
        TXLSPicture picture;
        picture.Data = shared;
        picture.Col = 3;
        picture.Row = 4;
        ASSERT_TRUE(book.InsertPicture(picture, book.GetCount() - 1));
        const QString appended = dir.filePath(name + QStringLiteral("_appended.xlsx"));
        WriteFile(appended, book.SaveToBytes());
        const QString after = RunScript({QStringLiteral("read"), appended});
        EXPECT_TRUE(after.startsWith(SheetLines(before))) << after.toStdString();
        EXPECT_TRUE(after.contains(QStringLiteral("sheet Sheet"))) << after.toStdString();
        EXPECT_EQ(MediaLine(after), MediaLine(before));
    }
}

// A new workbook: one image on two sheets and twice on one is stored once;
// another image gets a part of its own.
TEST(XlsxImages, OneImageOnTwoSheetsOfANewWorkbookIsStoredOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RunScript({QStringLiteral("pngs"), dir.path()});
    const QByteArray shared = ReadFile(dir.filePath(QStringLiteral("image.png")));
    const QByteArray other = ReadFile(dir.filePath(QStringLiteral("other.png")));
    TXLSComponent5 book;
    book.Add();
    TXLSPicture p;
    p.Data = shared;
    ASSERT_TRUE(book.InsertPicture(p, 0));
    p.Row = 10;
    ASSERT_TRUE(book.InsertPicture(p, 0));
    ASSERT_TRUE(book.InsertPicture(p, 1));
    p.Data = other;
    ASSERT_TRUE(book.InsertPicture(p, 1));
    const QString path = dir.filePath(QStringLiteral("new.xlsx"));
    WriteFile(path, book.SaveToBytes());
    const QString got = RunScript({QStringLiteral("read"), path});
    const QStringList lines = got.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << got.toStdString();
    const QString s = Digest(shared), o = Digest(other);
    EXPECT_EQ(lines[0].count(s), 2) << got.toStdString();
    EXPECT_TRUE(lines[1].contains(s) && lines[1].contains(o)) << got.toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("media ['%1', '%2']").arg(std::min(s, o), std::max(s, o)));
    // Saved again, the same.
    WriteFile(path, book.SaveToBytes());
    EXPECT_EQ(Reading(path), got.toStdString());
}

}  // namespace xlsx_images_test
