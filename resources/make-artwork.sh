#!/usr/bin/env bash
# Regenerates the program's pictures from provendex.svg and the drawing below:
#   splash.png         300 x 150 true-colour start-up picture (also the About logo)
#   provendex-256.png  program icon, 256 x 256
#   provendex-48.png   program icon, 48 x 48
# The PNG files are committed; run this only after changing the artwork.
# Needs ImageMagick (convert), rsvg-convert (librsvg2-bin) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")"

for tool in convert rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "make-artwork.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Icons: straight renderings of the hand-written SVG.
rsvg-convert -w 256 -h 256 provendex.svg -o provendex-256.png
rsvg-convert -w 48 -h 48 provendex.svg -o provendex-48.png
rsvg-convert -w 84 -h 84 provendex.svg -o "$work/icon.png"

# Splash. A dark band holds the icon, the name and the tagline over a faint
# texture of digest text; a pale strip below leaves the lower left corner
# light, where the About window lays its dark version label over the picture.
convert -size 300x112 -define gradient:angle=120 gradient:'#10304f'-'#1f7491' "$work/band.png"

# Rows of hexadecimal digits (the MD5 test digests of RFC 1321), barely visible.
texture=(d41d8cd98f00b204e9800998ecf8427e 0cc175b9c0f1b6a831c399e269772661
         900150983cd24fb0d6963f7d28e17f72 f96b697d7cb7938d525a2f31aaf161d0
         c3fcd3d76192e4007dfb496cca67e13b d174ab98d277d9f5a5611c2c9f419d9f
         57edf4a22be3c955ac49da2e2107b67a)
draw=()
for i in "${!texture[@]}"; do
  draw+=(-annotate "+$(( -40 + 23 * i ))+$(( 14 + 16 * i ))" "${texture[$i]}${texture[$(( (i + 3) % 7 ))]}")
done
convert "$work/band.png" -font DejaVu-Sans-Mono -pointsize 11 -fill 'rgba(255,255,255,0.055)' \
  "${draw[@]}" "$work/band.png"

convert -size 300x38 gradient:'#f4f8fb'-'#d9e4ee' "$work/strip.png"

convert -size 300x150 xc:'#d9e4ee' \
  "$work/band.png" -geometry +0+0 -composite \
  -fill '#3fbf73' -draw 'rectangle 0,112 299,114' \
  "$work/strip.png" -geometry +0+115 -composite \
  \( "$work/icon.png" -background 'rgba(0,0,0,0.55)' -shadow 60x3+2+3 \) -geometry +12+13 -composite \
  "$work/icon.png" -geometry +12+12 -composite \
  -font DejaVu-Sans-Bold -pointsize 31 -fill 'rgba(0,0,0,0.35)' -annotate +106+55 'Provendex' \
  -fill white -annotate +105+53 'Provendex' \
  -font DejaVu-Sans -pointsize 11.5 -fill '#cfe6f5' \
  -annotate +107+77 'digests that prove' \
  -annotate +107+93 'your files are unchanged' \
  -font DejaVu-Sans-Mono -pointsize 9 -fill '#5d7287' -gravity SouthEast -annotate +8+7 'MD5  RFC 1321' \
  -gravity NorthWest -strip -alpha off -depth 8 -type TrueColor PNG24:splash.png

echo "wrote splash.png provendex-256.png provendex-48.png"
