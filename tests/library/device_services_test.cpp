// Direct reading, the device-information texts, the digital lines and the library version.
#include "library/Varnetrix.h"
#include "platform/lusbapi/AnsiText.h"
#include "tests/library/device_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Eight text buffers, one for each argument of MainInfoE140. They start zeroed, so a text the call
// does not write reads back as empty.
struct Texts {
    char t[8][1001];
    Texts() { std::memset(t, 0, sizeof t); }
    int32_t fill() { return MainInfoE140(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]); }
    // Numbers the texts from 1, while the array behind them counts from 0: t[3] reads the buffer
    // t.t[2]. An index outside 1 to 8 would read beyond the array.
    std::string operator[](int i) const { return t[i - 1]; }
};

// The sources hold the expected text in UTF-8, so it is converted to the library's encoding before
// the bytes are searched.
bool has(const std::string &text, const char *utf8) { return text.find(ansi::fromUtf8(utf8)) != std::string::npos; }

} // namespace

TEST(DeviceServices, ReadDataChannelsGivesTruncatedMeansOfRawCodes)
{
    // Both counters begin at their start value again in every reading: the 4-frame case sums from
    // -3 and from 7 although a 1-frame reading came before it.
    SimulatedModule module("input1 = counter -3 1\ninput2 = code 100\ninput32 = counter 7 -2\n");
    struct {
        int32_t frames;
        double first, second, last;
    } cases[] = {
        {1, -3, 100, 7},  // the codes of that one frame
        {4, -1, 100, 4},  // (-3-2-1+0)/4 = -1.5 -> -1; (7+5+3+1)/4 = 4
        {5, -1, 100, 3},  // (-3..1)/5 = -1; (7+5+3+1-1)/5 = 3
    };
    // The negative mean tells truncation from rounding down: -6/4 must give -1, where a floor
    // would give -2.
    for (const auto &c : cases) {
        double means[32];
        ASSERT_EQ(ReadDataChannels(means, c.frames), 0);
        EXPECT_EQ(means[0], c.first) << c.frames;
        EXPECT_EQ(means[1], c.second) << c.frames;
        EXPECT_EQ(means[31], c.last) << c.frames;
    }
    // The marker value is set once and checked after all three failing calls, so none of them may
    // write the first mean.
    double untouched[32];
    for (double &v : untouched)
        v = 12345.0;
    EXPECT_EQ(ReadDataChannels(untouched, 0), 17);
    EXPECT_EQ(ReadDataChannels(untouched, 65536), 17);
    // The fault can be set while the module object lives, because the settings and faults are read
    // again at each interface created.
    SimulatedModule::setFaults("CancelIo");
    EXPECT_EQ(ReadDataChannels(untouched, 2), 22);
    EXPECT_EQ(untouched[0], 12345.0) << "a failed reading leaves the means as they were";
}

TEST(DeviceServices, MainInfoDescribesLibraryModuleAndCurrentAdcParameters)
{
    SimulatedModule module("serial = SN0042\nrevision = C\nusb_speed = 1\n");
    double means[32];
    ASSERT_EQ(ReadDataChannels(means, 1), 0); // leaves the module at 32 inputs, 32 kHz
    Texts t;
    ASSERT_EQ(t.fill(), 0);
    EXPECT_EQ(t[1], ansi::fromUtf8("Библиотека Lusbapi.dll версии 3.1\n"
                                   "Модуль E140 подключен к виртуальному слоту #0\n"
                                   "Модуль работает c USB шиной в режиме High-Speed Mode (480 Мбит/c)"));
    EXPECT_TRUE(has(t[2], "******* Общая информация о модуле *******\nФирма-изготовитель: Varnetrix\n"
                          "Модуль: E140\nСерийный номер: SN0042\nРевизия: C\nКомментарий: "));
    // The settings above name no calibration, so these figures are the simulated module's
    // defaults.
    EXPECT_TRUE(has(t[5], "\nКорректировочные коэффициенты смещения нуля АЦП: -2.500000\n"
                          "Корректировочные коэффициенты масштаба АЦП: 1.001200\n"));
    EXPECT_TRUE(has(t[4], "\nТактовая частота работы MCU 16000.000 кГц\n"));
    EXPECT_TRUE(has(t[7], "\nКоличество входных линий: 16\nКоличество выходных линий: 16\n"));
    // The figures agree with each other: 32 kHz shared by 32 channels is 1000 frames a second, and
    // 0.031250 ms is one period of 32 kHz.
    EXPECT_EQ(t[8], ansi::fromUtf8("******* Текущие параметры работы АЦП *******\n"
                                   "Источник тактовых импульсов: 0 - Внутренние тактовые импульсы\n"
                                   "Трансляция тактовых импульсов: 0 - Запретить трансляцию тактовых импульсов\n"
                                   "Режим синхронизации ввода данных: 0 - Отсутствие синхронизации ввода\n"
                                   "Тип аналоговой синхронизации: 0 - Аналоговая синхронизация по уровню\n"
                                   "Режим аналоговой синхронизации: 0 - ВЫШЕ\n"
                                   "Канал аналоговой синхронизации: 0\n"
                                   "Порог срабатывания аналоговой синхронизации: 0\n"
                                   "Число активных каналов (размер кадра): 32\n"
                                   "Частота работы АЦП: 32.000000 кГц\n"
                                   "Межкадровая задержка: 0.031250 мс\n"
                                   "Частота кадра: 1000.000000 Гц"));
}

TEST(DeviceServices, MainInfoLeavesTheTextsOfAbsentPartsAlone)
{
    SimulatedModule module("interface = 0\ndigital_io = 0\nname = e140\nusb_speed = 0\n");
    Texts t;
    // This is text 3. Filling it first shows that the call leaves it alone instead of clearing it.
    std::strcpy(t.t[2], "caller's");
    ASSERT_EQ(t.fill(), 0) << "any module name is accepted here";
    EXPECT_EQ(t[3], "caller's");
    EXPECT_EQ(t[7], "");
    EXPECT_FALSE(t[6].empty());
    EXPECT_TRUE(has(t[1], "Модуль e140 подключен"));
    EXPECT_TRUE(has(t[1], "Full-Speed Mode (12 Мбит/c) "));

    SimulatedModule::setFaults("GET_ADC_PARS");
    // A fresh set, so that whatever it holds comes from the failing call and not from the
    // successful one above.
    Texts failed;
    EXPECT_EQ(failed.fill(), 9);
    EXPECT_FALSE(failed[2].empty()) << "texts 1 to 7 are written before the ADC parameters are read";
    EXPECT_EQ(failed[8], "");
}

TEST(DeviceServices, DigitalLines)
{
    SimulatedModule module("ttl_in = 0x8000\n");
    int32_t lines = -1;
    ASSERT_EQ(DigitalLinesTtlIn(&lines), 0);
    // Bit 15 must arrive as a positive number; a sign-extended 16-bit value would be -32768.
    EXPECT_EQ(lines, 32768) << "only line 15 high";

    // With a loopback the inputs read the outputs while they are enabled; the outputs are kept
    // from one call to the next.
    SimulatedModule loop("ttl_in = 0x00FF\nttl_loopback = 1\n");
    // Stores 0x1234, since bit 16 of 0x11234 is dropped. The second module's settings are the ones
    // in force, as both objects set the same environment variable.
    ASSERT_EQ(DigitalLinesTtlOut(0x11234), 0); // only the low 16 bits are lines
    ASSERT_EQ(DigitalLinesEnableTtlOut(0x100), 0); // low byte 0: disable
    ASSERT_EQ(DigitalLinesTtlIn(&lines), 0);
    EXPECT_EQ(lines, 0x00FF);
    // The low byte of -1 is 0xFF, which is not 0, so this enables the outputs. The value stored
    // before they were disabled must then appear on the inputs.
    ASSERT_EQ(DigitalLinesEnableTtlOut(-1), 0);
    ASSERT_EQ(DigitalLinesTtlIn(&lines), 0);
    EXPECT_EQ(lines, 0x1234);
}

TEST(DeviceServices, VersionNeedsNoModule)
{
    // With this fault a module cannot be opened, so a version call that tried to open one would
    // not return 0.
    SimulatedModule module("", "CreateLInstance");
    int32_t major = 0, minor = 0, revision = 0;
    EXPECT_EQ(VarnetrixVersionDLL(&major, &minor, &revision), 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 9);
    EXPECT_EQ(revision, 12);
}
