"""Benchmark of the WebDAV client against curl, in one run against one Apache (mod_dav over plain
HTTP): a 1 GiB download and upload, and the parse of a generated 10,000-entry multistatus answer.
Prints the parse time (goal: under 0.3 s) and one "ratio" line per transfer (our time over curl's;
below 1 is faster, the goal is 1/0.9 = 1.11 or less): first the transfers' own times (from the
request to its end, as each program reports it), then the wall times with the process start, which
under Wine costs davdrv some 0.2 s (curl: 0.03 s)."""
import argparse
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'peer'))
import davpeers as peers  # noqa: E402

SIZE = 1 << 30


def timed(command):
    """(wall seconds, transfer seconds): the transfer's own time as the program reports it (curl's
    time_total, davdrv's "seconds" line), without the process start."""
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    took = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit('%s failed: %s' % (' '.join(command), result.stderr.decode(errors='replace')))
    words = result.stdout.split()
    transfer = float(words[words.index(b'seconds') + 1]) if b'seconds' in words else float(words[-1])
    return took, transfer


def make_multistatus(path, entries=10000, seed=15):
    """An answer in Apache's shape: every entry with its dates, length, lock entries and an etag."""
    rng = random.Random(seed)
    with open(path, 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:">\n')
        for i in range(entries):
            folder = i % 10 == 0
            name = 'folder %05d/' % i if folder else 'file %05d caf%%C3%%A9.txt' % i
            f.write('<D:response xmlns:lp1="DAV:" xmlns:lp2="http://apache.org/dav/props/">\n'
                    '<D:href>/dav/big/%s</D:href>\n<D:propstat>\n<D:prop>\n'
                    '<lp1:resourcetype>%s</lp1:resourcetype>\n'
                    '<lp1:creationdate>2024-%02d-%02dT%02d:%02d:%02dZ</lp1:creationdate>\n'
                    '<lp1:getcontentlength>%d</lp1:getcontentlength>\n'
                    '<lp1:getlastmodified>Mon, %02d Jan 2024 %02d:%02d:%02d GMT</lp1:getlastmodified>\n'
                    '<lp1:getetag>"%x-%x"</lp1:getetag>\n<lp2:executable>F</lp2:executable>\n'
                    '<D:supportedlock>\n<D:lockentry>\n<D:lockscope><D:exclusive/></D:lockscope>\n'
                    '<D:locktype><D:write/></D:locktype>\n</D:lockentry>\n<D:lockentry>\n'
                    '<D:lockscope><D:shared/></D:lockscope>\n<D:locktype><D:write/></D:locktype>\n'
                    '</D:lockentry>\n</D:supportedlock>\n<D:lockdiscovery/>\n'
                    '<D:getcontenttype>text/plain</D:getcontenttype>\n</D:prop>\n'
                    '<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n' % (
                        name, '<D:collection/>' if folder else '', rng.randint(1, 12), rng.randint(1, 28),
                        rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 1 << 34),
                        rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59),
                        rng.getrandbits(32), rng.getrandbits(48)))
        f.write('</D:multistatus>\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    parser.add_argument('--work', required=True)
    arguments = parser.parse_args()
    peers.DRIVER = arguments.driver
    peers.WORK = arguments.work
    temp = peers.TempDir()
    try:
        answer = temp.join('multistatus.xml')
        make_multistatus(answer)
        # Three processes, three parses each: the first parse of a process pays for fresh memory; the
        # others run on a warm heap, as in a host that has listed folders before.
        first, warm = [], []
        for _ in range(3):
            times = [float(t) for t in peers.driver('parse', peers.windows_path(answer)).stdout.split()[3:]]
            first.append(times[0])
            warm.extend(times[1:])
        print('bench: webdav multistatus parse of 10,000 entries (%.1f MiB): %.3f s first in a process, %.3f s '
              'warm (goal 0.3 s)' % (os.path.getsize(answer) / (1 << 20), min(first), min(warm)))

        folder = temp.join('apache')
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        server = peers.Apache(folder).start()
        try:
            source = temp.join('big.bin')
            with open(source, 'wb') as f:
                block = os.urandom(1 << 20)
                for _ in range(SIZE >> 20):
                    f.write(block)
            os.link(source, os.path.join(server.files, 'big.bin'))
            peers.give_to_worker(server.files)
            url = server.url()
            curl = ['curl', '-s', '-S', '-f', '-w', '%{time_total}']
            # Downloads go to the null device on both sides; each side runs three times, interleaved,
            # and the best run counts (the machine is shared and its load varies by seconds).
            def best(a, b):
                return min(a[0], b[0]), min(a[1], b[1])

            curl_get = our_get = curl_put = our_put = (float('inf'), float('inf'))
            for _ in range(3):
                curl_get = best(curl_get, timed(curl + ['-o', '/dev/null', url + '/big.bin']))
                our_get = best(our_get, timed([peers.WINE, peers.DRIVER, '--time', url, 'get', 'big.bin', 'NUL']))
                curl_put = best(curl_put, timed(curl + ['-o', '/dev/null', '-T', source, url + '/up-curl.bin']))
                our_put = best(our_put, timed([peers.WINE, peers.DRIVER, '--time', '--replace', url, 'put',
                                               peers.windows_path(source), 'up-ours.bin']))
                if os.path.getsize(os.path.join(server.files, 'up-ours.bin')) != SIZE:
                    raise SystemExit('the upload has the wrong size')
            if peers.digest(os.path.join(server.files, 'up-ours.bin')) != peers.digest(source):
                raise SystemExit('the upload differs from the source')
            mib = SIZE / (1 << 20)
            for what, our, theirs in (('download', our_get, curl_get), ('upload', our_put, curl_put)):
                print('bench: webdav %s 1 GiB from Apache: davdrv %.2f s (%.0f MiB/s), curl %.2f s (%.0f MiB/s); '
                      'ratio %.2f; process start included: davdrv %.2f s, curl %.2f s, ratio %.2f'
                      % (what, our[1], mib / our[1], theirs[1], mib / theirs[1], our[1] / theirs[1], our[0], theirs[0],
                         our[0] / theirs[0]))
        finally:
            server.stop()
    finally:
        temp.remove()


if __name__ == '__main__':
    main()
