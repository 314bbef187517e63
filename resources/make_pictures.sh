#!/usr/bin/env bash
# Draws the program's three pictures with ImageMagick. The outputs are committed; run this
# again only to change them.
set -euo pipefail
cd "$(dirname "$0")"

serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
sansBold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# Title picture, 401 x 200: night sky over a gold medallion, the name across it.
convert -size 401x200 gradient:'#0b1433'-'#3a2a5e' \
    \( -size 200x200 radial-gradient:'#f2c14e80'-'#f2c14e00' \) \
    -geometry +0+0 -composite \
    -fill none -stroke '#e8b830' -strokewidth 3 -draw 'circle 100,100 100,32' \
    -stroke '#f6dc8a' -strokewidth 1 -draw 'circle 100,100 100,40' \
    -stroke none -fill '#f6dc8a' -draw 'polygon 100,52 112,88 150,88 119,110 131,146 100,124 69,146 81,110 50,88 88,88' \
    -fill '#00000080' -font "$serif" -pointsize 40 -annotate +186+96 'Gildrake' \
    -fill '#f2c14e' -annotate +183+93 'Gildrake' \
    -fill '#e6e0f5' -font "$sans" -pointsize 13 -annotate +188+122 'Éditeur des Artefacts' \
    -fill '#b9b0d6' -font "$sans" -pointsize 11 -annotate +188+180 'Cliquez pour continuer' \
    -fill none -stroke '#e8b830' -strokewidth 1 -draw 'line 186,134 380,134' \
    -quality 90 title.jpg

# Foot picture, 337 x 49: a gold band with the name, under the main window's controls.
convert -size 337x49 gradient:'#3a2a5e'-'#0b1433' -rotate 0 \
    -fill none -stroke '#e8b830' -strokewidth 2 -draw 'circle 24,24 24,6' \
    -stroke none -fill '#f6dc8a' -draw 'polygon 24,11 28,21 38,21 30,27 33,37 24,31 15,37 18,27 10,21 20,21' \
    -fill '#f2c14e' -font "$serif" -pointsize 22 -annotate +50+32 'Gildrake' \
    -fill '#e6e0f5' -font "$sansBold" -pointsize 10 -annotate +170+30 'les Artefacts à votre main' \
    -quality 90 foot.jpg

# Program icon, 32 x 32 in 256 colours: the medallion alone.
convert -size 32x32 xc:none \
    -fill '#1b2150' -stroke '#e8b830' -strokewidth 2 -draw 'circle 16,16 16,2' \
    -stroke none -fill '#f6dc8a' -draw 'polygon 16,6 19,13 26,13 20,18 23,25 16,21 9,25 12,18 6,13 13,13' \
    -colors 256 PNG8:gildrake.png

# The same medallion at 128 x 128 for software centres, which want at least 64 pixels.
convert -size 128x128 xc:none \
    -fill '#1b2150' -stroke '#e8b830' -strokewidth 8 -draw 'circle 64,64 64,8' \
    -stroke none -fill '#f6dc8a' -draw 'polygon 64,24 76,52 104,52 80,72 92,100 64,84 36,100 48,72 24,52 52,52' \
    -depth 8 gildrake-128.png

# The same medallion, in the 128-pixel drawing's own units, as the desktop's scalable icon;
# every other size of the desktop's icon theme is drawn from it (ImageMagick draws 96 dots
# per inch at a density of 72: the density is three quarters of the size).
cat >gildrake.svg <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <circle cx="64" cy="64" r="56" fill="#1b2150" stroke="#e8b830" stroke-width="8"/>
  <polygon points="64,24 76,52 104,52 80,72 92,100 64,84 36,100 48,72 24,52 52,52"
           fill="#f6dc8a" stroke="none"/>
</svg>
SVG
mkdir -p icons
for size in 16 24 48 64 256; do
    convert -background none -density $((size * 3 / 4)) gildrake.svg -depth 8 \
        PNG32:icons/gildrake-$size.png
done

# Explorer's icon for the .exe: the 128-pixel medallion scaled to every size it shows.
mkdir -p windows
convert gildrake-128.png -define icon:auto-resize=256,64,48,32,16 windows/gildrake.ico

identify title.jpg foot.jpg gildrake.png gildrake-128.png icons/*.png windows/gildrake.ico
