#!/usr/bin/env python3
# The measuring half of restart_bench.sh, run inside Xvfb and a D-Bus session.
# Usage: restart_bench_run.py WORK_DIR FOLDER CORVANE CORVANE_BENCH
import os, signal, subprocess, sys, time, statistics

work, folder, app, bench = sys.argv[1:5]
count = sum(1 for _ in os.scandir(folder))

def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0

def trace_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [l.split(maxsplit=2) for l in f if l.strip()]

times = []
for _ in range(4):
    t = time.time()
    subprocess.run([bench, "list", folder], stdout=subprocess.DEVNULL, check=True)
    times.append(time.time() - t)
list_ms = statistics.median(times[1:]) * 1000
print(f"corvane-bench list:                 {list_ms:8.0f} ms ({count} files)")

# One configuration for all runs, so the second finds the first's session.
env = dict(os.environ, HOME=folder, CORVANE_TRACE_ACTIONS="0")
for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
    env[key] = os.path.join(work, sub)
    os.makedirs(env[key], exist_ok=True)

def launch(name, actions=False):
    trace = os.path.join(work, f"trace-{name}.txt")
    run_env = dict(env, CORVANE_TRACE=trace, CORVANE_TRACE_ACTIONS="1" if actions else "0")
    launched = time.time()
    proc = subprocess.Popen([app], env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, trace, launched

def both_listed(trace):
    """When the second view reached all rows (seconds since 1970), or None."""
    full = 0
    for l in trace_lines(trace):
        if l[1] in ("rows", "first_rows_painted") and int(l[2].split()[0]) >= count:
            full += 1
            if full == 2:
                return float(l[0]) / 1000
    return None

for name in ("first launch", "restart"):
    proc, trace, launched = launch(name.replace(" ", "-"))
    deadline = time.time() + 180
    done = None
    while time.time() < deadline and done is None:
        time.sleep(0.05)
        done = both_listed(trace)
    time.sleep(2)  # what follows the listing (sizes, icons) counts for the peak too
    rss = peak_rss_mib(proc.pid)
    proc.send_signal(signal.SIGTERM)  # saves the session
    proc.wait()
    listed = (done - launched) * 1000 if done else float("nan")
    print(f"{name + ':':13s} peak RSS {rss:7.1f} MiB; both panes listed {listed:7.0f} ms "
          f"after launch (ratio {listed / list_ms:.2f}x)")

proc, trace, launched = launch("actions", actions=True)
deadline = time.time() + 240
while time.time() < deadline and not any(l[1] == "ready_for_files" for l in trace_lines(trace)):
    time.sleep(0.2)
proc.send_signal(signal.SIGTERM)
proc.wait()
stalls = {}
for l in trace_lines(trace):
    if l[1] == "phase_max_stall":
        phase, value = l[2].split()
        stalls[phase] = max(stalls.get(phase, 0.0), float(value))
for phase in ("load", "navigate", "sort_by_size", "filter"):
    print(f"longest stall, {phase:14s}:     {stalls.get(phase, float('nan')):8.1f} ms")
