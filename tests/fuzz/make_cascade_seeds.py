#!/usr/bin/env python3
"""Writes the seed corpus of the cascade-loading fuzzer from the installed
frontal-face cascade: the cascade cut down to its first stage or two (still a
cascade that OpenCV loads, but small enough to load thousands of times a
second) and the real file truncated at a few places. Two seeds are damage
that once crashed the program: the file cut right after an attribute's "="
(OpenCV's XML reader reads past the end) and a feature index out of range
(OpenCV's detector reads past its feature list).

    tests/fuzz/make_cascade_seeds.py [CASCADE] [OUT_DIR]
"""
import re
import sys
from pathlib import Path

cascade = Path(sys.argv[1] if len(sys.argv) > 1 else
               "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml")
out = Path(sys.argv[2] if len(sys.argv) > 2 else
           Path(__file__).resolve().parent / "corpus" / "fuzz_cascade")
text = cascade.read_text()

head, rest = text.split("<stages>\n", 1)
stages_text, rest = rest.split("</stages>\n", 1)
features_open, features_body = rest.split("<features>\n", 1)
features_body, tail = features_body.split("</features>", 1)

# One stage, or one feature, per top-level "<_>" at its indentation.
stages = re.split(r"(?m)^    <_>\n", stages_text)[1:]
features = re.split(r"(?m)^    <_>\n", features_body)[1:]
assert len(stages) == int(re.search(r"<stageNum>(\d+)</stageNum>", head).group(1))


def cut(stage_count):
    kept = stages[:stage_count]
    # Weak classifiers name their feature by index: keep every feature up to
    # the highest one the kept stages use.
    used = [int(m.group(1)) for s in kept
            for m in re.finditer(r"<internalNodes>\s*\S+\s+\S+\s+(\d+)", s)]
    kept_features = features[:max(used) + 1]
    # The last stage and feature close their list on their own last line.
    kept[-1] = kept[-1].rstrip("\n")
    if not kept[-1].endswith("</_>"):
        kept[-1] = kept[-1].rsplit("</_>", 1)[0] + "</_>"
    kept_features[-1] = kept_features[-1].rstrip("\n")
    if not kept_features[-1].endswith("</_>"):
        kept_features[-1] = kept_features[-1].rsplit("</_>", 1)[0] + "</_>"
    new_head = re.sub(r"<stageNum>\d+</stageNum>", f"<stageNum>{stage_count}</stageNum>", head)
    return (new_head + "<stages>\n" + "".join("    <_>\n" + s for s in kept) + "</stages>\n"
            + features_open + "<features>\n" + "".join("    <_>\n" + f for f in kept_features)
            + "</features>" + tail)


out.mkdir(parents=True, exist_ok=True)
(out / "stages-1.xml").write_text(cut(1))
(out / "stages-2.xml").write_text(cut(2))
data = text.encode()
for size in (1024, 2600, 6000, 12000):
    (out / f"truncated-{size}.xml").write_bytes(data[:size])
# OpenCV storage that loads but holds no cascade.
(out / "not-a-cascade.xml").write_text(
    '<?xml version="1.0"?>\n<opencv_storage>\n<size>3</size>\n</opencv_storage>\n')
after_attribute = data.index(b"type_id=") + len(b"type_id=")
(out / "truncated-after-type_id.xml").write_bytes(data[:after_attribute])
(out / "stages-1-feature-index-out-of-range.xml").write_text(
    cut(1).replace("0 -1 0 -3.1511999666690826e-02", "0 -1 100000000 -3.1511999666690826e-02", 1))
