#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/src/base/UException.h"

// The JSON value library: a tree of values parsed from JSON text, and compact
// JSON text written from a tree. Numbers are kept as their literal text.
//
// A container owns its children; destroying a value that still has an owner
// first takes it out of that owner. Roots belong to whoever parsed or built
// them (std::unique_ptr).

enum class TqlJSONKind { Undefined, Null, Object, Array, String, Number, Boolean };

// "Undefined", "Null", "Object", "Array", "String", "Number", "Boolean".
QString JSONKindName(TqlJSONKind kind);

enum class TqlJSONDuplicates { KeepAll = 0, KeepLast = 1 };

// What a parse reads, as the message of a text that ends inside a value
// names it: "The text ends inside the array that begins at ..." or "The file ends ...".
enum class TqlJSONSource { Text, File };

// What a parse does with the text after the first value: leaves it unread,
// or requires blanks and comments alone there.
enum class TqlJSONRest { Ignored, Checked };

class EqlJSONException : public Exception {
public:
    using Exception::Exception;
};

// A syntax error; Line and Column (from 1) name its place and What the
// message without it.
class EqlJSONParseError : public EqlJSONException {
public:
    using EqlJSONException::EqlJSONException;
    EqlJSONParseError(const QString& what, const QString& location, int line, qsizetype column)
        : EqlJSONException(what + QStringLiteral(", at ") + location), What(what), Line(line), Column(column) {}

    QString What;
    int Line = 0;
    qsizetype Column = 0;
};

class EqlJSONWriterError : public EqlJSONException {
public:
    using EqlJSONException::EqlJSONException;
};

class TqlJSONWriter;
class TqlJSONObject;
class TqlJSONFlatObject;
class TqlJSONArray;

class TqlJSONValue {
public:
    // Deepest nesting of objects and arrays that a parse accepts.
    static constexpr int kMaxDepth = 512;

    TqlJSONValue(const TqlJSONValue&) = delete;
    TqlJSONValue& operator=(const TqlJSONValue&) = delete;
    virtual ~TqlJSONValue();

    // The root value of the text, or none when the text holds no value (empty,
    // or only blanks and comments). Only the first value is parsed. A syntax
    // error raises EqlJSONParseError "<message>, at <location>"; a text that
    // ends inside a value "The text ends inside the <string, array, object or
    // value> that begins at <location>", after "<message>, at <location>; "
    // where the error the end makes holds ("Unterminated UnicodeString",
    // "Missing element value", "Invalid immediate value").
    static std::unique_ptr<TqlJSONValue> ParseString(const QString& text,
                                                     TqlJSONDuplicates duplicates = TqlJSONDuplicates::KeepLast,
                                                     TqlJSONRest rest = TqlJSONRest::Ignored,
                                                     TqlJSONSource source = TqlJSONSource::Text);
    // ParseString with the rest checked: anything but blanks and comments
    // after the value raises "Unexpected text after the value "%s"" with its place.
    static std::unique_ptr<TqlJSONValue> ParseWholeText(const QString& text,
                                                        TqlJSONDuplicates duplicates = TqlJSONDuplicates::KeepLast,
                                                        TqlJSONSource source = TqlJSONSource::Text) {
        return ParseString(text, duplicates, TqlJSONRest::Checked, source);
    }
    // ParseWholeText(BytesToText(bytes)), without the text: well-formed UTF-8
    // is parsed from the bytes, each value decoded when it is complete.
    static std::unique_ptr<TqlJSONValue> ParseWholeBytes(const QByteArray& bytes,
                                                         TqlJSONDuplicates duplicates = TqlJSONDuplicates::KeepLast,
                                                         TqlJSONSource source = TqlJSONSource::Text);
    // ParseWholeBytes of bytes that CheckWholeBytes accepted, taken over:
    // the bytes already parsed are given back while a long string is decoded,
    // so that the file and the string are not held whole together.
    static std::unique_ptr<TqlJSONValue> ParseCheckedBytes(QByteArray&& bytes,
                                                           TqlJSONDuplicates duplicates = TqlJSONDuplicates::KeepLast,
                                                           TqlJSONSource source = TqlJSONSource::Text);
    // ParseWholeBytes of bytes known to be well-formed UTF-8 without a
    // byte-order mark: no check, no copy.
    static std::unique_ptr<TqlJSONValue> ParseWholeUtf8(QByteArrayView bytes,
                                                        TqlJSONDuplicates duplicates = TqlJSONDuplicates::KeepLast);
    // Checks bytes as ParseWholeBytes parses them, with the same errors, but
    // builds nothing: false (nothing checked) when they are not parsed from
    // UTF-8. rootCount receives the elements of the root array (-1 when the
    // root is no array) and rootFirst the offset in bytes where the first starts.
    // utf8Known: the caller found no byte that is not UTF-8, and none needs looking for.
    static bool CheckWholeBytes(const QByteArray& bytes, qsizetype& rootCount, qsizetype& rootFirst,
                                bool utf8Known = false, TqlJSONSource source = TqlJSONSource::Text);
    // The document of a file, with KeepLast and the rest checked; a missing
    // file gives none. Its bytes are parsed as they are when they are UTF-8,
    // else as BytesToText decodes them. inspect, when given, sees the bytes
    // first and answers whether they are known to be well-formed UTF-8 (so
    // that they are not scanned again).
    static std::unique_ptr<TqlJSONValue> ParseFile(const QString& fileName,
                                                   const std::function<bool(const QByteArray&)>& inspect = {});

    TqlJSONValue* Owner() const { return FOwner; }

    virtual void RemoveChild(TqlJSONValue* child);
    virtual TqlJSONKind Kind() const = 0;
    virtual QString NameAt(int index) const;
    virtual TqlJSONValue* ElementAt(int index) const;
    // Takes ownership of value (may be null: removal).
    virtual void SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) = 0;
    virtual TqlJSONValue* ItemByName(const QString& name) const;
    virtual TqlJSONValue* ItemByHashedName(uint32_t hash, const QString& name) const;
    virtual void SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) = 0;
    virtual void SetItemByHashedName(uint32_t hash, const QString& name, std::unique_ptr<TqlJSONValue> value);
    virtual int ElementCount() const;
    virtual bool IsImmediate() const;
    virtual std::unique_ptr<TqlJSONValue> DeepCopy() const = 0;
    virtual void MergeFrom(const TqlJSONValue* other) = 0;
    virtual bool IsFalsy() const;
    virtual void WriteJson(TqlJSONWriter& writer) const = 0;

    // Safe on no value (none, empty text or 0 then).
    static TqlJSONValue* GetElement(const TqlJSONValue* v, int index);
    static TqlJSONValue* GetItem(const TqlJSONValue* v, const QString& name);
    static QString GetName(const TqlJSONValue* v, int index);
    static int SafeElementCount(const TqlJSONValue* v);
    static std::unique_ptr<TqlJSONValue> SafeDeepCopy(const TqlJSONValue* v);
    // An integer or boolean variant indexes elements; any other is a name.
    static TqlJSONValue* GetValue(const TqlJSONValue* v, const QVariant& index);
    // "undefined", "null", the text of a string or number, "true"/"false";
    // "undefined" for no value, an object or an array.
    static QString ValueText(const TqlJSONValue* v);
    // Compact JSON; empty for no value.
    static QString ToString(const TqlJSONValue* v);
    QString ToString() const { return ToString(this); }

    bool IsObject() const { return Kind() == TqlJSONKind::Object; }
    bool IsArray() const { return Kind() == TqlJSONKind::Array; }

protected:
    TqlJSONValue() = default;
    // Takes a child out of its owner without destroying it.
    static void Detach(TqlJSONValue* child);
    static void SetOwner(TqlJSONValue* child, TqlJSONValue* owner) { child->FOwner = owner; }

private:
    TqlJSONValue* FOwner = nullptr;
};

class TqlJSONObject : public TqlJSONValue {
public:
    struct TMember {
        QString Name;
        uint32_t Hash = 0;
        TqlJSONValue* Value = nullptr;  // owned
    };

    TqlJSONObject() = default;
    ~TqlJSONObject() override;

    void RemoveChild(TqlJSONValue* child) override;
    TqlJSONKind Kind() const override { return TqlJSONKind::Object; }
    QString NameAt(int index) const override;
    TqlJSONValue* ElementAt(int index) const override;
    void SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) override;
    TqlJSONValue* ItemByName(const QString& name) const override;
    TqlJSONValue* ItemByHashedName(uint32_t hash, const QString& name) const override;
    void SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) override;
    void SetItemByHashedName(uint32_t hash, const QString& name, std::unique_ptr<TqlJSONValue> value) override;
    int ElementCount() const override { return int(FMembers.size()); }
    std::unique_ptr<TqlJSONValue> DeepCopy() const override;
    void MergeFrom(const TqlJSONValue* other) override;
    void WriteJson(TqlJSONWriter& writer) const override;

    void ReserveMembers(size_t count) { FMembers.reserve(count); }
    // Appends a member; the value must have no owner.
    void AddMember(QString name, uint32_t hash, std::unique_ptr<TqlJSONValue> value);
    // Keeps only the last member of each name, in their order.
    void RemoveRepeatedNames();
    const std::vector<TMember>& Members() const { return FMembers; }

private:
    void RemoveAt(int index, bool destroy);
    std::vector<TMember> FMembers;
};

class TqlJSONArray : public TqlJSONValue {
public:
    TqlJSONArray() = default;
    ~TqlJSONArray() override;

    void RemoveChild(TqlJSONValue* child) override;
    TqlJSONKind Kind() const override { return TqlJSONKind::Array; }
    QString NameAt(int index) const override;
    TqlJSONValue* ElementAt(int index) const override;
    void SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) override;
    TqlJSONValue* ItemByName(const QString& name) const override;
    void SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) override;
    int ElementCount() const override { return int(FElements.size()); }
    std::unique_ptr<TqlJSONValue> DeepCopy() const override;
    void MergeFrom(const TqlJSONValue* other) override;
    void WriteJson(TqlJSONWriter& writer) const override;

    // Appends an element; the value must have no owner.
    void Add(std::unique_ptr<TqlJSONValue> value);

private:
    std::vector<TqlJSONValue*> FElements;  // owned
};

// An object of strings, numbers, true, false and null read from UTF-8 without
// building values: each member as it stands in the bytes, for callers that
// turn the members straight into text.
class TqlJSONFlatObject {
public:
    struct TMember {
        // Between the quotes of a name or string, escapes not decoded; the
        // characters of a number; "true", "false" or "null".
        QByteArrayView Name;
        QByteArrayView Value;
        TqlJSONKind Kind = TqlJSONKind::Undefined;
        bool NameEscaped = false;
        bool ValueEscaped = false;
    };

    // Reads bytes known to be well-formed UTF-8 without a byte-order mark,
    // which ParseWholeUtf8 would read as such an object; the members view the
    // bytes. False for anything else (a nested value, a comment, an unquoted
    // word, a syntax error), which is left to ParseWholeUtf8.
    bool Scan(QByteArrayView bytes);
    // As Scan, of the object at the start of bytes (blanks before it allowed):
    // the offset just past it, or -1.
    qsizetype ScanPrefix(QByteArrayView bytes);
    const std::vector<TMember>& Members() const { return FMembers; }
    // Line feeds among the blanks of the object scanned last (not those in
    // its strings), and the offset of the last of them.
    qint64 LineFeeds() const { return FLineFeeds; }
    qsizetype LastLineFeed() const { return FLastLineFeed; }

    // A name or string as the parsed value holds it.
    static QString Text(QByteArrayView raw, bool escaped);
    // TqlJSONValue::ValueText of the member's value.
    static QString ValueText(const TMember& member);

private:
    std::vector<TMember> FMembers;
    qint64 FLineFeeds = 0;
    qsizetype FLastLineFeed = -1;
};

class TqlJSONImmediate : public TqlJSONValue {
public:
    TqlJSONImmediate() = default;
    TqlJSONImmediate(TqlJSONKind kind, QString text) : FKind(kind), FText(std::move(text)) {}
    static std::unique_ptr<TqlJSONImmediate> MakeBoolean(bool value);

    TqlJSONKind Kind() const override { return FKind; }
    void SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) override;
    void SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) override;
    bool IsImmediate() const override { return true; }
    std::unique_ptr<TqlJSONValue> DeepCopy() const override;
    void MergeFrom(const TqlJSONValue* other) override;
    bool IsFalsy() const override;
    void WriteJson(TqlJSONWriter& writer) const override;

    const QString& Text() const { return FText; }
    bool BoolValue() const { return FBool; }

private:
    TqlJSONKind FKind = TqlJSONKind::Undefined;
    QString FText;
    bool FBool = false;
};
