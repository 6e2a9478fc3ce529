"""The documents the cross-format tests run over: the bundled samples and
seeded generated documents of every mix, and twconv run on them."""

import os
import subprocess

# Every preset of twgen, and mixes that stress one thing: command lines
# only between tables, attributes on nearly every run, accents and codes.
MIXES = ["default", "prose", "tables", "layouts", "plain",
         "tables,attributes=60", "prose,accents=40", "dots=400,table=300,blank=100",
         "list=500,table=500,cross=50"]
SIZES = ["1K", "3K", "8K", "20K"]


def samples(samples_dir):
    return sorted(os.path.join(samples_dir, n) for n in os.listdir(samples_dir)
                  if n.endswith(".tw"))


def generated(twgen, out_dir, count):
    """`count` documents, seeds 1 to count, cycling through mixes and sizes."""
    paths = []
    for seed in range(1, count + 1):
        mix = MIXES[seed % len(MIXES)]
        size = SIZES[(seed // len(MIXES)) % len(SIZES)]
        path = os.path.join(out_dir, "gen-%03d.tw" % seed)
        subprocess.run([twgen, "--size", size, "--seed", str(seed), "--mix", mix, "-o", path],
                       check=True)
        paths.append(path)
    return paths


def twconv(binary, path, *args):
    done = subprocess.run([binary, *args, path], capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("twconv %s %s: exit %d: %s" % (
            " ".join(args), path, done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout.decode()
