#!/usr/bin/env python3
"""Writes the generated seeds of fuzz/corpus/<target>/ (files named gen-*):
for every item of the QueryConfig and SetConfig tables at least one input
that reaches it, on the built-in camera's own documents, and for kxdevice and
kxconfig requests and scripts over every method and item.

    fuzz/make-seeds.py BUILD_DIR     (kxconfig of BUILD_DIR reads the items)

The targets read their choice bytes from the end of an input, the first
choice last (fuzz/support/FuzzInput.h); each list of choices below is in the
order the target reads them."""
import json
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parent.parent
build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build"
corpus = root / "fuzz" / "corpus"


def table(name):
    text = (root / "src/device/ItemDispatch.cpp").read_text()
    body = text[text.index(name + "[] = {"):]
    body = body[:body.index("\n};")]
    return re.findall(r'\{"([A-Za-z0-9]+)",', body)


QUERY = table("g_queryItems")
SET = table("g_setItems")
# Argument choices of fuzz/support/ArgChoices.cpp: channel 0, formats 0,
# PAL, no all-formats flag, mode "H.264" twice.
ARGS = [0, 0, 0, 0, 0, 0, 0]


def write(target, name, front, choices):
    data = front if isinstance(front, bytes) else front.encode()
    (corpus / target).mkdir(parents=True, exist_ok=True)
    (corpus / target / ("gen-" + name)).write_bytes(data + bytes(reversed(choices)))


def kxconfig_get(name):
    out = subprocess.run([str(build / "tools/kxconfig/kxconfig"), "--json", "get", name],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def item_object(name):
    if name == "AudioSF":
        merged = {}
        for source, member in (("AudioEncode", "AudioFrequency"), ("Sub1AudioEncode", "Sub1AudioFrequency")):
            merged[member] = kxconfig_get(source).get(member, {})
        return merged
    return kxconfig_get(name)


def compact(value):
    return json.dumps(value, separators=(",", ":"))


def items():
    # row, steps (1 prime channel 0, 2 prime channel 1, 4 commit, 8 query
    # after, 16 the whole camera instead of the compact one), query row,
    # args. Most seeds only write, which is cheap; a few commit and read
    # back, on the whole camera.
    for row, name in enumerate(SET):
        query = QUERY.index(name) if name in QUERY else 0
        steps = 1 | 4 | 8 | 16 if name in ("EncodeMode", "Resolution", "Sub1Frame", "AudioSF") else 1
        write("items", name, compact(item_object(name)), [row, steps, query] + ARGS)


def documents():
    own = (corpus / "documents/builtin-channel0").read_bytes()
    # calls - 1, then per call: kind (bit 0 write, bit 1 last offered), row,
    # other reader, args; then the commit flag.
    other = QUERY.index("AudioEncode")
    for row, name in enumerate(QUERY):
        write("documents", "query-" + name, own, [0, 0, row, 0] + ARGS + [0])
    for row, name in enumerate(SET):
        write("documents", "set-" + name, own, [1, 1, row, other] + ARGS + [0, 3, row, other] + ARGS + [1])


def sequences():
    compact, whole = [0], [1]  # the first choice: the camera
    mode = [0, 0]  # modes from the table, not from answers
    def query(row):
        return [0, row] + ARGS + mode + [1]
    def write_(row, last=0):
        return [2, row] + ARGS + mode + [last, 0]
    commit = [4, 1]
    for row, name in enumerate(SET):
        calls = (query(QUERY.index(name)) if name in QUERY else query(QUERY.index("AudioEncode")))
        write("sequences", "set-" + name, b"", compact + calls + write_(row, 1) + commit)
    for row, name in enumerate(QUERY):
        write("sequences", "query-" + name, b"", compact + query(row) + [4, 0, 0])
    # On the whole camera: a nested configuration reply, unsupported
    # capability requests, failing fetches, oversized replies; and the
    # exported class with its hand-over.
    write("sequences", "variants-and-faults", b"",
          whole + [7, 0, 11] + query(QUERY.index("Resolution")) + [6, 0] + query(QUERY.index("Resolution")) +
          [5, 0, 1] + query(QUERY.index("EncodeMode")) + [9, 1, 7, 0, 9] + query(0))
    write("sequences", "facade", b"EncodeMode",
          compact + [10, 0, 0] + ARGS + mode + [0, 0, 0, 0, 1] + [11, 1, 4, 0] + [10, 1, 2] + [10, 0, 5, 2])


def kxdevice():
    body = '{"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}}'
    for algorithm in ("SHA-256", "MD5"):
        auth = ('Authorization: Digest username="admin", realm="kxdevice", nonce="NONCE", uri="/jsonrpc", '
                'qop=auth, nc=00000001, cnonce="c0ffee", response="RESPONSE", algorithm=' + algorithm)
        write("kxdevice", "signed-get-" + algorithm, "POST /jsonrpc\n" + auth + "\n\n" + body, [])
    auth = ('Authorization: Digest username="admin", realm="kxdevice", nonce="NONCE", uri="/jsonrpc", '
            'qop=auth, nc=00000002, cnonce="x", response="RESPONSE"')
    caps = '{"method":"encode.getConfigCaps","params":{"channel":1,"stream":"Main"}}'
    write("kxdevice", "signed-caps-md5-default", "POST /jsonrpc\n" + auth + "\n\n" + caps, [])
    listing = '{"method":"system.listMethod","params":{"name":"encode.getConfigCaps"}}'
    write("kxdevice", "list-method", "POST /jsonrpc\n\n" + listing, [])
    for fault in ("adapt", "delay:getConfig:50", "error:getConfig:7", "ignore", "garbage", "close",
                  "unsupported:encode.getConfigCaps", "offline", "drop:100"):
        write("kxdevice", "control-" + fault.split(":")[0],
              "POST /control/faults\nX-Control-Token: fuzz-token\n\n" + fault, [])


def kxconfig():
    # choices: mode (0: command line, else script), command-line length,
    # item source (channel 0), --force
    lines = []
    for name, value in (("EncodeMode", "H.265"), ("Resolution", "720P"), ("Resolution", "1920x1088"),
                        ("Frame", "25"), ("BitRate", "4096"), ("BitRateControl", "VBR"), ("ImageQuality", "4"),
                        ("GOP", "50"), ("SVCTLayer", "1"), ("AudioEnable", "on"), ("AudioEncode", "AAC"),
                        ("Sub1VideoEnable", "false"), ("Sub1EncodeMode", "MJPG"), ("Sub1Resolution", "D1"),
                        ("Sub1Frame", "15"), ("Sub1BitRate", "1024"), ("Sub1BitRateControl", "cbr"),
                        ("Sub1ImageQuality", "3"), ("Sub1GOP", "30"), ("Sub1SVCTLayer", "0"),
                        ("Sub1AudioEnable", "1"), ("Sub1AudioEncode", "G.711A"), ("AudioSF", "16000,8000")):
        lines.append("set %s %s" % (name, value))
    script = "# every item\nget EncodeMode Resolution\n" + "\n".join(lines) + "\ndiff\ncommit\n"
    write("kxconfig", "every-item", script, [1, 0, 0, 0])
    write("kxconfig", "every-item-forced", script, [1, 0, 0, 1])
    objects = "\n".join("set %s %s" % (name, compact(item_object(name))) for name in SET)
    write("kxconfig", "item-objects", objects + "\n", [1, 0, 0, 0])
    write("kxconfig", "item-objects-empty", objects + "\n", [1, 0, 2, 0])
    line = "get Frame set Frame 30 run -"
    write("kxconfig", "command-line-run", line + "set BitRate 99999\nset Resolution 5\n", [0, len(line), 1, 0])


def onvif_envelope(directories):
    """The fixtures' responses of `directories` (a later one replacing an
    earlier one's) in one Body, each with the declarations of its envelope."""
    responses = {}
    for directory in directories:
        for path in sorted((root / "tests/onvif/fixtures" / directory).glob("*.xml")):
            if "@" in path.stem:
                continue
            text = path.read_text()
            envelope = re.search(r"<([\w-]+:)?Envelope\b([^>]*)>", text)
            body = re.search(r"<([\w-]+:)?Body\b[^>]*>(.*)</([\w-]+:)?Body>", text, re.S).group(2).strip()
            own = re.match(r"<[^>]*>", body).group(0)
            declarations = " ".join(d for d in re.findall(r'xmlns(?::[\w-]+)?="[^"]*"', envelope.group(2))
                                    if d.split("=")[0] + "=" not in own)
            responses[path.stem] = re.sub(r"^<([\w:-]+)", lambda m: "<" + m.group(1) + " " + declarations, body)
    return ('<?xml version="1.0"?>\n<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>\n' +
            "\n".join(responses.values()) + "\n</s:Body></s:Envelope>\n")


def onvif_replies():
    media2, ver10 = 0, 1
    for style in ["media2", "media2-ns1", "media2-default", "media2-each"]:
        directories = ["media2"] + ([style] if style != "media2" else [])
        write("onvif_replies", style, onvif_envelope(directories), [media2])
    for style in ["ver10", "ver10-ns1"]:
        directories = ["ver10"] + ([style] if style != "ver10" else [])
        write("onvif_replies", style, onvif_envelope(directories), [ver10])
    # A Media2 device read as ver10: no step finds its response.
    write("onvif_replies", "media2-as-ver10", onvif_envelope(["media2"]), [ver10])


items()
documents()
sequences()
kxdevice()
kxconfig()
onvif_replies()
