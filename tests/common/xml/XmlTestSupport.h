#pragma once
// Helpers of the XML library tests: parsing a text, and xmllint as the
// independent reader the trees are checked against.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "common/src/xml/UXmlDocument.h"

namespace xmltest {

inline std::unique_ptr<TXmlDocument> Parse(const std::string& text) {
    auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
    doc->ReadFromString(text);
    return doc;
}

// Child element i of a node (0-based), or null.
inline TXmlNode* Child(const TXmlNode* node, int i) { return node ? node->GetContainers(i) : nullptr; }

inline QString Xmllint() {
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (path.isEmpty())
        ADD_FAILURE() << "xmllint is missing: install the Debian package libxml2-utils (scripts/setup.sh does)";
    return path;
}

// The result of an XPath expression over the file as xmllint evaluates it.
// With entities, internal entities are expanded (--noent; --nonet keeps
// external ones unread).
inline QString XPath(const QString& file, const QString& expression, bool recover = false, bool entities = false) {
    const QString tool = Xmllint();
    if (tool.isEmpty())
        return {};
    QProcess p;
    QStringList args{QStringLiteral("--nonet"), QStringLiteral("--xpath"), expression, file};
    if (recover)
        args.prepend(QStringLiteral("--recover"));
    if (entities)
        args.prepend(QStringLiteral("--noent"));
    p.start(tool, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "xmllint did not finish";
        return {};
    }
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

}  // namespace xmltest
