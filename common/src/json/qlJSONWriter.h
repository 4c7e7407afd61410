#pragma once
#include <QString>
#include <vector>

#include "common/src/json/qlUtils.h"

// Writes compact JSON text (no blanks, no line breaks) value by value; a state
// machine checks that names and values come in a valid order.
class TqlJSONWriter {
public:
    enum class TState { Initial, ObjectStart, ObjectNext, MemberValue, ArrayStart, ArrayNext, Done };

    // Over the given stream, or over one taken from the block-stream pool
    // (and given back on destruction) when none is given.
    explicit TqlJSONWriter(bool lowerCaseNames = false, TWriteOnlyBlockStream* stream = nullptr);
    TqlJSONWriter(const TqlJSONWriter&) = delete;
    TqlJSONWriter& operator=(const TqlJSONWriter&) = delete;
    virtual ~TqlJSONWriter();

    virtual void BeginValue();
    virtual void BeginObject();
    virtual void EndObject();
    virtual void BeginArray();
    virtual void EndArray();
    virtual void WriteName(const QString& name);
    void WriteString(const QString& text);
    void WriteNumber(const QString& text);
    void WriteBoolean(bool value);
    void WriteNull();
    void EndValue();

    QString ToString() const { return FStream->ToString(); }
    TWriteOnlyBlockStream& Stream() const { return *FStream; }
    TState State() const { return FState; }

    // The text as a JSON string: quotes, escapes for '"', '\', '/', the control
    // characters and every character from U+0100 (as \uXXXX).
    static void AppendJsonString(QString& out, const QString& text);

private:
    void Push(TState next, QChar open);
    void Put(QStringView text) { FStream->WriteText(text); }
    void Put(QChar c) { FStream->Write(&c, sizeof c); }
    // The text as a JSON string (AppendJsonString) into the stream.
    void WriteJsonString(const QString& text);
    TWriteOnlyBlockStream* FStream;
    bool FOwnsStream;
    QString FScratch;
    TState FState = TState::Initial;
    std::vector<TState> FStack;
    bool FLowerCaseNames = false;
};
