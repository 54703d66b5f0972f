// VShellStreamOpp: every copy, move, delete, duplicate, extract, restore, encrypt and decrypt of the
// system runs here.
#include "engine/EngineRun.h"
#include "vshell/Exports.h"

#include <new>

extern "C" uint32_t VShellStreamOpp(StreamOppRequest* request) {
    if (!request || request->size != sizeof(StreamOppRequest)) return kErrInvalidParameter;
    if (request->count == 0 || !request->items) return kErrInvalidParameter;
    try {
        shell::EngineRun run(*request);
        const uint32_t result = run.Run();
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return result;
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    } catch (...) {
        return kErrCannotContinue;
    }
}
