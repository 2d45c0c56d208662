/*
 * Turns numeric status codes into Russian messages and shows them in message boxes. Building the
 * text is kept apart from showing it: libraryErrorText and filterRefusalReason only return
 * strings, and the two Show functions pass those strings to dialogs::MsgBox. Library codes go
 * through one table, lookup, while filter results have their own short list, so the same number
 * means different things in the two. No state is kept between calls.
 */
#include "core/modError.h"

#include "platform/dialogs/dialogs.h"

namespace modError {

namespace {

// Both pointers refer to string literals, which live as long as the program, so a Row can be
// copied and returned freely.
struct Row {
    const char *text;
    const char *step; // nullptr: none
};

// Takes any code: 0, negative numbers and numbers above 36 reach the default row, so the caller
// needs no range check.
Row lookup(int32_t code)
{
    // Several codes share these two texts. Codes 14, 15 and 16 differ only in the step, so the
    // step must stay for the messages to be told apart.
    static const char *const kNoMemoryForData = "Невозможно выделить память под хранение данных!";
    static const char *const kNoMemoryForBuffer = "Невозможно выделить память под буфер данных!";
    switch (code) {
    case 1: return {"Библиотеки Lusbapi.dll не версии 3.1!", "GetDllVersion"};
    case 2: return {"Невозможно получить указатель на интерфейс!", "CreateLInstance"};
    case 3: return {"Невозможно обнаружить модуль E14-140 в виртуальных слотах!", "OpenLDevice"};
    case 4: return {"Невозможно прочитать дескриптор устройства!", "GetModuleHandle"};
    case 5: return {"Невозможно прочитать название модуля!", "GetModuleName"};
    case 6: return {"Модуль не E14-140!", nullptr};
    case 7: return {"Невозможно получить скорость работы шины USB!", "GetUsbSpeed"};
    case 8: return {"Невозможно получить информацию из ППЗУ модуля!", "GET_MODULE_DESCRIPTION"};
    case 9: return {"Невозможно получить текущие параметры работы АЦП!", "GET_ADC_PARS"};
    case 10: return {"Невозможно передать требуемые параметры работы АЦП в модуль!", "SET_ADC_PARS"};
    case 11: return {kNoMemoryForBuffer, "ReadBuffer"};
    case 12: return {"Невозможно освободить интерфейс модуля!", "ReleaseLInstance"};
    case 13: return {"Невозможно создать и запустить поток сбора данных!", "ServiceReadThread"};
    case 14: return {kNoMemoryForData, "SignalDataDll"};
    case 15: return {kNoMemoryForData, "ChannelOnDll"};
    case 16: return {kNoMemoryForData, "ChannelVolumeDll"};
    case 17: return {"Недопустимые параметры сбора данных!", nullptr};
    case 18: return {"Частота АЦП превышает 100 кГц!", nullptr};
    case 19:
    case 21: return {"Невозможно остановить работу АЦП!", "STOP_ADC"};
    case 20: return {"Невозможно выполнить запрос на ввод данных!", "ReadData"};
    case 22: return {"Невозможно прервать возможно незавершённый асинхронный запрос на приём данных!", "CancelIo"};
    case 23: return {"Невозможно запустить АЦП!", "START_ADC"};
    case 24: return {"Невозможно перевести в высокоимпендансное состояние выходные цифровые линии!", "ENABLE_TTL_OUT"};
    case 25: return {"Невозможно чтение состояния входных цифровых линий!", "TTL_IN"};
    case 26: return {"Невозможно создать файл для записи получаемых с модуля данных", nullptr};
    case 27: return {"Ошибка выполнения потока сбора данных", nullptr};
    case 28: return {"Невозможно сохранить заголовок файла", nullptr};
    case 29: return {"Невозможно выделить память под буфер заголовка!", "BufferHeadline"};
    case 30: return {"Невозможно открыть файл для чтения заголовка", nullptr};
    case 31: return {"Невозможно чтение заголовка!", nullptr};
    case 32: return {"Невозможно сохранить заголовок!", nullptr};
    case 33: return {kNoMemoryForData, nullptr};
    case 34: return {kNoMemoryForBuffer, nullptr};
    case 35: return {"Невозможно открыть файл для чтения данных!", nullptr};
    case 36: return {"Невозможно чтение файла данных!", nullptr};
    default: return {"Неизвестная ошибка!", nullptr};
    }
}

} // namespace

QString libraryErrorText(int32_t code)
{
    const Row row = lookup(code);
    // The text column holds Cyrillic and is read as UTF-8; the step is plain ASCII, so Latin-1 is
    // enough. Code 19 gives three lines, "Error #19", the text and "STOP_ADC"; code 17 has no step
    // and gives two.
    QString text = QStringLiteral("Error #") + QString::number(code) + QLatin1Char('\n') + QString::fromUtf8(row.text);
    if (row.step)
        text += QLatin1Char('\n') + QString::fromLatin1(row.step);
    return text;
}

void ShowLibraryError(int32_t code)
{
    dialogs::MsgBox(libraryErrorText(code), dialogs::vbCritical, QStringLiteral("Varnetrix"));
}

QString filterRefusalReason(int32_t result)
{
    // The reasons start in lower case and have no full stop because ShowFilterRefusal sets them
    // inside a sentence. A 0 is not treated as success here: it would read "код 0".
    switch (result) {
    case 1: return QStringLiteral("в записи меньше двух отсчётов");
    case 2: return QStringLiteral("частота дискретизации меньше 1 Гц");
    case 3: return QStringLiteral("недостаточно памяти");
    default: return QStringLiteral("код ") + QString::number(result);
    }
}

void ShowFilterRefusal(const QString &what, int32_t result, const QString &title)
{
    // With "Сигналы не отфильтрованы" and result 1 the box reads "Сигналы не отфильтрованы: в
    // записи меньше двух отсчётов."
    dialogs::MsgBox(what + QStringLiteral(": ") + filterRefusalReason(result) + QLatin1Char('.'),
                    dialogs::vbExclamation, title);
}

} // namespace modError
