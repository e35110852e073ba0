#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: small inputs that start each fuzzer
on the cases a person or a question file really brings, so it spends its time on the rest.

Run from anywhere: python3 fuzz/write_seeds.py. The files are committed; rerun after changing
the cases here (files of cases removed here stay until deleted by hand)."""

import hashlib
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- question_file: first byte 0 = the rest is the file; 1 = count bytes and a pattern ----

def question_file_seeds():
    with open(os.path.join(ROOT, "data", "TEST.Q"), "rb") as f:
        shipped = f.read()
    # The first three items of the shipped file: CR LF lines, empty separators.
    three = b"\r\n".join(shipped.split(b"\r\n")[:12]) + b"\r\n"
    raw = {
        "shipped-three-items": three,
        "empty": b"",
        "ctrl-z-first": b"\x1a",
        "one-item-no-separator": b"Q\r\nA\r\nB",
        "extra-empty-line": b"Q\r\nA\r\nB\r\n\r\n\r\n",
        "ctrl-z-inside-line": b"Q\r\nA\x1aB\r\nB\r\n\r\n",
        "ctrl-z-after-item": b"Q\r\nA\r\nB\r\n\r\n\x1aQ2\r\n",
        "lf-only-lines": b"Q\nA\nB\n\nQ2\nA2\nB2\n\n",
        "cr-only-lines": b"Q\rA\rB\r\rQ2\rA2\rB2\r\r",
        "long-line": b"Q" * 100 + b"\r\n" + b"A" * 81 + b"\r\nB\r\n\r\n",
        "text-in-separator": b"Q\r\nA\r\nB\r\nsep\r\nQ2\r\nA2\r\nB2\r\n\r\n",
        "cr-lf-lf": b"Q\r\n\nA\r\n\nB\r\n\n\r\n",
        "controls-and-high-bytes": b"\tQ\x01\x7f\xff\r\n\x80A\r\nB\x0c\r\n\r\n",
    }
    for name, data in raw.items():
        write("question_file", name, b"\x00" + data)
    # 32768 items of four empty lines: one over the limit, refused.
    write("question_file", "over-the-limit", bytes([1, 255, 7]) + b"\r" * 4)
    # 217 x 151 = 32767 items exactly: the largest file accepted.
    write("question_file", "at-the-limit", bytes([1, 216, 0]) + b"\r" * (4 * 151))
    # Items of CR LF lines across many of the reader's 64 KiB blocks.
    write("question_file", "many-blocks", bytes([1, 99, 6]) + b"Question\r\nA\r\nB\r\n\r\n")


# ---- key_decoder: a control byte (run length in bits 0-4, bit 5 timeout after the run,
# bits 6-7 == 3 timeout after each byte), then the run ----

def run(data, timeout_after=False, split_each=False):
    assert len(data) < 32
    control = len(data) | (0x20 if timeout_after else 0) | (0xC0 if split_each else 0)
    return bytes([control]) + data


def key_decoder_seeds():
    seqs = {
        "letters": run(b"abcYNq\r"),
        "csi-arrows": run(b"\x1b[A\x1b[B\x1b[C\x1b[D"),
        "ss3-arrows-f1": run(b"\x1bOA\x1bOP\x1bOS"),
        "tilde-keys": run(b"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[15~\x1b[24~"),
        "linux-console-f1-f5": run(b"\x1b[[A\x1b[[E"),
        "modifiers": run(b"\x1b[1;5A\x1b[3;2~\x1bO5P"),
        "lone-esc-timeout": run(b"\x1b", timeout_after=True) + run(b"x"),
        "alt-letter": run(b"\x1bq\x1b1"),
        "esc-bracket-timeout": run(b"\x1b[", timeout_after=True) + run(b"A"),
        "split-arrow": run(b"\x1b[", split_each=True) + run(b"A"),
        "utf8": run("äöü☺€".encode("utf-8")),
        "utf8-cut": run(b"\xc3", timeout_after=True) + run(b"\xa4"),
        "backspaces-nul": run(b"\x7f\x08\x00"),
        "cursor-report": run(b"\x1b[24;80R\x1b[?1;2c"),
        # A report far longer than any key, its parameters spread over several reads.
        "long-report": run(b"\x1b[" + b"1;" * 14) + run(b"12;" * 10) + run(b"1;" * 15)
        + run(b"1;" * 10 + b"m") + run(b"a"),
        "ctrl-c": run(b"\x03"),
    }
    for name, data in seqs.items():
        write("key_decoder", name, data)


# ---- screen_model: opcode bytes as in screen_model_fuzzer.cpp ----

WRITE_CHAR, WRITE_TEXT, WRITE_RUN, MOVE, CLEAR, CLEAR_EOL, FG, BG, SCROLL, PAINT = range(10)


def text(data):
    assert len(data) < 64
    return bytes([WRITE_TEXT, len(data)]) + data


def screen_model_seeds():
    seqs = {
        "frame-and-prompt": bytes([FG, 7, BG, 0, CLEAR, MOVE, 1, 1]) + text(b"\xc9" + b"\xcd" * 40)
        + bytes([PAINT, 1, MOVE, 5, 24, FG, 0, BG, 7]) + text(b"Continue (Y/N)? ")
        + bytes([CLEAR_EOL, PAINT, 0]),
        "wrap-and-scroll": bytes([MOVE, 1, 25, WRITE_RUN, ord("x"), 60, PAINT, 0]),
        "controls": text(b"ab\bc\rd\ne\a\x01\x7f\xff\x00") + bytes([PAINT, 0]),
        "colours-everywhere": bytes([FG, 15, BG, 7, WRITE_RUN, ord("#"), 200, FG, 0xFF, BG, 0x80,
                                     CLEAR_EOL, PAINT, 0, SCROLL, PAINT, 1]),
        "moves-off-screen": bytes([MOVE, 0, 0, MOVE, 81, 1, MOVE, 80, 25, WRITE_CHAR, ord("z"),
                                   MOVE, 0x80, 0x7F, PAINT, 0]),
        "bells": bytes([WRITE_RUN, 7, 3, PAINT, 0, WRITE_CHAR, 7, PAINT, 0]),
    }
    for name, data in seqs.items():
        write("screen_model", name, data)


# ---- file_name: the text as the caller hands it over (it is upper-cased by the target) ----

def file_name_seeds():
    names = [
        "RESULTS", "B:REPORT.DOC", "REPORT.", "X.Y.Z", "1:ABC", "A:B:C", "ALEX SAMPLE",
        "SAMPLE, ALEX", "  ", "A:MY*FILE.TEXT", "VERYLONGNAME.TX", "ABCDEFGHI", "NAME.HTML",
        "ABC.DE.FGH", "A.B.C.D", "C:\\TEMP\\X.TXT", "A+B=C", ":DATA", "AB:CD", "***", ".TXT",
        "A:", "A:*.TXT", "", "::ABC", ".:X", "dice player",
    ]
    for name in names:
        data = name.encode("latin-1")
        write("file_name", "seed-" + hashlib.sha1(data).hexdigest()[:12], data)


question_file_seeds()
key_decoder_seeds()
screen_model_seeds()
file_name_seeds()
