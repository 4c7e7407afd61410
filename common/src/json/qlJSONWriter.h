#pragma once
#include <QString>
#include <vector>

// Writes compact JSON text (no blanks, no line breaks) value by value; a state
// machine checks that names and values come in a valid order.
class TqlJSONWriter {
public:
    enum class TState { Initial, ObjectStart, ObjectNext, MemberValue, ArrayStart, ArrayNext, Done };

    explicit TqlJSONWriter(bool lowerCaseNames = false) : FLowerCaseNames(lowerCaseNames) {}
    virtual ~TqlJSONWriter() = default;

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

    const QString& ToString() const { return FText; }
    TState State() const { return FState; }

    // The text as a JSON string: quotes, escapes for '"', '\', '/', the control
    // characters and every character from U+0100 (as \uXXXX).
    static void AppendJsonString(QString& out, const QString& text);

private:
    void Push(TState next, QChar open);
    QString FText;
    TState FState = TState::Initial;
    std::vector<TState> FStack;
    bool FLowerCaseNames = false;
};
