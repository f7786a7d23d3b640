#!/bin/sh
# Remakes the account key fixture: a PKCS #1 RSA key in DER, as accounts
# store it. Run from this folder.
set -eu
openssl genrsa -traditional 2048 | openssl rsa -traditional -outform DER \
  -out account.der
chmod 644 account.der
