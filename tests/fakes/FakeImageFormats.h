// What the stand-in image-format module saw, read by the tests through its export FakeImageState.
#pragma once

#include "vshell/Memory.h"

#include <stdint.h>

struct FakeImageCalls {
    int32_t created;
    int32_t released;
    int32_t decodes;
    int32_t failedCalls; // DecodeFailed
    int32_t cancelled;
    uint32_t languageId;
    MemoryManager* memory; // the last manager set
    int32_t cancelCheckSet;
    uint32_t lastFlags;
    int32_t lastMaxWidth, lastMaxHeight;
    uint32_t lastOptionsSize;
    uint32_t lastBackground;
    wchar_t lastPath[260];
};
