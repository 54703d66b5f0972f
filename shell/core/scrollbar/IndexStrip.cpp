// The strip for a label type.
#include "IndexStrip.h"

#include "StripFactories.h"

namespace shell {

IndexStrip* CreateIndexStrip(uint32_t labelType, StripHost& host) {
    switch (labelType & 0xFF) {
    case kLabelSize:
        return CreateSizeStrip(host);
    case kLabelDate:
        return CreateDateStrip(host);
    case kLabelLetters:
        return CreateLetterStrip(host);
    default:
        return nullptr;
    }
}

} // namespace shell
