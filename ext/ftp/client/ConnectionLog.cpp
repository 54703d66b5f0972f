/*
 * Appends text to the log and adds a missing line end, but drops new text once the log has reached
 * kLimit bytes; Format first renders into a 512-byte buffer.
 */
#include "client/ConnectionLog.h"

#include <stdarg.h>
#include <stdio.h>

namespace ftp {

void ConnectionLog::Write(const std::string& text) {
    if (m_text.size() >= kLimit) return;
    m_text += text;
    if (text.empty() || text.back() != '\n') m_text += '\n';
}

void ConnectionLog::Format(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    Write(line);
}

} // namespace ftp
