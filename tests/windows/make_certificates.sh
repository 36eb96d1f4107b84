#!/usr/bin/env bash
# make_certificates.sh DIR: a self-signed certificate for 127.0.0.1
# (self.pem, self.key), the SHA-256 pin of its key (self.pin), and another
# self-signed certificate (other.pem) with the pin of its key (other.pin),
# for the Windows TLS tests.
set -euo pipefail
dir=$1
mkdir -p "$dir"
pin() {  # key file: sha256//BASE64 of its public key (DER)
  echo "sha256//$(openssl pkey -in "$1" -pubout -outform DER | openssl dgst -sha256 -binary | base64)"
}
if [ ! -s "$dir/self.pin" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/self.key" -out "$dir/self.pem" 2>/dev/null
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/other.key" -out "$dir/other.pem" 2>/dev/null
  pin "$dir/other.key" > "$dir/other.pin"
  pin "$dir/self.key" > "$dir/self.pin"
fi
