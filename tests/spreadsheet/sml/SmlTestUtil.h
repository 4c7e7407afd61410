#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "spreadsheet/sml/SmlDocument.h"

namespace smltest {

// The XML as a list of lines that two equal documents share: names resolved to
// {namespace}local, attributes sorted, namespace declarations and
// whitespace-only text left out, boolean and number attributes in one form.
QString Canonical(const QByteArray& xml);

// Reads one part into a fresh document, keeping every streamed item, and
// writes it back. Kind is None when the part's root is no SpreadsheetML part root.
struct TRoundTrip {
    TSmlPart Kind = TSmlPart::None;
    QByteArray Written;
    QStringList Errors;  // unknown elements and attributes met while reading
};
TRoundTrip RoundTrip(const QByteArray& part);

// Loads a part and returns the reports of the document's error collector.
QStringList LoadReports(TXPGDocXLSX& doc, const QByteArray& xml);

}  // namespace smltest
