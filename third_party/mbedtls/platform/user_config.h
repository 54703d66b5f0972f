/* Our changes to mbedTLS's default configuration, seen by the library and every file that uses it. */
#pragma once

/* AES-GCM through the platform's BCrypt (gcm_bcrypt.c): mbedTLS 2.28 encrypts one 16-byte block per
 * call and moves about 150 MiB/s here; BCrypt, on the processor's AES instructions, some 4 GiB/s. */
#define MBEDTLS_GCM_ALT
