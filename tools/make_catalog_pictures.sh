#!/usr/bin/env bash
# Draws the sample catalog's pictures with ImageMagick. Run once by hand; the
# results are kept in catalog/.
set -euo pipefail
cd "$(dirname "$0")/../catalog"
IM=/usr/bin/convert
font=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
regular=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
mkdir -p img

# Company logo: a blue shield with a white anvil-like bar (PNG with alpha).
$IM -size 180x60 xc:none \
  -fill '#1f4e8c' -draw 'roundrectangle 2,2 58,58 10,10' \
  -fill white -draw 'rectangle 12,24 48,32' -draw 'polygon 18,32 42,32 36,46 24,46' \
  -fill '#1f4e8c' -font "$font" -pointsize 20 -draw "text 66,28 'СЕВЕР'" \
  -fill '#c0392b' -font "$regular" -pointsize 13 -draw "text 67,47 'инструмент'" \
  -depth 8 -define png:color-type=6 img/logo.png

# Animated banner: three frames of a sliding arrow (GIF).
for i in 0 1 2; do
  x=$((20 + i * 150))
  $IM -size 468x40 xc:'#fdf6e3' -fill '#c0392b' \
    -draw "polygon $x,8 $((x + 24)),20 $x,32" \
    -fill '#1f4e8c' -font "$font" -pointsize 17 -draw "text 60,26 'Скидки на весь инструмент до конца месяца!'" \
    "banner_$i.gif"
done
$IM -delay 60 -loop 0 banner_0.gif banner_1.gif banner_2.gif -layers Optimize img/banner.gif
rm -f banner_[0-9].gif

# Product photographs (JPEG): simple drawn tools on a soft background.
$IM -size 160x120 gradient:'#ffffff-#d9e2ec' \
  -fill '#7f8c8d' -draw 'rectangle 30,52 118,64' -fill '#8e5a2b' -draw 'roundrectangle 110,46 140,70 6,6' \
  -fill '#95a5a6' -draw 'polygon 20,40 44,40 44,76 20,76' -quality 85 img/hammer.jpg
$IM -size 160x120 gradient:'#ffffff-#e8e0d0' \
  -fill '#c0392b' -draw 'roundrectangle 20,50 70,70 8,8' -fill '#bdc3c7' -draw 'rectangle 70,56 140,64' \
  -quality 85 img/screwdriver.jpg
$IM -size 160x120 gradient:'#ffffff-#dfe6d8' \
  -fill '#2c3e50' -draw 'circle 80,60 80,22' -fill '#bdc3c7' -draw 'circle 80,60 80,40' \
  -fill '#2c3e50' -draw 'circle 80,60 80,54' -quality 85 img/disc.jpg

# A BMP picture (24 bits): the warehouse photo placeholder.
$IM -size 120x80 xc:'#ecf0f1' -fill '#34495e' -draw 'rectangle 10,30 110,75' \
  -fill '#e67e22' -draw 'rectangle 20,40 45,75' -draw 'rectangle 55,40 80,75' \
  -fill '#7f8c8d' -draw 'polygon 5,30 60,5 115,30' -type TrueColor BMP3:img/store.bmp

# Warehouse plan for the image map (GIF, 8 bits): three zones.
$IM -size 300x160 xc:white -stroke black -strokewidth 1 \
  -fill '#aed6f1' -draw 'rectangle 10,10 130,150' \
  -fill '#f9e79f' -draw 'circle 210,55 210,15' \
  -fill '#abebc6' -draw 'polygon 160,150 290,150 290,100 220,100' \
  -stroke none -fill black -font "$regular" -pointsize 13 \
  -draw "text 30,85 'Ручной'" -draw "text 30,100 'инструмент'" \
  -draw "text 180,60 'Диски'" -draw "text 225,135 'Склад'" \
  img/plan.gif

# A small bullet picture (PNG, palette with a transparent colour).
$IM -size 12x12 xc:none -fill '#c0392b' -draw 'circle 6,6 6,2' -define png:color-type=3 img/bullet.png
