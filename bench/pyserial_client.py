#!/usr/bin/python3
"""A client of the board written the usual Python way, for the link comparison: pyserial's
serial.Serial at 115200 8N1 without flow control, and for every exchange write() of the 9-byte
request, then read(9) with a timeout. It reads the whole sine-wave RAM through RAM_ACCESS (8193
exchanges: the reply to request n carries entry n - 1), on a board that echoes the entry's index or
not, and prints its wall time and CPU time in the line bench/compare-link reads:
  result exchanges=8193 failed=0 wall_ns=... user_us=... sys_us=...

  pyserial_client.py DEVICE [EXCHANGES]

Needs Debian's python3-serial (scripts/install-packages python3-serial).
"""
import resource
import sys
import time

import serial

RAM_ENTRIES = 8192
RAM_ACCESS = 0x7F
STATUS_GOOD = 100


def request(n):
    entry = min(n, RAM_ENTRIES - 1)
    frame = bytes([1, 64, 0, RAM_ACCESS, entry >> 8, entry & 0xFF, 0, 0])
    return frame + bytes([sum(frame) & 0xFF])


class Filling:
    """How the board fills its replies, as they show it: a first reply with checksum and address
    byte 0 comes from a board that fills neither, and a reply carrying entry 1 with index 0 from
    one that echoes no RAM entry index. Every reply must then be filled alike."""
    framed = True
    echoes_index = True


def good_reply(reply, n, filling):
    """Status 100, checksum and address byte as the board fills them and, after the first, the
    entry asked for by the request before in data bits 31..16 where the board echoes it (0 where
    it does not)."""
    if len(reply) != 9:
        return False
    entry = reply[4] << 8 | reply[5]
    if n == 0:
        filling.framed = reply[3] != 0 or reply[8] != 0
    if n == 2:
        filling.echoes_index = entry == 1
    if filling.framed:
        framed = reply[3] == RAM_ACCESS and reply[8] == sum(reply[:8]) & 0xFF
    else:
        framed = reply[3] == 0 and reply[8] == 0
    return reply[2] == STATUS_GOOD and framed and (n == 0 or entry == (n - 1 if filling.echoes_index else 0))


def cpu_us(usage):
    return int(usage.ru_utime * 1e6), int(usage.ru_stime * 1e6)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: pyserial_client.py DEVICE [EXCHANGES]")
    exchanges = int(sys.argv[2]) if len(sys.argv) > 2 else RAM_ENTRIES + 1
    port = serial.Serial(sys.argv[1], 115200, bytesize=serial.EIGHTBITS, parity=serial.PARITY_NONE,
                         stopbits=serial.STOPBITS_ONE, timeout=1.0, xonxoff=False, rtscts=False)
    port.reset_input_buffer()  # bytes of an earlier session are no replies
    frames = [request(n) for n in range(exchanges)]

    user0, sys0 = cpu_us(resource.getrusage(resource.RUSAGE_SELF))
    start = time.monotonic_ns()
    failed = 0
    filling = Filling()
    for n, frame in enumerate(frames):
        port.write(frame)
        reply = port.read(9)
        if len(reply) < 9:
            failed = exchanges - n  # the line is silent: the rest fails too
            break
        failed += not good_reply(reply, n, filling)
    wall = time.monotonic_ns() - start
    user1, sys1 = cpu_us(resource.getrusage(resource.RUSAGE_SELF))
    port.close()

    print(f"result exchanges={exchanges} failed={failed} wall_ns={wall} "
          f"user_us={user1 - user0} sys_us={sys1 - sys0}", flush=True)
    sys.exit(0 if failed == 0 else 1)


if __name__ == "__main__":
    main()
