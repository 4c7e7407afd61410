// The output viewer: which highlighting a file gets, how much of a large file
// it shows, and how the file destination opens its output (the viewer for
// text formats, the desktop's program for workbooks and web pages).
#include <QFile>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "framework/model/UDestFileOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/ui/UFileDestController.h"
#include "framework/ui/UFileViewerForm.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// Gathers in Shown each path passed to the viewer's show hook, while Ui->opened holds what went to
// the desktop; comparing the two tells which way an output took.
class FileViewer : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        // The hook is static and its lambda holds this fixture's address, so it may stay set only
        // while the fixture lives.
        TFileViewerForm::SetShowHook([this](const QString& file) { Shown << file; });
    }
    void TearDown() override {
        // Without this reset the static hook would keep a pointer to a destroyed fixture and a
        // later test could call it.
        TFileViewerForm::SetShowHook({});
        uitest::UiTest::TearDown();
    }

    // A file destination of the type whose output is the given file.
    void ViewOutputOf(const QString& destType, const QString& file) {
        // The options are declared before the controller, which gets a plain pointer to them, so
        // they are destroyed after it. The cast below is unchecked: destType must name a type
        // whose options derive from TFileDestOptions.
        auto options = Factory.Factory.NewDestOptions(destType);
        auto* dest = static_cast<TFileDestOptions*>(options.get());
        dest->DestFileOptions()->DestFile = file;
        TFileDestController controller(destType);
        controller.AfterConstruction();
        controller.SetOptions(dest);
        controller.ViewOutput();
    }

    uitest::TProductFactory Factory;
    testsupport::TempDir Dir;
    QStringList Shown;
};

// Case is ignored and only the last extension of the file name counts: "a.xml.bak" and
// "dir.xml/out.tsv" both get the empty string, which means no highlighting. Batch files share the
// shell kind "sh".
TEST(FileViewerHighlighter, ChosenByExtension) {
    const struct {
        const char* file;
        const char* kind;
    } cases[] = {
        {"out.xml", "xml"}, {"OUT.XML", "xml"},  {"out.json", "json"}, {"out.sql", "sql"},
        {"out.ini", "ini"}, {"run.bat", "sh"},   {"run.sh", "sh"},     {"out.csv", ""},
        {"out.txt", ""},    {"noextension", ""}, {"a.xml.bak", ""},    {"dir.xml/out.tsv", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileViewerForm::HighlighterFor(QString::fromLatin1(c.file)), QString::fromLatin1(c.kind)) << c.file;
}

TEST_F(FileViewer, LoadsSmallFilesWholeWithTheirHighlighter) {
    const QString file = Dir.File(QStringLiteral("out.xml"));
    // The two escaped bytes are é in UTF-8. The blanks after </a> and the final newline must come
    // back unchanged, since a small file is shown whole and untrimmed, unlike the large one below.
    testsupport::WriteBytes(file, "<r>\n  <a x=\"1\">caf\xC3\xA9</a>  \n</r>\n");
    TFileViewerForm form;
    form.LoadFile(file);
    EXPECT_EQ(form.windowTitle(), file);
    EXPECT_EQ(form.HighlighterName(), QStringLiteral("xml"));
    EXPECT_EQ(form.Editor()->toPlainText(), QStringLiteral("<r>\n  <a x=\"1\">café</a>  \n</r>\n"));
    EXPECT_TRUE(form.Editor()->isReadOnly());

    // Loading another file changes the highlighting with it.
    const QString text = Dir.File(QStringLiteral("out.csv"));
    testsupport::WriteBytes(text, "a,b\n");
    form.LoadFile(text);
    EXPECT_EQ(form.HighlighterName(), QString());
    EXPECT_EQ(form.Editor()->toPlainText(), QStringLiteral("a,b\n"));
}

TEST_F(FileViewer, LargeFileShowsItsFirstLinesTrimmed) {
    // Just over the whole-file limit: lines with trailing blanks.
    const QString file = Dir.File(QStringLiteral("big.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray pad(90, 'x');
    qint64 written = 0;
    for (int i = 0; written <= TFileViewerForm::WholeFileLimit; ++i) {
        const QByteArray line = QByteArray::number(i) + ",\xC3\xA9" + pad + "   \r\n";
        written += out.write(line);
    }
    // Closing flushes QFile's buffer; before that the size on disk could fall short of what was
    // written.
    out.close();
    ASSERT_GT(QFileInfo(file).size(), TFileViewerForm::WholeFileLimit);

    TFileViewerForm form;
    form.LoadFile(file);
    const QStringList lines = form.Editor()->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), TFileViewerForm::HeadLines);
    // Both the three blanks and the carriage return are gone from the end of the line.
    EXPECT_EQ(lines.first(), QStringLiteral("0,é") + QString::fromLatin1(pad));
    EXPECT_EQ(lines.last(), QStringLiteral("199,é") + QString::fromLatin1(pad));
}

TEST_F(FileViewer, MissingFileRaisesNamingIt) {
    TFileViewerForm form;
    // The path is only composed, never written, so opening it has to fail.
    const QString file = Dir.File(QStringLiteral("none.json"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { form.LoadFile(file); }),
              QStringLiteral("Cannot open file \"") + file + u'"');
}

TEST_F(FileViewer, ViewOutputByDestinationType) {
    const struct {
        const char* type;
        const char* file;
        bool viewer;
    } cases[] = {
        {"Csv", "out.csv", true}, {"Xml", "out.xml", true},     {"Json", "out.json", true},
        {"Sql", "out.sql", true}, {"Excel", "out.xlsx", false}, {"Html", "out.html", false},
    };
    for (const auto& c : cases) {
        // Both records grow with each opening, so they are emptied per case; otherwise the exact
        // list comparisons would see earlier files.
        Shown.clear();
        Ui->opened.clear();
        const QString file = Dir.File(QString::fromLatin1(c.file));
        // One byte is no real workbook or JSON text; the expected route depends on the destination
        // type, not on the content.
        testsupport::WriteBytes(file, "x");
        ViewOutputOf(QString::fromLatin1(c.type), file);
        EXPECT_EQ(Shown, c.viewer ? QStringList{file} : QStringList()) << c.type;
        EXPECT_EQ(Ui->opened, c.viewer ? QStringList() : QStringList{file}) << c.type;
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

TEST_F(FileViewer, NoProgramForTheOutputIsSaid) {
    const QString file = Dir.File(QStringLiteral("out.xlsx"));
    testsupport::WriteBytes(file, "x");
    Ui->openSucceeds = false;
    ViewOutputOf(QStringLiteral("Excel"), file);
    // An assertion that ends the test, because first() on an empty list is not allowed.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("There is no application associated with \"") + file +
                                              QStringLiteral("\". Install a program")))
        << Messages().first().toStdString();
}

// With opening refused, the message depends on the target: an existing file or a web address lacks
// an application, a missing file is said not to exist, and an empty target gives nothing to open.
// Success says nothing.
TEST_F(FileViewer, OpeningWithTheDesktopSaysWhyItFailed) {
    const QString present = Dir.File(QStringLiteral("help.html"));
    testsupport::WriteBytes(present, "<p>help</p>");
    const struct {
        QString target;
        bool succeeds;
        QString message;  // empty: none
    } cases[] = {
        {present, true, QString()},
        {present, false, QStringLiteral("There is no application associated with \"") + present + u'"'},
        {Dir.File(QStringLiteral("gone.html")), false,
         QStringLiteral("The file \"") + Dir.File(QStringLiteral("gone.html")) + QStringLiteral("\" does not exist.")},
        {QStringLiteral("https://example.org/help"), false,
         QStringLiteral("There is no application associated with \"https://example.org/help\"")},
        {QString(), false, QStringLiteral("There is no file to open.")},
    };
    for (const auto& c : cases) {
        Ui->calls.clear();
        // The same flag sets the desktop's answer and the result expected from the call.
        Ui->openSucceeds = c.succeeds;
        EXPECT_EQ(OpenWithDesktopOrTell(nullptr, c.target), c.succeeds) << c.target.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Messages().isEmpty()) << c.target.toStdString();
        } else {
            ASSERT_EQ(Messages().size(), 1) << c.target.toStdString();
            EXPECT_TRUE(Messages().first().startsWith(c.message)) << Messages().first().toStdString();
        }
    }
}

}  // namespace
