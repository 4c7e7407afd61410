/*
 * Turns the user's locale environment into number separators and spreadsheet format codes for
 * dates and times. System() returns the override when one is set, and otherwise settings that
 * FromLocaleNames builds once from the names EnvironmentLocaleName resolves. FromLocaleNames opens
 * one locale object per category and sends the strftime formats it finds there through
 * FormatCodeOfStrftime. Whatever a locale cannot supply keeps the invariant default of the struct.
 */
#include "platform/USystemFormatSettings.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <memory>

namespace {

// The name the environment gives a category, as the C library resolves it.
QString EnvironmentLocaleName(const char* category) {
    // An empty variable counts as unset: with LC_ALL empty and LC_TIME set to de_DE.UTF-8, the
    // category's own value is taken, ahead of LANG.
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return QString::fromLocal8Bit(value);
    }
    return QStringLiteral("C");
}

bool IsInvariantName(const QString& name) {
    // The "C." prefix takes in names such as C.UTF-8, which therefore open no locale object
    // either.
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") ||
           name.startsWith(QLatin1String("C."));
}

// A locale object for one category of the named locale; null when the name is
// C or POSIX or no such locale is installed.
class TLocaleObject {
public:
    TLocaleObject(int mask, const QString& name) {
        if (!IsInvariantName(name))
            FLocale = newlocale(mask, name.toLocal8Bit().constData(), locale_t(nullptr));
    }
    ~TLocaleObject() {
        if (FLocale != locale_t(nullptr))
            freelocale(FLocale);
    }
    TLocaleObject(const TLocaleObject&) = delete;
    TLocaleObject& operator=(const TLocaleObject&) = delete;
    bool IsValid() const { return FLocale != locale_t(nullptr); }
    // Call it on a valid object only. The bytes are copied because the C library owns the text and
    // may drop it with the locale object.
    QByteArray Item(nl_item item) const { return QByteArray(nl_langinfo_l(item, FLocale)); }
    QString Text(nl_item item) const {
        const QByteArray bytes = Item(item);
        return Item(CODESET) == "UTF-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }

private:
    locale_t FLocale = locale_t(nullptr);
};

QString Quoted(const QString& literal) {
    return literal.isEmpty() ? QString() : QLatin1Char('"') + literal + QLatin1Char('"');
}

std::unique_ptr<TSystemFormatSettings>& Override() {
    static std::unique_ptr<TSystemFormatSettings> settings;
    return settings;
}

}  // namespace

QString TSystemFormatSettings::FormatCodeOfStrftime(const QByteArray& format, const QByteArray& twelveHour) {
    QString code;
    QString literal;
    // Literal characters gather until the next field and are then quoted as one run: "%d.%m.%Y"
    // becomes dd"."mm"."yyyy.
    auto flush = [&] {
        code += Quoted(literal);
        literal.clear();
    };
    auto put = [&](const char* token) {
        flush();
        code += QLatin1String(token);
    };
    auto expand = [&](const QByteArray& inner) {
        flush();
        code += FormatCodeOfStrftime(inner, twelveHour);
    };
    const QString text = QString::fromUtf8(format);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone % at the very end has no conversion character after it and stays a literal.
        if (text[i] != u'%' || i + 1 >= text.size()) {
            // A double quote cannot stand inside a quoted literal: it is left out.
            if (text[i] != u'"')
                literal += text[i];
            continue;
        }
        char16_t c = text[++i].unicode();
        // The flag and modifier characters of the C library change no field.
        while ((c == u'E' || c == u'O' || c == u'_' || c == u'-' || c == u'0' || c == u'^' || c == u'#') &&
               i + 1 < text.size())
            c = text[++i].unicode();
        switch (c) {
        case u'd': put("dd"); break;
        case u'e': put("d"); break;
        case u'm': put("mm"); break;
        case u'Y': put("yyyy"); break;
        case u'y': put("yy"); break;
        case u'b':
        case u'h': put("mmm"); break;
        case u'B': put("mmmm"); break;
        case u'a': put("ddd"); break;
        case u'A': put("dddd"); break;
        // Both clocks give hh; in a number format the AM/PM token is what makes the hours count to
        // twelve.
        case u'H':
        case u'I': put("hh"); break;
        case u'k':
        case u'l': put("h"); break;
        case u'M': put("mm"); break;
        case u'S': put("ss"); break;
        case u'p':
        case u'P': put("AM/PM"); break;
        case u'D': expand("%m/%d/%y"); break;
        case u'F': expand("%Y-%m-%d"); break;
        case u'T': expand("%H:%M:%S"); break;
        case u'R': expand("%H:%M"); break;
        case u'r':
            // A twelve-hour format that names %r again would not end.
            expand(twelveHour.isEmpty() || twelveHour.contains("%r") ? QByteArray("%I:%M:%S %p") : twelveHour);
            break;
        case u'n':
        case u't': literal += u' '; break;
        case u'%': literal += u'%'; break;
        default: break;  // time zones, week numbers and the like: not shown
        }
    }
    flush();
    return code;
}

TSystemFormatSettings TSystemFormatSettings::FromLocaleNames(const QString& numeric, const QString& time) {
    TSystemFormatSettings s;
    const TLocaleObject numbers(LC_NUMERIC_MASK, numeric);
    if (numbers.IsValid()) {
        const QString decimal = numbers.Text(RADIXCHAR);
        const QString group = numbers.Text(THOUSEP);
        // Only the first character is kept, since the setting holds a single QChar.
        s.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.front();
        // A valid locale without a separator gives null, which means no grouping; the default
        // comma stays only when no locale object was opened.
        s.ThousandSeparator = group.isEmpty() ? QChar() : group.front();
    }
    const TLocaleObject times(LC_TIME_MASK, time);
    if (times.IsValid()) {
        const QString date = FormatCodeOfStrftime(times.Item(D_FMT));
        const QString clock = FormatCodeOfStrftime(times.Item(T_FMT), times.Item(T_FMT_AMPM));
        if (!date.isEmpty())
            s.ShortDateFormat = date;
        if (!clock.isEmpty())
            s.LongTimeFormat = clock;
    }
    return s;
}

// Read once, also when reader threads ask first.
const TSystemFormatSettings& TSystemFormatSettings::System() {
    // The override is asked on each call, so it also takes effect after the environment has been
    // read.
    if (const auto& settings = Override())
        return *settings;
    // Initialising a local static runs once even when several threads arrive together; later
    // changes to the environment are not seen.
    static const TSystemFormatSettings environment =
        FromLocaleNames(EnvironmentLocaleName("LC_NUMERIC"), EnvironmentLocaleName("LC_TIME"));
    return environment;
}

void TSystemFormatSettings::SetSystem(const TSystemFormatSettings& settings) {
    // The copy is made before the old override is freed, so System()'s own result may be passed
    // in. References to the old override end here.
    Override() = std::make_unique<TSystemFormatSettings>(settings);
}

void TSystemFormatSettings::ResetSystem() { Override().reset(); }
