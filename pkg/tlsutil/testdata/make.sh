#!/bin/sh
# Remakes the certificate fixtures. Run from this folder.
set -eu

openssl ecparam -name prime256v1 -genkey -noout -out key.pem
openssl req -x509 -new -key key.pem -subj /CN=parse.example -days 3650 \
  -set_serial 1 -out cert.pem
date -u -d "$(openssl x509 -in cert.pem -noout -enddate | cut -d= -f2)" +%s \
  > cert.notafter

# The certificate with its first bytes kept and the rest cut off.
{
  echo "-----BEGIN CERTIFICATE-----"
  openssl x509 -in cert.pem -outform DER | head -c 200 | base64
  echo "-----END CERTIFICATE-----"
} > truncated.pem
chmod 644 ./*.pem
