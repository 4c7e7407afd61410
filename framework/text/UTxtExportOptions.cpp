#include "framework/text/UTxtExportOptions.h"

#include "framework/model/USessionValues.h"
#include "framework/text/UTxtWriter.h"

void TTxtExportOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("DestDelimiter"), Delimiter);
    w.WriteString(section, QStringLiteral("DestQuotedBy"), QuotedBy);
    w.WriteBoolText(section, QStringLiteral("DestQuotedNumber"), QuotedNumber);
    w.WriteBoolText(section, QStringLiteral("DestHeader"), Header);
    w.WriteBoolText(section, QStringLiteral("DestTrailing"), Trailing);
    w.WriteBoolText(section, QStringLiteral("DestReplaceCRLF"), ReplaceCRLF);
}

void TTxtExportOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    Delimiter = r.ReadString(section, QStringLiteral("DestDelimiter"));
    if (Delimiter.isEmpty())
        Delimiter = r.ReadString(section, QStringLiteral("Delimiter"));
    QuotedBy = r.ReadString(section, QStringLiteral("DestQuotedBy"));
    if (QuotedBy.isEmpty())
        QuotedBy = r.ReadString(section, QStringLiteral("QuotedBy"));
    QuotedNumber = r.ReadBool(section, QStringLiteral("DestQuotedNumber"), true);
    if (QuotedNumber)
        QuotedNumber = r.ReadBool(section, QStringLiteral("QuotedNumber"), true);
    Header = r.ReadBool(section, QStringLiteral("DestHeader"), false) ||
             r.ReadBool(section, QStringLiteral("Header"), false);
    Trailing = r.ReadBool(section, QStringLiteral("DestTrailing"), false) ||
               r.ReadBool(section, QStringLiteral("Trailing"), false);
    ReplaceCRLF = r.ReadBool(section, QStringLiteral("DestReplaceCRLF"), true);
    if (ReplaceCRLF)
        ReplaceCRLF = r.ReadBool(section, QStringLiteral("ReplaceCRLF"), true);
    FileExt = r.ReadString(section, QStringLiteral("FileType")).toLower();
    if (FileExt.isEmpty()) {
        const QString destType = r.ReadString(section, QStringLiteral("DestType"), QStringLiteral("TxtSet"));
        const qsizetype set = destType.indexOf(QLatin1String("Set"));
        FileExt = set < 0 ? QString() : destType.left(set).toLower();
    }
}

bool TTxtExportOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtExportOptions>(other);
    return Delimiter == o.Delimiter && QuotedBy == o.QuotedBy && QuotedNumber == o.QuotedNumber &&
           Header == o.Header && Trailing == o.Trailing && ReplaceCRLF == o.ReplaceCRLF;
}

void TTxtExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TTxtExportOptions>(other, QStringLiteral("TFileExportOptions"));
    Delimiter = o.Delimiter;
    QuotedBy = o.QuotedBy;
    QuotedNumber = o.QuotedNumber;
    Header = o.Header;
    Trailing = o.Trailing;
    ReplaceCRLF = o.ReplaceCRLF;
}

void TTxtExportOptions::CreateWriter() { FDataWriter = std::make_unique<TTxtWriter>(); }

void TTxtExportOptions::ApplyToWriter() {
    auto* writer = static_cast<TTxtWriter*>(FDataWriter.get());
    writer->SetDelimiter(Delimiter);
    writer->SetQuote(QuotedBy == QLatin1String("None") ? QString() : QuotedBy);
    writer->SetHeader(Header);
    writer->SetTrailing(Trailing);
    writer->SetQuoteNumbers(QuotedNumber);
    writer->SetReplaceCRLF(ReplaceCRLF);
    if (!FDestFields.ColumnNames.isEmpty())
        writer->SetColumnNames(FDestFields.ColumnNames);
}
