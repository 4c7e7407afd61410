/*
 * Shows a text file in a read-only editor inside a dialog and colours it by the file's extension.
 * ShowFile either hands the name to an installed hook or builds a dialog on the stack, loads the
 * file and runs it modally. Loading attaches the highlighter first, then fills the editor with the
 * whole text or, above a size limit, with the head of the file. The highlighter is a list of
 * pattern and format pairs, applied to each line in the order they were added, so later rules
 * repaint earlier ones.
 */
#include "framework/ui/UFileViewerForm.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"

namespace {

// Colours the matches of a few patterns, one format each.
class TRuleHighlighter : public QSyntaxHighlighter {
public:
    // Turns the kind into rules; a kind without a branch here adds none, and the text stays
    // uncoloured. The order within a branch matters: in json the string rule comes last, so the
    // word true inside quotes ends up plain green, not bold blue.
    TRuleHighlighter(QTextDocument* document, const QString& kind) : QSyntaxHighlighter(document) {
        auto rule = [this](const char* pattern, QColor colour, bool bold = false,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
            QTextCharFormat format;
            format.setForeground(colour);
            if (bold)
                format.setFontWeight(QFont::Bold);
            FRules.append({QRegularExpression(QString::fromLatin1(pattern), options), format});
        };
        if (kind == QStringLiteral("xml")) {
            rule(R"(</?[\w:.-]+|/?>)", Qt::darkBlue, true);
            rule(R"([\w:.-]+(?=\s*=))", Qt::darkRed);
            rule(R"("[^"]*"|'[^']*')", Qt::darkGreen);
            // Added last so that tags, attributes and quoted text inside a comment all turn gray.
            rule(R"(<!--.*?-->)", Qt::gray);
        } else if (kind == QStringLiteral("json")) {
            rule(R"(\b(true|false|null)\b)", Qt::darkBlue, true);
            rule(R"(-?\b\d+(\.\d+)?([eE][+-]?\d+)?\b)", Qt::darkMagenta);
            rule(R"("(\\.|[^"\\])*")", Qt::darkGreen);
        } else if (kind == QStringLiteral("sql")) {
            // The two literals join into one alternation, hence the bar that ends the first. A new
            // word has to keep the bars between its neighbours.
            rule(R"(\b(select|insert|into|values|update|delete|from|where|create|table|drop|alter|null|not|and|or|)"
                 R"(primary|key|set|begin|commit|go|integer|varchar|char|date|datetime|float|decimal)\b)",
                 Qt::darkBlue, true, QRegularExpression::CaseInsensitiveOption);
            // A doubled quote stays inside the literal, so 'it''s' is coloured as one string.
            rule(R"('([^']|'')*')", Qt::darkGreen);
            rule(R"(--[^\n]*)", Qt::gray);
        } else if (kind == QStringLiteral("ini")) {
            rule(R"(^\s*\[[^\]]*\])", Qt::darkBlue, true);
            // Takes the text from the line start up to the first equals sign: name=a=b colours
            // just name. Leaving out the semicolon and the bracket keeps this rule off comment and
            // section lines.
            rule(R"(^[^=;\[]+(?==))", Qt::darkRed);
            rule(R"(^\s*;[^\n]*)", Qt::gray);
        } else if (kind == QStringLiteral("sh")) {
            rule(R"(\b(exec|if|then|else|fi|for|do|done|set|export)\b)", Qt::darkBlue, true);
            rule(R"('[^']*'|"(\\.|[^"\\])*")", Qt::darkGreen);
            rule(R"(#[^\n]*)", Qt::gray);
        }
    }

protected:
    // Qt passes one text block, here one line, at a time. No block state is kept, so a pattern
    // matches within a single line.
    void highlightBlock(const QString& text) override {
        for (const auto& [pattern, format] : FRules) {
            auto matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const auto match = matches.next();
                setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()), format);
            }
        }
    }

private:
    QList<QPair<QRegularExpression, QTextCharFormat>> FRules;
};

}  // namespace

TFileViewerForm::TFileViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileViewerForm"));
    setWindowTitle(QStringLiteral("File"));
    resize(624, 442);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FEditor = new QPlainTextEdit(this);
    FEditor->setObjectName(QStringLiteral("edtFileContent"));
    FEditor->setReadOnly(true);
    FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    FEditor->setFont(font);
    layout->addWidget(FEditor);
}

TFileViewerForm::~TFileViewerForm() = default;

// Works on the lower-cased text after the last dot, so Data.XML gives xml. Batch files borrow the
// shell rules. A kind returned here needs its branch in the TRuleHighlighter constructor.
QString TFileViewerForm::HighlighterFor(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QStringLiteral("xml") || ext == QStringLiteral("json") || ext == QStringLiteral("sql") ||
        ext == QStringLiteral("ini") || ext == QStringLiteral("sh"))
        return ext;
    if (ext == QStringLiteral("bat"))
        return QStringLiteral("sh");
    return QString();
}

void TFileViewerForm::SelectHighlighter(const QString& kind) {
    // The old highlighter goes first so that two never colour the same document. Deleting null on
    // the first call does nothing.
    delete FHighlighter;
    FHighlighter = kind.isEmpty() ? nullptr : new TRuleHighlighter(FEditor->document(), kind);
    FHighlighterName = kind;
}

void TFileViewerForm::LoadFile(const QString& fileName) {
    setWindowTitle(fileName);
    SelectHighlighter(HighlighterFor(fileName));
    const QFileInfo info(fileName);
    // A missing path and a folder both fail this test, and the exception leaves the editor's text
    // as it was.
    if (!info.isFile())
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\""));
    // A file of exactly 10485760 bytes is still loaded whole; one byte more switches to the head
    // of the file, with HeadLines as the limit.
    if (info.size() <= WholeFileLimit) {
        FEditor->setPlainText(LoadTextFile(fileName));
        return;
    }
    QStringList lines;
    ReadHeadLines(fileName, HeadLines, lines, QStringLiteral("UTF-8"));
    FEditor->setPlainText(lines.join(u'\n'));
}

namespace {
// The hook lives in a function-local static, so it exists from the first call, even one made
// during static initialisation. The reference lets SetShowHook replace it in place.
TFileViewerForm::TShowHook& ShowHook() {
    static TFileViewerForm::TShowHook hook;
    return hook;
}
}  // namespace

// Setting an empty function brings the dialog back, because ShowFile tests the hook before it
// calls it.
void TFileViewerForm::SetShowHook(TShowHook hook) { ShowHook() = std::move(hook); }

void TFileViewerForm::ShowFile(const QString& fileName, QWidget* parent) {
    if (const auto& hook = ShowHook()) {
        hook(fileName);
        return;
    }
    TFileViewerForm form(parent);
    // Loading before exec means that a file that cannot be opened throws to the caller without a
    // dialog having appeared.
    form.LoadFile(fileName);
    form.exec();
}
