// Owners for what a driver hands out: a stream goes back to its driver's CloseStream, and a find
// to its FindClose, when its owner is dropped, so that no path (an early return, an allocation that
// fails) leaves a file or an enumeration open.
#pragma once

#include "archive/FileDriver.h"

#include <memory>

namespace zip {

struct ReturnToDriver {
    FileDriver* driver = nullptr;
    void operator()(ByteStream* stream) const {
        if (driver && stream) driver->CloseStream(stream);
    }
};

typedef std::unique_ptr<ByteStream, ReturnToDriver> DriverStream;

struct CloseFind {
    FileDriver* driver = nullptr;
    void operator()(FindHandle* find) const {
        if (driver && find) driver->FindClose(find);
    }
};

typedef std::unique_ptr<FindHandle, CloseFind> DriverFind;

} // namespace zip
