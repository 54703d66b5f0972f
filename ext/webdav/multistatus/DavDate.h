// Dates of WebDAV properties: the ISO 8601 form of creationdate ("2009-01-15T10:20:30-05:00") and the
// RFC 1123 form of getlastmodified ("Thu, 15 Jan 2009 10:20:30 GMT"), read by one forgiving scanner.
#pragma once

#include <windows.h>

#include <string_view>

namespace webdav {

// Reads a time, a date and a zone offset from `text` and gives the moment in UTC. False (and a zero
// time) when no valid date can be read, or when a month name is not one of Jan to Dec.
bool ParseDavDate(const char* text, FILETIME* utc);
bool ParseDavDate(std::string_view text, FILETIME* utc);

} // namespace webdav
