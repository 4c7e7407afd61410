#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TTxtWriter;

// The export settings of a delimited text destination (Txt, Csv, Tsv and their
// sets): saved in the session section, handed to the TTxtWriter it creates.
class TTxtExportOptions : public TKeyedOptions<TTxtExportOptions, TFileExportOptions> {
    QUORLANE_CLASS(TTxtExportOptions)
public:
    static const TOptionKeys<TTxtExportOptions>& KeyTable();
    QString Delimiter;         // a character, "TAB", "WHITESPACE" or any typed text
    QString QuotedBy;          // the quote text; "None" writes unquoted values
    bool QuotedNumber = true;  // numeric columns are quoted like the others
    bool Header = false;
    bool Trailing = false;    // a delimiter after the last value too
    bool ReplaceCRLF = true;  // each line break inside a value becomes a blank
    QString FileExt;          // default extension of the output; not saved

    void LoadFromFile(const QString& fileName, const QString& section) override;
    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    // An empty delimiter.
    void CheckOutputValues(const QString& destFile) const override;
    QString GetDefaultExt() const override;

    TTxtWriter* TxtWriter() const;
};

// The delimiter and quote texts that the destination page remembers between
// visits, kept in the settings store under the product key as "Delimiter" and
// "QuotedBy".
namespace TxtExportChoice {
// The default extension a page's delimiter text suggests: "|" gives "txt",
// "," gives "csv", "TAB" gives "tsv", any other text none.
QString DefaultExtFor(const QString& delimiterText);
// The page's starting texts with the remembered ones applied: a remembered
// delimiter replaces only a starting "|"; a remembered quote always replaces.
// Empty remembered values change nothing.
void Recall(QString& delimiterText, QString& quoteText);
// Stores the texts that are not empty.
void Remember(const QString& delimiterText, const QString& quoteText);
}  // namespace TxtExportChoice
