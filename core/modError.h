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

} // namespace modError
