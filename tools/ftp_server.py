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
  refuse-rename answers every RNTO with 550
  silent-rename renames as asked, then never answers the RNTO: the file is
                stored under its final name while the client still waits
  drop          closes both connections in the middle of a STOR, leaving
                the part received so far
  trickle       takes uploads at 2,000 bytes per second
The server runs until it is terminated.
"""

import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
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


class RefuseRenameHandler(FTPHandler):
    def ftp_RNTO(self, path):
        self._rnfr = None
        self.respond("550 Rename refused.")


class SilentRenameHandler(FTPHandler):
    def ftp_RNTO(self, path):
        src, self._rnfr = self._rnfr, None
        self.run_as_current_user(self.fs.rename, src, path)


class DroppingDTPHandler(DTPHandler):
    """Takes the first chunk of an upload, then drops the whole session."""

    def handle_read(self):
        super().handle_read()
        if self.receive and self.tot_bytes_received > 0:
            if self.file_obj is not None:
                self.file_obj.flush()
            self.cmd_channel.close()

    handle_read_event = handle_read  # the base class reads through this name


class DropHandler(FTPHandler):
    dtp_handler = DroppingDTPHandler


class TrickleDTPHandler(ThrottledDTPHandler):
    read_limit = 2000


class TrickleHandler(FTPHandler):
    dtp_handler = TrickleDTPHandler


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
    "refuse-rename": RefuseRenameHandler,
    "silent-rename": SilentRenameHandler,
    "drop": DropHandler,
    "trickle": TrickleHandler,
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
