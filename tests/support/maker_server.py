#!/usr/bin/env python3
"""A stand-in for the maker's web server on 127.0.0.1 over HTTPS.

Usage: maker_server.py <folder>
Makes a self-signed certificate for 127.0.0.1 in the folder (openssl), listens
on a free port and prints the port on the first line of standard output.

  GET  /versioncheck.php    answers the bytes of <folder>/version.txt
  POST /report_exception.php answers <folder>/reply.html
Every request is appended to <folder>/requests.log (method and path, one line);
a POST's multipart body is taken apart with the standard library's email
parser and written to <folder>/report.json: the parts in order with name, file
name, content type, charset, transfer encoding and the bytes (base64).
"""
import base64
import email.parser
import email.policy
import http.server
import json
import os
import ssl
import subprocess
import sys

folder = sys.argv[1]
cert = os.path.join(folder, "cert.pem")
key = os.path.join(folder, "key.pem")
if not os.path.exists(cert):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(name, default=b""):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def note(self):
        with open(os.path.join(folder, "requests.log"), "a") as f:
            f.write("%s %s\n" % (self.command, self.path))

    def answer(self, body, status=200, kind="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.note()
        if self.path.startswith("/versioncheck.php"):
            self.answer(read("version.txt"), kind="text/plain")
        else:
            self.answer(b"not here", status=404)

    def do_POST(self):
        self.note()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        head = "Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % self.headers.get("Content-Type", "")
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head.encode() + body)
        parts = []
        for part in message.iter_parts():
            parts.append({
                "name": part.get_param("name", header="content-disposition"),
                "filename": part.get_filename(),
                "type": part.get_content_type() if part.get("Content-Type") else None,
                "charset": part.get_param("charset"),
                "encoding": part.get("Content-Transfer-Encoding"),
                "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
            })
        with open(os.path.join(folder, "report.json"), "w") as f:
            json.dump({"path": self.path, "content_type": self.headers.get("Content-Type"), "parts": parts}, f)
        if self.path.startswith("/report_exception.php"):
            self.answer(read("reply.html"))
        else:
            self.answer(b"not here", status=404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
