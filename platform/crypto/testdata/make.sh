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

# Certificates of every key kind and size in use, each self-signed with a
# key that is thrown away: RSA 3072 and 4096, the four NIST curves, Ed25519.
for bits in 3072 4096; do
  openssl genrsa -out key.tmp "$bits" 2>/dev/null
  openssl req -x509 -new -key key.tmp -subj "/CN=rsa$bits.example" \
    -days 3650 -set_serial 4 -out "rsa$bits.cert.pem"
done
for curve in secp224r1 prime256v1 secp384r1 secp521r1; do
  openssl ecparam -name "$curve" -genkey -noout -out key.tmp
  openssl req -x509 -new -key key.tmp -subj "/CN=$curve.example" \
    -days 3650 -set_serial 5 -out "$curve.cert.pem"
done
openssl genpkey -algorithm ed25519 -out key.tmp
openssl req -x509 -new -key key.tmp -subj /CN=ed25519.example -days 3650 \
  -set_serial 6 -out ed25519.cert.pem

# A certificate with every well-known extension, filled the way a
# certificate authority fills them.
openssl ecparam -name prime256v1 -genkey -noout -out key.tmp
openssl req -x509 -new -key key.tmp -days 3650 -set_serial 7 \
  -subj "/C=DE/O=Example & Sons/OU=R*D/CN=extensions.example/emailAddress=ops@example.com" \
  -addext "subjectAltName=DNS:extensions.example,DNS:*.extensions.example,IP:192.0.2.7,IP:2001:db8::7,email:ops@example.com,URI:https://extensions.example/path?q=1,dirName:alt_dir,otherName:1.3.6.1.4.1.311.20.2.3;UTF8:ops@example.com,RID:1.2.3.4" \
  -addext "keyUsage=critical,digitalSignature,keyEncipherment" \
  -addext "authorityKeyIdentifier=keyid:always,issuer:always" \
  -addext "extendedKeyUsage=serverAuth,clientAuth" \
  -addext "basicConstraints=critical,CA:TRUE,pathlen:2" \
  -addext "nameConstraints=permitted;DNS:example,permitted;IP:192.0.2.0/255.255.255.0,excluded;email:.invalid" \
  -addext "crlDistributionPoints=URI:http://crl.example/ca.crl" \
  -addext "certificatePolicies=2.23.140.1.2.1,@policy" \
  -addext "authorityInfoAccess=OCSP;URI:http://ocsp.example,caIssuers;URI:http://ca.example/ca.crt" \
  -config extensions.cnf -out extensions.cert.pem
rm key.tmp

# The expiry in seconds since the Unix epoch of every certificate that the
# strict check accepts, one "file seconds" line each.
for cert in ec.cert.pem rsa.cert.pem rsa3072.cert.pem rsa4096.cert.pem \
    secp224r1.cert.pem prime256v1.cert.pem secp384r1.cert.pem \
    secp521r1.cert.pem ed25519.cert.pem extensions.cert.pem; do
  echo "$cert $(date -u -d "$(openssl x509 -in "$cert" -noout -enddate |
    cut -d= -f2)" +%s)"
done > certificates.notafter

# The same certificates in DER, one file each: seeds for fuzzing the check.
rm -rf certificates
mkdir certificates
while read -r cert _; do
  openssl x509 -in "$cert" -outform DER -out "certificates/${cert%.pem}.der"
done < certificates.notafter

chmod 644 ./*.pem ./*.der certificates.notafter certificates/*.der
