"""Benchmark of the archive library against the peers, on one generated corpus in one run: create
at level 5 against zip -5, extract against unzip, AES-256 extract against 7z (one thread and both),
adding one file to a 1 GiB archive against zip and cp, listing a 65,535-entry archive against
zipinfo -1, extracting 10,000 small files against unzip, and adding 2n entries against adding n
(linear: about 2). Prints one "ratio" line per comparison (our time over the peer's; below 1 is
faster). Our side runs under Wine and includes its process start (~0.1 s)."""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

WINE = '/usr/lib/wine/wine64'
PASSWORD = 'bench-Pw-1'
RUNS = 3


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise SystemExit('%s failed: %s' % (' '.join(command), result.stderr.decode(errors='replace')))


def best_time(prepare, command, cwd=None):
    """Best wall time of RUNS runs; `prepare` runs before each and is not timed."""
    best = None
    for _ in range(RUNS):
        prepare()
        start = time.perf_counter()
        run(command, cwd)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def make_corpus(root, seed=5):
    """About 60 MB: text-like files of many sizes (compressible) and some noise (not)."""
    rng = random.Random(seed)
    words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(3000)]
    lines = [' '.join(rng.choice(words) for _ in range(rng.randint(4, 14))) + '\n' for _ in range(20000)]
    block = ''.join(lines).encode()
    total = 0
    for i in range(240):
        folder = os.path.join(root, 'dir%02d' % (i % 12))
        os.makedirs(folder, exist_ok=True)
        size = rng.choice([2000, 20000, 120000, 400000, 1500000])
        if i % 8 == 0:
            data = os.urandom(size)
        else:
            start = rng.randint(0, len(block) - 1)
            data = (block[start:] + block)[:size]
            if len(data) < size:
                data = (data * (size // max(len(data), 1) + 1))[:size]
        with open(os.path.join(folder, 'file%03d.%s' % (i, 'bin' if i % 8 == 0 else 'txt')), 'wb') as f:
            f.write(data)
        total += size
    return total


def report(what, ours, peer, peer_name):
    print('zip bench: %-34s ours %7.3f s  %-6s %7.3f s  ratio %.2f' % (what, ours, peer_name, peer, ours / peer))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    parser.add_argument('--work', default=None)
    arguments = parser.parse_args()
    drv = [WINE, arguments.driver]
    work = tempfile.mkdtemp(prefix='zipbench-', dir=os.path.abspath(arguments.work) if arguments.work else None)
    try:
        corpus = os.path.join(work, 'corpus')
        os.makedirs(corpus)
        size = make_corpus(corpus)
        print('zip bench: corpus of %.1f MB in %d files' % (size / 1e6, 240))
        j = lambda *parts: os.path.join(work, *parts)

        def remove(*paths):
            def prepare():
                for path in paths:
                    if os.path.isdir(path):
                        shutil.rmtree(path)
                    elif os.path.exists(path):
                        os.remove(path)
                # Every run starts with nothing waiting to be written: our commits flush the
                # archive, and a flush also waits for whatever earlier steps left unwritten.
                os.sync()
            return prepare

        ours = best_time(remove(j('ours.zip')), drv + ['add', windows_path(j('ours.zip')), windows_path(corpus), '-l', '5'])
        peer = best_time(remove(j('peer.zip')), ['zip', '-q', '-r', '-5', j('peer.zip'), '.'], cwd=corpus)
        report('create, level 5 (vs zip -5)', ours, peer, 'zip')

        ours = best_time(remove(j('x-ours')), drv + ['extract', windows_path(j('peer.zip')), windows_path(j('x-ours'))])
        peer = best_time(remove(j('x-peer')), ['unzip', '-q', j('peer.zip'), '-d', j('x-peer')])
        report('extract (vs unzip)', ours, peer, 'unzip')

        run(['7z', 'a', '-tzip', '-bd', '-mem=AES256', '-p' + PASSWORD, j('aes.zip'), '*'], cwd=corpus)
        ours = best_time(remove(j('a-ours')),
                         drv + ['extract', windows_path(j('aes.zip')), windows_path(j('a-ours')), '-p', PASSWORD])
        peer = best_time(remove(j('a-peer')), ['7z', 'x', '-bd', '-y', '-mmt=1', '-p' + PASSWORD, '-o' + j('a-peer'),
                                               j('aes.zip')])
        report('AES-256 extract (vs 7z x, 1 thread)', ours, peer, '7z')
        peer = best_time(remove(j('a-peer')), ['7z', 'x', '-bd', '-y', '-p' + PASSWORD, '-o' + j('a-peer'),
                                               j('aes.zip')])
        report('AES-256 extract (vs 7z x, 2 threads)', ours, peer, '7z')

        # Many small files: 10,000 to extract, then 2n against n to add.
        small = j('small')
        for i in range(20000):
            folder = os.path.join(small, 'half%d' % (i // 10000), 'd%02d' % (i % 100))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, 'f%05d.txt' % i), 'wb') as f:
                f.write(b'small file %d\n' % i * (1 + i % 7))
        half = os.path.join(small, 'half0')
        run(['zip', '-q', '-r', j('small.zip'), '.'], cwd=half)
        ours = best_time(remove(j('s-ours')), drv + ['extract', windows_path(j('small.zip')), windows_path(j('s-ours'))])
        peer = best_time(remove(j('s-peer')), ['unzip', '-q', j('small.zip'), '-d', j('s-peer')])
        report('extract 10,000 small files (vs unzip)', ours, peer, 'unzip')
        ours_n = best_time(remove(j('n.zip')), drv + ['add', windows_path(j('n.zip')), windows_path(half)])
        ours_2n = best_time(remove(j('2n.zip')), drv + ['add', windows_path(j('2n.zip')), windows_path(small)])
        report('add 20,000 entries (vs 10,000: 2 is linear)', ours_2n, ours_n, 'ours')

        # Browsing: every name of a 65,535-entry archive (made by Python, so no 65,535 files on disk).
        with zipfile.ZipFile(j('many.zip'), 'w', zipfile.ZIP_STORED) as z:
            for i in range(65535):
                z.writestr('d%03d/entry%05d.txt' % (i % 500, i), b'')
        ours = best_time(lambda: None, drv + ['list', windows_path(j('many.zip'))])
        peer = best_time(lambda: None, ['zipinfo', '-1', j('many.zip')])
        report('list 65,535 entries (vs zipinfo -1)', ours, peer, 'zipinfo')

        # A 1 GiB archive (stored, so that it is large without a long set-up) and one small file.
        large = j('large')
        os.makedirs(large)
        for i in range(16):
            with open(os.path.join(large, 'blob%02d.bin' % i), 'wb') as f:
                f.write(os.urandom(64 << 20))
        run(['zip', '-q', '-r', '-0', j('large.orig'), '.'], cwd=large)
        shutil.rmtree(large)
        one = j('one')
        os.makedirs(one)
        with open(os.path.join(one, 'one.txt'), 'wb') as f:
            f.write(b'one more entry\n')
        def restore():
            # The copy is on the disk before each timed add: otherwise the add's flushes (the undo
            # record's, then the archive's) wait for the whole gigabyte the copy left in memory.
            shutil.copy(j('large.orig'), j('large.zip'))
            os.sync()
        ours = best_time(restore, drv + ['add', windows_path(j('large.zip')), windows_path(one)])
        megabytes = os.path.getsize(j('large.orig')) >> 20
        peer = best_time(restore, ['zip', '-q', j('large.zip'), 'one.txt'], cwd=one)
        report('add 1 file to %d MB (vs zip)' % megabytes, ours, peer, 'zip')
        peer = best_time(remove(j('copy.zip')), ['cp', j('large.orig'), j('copy.zip')])
        report('add 1 file to %d MB (vs cp)' % megabytes, ours, peer, 'cp')
        # The commit makes the new archive durable before it replaces the old one; cp does not.
        # The same copy made durable shows that part of the cost.
        peer = best_time(remove(j('copy.zip')), ['dd', 'if=' + j('large.orig'), 'of=' + j('copy.zip'), 'bs=4M',
                                                  'conv=fsync', 'status=none'])
        report('add 1 file to %d MB (vs dd fsync)' % megabytes, ours, peer, 'dd')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
