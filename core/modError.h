// Messages of the library's status codes.
#pragma once

#include <QString>

#include <cstdint>

namespace modError {

// The message for a status code: "Error #" and the code, the text on the next line and, where the
// table names one, the failed step on a third line. Unknown codes read "Неизвестная ошибка!".
QString libraryErrorText(int32_t code);

// Shows that message in a box titled "Varnetrix" with the critical icon and OK, and waits for it.
void ShowLibraryError(int32_t code);

// Why the library's filters (AccountFilter, FilterSensorBienie) left the samples as they were, from
// their nonzero result: "в записи меньше двух отсчётов", "частота дискретизации меньше 1 Гц",
// "недостаточно памяти", otherwise "код " and the result.
QString filterRefusalReason(int32_t result);

// The box that says a filter did not run: `what` (say, "Сигналы не отфильтрованы"), a colon and
// the reason, under `title` with the exclamation icon.
void ShowFilterRefusal(const QString &what, int32_t result, const QString &title);

} // namespace modError
