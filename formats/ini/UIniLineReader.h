#pragma once
// The part of the INI line readers that every kind shares.
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

#include "formats/ini/UIniText.h"

namespace IniText {

// What the readers of every kind share: the sections read so far, the notes,
// and whether the lines below a header that could not be read are skipped.
class TLineReaderBase {
public:
    explicit TLineReaderBase(QList<TNote>& notes) : FNotes(notes) {}

    QList<TSection> TakeSections() { return std::move(FSections); }

protected:
    void Note(int number, const QString& why, QStringView raw) {
        FNotes.append(TNote{number, why + QStringLiteral(" and is not read: ") + raw.toString()});
    }

    void StartSection(const QString& name) {
        FSections.append(TSection{name, {}});
        FSkipping = false;
    }

    // A header the kind cannot read: its lines up to the next header are no
    // part of the section before it.
    void BadHeader(int number, const QString& why, QStringView raw) {
        Note(number, why + QStringLiteral(" (nor are the lines below it up to the next section header)"), raw);
        FNotes.last().Header = true;
        FSkipping = true;
    }

    // The entry to fill, or null when the line stands in no section (noted).
    TEntry* AddEntry(int number, const QString& key, QStringView raw) {
        if (FSkipping)
            return nullptr;
        if (FSections.isEmpty()) {
            Note(number, QStringLiteral("stands before the first section"), raw);
            return nullptr;
        }
        FSections.last().Entries.append(TEntry{key, QString()});
        return &FSections.last().Entries.last();
    }

    QList<TSection> FSections;
    QList<TNote>& FNotes;
    bool FSkipping = false;  // below a header that could not be read
};

}  // namespace IniText
