# The binding of the outside encryption module, relative to shell/.
set(VSHELL_CRYPT_SOURCES
  services/crypt/AsideFile.cpp
  services/crypt/CryptModule.cpp
  services/crypt/CryptPrompts.cpp
  services/crypt/Encryption.cpp
  services/crypt/EncryptionLoop.cpp
  services/crypt/ExistingOutput.cpp)
# The encryption tests load the stand-in module of tests/fakes (target fake_crypt).
set(VSHELL_CRYPT_TESTS
  services/crypt/tests/AsideFileTests.cpp
  services/crypt/tests/EncryptionTests.cpp)
