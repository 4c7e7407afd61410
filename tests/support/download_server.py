"""A small HTTP server for the download tests.

Binds 127.0.0.1 on a free port, prints the port, and serves fixed paths. It
shuts itself down after 120 seconds at the latest.
"""
import http.server
import sys
import threading
import time

BODY = b"id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, content_type="text/csv"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path == "/data.csv":
            self.send_body(BODY)
        elif self.path == "/agent":
            self.send_body(self.headers.get("User-Agent", "").encode())
        elif self.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(25):
                piece = b"line %d\r\n" % i
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.002)
            self.wfile.write(b"0\r\n\r\n")
        elif self.path == "/redirect":
            self.redirect("/data.csv")
        elif self.path == "/redirect-ftp":
            self.redirect("ftp://127.0.0.1/data.csv")
        elif self.path == "/loop":
            self.redirect("/loop")
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(200 * 1024))
            self.end_headers()
            try:
                for _ in range(200):
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()
                    time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.send_error(404, "File not found")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Timer(120, server.shutdown).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
