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
  tls-untrusted demands explicit FTPS (TLS 1.2) with a self-signed
                certificate made at start, which no client can trust, and
                appends every USER and PASS it receives, TLS or not, to
                ROOT/.logins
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


def untrusted_tls_handler(root):
    """Needs python3-openssl, so it is imported only for this mode."""
    from OpenSSL import SSL, crypto
    from pyftpdlib.handlers import TLS_FTPHandler

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    certificate = crypto.X509()
    certificate.get_subject().CN = "127.0.0.1"
    certificate.set_serial_number(1)
    certificate.gmtime_adj_notBefore(0)
    certificate.gmtime_adj_notAfter(24 * 60 * 60)
    certificate.set_issuer(certificate.get_subject())
    certificate.set_pubkey(key)
    certificate.sign(key, "sha256")
    context = SSL.Context(SSL.TLS_METHOD)
    context.set_max_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate(certificate)
    context.use_privatekey(key)

    class UntrustedTlsHandler(TLS_FTPHandler):
        ssl_context = context
        tls_control_required = True
        tls_data_required = True

        def process_command(self, cmd, *args, **kwargs):
            if cmd in ("USER", "PASS"):
                with open(root + "/.logins", "a") as logins:
                    logins.write("%s %s\n" % (cmd, args[0] if args else ""))
            super().process_command(cmd, *args, **kwargs)

    return UntrustedTlsHandler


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
    "tls-untrusted": None,  # made by untrusted_tls_handler
}


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] not in HANDLERS):
        sys.stderr.write(__doc__)
        return 2
    root, user, password = argv[1:4]
    mode = argv[4] if len(argv) == 5 else "healthy"
    handler = HANDLERS[mode] or untrusted_tls_handler(root)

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
