/*
 * Moves delimited-text export settings between the session file, the options object and the text
 * writer. LoadFromFile() fills the fields, CreateWriter() makes the writer, and ApplyToWriter()
 * then passes the fields to it, so the writer must exist by that time. Separately from any
 * session, Recall() and Remember() keep the last delimiter and quote in the settings store.
 */
#include "framework/text/UTxtExportOptions.h"

#include "framework/model/USessionValues.h"
#include "framework/engine/UTxtWriter.h"
#include "platform/USettingsStore.h"

namespace {
// Takes each byte as one Latin-1 character, so the literals passed in must stay within that set.
QString S(const char* text) { return QString::fromLatin1(text); }

const QString kProductKey = QStringLiteral("Software\\Velmorra\\Quorlane");
}  // namespace

void TTxtExportOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, S("DestDelimiter"), Delimiter);
    w.WriteString(section, S("DestQuotedBy"), QuotedBy);
    w.WriteBoolText(section, S("DestQuotedNumber"), QuotedNumber);
    w.WriteBoolText(section, S("DestHeader"), Header);
    w.WriteBoolText(section, S("DestTrailing"), Trailing);
    w.WriteBoolText(section, S("DestReplaceCRLF"), ReplaceCRLF);
}

// Each current key falls back to its legacy key without the "Dest" prefix
// when it reads empty or at its default.
void TTxtExportOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    Delimiter = r.ReadString(section, S("DestDelimiter"));
    if (Delimiter.isEmpty())
        Delimiter = r.ReadString(section, S("Delimiter"));
    QuotedBy = r.ReadString(section, S("DestQuotedBy"));
    if (QuotedBy.isEmpty())
        QuotedBy = r.ReadString(section, S("QuotedBy"));
    // A result of true may be a saved value or just the default of an absent key, so the legacy
    // key is asked in both cases. A false settles it at once. The switches that default to false
    // work the other way round.
    QuotedNumber = r.ReadBool(section, S("DestQuotedNumber"), true);
    if (QuotedNumber)
        QuotedNumber = r.ReadBool(section, S("QuotedNumber"), true);
    Header = r.ReadBool(section, S("DestHeader"), false);
    if (!Header)
        Header = r.ReadBool(section, S("Header"), false);
    Trailing = r.ReadBool(section, S("DestTrailing"), false);
    if (!Trailing)
        Trailing = r.ReadBool(section, S("Trailing"), false);
    ReplaceCRLF = r.ReadBool(section, S("DestReplaceCRLF"), true);
    if (ReplaceCRLF)
        ReplaceCRLF = r.ReadBool(section, S("ReplaceCRLF"), true);

    // "CSV" in FileType gives "csv". Without it, the part of DestType before "Set" is used:
    // "TsvSet" gives "tsv", and when that key is absent too, the default "TxtSet" gives "txt". A
    // type without "Set" leaves FileExt empty.
    FileExt = r.ReadString(section, S("FileType")).toLower();
    if (FileExt.isEmpty()) {
        const QString destType = r.ReadString(section, S("DestType"), S("TxtSet"));
        const qsizetype set = destType.indexOf(S("Set"));
        FileExt = set < 0 ? QString() : destType.left(set).toLower();
    }
}

// FileExt takes no part, as it is derived on loading and never saved; a difference there does not
// make a session modified.
bool TTxtExportOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtExportOptions>(other);
    return Delimiter == o.Delimiter && QuotedBy == o.QuotedBy && QuotedNumber == o.QuotedNumber &&
           Header == o.Header && Trailing == o.Trailing && ReplaceCRLF == o.ReplaceCRLF;
}

// Copies the six saved settings and leaves this object's FileExt as it is.
void TTxtExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TTxtExportOptions>(other, S("TFileExportOptions"));
    Delimiter = o.Delimiter;
    QuotedBy = o.QuotedBy;
    QuotedNumber = o.QuotedNumber;
    Header = o.Header;
    Trailing = o.Trailing;
    ReplaceCRLF = o.ReplaceCRLF;
}

void TTxtExportOptions::CreateWriter() { FDataWriter = std::make_unique<TTxtWriter>(); }

TTxtWriter* TTxtExportOptions::TxtWriter() const {
    return CheckedCast<TTxtWriter>(FDataWriter.get(), S("TDataWriter"));
}

void TTxtExportOptions::ApplyToWriter() {
    TTxtWriter* writer = TxtWriter();
    // CreateWriter() has to run first; a null writer raises before any setting is handed over.
    if (!writer)
        throw Exception(S("TTxtExportOptions.ApplyToWriter: no writer"));
    writer->SetDelimiter(Delimiter);
    // "None" is the stored choice for no quoting, and the writer is given an empty quote for it.
    // Other texts pass unchanged.
    writer->SetQuote(QuotedBy == S("None") ? QString() : QuotedBy);
    writer->SetHeader(Header);
    writer->SetTrailing(Trailing);
    writer->SetQuoteNumbers(QuotedNumber);
    writer->SetReplaceCRLF(ReplaceCRLF);
    // Last: the writer takes its column names from the structure.
    writer->SetDestTableStruct(TableStruct());
}

QString TTxtExportOptions::GetDefaultExt() const { return FileExt.isEmpty() ? S("txt") : FileExt; }

namespace TxtExportChoice {

// The texts must match exactly. Another delimiter, such as ";", gets a null string, so the caller
// can tell that no extension belongs to it.
QString DefaultExtFor(const QString& delimiterText) {
    if (delimiterText == S("|"))
        return S("txt");
    if (delimiterText == S(","))
        return S("csv");
    if (delimiterText == S("TAB"))
        return S("tsv");
    return QString();
}

// Only the delimiter "|" gives way to the remembered one: with "TAB" remembered, "|" becomes "TAB"
// while "," stays. The quote is replaced whenever one is remembered, whatever the caller passed
// in.
void Recall(QString& delimiterText, QString& quoteText) {
    if (delimiterText == S("|")) {
        const QString remembered = SettingsStore::ReadString(kProductKey, S("Delimiter"));
        if (!remembered.isEmpty())
            delimiterText = remembered;
    }
    const QString quote = SettingsStore::ReadString(kProductKey, S("QuotedBy"));
    if (!quote.isEmpty())
        quoteText = quote;
}

// An empty text is not written, so the value remembered earlier stays.
void Remember(const QString& delimiterText, const QString& quoteText) {
    if (!delimiterText.isEmpty())
        SettingsStore::WriteString(kProductKey, S("Delimiter"), delimiterText);
    if (!quoteText.isEmpty())
        SettingsStore::WriteString(kProductKey, S("QuotedBy"), quoteText);
}

}  // namespace TxtExportChoice
