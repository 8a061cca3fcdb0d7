#!/usr/bin/env bash
# The web page against the Linux game: the Linux game, in an Xvfb X server, gives the reference
# pictures (the Blue room after start, and the Green room after holding D walked the player into
# it), then tests/web/page_test.py plays the page in headless Chromium and compares.
#
#   tests/web/test_page.sh PAGE_DIR LINUX_GAME
source "$(dirname "$0")/../e2e/lib.sh"
PAGE_DIR=$1
LINUX_GAME=$2

# The close request tool, built here for the references.
c++ -O2 -o "$WORK_DIR/x11_close_request" "$E2E_DIR/x11_close_request.cpp" -lX11

start_display
save_blue_room "$LINUX_GAME" "$WORK_DIR/x11_close_request" "$WORK_DIR/blue.png"

# The Green room, as the page's test reaches it: D held until the centre of cell (7, 7) shows the
# Green room's background, then let go, and a moment for the player to come to rest.
start_game "$LINUX_GAME" SDL_AUDIODRIVER=dummy
window=$(wait_for_blue_room 30)
read -r left top < <(window_origin "$window")
focus_window "$window"
xdotool keydown d
wait_for_pixel "$((left + 337)) $((top + 337))" "$GREEN_BACKGROUND" 20
xdotool keyup d
sleep 1.5
screenshot_window "$window" "$WORK_DIR/green.png"
"$WORK_DIR/x11_close_request" "$window" || fail "could not send the close request to the Linux game"
wait_for_exit

kept=${E2E_KEEP_DIR:-/tmp}/druvel-web
mkdir -p "$kept"
python3_debian=/usr/bin/python3
"$python3_debian" "$(dirname "$0")/page_test.py" "$PAGE_DIR" "$WORK_DIR/blue.png" "$WORK_DIR/green.png" "$kept"
