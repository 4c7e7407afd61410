#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

// The names of the open tags: Push appends, Pop removes the last and gives it.
class TXpgStrStack : public TObject {
    QUORLANE_CLASS(TXpgStrStack)
public:
    void Push(const QString& name) { FItems.append(name); }
    QString Pop() { return FItems.takeLast(); }
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    void Clear() { FItems.clear(); }

private:
    QStringList FItems;
};

// XML writer with the library's layout: a standalone UTF-8 declaration, one
// tag per line, lines ended by CR, attributes pending until their tag goes out.
// Texts of any length; control characters as _xHHHH_; lone surrogates as U+FFFD.
class TXpgWriteXML : public TObject {
    QUORLANE_CLASS(TXpgWriteXML)
public:
    void BeginWrite(QIODevice& stream);
    void AddAttribute(const QString& name, const QString& value);
    void AddRawAttributes(const QString& text);
    void BeginTag(const QString& name);
    void EndTag();
    void SimpleTag(const QString& name);
    void WriteTextTag(const QString& name, const QString& text);
    void WriteEmptyTag(const QString& name);
    int OpenTags() const { return FStack.Count(); }
    // Bytes already in the writer's layout (whole elements), after any tag.
    void WriteRaw(const char* bytes, qsizetype n);
    void WriteRaw(const QByteArray& bytes) { WriteRaw(bytes.constData(), bytes.size()); }

    QString Text;  // pending element text

    static QByteArray EscapeText(const QString& text);
    static QByteArray EscapeAttribute(const QString& text);
    // Appends the text escaped as element text.
    static void AppendText(QByteArray& to, const QString& text);

private:
    static constexpr qsizetype FlushSize = 64 * 1024;
    static void AppendName(QByteArray& to, const QString& name);
    void Out(const QByteArray& bytes);
    void Emit();
    void OpenTag(const QString& name);
    QIODevice* FStream = nullptr;
    QByteArray FBuffer;
    QByteArray FPending;
    TXpgStrStack FStack;
};
