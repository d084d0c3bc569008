#!/usr/bin/env bash
# Installs the Debian packages the build, the server and the tests need.
# Idempotent: does nothing when every package is already installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a peer the JSON benchmark compares with when its headers are present (benchmark only)
  rapidjson-dev
  # libraries the system links
  libssl-dev zlib1g-dev libsqlite3-dev libxml2-dev libxslt1-dev libtidy-dev libzip-dev
  # the server database: the Firebird client and its embedded engine (no server daemon)
  firebird-dev libfbclient2 firebird3.0-server-core
  # programs the tests use as independent oracles and peers
  openssl sqlite3 libxml2-utils xsltproc unzip zip python3 python3-hl7 bison curl
  # isql-fb, gbak and nbackup read and check the Firebird databases the tests write
  firebird3.0-utils
  # peers of the mail, DNS and armour tests
  python3-aiosmtpd python3-dnslib python3-jellyfish gnupg
  # systemctl: the service installation writes and enables units (tests under a temporary root)
  systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
