// The program's language: Russian in every standard widget whatever the system's own locale.
#pragma once

namespace dialogs {

// Makes Russian the default locale of every widget made from now on (calendars name the months and
// days in Russian, spin boxes and standard dialogs follow it), and loads Qt's own Russian texts
// (loadQtTranslations). The program's numbers do not depend on it: their formatters write the
// formats the program gives them.
void useProgramLanguage();

} // namespace dialogs
