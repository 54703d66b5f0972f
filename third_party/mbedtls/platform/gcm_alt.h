/* The GCM context of gcm_bcrypt.c: a BCrypt AES key in GCM chaining mode. */
#pragma once

#include <stddef.h>

typedef struct mbedtls_gcm_context {
    void *algorithm; /* BCRYPT_ALG_HANDLE */
    void *key;       /* BCRYPT_KEY_HANDLE */
} mbedtls_gcm_context;
