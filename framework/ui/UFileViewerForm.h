#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QSyntaxHighlighter;

// A read-only view of a text file, highlighted by the file's kind.
class TFileViewerForm : public QDialog {
public:
    static constexpr qint64 WholeFileLimit = 10 * 1024 * 1024;
    static constexpr int HeadLines = 200;

    explicit TFileViewerForm(QWidget* parent = nullptr);
    ~TFileViewerForm() override;
    void LoadFile(const QString& fileName);
    // "xml", "json", "sql", "ini", "sh" or empty, by the file's extension.
    static QString HighlighterFor(const QString& fileName);
    QString HighlighterName() const { return FHighlighterName; }
    QPlainTextEdit* Editor() const { return FEditor; }

    // Shows the file modally (or hands it to the show hook, when one is set).
    static void ShowFile(const QString& fileName, QWidget* parent = nullptr);
    using TShowHook = std::function<void(const QString& fileName)>;
    static void SetShowHook(TShowHook hook);

private:
    void SelectHighlighter(const QString& kind);
    QPlainTextEdit* FEditor;
    QSyntaxHighlighter* FHighlighter = nullptr;
    QString FHighlighterName;
};
