# Writes towns.dbf: a dBASE III file with a memo field and a deleted record,
# laid out with the struct module as other programs write them.
import struct

fields = [(b'NAME', 'C', 10, 0), (b'POP', 'N', 8, 0), (b'AREA', 'N', 10, 2),
          (b'FOUNDED', 'D', 8, 0), (b'CAPITAL', 'L', 1, 0), (b'NOTES', 'M', 10, 0)]
records = [(b'Bergen', b'285000', b'465.30', b'10700101', b'F', b'         1', False),
           (b'Oslo', b'709000', b'454.12', b'10480101', b'T', b'         2', False),
           (b'Gone', b'1', b'1.00', b'20000101', b'F', b'          ', True),
           (b'Tromso', b'77000', b'2521.00', b'20040230', b'F', b'          ', False)]
reclen = 1 + sum(f[2] for f in fields)
hdrlen = 32 + 32 * len(fields) + 1
out = bytearray(struct.pack('<BBBBIHH20x', 0x83, 104, 5, 17, len(records), hdrlen, reclen))
for name, kind, width, dec in fields:
    out += struct.pack('<11sc4xBB14x', name, kind.encode(), width, dec)
out += b'\x0d'
for name, pop, area, founded, capital, memo, deleted in records:
    out += b'*' if deleted else b' '
    out += name.ljust(10) + pop.rjust(8) + area.rjust(10) + founded + capital + memo
out += b'\x1a'
open('towns.dbf', 'wb').write(out)
