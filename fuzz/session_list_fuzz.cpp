// libFuzzer target of the list values of a session file and of the charset of
// a download's Content-Type: any bytes as a SelectedFiles or "|" list value
// are read without a crash, and a list of any names (the bytes cut at \x01)
// that the program writes reads back the same.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "framework/engine/UFileDownloader.h"
#include "framework/model/UFileItemMapSourceColumnOptions.h"
#include "framework/model/USessionValues.h"

namespace {

const QString Section = QStringLiteral("Convert");

QString SessionPath() {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/session_list_fuzz_%1.qlx").arg(QString::number(::getpid()));
    return path;
}

// Names as a session can hold them: no line break, NUL or empty name.
QStringList NamesOf(const QString& text, bool barList) {
    QStringList names;
    for (QString name : text.split(QChar(1))) {
        name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        name.remove(QChar(0));
        if (barList)
            name.remove(QLatin1Char('|'));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)TFileDownloader::CharsetOf(text);

    const QString path = SessionPath();
    QFile::remove(path);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        QByteArray line = bytes;
        line.replace('\r', ' ').replace('\n', ' ');
        f.write("[Convert]\r\nSelectedFiles=" + line + "\r\nColumns=" + line + "\r\n");
    }
    {
        const TSessionReader r(path);
        (void)TFileItemMapSourceColumnOptions::SplitNames(
            r.ReadListText(Section, QStringLiteral("SelectedFiles"), true));
        (void)r.ReadList(Section, QStringLiteral("Columns"));
    }

    const QStringList files = NamesOf(text, false), columns = NamesOf(text, true);
    {
        TSessionWriter w(path);
        w.WriteString(Section, QStringLiteral("SelectedFiles"), TFileItemMapSourceColumnOptions::JoinNames(files));
        w.WriteList(Section, QStringLiteral("Columns"), columns);
    }
    const TSessionReader r(path);
    if (TFileItemMapSourceColumnOptions::SplitNames(r.ReadListText(Section, QStringLiteral("SelectedFiles"), true)) !=
        files)
        std::abort();  // a written file list that reads back otherwise
    // A "|" list of blanks alone reads as no list (the reader's rule for empty values).
    if (!columns.join(QLatin1Char('|')).trimmed().isEmpty() &&
        r.ReadList(Section, QStringLiteral("Columns")) != columns)
        std::abort();  // a written "|" list that reads back otherwise
    return 0;
}
