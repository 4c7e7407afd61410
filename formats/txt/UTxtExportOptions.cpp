/*
 * Carries the settings of a delimited text destination from a session section into the options
 * object and on to its writer. The key table covers the saved settings, while the file extension
 * is worked out separately from the section's type keys. CreateWriter has to run before
 * ApplyToWriter, which raises when there is no writer. The TxtExportChoice functions need no
 * options object: they work on plain texts and share two values in the settings store.
 */
#include "formats/txt/UTxtExportOptions.h"

#include "framework/model/USessionValues.h"
#include "formats/txt/UTxtWriter.h"
#include "platform/USettingsStore.h"

namespace {
const QString kProductKey = QStringLiteral("Software\\Velmorra\\Quorlane");

// Each current key falls back to its legacy key without the "Dest" prefix
// when it reads empty or at its default.
}  // namespace

const TOptionKeys<TTxtExportOptions>& TTxtExportOptions::KeyTable() {
    using T = TTxtExportOptions;
    // The legacy name is the key without its first four characters, so each key passed in must
    // begin with "Dest": "DestDelimiter" gives "Delimiter". The lambda captures by value because
    // the static table outlives this call.
    auto text = [](const char* key, QString T::*member) {
        const QString name = S(key);
        const QString legacy = name.mid(4);
        return TextKey(name, member)
            .ReadBy([name, legacy, member](T& o, const TSessionReader& r, const QString& s) {
                o.*member = r.ReadString(s, name);
                if ((o.*member).isEmpty())
                    o.*member = r.ReadString(s, legacy);
            })
            .Replacing({legacy});
    };
    auto flag = [](const char* key, bool T::*member, bool def) {
        const QString name = S(key);
        const QString legacy = name.mid(4);
        return BoolKey(name, member, def, TKeyForm::BoolText)
            .ReadBy([name, legacy, member, def](T& o, const TSessionReader& r, const QString& s) {
                // A value equal to the default cannot be told from a missing one, so both lead to
                // the legacy key: with DestHeader false, a true under "Header" wins.
                o.*member = r.ReadBool(s, name, def);
                if (o.*member == def)
                    o.*member = r.ReadBool(s, legacy, def);
            })
            .Replacing({legacy});
    };
    static const TOptionKeys<T> keys = {
        text("DestDelimiter", &T::Delimiter),
        text("DestQuotedBy", &T::QuotedBy),
        flag("DestQuotedNumber", &T::QuotedNumber, true),
        flag("DestHeader", &T::Header, false),
        flag("DestTrailing", &T::Trailing, false),
        flag("DestReplaceCRLF", &T::ReplaceCRLF, true),
    };
    return keys;
}

void TTxtExportOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TKeyedOptions::LoadFromFile(fileName, section);

    TSessionReader r(fileName);
    FileExt = r.ReadString(section, S("FileType")).toLower();
    if (FileExt.isEmpty()) {
        // Without a FileType, the part of DestType before "Set" counts: "CsvSet" has it at index
        // 3, which leaves "csv". A type without "Set" leaves FileExt empty, and GetDefaultExt then
        // answers "txt".
        const QString destType = r.ReadString(section, S("DestType"), S("TxtSet"));
        const qsizetype set = destType.indexOf(S("Set"));
        FileExt = set < 0 ? QString() : destType.left(set).toLower();
    }
}

void TTxtExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TTxtExportOptions>(other, S("TFileExportOptions"));
    // The settings are copied by hand, so a new one must be added here as well as in KeyTable and
    // ApplyToWriter.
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
    if (!writer)
        throw Exception(S("TTxtExportOptions.ApplyToWriter: no writer"));
    writer->SetDelimiter(Delimiter);
    // "None" and an empty QuotedBy both give the writer an empty quote.
    writer->SetQuote(QuotedBy == S("None") ? QString() : QuotedBy);
    writer->SetHeader(Header);
    writer->SetTrailing(Trailing);
    writer->SetQuoteNumbers(QuotedNumber);
    writer->SetReplaceCRLF(ReplaceCRLF);
    // Last: the writer takes its column names from the structure.
    writer->SetDestTableStruct(TableStruct());
}

void TTxtExportOptions::CheckOutputValues(const QString& destFile) const {
    // As the writer refuses it.
    TTxtWriter::CheckDelimiter(Delimiter, destFile);
}

QString TTxtExportOptions::GetDefaultExt() const { return FileExt.isEmpty() ? S("txt") : FileExt; }

namespace TxtExportChoice {

QString DefaultExtFor(const QString& delimiterText) {
    // The whole text is compared, case included, so "tab" suggests nothing.
    if (delimiterText == S("|"))
        return S("txt");
    if (delimiterText == S(","))
        return S("csv");
    if (delimiterText == S("TAB"))
        return S("tsv");
    return QString();
}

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

void Remember(const QString& delimiterText, const QString& quoteText) {
    // An empty text leaves the value stored earlier in place, and a later Recall still finds it.
    if (!delimiterText.isEmpty())
        SettingsStore::WriteString(kProductKey, S("Delimiter"), delimiterText);
    if (!quoteText.isEmpty())
        SettingsStore::WriteString(kProductKey, S("QuotedBy"), quoteText);
}

}  // namespace TxtExportChoice
