/* mbedTLS's GCM interface on the platform's BCrypt. The TLS record layer needs the one-shot calls:
 * mbedtls_gcm_crypt_and_tag (encryption) and mbedtls_gcm_auth_decrypt, with 12-byte nonces and tags
 * of 12 to 16 bytes, which BCrypt takes as they are. The streaming calls (starts, update, finish)
 * and decryption without a tag check are refused: nothing the client uses needs them. */
#include "mbedtls/gcm.h"

#include "mbedtls/platform_util.h"

#include <windows.h>
#include <bcrypt.h>
#include <limits.h>
#include <string.h>

#ifndef STATUS_AUTH_TAG_MISMATCH
#define STATUS_AUTH_TAG_MISMATCH ((NTSTATUS)0xC000A002L)
#endif

/* Destroys the key before closing the provider it was generated from, then nulls both handles so
   that a second release (a new setkey, or free after a failed setkey) does nothing. */
static void release(mbedtls_gcm_context *ctx)
{
    if (ctx->key != NULL) {
        BCryptDestroyKey(ctx->key);
    }
    if (ctx->algorithm != NULL) {
        BCryptCloseAlgorithmProvider(ctx->algorithm, 0);
    }
    ctx->key = NULL;
    ctx->algorithm = NULL;
}

void mbedtls_gcm_init(mbedtls_gcm_context *ctx)
{
    /* Both handles start null, so free or release on a context that was never keyed closes
       nothing. */
    memset(ctx, 0, sizeof(*ctx));
}

int mbedtls_gcm_setkey(mbedtls_gcm_context *ctx, mbedtls_cipher_id_t cipher, const unsigned char *key,
                       unsigned int keybits)
{
    BCRYPT_ALG_HANDLE algorithm = NULL;
    BCRYPT_KEY_HANDLE handle = NULL;
    /* Only AES with 128, 192 or 256 bits is accepted; for example, 256 bits gives a 32-byte key
       through keybits / 8. */
    if (cipher != MBEDTLS_CIPHER_ID_AES || (keybits != 128 && keybits != 192 && keybits != 256)) {
        return MBEDTLS_ERR_GCM_BAD_INPUT;
    }
    /* Dropping the old handles first lets a context be rekeyed without leaking them. If any later
       step fails, the context is left without a key, and run then refuses it with BAD_INPUT. */
    release(ctx);
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, NULL, 0) != 0) {
        return MBEDTLS_ERR_GCM_HW_ACCEL_FAILED;
    }
    /* The property length comes from sizeof, which counts the string's terminating null character. */
    if (BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE, (PUCHAR) BCRYPT_CHAIN_MODE_GCM,
                          sizeof(BCRYPT_CHAIN_MODE_GCM), 0) != 0 ||
        BCryptGenerateSymmetricKey(algorithm, &handle, NULL, 0, (PUCHAR) key, keybits / 8, 0) != 0) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
        return MBEDTLS_ERR_GCM_HW_ACCEL_FAILED;
    }
    ctx->algorithm = algorithm;
    ctx->key = handle;
    return 0;
}

static int run(mbedtls_gcm_context *ctx, int encrypt, size_t length, const unsigned char *iv, size_t iv_len,
               const unsigned char *add, size_t add_len, const unsigned char *input, unsigned char *output,
               unsigned char *tag, size_t tag_len)
{
    /* For a zero-length message, BCrypt is given this one-byte buffer instead of the caller's
       pointers, while every length passed stays 0. Only the tag over the additional data is then
       computed or checked. */
    static unsigned char empty[1];
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    ULONG done = 0;
    NTSTATUS status;
    /* BCrypt takes ULONG lengths, so larger sizes are refused here rather than truncated by the
       casts below. */
    if (ctx->key == NULL || iv_len != 12 || tag_len < 12 || tag_len > 16 || length > ULONG_MAX ||
        add_len > ULONG_MAX) {
        return MBEDTLS_ERR_GCM_BAD_INPUT;
    }
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = (PUCHAR) iv;
    info.cbNonce = (ULONG) iv_len;
    info.pbAuthData = add_len > 0 ? (PUCHAR) add : NULL;
    info.cbAuthData = (ULONG) add_len;
    /* On encryption, BCrypt writes the tag here. On decryption, it reads the expected tag from
       here and compares it. */
    info.pbTag = tag;
    info.cbTag = (ULONG) tag_len;
    if (length == 0) {
        input = empty;
        output = empty;
    }
    if (encrypt) {
        status = BCryptEncrypt(ctx->key, (PUCHAR) input, (ULONG) length, &info, NULL, 0, output, (ULONG) length,
                               &done, 0);
    } else {
        status = BCryptDecrypt(ctx->key, (PUCHAR) input, (ULONG) length, &info, NULL, 0, output, (ULONG) length,
                               &done, 0);
    }
    if (status == STATUS_AUTH_TAG_MISMATCH) {
        /* Clears the output buffer so that plaintext whose tag failed is not left in the caller's
           buffer. */
        mbedtls_platform_zeroize(output, length);
        return MBEDTLS_ERR_GCM_AUTH_FAILED;
    }
    /* Any other failing status, or a short byte count, is reported as HW_ACCEL_FAILED. */
    return status == 0 && done == length ? 0 : MBEDTLS_ERR_GCM_HW_ACCEL_FAILED;
}

int mbedtls_gcm_crypt_and_tag(mbedtls_gcm_context *ctx, int mode, size_t length, const unsigned char *iv,
                              size_t iv_len, const unsigned char *add, size_t add_len, const unsigned char *input,
                              unsigned char *output, size_t tag_len, unsigned char *tag)
{
    /* Decryption goes through mbedtls_gcm_auth_decrypt, which always checks the tag. */
    if (mode != MBEDTLS_GCM_ENCRYPT) {
        return MBEDTLS_ERR_GCM_BAD_INPUT;
    }
    return run(ctx, 1, length, iv, iv_len, add, add_len, input, output, tag, tag_len);
}

int mbedtls_gcm_auth_decrypt(mbedtls_gcm_context *ctx, size_t length, const unsigned char *iv, size_t iv_len,
                             const unsigned char *add, size_t add_len, const unsigned char *tag, size_t tag_len,
                             const unsigned char *input, unsigned char *output)
{
    /* The caller's tag is const, but run passes a writable tag pointer on to BCrypt, so it is
       copied here first. Tags longer than 16 bytes are refused before the copy; tags shorter than
       12 bytes are refused in run. */
    unsigned char expected[16];
    if (tag_len > sizeof(expected)) {
        return MBEDTLS_ERR_GCM_BAD_INPUT;
    }
    memcpy(expected, tag, tag_len);
    return run(ctx, 0, length, iv, iv_len, add, add_len, input, output, expected, tag_len);
}

int mbedtls_gcm_starts(mbedtls_gcm_context *ctx, int mode, const unsigned char *iv, size_t iv_len,
                       const unsigned char *add, size_t add_len)
{
    (void) ctx, (void) mode, (void) iv, (void) iv_len, (void) add, (void) add_len;
    return MBEDTLS_ERR_GCM_BAD_INPUT;
}

int mbedtls_gcm_update(mbedtls_gcm_context *ctx, size_t length, const unsigned char *input, unsigned char *output)
{
    (void) ctx, (void) length, (void) input, (void) output;
    return MBEDTLS_ERR_GCM_BAD_INPUT;
}

int mbedtls_gcm_finish(mbedtls_gcm_context *ctx, unsigned char *tag, size_t tag_len)
{
    (void) ctx, (void) tag, (void) tag_len;
    return MBEDTLS_ERR_GCM_BAD_INPUT;
}

void mbedtls_gcm_free(mbedtls_gcm_context *ctx)
{
    /* A null context is accepted and ignored. */
    if (ctx == NULL) {
        return;
    }
    release(ctx);
}
