#!/usr/bin/env python3
"""Records race_lap_by_hand.rwscript anew: run it when the car or the computer drivers handle
differently and the recorded lap no longer reaches the line.

    tests/scenario/race_lap_by_hand.record.py build/app/rustwing

A driver keeping to the middle of Harbor Ring's road gives throttle, steering and brake every
quarter second (aiming about a second ahead on the centre line, at up to 70 km/h, slower into
bends, no faster than 40 km/h along the start straight); each input is found by playing the
lines so far in the game itself, so the script plays back exactly as recorded. The centre line
is the track's layout (game/content/TrackLayouts.cpp) through the same curve."""
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "race_lap_by_hand.rwscript")
CONTROL_POINTS = [(-80, -100), (60, -105), (150, -85), (188, -30), (180, 18), (145, 42),
                  (130, 82), (150, 125), (153, 200), (146, 227), (129, 234), (112, 227),
                  (105, 205), (100, 172), (80, 155), (40, 150), (-60, 148), (-140, 135),
                  (-195, 85), (-210, 0), (-170, -75)]
TOP_SPEED = 70 / 3.6
START_SPEED = 40 / 3.6
START_STRAIGHT_ENDS = 20.0  # x, past the crest
SIDEWAYS_GRIP = 4.0  # m/s² the bends are taken at
SETUP = """until 5 scene garage
set pref car2prefab int 1
set pref carIndex int 1
set pref trackIndex int 0
set pref isCarrier int 0
set pref isMultiplayer int 0
load track1
until 10 scene track1
until 8 text CountDownText "GO!!!"
"""


def catmull_rom(p0, p1, p2, p3, t):
    def knot(previous, a, b):
        return previous + math.sqrt(max(math.dist(a, b), 1e-4))
    t0 = 0.0
    t1 = knot(t0, p0, p1)
    t2 = knot(t1, p1, p2)
    t3 = knot(t2, p2, p3)
    u = t1 + (t2 - t1) * t

    def blend(a, b, ta, tb):
        return tuple(((tb - u) * a[i] + (u - ta) * b[i]) / (tb - ta) for i in range(2))
    a1, a2, a3 = blend(p0, p1, t0, t1), blend(p1, p2, t1, t2), blend(p2, p3, t2, t3)
    return blend(blend(a1, a2, t0, t2), blend(a2, a3, t1, t3), t1, t2)


def centre_line(per_segment=24):
    n = len(CONTROL_POINTS)
    return [catmull_rom(CONTROL_POINTS[(i - 1) % n], CONTROL_POINTS[i],
                        CONTROL_POINTS[(i + 1) % n], CONTROL_POINTS[(i + 2) % n], s / per_segment)
            for i in range(n) for s in range(per_segment)]


LINE = centre_line()
SEGMENTS = [math.dist(LINE[i], LINE[(i + 1) % len(LINE)]) for i in range(len(LINE))]


def play(game, lines):
    script = SETUP + "".join(lines) + ("print body @player\nprint text LapText\n"
                                       "print text HitPointsText\n")
    with tempfile.TemporaryDirectory() as data:
        path = os.path.join(data, "lap.rwscript")
        with open(path, "w") as f:
            f.write(script)
        out = subprocess.run([game, "--headless", "--script", path, "--data-dir", data,
                              "--seed", "1"], capture_output=True, text=True).stdout
    body = re.search(r"@player = speed \S+ forward (\S+) sideways \S+ at (\S+) \S+ (\S+) "
                     r"heading (\S+)", out)
    lap = re.search(r"LapText = (.*)", out).group(1)
    hp = re.search(r"HitPointsText = (.*)", out).group(1)
    return [float(v) for v in body.groups()], lap, hp


def nearest(x, z, hint):
    return min(((LINE[(hint + k) % len(LINE)][0] - x) ** 2 + (LINE[(hint + k) % len(LINE)][1] - z) ** 2,
                (hint + k) % len(LINE)) for k in range(-5, 40))[1]


def ahead(i, distance):
    while distance > SEGMENTS[i]:
        distance -= SEGMENTS[i]
        i = (i + 1) % len(LINE)
    a, b = LINE[i], LINE[(i + 1) % len(LINE)]
    t = distance / SEGMENTS[i]
    return a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t


def bend(i):
    n = len(LINE)
    a, b, c = LINE[(i - 2) % n], LINE[i], LINE[(i + 2) % n]
    h1 = math.atan2(b[0] - a[0], b[1] - a[1])
    h2 = math.atan2(c[0] - b[0], c[1] - b[1])
    turn = (h2 - h1 + math.pi) % (2 * math.pi) - math.pi
    return abs(turn) / max(math.dist(a, b) + math.dist(b, c), 1e-3) * 2


def number(value):
    return ("%.2f" % value).rstrip("0").rstrip(".") if abs(value) >= 0.005 else "0"


def drive(state, hint, on_start_straight):
    forward, x, z, heading = state
    speed = forward / 3.6
    i = nearest(x, z, hint)
    look = max(speed, 8.0)  # a second ahead
    tx, tz = ahead(i, look)
    error = math.radians((math.degrees(math.atan2(tx - x, tz - z)) - heading + 180) % 360 - 180)
    steer = 2 * math.sin(error) * 2.6 / look / 0.5
    target = START_SPEED if on_start_straight else TOP_SPEED
    distance, j = 0.0, i
    while distance < 40:
        k = bend(j)
        if k > 1e-4:
            target = min(target, math.sqrt(SIDEWAYS_GRIP / k + max(0, distance - 5) * 6.0))
        distance += SEGMENTS[j]
        j = (j + 1) % len(LINE)
    throttle, brake = 0.08 + (target - speed) * 0.25, 0.0
    if speed > target + 1.0:
        throttle, brake = 0.0, min(1.0, (speed - target) * 0.3)
    command = "drive %s %s" % (number(min(1, max(0, throttle))), number(min(1, max(-1, steer))))
    if brake >= 0.005:
        command += " " + number(brake)
    return command, i


def main():
    game = sys.argv[1]
    lines, hint, crossed, start_straight = [], len(LINE) - 12, False, True
    while True:
        state, lap, hp = play(game, lines)
        if lap == "LAP 1/6" and not crossed:
            lines.append('# Over the line: the first lap begins.\nexpect text LapText "LAP 1/6"\n')
            crossed = True
        if lap == "LAP 2/6":
            break
        if hp != "HP 120" or len(lines) > 500:
            sys.exit("the driver did not get round unscathed (%s, %s)" % (lap, hp))
        start_straight = start_straight and state[1] < START_STRAIGHT_ENDS
        command, hint = drive(state, hint, start_straight)
        lines.append(command + "\nwait 0.25\n")
    # The last input crossed the line: the script ends before it and drives over at half throttle.
    last = max(k for k, line in enumerate(lines) if line.startswith("drive"))
    del lines[last]
    out, previous, wait = [], None, 0.0

    def flush():
        if previous is not None:
            out.append(previous + "\nwait " + number(wait) + "\n")
    for line in lines:
        if line.startswith("#"):
            flush()
            previous, wait = None, 0.0
            out.append(line)
            continue
        command = line.split("\n")[0]
        if command == previous:
            wait += 0.25
        else:
            flush()
            previous, wait = command, 0.25
    flush()
    with open(SCRIPT) as f:
        header = f.read().split("until 5 scene garage")[0]
    with open(SCRIPT, "w") as f:
        f.write(header + SETUP + 'expect text LapText "LAP 0/6"\n' + "".join(out) +
                "# Over the line again, after every checkpoint of the lap in order, unscathed.\n"
                'drive 0.5 0\nuntil 5 text LapText "LAP 2/6"\n'
                'expect text HitPointsText "HP 120"\n')


if __name__ == "__main__":
    main()
