// Results of the archive library: 0 is success, Win32 error numbers pass through from the drivers,
// and the library's own codes start at 37111.
#pragma once

#include <new>
#include <stdint.h>

namespace zip {

typedef uint32_t Status;

constexpr Status kOk = 0;

constexpr Status ZIP_E_BAD_PASSWORD = 37111;  // password missing or wrong
constexpr Status ZIP_E_SHORT_COPY = 37112;    // the source ended while raw bytes were copied
constexpr Status ZIP_E_KIND_MISMATCH = 37114; // a file asked where a folder is, or the reverse
constexpr Status ZIP_E_ABORTED = 37115;       // the progress callback stopped a commit
constexpr Status ZIP_E_NO_MORE = 37116;       // enumeration finished
constexpr Status ZIP_E_NOT_SUPPORTED = 37118; // set info; write access to an existing entry
constexpr Status ZIP_E_BAD_METHOD = 37877;    // compression other than stored or deflated
constexpr Status ZIP_E_UPDATE_FAILED = 37878; // a step of the open update failed
constexpr Status ZIP_E_EMPTY_NAME = 37880;    // empty path
constexpr Status ZIP_E_BUSY = 37881;          // an entry is being written
constexpr Status ZIP_E_STRUCTURE = 37885;     // damaged structure, data error, CRC or authentication mismatch
constexpr Status ZIP_E_TRUNCATED = 37886;     // a header could not be read in full

// Win32 numbers the library reports itself.
constexpr Status kErrFileNotFound = 2;
constexpr Status kErrPathNotFound = 3;
constexpr Status kErrNoMemory = 8;
constexpr Status kErrReadFault = 30;
constexpr Status kErrNotSupported = 50;
constexpr Status kErrFileExists = 80;
constexpr Status kErrInvalidParameter = 87;
constexpr Status kErrBadName = 123;
constexpr Status kErrFolderNotEmpty = 145;
constexpr Status kErrNameTooLong = 206;
constexpr Status kErrFileTooLarge = 223; // beyond what a ZIP without 64-bit records can hold

// Returns from the calling function when a step fails.
#define ZIP_RETURN_IF_FAILED(expr)                                                                           \
    do {                                                                                                     \
        const ::zip::Status status_ = (expr);                                                                \
        if (status_ != ::zip::kOk) return status_;                                                           \
    } while (0)

// Runs `body` and turns an exception (an allocation that failed) into a status: no exception leaves
// a table of operations.
template <typename Body> Status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    } catch (...) {
        return kErrInvalidParameter;
    }
}

} // namespace zip
