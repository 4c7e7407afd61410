#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

#include "framework/model/USessionValues.h"

// A Latin-1 literal as text: the key names and fixed values of the tables.
inline QString S(const char* text) { return QString::fromLatin1(text); }

// How a key's value is written in the session file: List is texts joined by
// "|", NumberList whole numbers from 1 joined by "|".
enum class TKeyForm { Text, Integer, Bool, BoolText, List, NumberList };

// A key that an options object saves, loads and compares (Compared: false
// while the object's state makes the key not count, e.g. a class filter
// outside the mode that uses it).
struct TSessionKey {
    QString Name;
    TKeyForm Form;
    bool Compared = true;
};

// One row per session key of an options class: how the key is written, read and
// compared. Save, load and compare walk the same table, so a key that is saved
// is also loaded and compared.
template <class T>
struct TOptionKey {
    QString Name;
    TKeyForm Form;
    std::function<void(const T&, TSessionWriter&, const QString& section)> Save;
    std::function<void(T&, const TSessionReader&, const QString& section)> Load;
    std::function<bool(const T&, const T&)> Same;
    // Empty: always compared; else compared only while it holds for the first object.
    std::function<bool(const T&)> When;
    // Older keys that this one replaces (read when it is missing or empty): a
    // saved file keeps none of them, so that it reads back as it was saved.
    QStringList Replaces;

    // The same key read another way (a legacy key as fall-back, a default).
    TOptionKey ReadBy(std::function<void(T&, const TSessionReader&, const QString&)> load) const {
        TOptionKey key = *this;
        key.Load = std::move(load);
        return key;
    }
    // The same key, replacing older keys that its reading falls back to.
    TOptionKey Replacing(QStringList older) const {
        TOptionKey key = *this;
        key.Replaces = std::move(older);
        return key;
    }
    // The same key, compared only in the states the predicate names.
    TOptionKey ComparedWhen(std::function<bool(const T&)> when) const {
        TOptionKey key = *this;
        key.When = std::move(when);
        return key;
    }
    // The same key, saved and loaded but by design never compared.
    TOptionKey NotCompared() const {
        return ComparedWhen([](const T&) { return false; });
    }
};

template <class T>
class TOptionKeys {
public:
    TOptionKeys(std::initializer_list<TOptionKey<T>> keys) : FKeys(keys) {}

    // Writes every key in table order, and notes the older keys each replaces.
    void Save(const T& options, const QString& fileName, const QString& section) const {
        TSessionWriter w(fileName);
        for (const auto& k : FKeys) {
            k.Save(options, w, section);
            for (const QString& older : k.Replaces)
                w.NoteReplaced(section, older);
        }
    }
    void Load(T& options, const QString& fileName, const QString& section) const {
        const TSessionReader r(fileName);
        for (const auto& k : FKeys)
            k.Load(options, r, section);
    }
    bool Same(const T& a, const T& b) const {
        for (const auto& k : FKeys)
            if ((!k.When || k.When(a)) && !k.Same(a, b))
                return false;
        return true;
    }
    // Every key, marked with whether it counts for the options as they are.
    QList<TSessionKey> Keys(const T& options) const {
        QList<TSessionKey> keys;
        for (const auto& k : FKeys)
            keys.append({k.Name, k.Form, !k.When || k.When(options)});
        return keys;
    }

private:
    std::vector<TOptionKey<T>> FKeys;
};

// A row of its own: how the key is written, read and compared.
template <class T>
TOptionKey<T> CustomKey(const QString& name, TKeyForm form,
                        std::function<void(const T&, TSessionWriter&, const QString&)> save,
                        std::function<void(T&, const TSessionReader&, const QString&)> load,
                        std::function<bool(const T&, const T&)> same) {
    TOptionKey<T> key;
    key.Name = name;
    key.Form = form;
    key.Save = std::move(save);
    key.Load = std::move(load);
    key.Same = std::move(same);
    return key;
}

// Rows for a member of the common forms; equal means equal with exact case. An
// integer outside min..max, or no integer, fails the load (see ReadInteger).
template <class T, class M>
TOptionKey<T> TextKey(const QString& name, M T::*member, const QString& def = QString()) {
    return CustomKey<T>(
        name, TKeyForm::Text,
        [name, member](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, name, o.*member); },
        [name, member, def](T& o, const TSessionReader& r, const QString& s) {
            o.*member = r.ReadString(s, name, def);
        },
        [member](const T& a, const T& b) { return a.*member == b.*member; });
}

template <class T>
TOptionKey<T> IntegerKey(const QString& name, int T::*member, int def, int min = INT_MIN, int max = INT_MAX) {
    return CustomKey<T>(
        name, TKeyForm::Integer,
        [name, member](const T& o, TSessionWriter& w, const QString& s) { w.WriteInteger(s, name, o.*member); },
        [name, member, def, min, max](T& o, const TSessionReader& r, const QString& s) {
            o.*member = r.ReadInteger(s, name, def, min, max);
        },
        [member](const T& a, const T& b) { return a.*member == b.*member; });
}

// Written "1"/"0" (Bool) or "-1"/"0" (BoolText); both read alike.
template <class T>
TOptionKey<T> BoolKey(const QString& name, bool T::*member, bool def, TKeyForm form = TKeyForm::Bool) {
    return CustomKey<T>(
        name, form,
        [name, member, form](const T& o, TSessionWriter& w, const QString& s) {
            if (form == TKeyForm::BoolText)
                w.WriteBoolText(s, name, o.*member);
            else
                w.WriteBool(s, name, o.*member);
        },
        [name, member, def](T& o, const TSessionReader& r, const QString& s) { o.*member = r.ReadBool(s, name, def); },
        [member](const T& a, const T& b) { return a.*member == b.*member; });
}
