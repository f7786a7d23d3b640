#!/usr/bin/env python3
"""Checks that a v1 backup archive (tar or zip) has the shape acme-migrate reads.

    python3 examples/check_v1.py ARCHIVE [--certs N] [--accounts M]

It opens every entry, decodes every account and certificate document, parses
the account keys, the certificates and their keys, checks that each
certificate matches its key and its domain names, that chain certificates
sign the certificate ahead of them, and that every certificate stays valid for
at least a year. Identical certificate documents are checked once, so large
generated archives built from a small pool stay quick to check. Prints the
number of entries acme-migrate should write into the v2 archive. Needs the
standard library and the `cryptography` module (Debian: python3-cryptography).
"""

import argparse
import base64
import binascii
import datetime
import json
import re
import sys
import tarfile
import zipfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa
from cryptography.x509.oid import ExtensionOID

CERT_NAME = re.compile(r"^acme/([a-z-]+)/certificates/([a-z0-9]+)\.json$")
PEM_BLOCK = re.compile(rb"-----BEGIN ([A-Z0-9 ]+)-----\r?\n.*?-----END \1-----\r?\n?", re.S)


class Bad(Exception):
    pass


def entries(path):
    """(name, content or None for a directory) in stored order."""
    if path.endswith(".tar"):
        with tarfile.open(path, "r:") as tar:
            for info in tar:
                if info.isdir():
                    yield info.name, None
                else:
                    yield info.name, tar.extractfile(info).read()
    elif path.endswith(".zip"):
        with zipfile.ZipFile(path) as zf:
            for info in zf.infolist():
                yield info.filename, None if info.is_dir() else zf.read(info)
    else:
        raise Bad("archive name must end in .tar or .zip")


def strict_b64(text, what):
    if not isinstance(text, str):
        raise Bad("%s is not a string" % what)
    try:
        return base64.b64decode(text, validate=True)
    except binascii.Error as err:
        raise Bad("%s is not valid Base64: %s" % (what, err))


def expect_keys(obj, keys, what):
    if not isinstance(obj, dict):
        raise Bad("%s is not an object" % what)
    if set(obj) != set(keys):
        raise Bad("%s has members %s, expected %s" % (what, sorted(obj), sorted(keys)))


def check_config(data):
    static = json.loads(data)
    acme = static.get("ACME")
    if not isinstance(acme, dict):
        raise Bad("config.json has no ACME object")
    kinds = [k for k in ("HTTPChallenge", "TLSChallenge", "DNSChallenge") if k in acme]
    dns = acme.get("DNSChallenge")
    if dns is not None:
        if not isinstance(dns.get("DelayBeforeCheck", 0), (int, str)):
            raise Bad("DelayBeforeCheck must be an integer or duration text")
        if not all(isinstance(r, str) for r in dns.get("Resolvers") or []):
            raise Bad("Resolvers must be strings")
    http = acme.get("HTTPChallenge")
    if http is not None and not isinstance(http.get("EntryPoint", ""), str):
        raise Bad("HTTPChallenge.EntryPoint must be a string")
    return kinds


def check_account(name, data):
    acct = json.loads(data)
    expect_keys(acct, ["Email", "Registration", "PrivateKey", "KeyType", "Name", "CAServer",
                       "Current"], name)
    if not re.fullmatch(r"[a-z-]+", acct["Name"]):
        raise Bad("%s: Name %r is not made of a-z and -" % (name, acct["Name"]))
    if name != "acme/%s/account.json" % acct["Name"]:
        raise Bad("%s: Name %r does not match its entry" % (name, acct["Name"]))
    reg = acct["Registration"]
    expect_keys(reg, ["body", "uri"], name + " Registration")
    body = reg["body"]
    if body.get("status") != "valid" or not isinstance(body.get("contact"), list):
        raise Bad("%s: odd registration body %r" % (name, body))
    key = serialization.load_der_private_key(strict_b64(acct["PrivateKey"], name + " PrivateKey"),
                                             None)
    if not isinstance(key, rsa.RSAPrivateKey):
        raise Bad("%s: account key is not RSA" % name)
    # PKCS#1 DER re-encodes to the same bytes; PKCS#8 would not.
    der = key.private_bytes(serialization.Encoding.DER,
                            serialization.PrivateFormat.TraditionalOpenSSL,
                            serialization.NoEncryption())
    if der != base64.b64decode(acct["PrivateKey"]):
        raise Bad("%s: account key is not PKCS#1 DER" % name)
    return acct["Name"]


def verify_signed_by(cert, issuer):
    pub = issuer.public_key()
    if isinstance(pub, rsa.RSAPublicKey):
        pub.verify(cert.signature, cert.tbs_certificate_bytes, padding.PKCS1v15(),
                   cert.signature_hash_algorithm)
    else:
        pub.verify(cert.signature, cert.tbs_certificate_bytes,
                   ec.ECDSA(cert.signature_hash_algorithm))


def check_cert_material(cert_pem, key_pem, names, horizon):
    blocks = PEM_BLOCK.findall(cert_pem)
    pems = [m.group(0) for m in PEM_BLOCK.finditer(cert_pem)]
    if not pems or any(label != b"CERTIFICATE" for label in blocks):
        raise Bad("Certificate holds no or non-certificate PEM blocks")
    certs = [x509.load_pem_x509_certificate(p) for p in pems]
    key = serialization.load_pem_private_key(key_pem, None)
    pub = lambda k: k.public_bytes(serialization.Encoding.DER,
                                   serialization.PublicFormat.SubjectPublicKeyInfo)
    if pub(key.public_key()) != pub(certs[0].public_key()):
        raise Bad("key does not match the certificate")
    san = certs[0].extensions.get_extension_for_oid(ExtensionOID.SUBJECT_ALTERNATIVE_NAME)
    if san.value.get_values_for_type(x509.DNSName) != names:
        raise Bad("certificate names %r differ from the domain %r" %
                  (san.value.get_values_for_type(x509.DNSName), names))
    for child, parent in zip(certs, certs[1:]):
        verify_signed_by(child, parent)
    if len(certs) == 1:
        verify_signed_by(certs[0], certs[0])
    not_after = getattr(certs[0], "not_valid_after_utc", None) or \
        certs[0].not_valid_after.replace(tzinfo=datetime.timezone.utc)
    if not_after < horizon:
        raise Bad("certificate expires %s, too soon" % not_after)
    return len(certs) > 1, "RSA" if isinstance(key, rsa.RSAPrivateKey) else "EC"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("archive")
    parser.add_argument("--certs", type=int, help="expected number of certificate entries")
    parser.add_argument("--accounts", type=int, help="expected number of account entries")
    args = parser.parse_args()

    horizon = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=365)
    seen = {}
    accounts = []
    certs = {}
    chained = 0
    key_kinds = {}
    first = True
    try:
        for name, data in entries(args.archive):
            if first:
                if name != "version" or data != b"1":
                    raise Bad("first entry must be version holding 1, got %r %r" % (name, data))
                first = False
            if data is None:
                continue
            if name == "config.json":
                challenges = check_config(data)
            if name.endswith("account.json"):
                accounts.append(check_account(name, data))
            match = CERT_NAME.match(name)
            if match:
                rec = json.loads(data)
                expect_keys(rec, ["Domain", "Certificate", "Key", "AccountName"], name)
                if rec["AccountName"] != match.group(1):
                    raise Bad("%s: AccountName %r" % (name, rec["AccountName"]))
                dom = rec["Domain"]
                names = [dom["Main"]] + (dom.get("SANs") or [])
                ident = (rec["Certificate"], rec["Key"], tuple(names))
                if ident not in seen:
                    seen[ident] = check_cert_material(
                        strict_b64(rec["Certificate"], name + " Certificate"),
                        strict_b64(rec["Key"], name + " Key"), names, horizon)
                chain, kind = seen[ident]
                chained += chain
                key_kinds[kind] = key_kinds.get(kind, 0) + 1
                if (match.group(1), match.group(2)) in certs:
                    raise Bad("%s appears twice" % name)
                certs[(match.group(1), match.group(2))] = True
    except (Bad, ValueError, KeyError, TypeError) as err:
        print("%s: FAILED at %s: %s" % (args.archive, name, err), file=sys.stderr)
        return 1

    problems = []
    if len(set(accounts)) != len(accounts):
        problems.append("account names repeat")
    orphans = {d for d, _ in certs} - set(accounts)
    if orphans:
        problems.append("certificates under no account: %s" % sorted(orphans))
    if args.certs is not None and len(certs) != args.certs:
        problems.append("%d certificates, expected %d" % (len(certs), args.certs))
    if args.accounts is not None and len(accounts) != args.accounts:
        problems.append("%d accounts, expected %d" % (len(accounts), args.accounts))
    if problems:
        print("%s: FAILED: %s" % (args.archive, "; ".join(problems)), file=sys.stderr)
        return 1
    print("%s: ok: %d accounts, %d certificates (%d with a chain, keys %s, %d distinct), "
          "challenges %s; v2 archive should hold %d entries" %
          (args.archive, len(accounts), len(certs), chained,
           ", ".join("%s %d" % kv for kv in sorted(key_kinds.items())), len(seen),
           "+".join(challenges), 1 + len(accounts) + len(certs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
