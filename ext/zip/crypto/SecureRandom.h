// Unpredictable bytes from the system's cryptographic generator, for salts and cipher headers.
#pragma once

#include <stddef.h>

namespace zip {

// False when the system could not supply them; callers must then refuse to encrypt.
bool SecureRandom(void* buffer, size_t size);

} // namespace zip
