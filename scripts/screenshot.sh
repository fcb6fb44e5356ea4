#!/bin/sh
# Takes a screenshot of the whole window under Xvfb, on a small sample tree,
# for the README:  scripts/screenshot.sh OUT.png [en|ja] [SCALE]
# Builds first; needs the packages of scripts/packages.txt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?output png}")
language=${2:-en}
scale=${3:-1}
"$root/scripts/build.sh" >/dev/null
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
home="$fixture/home"
mkdir -p "$home/.config/Corvane" "$home/.local/share"
for d in Documents Downloads Pictures Music "Projects/corvane" "Projects/notes"; do mkdir -p "$home/$d"; done
for f in report-2026.pdf budget.ods "meeting notes.txt" photo-001.jpg photo-002.jpg archive.zip \
         "月次報告.txt" "写真-旅行.png" todo.md; do
    head -c $(( ($(printf '%s' "$f" | wc -c) * 7919) % 300000 + 200 )) /dev/urandom > "$home/Documents/$f"
done
for f in setup.sh README.md Makefile; do echo "# $f" > "$home/Projects/corvane/$f"; done
if [ "$language" = ja ]; then
    printf '[General]\nlanguage=ja\n' > "$home/.config/Corvane/Corvane.conf"
else
    printf '[General]\nlanguage=en\n' > "$home/.config/Corvane/Corvane.conf"
fi
cat > "$fixture/shoot.sh" <<SHOT
#!/bin/sh
set -eu
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
QT_SCALE_FACTOR=$scale "$root/build/src/app/corvane" ${CORVANE_SHOT_ARGS:-} &
app=\$!
for i in \$(seq 1 100); do
    win=\$(xdotool search --onlyvisible --pid \$app 2>/dev/null | head -1) && [ -n "\$win" ] && break
    sleep 0.1
done
xdotool windowmove "\$win" 0 0 windowsize "\$win" \$((1280 * $scale)) \$((760 * $scale))
sleep 2
import -window "\$win" "$out"
kill \$app
SHOT
chmod +x "$fixture/shoot.sh"
xvfb-run -a -s "-noreset -screen 0 $((1400 * scale))x$((900 * scale))x24" dbus-run-session -- "$fixture/shoot.sh"
echo "$out"
