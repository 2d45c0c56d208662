// Device services that open the module for one call: direct reading of all inputs, the device
// information texts and the digital lines.
#include "library/Varnetrix.h"
#include "library/deviceModule.h"
#include "platform/lusbapi/AnsiText.h"

#include <locale.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

using vnx::ModuleSession;
using vnx::OpenMode;

// Both the number of ADC inputs read and the size of one frame, so buffer sizes, the control table
// and the averaging loops must all use the same value.
constexpr int kInputs = 32;
constexpr int kTextBytes = 1000; // the buffers the caller passes hold at least this many bytes

// printf-style formatting of a UTF-8 template into a Windows-1251 text, with the C locale's decimal
// point whatever locale the program has set.
std::string format(const char *utf8Template, ...)
{
    // Only the template is converted here. Arguments for %s go in byte for byte, so they must
    // already be in Windows-1251 or plain ASCII.
    const std::string fmt = ansi::fromUtf8(utf8Template);
    // uselocale changes the locale of the calling thread only, so other threads of the program
    // keep theirs. If newlocale fails, the text is still formatted, with whatever locale the
    // thread has.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    va_list args;
    va_start(args, utf8Template);
    va_list again;
    // The first vsnprintf consumes args, so the second pass needs its own copy of the list.
    va_copy(again, args);
    // The first pass writes nothing and only returns the length. A negative result (a formatting
    // error) or zero leaves the text empty.
    const int n = std::vsnprintf(nullptr, 0, fmt.c_str(), args);
    std::string out;
    if (n > 0) {
        // The extra byte is for the zero vsnprintf writes at the end; the last resize drops it
        // again. For a text of 5 characters the size goes 6, then 5.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt.c_str(), again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    va_end(args);
    // The previous locale has to be back in place before the new one is freed, since a locale
    // still in use by the thread must not be freed.
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    return out;
}

// A text field of the module description: up to its size, stopping at its first zero.
template <std::size_t N>
std::string field(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

// Joins the parts with a newline between them and none at the end.
std::string lines(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string &p : parts) {
        if (!out.empty())
            out += '\n';
        out += p;
    }
    return out;
}

// Copies a text into a caller's buffer: at most 999 characters and always the terminating zero.
void put(char *buffer, const std::string &text)
{
    if (!buffer)
        return;
    // A text of 1200 bytes is cut to 999, with the zero at index 999. The texts have one byte per
    // character, so the cut cannot split one.
    const std::size_t n = std::min<std::size_t>(text.size(), kTextBytes - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Each of these text functions starts its answer with the number of the choice. Here every value
// from 2 up gives the same last text, so a value of 7 is also shown as "2 - ...".
std::string clockSourceText(unsigned v)
{
    if (v == 0)
        return ansi::fromUtf8("0 - Внутренние тактовые импульсы");
    if (v == 1)
        return ansi::fromUtf8("1 - Внешние тактовые импульсы");
    return ansi::fromUtf8("2 - Неправильный тип источника тактовых импульсов АЦП");
}

std::string clockOutputText(unsigned v)
{
    if (v == 0)
        return ansi::fromUtf8("0 - Запретить трансляцию тактовых импульсов");
    if (v == 1)
        return ansi::fromUtf8("1 - Разрешить трансляцию тактовых импульсов");
    return ansi::fromUtf8("2 - Неправильное значение трансляции тактовых импульсов");
}

std::string inputModeText(unsigned v)
{
    switch (v) {
    case 0: return ansi::fromUtf8("0 - Отсутствие синхронизации ввода");
    case 1: return ansi::fromUtf8("1 - Цифровая синхронизация начала ввода");
    case 2: return ansi::fromUtf8("2 - Цифровая покадровая синхронизация ввода");
    case 3: return ansi::fromUtf8("3 - Аналоговая синхронизация ввода");
    // Any value above 3 ends here and is shown with the number 4, not with its own.
    default: return ansi::fromUtf8("4 - Неправильная синхронизация ввода данных");
    }
}

// Any type other than 0 is shown as 1, the transition type.
std::string synchroTypeText(unsigned v)
{
    return v == 0 ? ansi::fromUtf8("0 - Аналоговая синхронизация по уровню")
                  : ansi::fromUtf8("1 - Аналоговая синхронизация по переходу");
}

// The meaning of the mode depends on the type: for level synchronization it is above or below,
// otherwise the direction of the crossing. A mode above 1 has no text and is shown as its bare
// number.
std::string synchroModeText(unsigned type, unsigned mode)
{
    if (mode > 1)
        return std::to_string(mode);
    if (type == 0)
        return ansi::fromUtf8(mode == 0 ? "0 - ВЫШЕ" : "1 - НИЖЕ");
    return ansi::fromUtf8(mode == 0 ? "0 - СНИЗУ-ВВЕРХ" : "1 - СВЕРХУ-ВНИЗ");
}

// Opens the module, runs op on its interface and releases it, whether or not opening worked. In
// this mode openModule returns before it fetches the device handle, so op may use only the
// interface it is given. A failed release replaces the code op returned.
template <typename Operation>
int32_t lineOperation(Operation op)
{
    ModuleSession s;
    int32_t r = vnx::openModule(s, OpenMode::Lines);
    if (r == vnx::kOk)
        r = op(*s.module);
    return vnx::releaseModule(s, r);
}

} // namespace

VARNETRIX_API int32_t ReadDataChannels(double *means, int32_t frames)
{
    // Checked before the module is opened, so bad arguments never touch the device. The upper
    // limit gives 65535 * 32 = 2097120 words, which fits the 32-bit count of the request.
    if (!means || frames < 1 || frames > 65535)
        return vnx::kBadParameters;
    ModuleSession s;
    // Every return after this point must go through done, or the interface would stay unreleased.
    auto done = [&](int32_t code) { return vnx::releaseModule(s, code); };
    if (int32_t r = vnx::openModule(s, OpenMode::Full))
        return done(r);
    lusbapi::ModuleInterface &m = *s.module;

    // The current parameters are read first, so the fields not set below go back to the module
    // with the values it reported.
    lusbapi::AdcParameters p{};
    if (!m.GET_ADC_PARS(&p))
        return done(vnx::kGetAdcPars);
    p.clockSource = 0;
    p.clockOutput = 0;
    p.inputMode = 0;
    p.channelCount = kInputs;
    // Entries 0 to 31 get the values 32 to 63. Entry k fills word k of every frame, which the
    // averaging below relies on.
    for (int k = 0; k < kInputs; ++k)
        p.controlTable[k] = static_cast<uint16_t>(k + 32);
    // At 32 kHz one sample takes 1/32 ms, and the delay between frames is set to the same length.
    p.adcRateKHz = 32.0;
    p.interFrameDelayMs = 1.0 / 32.0;
    if (!m.SET_ADC_PARS(&p))
        return done(vnx::kSetAdcPars);

    const std::size_t words = static_cast<std::size_t>(frames) * kInputs;
    std::unique_ptr<int16_t[]> buffer;
    // An injected fault leaves the buffer empty, so it takes the same path as an allocation that
    // really failed.
    if (!vnx::faultInjected("ReadBuffer"))
        buffer.reset(new (std::nothrow) int16_t[words]());
    if (!buffer)
        return done(vnx::kReadBuffer);
    if (!m.STOP_ADC())
        return done(vnx::kStopBefore);
    // The last field is the time limit in milliseconds: the expected duration of the reading plus
    // one second. For 100 frames at 32 kHz it is 3200 / 32 + 1000 = 1100.
    lusbapi::IoRequest request{buffer.get(), static_cast<uint32_t>(words), 0, nullptr,
                               static_cast<uint32_t>(static_cast<double>(words) / p.adcRateKHz + 1000.0)};
    if (!m.START_ADC())
        return done(vnx::kStartAdc);
    if (!m.ReadData(&request))
        return done(vnx::kReadData);

    // The means are gathered locally, because stopping the ADC can still fail and the caller's
    // array must then stay unchanged.
    double result[kInputs];
    for (int k = 0; k < kInputs; ++k) {
        int64_t sum = 0;
        for (int32_t f = 0; f < frames; ++f)
            sum += buffer[static_cast<std::size_t>(f) * kInputs + k];
        // The division is done in integers and drops the fraction towards zero: a sum of 7 over 2
        // frames gives 3, a sum of -7 gives -3.
        result[k] = static_cast<double>(sum / frames);
    }
    if (!m.STOP_ADC())
        return done(vnx::kStopAfter);
    if (!lusbapi::CancelIo(s.handle))
        return done(vnx::kCancelIo);
    // Reached only when every step up to here succeeded. The release comes after it, so code 12
    // can be returned with the means already filled in.
    std::copy(result, result + kInputs, means);
    return done(vnx::kOk);
}

namespace {

// The texts of MainInfoE140 for the module opened in s: 0, or the code of the step that failed.
int32_t describeModule(ModuleSession &s, char *text1, char *text2, char *text3, char *text4, char *text5,
                       char *text6, char *text7, char *text8)
{
    const lusbapi::ModuleDescription &d = s.description;

    const std::string bus = s.usbSpeed == 0
                                ? ansi::fromUtf8("Модуль работает c USB шиной в режиме Full-Speed Mode (12 Мбит/c) ")
                                : ansi::fromUtf8("Модуль работает c USB шиной в режиме High-Speed Mode (480 Мбит/c)");
    // The high 16 bits of the version are the major number and the low 16 bits the minor one:
    // 0x00030004 is shown as 3.4.
    put(text1, lines({format("Библиотека Lusbapi.dll версии %1u.%1u", s.version >> 16, s.version & 0xFFFFu),
                      format("Модуль %s подключен к виртуальному слоту #%d", s.name, s.slot), bus}));
    put(text2, lines({format("******* Общая информация о модуле *******"),
                      format("Фирма-изготовитель: %s", field(d.module.maker).c_str()),
                      format("Модуль: %s", field(d.module.name).c_str()),
                      format("Серийный номер: %s", field(d.module.serial).c_str()),
                      format("Ревизия: %c", d.module.revision),
                      format("Комментарий: %s", field(d.module.comment).c_str())}));
    // This text and the next four are written only if the description marks the part as present.
    // Otherwise the caller's buffer is left as it was, so the caller should clear it beforehand.
    if (d.usbInterface.present == 1)
        put(text3, lines({format("******* Информация об интерфейсе *******"),
                          format("Название интерфейса: %s", field(d.usbInterface.name).c_str()),
                          format("Комментарий: %s", field(d.usbInterface.comment).c_str())}));
    if (d.mcu.present == 1)
        put(text4,
            lines({format("******* Общая информация об используемом исполнительном устройстве типа микроконтроллер "
                          "(MCU) *******"),
                   format("Название MCU: %s", field(d.mcu.name).c_str()),
                   format("Тактовая частота работы MCU %8.3f кГц", d.mcu.clockKHz),
                   format("Комментарий: %s", field(d.mcu.comment).c_str())}));
    // Only the first offset and the first scale coefficient are shown, here and for the DAC.
    if (d.adc.present == 1)
        put(text5, lines({format("******* Общая информация об используемом устройстве типа АЦП *******"),
                          format("Название АЦП: %s", field(d.adc.name).c_str()),
                          format("Корректировочные коэффициенты смещения нуля АЦП: %f", d.adc.zeroOffset[0]),
                          format("Корректировочные коэффициенты масштаба АЦП: %f", d.adc.scale[0]),
                          format("Комментарий: %s", field(d.adc.comment).c_str())}));
    if (d.dac.present == 1)
        put(text6, lines({format("******* Общая информация об используемом устройстве типа ЦАП *******"),
                          format("Название ЦАП: %s", field(d.dac.name).c_str()),
                          format("Корректировочные коэффициенты смещения нуля ЦАП: %f", d.dac.zeroOffset[0]),
                          format("Корректировочные коэффициенты масштаба ЦАП: %f", d.dac.scale[0]),
                          format("Комментарий: %s", field(d.dac.comment).c_str())}));
    if (d.digitalIo.present == 1)
        put(text7,
            lines({format("******* Общая информация об используемом устройстве цифрового ввода-вывода *******"),
                   format("Название цифровой микросхемы: %s", field(d.digitalIo.name).c_str()),
                   format("Количество входных линий: %d", static_cast<int>(d.digitalIo.inputLines)),
                   format("Количество выходных линий: %d", static_cast<int>(d.digitalIo.outputLines)),
                   format("Комментарий: %s", field(d.digitalIo.comment).c_str())}));

    // The parameters are read last, so if this fails the earlier texts are already in the caller's
    // buffers and only text8 is untouched.
    lusbapi::AdcParameters p{};
    if (!s.module->GET_ADC_PARS(&p))
        return vnx::kGetAdcPars;
    put(text8, lines({format("******* Текущие параметры работы АЦП *******"),
                      format("Источник тактовых импульсов: %s", clockSourceText(p.clockSource).c_str()),
                      format("Трансляция тактовых импульсов: %s", clockOutputText(p.clockOutput).c_str()),
                      format("Режим синхронизации ввода данных: %s", inputModeText(p.inputMode).c_str()),
                      format("Тип аналоговой синхронизации: %s", synchroTypeText(p.synchroAdType).c_str()),
                      format("Режим аналоговой синхронизации: %s",
                             synchroModeText(p.synchroAdType, p.synchroAdMode).c_str()),
                      format("Канал аналоговой синхронизации: %u", static_cast<unsigned>(p.synchroAdChannel)),
                      format("Порог срабатывания аналоговой синхронизации: %d", static_cast<int>(p.synchroAdPorog)),
                      format("Число активных каналов (размер кадра): %u", static_cast<unsigned>(p.channelCount)),
                      format("Частота работы АЦП: %f кГц", p.adcRateKHz),
                      format("Межкадровая задержка: %f мс", p.interFrameDelayMs),
                      format("Частота кадра: %f Гц", p.frameRateHz)}));
    return vnx::kOk;
}

} // namespace

VARNETRIX_API int32_t MainInfoE140(char *text1, char *text2, char *text3, char *text4, char *text5, char *text6,
                                   char *text7, char *text8)
{
    ModuleSession s;
    auto done = [&](int32_t code) { return vnx::releaseModule(s, code); };
    if (int32_t r = vnx::openModule(s, OpenMode::Info))
        return done(r);
    // The texts take memory of their own: without it the module is released all the same, with the
    // code of a failed memory request.
    try {
        // If describeModule throws, done has not run yet, so the release in the handler is the
        // only one. Some of the texts may have been written by then.
        return done(describeModule(s, text1, text2, text3, text4, text5, text6, text7, text8));
    } catch (const std::bad_alloc &) {
        return done(vnx::kReadBuffer);
    }
}

VARNETRIX_API int32_t DigitalLinesEnableTtlOut(int32_t enable)
{
    return lineOperation([&](lusbapi::ModuleInterface &m) {
        // Only the low byte is passed on: 1 stays 1, while 256 becomes 0.
        return m.ENABLE_TTL_OUT(static_cast<uint8_t>(enable & 0xFF)) ? vnx::kOk : vnx::kEnableTtlOut;
    });
}

VARNETRIX_API int32_t DigitalLinesTtlIn(int32_t *lines)
{
    if (!lines)
        return vnx::kBadParameters;
    return lineOperation([&](lusbapi::ModuleInterface &m) {
        // The lines are read into a local 16-bit value, so a failed read leaves the caller's
        // variable unchanged and a good one gives 0 to 65535.
        uint16_t v = 0;
        if (!m.TTL_IN(&v))
            return vnx::kTtlIn;
        *lines = v;
        return vnx::kOk;
    });
}

VARNETRIX_API int32_t DigitalLinesTtlOut(int32_t lines)
{
    return lineOperation([&](lusbapi::ModuleInterface &m) {
        // Only the low 16 bits are output: 0x12345 sets the lines to 0x2345, and -1 sets all
        // sixteen.
        return m.TTL_OUT(static_cast<uint16_t>(lines & 0xFFFF)) ? vnx::kOk : vnx::kTtlOut;
    });
}
