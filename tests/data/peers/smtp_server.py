"""An SMTP server on 127.0.0.1 for the mail tests, built on aiosmtpd.

Usage: smtp_server.py <folder> [greet421 | starttls <cert.pem> <key.pem>]
It listens on a port of its own choosing and prints "READY <port>". Every
accepted mail is written to <folder>/mail<n>.eml as "From: <envelope sender>",
one "To: <recipient>" line per accepted recipient, an empty line and the
message exactly as received (dot-unstuffed); then "STORED <n>" is printed.
Recipients whose mailbox starts with "refuse" get 550. With "greet421" the
server greets with 421 and closes instead; with "starttls" it offers STARTTLS
with the certificate and key given.
"""
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 no such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "From: %s\r\n" % envelope.mail_from
        head += "".join("To: %s\r\n" % r for r in envelope.rcpt_tos) + "\r\n"
        path = os.path.join(self.folder, "mail%d.eml" % self.count)
        with open(path + ".part", "wb") as out:
            out.write(head.encode("latin-1") + envelope.original_content)
        os.rename(path + ".part", path)
        print("STORED %d" % self.count, flush=True)
        return "250 Message accepted"


async def greet_421(reader, writer):
    writer.write(b"421 Service not available, try later\r\n")
    await writer.drain()
    writer.close()


async def main():
    folder = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else ""
    loop = asyncio.get_running_loop()
    if mode == "greet421":
        server = await asyncio.start_server(greet_421, "127.0.0.1", 0)
    else:
        handler = Handler(folder)
        context = None
        if mode == "starttls":
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(sys.argv[3], sys.argv[4])
        server = await loop.create_server(
            lambda: SMTP(handler, hostname="kestrin.test", decode_data=False,
                         tls_context=context), "127.0.0.1", 0)
    print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
