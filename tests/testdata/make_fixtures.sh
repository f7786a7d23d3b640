#!/usr/bin/env bash
# Regenerates the certificates and keys used by the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")"
openssl ecparam -name prime256v1 -genkey -noout -out ec.key
openssl req -x509 -key ec.key -days 3650 -subj /CN=www.example.com \
  -addext "subjectAltName=DNS:www.example.com,DNS:example.com" -out ec.crt
openssl genrsa -traditional -out rsa.key 2048 2>/dev/null
openssl req -x509 -key rsa.key -days 825 -subj /CN=mail.example.org -out rsa.crt
openssl genpkey -algorithm ed25519 -out ed25519.key
openssl req -x509 -key ed25519.key -days 3650 -subj /CN=edge.example.com \
  -addext "subjectAltName=DNS:edge.example.com" -out ed25519.crt
openssl genrsa -traditional 2048 2>/dev/null | openssl rsa -traditional -outform DER -out account.der 2>/dev/null
