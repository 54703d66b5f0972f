// An output file of the encryption module that exists already: the run's question, then the old file
// moved aside so that it survives a failed or cancelled run of the module.
#pragma once

#include "AsideFile.h"
#include "CryptPrompts.h"
#include "services/engine/RunServices.h"

namespace shell {

enum class ReplaceOutcome {
    GoOn,    // the output name is free (the old file is aside), or a file in ROM is to be written over
    Skipped, // the user declined (the question, or writing over ROM); Cancelled() tells a cancel
    Failed,  // reported already; the old file is as it was
};

// `target` is the existing output (device path), `existing` its find data, `source` the source's
// find data or null. A folder of that name is never replaced. When the old file cannot be moved
// aside and is in ROM (attributes & 0x2040) the user is asked whether to write over it; any other
// failure is reported as "无法覆盖文件“%s”。" and its code goes to `failure`.
ReplaceOutcome PrepareReplace(RunServices& run, CryptPrompts& prompts, const wchar_t* target,
                              const CeFindData& existing, const CeFindData* source, AsideFile* aside,
                              std::minstd_rand& random, uint32_t* failure);

} // namespace shell
