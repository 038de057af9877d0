#!/usr/bin/python3
"""Sends WSJT-X's UDP messages as its Network/NetworkMessage.hpp lays them
out (QDataStream, big-endian: magic 0xadbccbda, schema 3, type, id), and bad
datagrams, to a port on this machine.

  wsjtx_sender.py PORT status DIAL_HZ TX_DF_HZ TRANSMITTING
  wsjtx_sender.py PORT decode MESSAGE DF_HZ SNR_DB
  wsjtx_sender.py PORT clear
  wsjtx_sender.py PORT bad            wrong magic, cut short, a string past the end, noise
  wsjtx_sender.py PORT flood N DIAL_HZ TX_DF_HZ TRANSMITTING   N such Status datagrams at once
  wsjtx_sender.py free                prints a free UDP port
"""
import os
import socket
import struct
import sys

MAGIC = 0xADBCCBDA
SCHEMA = 3
ID = b"WSJT-X"


def utf8(text):
    # QByteArray: a quint32 length, then the bytes.
    data = text.encode() if isinstance(text, str) else text
    return struct.pack(">I", len(data)) + data


def header(kind):
    return struct.pack(">III", MAGIC, SCHEMA, kind) + utf8(ID)


def status(dial_hz, tx_df_hz, transmitting):
    # Dial, mode, DX call, report, Tx mode, Tx enabled, transmitting,
    # decoding, Rx DF, Tx DF.
    return (header(1) + struct.pack(">Q", dial_hz) + utf8("FT8") + utf8("K1ABC") + utf8("-10") + utf8("FT8")
            + struct.pack(">???II", True, transmitting, False, 1200, tx_df_hz))


def decode(message, df_hz, snr_db):
    # New, time (ms since midnight), SNR, delta time, delta frequency, mode,
    # message, low confidence, off air.
    return (header(2) + struct.pack(">?Iid I", True, 43215000, snr_db, 0.2, df_hz) + utf8("~") + utf8(message)
            + struct.pack(">??", False, False))


def bad():
    good = status(14074000, 1500, False)
    return [struct.pack(">III", 0x12345678, SCHEMA, 1) + good[12:],  # not WSJT-X's magic
            good[:20],                                                  # cut short inside the id
            header(1) + struct.pack(">Q", 14074000) + struct.pack(">I", 5000) + b"FT8",  # a string past the end
            os.urandom(300)]                                            # noise


def main():
    if sys.argv[1] == "free":
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.bind(("127.0.0.1", 0))
        print(probe.getsockname()[1])
        return
    port = int(sys.argv[1])
    what = sys.argv[2]
    if what == "status":
        datagrams = [status(int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1")]
    elif what == "decode":
        datagrams = [decode(sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))]
    elif what == "clear":
        datagrams = [header(3)]
    elif what == "bad":
        datagrams = bad()
    elif what == "flood":
        datagrams = [status(int(sys.argv[4]), int(sys.argv[5]), sys.argv[6] == "1")] * int(sys.argv[3])
    else:
        sys.exit("unknown: " + what)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for datagram in datagrams:
        sender.sendto(datagram, ("127.0.0.1", port))


if __name__ == "__main__":
    main()
