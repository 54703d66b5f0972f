"""An independent reader of the recycle bin's index "~Recycle.rrb".

It reads the index files that our code leaves on disk (through the test driver rrbdrv under Wine)
byte for byte as the format is laid out, with nothing of our code: a new index, the first file on a
storage card, growth past the first block of 256 slots, removal, and the conversion of the older
format. It also writes damaged indexes by hand and checks that our code refuses them: each is set
aside unchanged (as "~Recycle.rrb" in the bin's folder "~Recycle.bad"), a new index is started,
and the recycled files stay.

Format: little-endian; header magic 0xAAEECCBB, count, capacity, total (sizes summed, saturated to
32 bits); `capacity` slots of 12 bytes from offset 16 (CRC-32 of the lower-cased UTF-16LE name, size,
offset of the path from the start of the string area); the string area at 16 + capacity * 12 holds
the paths as UTF-16LE with a terminator, in entry order. The older format (magic 0xEEBBCCAA) stores
absolute offsets.

A file that could not keep its own name in the bin (one of that name was there) lies there under a
numbered name; that stored name follows its path's terminator as the unit U+FFFF, the name and a
terminator, and the slot's checksum is the stored name's. A reader that goes by the offsets alone
reads every path, size and count all the same; this one checks both readings."""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

WINE = '/usr/lib/wine/wine64'
DRIVER = None
MAGIC = 0xAAEECCBB
OLD_MAGIC = 0xEEBBCCAA
HEADER = 16
SLOT = 12


def checksum(name):
    return zlib.crc32(name.lower().encode('utf-16-le'))


def utf16_at(data, at, what):
    """The UTF-16LE string at `at` up to its terminator, and where the terminator ends."""
    end = at
    while True:
        assert end + 2 <= len(data), '%s not terminated' % what
        if data[end:end + 2] == b'\0\0':
            return data[at:end].decode('utf-16-le'), end + 2
        end += 2


def plain_entries(data):
    """(path, size) of each entry as a reader that knows nothing of stored names reads them: the
    header's count, each slot's size and the path at its offset."""
    _, count, capacity, _ = struct.unpack_from('<IIII', data, 0)
    area = HEADER + capacity * SLOT
    entries = []
    for i in range(count):
        _, size, offset = struct.unpack_from('<III', data, HEADER + i * SLOT)
        entries.append((utf16_at(data, area + offset, 'path %d' % i)[0], size))
    return entries


def names_in_bin(data):
    """The name each entry's file has in the bin: its stored name, else its path's last component."""
    return [name for _, _, name in read_entries(data)[0]]


def read_index(data):
    """The entries of a current-format index as (path, size), after checking every rule of the
    format that our writer must keep."""
    entries, capacity = read_entries(data)
    return [(path, size) for path, size, _ in entries], capacity


def read_entries(data):
    """(path, size, name in the bin) of each entry and the capacity, every rule checked."""
    assert len(data) >= HEADER, 'header cut off'
    magic, count, capacity, total = struct.unpack_from('<IIII', data, 0)
    assert magic == MAGIC, 'magic %08x' % magic
    assert capacity >= 256 and capacity % 256 == 0, 'capacity %d' % capacity
    assert count <= capacity, 'count %d above capacity %d' % (count, capacity)
    area = HEADER + capacity * SLOT
    assert area <= len(data), 'table past the end of the file'
    entries, previous_end = [], 0
    for i in range(count):
        crc, size, offset = struct.unpack_from('<III', data, HEADER + i * SLOT)
        assert offset % 2 == 0, 'odd offset'
        assert offset >= previous_end, 'paths out of entry order'
        path, end = utf16_at(data, area + offset, 'path %d' % i)
        assert path.startswith('\\') and 0 < len(path) < 260, path
        name = path.rsplit('\\', 1)[-1]
        if data[end:end + 2] == b'\xff\xff':
            stored, end = utf16_at(data, end + 2, 'stored name %d' % i)
            assert stored and '\\' not in stored and stored != name, 'stored name %r' % stored
            name = stored
        assert crc == checksum(name), 'checksum of %r' % name
        entries.append((path, size, name))
        previous_end = end - area
    for i in range(count, capacity):
        slot = data[HEADER + i * SLOT:HEADER + (i + 1) * SLOT]
        assert slot == bytes(SLOT), 'slot %d beyond the count is not empty' % i
    assert total == min(sum(size for _, size, _ in entries), 0xFFFFFFFF), 'total'
    assert plain_entries(data) == [(path, size) for path, size, _ in entries], 'read by the offsets alone'
    return entries, capacity


def utf16z(text):
    return text.encode('utf-16-le') + b'\0\0'


def write_index(entries, old=False, capacity=256, count=None, offsets=None, tail=b''):
    """An index written by hand; `count` and `offsets` override what the entries say."""
    area = HEADER + capacity * SLOT
    strings, slots = b'', []
    for path, size in entries:
        offset = len(strings) + (area if old else 0)
        slots.append((checksum(path.rsplit('\\', 1)[-1]), size, offset))
        strings += utf16z(path)
    if offsets:
        slots = [(c, s, offsets[i] if i < len(offsets) and offsets[i] is not None else o)
                 for i, (c, s, o) in enumerate(slots)]
    header = struct.pack('<IIII', OLD_MAGIC if old else MAGIC, len(entries) if count is None else count,
                         capacity, min(sum(s for _, s in entries), 0xFFFFFFFF))
    table = b''.join(struct.pack('<III', *slot) for slot in slots)
    table += bytes(capacity * SLOT - len(table))
    return header + table + strings + tail


class Device:
    """A device root of our own for one test; device paths start with a backslash."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix='rrbreader-')
        os.makedirs(self.host('\\Storage Card'))

    def host(self, device_path):
        return os.path.join(self.root, *device_path.strip('\\').split('\\'))

    def write(self, device_path, data):
        os.makedirs(os.path.dirname(self.host(device_path)), exist_ok=True)
        with open(self.host(device_path), 'wb') as f:
            f.write(data)

    def read(self, device_path):
        with open(self.host(device_path), 'rb') as f:
            return f.read()

    def exists(self, device_path):
        return os.path.exists(self.host(device_path))

    def driver(self, *arguments, check=True):
        env = dict(os.environ, VSHELL_DEVICE_ROOT='Z:' + self.root.replace('/', '\\'))
        result = subprocess.run([WINE, DRIVER] + list(arguments), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        if check and result.returncode != 0:
            raise AssertionError('rrbdrv %s failed (%d): %s %s' % (' '.join(arguments), result.returncode,
                                                                    result.stdout, result.stderr))
        return result.stdout.decode('utf-8').splitlines()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


BIN = '\\~Recycled'
CARD_BIN = '\\Storage Card\\~Recycled'


class ReaderTest(unittest.TestCase):
    def setUp(self):
        self.device = Device()
        self.addCleanup(self.device.remove)

    def index(self, bin_path=BIN):
        return read_index(self.device.read(bin_path + '\\~Recycle.rrb'))

    def test_a_new_index_is_its_header_and_an_empty_table(self):
        os.makedirs(self.device.host(BIN))
        self.assertEqual(self.device.driver('open', BIN, 'create'), ['new'])
        data = self.device.read(BIN + '\\~Recycle.rrb')
        self.assertEqual(len(data), 3088)
        self.assertEqual(data[:16], struct.pack('<IIII', MAGIC, 0, 256, 0))
        self.assertEqual(data[16:], bytes(3088 - 16))
        self.assertEqual(self.index(), ([], 256))

    def test_the_first_files_on_a_card(self):
        files = {'\\Storage Card\\Docs\\report.txt': b'r' * 1234,
                 '\\Storage Card\\Bericht \u00c4\u62a5.TXT': b'umlaut'}
        for path, data in files.items():
            self.device.write(path, data)
        self.assertEqual(self.device.driver('recycle', '10', *files), ['0', '0'])
        entries, capacity = self.index(CARD_BIN)
        self.assertEqual(entries, [(path, len(data)) for path, data in files.items()])
        self.assertEqual(capacity, 256)
        size = 3088 + sum(len(utf16z(path)) for path in files)
        self.assertEqual(len(self.device.read(CARD_BIN + '\\~Recycle.rrb')), size)
        for path, data in files.items():
            self.assertEqual(self.device.read(CARD_BIN + '\\' + path.rsplit('\\', 1)[1]), data)
            self.assertFalse(self.device.exists(path))
        self.assertFalse(self.device.exists(BIN))

    def test_the_257th_file_grows_the_table_by_256(self):
        paths = ['\\Temp\\file %03d.bin' % i for i in range(257)]
        for i, path in enumerate(paths):
            self.device.write(path, b'x' * (i % 13))
        self.assertEqual(self.device.driver('recycle', '10', *paths), ['0'] * 257)
        entries, capacity = self.index()
        self.assertEqual(capacity, 512)
        self.assertEqual(entries, [(path, i % 13) for i, path in enumerate(paths)])
        size = 16 + 512 * 12 + sum(len(utf16z(path)) for path in paths)
        self.assertEqual(len(self.device.read(BIN + '\\~Recycle.rrb')), size)
        # Our own reading agrees with this one.
        self.assertEqual(self.device.driver('list', BIN), ['%d\t%s' % (i % 13, p) for i, p in enumerate(paths)])

    def test_removal_keeps_the_rest_in_order(self):
        paths = ['\\Docs\\f%d.txt' % i for i in range(10)]
        for i, path in enumerate(paths):
            self.device.write(path, b'y' * (100 * i))
        self.device.driver('recycle', '10', *paths)
        self.device.driver('remove', BIN, '3', '5')
        entries, _ = self.index()
        kept = [i for i in range(10) if i not in (3, 4, 5)]
        self.assertEqual(entries, [(paths[i], 100 * i) for i in kept])
        self.assertFalse(self.device.exists(BIN + '\\~Recycle.rrb2'))

    def test_same_named_files_keep_names_of_their_own(self):
        files = [('\\Proj\\a\\readme.txt', b'a' * 3), ('\\Proj\\b\\readme.txt', b'b' * 5),
                 ('\\Proj\\c\\README.TXT', b'c' * 7), ('\\Proj\\other.txt', b'o')]
        for path, data in files:
            self.device.write(path, data)
        self.assertEqual(self.device.driver('recycle', '10', *[p for p, _ in files]), ['0'] * 4)
        data = self.device.read(BIN + '\\~Recycle.rrb')
        # Paths, sizes and count as any reader of the format reads them.
        self.assertEqual(plain_entries(data), [(p, len(d)) for p, d in files])
        self.assertEqual(read_index(data), ([(p, len(d)) for p, d in files], 256))
        names = ['readme.txt', 'readme (2).txt', 'README (3).TXT', 'other.txt']
        self.assertEqual(names_in_bin(data), names)
        for name, (_, content) in zip(names, files):
            self.assertEqual(self.device.read(BIN + '\\' + name), content)
        # The stored names go along when entries before them are removed.
        self.device.driver('remove', BIN, '0', '0')
        data = self.device.read(BIN + '\\~Recycle.rrb')
        self.assertEqual(plain_entries(data), [(p, len(d)) for p, d in files[1:]])
        self.assertEqual(names_in_bin(data), names[1:])

    def test_an_older_index_is_converted(self):
        entries = [('\\My Documents\\a.txt', 1), ('\\Temp\\b \u00e9.bin', 70000), ('\\c', 0)]
        self.device.write(BIN + '\\~Recycle.rrb', write_index(entries, old=True))
        self.assertEqual(self.device.driver('open', BIN), ['converted'] + ['%d\t%s' % (s, p) for p, s in entries])
        self.assertEqual(self.index(), (entries, 256))
        self.assertEqual(self.device.driver('open', BIN), ['existing'] + ['%d\t%s' % (s, p) for p, s in entries])
        self.assertFalse(self.device.exists(BIN + '\\~Recycle.rrb2'))

    def test_bad_indexes_are_set_aside_and_never_used(self):
        good = [('\\Docs\\keep.txt', 4), ('\\Docs\\other.txt', 5)]
        area_bytes = len(utf16z(good[0][0]) + utf16z(good[1][0]))
        crafted = {
            'count above capacity': write_index(good, count=257),
            'count above the entries written': write_index(good, count=3),
            'offset outside the string area': write_index(good, offsets=[None, area_bytes]),
            'offset far outside': write_index(good, offsets=[0xFFFFFFF0]),
            'unterminated path': write_index(good)[:-2],
            'table past the end of the file': write_index(good)[:2000],
            'capacity whose table wraps 32 bits': write_index(good)[:8] + struct.pack('<I', 0x15555555)
                                                  + write_index(good)[12:],
            'older index beyond 256 entries': write_index([('\\Docs\\f', 1)] * 300, old=True, capacity=512),
            'unknown magic': b'\x01\x02\x03\x04' + write_index(good)[4:],
            'header cut off': write_index(good)[:10],
        }
        for name, data in crafted.items():
            with self.subTest(name):
                device = Device()
                self.addCleanup(device.remove)
                device.write(BIN + '\\~Recycle.rrb', data)
                device.write(BIN + '\\keep.txt', b'kept')
                device.write('\\Docs\\new.txt', b'new')
                self.assertEqual(device.driver('recycle', '10', '\\Docs\\new.txt'), ['0'])
                self.assertEqual(device.read(BIN + '\\~Recycle.bad\\~Recycle.rrb'), data)
                self.assertEqual(device.read(BIN + '\\keep.txt'), b'kept')
                self.assertEqual(read_index(device.read(BIN + '\\~Recycle.rrb')), ([('\\Docs\\new.txt', 3)], 256))


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    arguments, rest = parser.parse_known_args()
    DRIVER = arguments.driver
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    sys.dont_write_bytecode = True
    main()
