// Windows-1251 texts at the file boundary: data files keep one byte per character in the Cyrillic
// code page, left-aligned and blank-filled to the field width. The program's texts are QString.
// The byte table is built once from the C library's iconv ("CP1251").
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace cp1251 {

// `size` bytes of Windows-1251 text, one character per byte; nothing is cut or trimmed.
QString decode(const char *bytes, std::size_t size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

// One byte per UTF-16 unit of `text`; a character the code page lacks becomes '?'.
QByteArray encode(const QString &text);

// Writes `text` into a fixed field of `width` bytes: cut to its first `width` characters, then
// filled up with blanks (0x20).
void encodeField(const QString &text, char *field, std::size_t width);

} // namespace cp1251
