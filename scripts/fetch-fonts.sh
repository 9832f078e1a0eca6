#!/usr/bin/env bash
# Fetches the four embedded typefaces and their licences from the npm registry into resources/.
# The build never runs this: the files are committed. A maintainer reruns it to check or refresh them;
# a file whose size or SHA-256 differs from the table below is refused and nothing is replaced.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fonts_dir="$root/resources/fonts"
licence_dir="$root/resources/fonts-licence"
version=0.4.2

# package | file inside the package | committed name | bytes | sha256
table=(
  "montserrat|500Medium/Montserrat_500Medium.ttf|MontserratMedium.ttf|330872|cd161cba3a3cdcf68ad721920fcd164c87e7b7cc9e6bad510278c3fa378d91d2"
  "montserrat|700Bold/Montserrat_700Bold.ttf|MontserratBold.ttf|335788|7fa93d7daa5c2f881a6727229c211782de6b76008fbd6346b3d7664e8fc83f43"
  "montserrat|300Light/Montserrat_300Light.ttf|MontserratLight.ttf|330888|963d772c9c44b3c401b257d693ad26006fc7bd54215957d51356b40e36353f84"
  "jost|900Black/Jost_900Black.ttf|JostBlack.ttf|61692|c5af309532d111a8107b68379034994af6f12ae148fee6bdb5bbc379f9e9fbd0"
)

# Node.js packages from outside Debian bring their own npm; install Debian's only when none is there.
command -v npm >/dev/null || "$root/scripts/install-deps.sh" --fonts

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for family in montserrat jost; do
    mkdir -p "$work/$family"
    (cd "$work/$family" && npm pack --silent "@expo-google-fonts/$family@$version" >/dev/null)
    tar -xzf "$work/$family"/*.tgz -C "$work/$family"
done

# Check everything before touching the tree, so a bad download leaves the committed files alone.
for row in "${table[@]}"; do
    IFS='|' read -r family inner name bytes sum <<<"$row"
    file="$work/$family/package/$inner"
    [ -f "$file" ] || { echo "missing in @expo-google-fonts/$family@$version: $inner" >&2; exit 1; }
    actual_bytes=$(stat -c %s "$file")
    actual_sum=$(sha256sum "$file" | cut -d' ' -f1)
    if [ "$actual_bytes" != "$bytes" ] || [ "$actual_sum" != "$sum" ]; then
        echo "$inner: got $actual_bytes bytes, sha256 $actual_sum; expected $bytes, $sum" >&2
        exit 1
    fi
done

mkdir -p "$fonts_dir" "$licence_dir"
for row in "${table[@]}"; do
    IFS='|' read -r family inner name bytes sum <<<"$row"
    install -m 644 "$work/$family/package/$inner" "$fonts_dir/$name"
    echo "$name: $bytes bytes, sha256 ok"
done
# The licence stays out of resources/fonts, whose every file is compiled into the plug-in.
install -m 644 "$work/montserrat/package/LICENSE_FONT" "$licence_dir/Montserrat-OFL.txt"
install -m 644 "$work/jost/package/LICENSE_FONT" "$licence_dir/Jost-OFL.txt"
