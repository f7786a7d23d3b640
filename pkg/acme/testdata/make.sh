#!/bin/sh
# Remakes the certificate and key fixtures. Run from this folder.
set -eu

# EC P-256 self-signed, key in SEC 1 form.
openssl ecparam -name prime256v1 -genkey -noout -out ec.key.pem
openssl req -x509 -new -key ec.key.pem -subj /CN=ec.example -days 3650 \
  -set_serial 1 -out ec.cert.pem

# RSA 2048 self-signed, key in PKCS #1 form, and the same key in PKCS #8.
openssl genrsa -traditional -out rsa.key.pem 2048
openssl pkcs8 -topk8 -nocrypt -in rsa.key.pem -out rsa.pkcs8.key.pem
openssl req -x509 -new -key rsa.key.pem -subj /CN=rsa.example -days 3650 \
  -set_serial 2 -out rsa.cert.pem

# A leaf issued by the RSA certificate, followed by it as the chain.
openssl ecparam -name prime256v1 -genkey -noout -out leaf.key.pem
openssl req -new -key leaf.key.pem -subj /CN=leaf.example -out leaf.csr
openssl x509 -req -in leaf.csr -CA rsa.cert.pem -CAkey rsa.key.pem \
  -set_serial 3 -days 3650 -out leaf.pem
cat leaf.pem rsa.cert.pem > leaf.chain.pem
rm leaf.csr leaf.pem
chmod 644 ./*.pem
