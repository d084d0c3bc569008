"""A DNS responder on 127.0.0.1 for the resolver tests, built on dnslib.

It binds UDP and TCP on one port of its own choosing and prints
"READY <port>" once both listen. Its zone holds the cases the tests ask for:
MX preferences, an exchange on the loopback address, a domain without MX,
an answer that only fits over TCP, and a name whose answer is preceded by
forged datagrams (from another port, and with another ID).
"""
import socket
import struct
import sys
import threading

from dnslib import A, DNSHeader, DNSRecord, MX, QTYPE, RR

ADDRESSES = {
    "mx20.test": "10.0.0.20",
    "mx10a.test": "10.0.0.12",
    "mx10b.test": "10.0.0.11",
    "mxbig.test": "10.0.0.30",
    "loop.test": "127.0.0.1",
    "nomx.test": "10.0.0.40",
    "spoof.test": "10.0.0.7",
}
EXCHANGES = {
    "mx.test": [(20, "mx20.test"), (10, "mx10a.test"), (10, "mx10b.test"), (30, "loop.test"),
                (40, "mx10a.test")],
    "big.test": [(10, "mxbig.test")] + [(50 + i, "filler%d.example.org" % i) for i in range(40)],
}


def answer(request, over_tcp):
    reply = request.reply()
    name = str(request.q.qname).rstrip(".").lower()
    if request.q.qtype == QTYPE.MX and name in EXCHANGES:
        if name == "big.test" and not over_tcp:
            reply.header.tc = 1
            return reply
        for preference, exchange in EXCHANGES[name]:
            reply.add_answer(RR(name, QTYPE.MX, rdata=MX(exchange, preference), ttl=60))
    elif request.q.qtype == QTYPE.A and name in ADDRESSES:
        reply.add_answer(RR(name, QTYPE.A, rdata=A(ADDRESSES[name]), ttl=60))
    return reply


def forged(request, address):
    reply = request.reply()
    reply.add_answer(RR(request.q.qname, QTYPE.A, rdata=A(address), ttl=60))
    return reply


def serve_udp(udp):
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind(("127.0.0.1", 0))
    while True:
        data, peer = udp.recvfrom(4096)
        try:
            request = DNSRecord.parse(data)
        except Exception:
            continue
        name = str(request.q.qname).rstrip(".").lower()
        if name == "spoof.test":
            # From another port, then with another ID: both must be ignored.
            other.sendto(forged(request, "10.9.9.9").pack(), peer)
            wrong = forged(request, "10.8.8.8")
            wrong.header.id = (request.header.id + 1) & 0xFFFF
            udp.sendto(wrong.pack(), peer)
        udp.sendto(answer(request, False).pack(), peer)


def serve_tcp_connection(connection):
    with connection:
        while True:
            head = connection.recv(2, socket.MSG_WAITALL)
            if len(head) < 2:
                return
            (length,) = struct.unpack("!H", head)
            request = DNSRecord.parse(connection.recv(length, socket.MSG_WAITALL))
            data = answer(request, True).pack()
            connection.sendall(struct.pack("!H", len(data)) + data)


def serve_tcp(tcp):
    while True:
        connection, _ = tcp.accept()
        threading.Thread(target=serve_tcp_connection, args=(connection,), daemon=True).start()


def bind_pair():
    for _ in range(100):
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind(("127.0.0.1", 0))
        port = udp.getsockname()[1]
        tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            tcp.bind(("127.0.0.1", port))
        except OSError:
            udp.close()
            tcp.close()
            continue
        tcp.listen(8)
        return udp, tcp, port
    raise SystemExit("no port free for UDP and TCP together")


def main():
    udp, tcp, port = bind_pair()
    threading.Thread(target=serve_tcp, args=(tcp,), daemon=True).start()
    print("READY %d" % port, flush=True)
    serve_udp(udp)


if __name__ == "__main__":
    sys.exit(main())
