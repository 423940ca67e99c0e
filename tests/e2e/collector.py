#!/usr/bin/env python3
"""A small analytics collector for collector_e2e.sh, on the standard library.

  collector.py port
      Prints a free port on 127.0.0.1.
  collector.py serve PORT RECORD SEED MODE_FILE
      Listens on 127.0.0.1:PORT and takes POST /ingest. Each request is
      written to RECORD as one JSON line (its X-Batch-Id, its gunzipped body
      and the status it is answered with) before the answer goes out. The
      answer follows the word in MODE_FILE, read at each request:
        ok      200, except 413 for a body of more than MOST_LINES lines, as
                an ingest with a size limit answers
        faults  as ok, and now and then (drawn from SEED) 503, 429 or 200
                with a 64 KiB body, and a pause before each answer, so that
                a kill lands before, during and after a request;
                faults:503, faults:429 and faults:long give that answer
                to the first request of the start
        404     404 to everything, as a mistyped address
  collector.py check RECORD LOGGED_LOST EVENTS...
      What an ingest that keeps each event_id once (ClickHouse's
      ReplacingMergeTree, say) ends up with, beside the events files left on
      disk: every body must be whole JSON lines, each with its event_id;
      every event on disk must have been taken; an event_id must never come
      in two different taken batches; and within a launch (event_ids are
      PREFIX-N, N counting up) no event may be missing but those the game
      itself reported lost to a rotation (in its analytics_events_lost
      events, or LOGGED_LOST as its log says). Prints the figures.
"""
import gzip
import http.server
import json
import random
import socket
import sys
import threading
import time

MOST_LINES = 100


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(port, record, seed, mode_file):
    draw = random.Random(int(seed))
    lock = threading.Lock()
    served = [0]
    out = open(record, "a", encoding="utf-8")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if self.path != "/ingest" or self.headers.get("Content-Encoding") != "gzip":
                self.send_response(400)
                self.end_headers()
                return
            lines = gzip.decompress(body).decode("utf-8", errors="replace")
            try:
                with open(mode_file, encoding="utf-8") as f:
                    mode = f.read().strip()
            except FileNotFoundError:
                mode = "ok"
            with lock:
                status, pause, answer = 200, 0.0, b""
                if mode == "404":
                    status = 404
                elif lines.count("\n") > MOST_LINES:
                    status = 413
                elif mode.startswith("faults"):
                    # The first answer of this start as the mode names it
                    # (faults:503, faults:429, faults:long); then drawn.
                    served[0] += 1
                    first = {"faults:503": 0.0, "faults:429": 0.15, "faults:long": 0.25}.get(mode)
                    roll = first if served[0] == 1 and first is not None else draw.random()
                    if roll < 0.12:
                        status = 503
                    elif roll < 0.17:
                        status = 429
                    elif roll < 0.3:
                        answer = b"x" * 65536
                    pause = draw.random() * 0.03
                out.write(json.dumps({"id": self.headers.get("X-Batch-Id"), "lines": lines,
                                      "status": status, "answer_bytes": len(answer)}) + "\n")
                out.flush()
            time.sleep(pause)
            self.send_response(status)
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    server.serve_forever()


def check(record, logged_lost, events):
    problems = []
    taken_in = {}     # event_id -> the taken batch ids it came in
    copies = 0        # taken event lines, counting every copy
    statuses = {}
    reported_lost = {}
    for line in open(record, encoding="utf-8"):
        post = json.loads(line)
        statuses[post["status"]] = statuses.get(post["status"], 0) + 1
        body = post["lines"]
        if body and not body.endswith("\n"):
            problems.append("batch %s ends inside a line" % post["id"])
        for event_line in body.splitlines():
            try:
                event = json.loads(event_line)
                event_id = event["event_id"]
            except (ValueError, KeyError, TypeError):
                problems.append("batch %s has a line that is no event: %.80s" % (post["id"], event_line))
                continue
            if 200 <= post["status"] < 300:
                copies += 1
                taken_in.setdefault(event_id, set()).add(post["id"])
                if event.get("event") == "analytics_events_lost":
                    reported_lost[event_id] = int(event["lost"])
    on_disk = set()
    for name in events:
        try:
            with open(name, encoding="utf-8") as f:
                for n, event_line in enumerate(f):
                    if n == 0 and event_line.startswith('{"pillars_analytics_queue":'):
                        continue
                    on_disk.add(json.loads(event_line)["event_id"])
        except FileNotFoundError:
            pass
    untaken = on_disk - set(taken_in)
    if untaken:
        problems.append("%d events on disk never taken, such as %s" % (len(untaken), sorted(untaken)[0]))
    doubled = [i for i, batches in taken_in.items() if len(batches) > 1]
    if doubled:
        problems.append("%d events taken in two batches, such as %s" % (len(doubled), doubled[0]))
    # Within a launch the events are numbered 1, 2, ...: a number below the
    # highest seen that never arrived was written and lost.
    launches = {}
    for event_id in set(taken_in) | on_disk:
        prefix, number = event_id.rsplit("-", 1)
        launches.setdefault(prefix, set()).add(int(number))
    missing = sum(max(numbers) - len(numbers) for numbers in launches.values())
    written = len(set(taken_in) | on_disk) + missing
    unique = len(taken_in)
    lost = written - unique
    reported = max(sum(reported_lost.values()), int(logged_lost))
    if missing > reported:
        problems.append("%d events missing, %d reported lost by the game" % (missing, reported))
    print("written %d, received %d, unique %d, lost %d (reported by the game %d), doubled %d; "
          "%d launches, %d requests %s"
          % (written, copies, unique, lost, reported, len(doubled), len(launches),
             sum(statuses.values()), json.dumps(statuses, sort_keys=True)))
    if problems:
        sys.exit("\n".join(problems[:20]))


if __name__ == "__main__":
    if sys.argv[1] == "port":
        print(free_port())
    elif sys.argv[1] == "serve":
        serve(*sys.argv[2:6])
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4:])
