#!/usr/bin/env python3
"""A small analytics collector for collector_e2e.sh, on the standard library.

  collector.py serve PORT_FILE RECORD SEED FAULTS
      Listens on 127.0.0.1 (a free port, written to PORT_FILE) and takes
      POST /ingest: each request is written to RECORD as one JSON line (its
      X-Batch-Id, its gunzipped lines and the status it is answered with)
      before the answer goes out. With FAULTS "yes" the answers are drawn
      from SEED: now and then 503 or 429, and a pause before each answer, so
      that a kill lands before, during and after a request.
  collector.py check RECORD EVENTS...
      Keeps each batch id once (its first 2xx copy), checks that every copy
      of an id carried the same lines, and that the kept batches, in the
      order of their numbers, are exactly the events files' lines.
"""
import gzip
import http.server
import json
import os
import random
import sys
import threading
import time


def serve(port_file, record, seed, faults):
    draw = random.Random(int(seed))
    lock = threading.Lock()
    out = open(record, "a", encoding="utf-8")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if self.path != "/ingest" or self.headers.get("Content-Encoding") != "gzip":
                self.send_response(400)
                self.end_headers()
                return
            lines = gzip.decompress(body).decode("utf-8")
            with lock:
                status, pause = 200, 0.0
                if faults == "yes":
                    roll = draw.random()
                    status = 503 if roll < 0.15 else 429 if roll < 0.2 else 200
                    pause = draw.random() * 0.15
                out.write(json.dumps({"id": self.headers.get("X-Batch-Id"), "lines": lines,
                                      "status": status}) + "\n")
                out.flush()
            time.sleep(pause)
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


def check(record, events):
    kept, seen = {}, {}
    with open(record, encoding="utf-8") as f:
        for line in f:
            post = json.loads(line)
            if post["id"] in seen and seen[post["id"]] != post["lines"]:
                sys.exit("batch %s was sent again with other lines" % post["id"])
            seen[post["id"]] = post["lines"]
            if 200 <= post["status"] < 300:
                kept.setdefault(post["id"], post["lines"])
    written = ""
    for name in events:
        try:
            with open(name, encoding="utf-8") as f:
                written += f.read()
        except FileNotFoundError:
            pass
    order = sorted(kept, key=lambda batch: int(batch.rsplit("-", 1)[1]))
    sent = "".join(kept[batch] for batch in order)
    if sent != written:
        sys.exit("the collector kept %d lines, the files hold %d:\n--- kept\n%s--- written\n%s"
                 % (sent.count("\n"), written.count("\n"), sent, written))
    print("%d events in %d batches, %d requests" % (written.count("\n"), len(kept), sum(1 for _ in open(record))))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(*sys.argv[2:6])
    else:
        check(sys.argv[2], sys.argv[3:])
