/*
 * Ties together the settings of one destination file: the file options, the export options of the
 * format and the field settings. AfterConstruction creates the first two, and the other methods
 * rely on that. Saving and loading pass through both option objects and then the key table, which
 * packs all fields into one text and parses it back. For a run, PrepareDataWriter makes a writer
 * inside the export options and hands it the file name, the encoding and the fields. The lookup of
 * file types at the end stands apart from the class.
 */
#include "framework/model/UFileDestOptions.h"

#include <QStringTokenizer>

#include "framework/core/UFileUtil.h"
#include "framework/core/UStringUtil.h"
#include "framework/dates/UDateFormatMatcher.h"
#include "framework/engine/UFileWriter.h"
#include "framework/engine/UWriterEncoding.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyFields = QStringLiteral("Fields");
const QString KeyTextFields = QStringLiteral("TextFields");

// The whole field list in one value: "name**dateformat*nullif" items joined by "|".

// Names the item (cut short when long), its place, the key and the session file.
QString FieldsErrorText(QStringView item, qsizetype index, const QString& sessionFile) {
    constexpr qsizetype kShown = 80;
    const QString shown = item.size() > kShown ? item.left(kShown).toString() + QStringLiteral("...") : item.toString();
    return QStringLiteral("TFileDestOptions.LoadFromFile, Parse Fields Error. Item ") + QString::number(index + 1) +
           QStringLiteral(" of ") + KeyFields + QStringLiteral(", \"") + LogSafeText(shown) +
           QStringLiteral("\", is not name**dateformat*nullif, in session file \"") + sessionFile +
           QStringLiteral("\".");
}

// Reads the items in place, without a list of them in between; a date format
// or null text that repeats the one before shares its text.
void LoadFields(TFileDestOptions& o, const QString& value, const QString& sessionFile) {
    // Splitting an empty text would still give one empty item, which has no stars and would raise;
    // a return here means no fields.
    if (value.isEmpty())
        return;
    o.FieldNames.reserve(value.count(u'|') + 1);
    QString lastFormat, lastNullIf;
    // Returning last, not a new string, lets equal neighbours share one buffer through QString's
    // implicit sharing.
    const auto shared = [](QStringView text, QString& last) {
        if (text != last)
            last = text.toString();
        return last;
    };
    qsizetype index = 0;
    for (const QStringView item : QStringTokenizer(value, u'|')) {
        // For "birth**yyyy-mm-dd*NULL" a is 5, b is 6 and c is 17, so the name is the first 5
        // characters, the format the 10 from position 7 and the null text starts at 18. Three
        // stars are required even when format and null text are empty, as in "id***". A fourth
        // star, if there is one, ends the null text.
        const qsizetype a = item.indexOf(u'*');
        const qsizetype b = a < 0 ? -1 : item.indexOf(u'*', a + 1);
        const qsizetype c = b < 0 ? -1 : item.indexOf(u'*', b + 1);
        if (c < 0)
            throw Exception(FieldsErrorText(item, index, sessionFile));
        const qsizetype d = item.indexOf(u'*', c + 1);
        o.AddDestItemInfo({item.left(a).toString(), shared(item.mid(b + 1, c - b - 1), lastFormat),
                           shared(item.mid(c + 1, d < 0 ? -1 : d - c - 1), lastNullIf), false});
        ++index;
    }
}

}  // namespace

const TOptionKeys<TFileDestOptions>& TFileDestOptions::KeyTable() {
    using T = TFileDestOptions;
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeyFields, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, KeyFields, o.FieldsText()); },
            [](T& o, const TSessionReader& r, const QString& s) {
                // The file holds the whole field list: a second load replaces, not adds.
                o.ClearFields();
                LoadFields(o, r.ReadString(s, KeyFields), r.FileName());
            },
            [](const T& a, const T& b) {
                // The names compare in order, and so do the entries of both maps, because their
                // equality is that of the entry lists.
                return a.FieldNames == b.FieldNames && a.FieldDateFormats == b.FieldDateFormats &&
                       a.FieldNullIfs == b.FieldNullIfs;
            }),
        // After Fields, whose load clears it.
        CustomKey<T>(
            KeyTextFields, TKeyForm::List,
            [](const T& o, TSessionWriter& w, const QString& s) { w.WriteList(s, KeyTextFields, o.TextFields); },
            [](T& o, const TSessionReader& r, const QString& s) { o.TextFields = r.ReadList(s, KeyTextFields); },
            [](const T& a, const T& b) { return a.TextFields == b.TextFields; }),
    };
    return keys;
}

// FDateFormatMatcher is inherited, so without the reset it would be destroyed after FExportOptions
// and the table structure that object owns.
TFileDestOptions::~TFileDestOptions() {
    FreeDataWriter();
    // The matcher refers to the export options' table structure.
    FDateFormatMatcher.reset();
}

// The order matters: the matcher is made by the export options and looks into their table
// structure.
void TFileDestOptions::AfterConstruction() {
    TDestOptions::AfterConstruction();
    FDestFileOptions = std::make_unique<TDestFileOptions>();
    FExportOptions = ConvertFactory().NewFileExportOptions(FDestType);
    FDateFormatMatcher = FExportOptions->NewDateFormatMatcher();
}

// Both characters separate parts of the Fields text. A name "a|b" would be written as "a|b***" and
// read back as an item "a" without stars, which makes the load raise.
QString TFileDestOptions::CheckFieldName(const QString& name) {
    if (name.contains(QLatin1Char('|')) || name.contains(QLatin1Char('*')))
        return QStringLiteral("Destination field name \"") + name +
               QStringLiteral("\" can not contain \"|\" or \"*\".");
    return QString();
}

QString TFileDestOptions::ValidateFields() const {
    for (const QString& name : FieldNames) {
        const QString message = CheckFieldName(name);
        if (!message.isEmpty())
            return message;
    }
    return QString();
}

// Writes what LoadFields parses, in the order of FieldNames. A field without format or null text
// still gets its three stars, since Value gives an empty text for a name it does not find.
QString TFileDestOptions::FieldsText() const {
    QStringList items;
    for (const QString& name : FieldNames)
        items.append(name + QStringLiteral("**") + FieldDateFormats.Value(name) + QLatin1Char('*') +
                     FieldNullIfs.Value(name));
    return items.join(QLatin1Char('|'));
}

// The field names are checked before the first write, so a refused name does not leave a
// half-saved section behind.
void TFileDestOptions::SaveToFile(const QString& fileName, const QString& section) {
    const QString refusal = ValidateFields();
    if (!refusal.isEmpty())
        throw Exception(refusal);
    FDestFileOptions->SaveToFile(fileName, section);
    FExportOptions->SaveToFile(fileName, section);
    KeyTable().Save(*this, fileName, section);
}

// The file options load first because the export options take their FileName from the loaded
// DestFile, and they get it before their own settings are read.
void TFileDestOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FDestFileOptions->LoadFromFile(fileName, section);
    FExportOptions->FileName = FDestFileOptions->DestFile;
    FExportOptions->LoadFromFile(fileName, section);
    KeyTable().Load(*this, fileName, section);
}

bool TFileDestOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TFileDestOptions>(other);
    return FDestFileOptions->Equals(*o.FDestFileOptions) && FExportOptions->Equals(*o.FExportOptions) &&
           KeyTable().Same(*this, o);
}

QList<TSessionKey> TFileDestOptions::SessionKeys() const {
    return FDestFileOptions->SessionKeys() + FExportOptions->SessionKeys() + KeyTable().Keys(*this);
}

// The export options own the writer and DataWriter merely points to it, so the pointer is cleared
// along with it. FExportOptions is still null when the object is destroyed without
// AfterConstruction having run.
void TFileDestOptions::FreeDataWriter() {
    if (FExportOptions)
        FExportOptions->FreeWriter();
    DataWriter = nullptr;
}

// The steps depend on each other: FileName is set before CreateWriter, the writer must exist
// before it can take a name and an encoding, and SetDestFields fills the table structure before
// ApplyToWriter hands it over. DataWriter is set last, so it stays null if a step raises.
void TFileDestOptions::PrepareDataWriter() {
    FreeDataWriter();
    FExportOptions->FileName = FDestFileOptions->DestFile;
    FExportOptions->CreateWriter();
    auto* writer = CheckedCast<TFileWriter>(FExportOptions->DataWriter(), QStringLiteral("TDataWriter"));
    writer->SetFileName(FDestFileOptions->DestFile,
                        FDateMacroMoment.isValid() ? FDateMacroMoment : QDateTime::currentDateTime());
    writer->SetEncodingName(FDestFileOptions->Encoding);
    FExportOptions->SetDestFields(FieldNames, FieldDateFormats, FieldNullIfs, NumericFields, TextFields);
    FExportOptions->ApplyToWriter();
    DataWriter = FExportOptions->DataWriter();
}

bool TFileDestOptions::NeedRefreshAfterNTo1First() const { return FExportOptions->NeedRefreshAfterNTo1First(); }

// Replaces the column names alone; the formats, null texts, number columns and text columns given
// by PrepareDataWriter stay. FieldNames changes too, so a later PrepareDataWriter starts from
// these names.
void TFileDestOptions::RefreshAfterNTo1First(const QStringList& columnNames) {
    FieldNames = columnNames;
    FExportOptions->SetColumnNames(columnNames);
    FExportOptions->ApplyToWriter();
}

QString TFileDestOptions::GetDestText() const {
    return QStringLiteral("File: ") + FullPath(FDestFileOptions->DestFile) + QLatin1Char(' ') +
           FExportOptions->GetSettingsText();
}

// Cuts after the last separator of any of the three kinds: in "C:\out\a.csv" they are last found
// at 6, 1 and -1, so the name starts at 7. With no separator the maximum is -1 and the whole text
// is the name.
QString TFileDestOptions::GetItemName() const {
    const QString& f = FDestFileOptions->DestFile;
    const qsizetype i =
        std::max({f.lastIndexOf(QLatin1Char('\\')), f.lastIndexOf(QLatin1Char(':')), f.lastIndexOf(QLatin1Char('/'))});
    return f.mid(i + 1);
}

namespace {
struct TFileTypeRow {
    const char* Name;
    const char* Ext;
    const char* Filter;
};
// The type name is lower-cased before the comparison, so a row's Name must be written in lower
// case to be found. The rows are static, which keeps the returned pointer valid.
const TFileTypeRow* FindFileType(const QString& typeName) {
    static const TFileTypeRow rows[] = {
        {"txt", "txt", "Text file (*.txt)|*.txt"},
        {"csv", "csv", "CSV file (*.csv)|*.csv"},
        {"tsv", "tsv", "TSV file (*.tsv)|*.tsv"},
        {"sql", "sql", "Sql file (*.sql)|*.sql"},
        {"html", "html", "Html file (*.html)|*.html"},
        {"xml", "xml", "Xml file (*.xml)|*.xml"},
        {"xls (excel)", "xls", "Excel file (*.xls)|*.xls"},
        {"xlsx (excel 2007)", "xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"sql loader file", "ctl", "Control file (*.ctl)|*.ctl"},
    };
    const QString name = typeName.toLower();
    for (const TFileTypeRow& row : rows)
        if (name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}
}  // namespace

QString FileTypeToExt(const QString& typeName) {
    const TFileTypeRow* row = FindFileType(typeName);
    return row ? QLatin1String(row->Ext) : typeName.toLower();
}

QString FileTypeToFilter(const QString& typeName) {
    const TFileTypeRow* row = FindFileType(typeName);
    return row ? QLatin1String(row->Filter) : QString();
}

void TFileDestOptions::CheckOutputValues(const QString& sessionFile) const {
    if (FDestFileOptions->DestFile.isEmpty())
        throw Exception(QStringLiteral("No output file name"));
    try {
        // Called just for the exception it raises on an unknown name; the result is dropped. The
        // handler adds the key and the session file to the message.
        WriterEncodingFromName(FDestFileOptions->Encoding);
    } catch (const Exception& e) {
        throw Exception(e.Message() + QStringLiteral(" for Encoding") + InSessionFile(sessionFile));
    }
    FExportOptions->CheckOutputValues(FDestFileOptions->DestFile);
}
