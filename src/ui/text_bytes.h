// Settings, names and paths are bytes in the system's 8-bit encoding; the
// widgets show them as text.
#pragma once

#include <QString>

#include <string>

namespace kovrel::ui {

// On Linux the encoding is UTF-8: fromUtf8 is the same conversion without the
// codec lookup that made filling a list of thousands of servers slow.
inline QString textOf(const std::string& bytes)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}

inline std::string bytesOf(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

}  // namespace kovrel::ui
