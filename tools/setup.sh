#!/bin/sh
# Installs every Debian package the build, the game and the tests need; cheap when all are present.
set -eu

# xfonts-base: the X core fonts SDL draws its message boxes with (a failed save, no sound, a damaged level).
PACKAGES="cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
zlib1g-dev libminizip-dev zip unzip libpng-dev libjpeg62-turbo-dev libfreetype-dev libogg-dev \
libvorbis-dev libopenal-dev libalut-dev libluajit-5.1-dev libtinyxml-dev libboost-dev libsdl2-dev \
librsvg2-dev libx11-dev libgl-dev libegl-dev libopengl-dev libglvnd-dev libgl1-mesa-dri libmojoshader-dev nettle-dev \
xvfb xauth fonts-dejavu-core xfonts-base sox vorbis-tools xdotool imagemagick clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "setup: installing$missing"
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $PACKAGES
