/*
 * Compares the texts built for error codes with a fixed table, then checks the message box that
 * shows one of them. The box is answered by a scripted dialog, which records title, icon and
 * buttons for the checks afterwards.
 */
#include "core/modError.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(LibraryErrorMessages, TextAndStepOfEachCode)
{
    // Codes 0, -1 and 37 have no text of their own: they share the unknown-error line but keep
    // their number in the heading. Codes such as 6 and 17 have no third line naming a call.
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {1, "Error #1\nБиблиотеки Lusbapi.dll не версии 3.1!\nGetDllVersion"},
        {5, "Error #5\nНевозможно прочитать название модуля!\nGetModuleName"},
        {6, "Error #6\nМодуль не E14-140!"},
        {16, "Error #16\nНевозможно выделить память под хранение данных!\nChannelVolumeDll"},
        {17, "Error #17\nНедопустимые параметры сбора данных!"},
        {19, "Error #19\nНевозможно остановить работу АЦП!\nSTOP_ADC"},
        {21, "Error #21\nНевозможно остановить работу АЦП!\nSTOP_ADC"},
        {22, "Error #22\nНевозможно прервать возможно незавершённый асинхронный запрос на приём данных!\nCancelIo"},
        {26, "Error #26\nНевозможно создать файл для записи получаемых с модуля данных"},
        {34, "Error #34\nНевозможно выделить память под буфер данных!"},
        {36, "Error #36\nНевозможно чтение файла данных!"},
        {0, "Error #0\nНеизвестная ошибка!"},
        {-1, "Error #-1\nНеизвестная ошибка!"},
        {37, "Error #37\nНеизвестная ошибка!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(modError::libraryErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST(LibraryErrorMessages, ShownAsCriticalBoxTitledWithTheProduct)
{
    ScriptedDialogs script;
    // The answer must be scripted before the call, because the box is raised inside it.
    script.expectMessage("Модуль не E14-140!");
    modError::ShowLibraryError(6);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].title, "Varnetrix");
    EXPECT_EQ(script.messages()[0].icon(), dialogs::vbCritical);
    EXPECT_EQ(script.messages()[0].buttons(), dialogs::vbOKOnly);
}
