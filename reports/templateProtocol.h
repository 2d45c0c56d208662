// The template protocol (Report > По шаблону): a workbook the user prepared holds key texts in the
// cells where values are wanted; for every data file of the current file's folder and every channel
// that is on, each key that names the file's regime and the channel's type, place, direction and a
// quantity is replaced by that value. The template is only read: the filled copy goes to a new file.
#pragma once

#include "core/modValue.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QWidget;

namespace spreadsheet {
class XlsxTemplate;
}

namespace reports {

// "Varnetrix/" + regime + "/" + type name + "/" + place + "/" + direction + "/": the key of a
// channel without its quantity.
QString templateKeyStem(const MeasurementState &s, int32_t channel);

// The quantities of a channel's type with their value texts, from the state after the channel's
// values were recomputed: runout "ОУ", "А", "Ф", "См"; vibration the band means "ОУ/С" … "200Гц/С",
// the band maxima "ОУ/М" … "200Гц/М", "А", "Ф" and "1А", "1Ф" … "5А", "5Ф"; other types none.
std::vector<std::pair<QString, QString>> templateValues(const MeasurementState &s, int32_t channel);

// Fills the channel's keys: each key found takes its value (the first cell in find order that still
// holds it). Returns how many cells were filled.
int fillTemplateChannel(spreadsheet::XlsxTemplate &sheet, const MeasurementState &s, int32_t channel);

// The open dialog's filter.
inline constexpr char16_t kTemplateFilter[] = u"Шаблон протокола|*.xlsx;*.xls|Все файлы (*.*)|*.*";

// Report > По шаблону.
void runTemplateProtocol(QWidget *owner);

} // namespace reports
