// The program's language: Russian in every standard widget whatever the system's own locale, and
// the Russian form of a noun after a count.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace dialogs {

// Makes Russian the default locale of every widget made from now on (calendars name the months and
// days in Russian, spin boxes and standard dialogs follow it), and loads Qt's own Russian texts
// (loadQtTranslations). The program's numbers do not depend on it: their formatters write the
// formats the program gives them.
void useProgramLanguage();

// The form of a noun that follows the count `n` in Russian: `one` after 1, 21, 31, ... (but not 11),
// `few` after 2 to 4, 22 to 24, ... (but not 12 to 14), `many` after the rest: 0, 5 to 20, 25 to 30,
// 111, 112 ... ("байт", "байта", "байт"; "файл", "файла", "файлов"). Negative counts take the form of
// their size.
QStringView countForm(int64_t n, QStringView one, QStringView few, QStringView many);
// The count and its noun: "1 файл", "22 файла", "112 файлов".
QString countText(int64_t n, QStringView one, QStringView few, QStringView many);

} // namespace dialogs
