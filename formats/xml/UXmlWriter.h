#pragma once
#include <QString>
#include <functional>

#include "framework/engine/UFlatFileWriter.h"

// Writes each record as one element under a root element, with the fields as
// child elements ("Child Element") or as attributes (any other node type).
class TXmlWriter : public TFlatFileWriter {
    QUORLANE_CLASS(TXmlWriter)
public:
    TXmlWriter() = default;

    void SetFieldNodeType(const QString& type) { FFieldNodeType = type; }
    void SetRootName(const QString& name) { FRootName = name; }
    void SetRecordName(const QString& name) { FRecordName = name; }
    const QString& FieldNodeType() const { return FFieldNodeType; }
    const QString& RootName() const { return FRootName; }
    const QString& RecordName() const { return FRecordName; }

    void BeforeWork() override;
    void BeginRow() override;
    void SetValue(int columnIndex, const QString& value) override;
    void Write() override;
    void AfterWork() override;

    // The declared encoding for a writer encoding name: the program's code page
    // for "ANSI", "UTF-16" for the two Unicode forms, "UTF-8" otherwise.
    static QString DeclaredEncoding(const QString& encodingName);
    // The value alone in a CDATA section, nothing around it; "]]>" inside is
    // split over two sections. A character that encodable refuses is written as a
    // character reference between two sections. Empty for an empty value.
    static QString WrapCData(QStringView value, const std::function<bool(char32_t)>& encodable = {});
    // A valid XML name that binds no namespace: each character that cannot
    // stand in a name, and ":" (a prefix would need a declaration), becomes
    // "_"; "_" is put in front when the first cannot start one, and of the
    // reserved "xmlns". Other valid names are unchanged; an empty name becomes "_".
    static QString ToXmlName(const QString& name);
    // The column names as element or attribute names, each unique (exactly, as
    // XML compares names): a valid name stays as it is unless an earlier column
    // has it; a mended (ToXmlName) or numbered name never takes a name another
    // column holds. A taken name gets the first free suffix "_2", "_3", ...
    // ("a b" and "a_b" give "a_b_2" and "a_b"; "phone", "phone", "phone_2"
    // give "phone", "phone_3", "phone_2").
    static QStringList ToUniqueXmlNames(const QStringList& names);

private:
    bool ChildElements() const;
    // FColumnTags from the column names; the run's log names each column renamed.
    void NameColumns();
    // The value as the column's element: "<tag>" escaped text, or a CDATA
    // section for binary and memo columns, "</tag>" on one line.
    void WriteChildElement(int columnIndex, const QString& value);
    // The value as an attribute of the record's element: tag="escaped value".
    void WriteAttribute(const QString& tag, const QString& value);
    // Raises when the output encoding cannot hold a character of the name.
    void CheckEncodableName(const QString& name) const;

    QString FFieldNodeType;
    QString FRootName;
    QString FRecordName;
    QString FRootTag;    // FRootName as written
    QString FRecordTag;  // FRecordName as written
    QStringList FColumnTags;
    QString FLine;
};
