#!/usr/bin/python3
"""A small loopback FTP server for the tests and the demo.

Usage: ftp_server.py ROOT USER PASSWORD [MODE]

Serves ROOT on 127.0.0.1 with a free port and one account; the port is the
first line on standard output. MODE chooses how the server behaves:
  healthy       an ordinary server (default)
  refuse-store  answers every STOR with 550
  stall         stops reading the data connection in the middle of a STOR
                and never answers it
  garbage       answers every command with nonsense
  short-store   confirms every STOR but keeps only the first half of the file
  no-size       does not know the SIZE command
The server runs until it is terminated.
"""

import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class RefuseStoreHandler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        self.respond("550 Store refused.")


class StallingDTPHandler(DTPHandler):
    """Takes the first chunk of an upload, then neither reads nor closes."""

    def readable(self):
        if self.receive and self.tot_bytes_received > 0:
            return False
        return super().readable()


class StallHandler(FTPHandler):
    dtp_handler = StallingDTPHandler


class ShortStoreHandler(FTPHandler):
    def on_file_received(self, file):
        with open(file, "r+b") as stored:
            stored.seek(0, 2)
            stored.truncate(stored.tell() // 2)


class NoSizeHandler(FTPHandler):
    def ftp_SIZE(self, path):
        self.respond("502 Command not implemented.")


class GarbageHandler(FTPHandler):
    def respond(self, resp, logfun=None):
        self.push("xyzzy plugh %s\r\n" % resp[::-1])


HANDLERS = {
    "healthy": FTPHandler,
    "refuse-store": RefuseStoreHandler,
    "stall": StallHandler,
    "garbage": GarbageHandler,
    "short-store": ShortStoreHandler,
    "no-size": NoSizeHandler,
}


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] not in HANDLERS):
        sys.stderr.write(__doc__)
        return 2
    root, user, password = argv[1:4]
    handler = HANDLERS[argv[4] if len(argv) == 5 else "healthy"]

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler.authorizer = authorizer
    handler.banner = "ferrix test server ready."
    handler.auth_failed_timeout = 0.1  # refuse a wrong password at once, not after 3 s

    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
