/*
 * Makes an item name free of path separators: "a/b\c" becomes "a_b_c".
 */
#include "framework/model/UDestSetContainOptions.h"

QString TDestSetContainOptions::ItemFileName(const QString& name) const {
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    return s;
}
