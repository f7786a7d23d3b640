#!/bin/sh
# Remakes the key and certificate fixtures. Run from this folder.
set -eu

# EC P-256: SEC 1 key, PKCS #8 key, self-signed certificate.
openssl ecparam -name prime256v1 -genkey -noout -out ec.sec1.pem
openssl pkcs8 -topk8 -nocrypt -in ec.sec1.pem -out ec.pkcs8.pem
openssl req -x509 -new -key ec.sec1.pem -subj /CN=ec.example -days 3650 \
  -set_serial 1 -out ec.cert.pem

# RSA 2048: PKCS #1 key (PEM and DER), PKCS #8 key, self-signed certificate.
openssl genrsa -traditional -out rsa.pkcs1.pem 2048
openssl rsa -traditional -in rsa.pkcs1.pem -outform DER -out rsa.pkcs1.der
openssl pkcs8 -topk8 -nocrypt -in rsa.pkcs1.pem -out rsa.pkcs8.pem
openssl req -x509 -new -key rsa.pkcs1.pem -subj /CN=rsa.example -days 3650 \
  -set_serial 2 -out rsa.cert.pem

# A leaf signed by the RSA certificate, followed by that certificate.
openssl ecparam -name prime256v1 -genkey -noout -out leaf.sec1.pem
openssl req -new -key leaf.sec1.pem -subj /CN=leaf.example -out leaf.csr
openssl x509 -req -in leaf.csr -CA rsa.cert.pem -CAkey rsa.pkcs1.pem \
  -set_serial 3 -days 3650 -out leaf.cert.pem
cat leaf.cert.pem rsa.cert.pem > leaf.chain.pem
rm leaf.csr leaf.cert.pem

# An Ed25519 key in PKCS #8 form, and an X25519 key, which no certificate
# key check accepts.
openssl genpkey -algorithm ed25519 -out ed25519.pkcs8.pem
openssl genpkey -algorithm x25519 -out x25519.pkcs8.pem

# Forms no certificate key check should accept: a public key, an encrypted
# key, a certificate cut short.
openssl rsa -in rsa.pkcs1.pem -RSAPublicKey_out -outform DER -out rsa.public.der
openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:secret -in ec.sec1.pem \
  -out ec.encrypted.pem
{
  echo "-----BEGIN CERTIFICATE-----"
  openssl x509 -in ec.cert.pem -outform DER | head -c 200 | base64
  echo "-----END CERTIFICATE-----"
} > truncated.cert.pem

# The EC certificate's expiry in seconds since the Unix epoch.
date -u -d "$(openssl x509 -in ec.cert.pem -noout -enddate | cut -d= -f2)" +%s \
  > ec.cert.notafter
chmod 644 ./*.pem ./*.der
