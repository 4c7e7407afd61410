"""A small HTTP server for the download tests.

Usage: download_server.py [folder]
Binds 127.0.0.1 on a free port, prints the port, and serves fixed paths; with a
folder, appends each request's path to <folder>/requests.log, and the user name and
password of a request sent with HTTP Basic authorization ("alice:pw") to
<folder>/logins.log. It shuts itself
down after 120 seconds at the latest.

  /data.csv              a CSV body with its length
  /agent                 the User-Agent it was sent
  /chunked               a chunked body
  /redirect              redirects to /data.csv; /redirect-ftp to an ftp address;
  /hops/<n>              redirects n times, then to /data.csv; /loop for ever
  /gzip                  /data.csv compressed with Content-Encoding: gzip
  /big.csv               20,000 records with their length
  /whole/<kind>          /big.csv compressed whole: gzip, deflate (zlib), raw-deflate,
                         gzip-members (two members), gzip-padded (zero bytes after), br
  /cut/<kind>            the first half of a gzip, deflate or br stream of /big.csv,
                         with the length of that half (Python's gzip and zlib refuse it)
  /trailing/gzip         a gzip stream of /big.csv and then other bytes
                         (br: 501 when libbrotlienc.so.1 cannot be loaded)
  /login                 a 200 text/html page
  /xhtml                 a 200 application/xhtml+xml sign-in page (well-formed XML)
  /partial               the first half of /data.csv as 206 Partial Content, unasked
  /wide.csv              a CSV body with a character that Windows-1252 has not
  /squashed              a body in an encoding nobody decodes
  /stall                 sends part of a body, then nothing (until the client leaves)
  /short                 announces more bytes than it sends, then closes
  /slow                  a large body, slowly
  /error                 500
  /bytes/<hex>?type=<t>  the bytes given in hexadecimal, under the Content-Type t
                         (URL-encoded; none when missing)
  /no-content            204 No Content
  /endless               CSV records without end (until the client leaves)
  anything else          404
"""
import base64
import ctypes
import gzip
import http.server
import itertools
import os
import select
import sys
import threading
import time
import urllib.parse
import zlib

BODY = b"id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n"
FOLDER = sys.argv[1] if len(sys.argv) > 1 else None
BIG = b"id,name\r\n" + b"".join(b"%d,name %d of %x\r\n" % (i, i * 7919 % 10007, i * i) for i in range(20000))
LOGIN = b"<!DOCTYPE html><html><head><title>Sign in</title></head><body><form>...</form></body></html>"
XHTML = (b'<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
         b"<head><title>Sign in</title></head><body><form><p>user</p></form></body></html>")
WIDE = "id,name\r\n1,O'Neil\r\n2,\u674e\r\n".encode()


def brotli(data):
    """data compressed by libbrotlienc (Debian's libbrotli1); None when it is not there."""
    try:
        lib = ctypes.CDLL("libbrotlienc.so.1")
    except OSError:
        return None
    size = ctypes.c_size_t(len(data) + 1024)
    out = ctypes.create_string_buffer(size.value)
    lib.BrotliEncoderCompress.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_size_t,
                                          ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p]
    if not lib.BrotliEncoderCompress(5, 22, 0, len(data), data, ctypes.byref(size), out):
        return None
    return out.raw[:size.value]


def raw_deflate(data):
    c = zlib.compressobj(wbits=-15)
    return c.compress(data) + c.flush()


WHOLE = {
    "gzip": (gzip.compress(BIG), "gzip"),
    "deflate": (zlib.compress(BIG), "deflate"),
    "raw-deflate": (raw_deflate(BIG), "deflate"),
    "gzip-members": (gzip.compress(BIG[:5000]) + gzip.compress(BIG[5000:]), "gzip"),
    "gzip-padded": (gzip.compress(BIG) + bytes(16), "gzip"),
    "br": (brotli(BIG), "br"),
}


def half(kind):
    """The first half of a stream that Python's own decoder finds unfinished."""
    body, encoding = WHOLE[kind]
    if body is None:
        return None, encoding
    cut = body[:len(body) // 2]
    if kind != "br":
        d = zlib.decompressobj(wbits=31 if kind == "gzip" else 15)
        d.decompress(cut)
        assert not d.eof, "Python's zlib reads the cut %s stream to its end" % kind
    return cut, encoding


DECLARED_WORDS = {"shift_jis": "日本語", "koi8_r": "Привет", "utf-8-sig": "日本語", "utf-16-le": "Zoë"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, content_type="text/csv", headers=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def part_then(self, length, sent, wait):
        """Announces length bytes, sends only sent, then waits up to wait
        seconds (while the client stays) and closes the connection."""
        self.send_response(200)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(sent)
        self.wfile.flush()
        self.close_connection = True
        deadline = time.time() + wait
        while time.time() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if readable and not self.connection.recv(1):
                break  # the client gave up

    def do_GET(self):
        if FOLDER:
            with open(os.path.join(FOLDER, "requests.log"), "a") as log:
                log.write(self.path + "\n")
            auth = self.headers.get("Authorization", "")
            if auth.startswith("Basic "):
                with open(os.path.join(FOLDER, "logins.log"), "a") as log:
                    log.write(base64.b64decode(auth[6:]).decode("utf-8", "replace") + "\n")
        path = self.path.split("?")[0]
        if path == "/data.csv":
            self.send_body(BODY)
        elif path == "/agent":
            self.send_body(self.headers.get("User-Agent", "").encode())
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(25):
                piece = b"line %d\r\n" % i
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.002)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/redirect":
            self.redirect("/data.csv")
        elif path == "/redirect-ftp":
            self.redirect("ftp://127.0.0.1/data.csv")
        elif path.startswith("/hops/"):
            n = int(path[6:])
            self.redirect("/hops/%d" % (n - 1) if n > 1 else "/data.csv")
        elif path == "/loop":
            self.redirect("/loop")
        elif path == "/gzip":
            self.send_body(gzip.compress(BODY), headers=[("Content-Encoding", "gzip")])
        elif path == "/big.csv":
            self.send_body(BIG)
        elif path.startswith("/whole/") or path.startswith("/cut/"):
            kind = path.split("/")[2]
            if kind not in WHOLE:
                self.send_error(404, "File not found")
                return
            body, encoding = WHOLE[kind] if path.startswith("/whole/") else half(kind)
            if body is None:
                self.send_error(501, "No brotli encoder")
                return
            self.send_body(body, headers=[("Content-Encoding", encoding)])
        elif path == "/trailing/gzip":
            self.send_body(gzip.compress(BIG) + b"more", headers=[("Content-Encoding", "gzip")])
        elif path.startswith("/declared/"):
            # /declared/<charset or none>/<python codec>: one word in the codec,
            # under the charset the Content-Type declares ("q-" quotes it).
            declared, codec = path.split("/")[2:4]
            body = ("id,name\r\n1,%s\r\n" % DECLARED_WORDS[codec]).encode(codec)
            if declared.startswith("q-"):
                declared = '"%s"' % declared[2:]
            self.send_body(body, content_type="text/csv" if declared == "none" else "text/csv; charset=" + declared)
        elif path == "/login":
            self.send_body(LOGIN, content_type="text/html; charset=utf-8")
        elif path == "/xhtml":
            self.send_body(XHTML, content_type="application/xhtml+xml")
        elif path == "/partial":
            part = BODY[:len(BODY) // 2]
            self.send_response(206)
            self.send_header("Content-Type", "text/csv")
            self.send_header("Content-Range", "bytes 0-%d/%d" % (len(part) - 1, len(BODY)))
            self.send_header("Content-Length", str(len(part)))
            self.end_headers()
            self.wfile.write(part)
        elif path == "/wide.csv":
            self.send_body(WIDE)
        elif path == "/squashed":
            self.send_body(b"\x01\x02squashed", headers=[("Content-Encoding", "x-squash")])
        elif path == "/stall":
            self.part_then(1000, BODY, 60)
        elif path == "/short":
            self.part_then(1000, BODY, 0)
        elif path == "/slow":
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
        elif path == "/error":
            self.send_error(500, "Internal Server Error")
        elif path.startswith("/bytes/"):
            query = urllib.parse.parse_qs(self.path.partition("?")[2])
            body = bytes.fromhex(path[7:])
            self.send_response(200)
            if "type" in query:
                self.send_header("Content-Type", query["type"][0])
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path == "/no-content":
            self.send_response(204)
            self.end_headers()
        elif path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/csv")
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(b"id,name\r\n")
                for i in itertools.count():
                    self.wfile.write(b"".join(b"%d,name %d\r\n" % (i * 100 + k, k) for k in range(100)))
                    time.sleep(0.005)  # some 300 KB a second: a test that misses its stop fills no disk
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.send_error(404, "File not found")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # Stops when the test that started it goes (its end of the standard input
    # closes), however long the suite takes on a loaded machine.
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), server.shutdown()), daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
