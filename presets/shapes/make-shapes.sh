#!/usr/bin/env bash
# Makes the shapes that ship with Lumivra: SVG drawings, one folder per category of the shapes
# panel. The Shape tool paints every part of a drawing whose red channel is below 255 in the
# foreground colour and leaves white (and red, yellow, magenta) parts out, so the drawings
# are black with white details. Run once from this folder (bash and awk only); the results are
# committed.
set -euo pipefail
cd "$(dirname "$0")"

# svg FOLDER NAME BODY...: writes FOLDER/NAME.svg on a 100 x 100 drawing area.
svg() {
    local folder="$1" name="$2"
    shift 2
    mkdir -p "$folder"
    {
        echo '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
        printf '%s\n' "$@"
        echo '</svg>'
    } >"$folder/$name.svg"
}

# points CX CY R1 R2 N TURN: the corners of a star of N points (outer radius R1, inner R2,
# the first point TURN degrees from straight up), as an SVG points list. R1 = R2 gives a
# regular polygon of 2N corners.
points() {
    awk -v cx="$1" -v cy="$2" -v r1="$3" -v r2="$4" -v n="$5" -v turn="$6" 'BEGIN {
        pi = atan2(0, -1)
        for (i = 0; i < 2 * n; i++) {
            a = (turn + i * 180 / n) * pi / 180
            r = (i % 2 == 0) ? r1 : r2
            printf "%s%.2f,%.2f", (i ? " " : ""), cx + r * sin(a), cy - r * cos(a)
        }
    }'
}

# polygon CX CY R N TURN: a regular polygon of N corners.
polygon() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v n="$4" -v turn="$5" 'BEGIN {
        pi = atan2(0, -1)
        for (i = 0; i < n; i++) {
            a = (turn + i * 360 / n) * pi / 180
            printf "%s%.2f,%.2f", (i ? " " : ""), cx + r * sin(a), cy - r * cos(a)
        }
    }'
}

black='fill="#000"'
white='fill="#fff"'

# --- Arrows
A=Arrows
svg $A right "<polygon $black points=\"5,38 55,38 55,15 95,50 55,85 55,62 5,62\"/>"
svg $A left "<polygon $black points=\"95,38 45,38 45,15 5,50 45,85 45,62 95,62\"/>"
svg $A up "<polygon $black points=\"38,95 38,45 15,45 50,5 85,45 62,45 62,95\"/>"
svg $A down "<polygon $black points=\"38,5 38,55 15,55 50,95 85,55 62,55 62,5\"/>"
svg $A left-right "<polygon $black points=\"5,50 30,20 30,38 70,38 70,20 95,50 70,80 70,62 30,62 30,80\"/>"
svg $A chevron "<polygon $black points=\"10,10 55,10 90,50 55,90 10,90 45,50\"/>"
svg $A u-turn "<path $black d=\"M20 95 V45 A30 30 0 0 1 80 45 V60 H95 L70 90 L45 60 H60 V45 A10 10 0 0 0 40 45 V95 Z\"/>"
svg $A circular "<path $black d=\"M50 12 A38 38 0 1 1 14 62 L2 66 L16 42 L36 56 L26 58 A26 26 0 1 0 50 24 Z\"/>"
svg $A diagonal "<polygon $black points=\"10,78 64,24 50,10 92,8 90,50 76,36 22,90\"/>"
svg $A notched "<polygon $black points=\"5,30 60,30 60,10 95,50 60,90 60,70 5,70 20,50\"/>"

# --- Baloons (speech balloons)
B=Baloons
svg $B round "<path $black d=\"M50 8 C76 8 95 22 95 42 C95 62 76 76 50 76 C44 76 38 75 33 73 L12 92 L20 68 C10 61 5 52 5 42 C5 22 24 8 50 8 Z\"/>"
svg $B oval-right "<path $black d=\"M50 10 C75 10 95 25 95 44 C95 63 75 78 50 78 C46 78 42 78 38 77 L82 94 L58 76 C25 76 5 62 5 44 C5 25 25 10 50 10 Z\"/>"
svg $B rectangle "<path $black d=\"M5 8 H95 V70 H40 L18 92 L24 70 H5 Z\"/>"
svg $B rounded "<path $black d=\"M18 8 H82 A13 13 0 0 1 95 21 V57 A13 13 0 0 1 82 70 H60 L72 93 L42 70 H18 A13 13 0 0 1 5 57 V21 A13 13 0 0 1 18 8 Z\"/>"
svg $B thought \
    "<path $black d=\"M28 22 A16 16 0 0 1 52 12 A16 16 0 0 1 80 20 A15 15 0 0 1 90 46 A15 15 0 0 1 72 66 A16 16 0 0 1 44 68 A16 16 0 0 1 16 58 A15 15 0 0 1 10 34 A15 15 0 0 1 28 22 Z\"/>" \
    "<circle $black cx=\"20\" cy=\"78\" r=\"7\"/>" "<circle $black cx=\"9\" cy=\"92\" r=\"4\"/>"
svg $B shout "<polygon $black points=\"$(points 52 44 44 30 12 0)\"/>" "<polygon $black points=\"30,62 10,96 46,70\"/>"
svg $B outline \
    "<path $black d=\"M5 8 H95 V70 H40 L18 92 L24 70 H5 Z\"/>" "<path $white d=\"M12 15 H88 V63 H12 Z\"/>"
svg $B whisper \
    "<path $black d=\"M50 8 C76 8 95 22 95 42 C95 62 76 76 50 76 C44 76 38 75 33 73 L12 92 L20 68 C10 61 5 52 5 42 C5 22 24 8 50 8 Z\"/>" \
    "<ellipse $white cx=\"50\" cy=\"42\" rx=\"37\" ry=\"27\"/>" \
    "<rect $black x=\"22\" y=\"32\" width=\"56\" height=\"5\"/>" "<rect $black x=\"22\" y=\"46\" width=\"40\" height=\"5\"/>"

# --- Geometric
G=Geometric
svg $G triangle "<polygon $black points=\"50,6 95,90 5,90\"/>"
svg $G square "<rect $black x=\"8\" y=\"8\" width=\"84\" height=\"84\"/>"
svg $G circle "<circle $black cx=\"50\" cy=\"50\" r=\"44\"/>"
svg $G pentagon "<polygon $black points=\"$(polygon 50 53 46 5 0)\"/>"
svg $G hexagon "<polygon $black points=\"$(polygon 50 50 46 6 30)\"/>"
svg $G octagon "<polygon $black points=\"$(polygon 50 50 46 8 22.5)\"/>"
svg $G diamond "<polygon $black points=\"50,4 92,50 50,96 8,50\"/>"
svg $G trapezoid "<polygon $black points=\"25,20 75,20 95,80 5,80\"/>"
svg $G parallelogram "<polygon $black points=\"28,20 95,20 72,80 5,80\"/>"
svg $G ring "<path $black fill-rule=\"evenodd\" d=\"M50 6 A44 44 0 1 1 49.99 6 Z M50 26 A24 24 0 1 0 50.01 26 Z\"/>"
svg $G cross "<polygon $black points=\"35,5 65,5 65,35 95,35 95,65 65,65 65,95 35,95 35,65 5,65 5,35 35,35\"/>"

# --- Icons
I=Icons
svg $I house "<polygon $black points=\"50,6 95,46 82,46 82,92 18,92 18,46 5,46\"/>" \
    "<rect $white x=\"42\" y=\"62\" width=\"16\" height=\"30\"/>" "<rect $white x=\"26\" y=\"52\" width=\"12\" height=\"12\"/>"
svg $I heart "<path $black d=\"M50 90 L12 52 A21 21 0 0 1 50 22 A21 21 0 0 1 88 52 Z\"/>"
svg $I envelope "<rect $black x=\"5\" y=\"20\" width=\"90\" height=\"60\"/>" \
    "<polyline fill=\"none\" stroke=\"#fff\" stroke-width=\"5\" points=\"8,23 50,56 92,23\"/>"
svg $I bulb "<path $black d=\"M50 5 A30 30 0 0 1 68 60 V72 H32 V60 A30 30 0 0 1 50 5 Z\"/>" \
    "<rect $black x=\"34\" y=\"76\" width=\"32\" height=\"7\"/>" "<rect $black x=\"38\" y=\"87\" width=\"24\" height=\"7\"/>"
svg $I magnifier "<path $black fill-rule=\"evenodd\" d=\"M40 5 A35 35 0 1 1 39.99 5 Z M40 17 A23 23 0 1 0 40.01 17 Z\"/>" \
    "<polygon $black points=\"62,70 70,62 96,88 88,96\"/>"
svg $I gear "<polygon $black points=\"$(points 50 50 46 36 10 0)\"/>" "<circle $white cx=\"50\" cy=\"50\" r=\"14\"/>"
svg $I bell "<path $black d=\"M50 6 A8 8 0 0 1 57 13 A26 26 0 0 1 76 40 V62 L88 78 H12 L24 62 V40 A26 26 0 0 1 43 13 A8 8 0 0 1 50 6 Z\"/>" \
    "<circle $black cx=\"50\" cy=\"86\" r=\"9\"/>"
svg $I lock "<path $black fill-rule=\"evenodd\" d=\"M28 44 V30 A22 22 0 0 1 72 30 V44 H62 V30 A12 12 0 0 0 38 30 V44 Z\"/>" \
    "<rect $black x=\"16\" y=\"44\" width=\"68\" height=\"50\"/>" "<circle $white cx=\"50\" cy=\"64\" r=\"7\"/>" \
    "<rect $white x=\"47\" y=\"64\" width=\"6\" height=\"18\"/>"
svg $I note "<ellipse $black cx=\"30\" cy=\"78\" rx=\"16\" ry=\"12\"/>" "<rect $black x=\"40\" y=\"10\" width=\"7\" height=\"68\"/>" \
    "<path $black d=\"M40 10 C60 14 78 22 76 46 C72 32 60 28 47 28 Z\"/>"
svg $I check "<polygon $black points=\"6,52 20,38 40,58 82,12 96,26 40,86\"/>"
svg $I smiley "<circle $black cx=\"50\" cy=\"50\" r=\"45\"/>" "<circle $white cx=\"34\" cy=\"38\" r=\"7\"/>" \
    "<circle $white cx=\"66\" cy=\"38\" r=\"7\"/>" "<path $white d=\"M26 58 A26 26 0 0 0 74 58 L66 58 A18 18 0 0 1 34 58 Z\"/>"

# --- Nature
N=Nature
svg $N leaf "<path $black d=\"M12 90 C8 50 30 12 92 8 C88 62 58 92 18 88 L12 96 Z\"/>" \
    "<path fill=\"none\" stroke=\"#fff\" stroke-width=\"3\" d=\"M16 86 C36 60 56 40 82 18\"/>"
svg $N pine "<polygon $black points=\"50,4 72,34 62,34 82,60 68,60 90,84 56,84 56,96 44,96 44,84 10,84 32,60 18,60 38,34 28,34\"/>"
svg $N sun "<polygon $black points=\"$(points 50 50 48 32 12 0)\"/>" "<circle $black cx=\"50\" cy=\"50\" r=\"28\"/>"
svg $N moon "<path $black d=\"M62 6 A45 45 0 1 0 94 70 A36 36 0 1 1 62 6 Z\"/>"
svg $N cloud "<path $black d=\"M22 78 A17 17 0 0 1 20 44 A22 22 0 0 1 56 28 A20 20 0 0 1 86 44 A17 17 0 0 1 80 78 Z\"/>"
svg $N drop "<path $black d=\"M50 4 C62 26 82 46 82 64 A32 32 0 0 1 18 64 C18 46 38 26 50 4 Z\"/>"
svg $N flower "<g $black><circle cx=\"50\" cy=\"24\" r=\"18\"/><circle cx=\"76\" cy=\"42\" r=\"18\"/><circle cx=\"66\" cy=\"72\" r=\"18\"/><circle cx=\"34\" cy=\"72\" r=\"18\"/><circle cx=\"24\" cy=\"42\" r=\"18\"/></g>" \
    "<circle $white cx=\"50\" cy=\"50\" r=\"11\"/>"
svg $N snowflake "<g stroke=\"#000\" stroke-width=\"7\" stroke-linecap=\"round\"><line x1=\"50\" y1=\"6\" x2=\"50\" y2=\"94\"/><line x1=\"12\" y1=\"28\" x2=\"88\" y2=\"72\"/><line x1=\"12\" y1=\"72\" x2=\"88\" y2=\"28\"/></g>" \
    "<g fill=\"none\" stroke=\"#000\" stroke-width=\"5\" stroke-linecap=\"round\"><polyline points=\"40,10 50,20 60,10\"/><polyline points=\"40,90 50,80 60,90\"/></g>"
svg $N mountains "<polygon $black points=\"2,90 34,30 50,56 66,18 98,90\"/>" "<polygon $white points=\"66,18 74,34 66,30 60,36 59,31\"/>"
svg $N wave "<path $black d=\"M2 60 C14 44 26 44 38 60 C50 76 62 76 74 60 C82 50 90 46 98 48 V96 H2 Z\"/>"

# --- Stars
S=Stars
svg $S star4 "<polygon $black points=\"$(points 50 50 47 14 4 0)\"/>"
svg $S star5 "<polygon $black points=\"$(points 50 54 47 19 5 0)\"/>"
svg $S star6 "<polygon $black points=\"$(points 50 50 47 27 6 0)\"/>"
svg $S star7 "<polygon $black points=\"$(points 50 52 47 22 7 0)\"/>"
svg $S star8 "<polygon $black points=\"$(points 50 50 47 24 8 0)\"/>"
svg $S burst12 "<polygon $black points=\"$(points 50 50 47 34 12 0)\"/>"
svg $S burst24 "<polygon $black points=\"$(points 50 50 47 38 24 0)\"/>"
svg $S star5-outline "<polygon $black points=\"$(points 50 54 47 19 5 0)\"/>" "<polygon $white points=\"$(points 50 54 33 13 5 0)\"/>"
svg $S sparkle "<polygon $black points=\"$(points 50 50 47 8 4 0)\"/>" "<polygon $black points=\"$(points 50 50 26 8 4 45)\"/>"

# --- Stock
K=Stock
svg $K banner "<polygon $black points=\"2,30 20,30 20,22 80,22 80,30 98,30 88,50 98,70 72,70 72,78 28,78 28,70 2,70 12,50\"/>"
svg $K badge "<polygon $black points=\"$(points 50 42 40 34 16 0)\"/>" "<polygon $black points=\"30,68 20,96 34,88 42,98 48,76\"/>" \
    "<polygon $black points=\"70,68 80,96 66,88 58,98 52,76\"/>" "<circle $white cx=\"50\" cy=\"42\" r=\"24\"/>"
svg $K frame "<path $black fill-rule=\"evenodd\" d=\"M4 4 H96 V96 H4 Z M16 16 V84 H84 V16 Z\"/>"
svg $K tag "<path $black fill-rule=\"evenodd\" d=\"M6 50 L34 18 H94 V82 H34 Z M28 44 A6 6 0 1 0 28.01 44 Z\"/>"
svg $K bookmark "<polygon $black points=\"22,4 78,4 78,96 50,72 22,96\"/>"
svg $K shield "<path $black d=\"M50 4 L90 16 V46 C90 72 72 88 50 96 C28 88 10 72 10 46 V16 Z\"/>"
svg $K rounded-rectangle "<rect $black x=\"6\" y=\"18\" width=\"88\" height=\"64\" rx=\"16\" ry=\"16\"/>"
svg $K ticket "<path $black d=\"M4 22 H96 V40 A10 10 0 0 0 96 60 V78 H4 V60 A10 10 0 0 0 4 40 Z\"/>"
svg $K cylinder "<path $black d=\"M10 20 A40 12 0 0 1 90 20 V80 A40 12 0 0 1 10 80 Z\"/>" \
    "<path fill=\"none\" stroke=\"#fff\" stroke-width=\"3\" d=\"M12 22 A38 10 0 0 0 88 22\"/>"
svg $K arrow-box "<polygon $black points=\"6,10 70,10 94,50 70,90 6,90\"/>"
