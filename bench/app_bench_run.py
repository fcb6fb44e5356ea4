#!/usr/bin/env python3
# The measuring half of app_bench.sh, run inside Xvfb and a D-Bus session.
# Usage: app_bench_run.py WORK_DIR FOLDER CORVANE CORVANE_BENCH
import os, subprocess, sys, time, statistics

work, folder, app, bench = sys.argv[1:5]
TICK = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK

def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0

def launch_to_idle(proc, launched, limit=60):
    """Seconds from launch until CPU time last grew before 1 s without growth."""
    last_cpu, last_change = -1.0, launched
    while time.time() - launched < limit:
        cpu = cpu_seconds(proc.pid)
        now = time.time()
        if cpu != last_cpu:
            last_cpu, last_change = cpu, now
        elif now - last_change >= 1.0:
            return last_change - launched, cpu
        time.sleep(0.02)
    return float("nan"), last_cpu

def env_for(home, **extra):
    env = dict(os.environ)
    for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
        env[key] = os.path.join(home, sub)
        os.makedirs(env[key], exist_ok=True)
    env.update(extra)
    return env

# corvane-bench list, median of 5 warm runs
times = []
for _ in range(6):
    t = time.time()
    subprocess.run([bench, "list", folder], stdout=subprocess.DEVNULL, check=True)
    times.append(time.time() - t)
list_ms = statistics.median(times[1:]) * 1000

# Corvane: the left pane opens on the home folder, so HOME is the fixture.
trace = os.path.join(work, "trace.txt")
cv_home = os.path.join(work, "cv")
env = env_for(cv_home, HOME=folder, CORVANE_TRACE=trace, CORVANE_TRACE_ACTIONS="0")
launched = time.time()
proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
cv_idle, cv_cpu = launch_to_idle(proc, launched)
cv_rss = peak_rss_mib(proc.pid)
proc.terminate(); proc.wait()
first_paint = None
for line in open(trace):
    parts = line.split()
    if parts[1] == "first_rows_painted" and int(parts[2]) >= 1000:
        first_paint = float(parts[0]) / 1000 - launched
        break

# pcmanfm-qt on the same folder, its own fresh configuration.
pc_home = os.path.join(work, "pc")
env = env_for(pc_home, HOME=pc_home)
launched = time.time()
proc = subprocess.Popen(["pcmanfm-qt", folder], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
pc_idle, pc_cpu = launch_to_idle(proc, launched)
pc_rss = peak_rss_mib(proc.pid)
proc.terminate(); proc.wait()

ARRIVALS, RATE = 2000, 1000.0  # files, per second

def create_arrivals(folder):
    """Creates ARRIVALS empty files at RATE per second; returns when the last was made."""
    start = time.time()
    for i in range(ARRIVALS):
        open(os.path.join(folder, "new%04d.bin" % i), "wb").close()
        delay = start + (i + 1) / RATE - time.time()
        if delay > 0:
            time.sleep(delay)
    return time.time()

def remove_arrivals(folder):
    for i in range(ARRIVALS):
        os.unlink(os.path.join(folder, "new%04d.bin" % i))

def settle_after(pid, since, quiet=0.5, limit=15):
    """Seconds from `since` until the process's CPU time last grew before
    `quiet` seconds without growth: when it stopped working on the change."""
    last_cpu, last_change = cpu_seconds(pid), since
    while time.time() - since < limit:
        cpu = cpu_seconds(pid)
        now = time.time()
        if cpu != last_cpu:
            last_cpu, last_change = cpu, now
        elif now - last_change >= quiet:
            return max(0.0, last_change - since)
        time.sleep(0.01)
    return float("nan")

# pcmanfm-qt with files arriving in the folder it shows: how long it keeps
# working after the last one.
env = env_for(pc_home, HOME=pc_home)
proc = subprocess.Popen(["pcmanfm-qt", folder], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
launch_to_idle(proc, time.time())
pc_settle = settle_after(proc.pid, create_arrivals(folder))
proc.terminate(); proc.wait()
remove_arrivals(folder)
time.sleep(1)

# Corvane again, driving the list: sort, filter, then files arriving.
trace2 = os.path.join(work, "trace2.txt")
env = env_for(cv_home, HOME=folder, CORVANE_TRACE=trace2, CORVANE_TRACE_ACTIONS="1")
proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def lines():
    with open(trace2) as f:
        return [l.split(maxsplit=2) for l in f if l.strip()]
deadline = time.time() + 120
while time.time() < deadline and not (os.path.exists(trace2) and any(l[1] == "ready_for_files" for l in lines())):
    time.sleep(0.1)
base = int([l for l in lines() if l[1] == "ready_for_files"][0][2])
last_created = create_arrivals(folder)
cv_settle = settle_after(proc.pid, last_created)
shown_at = None
for l in lines():
    if l[1] == "rows" and int(l[2].split()[0]) >= base + ARRIVALS:
        shown_at = float(l[0]) / 1000
        break
proc.terminate(); proc.wait()
remove_arrivals(folder)

stalls = {}
currents = []
nav_start = nav_paint = None
for l in lines():
    if l[1] == "navigate_start":
        nav_start = float(l[0])
    if l[1] == "navigate_rows_painted" and nav_paint is None:
        nav_paint = float(l[0])
    if l[1] == "phase_max_stall":
        name, value = l[2].split()
        stalls[name] = max(stalls.get(name, 0.0), float(value))
    if l[1] == "current":
        currents.append(l[2].strip())

print(f"corvane-bench list:                 {list_ms:8.0f} ms")
nav_ms = (nav_paint - nav_start) if nav_start and nav_paint else float("nan")
print(f"corvane navigate to first rows:     {nav_ms:8.0f} ms (ratio {nav_ms/list_ms:.2f}x)")
print(f"corvane launch to first rows:       {first_paint*1000 if first_paint else float('nan'):8.0f} ms")
for phase in ("load", "navigate", "sort_by_size", "filter", "create"):
    print(f"longest stall, {phase:14s}:     {stalls.get(phase, float('nan')):8.1f} ms")
print(f"peak RSS corvane:                   {cv_rss:8.1f} MiB")
print(f"peak RSS pcmanfm-qt:                {pc_rss:8.1f} MiB")
print(f"launch to idle corvane:             {cv_idle:8.2f} s (cpu {cv_cpu:.2f} s)")
print(f"launch to idle pcmanfm-qt:          {pc_idle:8.2f} s (cpu {pc_cpu:.2f} s, ratio {cv_idle/pc_idle:.2f}x)")
if shown_at:
    print(f"{ARRIVALS} new files shown:               {(shown_at - last_created)*1000:8.0f} ms after the last was created")
else:
    print(f"{ARRIVALS} new files shown:               not within 15 s")
print(f"busy after the last new file, corvane:    {cv_settle*1000:8.0f} ms")
print(f"busy after the last new file, pcmanfm-qt: {pc_settle*1000:8.0f} ms (ratio {cv_settle/pc_settle:.2f}x)")
if currents:
    print(f"current row before / after:         {currents[0]}  /  {currents[-1]}")
