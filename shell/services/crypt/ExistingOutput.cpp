// Replacing an existing output file.
#include "ExistingOutput.h"
#include "ShellResources.h"

namespace shell {
namespace {

constexpr uint32_t kRomAttributes = kAttrInRom | kAttrRomModule;

} // namespace

ReplaceOutcome PrepareReplace(RunServices& run, CryptPrompts& prompts, const wchar_t* target,
                              const CeFindData& existing, const CeFindData* source, AsideFile* aside,
                              std::minstd_rand& random, uint32_t* failure) {
    // The module would write a file where a folder is: moving the folder aside and deleting it after
    // the module's success would not work, and writing over it cannot.
    if (existing.attributes & kAttrDirectory) {
        *failure = ERROR_ALREADY_EXISTS;
        run.ReportFailure(IDS_CANNOT_OVERWRITE, target, *failure, nullptr);
        return ReplaceOutcome::Failed;
    }
    if (!run.ConfirmReplace(target, existing, source)) return ReplaceOutcome::Skipped;
    const uint32_t error = aside->MoveAside(target, existing.attributes, random);
    if (error == 0) return ReplaceOutcome::GoOn;
    if (existing.attributes & kRomAttributes)
        return prompts.AskWriteOverRom(run.Owner(), target) ? ReplaceOutcome::GoOn : ReplaceOutcome::Skipped;
    *failure = error;
    run.ReportFailure(IDS_CANNOT_OVERWRITE, target, error, nullptr);
    return ReplaceOutcome::Failed;
}

} // namespace shell
