#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "framework/ui/UUiServices.h"

// Records every call and answers from queues set by the test (Yes / empty when a queue is empty).
class TRecordingUiServices : public TUiServices {
public:
    QStringList calls;  // "Message:Warning:text", "Ask:Confirmation:text", "Open:caption", ...
    std::deque<TAnswer> answers;
    std::deque<QString> fileNames;  // answers of OpenFileName / SaveFileName / FolderName
    QStringList filters;            // the filters the file dialogs were given, in order
    QStringList opened;             // OpenWithDesktop arguments
    bool openSucceeds = true;       // false: no desktop program takes what is opened
    std::function<void()> onAsk;    // runs when a question is asked, before it is answered

    static QString KindName(TMessageKind kind) {
        switch (kind) {
        case TMessageKind::Information: return QStringLiteral("Information");
        case TMessageKind::Warning: return QStringLiteral("Warning");
        case TMessageKind::Error: return QStringLiteral("Error");
        case TMessageKind::Confirmation: return QStringLiteral("Confirmation");
        }
        return {};
    }

    void ShowMessage(QWidget*, TMessageKind kind, const QString& text) override {
        calls << QStringLiteral("Message:%1:%2").arg(KindName(kind), text);
    }
    TAnswer Ask(QWidget*, TMessageKind kind, const QString& text, bool) override {
        calls << QStringLiteral("Ask:%1:%2").arg(KindName(kind), text);
        if (onAsk)
            onAsk();
        if (answers.empty())
            return TAnswer::Yes;
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override {
        calls << QStringLiteral("Open:%1").arg(caption);
        filters << filter;
        return NextName();
    }
    QStringList OpenFileNames(QWidget*, const QString& caption, const QString&, const QString&) override {
        calls << QStringLiteral("OpenMany:%1").arg(caption);
        const QString name = NextName();
        return name.isEmpty() ? QStringList() : name.split(QLatin1Char('\n'));
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override {
        calls << QStringLiteral("Save:%1").arg(caption);
        filters << filter;
        return NextName();
    }
    QString FolderName(QWidget*, const QString& caption, const QString&) override {
        calls << QStringLiteral("Folder:%1").arg(caption);
        return NextName();
    }
    bool OpenWithDesktop(const QString& fileOrUrl) override {
        opened << fileOrUrl;
        return openSucceeds;
    }

private:
    QString NextName() {
        if (fileNames.empty())
            return {};
        QString name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};
